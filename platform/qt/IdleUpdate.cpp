#include "platform/qt/IdleUpdate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/Messages.h"
#include "platform/qt/WinUser.h"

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
};

IdleState& State() {
  static IdleState state;
  return state;
}

void RunUpdates() {
  State().lastRun.start();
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

void CIdleUpdate::Request() {
  IdleState& s = State();
  if (s.updates.empty() || QCoreApplication::instance() == nullptr) return;
  if (s.timer == nullptr) {
    s.timer = new QTimer(QCoreApplication::instance());
    s.timer->setSingleShot(true);
    s.timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(s.timer, &QTimer::timeout, [] { RunUpdates(); });
    QObject::connect(s.timer, &QObject::destroyed, [] { State().timer = nullptr; });
  }
  if (s.timer->isActive()) return;
  // At once when the last run is long enough ago: a zero timer runs once the events at
  // hand are handled, in the same wake-up. Otherwise when the spacing is up.
  const qint64 since = s.lastRun.isValid() ? s.lastRun.elapsed() : kSpacingMs;
  s.timer->start(static_cast<int>(std::max<qint64>(0, kSpacingMs - since)));
}

void CIdleUpdate::MessageHandled(unsigned message) {
  if (message != WM_TIMER && message != WM_PAINT) Request();
}

bool CIdleUpdate::Pending() { return State().timer != nullptr && State().timer->isActive(); }
