// The time from a quote arriving at the default driver to the chart showing it, in process
// and offscreen: a feed thread plays the RT driver, handing each round of the simulated
// market to the driver's callback path (the decoder); the sink hands the quotes to the
// dispatch centre, which updates the caches on the UI thread and tells the windows; the
// intraday main chart of the selected stock takes the update and its repaint is done at
// once (UpdateWindow after the update), so each time ends with the stock's new price drawn
// in the chart's backing image.
//
// Rate: 50 stocks at 100 rounds a second, 5,000 quotes a second, every round one packet
// that holds the chart's stock; the run lasts VANTORA_BENCH_SECONDS (60 by default, 6,000
// rounds). Figures: the median and the 99th percentile of the rounds' times, and the worst
// time of the rounds that start a new session day (the day roll), each against a frame of
// 16 ms (below 1: shown within the frame the quote arrived in).
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/charts/MainGraphicWnd.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "bench/RatioReporter.h"
#include "common/RtRecords.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/RtDecoder.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/Wnd.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

using Clock = std::chrono::steady_clock;
using simmarket::CSimMarket;

constexpr int kStocks = 50;              // securities: the 26 indexes and 24 stocks
constexpr double kRoundsPerSecond = 100;  // 5,000 quotes a second
constexpr int kChartStock = 2;            // the first stock after the first two indexes
constexpr double kFrameMs = 16;

// When the packet the chart is waiting for reached the driver; 0 when none is pending.
std::atomic<int64_t> g_arrived{0};
// Whether that packet is the first of a new session day (the day roll).
std::atomic<bool> g_newDay{false};

int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The page's intraday main chart, timing each update from the packet's arrival to the end
// of its drawing.
class CTimedChartWnd : public CMainGraphicWndWithFormulaBar {
 public:
  std::vector<double> latenciesMs;
  std::vector<double> dayRollMs;  // of the packets that started a new day

  bool OnRealTimeUpdate() override {
    const bool appended = CMainGraphicWndWithFormulaBar::OnRealTimeUpdate();
    UpdateWindow();
    const int64_t arrived = g_arrived.exchange(0);
    if (arrived != 0) {
      latenciesMs.push_back(static_cast<double>(Now() - arrived) / 1e6);
      if (g_newDay.load()) dayRollMs.push_back(latenciesMs.back());
    }
    return appended;
  }
};

class CTopWnd : public CWnd {};

struct Latencies {
  double median = 0, p99 = 0, dayRoll = 0;
  size_t rounds = 0, shown = 0;
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

std::vector<uint8_t> Packet(CSimMarket& market, int64_t round) {
  const int day = market.RoundDay(round);
  const int minute = market.RoundMinute(round);
  std::vector<uint8_t> bytes(market.Stocks().size() * sizeof(RT_REPORT_RECORD));
  for (size_t stock = 0; stock < market.Stocks().size(); ++stock) {
    const RT_REPORT_RECORD r = market.ReportRecord(static_cast<int>(stock), day, minute);
    std::memcpy(bytes.data() + stock * sizeof(r), &r, sizeof(r));
  }
  return bytes;
}

// The whole run, once: the figures of both pairs come from it.
const Latencies& Run() {
  static const Latencies result = [] {
    CSimMarket& market = CSimMarket::Get();
    double seconds = 60;
    if (const char* asked = std::getenv("VANTORA_BENCH_SECONDS"); asked != nullptr && std::atof(asked) > 0) {
      seconds = std::atof(asked);
    }
    const int64_t rounds = static_cast<int64_t>(seconds * kRoundsPerSecond);

    // The stock list, as the quote server gives it at start.
    simmarket_test::ListSimulatedStocks();
    CRelayhub::Start();
    CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
    CDataCacheEngine::SelectStock(market.StockId(kChartStock), false, false);

    // An intraday page of a new template in a top-level window, with its main chart.
    CTopWnd top;
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 700), nullptr, 0);
    const int templateId = CStockTemplateMemoryDb::NewTemplate(u"行情延迟");
    const int pageId = CStockTemplateMemoryDb::GetFstPageID(templateId);
    CTemplatePageManagerFrame page;
    page.Create(&top, static_cast<UINT>(pageId));
    page.m_nKLineMode = KLINE_MODE_FST;
    page.m_bActivePage = true;
    page.MoveWindow(0, 0, 1000, 700, TRUE);
    page.ShowWindow(SW_SHOW);
    CTimedChartWnd chart;
    chart.Create(&page, pageId, 10001);
    chart.MoveWindow(0, 0, 1000, 700, TRUE);
    chart.ShowWindow(SW_SHOW);
    QApplication::processEvents();

