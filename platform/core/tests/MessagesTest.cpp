/*
 * Exercises a Win32-style message layer in which a window belongs to the thread that created it. A
 * message reaches a window procedure either by a send, which waits for the procedure's answer on
 * the owner thread, or through that thread's queue, from which a loop takes it and dispatches it.
 * Procedures here are capturing callables, so they write what they see straight into test locals
 * or into a recorder. The fixture runs on a queue that outlives each test and empties it before
 * and after. Where two threads take part, futures, joins or counted wakes fix the order before
 * anything is checked.
 */
#include "platform/core/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using vt::test::WaitUntil;

// Procedures also receive lifecycle messages such as WM_CREATE and WM_DESTROY, so the tests use
// their own distinct numbers and filter on them.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;
constexpr UINT kRun = WM_USER + 3;
constexpr UINT kStop = WM_USER + 4;

// One procedure call. The thread and the in-send state are taken while the call runs, because
// neither can be found out afterwards.
struct Call {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
  bool inSend;
};

// A window procedure that records every call, from whichever thread, and answers `answer`.
class Recorder {
 public:
  explicit Recorder(LRESULT answer = 0) : m_answer(answer) {}

  // The returned callable keeps a pointer to this recorder, so the recorder must outlive every
  // call the window can still get. The fixture swaps the procedure out in TearDown for that
  // reason; windows on a LoopThread need the recorder declared before the loop.
  WNDPROC Proc() {
    return [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      std::lock_guard lock(m_mutex);
      m_calls.push_back(Call{hwnd, message, wParam, lParam, GetCurrentThreadId(), InSendMessage()});
      return m_answer;
    };
  }

  // Copies the matching calls under the lock, so the caller can inspect them while another thread
  // goes on recording.
  std::vector<Call> Calls(UINT message) const {
    std::lock_guard lock(m_mutex);
    std::vector<Call> calls;
    for (const Call& call : m_calls) {
      if (call.message == message) calls.push_back(call);
    }
    return calls;
  }

 private:
  const LRESULT m_answer;
  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
};

// Answering 0 also lets WM_CREATE succeed; an answer of -1 there would destroy the new window.
LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Pumps the test thread's queue (sent messages) until `result` is ready.
template <typename T>
T PumpUntil(std::future<T>& result) {
  while (result.wait_for(0s) != std::future_status::ready) WaitMessage(5);
  // Reached only once the result is ready, so this does not block. Calling it straight away would
  // stall the thread that has to answer the worker's send, and both would wait forever. It also
  // uses up the future, so each future can be pumped once.
  return result.get();
}

// Another thread with a message loop. Run executes a function on it, through a send to a
// message-only window there, and returns when it is done.
class LoopThread {
 public:
  // The runner window is created on the new thread, which makes that thread its owner. The
  // constructor waits for the handle, so Id and Run work as soon as it returns.
  LoopThread() {
    std::promise<HWND> made;
    std::future<HWND> runner = made.get_future();
    m_thread = std::thread([made = std::move(made)]() mutable {
      made.set_value(CreateCoreWindow(
          [](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            // lParam is the address of the caller's function object. It stays valid because the
            // sender is blocked until this procedure returns.
            if (message == kRun) (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
          },
          HWND_MESSAGE));
      RunMessageLoop();
    });
    m_runner = runner.get();
  }
  // The quit goes to the loop's thread by id, since PostQuitMessage would act on the calling
  // thread. The id is looked up through the runner window, so this has to come before the thread
  // ends and takes the window with it.
  ~LoopThread() {
    PostThreadMessage(Id(), WM_QUIT, 0, 0);
    m_thread.join();
  }

  DWORD Id() const { return GetWindowThreadId(m_runner); }
  // This has to be a send and not a post: the address of the function is only good while the
  // caller waits, and callers read results the function wrote as soon as Run returns.
  void Run(const std::function<void()>& function) {
    SendMessage(m_runner, kRun, 0, reinterpret_cast<LPARAM>(&function));
  }

 private:
  std::thread m_thread;
  HWND m_runner = 0;
};

// The test thread's queue lives as long as the process: each test leaves it empty, without
// windows and without a wake handler.
class MessagesTest : public testing::Test {
 protected:
  // Remembers the window for TearDown. A failed creation returns 0 and leaves nothing to clean up.
  HWND Create(WNDPROC proc, HWND parent = 0, LPARAM createParam = 0) {
    const HWND hwnd = CreateCoreWindow(std::move(proc), parent, createParam);
    if (hwnd != 0) m_windows.push_back(hwnd);
    return hwnd;
  }

