#include "platform/qt/detail/QueuePump.h"

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

#include "platform/core/Messages.h"
#include "platform/qt/frame/IdleUpdate.h"

namespace qtlayer {
namespace {
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

QueuePump::QueuePump(std::function<bool(MSG*)> preTranslate)
    : m_shared(std::make_shared<Shared>()), m_preTranslate(std::move(preTranslate)) {
  m_shared->pump = this;
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Drain(); });
  m_continue.setSingleShot(true);
  QObject::connect(&m_continue, &QTimer::timeout, this, [this] { Drain(); });
  // The handler keeps the shared part alive; it may run on any thread, also while the
  // pump goes away, so it posts only under the lock that the destructor takes.
  SetQueueWakeHandler([shared = m_shared] {
    if (shared->posted.load()) return;
    std::lock_guard lock(shared->mutex);
    if (shared->pump == nullptr) return;
    // Made before the flag goes up, so that the UI thread, reading the flag before the event,
    // is ordered after the making (Qt's hand-over of posted events is out of sight of the
    // thread sanitizer).
    auto drain = std::make_unique<QEvent>(kDrainEvent);
    if (!shared->posted.exchange(true)) QCoreApplication::postEvent(shared->pump, drain.release());
  });
  // Blocking calls of the UI thread (a socket's connect or receive) wait in Qt's loop, so
  // input and painting go on: the wake-up of the core queue, or the bound, ends one round.
  m_previousPump = SetThreadMessagePump([](int timeoutMs) {
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  });
  RequestDrain();  // whatever arrived before the pump existed
}

QueuePump::~QueuePump() {
  SetThreadMessagePump(std::move(m_previousPump));
  SetQueueWakeHandler({});
  std::lock_guard lock(m_shared->mutex);
  m_shared->pump = nullptr;
}

void QueuePump::RequestDrain() {
  // On the UI thread the pump is alive: no lock needed.
  if (!m_shared->posted.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
}

bool QueuePump::event(QEvent* event) {
  // Pairs with the wake handler's raising of the flag (see there).
  (void)m_shared->posted.load(std::memory_order_acquire);
  if (event->type() != kDrainEvent) return QObject::event(event);
  m_shared->posted.store(false);
  // A slice that ran out left the rest to m_continue; this wake-up comes through the posted
  // events, which Qt serves before input, so it waits for the timer too. Inside a handler
  // of a drained message (a nested loop) the queue must move now.
  if (m_continue.isActive() && m_depth == 0) return true;
  Drain();
  return true;
}

bool QueuePump::Drain() {
  m_continue.stop();
  ++m_depth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{m_depth};
  QElapsedTimer clock;
  clock.start();
  CIdleUpdate::Woken();
  MSG msg;
  int taken = 0;
  bool more = false;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      m_quitTaken = true;
      m_quitCode = static_cast<int>(msg.wParam);
      if (m_running) QCoreApplication::exit(m_quitCode);
      break;
    }
    RequestDrain();
    if (!m_preTranslate(&msg)) DispatchMessage(&msg);
    CIdleUpdate::MessageHandled(msg.message);
    if (++taken >= kDrainSliceMessages || clock.elapsed() >= kDrainSliceMs) {
      more = true;
      break;
    }
  }
  if (more) m_continue.start(0);
  ArmTimer();
  return more;
}

void QueuePump::ArmTimer() {
  const int due = NextTimerDueMs();
  if (due < 0) {
    m_timer.stop();
  } else {
    m_timer.start(due);
  }
}

}  // namespace qtlayer
