// Windows, per-thread queues and timers (the rules are in Messages.h).
//
// Layout: one window table (handle -> Window) under a reader-writer lock, and one
// ThreadQueue per thread, owned by a thread_local whose destructor tears the queue down
// when the thread ends. No code here holds two of these locks at once, and every lock is
// released before a window procedure or a wake handler runs, so a procedure may call
// anything in this file.
#include "platform/core/Messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using WakeHandler = std::shared_ptr<const std::function<void()>>;

const Clock::time_point g_processStart = Clock::now();

// Handles start above the small numbers that stray counts and flags hold, and stop short
// of HWND_MESSAGE and the other special values at the top of the range.
constexpr HWND kFirstHandle = 0x100;
constexpr HWND kLastHandle = 0xFFFF0000u;

// Win32 clamps timer periods the same way; a 0 ms timer would keep a loop from ever blocking.
constexpr UINT kTimerMinimumMs = 10;
constexpr UINT kTimerMaximumMs = 0x7FFFFFFF;

struct ThreadQueue;

struct Window {
  HWND hwnd = 0;
  DWORD threadId = 0;
  HWND parent = 0;  // 0 for top-level and message-only windows
  bool messageOnly = false;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's
  // Guarded by the table lock. Replaced whole, so a call in progress keeps the procedure
  // it started with.
  std::shared_ptr<const WNDPROC> proc;
  bool destroying = false;  // guarded by the table lock
  // Guarded by the owner queue's lock: set as the window dies, so that a SetTimer from
  // another thread racing with DestroyWindow cannot leave a timer behind.
  bool timersClosed = false;
};

// A SendMessage from another thread, waiting for the owner thread to handle it.
struct SentMessage {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Instead of a message: destroy hwnd on its owner thread (a child window owned by
  // another thread than its parent's).
  bool destroyRequest = false;
  std::shared_ptr<ThreadQueue> sender;
  // Guarded by the sender's queue lock: the sender waits on its own queue, because it
  // keeps handling the messages sent to its own windows meanwhile.
  bool done = false;
  LRESULT result = 0;
};

struct PostedMessage {
  MSG msg;
  uint64_t seq = 0;
};

struct Timer {
  HWND hwnd = 0;
  UINT_PTR id = 0;
  UINT elapseMs = 0;
  Clock::time_point due;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD id) : threadId(id) {}

  const DWORD threadId;
  std::mutex mutex;
  // The owner waits here for anything to arrive; a thread waiting in SendMessage also
  // waits here for its reply.
  std::condition_variable cv;
  // Everything below is guarded by mutex.
  bool alive = true;  // false once the thread has ended: nothing is queued any more
  std::deque<PostedMessage> posted;
  uint64_t nextSeq = 0;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quitPending = false;
  int quitCode = 0;
  uint64_t quitSeq = 0;  // WM_QUIT comes after the posted messages numbered below this
  std::vector<Timer> timers;
  WakeHandler wakeHandler;
};

struct Registry {
  std::mutex queuesMutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::shared_mutex windowsMutex;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  HWND nextHandle = kFirstHandle;  // guarded by windowsMutex; handles are never reused
};

// Never destroyed: threads tear their queues down as they end, which may be after static
// destructors have started.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

void TearDown(const std::shared_ptr<ThreadQueue>& queue);

// Owns the calling thread's queue; its destructor runs when the thread ends.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueOwner();
};

// Trivially destructible, so still readable after the thread's QueueOwner is gone.
thread_local bool t_queueGone = false;
thread_local QueueOwner t_owner;
thread_local bool t_inSendMessage = false;

QueueOwner::~QueueOwner() {
  t_queueGone = true;
  if (queue) TearDown(queue);
}

// The calling thread's queue, made on first use; null once the thread is ending.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (t_queueGone) return nullptr;
  if (!t_owner.queue) {
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    {
      std::lock_guard lock(Reg().queuesMutex);
      Reg().queues[queue->threadId] = queue;
    }
    t_owner.queue = std::move(queue);
  }
  return t_owner.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard lock(Reg().queuesMutex);
  const auto it = Reg().queues.find(threadId);
  return it == Reg().queues.end() ? nullptr : it->second;
}

std::shared_ptr<Window> LookUp(HWND hwnd) {
  std::shared_lock lock(Reg().windowsMutex);
  const auto it = Reg().windows.find(hwnd);
  return it == Reg().windows.end() ? nullptr : it->second;
}