  // Tests of other suites share this thread's queue: a socket closed at the end of one can
  // leave its last notification queued for its destroyed window.
  void SetUp() override { DrainQueue(); }

  void TearDown() override {
    // The test's procedures may refer to its locals, which are gone by now.
    for (HWND hwnd : m_windows) SetWindowProc(hwnd, Ignore);
    // Windows the test already destroyed, or that went with their parent, only make DestroyWindow
    // return false, so the list needs no upkeep during a test.
    for (HWND hwnd : m_windows) DestroyWindow(hwnd);
    SetQueueWakeHandler(nullptr);
    DrainQueue();
  }

  // Takes messages off without dispatching them, so no procedure runs for a posted one.
  // PeekMessage returns WM_QUIT like any other message, so a leftover quit is removed too. In
  // TearDown the windows go first, which also ends their timers, so the queue is not refilled.
  static void DrainQueue() {
    MSG msg;
    while (PeekMessage(&msg)) {
    }
  }

  // Taken on the test's own thread, so that lambdas running elsewhere can compare with it or post
  // to it.
  const DWORD m_self = GetCurrentThreadId();

 private:
  std::vector<HWND> m_windows;
};

TEST_F(MessagesTest, WindowsAnswerTheirAttributesAndDeadHandlesAreNeverReused) {
  Recorder recorder;
  const HWND top = Create(recorder.Proc());
  const HWND child = Create(recorder.Proc(), top);
  const HWND messageOnly = Create(recorder.Proc(), HWND_MESSAGE);
  ASSERT_NE(top, 0u);
  ASSERT_NE(child, 0u);
  ASSERT_NE(messageOnly, 0u);

  EXPECT_TRUE(IsWindow(top));
  EXPECT_EQ(GetWindowThreadId(top), m_self);
  EXPECT_EQ(GetParent(top), 0u);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_FALSE(IsMessageOnlyWindow(child));
  EXPECT_TRUE(IsMessageOnlyWindow(messageOnly));
  // A message-only window reports no parent, just like a top-level one; IsMessageOnlyWindow is
  // what tells them apart here.
  EXPECT_EQ(GetParent(messageOnly), 0u);

  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_EQ(CreateCoreWindow(recorder.Proc(), top), 0u) << "a dead parent";
  const HWND later = Create(recorder.Proc());
  EXPECT_NE(later, top);
  EXPECT_NE(later, child);
  // Handles grow: the new one is above the last one handed out, even though two windows have died
  // in between.
  EXPECT_GT(later, messageOnly);

  // The child died with its parent, and 0 was never a window; all three must get the same failure
  // answers.
  for (HWND dead : {top, child, HWND(0)}) {
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(GetParent(dead), 0u);
    EXPECT_EQ(GetWindowThreadId(dead), 0u);
    EXPECT_FALSE(IsMessageOnlyWindow(dead));
    EXPECT_EQ(SendMessage(dead, kPing, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(dead));
    EXPECT_EQ(SetTimer(dead, 1, 10), 0u);
    EXPECT_FALSE(KillTimer(dead, 1));
    EXPECT_FALSE(SetWindowProc(dead, recorder.Proc()));
  }
  // Tested outside the loop because a post to handle 0 is not an error: it queues a message
  // without a window for the calling thread.
  EXPECT_FALSE(PostMessage(top, kPing, 0, 0));
  EXPECT_TRUE(recorder.Calls(kPing).empty());
}

TEST_F(MessagesTest, ANewParentTakesTheWindowAlongButNeverUnderItself) {
  Recorder recorder;
  const HWND first = Create(recorder.Proc());
  const HWND second = Create(recorder.Proc());
  const HWND child = Create(recorder.Proc(), first);
  const HWND grandchild = Create(recorder.Proc(), child);
  const HWND messageOnly = Create(recorder.Proc(), HWND_MESSAGE);
  // Four refusals follow: the window itself, its own descendant, moving a message-only window, and
  // a handle that is no window. The parent check after them shows that a refusal leaves the tree
  // as it was.
  EXPECT_FALSE(SetCoreParent(child, child));
  EXPECT_FALSE(SetCoreParent(child, grandchild)) << "under its own descendant";
  EXPECT_FALSE(SetCoreParent(messageOnly, first));
  EXPECT_FALSE(SetCoreParent(child, 0xDEAD));
  EXPECT_EQ(GetParent(child), first);
  ASSERT_TRUE(SetCoreParent(child, second));
  EXPECT_EQ(GetParent(child), second);
  // Destroying the old parent first proves the child has really left it. Destroying the new one
  // then takes the child and also the grandchild, which moved along without being named.
  ASSERT_TRUE(DestroyWindow(first));
  EXPECT_TRUE(IsWindow(child)) << "no longer the old parent's";
  ASSERT_TRUE(DestroyWindow(second));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(MessagesTest, SetWindowProcSubclassesAndReturnsThePrevious) {
  Recorder original(7);
  const HWND hwnd = Create(original.Proc());
  std::vector<UINT> seen;
  // Declared ahead of the assignment because the new procedure captures it by reference. It is
  // filled in before the first message reaches that procedure.
  WNDPROC previous;
  previous = SetWindowProc(hwnd, [&](HWND h, UINT message, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(message);
    return previous(h, message, w, l) + 1;
  });
  ASSERT_TRUE(previous);
  // The original answers 7 and the subclass adds 1, giving 8. The subclass saw only the ping:
  // WM_CREATE had gone to the original, and swapping procedures sends nothing.
  EXPECT_EQ(SendMessage(hwnd, kPing, 0, 0), 8);
  EXPECT_EQ(seen, std::vector<UINT>{kPing});
  EXPECT_EQ(original.Calls(kPing).size(), 1u);
}

TEST_F(MessagesTest, CreateSendsTheCreateParamAndMinusOneDestroysTheWindow) {
  for (const LRESULT answer : {LRESULT(0), LRESULT(-1)}) {
    SCOPED_TRACE(answer);
    std::vector<UINT> seen;
    HWND created = 0;
    LPARAM param = 0;
    const HWND hwnd = Create(
        [&](HWND h, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
          seen.push_back(message);
          if (message != WM_CREATE) return 0;
          // The handle is caught here because a refused creation returns 0 and the caller would
          // never learn which window was meant.
          created = h;
          // The creation parameter arrives as lParam itself, 1234 here, and not inside a
          // CREATESTRUCT as in Win32.
          param = lParam;
          EXPECT_TRUE(IsWindow(h));
          return answer;
        },
        0, 1234);
    EXPECT_EQ(param, 1234);
    ASSERT_NE(created, 0u);
    // With -1 the half-made window still goes through a full destruction, so a procedure that
    // frees things in WM_DESTROY or WM_NCDESTROY must cope with a creation it refused itself.
    if (answer == -1) {
      EXPECT_EQ(hwnd, 0u);
      EXPECT_FALSE(IsWindow(created));
      EXPECT_EQ(seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    } else {
      EXPECT_EQ(hwnd, created);
      EXPECT_EQ(seen, std::vector<UINT>{WM_CREATE});
    }
  }
}

TEST_F(MessagesTest, DestroyWindowTakesChildrenTimersAndQueuedMessagesAlong) {
  struct Event {
    HWND hwnd;
    UINT message;
    bool childAlive;
  };
  std::vector<Event> events;
  HWND child = 0;
  const auto proc = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_DESTROY || message == WM_NCDESTROY || message == kPing) {
      // Whether the child exists is sampled during the call; after DestroyWindow returns the
      // answer would be false for every event.
      events.push_back({hwnd, message, IsWindow(child)});
    }
    return 0;
  };
  const HWND parent = Create(proc);
  child = Create(proc, parent);
  const HWND grandchild = Create(proc, child);
  ASSERT_NE(grandchild, 0u);
  ASSERT_EQ(SetTimer(parent, 1, 10), 1u);
  ASSERT_EQ(SetTimer(grandchild, 2, 10), 2u);
  ASSERT_TRUE(PostMessage(parent, kPing, 0, 0));

  ASSERT_TRUE(DestroyWindow(parent));

  // Children still exist while their parent handles WM_DESTROY and are gone by its
  // WM_NCDESTROY, as in Win32.
  ASSERT_EQ(events.size(), 6u);
  // WM_DESTROY travels down from the parent to the grandchild, then WM_NCDESTROY comes back up,
  // which makes two messages for each of three windows.
  const std::vector<std::pair<HWND, UINT>> order = {{parent, WM_DESTROY},     {child, WM_DESTROY},
                                                    {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                    {child, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(events[i].hwnd, order[i].first) << i;
    EXPECT_EQ(events[i].message, order[i].second) << i;
  }
  EXPECT_TRUE(events.front().childAlive);
  EXPECT_FALSE(events.back().childAlive);
  for (HWND hwnd : {parent, child, grandchild}) EXPECT_FALSE(IsWindow(hwnd));

  // -1 means that no timer is left, so both the parent's and the grandchild's went with their
  // windows.
  EXPECT_EQ(NextTimerDueMs(), -1);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg));  // still queued, but dropped at dispatch
  EXPECT_EQ(msg.hwnd, parent);
  EXPECT_EQ(DispatchMessage(&msg), 0);
  EXPECT_EQ(events.size(), 6u);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, OnlyTheOwnerThreadDestroysAWindow) {
  Recorder recorder;
  const HWND hwnd = Create(recorder.Proc());
  // Starts as true so that the false checked below must have come from the call.
  bool destroyed = true;
  std::thread([&] { destroyed = DestroyWindow(hwnd); }).join();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(recorder.Calls(WM_DESTROY).empty());
}

TEST_F(MessagesTest, AChildOwnedByAnotherThreadIsDestroyedOnItsThread) {
  const HWND parent = Create(Ignore);
  Recorder childRecorder;
  // Declared after the recorder, so the thread is joined before the recorder its window writes to
  // goes away.
  LoopThread loop;
  HWND child = 0;
  loop.Run([&] { child = CreateCoreWindow(childRecorder.Proc(), parent); });
  ASSERT_NE(child, 0u);

  // Returns only when the child's own thread has finished destroying it, so the checks below need
  // no waiting.
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  const auto destroyed = childRecorder.Calls(WM_DESTROY);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].thread, loop.Id());
}

