// A TongShi-interface library for the tests, written from what the drivers expect of it:
// it records the calls it gets, and a test makes it send a message to the window it was
// started with (the test loads it by the same path, so both share this one instance).
#include <string>

#include "platform/core/Messages.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_calls;
HWND g_window = 0;
UINT g_message = 0;
int g_initResult = 1;

void Record(const std::string& call) { g_calls += call + ";"; }

}  // namespace

FAKE_EXPORT int Stock_Init(HWND window, UINT message, int workMode) {
  Record("Stock_Init(" + std::to_string(message) + "," + std::to_string(workMode) + ")");
  if (g_initResult == 0) return 0;
  g_window = window;
  g_message = message;
  return g_initResult;
}

FAKE_EXPORT int Stock_Quit(HWND window) {
  Record(window == g_window ? "Stock_Quit" : "Stock_Quit(other window)");
  g_window = 0;
  return 1;
}

FAKE_EXPORT int GetTotalNumber() {
  Record("GetTotalNumber");
  return 0;
}

FAKE_EXPORT int SetupReceiver(int setup) {
  Record("SetupReceiver(" + std::to_string(setup) + ")");
  return 1;
}

FAKE_EXPORT int GetStockDrvInfo(int info, void*) {
  Record("GetStockDrvInfo(" + std::to_string(info) + ")");
  return 1;
}

FAKE_EXPORT int GetStockMin(const char*, int) {
  Record("GetStockMin");
  return 1;
}

FAKE_EXPORT int GetStockPRP(const char* code, unsigned short market) {
  Record("GetStockPRP(" + std::string(code) + "," + std::to_string(market) + ")");
  return 7;
}

// Test hooks.
FAKE_EXPORT const char* FakeTongShi_Calls() { return g_calls.c_str(); }
FAKE_EXPORT void FakeTongShi_SetInitResult(int result) { g_initResult = result; }
FAKE_EXPORT LRESULT FakeTongShi_Send(WPARAM code, const void* record) {
  return SendMessage(g_window, g_message, code, reinterpret_cast<LPARAM>(record));
}