// Calls the procedure of a live window of the calling thread; 0 for any other window,
// since a procedure only ever runs on its owner thread.
LRESULT CallOwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<const WNDPROC> proc;
  {
    std::shared_lock lock(Reg().windowsMutex);
    const auto it = Reg().windows.find(hwnd);
    if (it == Reg().windows.end() || it->second->threadId != GetCurrentThreadId()) return 0;
    proc = it->second->proc;
  }
  return proc && *proc ? (*proc)(hwnd, msg, wParam, lParam) : 0;
}

// After the queue lock is released: wakes the owner if it blocks in GetMessage, and tells
// a foreign loop to drain.
void Wake(ThreadQueue& queue, const WakeHandler& handler) {
  queue.cv.notify_all();
  if (handler) (*handler)();
}

void Complete(SentMessage& sent, LRESULT result) {
  {
    std::lock_guard lock(sent.sender->mutex);
    sent.done = true;
    sent.result = result;
  }
  sent.sender->cv.notify_all();
}

// Releases the sender and restores InSendMessage when handling ends, also by an exception
// out of the procedure: no sender may wait forever.
class Reply {
 public:
  explicit Reply(SentMessage& sent) : m_sent(sent), m_wasInSend(t_inSendMessage) { t_inSendMessage = true; }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() {
    t_inSendMessage = m_wasInSend;
    Complete(m_sent, m_result);
  }
  void Set(LRESULT result) { m_result = result; }

 private:
  SentMessage& m_sent;
  bool m_wasInSend;
  LRESULT m_result = 0;
};

void HandleSent(SentMessage& sent) {
  Reply reply(sent);
  if (sent.destroyRequest) {
    reply.Set(DestroyWindow(sent.hwnd) ? 1 : 0);
  } else {
    reply.Set(CallOwnProc(sent.hwnd, sent.message, sent.wParam, sent.lParam));
  }
}

// Handles the oldest pending sent message, if there is one, with the lock released
// meanwhile. Returns whether it did.
bool HandleOneSent(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  if (queue.sent.empty()) return false;
  const std::shared_ptr<SentMessage> sent = std::move(queue.sent.front());
  queue.sent.pop_front();
  lock.unlock();
  HandleSent(*sent);
  lock.lock();
  return true;
}

// Hands a message to another thread's queue and waits for its reply, handling the
// messages sent to the caller's own windows meanwhile (so that two threads sending to
// each other do not deadlock).
LRESULT SendAndWait(ThreadQueue& target, const std::shared_ptr<SentMessage>& sent) {
  const std::shared_ptr<ThreadQueue> self = CurrentQueue();
  if (!self) return 0;
  sent->sender = self;
  WakeHandler handler;
  {
    std::lock_guard lock(target.mutex);
    if (!target.alive) return 0;
    target.sent.push_back(sent);
    handler = target.wakeHandler;
  }
  Wake(target, handler);

  std::unique_lock lock(self->mutex);
  while (!sent->done) {
    if (!HandleOneSent(*self, lock)) self->cv.wait(lock);
  }
  return sent->result;
}

bool Post(ThreadQueue& queue, const MSG& msg) {
  WakeHandler handler;
  {
    std::lock_guard lock(queue.mutex);
    if (!queue.alive) return false;
    queue.posted.push_back(PostedMessage{msg, queue.nextSeq++});
    handler = queue.wakeHandler;
  }
  Wake(queue, handler);
  return true;
}

struct Filter {
  HWND hwnd = 0;
  UINT min = 0;
  UINT max = 0;

  // WM_QUIT passes any filter, as in Win32, so that a filtered loop still ends.
  bool Matches(HWND msgHwnd, UINT message) const {
    if (message == WM_QUIT) return true;
    if (hwnd != 0 && msgHwnd != hwnd) return false;
    return (min == 0 && max == 0) || (min <= message && message <= max);
  }
};

// The timer the filter lets through that is due first, due or not; null when none.
Timer* FirstTimer(ThreadQueue& queue, const Filter& filter) {
  Timer* first = nullptr;
  for (Timer& timer : queue.timers) {
    if (filter.Matches(timer.hwnd, WM_TIMER) && (first == nullptr || timer.due < first->due)) first = &timer;
  }
  return first;
}