TEST_F(MessagesTest, PostedMessagesComeInOrderAndThreadMessagesAreNotDispatched) {
  Recorder recorder(42);
  const HWND hwnd = Create(recorder.Proc());
  ASSERT_TRUE(PostMessage(hwnd, kPing, 1, 10));
  ASSERT_TRUE(PostMessage(0, kPing, 2, 20));
  ASSERT_TRUE(PostThreadMessage(m_self, kPing, 3, 30));
  ASSERT_TRUE(PostMessage(hwnd, kPing, 4, 40));

  MSG msg;
  std::vector<WPARAM> order;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(GetMessage(&msg));
    EXPECT_EQ(msg.message, kPing);
    // Each lParam is ten times its wParam, which shows that the two stay paired on the way through
    // the queue.
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(msg.wParam * 10));
    EXPECT_EQ(msg.hwnd, msg.wParam == 1 || msg.wParam == 4 ? hwnd : 0u);
    // A message without a window has no procedure to run, so its dispatch gives 0 instead of the
    // recorder's 42. That leaves two recorded calls for four messages.
    EXPECT_EQ(DispatchMessage(&msg), msg.hwnd != 0 ? 42 : 0);
    order.push_back(msg.wParam);
  }
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3, 4}));
  const auto calls = recorder.Calls(kPing);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].lParam, 40);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, QuitComesAfterTheMessagesPostedBeforeItAndPassesAnyFilter) {
  ASSERT_TRUE(PostMessage(0, kPing, 1, 0));
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessage(0, kPing, 2, 0));

  MSG msg;
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.wParam, 1u);
  // False signals the quit, yet the message is still filled in and carries the exit code in
  // wParam. Taking it does not close the queue: the message posted after it comes next.
  EXPECT_FALSE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&msg));

  PostQuitMessage(3);
  // The filter admits only kPong, but the quit passes it. PM_NOREMOVE leaves it queued, so the
  // filtered GetMessage below meets the same quit.
  ASSERT_TRUE(PeekMessage(&msg, 0, kPong, kPong, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(GetMessage(&msg, 0, kPong, kPong));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  const HWND a = Create(Ignore);
  const HWND b = Create(Ignore);
  ASSERT_TRUE(PostMessage(a, kPing, 1, 0));
  ASSERT_TRUE(PostMessage(b, kPong, 2, 0));
  ASSERT_TRUE(PostMessage(a, kPong, 3, 0));

  MSG msg;
  // The window filter reaches past message 1, which keeps its place and is the last to come out.
  ASSERT_TRUE(PeekMessage(&msg, b));
  EXPECT_EQ(msg.wParam, 2u);
  // Two rounds return the same message, which shows that the peek did not remove it.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessage(&msg, 0, kPong, kPong, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
  }
  EXPECT_FALSE(PeekMessage(&msg, b));
  EXPECT_FALSE(PeekMessage(&msg, 0, WM_APP, WM_APP + 10));
  ASSERT_TRUE(PeekMessage(&msg, a, kPong, kPong));
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, SendRunsTheProcedureOnTheOwnerThread) {
  Recorder mine(5);
  const HWND hwnd = Create(mine.Proc());
  EXPECT_EQ(SendMessage(hwnd, kPing, 1, 0), 5);

  auto fromWorker = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kPong, 2, 0); });
  // The worker is blocked until this thread handles its send, so this thread has to pump while it
  // waits for the future.
  EXPECT_EQ(PumpUntil(fromWorker), 5);

  Recorder theirs(9);
  LoopThread loop;
  HWND remote = 0;
  loop.Run([&] { remote = CreateCoreWindow(theirs.Proc()); });
  EXPECT_EQ(SendMessage(remote, kPing, 3, 0), 9);

  const auto direct = mine.Calls(kPing);
  const auto crossed = mine.Calls(kPong);
  const auto remoteCalls = theirs.Calls(kPing);
  ASSERT_EQ(direct.size(), 1u);
  ASSERT_EQ(crossed.size(), 1u);
  ASSERT_EQ(remoteCalls.size(), 1u);
  EXPECT_EQ(direct[0].thread, m_self);
  // A send to a window of the same thread is a plain call of the procedure and does not count as
  // being in a send; only a send from another thread does.
  EXPECT_FALSE(direct[0].inSend);
  EXPECT_EQ(crossed[0].thread, m_self);
  EXPECT_TRUE(crossed[0].inSend);
  EXPECT_EQ(remoteCalls[0].thread, loop.Id());
  EXPECT_TRUE(remoteCalls[0].inSend);
  EXPECT_FALSE(InSendMessage());
}

