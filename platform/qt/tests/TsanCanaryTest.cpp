// Deliberate races between a worker thread and handlers that Qt calls on the UI thread: a
// timer handler, a widget's and a window's paint handlers and a web page's navigation check. Built only for
// the ThreadSanitizer run, which must report each (every case is a test of its own there): a
// suppression that matched any frame of a stack through Qt Core, Gui, Widgets or the web
// engine (the stacks these handlers run under) would hide our own races too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QRasterWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/qt/testing/QtTestSupport.h"

namespace {

using namespace std::chrono_literals;

int unguardedCount = 0;

void WorkerBumpsTheCount() { ++unguardedCount; }

// A worker that bumps the count until the case ends, without a lock or anything else that
// orders it with the UI thread: its latest write stays racy while the handler runs (the
// writes of a thread that has ended may be forgotten once other threads start, as the web
// engine's do).
class Worker {
 public:
  Worker()
      : m_thread([this] {
          while (!m_stop.load(std::memory_order_relaxed)) {
            WorkerBumpsTheCount();
            m_bumps.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  ~Worker() {
    m_stop.store(true, std::memory_order_relaxed);
    m_thread.join();
  }
  bool Started() const { return m_bumps.load(std::memory_order_relaxed) > 0; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_bumps{0};
  std::thread m_thread;
};

TEST(TsanCanary, AWorkerAndATimerHandlerTouchOneIntWithoutALock) {
  vt::test::QtApp();
  Worker worker;
  QEventLoop loop;
  QTimer timer;
  int rounds = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++unguardedCount;
    if (worker.Started() && ++rounds > 20) loop.quit();
  });
  timer.start(1);
  loop.exec();
  EXPECT_GT(unguardedCount, 0);
}

// Painted when the window system shows it (an expose event), as every window is; its paint
// handler touches the worker's int. Over a widget (called from the widget layer) and over a
// window of the GUI layer itself (called from that layer).
template <class Base>
class CountingPaints : public Base {
 public:
  std::atomic<int> paints{0};

 protected:
  void paintEvent(QPaintEvent*) override {
    ++unguardedCount;
    ++paints;
  }
};

TEST(TsanCanary, AWorkerAndAWidgetsPaintHandlerTouchOneIntWithoutALock) {
  vt::test::QtApp();
  CountingPaints<QWidget> widget;
  widget.resize(40, 40);
  Worker worker;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return worker.Started(); }, 60s));
  for (int shown = 0; shown < 3; ++shown) {
    const int before = widget.paints;
    widget.show();
    EXPECT_TRUE(vt::test::PumpUntil([&] { return widget.paints > before; }, 60s));
    widget.hide();
  }
}

TEST(TsanCanary, AWorkerAndAWindowsPaintHandlerTouchOneIntWithoutALock) {
  vt::test::QtApp();
  CountingPaints<QRasterWindow> window;
  window.resize(40, 40);
  Worker worker;
  ASSERT_TRUE(vt::test::PumpUntil([&] { return worker.Started(); }, 60s));
  window.show();
  for (int round = 0; round < 3; ++round) {
    const int before = window.paints;
    window.update();
    EXPECT_TRUE(vt::test::PumpUntil([&] { return window.paints > before; }, 60s));
  }
}

class CountingPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::atomic<int> asked{0};

 protected:
  bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override {
    ++unguardedCount;
    ++asked;
    return true;
  }
};

TEST(TsanCanary, AWorkerAndAWebPagesNavigationCheckTouchOneIntWithoutALock) {
  vt::test::QtApp();
  // The engine's sandbox does not start as root or under the sanitizer.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QWebEngineProfile profile;  // off the record
  auto* page = new CountingPage(&profile);
  Worker worker;
  page->setHtml(QStringLiteral("<p>canary</p>"));
  EXPECT_TRUE(vt::test::PumpUntil([&] { return worker.Started() && page->asked > 0; }, 120s));
  delete page;
}

}  // namespace
