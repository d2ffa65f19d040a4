// The UI thread's core queue drained from Qt's loop: posts and sends from worker threads,
// timers, and the end of the loop.
#include <QEventLoop>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <future>
#include <thread>

#include "platform/qt/detail/QueuePump.h"
#include "platform/qt/frame/IdleUpdate.h"
#include "platform/qt/window/StallClock.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

constexpr UINT kNumber = WM_APP + 1;
constexpr UINT kAsk = WM_APP + 2;
constexpr UINT kAskBack = WM_APP + 3;

class QueueTest : public QtTest {};

TEST_F(QueueTest, PostsFromAWorkerArriveOnTheUiThreadInOrder) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  std::vector<WPARAM> received;
  std::vector<DWORD> threads;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kNumber) {
      received.push_back(wParam);
      threads.push_back(GetCurrentThreadId());
    }
    return std::nullopt;
  };
  const HWND hwnd = wnd.m_hWnd;
  std::thread worker([hwnd] {
    for (WPARAM i = 0; i < 200; ++i) PostMessage(hwnd, kNumber, i, 0);
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return received.size() == 200; }));
  for (WPARAM i = 0; i < 200; ++i) ASSERT_EQ(received[i], i);
  EXPECT_TRUE(std::all_of(threads.begin(), threads.end(), [](DWORD t) { return t == GetCurrentThreadId(); }));
}

TEST_F(QueueTest, ABlockingSendFromAWorkerIsHandledOnTheUiThreadWhileTheWorkerWaits) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  DWORD handledOn = 0;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != kAsk) return std::nullopt;
    handledOn = GetCurrentThreadId();
    return static_cast<LRESULT>(wParam * 2);
  };
  const HWND hwnd = wnd.m_hWnd;
  std::atomic<bool> done{false};
  LRESULT answer = 0;
  std::thread worker([&] {
    answer = SendMessage(hwnd, kAsk, 21, 0);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handledOn, GetCurrentThreadId());
}

TEST_F(QueueTest, AUiHandlerThatSendsBackToTheWaitingWorkerDoesNotDeadlock) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  std::promise<HWND> workerWindow;
  std::shared_future<HWND> workerHwnd = workerWindow.get_future().share();
  wnd.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != kAsk) return std::nullopt;
    // Back to the worker's own window while the worker waits for this answer.
    return SendMessage(workerHwnd.get(), kAskBack, 0, 0) + 1;
  };
  const HWND hwnd = wnd.m_hWnd;
  std::atomic<bool> done{false};
  LRESULT answer = 0;
  DWORD backOn = 0;
  std::thread worker([&] {
    workerWindow.set_value(CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message != kAskBack) return 0;
      backOn = GetCurrentThreadId();
      return 10;
    }));
    answer = SendMessage(hwnd, kAsk, 0, 0);
    DestroyWindow(workerHwnd.get());
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer, 11);
  EXPECT_NE(backOn, GetCurrentThreadId()) << "the reply ran on the worker, inside its wait";
}

TEST_F(QueueTest, TimersArriveByIdUntilKilled) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  ASSERT_EQ(wnd.SetTimer(7, 10), 7u);
  ASSERT_EQ(wnd.SetTimer(8, 15), 8u);
  const auto ticks = [&](WPARAM id) {
    const auto timers = wnd.Of(WM_TIMER);
    return std::count_if(timers.begin(), timers.end(), [&](const LoggedMessage& m) { return m.wParam == id; });
  };
  ASSERT_TRUE(PumpUntil([&] { return ticks(7) >= 2 && ticks(8) >= 2; }));
  EXPECT_TRUE(wnd.KillTimer(7));
  EXPECT_FALSE(wnd.KillTimer(7));
  // After the kill no WM_TIMER 7 is pending or comes: timer 8 runs on meanwhile.
  const auto sevens = ticks(7);
  const auto eights = ticks(8);
  ASSERT_TRUE(PumpUntil([&] { return ticks(8) >= eights + 3; }));
  EXPECT_EQ(ticks(7), sevens);
}