TEST_F(MessagesTest, SentMessagesAreHandledBeforePostedOnesAndNeverReturned) {
  Recorder recorder(3);
  const HWND hwnd = Create(recorder.Proc());
  std::atomic<int> wakes{0};
  SetQueueWakeHandler([&] { ++wakes; });
  ASSERT_TRUE(PostMessage(hwnd, kPong, 0, 0));
  auto sent = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kPing, 0, 0); });
  // The post accounts for one wake and the worker's send for another, so two wakes mean both are
  // waiting before the queue is read.
  ASSERT_TRUE(WaitUntil([&] { return wakes >= 2; }));

  MSG msg;
  // The sent ping is handled inside this call, before it returns the posted message. That also
  // releases the worker, so its future can be read without pumping.
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, kPong);
  EXPECT_EQ(recorder.Calls(kPing).size(), 1u);
  EXPECT_EQ(sent.get(), 3);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, ASendWaitingForAWindowThatDiesCompletesWithZero) {
  Recorder recorder(9);
  const HWND hwnd = Create(recorder.Proc());
  std::atomic<int> wakes{0};
  SetQueueWakeHandler([&] { ++wakes; });
  auto sent = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kPing, 0, 0); });
  ASSERT_TRUE(WaitUntil([&] { return wakes >= 1; }));

  // The send has arrived but has not been handled. Destroying the window completes it with 0
  // instead of the recorder's 9, without which the worker would hang.
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(sent.get(), 0);
  EXPECT_TRUE(recorder.Calls(kPing).empty());
}

