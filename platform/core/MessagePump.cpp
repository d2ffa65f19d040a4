#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/core/Messages.h"

namespace {

thread_local MessagePump t_pump;
thread_local bool t_quitSeen = false;

// The core's own: wait on the queue, then dispatch what is there. A quit is put back for
// the loop that runs the thread and ends the wait.
void DefaultPump(int timeoutMs) {
  WaitMessage(timeoutMs);
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      t_quitSeen = true;
      return;
    }
    DispatchMessage(&msg);
  }
}

}  // namespace

MessagePump SetThreadMessagePump(MessagePump pump) { return std::exchange(t_pump, std::move(pump)); }

bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  t_quitSeen = false;
  for (;;) {
    if (done()) return true;
    int slice = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return done();
      slice = static_cast<int>(left);
    }
    if (t_pump) {
      // A foreign pump needs a bound of its own; -1 would let it wait for good.
      t_pump(slice < 0 ? 1000 : slice);
    } else {
      DefaultPump(slice);
      if (t_quitSeen) return done();
    }
  }
}