TEST_F(QueueTest, ATimerSetFromAWorkerRunsOnTheUiThread) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  const HWND hwnd = wnd.m_hWnd;
  std::thread([hwnd] { SetTimer(hwnd, 3, 10); }).join();
  ASSERT_TRUE(PumpUntil([&] { return !wnd.Of(WM_TIMER).empty(); }));
  wnd.KillTimer(3);
}

TEST_F(QueueTest, RunEndsWithTheQuitCodeAndQtLoopsStillRunAfterwards) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
  std::vector<WPARAM> received;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kNumber) received.push_back(wParam);
    if (message == WM_TIMER) {  // inside the running loop
      wnd.KillTimer(1);
      PostQuitMessage(3);
    }
    return std::nullopt;
  };
  const HWND hwnd = wnd.m_hWnd;
  std::thread([hwnd] {
    for (WPARAM i = 0; i < 5; ++i) PostMessage(hwnd, kNumber, i, 0);
  }).join();
  wnd.SetTimer(1, 10);
  EXPECT_EQ(vt::test::QtApp().Run(), 3);
  EXPECT_EQ(received.size(), 5u);

  PostQuitMessage(4);  // already queued when the run starts
  EXPECT_EQ(vt::test::QtApp().Run(), 4);

  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] { loop.exit(9); });
  EXPECT_EQ(loop.exec(), 9) << "a quit must not end the loops that come after it";
}

// A stream of posts from a worker, longer than the loop takes in a slice: input and a
// repaint that come while it waits are served within two slices' worth of the stream's
// messages, counted from when they were posted, however fast or slow the threads run. The
// whole stream is queued before the input comes, so the backlog is the test's own doing.
TEST_F(QueueTest, AQuoteRateStreamOfPostsLeavesRoomForInputAndPaint) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
  long handled = 0;
  std::vector<WPARAM> order;
  wnd.hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kNumber) {
      order.push_back(wParam);
      ++handled;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  const HWND hwnd = wnd.m_hWnd;
  constexpr long kStream = 8 * qtlayer::kDrainSliceMessages;
  std::thread([hwnd] {
    for (long i = 0; i < kStream; ++i) PostMessage(hwnd, kNumber, static_cast<WPARAM>(i), 0);
  }).join();
  // Input and a repaint queue up behind the stream in Qt's loop.
  QWidget* widget = qtlayer::WidgetOf(hwnd);
  const QPointF at(20, 20);
  const long handledBefore = handled;
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, widget->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  const int paintsBefore = wnd.paints;
  wnd.Invalidate();
  long handledAtInput = -1, handledAtPaint = -1;
  ASSERT_TRUE(PumpUntil([&] {
    if (handledAtInput < 0 && !wnd.Of(WM_LBUTTONDOWN).empty()) handledAtInput = handled;
    if (handledAtPaint < 0 && wnd.paints > paintsBefore) handledAtPaint = handled;
    return handledAtInput >= 0 && handledAtPaint >= 0;
  }));
  EXPECT_LE(handledAtInput - handledBefore, 2 * qtlayer::kDrainSliceMessages) << "stream messages before the input";
  EXPECT_LE(handledAtPaint - handledBefore, 2 * qtlayer::kDrainSliceMessages) << "stream messages before the repaint";
  // Nothing of the stream is lost or reordered by the slicing.
  ASSERT_TRUE(PumpUntil([&] { return handled == kStream; }));
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
}