TEST_F(MessagesTest, SendsWaitingWhenTheOwnerThreadEndsCompleteWithZero) {
  Recorder recorder(9);
  std::atomic<int> arrived{0};
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    // The handler belongs to the queue of the thread that sets it, so it is set here on the owner,
    // and before the handle is published so that neither send is missed.
    SetQueueWakeHandler([&] { ++arrived; });
    made.set_value(CreateCoreWindow(recorder.Proc()));
    release.get_future().wait();  // never handles a message
  });
  const HWND hwnd = made.get_future().get();
  const DWORD ownerId = GetWindowThreadId(hwnd);
  ASSERT_NE(ownerId, 0u);

  auto first = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kPing, 1, 0); });
  auto second = std::async(std::launch::async, [hwnd] { return SendMessage(hwnd, kPing, 2, 0); });
  ASSERT_TRUE(WaitUntil([&] { return arrived >= 2; }));
  // Both sends are known to be waiting by now. Letting the owner end any earlier could turn them
  // into sends to a dead window, which is a different case.
  release.set_value();
  owner.join();

  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  EXPECT_TRUE(recorder.Calls(kPing).empty());
  EXPECT_TRUE(recorder.Calls(WM_DESTROY).empty()) << "no procedure runs for a thread that is gone";
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SendMessage(hwnd, kPing, 3, 0), 0);
  EXPECT_FALSE(PostMessage(hwnd, kPing, 0, 0));
  EXPECT_FALSE(PostThreadMessage(ownerId, kPing, 0, 0));
}