// Under the queue lock: the next message the filter lets through, in the order posted
// messages, WM_QUIT, due timer. `remove` takes it; a taken timer is due again one period
// later, so at most one WM_TIMER per timer is ever pending however late the loop is.
bool TakeNext(ThreadQueue& queue, const Filter& filter, bool remove, MSG& out) {
  const auto posted = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const PostedMessage& p) {
    return filter.Matches(p.msg.hwnd, p.msg.message);
  });
  if (posted != queue.posted.end() && (!queue.quitPending || posted->seq < queue.quitSeq)) {
    out = posted->msg;
    if (remove) queue.posted.erase(posted);
    return true;
  }
  if (queue.quitPending) {
    out = MSG{0, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount()};
    if (remove) queue.quitPending = false;
    return true;
  }
  const auto now = Clock::now();
  Timer* timer = FirstTimer(queue, filter);
  if (timer != nullptr && timer->due <= now) {
    out = MSG{timer->hwnd, WM_TIMER, timer->id, 0, GetTickCount()};
    if (remove) timer->due = now + std::chrono::milliseconds(timer->elapseMs);
    return true;
  }
  return false;
}

// Blocks on the queue until something may have arrived or the first timer the filter
// lets through falls due (never earlier, so a loop with only timers does not spin).
void WaitForArrival(ThreadQueue& queue, const Filter& filter, std::unique_lock<std::mutex>& lock,
                    std::optional<Clock::time_point> deadline = std::nullopt) {
  std::optional<Clock::time_point> wakeAt = deadline;
  if (const Timer* timer = FirstTimer(queue, filter); timer != nullptr && (!wakeAt || timer->due < *wakeAt)) {
    wakeAt = timer->due;
  }
  if (wakeAt) {
    queue.cv.wait_until(lock, *wakeAt);
  } else {
    queue.cv.wait(lock);
  }
}

// Destroys the children of a window being destroyed. Each round looks the table up again,
// because a procedure may create or destroy windows meanwhile.
void DestroyChildren(HWND parent) {
  std::vector<HWND> tried;
  for (;;) {
    std::shared_ptr<Window> child;
    {
      std::shared_lock lock(Reg().windowsMutex);
      for (const auto& [hwnd, window] : Reg().windows) {
        if (window->parent == parent && !window->destroying &&
            std::find(tried.begin(), tried.end(), hwnd) == tried.end()) {
          child = window;
          break;
        }
      }
    }
    if (!child) return;
    tried.push_back(child->hwnd);
    if (child->threadId == GetCurrentThreadId()) {
      DestroyWindow(child->hwnd);
    } else {
      // Only the owner may destroy a window: ask its thread, as Win32 does.
      auto request = std::make_shared<SentMessage>();
      request->hwnd = child->hwnd;
      request->destroyRequest = true;
      SendAndWait(*child->queue, request);
    }
  }
}

void TearDown(const std::shared_ptr<ThreadQueue>& queue) {
  std::deque<std::shared_ptr<SentMessage>> waiting;
  WakeHandler handler;
  {
    std::lock_guard lock(queue->mutex);
    queue->alive = false;
    waiting.swap(queue->sent);
    queue->posted.clear();
    queue->timers.clear();
    queue->quitPending = false;
    handler = std::move(queue->wakeHandler);
  }
  // The windows die before their senders are released, so that a released sender already
  // finds them dead. No procedure runs: the thread that owns them is gone.
  {
    std::unique_lock lock(Reg().windowsMutex);
    std::erase_if(Reg().windows, [&](const auto& entry) { return entry.second->threadId == queue->threadId; });
  }
  {
    std::lock_guard lock(Reg().queuesMutex);
    Reg().queues.erase(queue->threadId);
  }
  for (const auto& sent : waiting) Complete(*sent, 0);
}

}  // namespace

DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> next{1};
  thread_local const DWORD id = next++;
  return id;
}

DWORD GetTickCount() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_processStart);
  return static_cast<DWORD>(elapsed.count());
}

