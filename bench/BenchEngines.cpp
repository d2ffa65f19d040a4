// The screening and statistics engines over 5,000 stocks of 1,500 day bars each, read
// from their day files in a temporary program folder.
//
// - PolicyScreen5000x1500: a strategy of one group with two conditions (a 5-day average
//   above the 20-day one within the last ten days, and a selection formula: the close
//   above its 60-day average). The engine spread over the processor cores should stay
//   under 3 s of real time on 2 cores (taskset -c 0,1). The engine on one thread is
//   compared with a hand-written loop that reads the same files and computes the same two
//   conditions.
// - HxtjStat5000x1500: a statistic of the 5-day average, averaged over the stocks day by
//   day, with its week to year series; the reference reads the same files, computes the
//   same averages in a plain loop and groups them by the same period ends.
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "formula/compiler/Reckoner.h"
#include "formula/engines/HxtjEngine.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/runtime/HxtjSearchEngine.h"
#include "platform/core/Files.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klfile/StockDbKL.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBars = 1500;

using Bars = tag_KLINE_STRUCT::BaseVector;

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[static_cast<size_t>(d)] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

int AddFormula(const char16_t* name, const char16_t* source, FORMULA_TYPE type) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  if (!CReckoner::StartCompile(type, name, source, record._Machine, error)) {
    std::fprintf(stderr, "compile failed: %s\n", ToUtf8(error).c_str());
    std::exit(1);
  }
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = name;
  record._IsDirectory = false;
  record._FormulaType = type;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

struct Market {
  std::string home;
  tag_POLICY_LIBRARY_STRUCT policy;
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  std::vector<int> ids;
};

// The program folder with the stock list, the day files and the strategy; made once.
Market& TheMarket() {
  static Market* market = [] {
    // Keep freed blocks in the heap, as the K-line benchmarks do: each stock's series are
    // freed together when the screen moves on, which lets glibc hand the heap top back to
    // the kernel and fault it in again for the next stock. A fault costs tens of
    // microseconds on the virtualised machines that run these benchmarks, so both loops
    // would measure the host's page faults, not the code.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    auto* m = new Market;
    char folder[] = "/tmp/vantora-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::exit(1);
    m->home = folder;
    // Market time, as the tests run. (Without TZ, glibc's mktime reads the zone file again
    // on every call under its own lock.)
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    setenv("VANTORA_HOME", folder, 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TheMarket().home, ignored);
    });
    for (const char16_t* sub : {u"/Data/Day", u"/Data/Min5", u"/Data/Pankou"}) {
      CreateDirectories(ToFsPath(GetModuleDirectory() + sub));
    }
    uint32_t state = 12345;
    for (int i = 0; i < kStocks; ++i) {
      const bool shanghai = i % 2 == 0;
      tag_STOCK_MARKET_STRUCT record;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(i / 2);
      record.StockCode = SixDigits(shanghai ? 600000 + i / 2 : 1 + i / 2);
      record.StockName = u"股票";
      CMarketMemoryDb::AddRecord(record, true);
      const int id = CalcStockId(record.StockCode);
      m->ids.push_back(id);

      Bars bars(kBars);
      double price = 10 + i % 17;
      for (int b = 0; b < kBars; ++b) {
        state = state * 1664525u + 1013904223u;
        const int step = static_cast<int>((state >> 8) % 2001) - 1000;  // -2% to +2% a day
        price = std::max(1.0, price * (1 + step / 50000.0));
        tag_KLINE_STRUCT::KLBaseType& bar = bars[static_cast<size_t>(b)];
        bar.m_Time = CAdvDateTime(2018, 1, 1 + b);
        bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = static_cast<float>(price);
        bar.m_fVolume = 1000;
        bar.m_fAmount = 1000 * bar.m_fClose;
      }
      CStockDbKL::SaveDay(id, bars);
    }
    std::sort(m->ids.begin(), m->ids.end());

    const int averages =
        AddFormula(u"MA2", u"INPUT: N1(5,300,1), N2(20,300,1);\r\nMA1:MA(CLOSE(),N1);\r\nMA2:MA(CLOSE(),N2);",
                   FORMULA_TYPE_INDICATOR);
    const int above = AddFormula(u"ABOVE60", u"CLOSE()>MA(CLOSE(),60);", FORMULA_TYPE_CONDITION);
    tag_SEARCH_FORMULA_STRUCT rising;
    rising._FormulaId = averages;
    rising._FormulaName = u"MA2";
    rising._CompareOp = 0;
    rising._Left._LineIndex = 0;
    rising._Right._LineIndex = 1;
    tag_SEARCH_FORMULA_STRUCT trend;
    trend._FormulaId = above;
    trend._FormulaName = u"ABOVE60";
    tag_GROUP_CONDITION_STRUCT group;
    group._MatchMode = 0;
    group._BackFrom = 0;
    group._BackTo = 10;
    group._IsUsePower = false;
    group._Conditions = {rising, trend};
    m->policy._Groups = {group};
    m->policy._StockTypes = {2, 14, 15};  // 600xxx, 000xxx and 002xxx

    tag_ZBHXTJ_LIBRARY_STRUCT& statistic = m->statistic;
    statistic._Name = u"BENCHSTAT";
    statistic._KLineType = KLINE_TYPE_DAY;
    statistic._CalcMode = 1;  // the average
    statistic._IsUsePower = false;
    statistic._FormulaId =
        AddFormula(u"MA5", u"INPUT: N(5,300,1);\r\nX:MA(CLOSE(),N);", FORMULA_TYPE_INDICATOR);
    statistic._FormulaName = u"MA5";
    statistic._Params = {{u"N", 0, 5}};
    statistic._ResultLine._UseLine = true;
    statistic._ResultLine._LineIndex = 0;
    statistic._StockTypes = {2, 14, 15};
    return m;
  }();
  return *market;
}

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

void BM_Screen_AllCores(benchmark::State& state) { Screen(state, 0); }
void BM_Screen_OneThread(benchmark::State& state) { Screen(state, 1); }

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
    for (CHxtjResult& result : engine.GetResultVector()) result.CalcResult(statistic);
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

// The pair compares the engine with the hand-written loop, both on one thread. The run over
// all cores is the figure of the goal: its real time.
BENCHMARK(BM_Screen_OneThread)->Name("PolicyScreen5000x1500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen_Reference)->Name("PolicyScreen5000x1500/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen_AllCores)
    ->Name("PolicyScreen5000x1500 over all cores")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Stat_Ours)->Name("HxtjStat5000x1500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stat_Reference)->Name("HxtjStat5000x1500/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
