#include "drivers/twoway/DeliveryGate.h"

#include "platform/core/Messages.h"

namespace twinfeed {

bool CDeliveryGate::Close(int timeoutMs) {
  ++m_session;
  // Deliveries that saw the old session hold the lock shared; new ones are refused before
  // they take it, so the exclusive lock comes as soon as those under way are done.
  const bool drained = WaitHandlingSentMessages([this] { return m_mutex.try_lock(); }, timeoutMs);
  if (drained) m_mutex.unlock();
  return drained;
}

CDeliveryGate& DeliveryGate() {
  static CDeliveryGate gate;
  return gate;
}

}  // namespace twinfeed