HWND CreateCoreWindow(WNDPROC proc, HWND parent, LPARAM createParam) {
  const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  if (!queue) return 0;
  auto window = std::make_shared<Window>();
  window->threadId = queue->threadId;
  window->messageOnly = parent == HWND_MESSAGE;
  window->parent = window->messageOnly ? 0 : parent;
  window->queue = queue;
  window->proc = std::make_shared<const WNDPROC>(std::move(proc));
  HWND hwnd = 0;
  {
    std::unique_lock lock(Reg().windowsMutex);
    if (window->parent != 0 && !Reg().windows.contains(window->parent)) return 0;
    if (Reg().nextHandle > kLastHandle) return 0;  // the handle space is spent: handles are never reused
    hwnd = Reg().nextHandle++;
    window->hwnd = hwnd;
    Reg().windows.emplace(hwnd, std::move(window));
  }
  if (CallOwnProc(hwnd, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  return IsWindow(hwnd) ? hwnd : 0;
}

bool DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> window;
  {
    std::unique_lock lock(Reg().windowsMutex);
    const auto it = Reg().windows.find(hwnd);
    if (it == Reg().windows.end() || it->second->threadId != GetCurrentThreadId()) return false;
    if (it->second->destroying) return true;  // an outer DestroyWindow is already at it
    window = it->second;
    window->destroying = true;
  }
  // As in Win32: the children still exist while the window handles WM_DESTROY, and are
  // gone by the time it handles WM_NCDESTROY.
  CallOwnProc(hwnd, WM_DESTROY, 0, 0);
  DestroyChildren(hwnd);
  CallOwnProc(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::unique_lock lock(Reg().windowsMutex);
    Reg().windows.erase(hwnd);
  }

  // Its timers stop, and sends still waiting for it complete with 0. Its posted messages
  // stay queued and are dropped at dispatch.
  ThreadQueue& queue = *window->queue;
  std::vector<std::shared_ptr<SentMessage>> orphaned;
  WakeHandler handler;
  bool timersChanged = false;
  {
    std::lock_guard lock(queue.mutex);
    window->timersClosed = true;
    timersChanged = std::erase_if(queue.timers, [&](const Timer& timer) { return timer.hwnd == hwnd; }) > 0;
    for (auto it = queue.sent.begin(); it != queue.sent.end();) {
      if ((*it)->hwnd == hwnd) {
        orphaned.push_back(std::move(*it));
        it = queue.sent.erase(it);
      } else {
        ++it;
      }
    }
    if (timersChanged) handler = queue.wakeHandler;
  }
  for (const auto& sent : orphaned) Complete(*sent, 0);
  if (timersChanged) Wake(queue, handler);
  return true;
}

bool IsWindow(HWND hwnd) { return LookUp(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) {
  const auto window = LookUp(hwnd);
  return window ? window->parent : 0;
}

bool SetCoreParent(HWND hwnd, HWND parent) {
  std::unique_lock lock(Reg().windowsMutex);
  const auto it = Reg().windows.find(hwnd);
  if (it == Reg().windows.end() || it->second->messageOnly) return false;
  // Walk up from the new parent: the window must not become its own ancestor.
  for (HWND up = parent; up != 0;) {
    if (up == hwnd) return false;
    const auto above = Reg().windows.find(up);
    if (above == Reg().windows.end()) return false;
    up = above->second->parent;
  }
  it->second->parent = parent;
  return true;
}

bool IsMessageOnlyWindow(HWND hwnd) {
  const auto window = LookUp(hwnd);
  return window && window->messageOnly;
}

DWORD GetWindowThreadId(HWND hwnd) {
  const auto window = LookUp(hwnd);
  return window ? window->threadId : 0;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  auto replacement = std::make_shared<const WNDPROC>(std::move(proc));
  std::shared_ptr<const WNDPROC> previous;
  {
    std::unique_lock lock(Reg().windowsMutex);
    const auto it = Reg().windows.find(hwnd);
    if (it == Reg().windows.end()) return {};
    previous = std::exchange(it->second->proc, std::move(replacement));
  }
  return previous ? *previous : WNDPROC{};
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd == 0) {
    queue = CurrentQueue();
  } else if (const auto window = LookUp(hwnd)) {
    queue = window->queue;
  }
  return queue && Post(*queue, MSG{hwnd, msg, wParam, lParam, GetTickCount()});
}

bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto queue = QueueOfThread(threadId);
  return queue && Post(*queue, MSG{0, msg, wParam, lParam, GetTickCount()});
}

void PostQuitMessage(int exitCode) {
  const auto queue = CurrentQueue();
  if (!queue) return;
  WakeHandler handler;
  {
    std::lock_guard lock(queue->mutex);
    if (!queue->quitPending) {
      queue->quitPending = true;
      queue->quitSeq = queue->nextSeq;
    }
    queue->quitCode = exitCode;
    handler = queue->wakeHandler;
  }
  Wake(*queue, handler);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto window = LookUp(hwnd);
  if (!window) return 0;
  if (window->threadId == GetCurrentThreadId()) return CallOwnProc(hwnd, msg, wParam, lParam);
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  return SendAndWait(*window->queue, sent);
}

bool InSendMessage() { return t_inSendMessage; }

bool GetMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax) {
  MSG ignored;
  MSG& out = msg != nullptr ? *msg : ignored;
  const auto queue = CurrentQueue();
  if (!queue) {  // the thread is ending: whatever loop runs now should end too
    out = MSG{0, WM_QUIT, 0, 0, GetTickCount()};
    return false;
  }
  const Filter filter{hwndFilter, filterMin, filterMax};
  std::unique_lock lock(queue->mutex);
  for (;;) {
    if (HandleOneSent(*queue, lock)) continue;
    if (TakeNext(*queue, filter, true, out)) return out.message != WM_QUIT;
    WaitForArrival(*queue, filter, lock);
  }
}

