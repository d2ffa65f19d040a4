/*
 * Starts a thread and waits until it reports that it runs, through a StartState that both sides
 * own, since a late thread still reads it after Start has returned.
 */
#include "drivers/tongshi/ManagedThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace {
std::atomic<bool> g_failStarts{false};
}

struct CManagedThread::StartState {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool abandoned = false;  // Start gave up waiting: the body must not run
};

CManagedThread::CManagedThread(std::chrono::milliseconds startTimeout) : m_startTimeout(startTimeout) {}

CManagedThread::~CManagedThread() { Join(); }

bool CManagedThread::Start(std::function<void()> body) {
  if (m_thread.joinable() || g_failStarts) return false;
  auto state = std::make_shared<StartState>();
  try {
    m_thread = std::thread([state, body = std::move(body)] {
      {
        std::lock_guard lock(state->lock);
        if (state->abandoned) return;
        state->started = true;
      }
      state->changed.notify_all();
      body();
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock lock(state->lock);
  // The lock lets just one side win: either the thread sets started first, or abandoned is set and
  // the thread returns without running the body. After a time-out m_thread stays joinable, so
  // another Start fails until Join.
  if (!state->changed.wait_for(lock, m_startTimeout, [&] { return state->started; })) {
    state->abandoned = true;
    return false;
  }
  return true;
}

void CManagedThread::Join() {
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void CManagedThread::FailStartsForTesting(bool fail) { g_failStarts = fail; }
