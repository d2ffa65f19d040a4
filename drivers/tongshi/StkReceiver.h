// The receiver: the one object behind both sets of entry points. It keeps one driver per
// driver mode, made on first use of the mode and kept until the library goes, starts
// and stops them for callers, and routes the messages that reach a driver's receiver
// window to that driver. Starting any driver also starts the quote-server client.
//
// Threads: meant for the one thread of the calling program that pumps the messages of
// the receiver windows; nothing here is locked.
#pragma once

#include "common/RtRecords.h"
#include "drivers/tongshi/StkDriver.h"
#include "platform/core/WinTypes.h"
#include "stock_export.h"

class STOCK_EXPORT CStkReceiver {
 public:
  CStkReceiver();
  // The copy operations copy nothing: there is one receiver.
  CStkReceiver(const CStkReceiver& other);
  CStkReceiver& operator=(const CStkReceiver& other);
  // The one receiver stops every driver and destroys them.
  virtual ~CStkReceiver();

  // Starts the quote-server client, then the driver of `mode` for `receiver`. 1 when the
  // driver started, else 0.
  int StartEnginer(STKDriverMode mode, STK_SOFT_DATA* receiver);
  // Stops the driver of `mode` for `receiver` (null: for every receiver) and returns 1
  // when there is one; otherwise stops the quote-server client (and, for
  // STK_ALL_DRIVERS, every driver) and returns 0.
  int StopEnginer(STKDriverMode mode, STK_SOFT_DATA* receiver);
  // Passes the request to every started driver that can request. Always 1.
  int RequestData(unsigned short market, const char* code, STKDataType dataType);
  // Whether the driver's source was found; makes the driver when missing.
  int IsInstall(STKDriverMode mode);
  int IsStarted(STKDriverMode mode);
  int InstallDriver(STKDriverMode mode);
  // Hands wParam and lParam to the driver that owns `window`, when `message` is the one
  // that driver's source sends its data under.
  void OnStkReceiveData(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  static CStkReceiver* g_pInstance;

 protected:
  friend class CStkDriver;

  CStkDriver* GetDriver(STKDriverMode mode);
  CStkDriver* GetDriver(HWND window);
  // One hidden receiver window on the calling thread; 0 when it cannot be made.
  HWND CreateReceiverWnd();
};

// The one receiver, made (with the library's settings and quote-server client) on the
// first call.
STOCK_EXPORT CStkReceiver* STKReceiver();
