#include "platform/qt/frame/IdleUpdate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/Messages.h"
#include "platform/qt/window/WinUser.h"

namespace {

// Input that may change what a command's update handler answers.
class InputWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::FocusIn:
      case QEvent::WindowActivate:
      case QEvent::InputMethod:
        CIdleUpdate::Request();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

struct IdleState {
  std::vector<std::pair<const void*, std::function<void()>>> updates;
  QTimer* timer = nullptr;
  QElapsedTimer lastRun;
  InputWatch* watch = nullptr;
  // A message came within the spacing: the run waits for the thread's next wake-up.
  bool deferred = false;
};

IdleState& State() {
  static IdleState state;
  return state;
}

void RunUpdates() {
  State().lastRun.start();
  State().deferred = false;
  // An update may add or remove bars: run over a copy, skipping those removed meanwhile.
  const auto updates = State().updates;
  for (const auto& [key, update] : updates) {
    bool live = false;
    for (const auto& entry : State().updates) live = live || entry.first == key;
    if (live) update();
  }
}

}  // namespace

void CIdleUpdate::Add(const void* key, std::function<void()> update) {
  IdleState& s = State();
  Remove(key);
  s.updates.emplace_back(key, std::move(update));
  if (s.watch == nullptr && QCoreApplication::instance() != nullptr) {
    s.watch = new InputWatch;
    s.watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s.watch);
  }
}

void CIdleUpdate::Remove(const void* key) {
  auto& updates = State().updates;
  for (auto it = updates.begin(); it != updates.end(); ++it) {
    if (it->first == key) {
      updates.erase(it);
      return;
    }
  }
}

namespace {

// The timer of the next run, made on first use; null without an application.
QTimer* Timer() {
  IdleState& s = State();
  if (s.updates.empty() || QCoreApplication::instance() == nullptr) return nullptr;
  if (s.timer == nullptr) {
    s.timer = new QTimer(QCoreApplication::instance());
    s.timer->setSingleShot(true);
    s.timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(s.timer, &QTimer::timeout, [] { RunUpdates(); });
    QObject::connect(s.timer, &QObject::destroyed, [] { State().timer = nullptr; });
  }
  return s.timer;
}

qint64 SinceLastRun() {
  const IdleState& s = State();
  return s.lastRun.isValid() ? s.lastRun.elapsed() : CIdleUpdate::kSpacingMs;
}

// Runs the updates `delay` ms from now, unless a run is due sooner.
void RunIn(QTimer* timer, qint64 delay) {
  delay = std::max<qint64>(0, delay);
  if (timer->isActive() && timer->remainingTime() <= delay) return;
  timer->start(static_cast<int>(delay));
}

}  // namespace

void CIdleUpdate::Request() {
  QTimer* timer = Timer();
  if (timer == nullptr) return;
  // At once when the last run is long enough ago: a zero timer runs once the events at
  // hand are handled, in the same wake-up. Otherwise when the spacing is up.
  RunIn(timer, kSpacingMs - SinceLastRun());
  State().deferred = false;
}

void CIdleUpdate::MessageHandled(unsigned message) {
  if (message == WM_TIMER || message == WM_PAINT) return;
  QTimer* timer = Timer();
  if (timer == nullptr) return;
  const qint64 since = SinceLastRun();
  if (since >= kSpacingMs) {
    Request();
    return;
  }
  // Within the spacing a message's run waits for the next time the thread wakes anyway
  // (a clock's tick, the next message), so that it costs no wake-up of its own; input
  // still runs it when the spacing is up.
  if (timer->isActive()) return;
  State().deferred = true;
  RunIn(timer, kLongestDeferMs - since);
}

void CIdleUpdate::Woken() {
  IdleState& s = State();
  if (!s.deferred || s.timer == nullptr || SinceLastRun() < kSpacingMs) return;
  s.deferred = false;
  s.timer->start(0);
}

bool CIdleUpdate::Pending() { return State().timer != nullptr && State().timer->isActive(); }