TEST_F(MessagesTest, ThreadsSendingToEachOtherAtOnceDoNotDeadlock) {
  // Each thread sends to the other's window without ever pumping; the receiving procedure
  // sends back to the first thread, which handles that while it waits.
  constexpr int kRounds = 200;
  struct Side {
    std::promise<HWND> made;
    std::vector<LRESULT> results;
    std::atomic<int> misplaced{0};
  };
  Side a;
  Side b;
  std::shared_future<HWND> aWindow = a.made.get_future().share();
  std::shared_future<HWND> bWindow = b.made.get_future().share();
  std::atomic<int> finished{0};

  const auto body = [&](Side& self, std::shared_future<HWND> peerWindow) {
    const DWORD me = GetCurrentThreadId();
    HWND peer = 0;
    self.made.set_value(CreateCoreWindow([&self, &peer, me](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
      if (message != kPing && message != kPong) return 0;
      if (GetCurrentThreadId() != me || !InSendMessage()) ++self.misplaced;
      // A ping nests a send back to the peer, which is itself waiting inside its own send. For
      // round 3 the pong answers 30 and the ping 31.
      if (message == kPing) return SendMessage(peer, kPong, w, 0) + 1;
      return static_cast<LRESULT>(w) * 10;
    }));
    // The procedure reads this handle, but no ping can run before it is set: sent messages are
    // handled on this thread only once it starts sending or waiting, and this wait on a future
    // does neither.
    peer = peerWindow.get();
    for (int i = 0; i < kRounds; ++i) self.results.push_back(SendMessage(peer, kPing, i, 0));
    ++finished;
    while (finished < 2) WaitMessage(5);  // the peer may still be sending to us
  };
  std::thread first(body, std::ref(a), bWindow);
  std::thread second(body, std::ref(b), aWindow);
  first.join();
  second.join();

  for (Side* side : {&a, &b}) {
    ASSERT_EQ(side->results.size(), size_t{kRounds});
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(side->results[i], i * 10 + 1) << i;
    EXPECT_EQ(side->misplaced, 0);
  }
}

TEST_F(MessagesTest, MessagesPostedFromAWorkerAreHandledOnTheOwnerThreadInOrder) {
  constexpr WPARAM kCount = 1000;
  std::vector<WPARAM> received;
  bool misplaced = false;
  const HWND hwnd = Create([&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != kPing) return 0;
    received.push_back(wParam);
    misplaced |= GetCurrentThreadId() != m_self;
    return 0;
  });
  std::thread worker([hwnd] {
    for (WPARAM i = 0; i < kCount; ++i) PostMessage(hwnd, kPing, i, 0);
    // Posted last, so order alone guarantees that all 1000 pings are dispatched before the loop
    // sees it and ends.
    PostMessage(hwnd, kStop, 0, 0);
  });
  MSG msg;
  while (GetMessage(&msg) && msg.message != kStop) DispatchMessage(&msg);
  worker.join();

  ASSERT_EQ(received.size(), kCount);
  for (WPARAM i = 0; i < kCount; ++i) ASSERT_EQ(received[i], i);
  EXPECT_FALSE(misplaced);
}

