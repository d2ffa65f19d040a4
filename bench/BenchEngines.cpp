// The screening and statistics engines over 5,000 stocks of 1,500 day bars each, read
// from their day files in a temporary program folder.
//
// - PolicyScreen5000x1500: a strategy of one group with two conditions (a 5-day average
//   above the 20-day one within the last ten days, and a selection formula: the close
//   above its 60-day average). The engine on one thread is compared with a hand-written
//   loop that reads the same files and computes the same two conditions: at most 2 times
//   ("target_ratio" on the one-thread run). Spread over the processor cores it should stay
//   under 3 s of real time on 2 cores (taskset -c 0,1), and on 8 free cores run at least
//   6.5 times as fast as on one: the pair "PolicyScreen5000x1500 speed-up" times the same
//   screen on one thread ("ours") and on every core the process may use ("reference"), real
//   time each, so its ratio is the speed-up ("target_speedup"). On a machine whose cores
//   are busy with other work the quotient measures the others. The pair "PolicyScreen5000x1500
//   hand-loop speed-up" does the same for the hand-written loop: what the machine's cores
//   give work that only reads the files and computes, the bound for the engine's.
// - HxtjStat5000x1500: a statistic of the 5-day average, averaged over the stocks day by
//   day, with its week to year series; the reference reads the same files, computes the
//   same averages in a plain loop and groups them by the same period ends.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "bench/EngineBenchMarket.h"
#include "bench/RatioReporter.h"
#include "formula/engines/HxtjEngine.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/runtime/HxtjSearchEngine.h"
#include "store/klfile/StockDbKL.h"

namespace {

using engine_bench::Bars;
using engine_bench::Market;
using engine_bench::TheMarket;

// The two conditions written out over the bars of a day file, over the same window.
bool HandWrittenMatch(const Bars& bars) {
  const int n = static_cast<int>(bars.size());
  std::vector<double> close(bars.size()), ma5(bars.size()), ma20(bars.size()), ma60(bars.size());
  double s5 = 0, s20 = 0, s60 = 0;
  for (int i = 0; i < n; ++i) {
    close[static_cast<size_t>(i)] = bars[static_cast<size_t>(i)].m_fClose;
    const double c = close[static_cast<size_t>(i)];
    s5 = (i >= 5 ? s5 - close[static_cast<size_t>(i - 5)] : s5) + c;
    s20 = (i >= 20 ? s20 - close[static_cast<size_t>(i - 20)] : s20) + c;
    s60 = (i >= 60 ? s60 - close[static_cast<size_t>(i - 60)] : s60) + c;
    ma5[static_cast<size_t>(i)] = i >= 4 ? s5 / 5 : NAN;
    ma20[static_cast<size_t>(i)] = i >= 19 ? s20 / 20 : NAN;
    ma60[static_cast<size_t>(i)] = i >= 59 ? s60 / 60 : NAN;
  }
  // Each condition holds when it holds on one of the last ten bars.
  bool rising = false, trend = false;
  for (int i = std::max(0, n - 10); i < n; ++i) {
    rising = rising || (i >= 19 && ma5[static_cast<size_t>(i)] > ma20[static_cast<size_t>(i)]);
    trend = trend || (i >= 59 && close[static_cast<size_t>(i)] > ma60[static_cast<size_t>(i)]);
  }
  return rising && trend;
}

void Screen(benchmark::State& state, unsigned threads) {
  Market& market = TheMarket();
  CPolicyEngine engine;
  engine.SetPolicy(&market.policy);
  std::vector<CPolicyData> range;
  engine.GetPolicyDataVector(range);
  if (range.size() != market.ids.size()) {
    state.SkipWithError("the strategy's range is not the whole stock list");
    return;
  }
  size_t matched = 0;
  for (auto _ : state) {
    const std::vector<int> ids = engine.MatchAll(threads);
    matched = ids.size();
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["matched"] = static_cast<double>(matched);
}

// The real time of a screen on `threads` threads (0: every core the process may use).
void ScreenRealTime(benchmark::State& state, unsigned threads) {
  Market& market = TheMarket();
  CPolicyEngine engine;
  engine.SetPolicy(&market.policy);
  engine.Prepare();
  size_t matched = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> ids = engine.MatchAll(threads);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    matched = ids.size();
    benchmark::DoNotOptimize(ids.data());
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["cores"] = UsableCores();
}
// The speed-up from one thread to every core is this pair's ratio: one thread's real time
// over that of all cores.
void BM_Screen_SpeedupOneThread(benchmark::State& state) { ScreenRealTime(state, 1); }
void BM_Screen_SpeedupAllCores(benchmark::State& state) {
  ScreenRealTime(state, 0);
  state.counters["target_speedup"] = 6.5;
}
void BM_Screen_OneThread(benchmark::State& state) {
  Screen(state, 1);
  state.counters["target_ratio"] = 2;
}

// The hand-written loop over the stocks on `threads` threads (0: every usable core), handing
// out stocks the way the engine does; the real time of each round.
void HandLoopRealTime(benchmark::State& state, unsigned threads) {
  Market& market = TheMarket();
  if (threads == 0) threads = UsableCores();
  size_t matched = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0}, found{0};
    auto work = [&] {
      size_t mine = 0;
      for (size_t i; (i = next.fetch_add(1)) < market.ids.size();) {
        Bars bars;
        CStockDbKL::LoadDayForSearch(market.ids[i], bars);
        mine += HandWrittenMatch(bars);
      }
      found += mine;
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    matched = found.load();
  }
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["cores"] = UsableCores();
}
void BM_HandLoop_OneThread(benchmark::State& state) { HandLoopRealTime(state, 1); }
void BM_HandLoop_AllCores(benchmark::State& state) { HandLoopRealTime(state, 0); }

void BM_Screen_Reference(benchmark::State& state) {
  Market& market = TheMarket();
  size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const int id : market.ids) {
      Bars bars;
      CStockDbKL::LoadDayForSearch(id, bars);
      matched += HandWrittenMatch(bars);
    }
  }
  state.counters["matched"] = static_cast<double>(matched);
}

