#include "platform/qt/detail/QueuePump.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/core/Messages.h"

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
  // The handler keeps the shared part alive; it may run on any thread, also while the
  // pump goes away, so it posts only under the lock that the destructor takes.
  SetQueueWakeHandler([shared = m_shared] {
    std::lock_guard lock(shared->mutex);
    if (shared->pump != nullptr && !shared->posted) {
      shared->posted = true;
      QCoreApplication::postEvent(shared->pump, new QEvent(kDrainEvent));
    }
  });
  RequestDrain();  // whatever arrived before the pump existed
}

QueuePump::~QueuePump() {
  SetQueueWakeHandler({});
  std::lock_guard lock(m_shared->mutex);
  m_shared->pump = nullptr;
}

void QueuePump::RequestDrain() {
  std::lock_guard lock(m_shared->mutex);
  if (!m_shared->posted) {
    m_shared->posted = true;
    QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
  }
}

bool QueuePump::event(QEvent* event) {
  if (event->type() != kDrainEvent) return QObject::event(event);
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->posted = false;
  }
  Drain();
  return true;
}

void QueuePump::Drain() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      m_quitTaken = true;
      m_quitCode = static_cast<int>(msg.wParam);
      if (m_running) QCoreApplication::exit(m_quitCode);
      break;
    }
    RequestDrain();
    if (!m_preTranslate(&msg)) DispatchMessage(&msg);
  }
  ArmTimer();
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
