// A thread with its own message loop, shaped like MFC's user-interface thread: the
// subclass makes its windows in InitInstance, the loop runs until WM_QUIT, ExitInstance
// tidies up. The object is owned by whoever created it and must outlive the thread
// (call Quit and Join before destroying it; the destructor does both).
#pragma once

#include <atomic>
#include <future>
#include <thread>

#include "platform/core/Messages.h"
#include "platform_core_export.h"

class PLATFORM_CORE_EXPORT CWinThread {
 public:
  CWinThread() = default;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  virtual ~CWinThread();

  // Starts the thread and returns once InitInstance has finished on it: true when it
  // succeeded and the loop runs, false when it failed (the thread has then ended) or the
  // thread is already running.
  bool CreateThread();

  // Posts WM_QUIT to the thread's loop, after the messages already posted to it.
  void Quit(int exitCode = 0);
  // Waits until the thread has ended; returns ExitInstance's result (-1 if never run).
  int Join();

  bool PostThreadMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  DWORD m_nThreadID = 0;
  // The thread's main window, if InitInstance made one; destroyed on the thread at exit.
  HWND m_pMainWnd = 0;

 protected:
  // Runs on the new thread before the loop; false ends the thread at once (no loop, no
  // ExitInstance; m_pMainWnd, if it was made, is still destroyed).
  virtual bool InitInstance() = 0;
  // Runs on the thread after the loop; the result is the thread's exit code.
  virtual int ExitInstance(int loopExitCode) { return loopExitCode; }
  // The message loop; by default RunMessageLoop().
  virtual int Run();

 private:
  void ThreadMain(std::promise<bool>& started);

  std::thread m_thread;
  std::atomic<int> m_exitCode{-1};
};
