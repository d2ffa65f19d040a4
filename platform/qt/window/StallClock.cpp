#include "platform/qt/window/StallClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <algorithm>
#include <ctime>
#include <utility>

namespace {

struct Clock {
  bool started = false;
  bool busy = false;     // an event was delivered since the loop last waited
  bool leftOut = false;  // this round is not measured
  QElapsedTimer since;   // from the round's first event
  long long cpuAtStart = 0;
  long long longestUs = 0;
  long long longestCpuUs = 0;
};

// The UI thread's own CPU time, in microseconds.
long long ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

Clock& State() {
  static Clock clock;
  return clock;
}

// Notes the first event of a round; application filters see the events of the objects of
// the UI thread only.
class FirstEvent : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    Clock& clock = State();
    if (!clock.busy) {
      clock.busy = true;
      clock.since.start();
      clock.cpuAtStart = ThreadCpuUs();
    }
    return QObject::eventFilter(watched, event);
  }
};

void RoundEnds() {
  Clock& clock = State();
  if (clock.busy && !clock.leftOut) {
    clock.longestUs = std::max(clock.longestUs, clock.since.nsecsElapsed() / 1000);
    clock.longestCpuUs = std::max(clock.longestCpuUs, ThreadCpuUs() - clock.cpuAtStart);
  }
  clock.busy = false;
  clock.leftOut = false;
}

}  // namespace

void CStallClock::Start() {
  Clock& clock = State();
  QCoreApplication* app = QCoreApplication::instance();
  QAbstractEventDispatcher* dispatcher = app != nullptr ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
  if (clock.started || dispatcher == nullptr) return;
  clock.started = true;
  auto* filter = new FirstEvent;
  filter->setParent(app);
  app->installEventFilter(filter);
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, filter, [] { RoundEnds(); });
}

long long CStallClock::TakeLongestUs() { return std::exchange(State().longestUs, 0); }

long long CStallClock::TakeLongestCpuUs() { return std::exchange(State().longestCpuUs, 0); }

void CStallClock::LeaveOutThisRound() { State().leftOut = true; }
