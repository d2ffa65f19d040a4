// A driver connects the receiver to one source of market data. This base keeps the
// driver's hidden receiver window, the receivers and callbacks its packets go to, and
// delivers RT packets to them. It also hosts a vendor library with the TongShi driver
// entry points, which sends its data to the receiver window as WM_RT_DATA, and converts
// what it sends. A plain CStkDriver, made for a mode without a source of its own, loads
// no library: it starts and registers receivers but never has anything to deliver.
//
// Threads: every operation runs on the thread that starts the driver (it owns the
// receiver window, and the vendor's messages are handled in its message loop); nothing
// is locked.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/RtRecords.h"
#include "common/XString.h"
#include "drivers/tongshi/RtPacket.h"
#include "platform/core/WinTypes.h"

using STKDriverMode = int32_t;
using STKDataType = int32_t;

// Not a driver: StopEnginer and RTStockQuit read it as every driver.
inline constexpr STKDriverMode STK_ALL_DRIVERS = 0xFFFF;

class CStkReceiver;

// A vendor's program or library: who makes it and where it is.
struct tag_STK_VENDOR_STRUCT {
  CXStringT strName;
  CXStringT strVersion;
  CXStringT strFolder;
  CXStringT strPath;  // the program or library to load, an absolute path
};

class CStkDriver {
 public:
  CStkDriver(STKDriverMode mode, CStkReceiver* receiver);
  virtual ~CStkDriver();
  CStkDriver(const CStkDriver&) = delete;
  CStkDriver& operator=(const CStkDriver&) = delete;

  // Looks up the entry points of the loaded vendor library.
  virtual void BindEntries();
  // Forgets the entry points. Returns 0.
  virtual int ClearEntries();
  // Looks for the driver's source once, after construction.
  virtual void Detect() {}
  virtual bool CanRequest() { return m_bCanRequest; }
  virtual bool IsInstall() { return m_bInstalled; }
  virtual bool IsStarted() { return m_bStarted; }
  // Makes the receiver window if there is none; a stopped driver then starts its library
  // (Stock_Init, when one is loaded), and a library that refuses makes the start fail.
  // Registers `receiver` (null: none): its callback when it asks for one, else a copy
  // under its window, replacing an earlier record of that window. On a started driver
  // only the registration happens. 1 when started, else 0.
  virtual int Start(const STK_SOFT_DATA* receiver);
  // Removes the record's window (null: every window). Callbacks stay. When no window is
  // left the driver stops: its library is told (Stock_Quit) and freed, and its receiver
  // window goes.
  virtual void Stop(const STK_SOFT_DATA* receiver);
  virtual int RequestData(int market, const char* code, int dataType);
  // Delivers one packet: sent to each live registered window in ascending handle order,
  // then to each callback in registration order, the driver's mode written into the
  // header before each. Header and data need only last for the call.
  virtual void Dispatch(int dataType, RT_DATA_HEADER* header);
  // A message from the driver's source that reached its receiver window: here the
  // TongShi library's reports and file data, the rest passed on raw.
  virtual void OnStkReceiveData(WPARAM wParam, LPARAM lParam);
  // The window message the driver's source sends its data under; the receiver window
  // hands the driver no other.
  virtual UINT GetDataMessage() const { return WM_RT_DATA; }

  STKDriverMode GetMode() const { return m_nMode; }
  HWND GetReceiverWnd() const { return m_hWnd; }
  const CXStringT& GetName() const { return m_strName; }

 protected:
  // The hosted library's entry points.
  using StockInitFn = int (*)(HWND window, UINT message, int workMode);
  using StockQuitFn = int (*)(HWND window);
  using GetTotalNumberFn = int (*)();
  using SetupReceiverFn = int (*)(int setup);
  using GetStockDrvInfoFn = int (*)(int info, void* buffer);

  // Loads the library at the vendor record's path and binds its entry points; false for
  // an empty path or a library that does not load.
  bool LoadVendorLibrary();
  void FreeVendorLibrary();
  bool CreateReceiverWnd();
  void DestroyReceiverWnd();
  void RegisterReceiver(const STK_SOFT_DATA* receiver);
  // Removes the record's window (null: every window) from a started driver; true when
  // that left no window, so the driver is to stop.
  bool RemoveReceiver(const STK_SOFT_DATA* receiver);
  // Delivers a converted packet under its type and count.
  void DispatchPacket(const RtPacket& packet);

  const STKDriverMode m_nMode;
  CStkReceiver* const m_pReceiver;
  CXStringT m_strName;
  tag_STK_VENDOR_STRUCT m_vendor;
  HMODULE m_hModule = nullptr;
  bool m_bCanRequest = false;
  bool m_bInstalled = false;
  bool m_bStarted = false;
  HWND m_hWnd = 0;
  std::map<HWND, STK_SOFT_DATA> m_receivers;
  std::vector<RT_DATA_CALLBACK> m_callbacks;
  ReportCache m_reportCache;

  StockInitFn m_pfnStockInit = nullptr;
  StockQuitFn m_pfnStockQuit = nullptr;
  GetTotalNumberFn m_pfnGetTotalNumber = nullptr;
  SetupReceiverFn m_pfnSetupReceiver = nullptr;
  GetStockDrvInfoFn m_pfnGetStockDrvInfo = nullptr;
};
