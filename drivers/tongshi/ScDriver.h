// The driver of the SC library "SCStock.dll" of the 数畅信息服务平台 (mode 5), found
// through the settings file. The library answers under the registered message "SCDemo
// Reply Message"; on this platform it gives each message's length in bytes as wParam, so
// that every message is read only as far as it reaches. The driver keeps the library's
// per-market code tables, through which its stocks are named.
#pragma once

#include "drivers/tongshi/ScData.h"
#include "drivers/tongshi/StkDriver.h"

class CScDriver : public CStkDriver {
 public:
  CScDriver(STKDriverMode mode, CStkReceiver* receiver);
  ~CScDriver() override;

  void BindEntries() override;
  int ClearEntries() override;
  // Installed when the settings name the library (VendorPaths.h).
  void Detect() override;
  // A stopped driver loads the library and starts it (SCStockInit) with the receiver
  // window and the reply message; a started driver only registers the receiver.
  int Start(const STK_SOFT_DATA* receiver) override;
  // With the last window gone, ends the library (SCQuit) and frees it.
  void Stop(const STK_SOFT_DATA* receiver) override;
  // Asks the library for data of types 0, 2, 5 and 8 about a stock of a known market.
  // 0 for an unknown market or code; otherwise 1, and the request number moves on.
  int RequestData(int market, const char* code, int dataType) override;
  // wParam is the message's length, lParam its address.
  void OnStkReceiveData(WPARAM wParam, LPARAM lParam) override;
  UINT GetDataMessage() const override;

 private:
  using ScStockInitFn = int (*)(int magic, HWND window, UINT message);
  using ScAskDataFn = int (*)(const void* request, int length);
  using ScQuitFn = int (*)();

  CScCodeTables m_codeTables;
  ScStockInitFn m_pfnScStockInit = nullptr;
  ScAskDataFn m_pfnScAskData = nullptr;
  ScQuitFn m_pfnScQuit = nullptr;
};