// A window that counts its timer ticks, and an idle update that the test watches, added
// once what the window's making and earlier tests left has run.
class IdleUpdateTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();  // the application, when this suite is shuffled first
    ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 10, 10)));
    wnd.hook = [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_TIMER) ++ticks;
      return std::nullopt;
    };
    CIdleUpdate::Add(this, [this] { ticksAtRun.push_back(ticks); });
    PumpUntil([] { return false; }, std::chrono::milliseconds(2 * CIdleUpdate::kSpacingMs));
    ticksAtRun.clear();
  }
  void TearDown() override {
    CIdleUpdate::Remove(this);
    QueueTest::TearDown();
  }

  CTestWnd wnd;
  int ticks = 0;
  std::vector<int> ticksAtRun;  // the ticks seen when each update ran
};

// The bars' command-UI update follows what the program does, never a clock: a timer's
// ticks alone do not run it, a handled message runs it once, however many arrive.
TEST_F(IdleUpdateTest, TheIdleUpdateRunsOnceAfterMessagesAndNeverForTimerTicksAlone) {
  wnd.SetTimer(1, 10);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 40; }));  // well past the update's spacing
  wnd.KillTimer(1);
  EXPECT_TRUE(ticksAtRun.empty());

  for (int i = 0; i < 20; ++i) PostMessage(wnd.m_hWnd, kNumber, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !ticksAtRun.empty(); }));
  PumpUntil([&] { return ticksAtRun.size() > 1; }, std::chrono::milliseconds(3 * CIdleUpdate::kSpacingMs));
  EXPECT_EQ(ticksAtRun.size(), 1u);
}

// A message within the spacing of the last run costs no wake-up of its own: its run comes
// with the next time the thread wakes anyway (here a timer's tick past the spacing).
TEST_F(IdleUpdateTest, AMessageSoonAfterAnIdleUpdateLeavesItsRunToTheNextWakeUp) {
  PostMessage(wnd.m_hWnd, kNumber, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ticksAtRun.size() == 1; }));
  PostMessage(wnd.m_hWnd, kNumber, 0, 0);
  wnd.SetTimer(1, 2 * CIdleUpdate::kSpacingMs);
  ASSERT_TRUE(PumpUntil([&] { return ticksAtRun.size() == 2; }));
  wnd.KillTimer(1);
  EXPECT_EQ(ticksAtRun[1], 1);
}

// The longest round of the UI thread's loop is measured (here one event that holds the
// thread); a round left out, as a test's own query is, is not.
TEST_F(QueueTest, TheStallClockMeasuresTheLongestRoundOfTheLoopButNotOneLeftOut) {
  using std::chrono::milliseconds;
  CStallClock::Start();
  PumpUntil([] { return false; }, milliseconds(20));
  CStallClock::TakeLongestUs();
  const auto holdFor = [](milliseconds hold, bool leaveOut) {
    bool done = false;
    QTimer::singleShot(0, [&] {
      if (leaveOut) CStallClock::LeaveOutThisRound();
      std::this_thread::sleep_for(hold);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    PumpUntil([] { return false; }, milliseconds(20));  // the round ends when the loop next waits
    return CStallClock::TakeLongestUs();
  };
  EXPECT_GE(holdFor(milliseconds(100), false), 100000);
  EXPECT_LT(CStallClock::TakeLongestCpuUs(), 100000);  // it slept: no work
  // A round left out is not measured: judged on CPU time, which a crowded machine does not add
  // to the other rounds, with the left-out one working 300 ms of it.
  const auto workFor = [](milliseconds work, bool leaveOut) {
    bool done = false;
    QTimer::singleShot(0, [&] {
      if (leaveOut) CStallClock::LeaveOutThisRound();
      const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::nanoseconds(t.tv_sec * 1000000000LL + t.tv_nsec);
      };
      const auto until = cpuNow() + work;
      while (cpuNow() < until) {
      }
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    PumpUntil([] { return false; }, milliseconds(20));
    return CStallClock::TakeLongestCpuUs();
  };
  EXPECT_GE(workFor(milliseconds(300), false), 300000);
  EXPECT_LT(workFor(milliseconds(300), true), 300000);
}

}  // namespace
