// The history download of 100 stocks' whole day history from the simulated quote server,
// in process and offscreen, while a 5-ms timer on the UI thread notes the longest time it
// had to wait: the UI thread's longest stall.
//
// DownloadStall/ours: the download list's run, the requests on its worker and the bars
// stored on the UI thread; the stall should stay under 100 ms ("stall_ms" counter).
// DownloadStall/reference: the same requests made on the UI thread, handling the waiting
// messages after each stock, as a run without a worker would.
// The manual time of each is its longest stall, so the ratio printed is ours / reference.
//
// FillAll/ours: 补充全部 of the two A-share classes (上证A股 and 深证A股, 3,000 stocks of the
// default 5,000-stock market): the download list's whole run, from 1991 on, of the stocks'
// ten years of day bars, requests and stored files included; its manual time is the run's
// whole time ("total_s", which should stay under 120 s on 8 otherwise idle cores) and the
// processor time of all its threads ("cpu_s").
// FillAll/reference: the stand-in's former day bar, built from the day's 241 minute
// records with a local time each, for a sample of the same stocks; its manual time is the
// sample's time per stock times the classes' stocks (the whole of it took some 20 minutes).
#include <sys/resource.h>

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
constexpr int kMarketStocks = 5000;  // the default market
constexpr int kReferenceSample = 20;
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

  std::vector<int> classA;  // 上证A股 and 深证A股

  Setup() {
    simmarket_test::ListSimulatedStocks();
    CRelayhub::Start();
    for (const int32_t type : {2, 14}) {
      std::vector<CMarketMemoryDb::RecordPtr> records;
      CMarketMemoryDb::GetStocksByStockType(type, records);
      const auto lock = CMarketMemoryDb::ReadLock();
      for (const CMarketMemoryDb::RecordPtr record : records) classA.push_back(record->StockID);
    }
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

// The process's processor time, all its threads together, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_FillAll_ours(benchmark::State& state) {
  Setup& s = Shared();
  double total = 0, cpu = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = ProcessCpuSeconds();
    s.list.RunDownload(s.classA, kFromTheStart);
    total = Ms(Clock::now() - t0) / 1e3;
    cpu = ProcessCpuSeconds() - cpu0;
    if (s.list.GetCell(0).m_nState != TDX_DOWNLOAD_DONE || s.list.GetCell(0).m_nFailures != 0) {
      state.SkipWithError("the run did not end done");
    }
    state.SetIterationTime(total);
  }
  state.counters["stocks"] = static_cast<double>(s.classA.size());
  state.counters["total_s"] = total;
  // The work of all threads: on a machine whose cores are busy with other work the run's
  // time is this shared out among whatever cores it gets.
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_FillAll_ours)->Name("FillAll/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The day bar as the stand-in built it before: the day's minute records, each with its
// local time, added up.
simmarket::SimBar FormerDayBar(const simmarket::CSimMarket& market, int stock, int day) {
  std::vector<simmarket::SimBar> minutes, totals;
  market.Minutes(stock, day, simmarket::CSimMarket::kMinutesPerDay - 1, minutes, totals);
  simmarket::SimBar bar;
  bar.time = market.DayTime(day);
  bar.open = bar.high = bar.low = minutes.front().close;
  bar.close = minutes.back().close;
  for (const simmarket::SimBar& minute : minutes) {
    bar.high = std::max(bar.high, minute.close);
    bar.low = std::min(bar.low, minute.close);
  }
  bar.volume = totals.back().volume;
  bar.amount = totals.back().amount;
  return bar;
}

void BM_FillAll_reference(benchmark::State& state) {
  Setup& s = Shared();
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const int today = market.RoundDay(market.Round());
  double projected = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kReferenceSample; ++i) {
      const int stock = market.FindStock(s.classA[static_cast<size_t>(i) * s.classA.size() / kReferenceSample]);
      tag_KLINE_STRUCT::BaseVector bars;
      for (int day = 0; day < today; ++day) {
        if (market.IsSuspended(stock, day)) continue;
        const simmarket::SimBar bar = FormerDayBar(market, stock, day);
        tag_KLINE_STRUCT::KLBaseType out;
        out.m_Time = CAdvDateTime(bar.time);
        out.m_fOpen = bar.open;
        out.m_fHigh = bar.high;
        out.m_fLow = bar.low;
        out.m_fClose = bar.close;
        out.m_fVolume = bar.volume;
        out.m_fAmount = bar.amount;
        bars.push_back(out);
      }
      benchmark::DoNotOptimize(bars.data());
    }
    projected = Ms(Clock::now() - t0) / 1e3 / kReferenceSample * static_cast<double>(s.classA.size());
    state.SetIterationTime(projected);
  }
  state.counters["total_s"] = projected;
}
BENCHMARK(BM_FillAll_reference)
    ->Name("FillAll/reference")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("TZ", "Asia/Shanghai", 1);
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vantora_bench_download";
  for (const char* folder : {"Data/Day", "Data/Min5"}) std::filesystem::create_directories(home / folder);
  setenv("VANTORA_HOME", home.c_str(), 1);
  simmarket::SimOptions options;
  options.stockCount = kMarketStocks;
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
