// A deliberate race between a worker thread and a timer handler of the event loop. Built
// only for the ThreadSanitizer run, which must report it: a suppression that matched any
// frame of a stack through Qt (every timer handler's) would hide our own races too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/qt/testing/QtTestSupport.h"

namespace {

int unguardedCount = 0;

void WorkerBumpsTheCount() {
  for (int i = 0; i < 1000; ++i) ++unguardedCount;
}

TEST(TsanCanary, AWorkerAndATimerHandlerTouchOneIntWithoutALock) {
  vt::test::QtApp();
  std::atomic<bool> started{false};
  std::thread worker([&] {
    started = true;
    WorkerBumpsTheCount();
  });
  QEventLoop loop;
  QTimer timer;
  int rounds = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++unguardedCount;
    if (started && ++rounds > 20) loop.quit();
  });
  timer.start(1);
  loop.exec();
  worker.join();
  EXPECT_GT(unguardedCount, 0);
}

}  // namespace