bool PeekMessage(MSG* msg, HWND hwndFilter, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG ignored;
  MSG& out = msg != nullptr ? *msg : ignored;
  const auto queue = CurrentQueue();
  if (!queue) return false;
  std::unique_lock lock(queue->mutex);
  while (HandleOneSent(*queue, lock)) {
  }
  return TakeNext(*queue, Filter{hwndFilter, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0, out);
}

void WaitMessage(int timeoutMs) {
  const auto queue = CurrentQueue();
  if (!queue) return;
  std::optional<Clock::time_point> deadline;
  if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const Filter all;
  std::unique_lock lock(queue->mutex);
  for (;;) {
    bool handled = false;
    while (HandleOneSent(*queue, lock)) handled = true;
    MSG peeked;
    if (handled || TakeNext(*queue, all, false, peeked)) return;
    if (deadline && Clock::now() >= *deadline) return;
    WaitForArrival(*queue, all, lock, deadline);
  }
}

bool WaitHandlingSentMessages(const std::function<bool()>& done, int timeoutMs) {
  // How often `done` is asked when nothing is sent meanwhile.
  constexpr auto kPoll = std::chrono::milliseconds(2);
  const auto queue = CurrentQueue();
  std::optional<Clock::time_point> deadline;
  if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (queue) {
      std::unique_lock lock(queue->mutex);
      while (HandleOneSent(*queue, lock)) {
      }
    }
    if (done()) return true;
    const auto now = Clock::now();
    if (deadline && now >= *deadline) return false;
    const auto wakeAt = deadline ? std::min(*deadline, now + kPoll) : now + kPoll;
    if (queue) {
      std::unique_lock lock(queue->mutex);
      if (queue->sent.empty()) queue->cv.wait_until(lock, wakeAt);
    } else {
      std::this_thread::sleep_until(wakeAt);
    }
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  return CallOwnProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  const auto window = LookUp(hwnd);
  if (!window) return 0;
  elapseMs = std::clamp(elapseMs, kTimerMinimumMs, kTimerMaximumMs);
  ThreadQueue& queue = *window->queue;
  WakeHandler handler;
  {
    std::lock_guard lock(queue.mutex);
    if (!queue.alive || window->timersClosed) return 0;
    const auto due = Clock::now() + std::chrono::milliseconds(elapseMs);
    const auto it = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (it != queue.timers.end()) {
      it->elapseMs = elapseMs;
      it->due = due;
    } else {
      queue.timers.push_back(Timer{hwnd, id, elapseMs, due});
    }
    handler = queue.wakeHandler;
  }
  Wake(queue, handler);
  return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  const auto window = LookUp(hwnd);
  if (!window) return false;
  ThreadQueue& queue = *window->queue;
  WakeHandler handler;
  {
    std::lock_guard lock(queue.mutex);
    const bool found = std::erase_if(queue.timers, [&](const Timer& timer) {
                         return timer.hwnd == hwnd && timer.id == id;
                       }) > 0;
    if (!found) return false;
    handler = queue.wakeHandler;
  }
  Wake(queue, handler);
  return true;
}

void SetQueueWakeHandler(std::function<void()> handler) {
  const auto queue = CurrentQueue();
  if (!queue) return;
  WakeHandler replacement = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
  std::lock_guard lock(queue->mutex);
  // The previous handler is released after the lock, as `replacement` leaves scope.
  std::swap(queue->wakeHandler, replacement);
}

int NextTimerDueMs() {
  const auto queue = CurrentQueue();
  if (!queue) return -1;
  std::lock_guard lock(queue->mutex);
  const Timer* timer = FirstTimer(*queue, Filter{});
  if (timer == nullptr) return -1;
  // Rounded up, so that a loop which waits this long finds the timer due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(timer->due - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

UINT RegisterWindowMessage(std::u16string_view name) {
  constexpr UINT kFirstRegistered = 0xC000;
  constexpr UINT kLastRegistered = 0xFFFF;
  if (name.empty()) return 0;
  std::u16string key(name);
  for (char16_t& c : key) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // Never destroyed, like the window table: a library may ask while the process ends.
  static auto* names = new std::unordered_map<std::u16string, UINT>;
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  const auto found = names->find(key);
  if (found != names->end()) return found->second;
  const UINT next = kFirstRegistered + static_cast<UINT>(names->size());
  if (next > kLastRegistered) return 0;
  names->emplace(std::move(key), next);
  return next;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg)) DispatchMessage(&msg);
  return static_cast<int>(msg.wParam);
}
