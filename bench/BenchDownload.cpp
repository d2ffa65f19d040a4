// The history download of 100 stocks' whole day history from the simulated quote server,
// in process and offscreen, while a 5-ms timer on the UI thread notes the longest time it
// had to wait: the UI thread's longest stall.
//
// DownloadStall/ours: the download list's run, the requests on its worker and the bars
// stored on the UI thread; the stall should stay under 100 ms ("stall_ms" counter).
// DownloadStall/reference: the same requests made on the UI thread, handling the waiting
// messages after each stock, as a run without a worker would.
// The manual time of each is its longest stall, so the ratio printed is ours / reference.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/info/analysis/DownloadListCtrl.h"
#include "bench/RatioReporter.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/qt/window/WinApp.h"
#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStocks = 100;
constexpr int kTickMs = 5;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The longest gap between the timer's ticks while it runs.
class CStallMeter {
 public:
  CStallMeter() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
  }
  void Start() {
    m_longest = Clock::duration::zero();
    m_last = Clock::now();
    m_timer.start(kTickMs);
  }
  double StopMs() {
    m_timer.stop();
    m_longest = std::max(m_longest, Clock::now() - m_last);
    return Ms(m_longest);
  }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  Clock::duration m_longest{};
};

class CTopWnd : public CWnd {};
struct Setup {
  CTopWnd top;
  CTDX_Download_ListCtrl list;
  std::vector<int> stocks;

  Setup() {
    simmarket_test::ListSimulatedStocks();
    CRelayhub::Start();
    const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
    for (int stock = 0; stock < static_cast<int>(market.Stocks().size()) && static_cast<int>(stocks.size()) < kStocks;
         ++stock) {
      if (!market.Stocks()[static_cast<size_t>(stock)].index) stocks.push_back(market.StockId(stock));
    }
    top.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 200), nullptr, 0);
    list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 200), &top, 5);
    list.Setup();
  }
  ~Setup() {
    list.DestroyWindow();
    top.DestroyWindow();
    CRelayhub::Stop();
  }
};

// Made on first use, gone before the application object.
std::unique_ptr<Setup> g_setup;

Setup& Shared() {
  if (!g_setup) g_setup = std::make_unique<Setup>();
  return *g_setup;
}

const CAdvDateTime kFromTheStart(1991, 1, 1);

void BM_Download_ours(benchmark::State& state) {
  Setup& s = Shared();
  CStallMeter meter;
  double stall = 0, total = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    meter.Start();
    s.list.RunDownload(s.stocks, kFromTheStart);
    const double ms = meter.StopMs();
    total = Ms(Clock::now() - t0);
    if (s.list.GetCell(0).m_nState != TDX_DOWNLOAD_DONE || s.list.GetCell(0).m_nFailures != 0) {
      state.SkipWithError("the run did not end done");
    }
    state.SetIterationTime(ms / 1e3);
    stall = std::max(stall, ms);
  }
  state.counters["stall_ms"] = stall;
  state.counters["total_ms"] = total;
}
BENCHMARK(BM_Download_ours)->Name("DownloadStall/ours")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Download_reference(benchmark::State& state) {
  Setup& s = Shared();
  CStallMeter meter;
  double stall = 0, total = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    meter.Start();
    for (const int stockId : s.stocks) {
      tag_KLINE_STRUCT::BaseVector bars;
      if (CTDXSocket::AskDay(stockId, kFromTheStart, bars)) CRelayhub::UpdateKLDays(stockId, bars);
      QCoreApplication::processEvents();
    }
    const double ms = meter.StopMs();
    total = Ms(Clock::now() - t0);
    state.SetIterationTime(ms / 1e3);
    stall = std::max(stall, ms);
  }
  state.counters["stall_ms"] = stall;
  state.counters["total_ms"] = total;
}
BENCHMARK(BM_Download_reference)
    ->Name("DownloadStall/reference")
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("TZ", "Asia/Shanghai", 1);
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vantora_bench_download";
  for (const char* folder : {"Data/Day", "Data/Min5"}) std::filesystem::create_directories(home / folder);
  setenv("VANTORA_HOME", home.c_str(), 1);
  simmarket::SimOptions options;
  options.stockCount = kStocks;
  options.sessionDate = 20260302;
  options.historyDays = 2500;  // ten years, as the quote server keeps
  options.roundsPerSecond = 0;
  simmarket::CSimMarket::Configure(options);
  CWinApp app(u"Vantora");
  app.InitApplication(argc, argv);
  const int status = RunBenchmarksWithRatios(argc, argv);
  g_setup.reset();
  std::filesystem::remove_all(home);
  return status;
}
