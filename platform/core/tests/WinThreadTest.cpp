/*
 * Follows a CWinThread through its life: start, message loop, quit and join. LoggingThread
 * overrides the start and exit hooks and gives its window a handler, each adding to a
 * mutex-guarded log, so a test can compare the exact order of events with what it expects. Further
 * tests cover a start that fails and a join with no thread.
 */
#include "platform/core/WinThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr UINT kPing = WM_USER + 1;

// Makes a main window in InitInstance and logs, in order, what happens on the thread.
class LoggingThread : public CWinThread {
 public:
  explicit LoggingThread(bool initSucceeds) : m_initSucceeds(initSucceeds) {}
  // Ends the thread while the overrides still exist.
  ~LoggingThread() override {
    Quit();
    Join();
  }

  std::vector<std::string> Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
  }
  DWORD InitThread() const { return m_initThread; }

 protected:
  bool InitInstance() override {
    // Recorded before the window exists, since the window's handler compares against it.
    m_initThread = GetCurrentThreadId();
    m_pMainWnd = CreateCoreWindow([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      if (message == kPing) {
        // The suffix would show up in the log comparison if a message were handled on the wrong
        // thread.
        Add("ping " + std::to_string(wParam) + (GetCurrentThreadId() == m_initThread ? "" : " elsewhere"));
        return static_cast<LRESULT>(wParam) + 1;
      }
      if (message == WM_DESTROY) Add("destroy");
      return 0;
    });
    Add("init");
    return m_initSucceeds;
  }

  int ExitInstance(int loopExitCode) override {
    Add("exit " + std::to_string(loopExitCode));
    // Multiplying by ten tells this result apart from the raw loop code: Quit(5) must make Join
    // return 50.
    return loopExitCode * 10;
  }

 private:
  void Add(const std::string& entry) {
    std::lock_guard lock(m_mutex);
    m_log.push_back(entry);
  }

  const bool m_initSucceeds;
  // Written on the new thread and read from the test's, hence atomic.
  std::atomic<DWORD> m_initThread{0};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_log;
};

TEST(WinThreadTest, RunsItsLoopUntilQuitThenTidiesUpOnItsThread) {
  LoggingThread thread(true);
  ASSERT_TRUE(thread.CreateThread());
  EXPECT_EQ(thread.Log(), std::vector<std::string>{"init"}) << "InitInstance has finished";
  EXPECT_NE(thread.m_nThreadID, GetCurrentThreadId());
  EXPECT_EQ(thread.InitThread(), thread.m_nThreadID);
  const HWND mainWnd = thread.m_pMainWnd;
  EXPECT_EQ(GetWindowThreadId(mainWnd), thread.m_nThreadID);

  EXPECT_EQ(SendMessage(mainWnd, kPing, 1, 0), 2);
  EXPECT_TRUE(PostMessage(mainWnd, kPing, 2, 0));
  EXPECT_TRUE(thread.PostThreadMessage(kPing, 3, 0));  // a thread message: not dispatched
  // The log below shows that the ping posted earlier is still handled before the loop ends.
  thread.Quit(5);
  EXPECT_EQ(thread.Join(), 50);

  EXPECT_EQ(thread.Log(), (std::vector<std::string>{"init", "ping 1", "ping 2", "destroy", "exit 5"}));
  EXPECT_FALSE(IsWindow(mainWnd));
  EXPECT_FALSE(thread.PostThreadMessage(kPing, 4, 0));
}

TEST(WinThreadTest, FailedInitInstanceEndsTheThreadBeforeCreateThreadReturns) {
  LoggingThread thread(false);
  EXPECT_FALSE(thread.CreateThread());
  // There is no "exit" entry: when InitInstance fails the window is destroyed but ExitInstance is
  // not called.
  EXPECT_EQ(thread.Log(), (std::vector<std::string>{"init", "destroy"}));
  EXPECT_FALSE(IsWindow(thread.m_pMainWnd));
  EXPECT_FALSE(thread.PostThreadMessage(kPing, 0, 0));
  EXPECT_EQ(thread.Join(), -1);
}

TEST(WinThreadTest, JoinWithoutAThreadReturnsAtOnce) {
  LoggingThread thread(true);
  thread.Quit();
  EXPECT_EQ(thread.Join(), -1);
}

}  // namespace