    // The feed: each round due at its time, its arrival noted just before the callback
    // path runs. The centre's send waits for the UI thread, as with the real driver.
    std::atomic<bool> done{false};
    std::thread feed([&] {
      const Clock::time_point start = Clock::now();
      for (int64_t round = 0; round < rounds; ++round) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(round / kRoundsPerSecond)));
        market.SetRound(round);
        const std::vector<uint8_t> packet = Packet(market, round);
        g_newDay.store(round > 0 && market.RoundMinute(round) == 0);
        g_arrived.store(Now());
        twinfeed::DecodeRtData(RT_DATA_REPORT, static_cast<int32_t>(market.Stocks().size()), packet.data(),
                               packet.size());
      }
      done = true;
    });
    QTimer tick;  // bounds each wait, so that the end of the feed is seen
    tick.start(5);
    while (!done) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    feed.join();
    QApplication::processEvents();

    Latencies figures;
    figures.rounds = static_cast<size_t>(rounds);
    figures.shown = chart.latenciesMs.size();
    figures.median = Percentile(chart.latenciesMs, 0.5);
    figures.p99 = Percentile(chart.latenciesMs, 0.99);
    for (double ms : chart.dayRollMs) figures.dayRoll = std::max(figures.dayRoll, ms);
    chart.DestroyWindow();
    page.DestroyWindow();
    top.DestroyWindow();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
    return figures;
  }();
  return result;
}

// Each pair times itself: "ours" the latency, "reference" one frame.
void Report(benchmark::State& state, double ms) {
  const Latencies& figures = Run();
  for (auto _ : state) state.SetIterationTime(ms / 1e3);
  state.counters["rounds"] = static_cast<double>(figures.rounds);
  state.counters["shown"] = static_cast<double>(figures.shown);
}

void MedianOurs(benchmark::State& state) { Report(state, Run().median); }
void P99Ours(benchmark::State& state) { Report(state, Run().p99); }
void DayRollOurs(benchmark::State& state) { Report(state, Run().dayRoll); }
void Frame(benchmark::State& state) { Report(state, kFrameMs); }

}  // namespace

BENCHMARK(MedianOurs)->Name("QuoteToChartMedian/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Frame)->Name("QuoteToChartMedian/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(P99Ours)->Name("QuoteToChartP99/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Frame)->Name("QuoteToChartP99/reference")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DayRollOurs)->Name("QuoteToChartDayRollWorst/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Frame)->Name("QuoteToChartDayRollWorst/reference")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vantora_bench_quote_to_chart";
  for (const char* folder : {"Data/Day", "Data/Min5", "Data/Pankou"}) std::filesystem::create_directories(home / folder);
  setenv("VANTORA_HOME", home.c_str(), 1);
  simmarket::SimOptions options;
  options.stockCount = kStocks - CSimMarket::kIndexCount;
  options.sessionDate = 20260302;
  options.roundsPerSecond = 0;
  CSimMarket::Configure(options);
  // The application object makes the Qt application and the pump of the UI thread's queue.
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  const int status = RunBenchmarksWithRatios(argc, argv);
  std::filesystem::remove_all(home);
  return status;
}
