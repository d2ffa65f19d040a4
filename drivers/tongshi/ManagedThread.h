// A worker thread whose start is confirmed: Start returns only once the new thread runs
// (or the start time-out has passed), so a caller can tell a thread that never started.
// The body must end on its own (its owner asks it to); destroying the object joins it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class CManagedThread {
 public:
  explicit CManagedThread(std::chrono::milliseconds startTimeout);
  ~CManagedThread();
  CManagedThread(const CManagedThread&) = delete;
  CManagedThread& operator=(const CManagedThread&) = delete;

  // Runs `body` on a new thread. False when the thread could not be made or did not
  // start within the time-out; the body then never runs.
  bool Start(std::function<void()> body);
  // Waits until the thread has ended.
  void Join();

  // Test hook: while set, Start fails as if the system had refused the thread.
  static void FailStartsForTesting(bool fail);

 private:
  struct StartState;

  const std::chrono::milliseconds m_startTimeout;
  std::thread m_thread;
};