TEST_F(MessagesTest, TimerFiresThroughTheQueueUntilKilled) {
  Recorder recorder;
  const HWND hwnd = Create(recorder.Proc());
  EXPECT_EQ(NextTimerDueMs(), -1);
  ASSERT_EQ(SetTimer(hwnd, 7, 10), 7u);
  EXPECT_GE(NextTimerDueMs(), 0);
  EXPECT_LE(NextTimerDueMs(), 10);

  MSG msg;
  // One SetTimer call serves all three rounds, since a timer repeats until it is killed.
  for (int fired = 0; fired < 3; ++fired) {
    ASSERT_TRUE(GetMessage(&msg));  // blocks until the timer falls due
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 7u);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(recorder.Calls(WM_TIMER).size(), 3u);

  EXPECT_TRUE(KillTimer(hwnd, 7));
  EXPECT_FALSE(KillTimer(hwnd, 7));
  EXPECT_EQ(NextTimerDueMs(), -1);
  EXPECT_FALSE(PeekMessage(&msg));
}

TEST_F(MessagesTest, ALateTimerYieldsToPostedMessagesAndIsCoalesced) {
  const HWND hwnd = Create(Ignore);
  ASSERT_EQ(SetTimer(hwnd, 1, 10), 1u);
  // Let it fall due about ten times over without taking it.
  const auto start = std::chrono::steady_clock::now();
  // 100 ms of a 10 ms timer makes about ten missed periods.
  WaitUntil([&] { return std::chrono::steady_clock::now() - start >= 100ms; });
  EXPECT_EQ(NextTimerDueMs(), 0);
  ASSERT_TRUE(PostMessage(hwnd, kPing, 0, 0));

  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.message, kPing);
  int timers = 0;
  // A further period can fall due while this loop drains, so the count is bounded and not required
  // to be exactly one.
  while (PeekMessage(&msg)) {
    EXPECT_EQ(msg.message, WM_TIMER);
    ++timers;
  }
  EXPECT_GE(timers, 1);
  EXPECT_LT(timers, 5) << "the overdue periods collapse into one WM_TIMER";

  // Re-arming the same id replaces the timer.
  ASSERT_EQ(SetTimer(hwnd, 1, 60000), 1u);
  // More than 10 s to go shows that the 10 ms timer is gone, and a single KillTimer then leaves
  // none.
  EXPECT_GT(NextTimerDueMs(), 10000);
  EXPECT_TRUE(KillTimer(hwnd, 1));
  EXPECT_EQ(NextTimerDueMs(), -1);
}

TEST_F(MessagesTest, WaitMessageReturnsOnArrivalOrTimeout) {
  WaitMessage(0);
  WaitMessage(10);
  std::thread poster([self = m_self] { PostThreadMessage(self, kPing, 0, 0); });
  // Without a time-out this returns only on an arrival. The post may come before or during the
  // wait, and must end it in both cases; the message itself stays queued for the peek.
  WaitMessage();
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg));
  EXPECT_EQ(msg.message, kPing);

  DWORD ended = 0;
  std::thread([&] { ended = GetCurrentThreadId(); }).join();
  EXPECT_FALSE(PostThreadMessage(ended, kPing, 0, 0)) << "that thread never had a queue";
}

// A thread waited for that sends to the waiting thread first gets its reply; posted
// messages wait for the loop, and a wait that never comes true ends at its time-out.
TEST_F(MessagesTest, WaitHandlingSentMessagesAnswersSendsOfTheThreadWaitedFor) {
  Recorder recorder(7);
  const HWND hwnd = Create(recorder.Proc());
  PostMessage(hwnd, kPong, 0, 0);
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> finished{false};
  std::thread sender([&] {
    answer = SendMessage(hwnd, kPing, 1, 2);
    finished = true;
  });
  // The condition can come true only if this thread answers the ping while it waits, because the
  // sender sets the flag after its send returns.
  EXPECT_TRUE(WaitHandlingSentMessages([&] { return finished.load(); }, 5000));
  sender.join();
  EXPECT_EQ(answer.load(), 7);
  ASSERT_EQ(recorder.Calls(kPing).size(), 1u);
  EXPECT_TRUE(recorder.Calls(kPing)[0].inSend);
  EXPECT_TRUE(recorder.Calls(kPong).empty()) << "a posted message is left to the loop";

  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitHandlingSentMessages([] { return false; }, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 30ms);
}

