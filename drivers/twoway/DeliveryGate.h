// The gate every delivery of the driver passes: quotes decoded on the RT driver's feed
// thread and the replies of the request workers reach the stores and the dispatch centre
// only through it. Closing the driver shuts it, so that nothing is delivered once
// CloseReceive returns: deliveries under way are waited for, later ones are refused.
//
// A delivery belongs to the session in which its request was made (Session() then); one
// of a session that has been closed is refused, also when the driver has been opened
// again meanwhile.
//
// Threading: Pass on any thread; Close on the thread that closes the driver (the UI
// thread), which keeps answering the messages sent to it while it waits, since a delivery
// under way may be waiting in a send to that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace twinfeed {

class CDeliveryGate {
 public:
  uint64_t Session() const { return m_session.load(); }

  // Runs `deliver` when `session` is still open; false, without running it, when not.
  template <class Deliver>
  bool Pass(uint64_t session, Deliver&& deliver) {
    if (session != m_session.load()) return false;
    std::shared_lock<std::shared_mutex> open(m_mutex);
    if (session != m_session.load()) return false;
    deliver();
    return true;
  }

  // Ends the current session and waits up to `timeoutMs` for its deliveries under way;
  // false when one was still running then (it may finish after the return).
  bool Close(int timeoutMs);

 private:
  std::atomic<uint64_t> m_session{0};
  std::shared_mutex m_mutex;  // held shared by each delivery
};

CDeliveryGate& DeliveryGate();

}  // namespace twinfeed
