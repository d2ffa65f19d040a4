// The UI thread's queue drained from Qt's loop in bounded slices: what the slicing costs
// against the core's own GetMessage-style loop, and how long input waits behind a backlog
// of quotes (counted in messages handled before it).
#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>

#include "bench/RatioReporter.h"
#include "platform/core/Messages.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/Wnd.h"

namespace {

constexpr UINT kQuote = WM_APP + 1;
constexpr int kMessages = 10000;

CWinApp& App() {
  static CWinApp* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_queue";
    static char* argv[] = {name, nullptr};
    auto* started = new CWinApp(u"bench");
    started->InitApplication(argc, argv);
    return started;
  }();
  return *app;
}

class CCountingWnd : public CWnd {
 public:
  long handled = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kQuote) {
      ++handled;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Posted messages drained by Qt's loop, slice by slice.
void DrainOurs(benchmark::State& state) {
  App();
  CCountingWnd wnd;
  wnd.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  for (auto _ : state) {
    wnd.handled = 0;
    for (int i = 0; i < kMessages; ++i) PostMessage(wnd.m_hWnd, kQuote, static_cast<WPARAM>(i), 0);
    while (wnd.handled < kMessages) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  wnd.DestroyWindow();
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// The same messages through the core's loop on a plain window, no Qt in between.
void DrainReference(benchmark::State& state) {
  long handled = 0;
  const HWND hwnd = CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kQuote) ++handled;
    return 0;
  });
  for (auto _ : state) {
    handled = 0;
    for (int i = 0; i < kMessages; ++i) PostMessage(hwnd, kQuote, static_cast<WPARAM>(i), 0);
    MSG msg;
    while (handled < kMessages && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  DestroyWindow(hwnd);
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// A Qt event (input, a repaint) posted behind a backlog of quotes: how many quotes are
// handled before it. Unbounded draining would handle the whole backlog first.
class CInputProbe : public QObject {
 public:
  long* handled = nullptr;
  long seenAt = -1;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    seenAt = *handled;
    return true;
  }
};

void InputBehindBacklog(benchmark::State& state) {
  App();
  CCountingWnd wnd;
  wnd.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  constexpr int kBacklog = 50000;
  double waited = 0;
  for (auto _ : state) {
    wnd.handled = 0;
    for (int i = 0; i < kBacklog; ++i) PostMessage(wnd.m_hWnd, kQuote, static_cast<WPARAM>(i), 0);
    CInputProbe probe;
    probe.handled = &wnd.handled;
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    while (wnd.handled < kBacklog || probe.seenAt < 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
    waited += static_cast<double>(probe.seenAt);
  }
  wnd.DestroyWindow();
  state.counters["quotes_before_input"] = waited / static_cast<double>(state.iterations());
  state.counters["backlog"] = kBacklog;
}

}  // namespace

BENCHMARK(DrainOurs)->Name("Drain_10k/ours");
BENCHMARK(DrainReference)->Name("Drain_10k/reference");
BENCHMARK(InputBehindBacklog)->Name("InputBehindBacklog")->Iterations(20);

VT_BENCHMARK_MAIN()
