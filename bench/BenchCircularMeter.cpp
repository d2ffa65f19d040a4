// The main-force gauge's repaint, offscreen, at 800 x 600: one animation frame with the
// needle at a new value (the dial, bands, 51 ticks, numbers, needle, legend and texts all
// drawn again), against the same window repainting an empty client. A frame should stay
// under 2 ms ("ms" counter), well inside one refresh of a 60 Hz display.
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/info/mainforce/CircularMeterCtrl.h"
#include "bench/RatioReporter.h"
#include "platform/qt/window/WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps fractions of a millisecond, which matter for frames that should take less than two.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class CTopWnd : public CWnd {};

class CBlankWnd : public CStockWndBase {
 public:
  // A single fill of the client area, so what the reference mainly measures is the cost of getting
  // a window repainted at all.
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, 0);
  }
};

// The parent is declared first and is therefore destroyed last, after both child windows.
struct Setup {
  CTopWnd top;
  CCircularMeterCtrl meter;
  CBlankWnd blank;
  Setup() {
    // Wide enough for the two 800-pixel children side by side, so neither covers the other.
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1600, 600), nullptr, 0);
    meter.SetBands({{u"   不控盘 ", 0xFFFFE401},
                    {u"  轻度控盘  ", 0xFF597BBB},
                    {u"  中度控盘  ", 0xFF3AAF3C},
                    {u"  完全控盘  ", 0xFFFF6E1F}});
    meter.SetTitle(u"浦发银行主力控盘度");
    meter.SetUnitText(u"℃");
    meter.CStockWndBase::Create(&top, 1);
    meter.MoveWindow(0, 0, 800, 600);
    meter.ShowWindow(SW_SHOW);
    blank.CStockWndBase::Create(&top, 2);
    blank.MoveWindow(800, 0, 800, 600);
    blank.ShowWindow(SW_SHOW);
    // Handles the events queued by creating and showing the windows now, so they do not fall into
    // the first timed frame.
    QApplication::processEvents();
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_Frame_ours(benchmark::State& state) {
  Setup& s = Shared();
  double total = 0;
  int64_t runs = 0;
  double value = 0;
  for (auto _ : state) {
    // Steps of two thirds take the needle from 0 to 100 in about 150 frames, then it starts over,
    // so every frame shows a new value.
    value = value >= 100 ? 0 : value + 2.0 / 3.0;
    const Clock::time_point t0 = Clock::now();
    s.meter.SetValue(value);
    // Paints at once instead of waiting for the message loop, which puts the drawing inside the
    // timed span.
    s.meter.UpdateWindow();
    const double ms = Ms(Clock::now() - t0);
    // Manual time is given in seconds, hence the division; the counter below reports the mean in
    // milliseconds.
    state.SetIterationTime(ms / 1e3);
    total += ms;
    ++runs;
  }
  state.counters["ms"] = runs > 0 ? total / static_cast<double>(runs) : 0;
}
BENCHMARK(BM_Frame_ours)->Name("MeterFrame/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Frame_reference(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    // UpdateWindow paints only a window with an invalid area, so the blank one must be marked
    // before each pass.
    s.blank.Invalidate(FALSE);
    s.blank.UpdateWindow();
    state.SetIterationTime(Ms(Clock::now() - t0) / 1e3);
  }
}
BENCHMARK(BM_Frame_reference)->Name("MeterFrame/reference")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is chosen when the application object is created, so this has to be set
  // before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vantora_bench_meter";
  std::filesystem::create_directories(home / "Data");
  setenv("VANTORA_HOME", home.c_str(), 1);
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  // The status is held back so that the temporary folder can be removed before returning.
  const int status = RunBenchmarksWithRatios(argc, argv);
  std::filesystem::remove_all(home);
  return status;
}