TEST_F(MessagesTest, WakeHandlerHearsPostsQuitAndTimerChangesOutsideTheQueueLock) {
  const HWND hwnd = Create(Ignore);
  std::atomic<int> wakes{0};
  SetQueueWakeHandler([&, self = m_self] {
    ++wakes;
    // Would deadlock if the handler ran under the queue lock.
    if (GetCurrentThreadId() == self) NextTimerDueMs();
  });
  // Joining first makes the exact count valid: the handler has run by the time the posting thread
  // ends, although this thread has not touched its queue.
  std::thread([hwnd] { PostMessage(hwnd, kPing, 0, 0); }).join();
  EXPECT_EQ(wakes, 1);
  PostQuitMessage(0);
  EXPECT_EQ(wakes, 2);
  SetTimer(hwnd, 1, 1000);
  EXPECT_EQ(wakes, 3);
  KillTimer(hwnd, 1);
  EXPECT_EQ(wakes, 4);
  SetQueueWakeHandler(nullptr);
  PostMessage(hwnd, kPing, 0, 0);
  EXPECT_EQ(wakes, 4);
}

TEST_F(MessagesTest, AForeignLoopDrainsTheQueueWithPeekMessage) {
  // The shape of the Qt integration: the loop sleeps on its own condition, woken by the
  // wake handler or by the next timer's due time, and drains with PeekMessage.
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  std::atomic<int> timers{0};
  std::promise<HWND> made;
  std::thread owner([&] {
    // The flag remembers a wake that arrives while the loop is draining and not waiting; a
    // notification alone would be lost then.
    SetQueueWakeHandler([&] {
      std::lock_guard lock(mutex);
      wake = true;
      woken.notify_all();
    });
    bool stop = false;
    made.set_value(CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_TIMER) ++timers;
      if (message == kStop) stop = true;
      return message == kPing ? 5 : 0;
    }));
    while (!stop) {
      {
        std::unique_lock lock(mutex);
        // Read with the mutex held, so a timer set just afterwards cannot slip by: its wake waits
        // for the mutex, sets the flag and ends a sleep based on the old due time.
        const int due = NextTimerDueMs();
        if (due < 0) {
          woken.wait(lock, [&] { return wake; });
        } else {
          woken.wait_for(lock, std::chrono::milliseconds(due), [&] { return wake; });
        }
        // Cleared before the drain and not after it, so that a message arriving late in the drain
        // causes another round instead of being slept on.
        wake = false;
      }
      MSG msg;
      while (PeekMessage(&msg)) DispatchMessage(&msg);
    }
  });
  const HWND hwnd = made.get_future().get();

  // The owner never calls GetMessage; its PeekMessage calls alone are enough to answer a send.
  EXPECT_EQ(SendMessage(hwnd, kPing, 0, 0), 5);
  ASSERT_EQ(SetTimer(hwnd, 1, 10), 1u);  // from another thread: runs on the owner's queue
  EXPECT_TRUE(WaitUntil([&] { return timers >= 2; }));
  ASSERT_TRUE(PostMessage(hwnd, kStop, 0, 0));
  owner.join();
}

TEST_F(MessagesTest, RegisteredMessagesAreSharedByName) {
  const UINT first = RegisterWindowMessage(u"Registered Test Message One");
  const UINT second = RegisterWindowMessage(u"Registered Test Message Two");
  // Registered numbers come from 0xC000 to 0xFFFF, clear of the WM_USER and WM_APP ranges, so they
  // cannot collide with a window's private messages.
  EXPECT_GE(first, 0xC000u);
  EXPECT_LE(first, 0xFFFFu);
  EXPECT_NE(first, second);
  EXPECT_EQ(RegisterWindowMessage(u"Registered Test Message One"), first);
  EXPECT_EQ(RegisterWindowMessage(u"REGISTERED test MESSAGE one"), first) << "names ignore ASCII case";
  // An empty name is refused, and 0 is the failure value because it lies outside the registered
  // range.
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);

  // Another thread gets the same number for the same name.
  UINT fromThread = 0;
  std::thread other([&] { fromThread = RegisterWindowMessage(u"Registered Test Message Two"); });
  other.join();
  EXPECT_EQ(fromThread, second);
}

}  // namespace
