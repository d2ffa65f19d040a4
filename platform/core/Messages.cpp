// Placeholder until the message system lands.
#include "platform/core/Messages.h"

#include <atomic>

DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> next{1};
  thread_local DWORD id = next++;
  return id;
}
DWORD GetTickCount() { return 0; }
HWND CreateCoreWindow(WNDPROC, HWND, LPARAM) { return 0; }
bool DestroyWindow(HWND) { return false; }
bool IsWindow(HWND) { return false; }
HWND GetParent(HWND) { return 0; }
bool IsMessageOnlyWindow(HWND) { return false; }
DWORD GetWindowThreadId(HWND) { return 0; }
WNDPROC SetWindowProc(HWND, WNDPROC) { return {}; }
bool PostMessage(HWND, UINT, WPARAM, LPARAM) { return false; }
bool PostThreadMessage(DWORD, UINT, WPARAM, LPARAM) { return false; }
void PostQuitMessage(int) {}
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
bool InSendMessage() { return false; }
bool GetMessage(MSG*, HWND, UINT, UINT) { return false; }
bool PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return false; }
void WaitMessage(int) {}
LRESULT DispatchMessage(const MSG*) { return 0; }
UINT_PTR SetTimer(HWND, UINT_PTR, UINT) { return 0; }
bool KillTimer(HWND, UINT_PTR) { return false; }
void SetQueueWakeHandler(std::function<void()>) {}
int NextTimerDueMs() { return -1; }
int RunMessageLoop() { return 0; }
