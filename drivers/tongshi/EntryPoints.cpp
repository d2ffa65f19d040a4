#include "drivers/tongshi/StkReceiver.h"
#include "drivers/tongshi/StockApi.h"

namespace {

// The driver that the TongShi entry points start and stop.
constexpr STKDriverMode kTongShiMode = 3;

// Nothing may throw across an entry point: a failure is a 0 result.
template <class Body>
int Guarded(Body body, int onFailure = 0) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace

extern "C" {

int RTStockInit(int mode, STK_SOFT_DATA* receiver) {
  return Guarded([&] { return STKReceiver()->StartEnginer(mode, receiver); });
}

int RTStockQuit(int mode, STK_SOFT_DATA* receiver) {
  return Guarded([&] { return STKReceiver()->StopEnginer(mode, receiver); });
}

int RTRequestData(int market, const char* code, int dataType) {
  return Guarded([&] { return STKReceiver()->RequestData(static_cast<unsigned short>(market), code, dataType); }, 1);
}

int Stock_Init(HWND window, UINT message, int) {
  return Guarded([&] {
    STK_SOFT_DATA receiver{window, message, 0, 0};
    return STKReceiver()->StartEnginer(kTongShiMode, &receiver);
  });
}

int Stock_Quit(HWND window) {
  return Guarded([&] {
    // Without a mode-3 driver StopEnginer stops the quote-server client instead.
    STK_SOFT_DATA receiver{window, 0, 0, 0};
    return STKReceiver()->StopEnginer(kTongShiMode, &receiver) == 1 ? 1 : -1;
  });
}

int GetTotalNumber() { return 0; }

int GetStockByNoEx(int, void*) { return 0; }

int GetStockByCodeEx(const char*, int, void*) { return 0; }

int SetupReceiver(int) { return 1; }

int GetStockDrvInfo(int, void*) { return 1; }

}  // extern "C"