// ---- The statistics engine

void BM_Stat_Ours(benchmark::State& state) {
  Market& market = TheMarket();
  size_t days = 0;
  for (auto _ : state) {
    tag_ZBHXTJ_LIBRARY_STRUCT statistic = market.statistic;
    CHxtjEngine engine;
    engine.LoadResultVector(statistic);
    for (CHxtjResult& result : engine.GetResultVector()) result.CalcResult(statistic, engine.GetSnapshot());
    engine.OrganizeResult(statistic);
    engine.Final(statistic);
    days = statistic._Results[KLINE_TYPE_DAY].size();
    benchmark::DoNotOptimize(statistic._Results.data());
  }
  state.counters["days"] = static_cast<double>(days);
}

// Every stock's 5-day average summed and counted by day, the day averages, and their last
// days by week, month, quarter, half-year and year.
void BM_Stat_Reference(benchmark::State& state) {
  Market& market = TheMarket();
  size_t days = 0;
  for (auto _ : state) {
    std::map<int64_t, std::pair<double, int>> byDay;
    for (const int id : market.ids) {
      Bars bars;
      CStockDbKL::LoadDayForSearch(id, bars);
      double sum = 0;
      for (size_t i = 0; i < bars.size(); ++i) {
        sum += bars[i].m_fClose;
        if (i >= 5) sum -= bars[i - 5].m_fClose;
        if (i < 4) continue;
        auto& day = byDay[bars[i].m_Time.GetDate().GetTime()];
        day.first += sum / 5;
        ++day.second;
      }
    }
    std::vector<std::pair<int64_t, double>> series;
    series.reserve(byDay.size());
    for (const auto& [day, total] : byDay) series.emplace_back(day, total.first / total.second);
    std::vector<std::pair<int64_t, double>> rolled[5];
    int k = 0;
    for (const int period :
         {KLINE_TYPE_WEEK, KLINE_TYPE_MONTH, KLINE_TYPE_QUARTER, KLINE_TYPE_HALFYEAR, KLINE_TYPE_YEAR}) {
      for (const auto& [day, value] : series) {
        const int64_t end = BuildEndTime(period, CAdvDateTime(day)).GetTime();
        if (rolled[k].empty() || rolled[k].back().first != end) rolled[k].emplace_back(end, 0.0);
        rolled[k].back().second = value;
      }
      ++k;
    }
    days = series.size();
    benchmark::DoNotOptimize(rolled);
  }
  state.counters["days"] = static_cast<double>(days);
}

}  // namespace

// The first pair compares the engine with the hand-written loop, both on one thread. The
// second states the speed-up over all cores as its ratio (one thread over all cores, real
// time each); "matched" must agree.
BENCHMARK(BM_Screen_OneThread)->Name("PolicyScreen5000x1500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen_Reference)->Name("PolicyScreen5000x1500/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen_SpeedupOneThread)
    ->Name("PolicyScreen5000x1500 speed-up/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen_SpeedupAllCores)
    ->Name("PolicyScreen5000x1500 speed-up/reference")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandLoop_OneThread)
    ->Name("PolicyScreen5000x1500 hand-loop speed-up/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandLoop_AllCores)
    ->Name("PolicyScreen5000x1500 hand-loop speed-up/reference")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Stat_Ours)->Name("HxtjStat5000x1500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stat_Reference)->Name("HxtjStat5000x1500/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
