#include "platform/core/WinThread.h"

CWinThread::~CWinThread() {
  Quit();
  Join();
}

bool CWinThread::CreateThread() {
  if (m_thread.joinable()) return false;
  std::promise<bool> started;
  std::future<bool> initialised = started.get_future();
  m_thread = std::thread([this, started = std::move(started)]() mutable { ThreadMain(started); });
  if (initialised.get()) return true;
  m_thread.join();
  return false;
}

void CWinThread::Quit(int exitCode) {
  // A posted WM_QUIT rather than the thread's own quit flag: it ends the loop after the
  // messages posted before it, and another thread can post it.
  if (m_nThreadID != 0) ::PostThreadMessage(m_nThreadID, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

int CWinThread::Join() {
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
  return m_exitCode;
}

bool CWinThread::PostThreadMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_nThreadID != 0 && ::PostThreadMessage(m_nThreadID, msg, wParam, lParam);
}

int CWinThread::Run() { return RunMessageLoop(); }

void CWinThread::ThreadMain(std::promise<bool>& started) {
  m_nThreadID = GetCurrentThreadId();
  // Makes the queue now (the Win32 idiom), so that PostThreadMessage works as soon as
  // CreateThread returns, whether or not InitInstance made a window.
  MSG msg;
  PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);

  const bool initialised = InitInstance();
  if (initialised) started.set_value(true);
  const int loopExitCode = initialised ? Run() : -1;
  if (m_pMainWnd != 0) DestroyWindow(m_pMainWnd);  // false when it is gone already
  if (initialised) {
    m_exitCode = ExitInstance(loopExitCode);
  } else {
    started.set_value(false);
  }
}
