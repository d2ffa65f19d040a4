// An SC library for the tests, written from what the SC driver expects of it: it records
// its calls and the requests it is asked, and a test makes it send a message (with its
// length as wParam) to the window and under the message number it was started with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Messages.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_calls;
HWND g_window = 0;
UINT g_message = 0;
std::vector<std::vector<uint8_t>> g_requests;

}  // namespace

FAKE_EXPORT int SCStockInit(int magic, HWND window, UINT message) {
  g_calls += "SCStockInit(" + std::to_string(magic) + "," + std::to_string(message) + ");";
  g_window = window;
  g_message = message;
  return 1;
}

FAKE_EXPORT int SCAskData(const void* request, int length) {
  const auto* bytes = static_cast<const uint8_t*>(request);
  g_requests.emplace_back(bytes, bytes + length);
  return 1;
}

FAKE_EXPORT int SCQuit() {
  g_calls += "SCQuit;";
  g_window = 0;
  return 1;
}

// Test hooks.
FAKE_EXPORT const char* FakeSc_Calls() { return g_calls.c_str(); }
FAKE_EXPORT HWND FakeSc_Window() { return g_window; }
FAKE_EXPORT int FakeSc_RequestCount() { return static_cast<int>(g_requests.size()); }
// The bytes of request `index` (from 0); null when there is none.
FAKE_EXPORT const uint8_t* FakeSc_Request(int index, int* length) {
  if (index < 0 || index >= static_cast<int>(g_requests.size())) return nullptr;
  *length = static_cast<int>(g_requests[static_cast<size_t>(index)].size());
  return g_requests[static_cast<size_t>(index)].data();
}
FAKE_EXPORT LRESULT FakeSc_Send(const void* message, size_t length) {
  return SendMessage(g_window, g_message, length, reinterpret_cast<LPARAM>(message));
}
