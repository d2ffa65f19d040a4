// A driver connects the receiver to one source of market data. This base keeps the
// driver's hidden receiver window, the receivers and callbacks its packets go to, and
// delivers RT packets to them. A plain CStkDriver has no source: it starts and registers
// receivers but never has anything to deliver.
//
// Threads: every operation runs on the thread that starts the driver (it owns the
// receiver window); nothing is locked.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/RtRecords.h"
#include "common/XString.h"
#include "platform/core/WinTypes.h"

using STKDriverMode = int32_t;
using STKDataType = int32_t;

// Not a driver: StopEnginer and RTStockQuit read it as every driver.
inline constexpr STKDriverMode STK_ALL_DRIVERS = 0xFFFF;

class CStkReceiver;

class CStkDriver {
 public:
  CStkDriver(STKDriverMode mode, CStkReceiver* receiver);
  virtual ~CStkDriver();
  CStkDriver(const CStkDriver&) = delete;
  CStkDriver& operator=(const CStkDriver&) = delete;

  // Looks for the driver's source once, after construction.
  virtual void Detect() {}
  virtual bool CanRequest() { return m_bCanRequest; }
  virtual bool IsInstall() { return m_bInstalled; }
  virtual bool IsStarted() { return m_bStarted; }
  // Makes the receiver window if there is none and registers `receiver` (null: none):
  // its callback when it asks for one, else a copy under its window, replacing an
  // earlier record of that window. 1 when started, 0 when no window could be made.
  virtual int Start(const STK_SOFT_DATA* receiver);
  // Removes the record's window (null: every window). Callbacks stay. When no window is
  // left the driver stops and its receiver window goes.
  virtual void Stop(const STK_SOFT_DATA* receiver);
  virtual int RequestData(int market, const char* code, int dataType);
  // Delivers one packet: sent to each live registered window in ascending handle order,
  // then to each callback in registration order, the driver's mode written into the
  // header before each. Header and data need only last for the call.
  virtual void Dispatch(int dataType, RT_DATA_HEADER* header);
  // A message from the driver's source that reached its receiver window.
  virtual void OnStkReceiveData(WPARAM wParam, LPARAM lParam);

  STKDriverMode GetMode() const { return m_nMode; }
  HWND GetReceiverWnd() const { return m_hWnd; }
  const CXStringT& GetName() const { return m_strName; }

 protected:
  const STKDriverMode m_nMode;
  CStkReceiver* const m_pReceiver;
  CXStringT m_strName;
  bool m_bCanRequest = false;
  bool m_bInstalled = false;
  bool m_bStarted = false;
  HWND m_hWnd = 0;
  std::map<HWND, STK_SOFT_DATA> m_receivers;
  std::vector<RT_DATA_CALLBACK> m_callbacks;
};
