// The driver of the 网际风 library "WJFStock.dll" (mode 6): a TongShi-interface library
// under the System folder beside this library, with minute data and two K-line kinds of
// its own, and requests for a stock's minute data.
#pragma once

#include "drivers/tongshi/StkDriver.h"

class CWjfDriver : public CStkDriver {
 public:
  CWjfDriver(STKDriverMode mode, CStkReceiver* receiver);
  ~CWjfDriver() override;

  void BindEntries() override;
  int ClearEntries() override;
  // Installed when <folder>/System/WJFStock.dll exists.
  void Detect() override;
  // Loads the library when the driver is stopped; a started driver only registers.
  int Start(const STK_SOFT_DATA* receiver) override;
  // Type 0 asks the library for the stock's minute data (GetStockPRP; -1 when the
  // library has none); other types ask nothing and give 0.
  int RequestData(int market, const char* code, int dataType) override;
  void OnStkReceiveData(WPARAM wParam, LPARAM lParam) override;

 private:
  using GetStockPRPFn = int (*)(const char* code, WORD market);

  void* m_pfnGetStockMin = nullptr;  // bound, never called
  GetStockPRPFn m_pfnGetStockPRP = nullptr;
};
