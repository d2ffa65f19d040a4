// The formula runtime, each figure against a hand-written loop measured in the same run:
//
// - MacdFull5000: a full run of MACD (12, 26, 9) over 5,000 day bars; the reference computes
//   the same three series in a plain loop. Target: at most 3 times the reference (counter
//   "target_ratio").
// - MacdFresh5000: the same in a new process, timed there (a forked child per run): a
//   formula that process has not run yet, so its program is decoded and every block of its
//   result is new memory; the reference's three series are new memory too. Same target;
//   "page_faults" counts the faults each child took.
// - RsiFull5000, KdjFull5000, BarsLastRefFull5000: the built-in RSI (6, 12, 24) and KDJ
//   (9, 3, 3) and a formula of BARSLAST and REF, each against the same series computed in a
//   plain loop. Target: at most 3 times the reference each.
// - LastBar: the newest bar of ten common indicators, and of formulas with COST, WINNER,
//   CLOSE_P, DATE and a called formula, recomputed after a tick (RunFormulaLastBar each);
//   the reference updates the same by hand. Target: under 50 us for the ten common ones
//   (counters "us_per_tick" and "target_us").
// - Screen5000x1500: a two-condition selection formula over 5,000 stocks of 1,500 day bars
//   each, data in memory (250 distinct series, each run 20 times); the reference tests the
//   same conditions in a plain loop. Target: under 2 s on one core (counters "s_per_screen"
//   and "target_s").
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/CompiledFormula.h"
#include "common/StockId.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/FormulaRunner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

// Compiles the source into the record before the record goes into the in-memory library, so a
// source that fails to compile adds nothing and gives -1. Each call takes a new ID, even for a
// name added before, and the benchmarks run the formula by that ID.
int AddFormula(const std::u16string& name, const std::u16string& source, FORMULA_TYPE type = FORMULA_TYPE_INDICATOR) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = CXStringT(name);
  record._IsDirectory = false;
  record._FormulaType = type;
  CXStringT error;
  if (!CReckoner::StartCompile(type, name.c_str(), source.c_str(), record._Machine, error)) return -1;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Day bars of a random walk around 10 yuan.
tag_KLINE_STRUCT MakeSeries(int bars, unsigned seed) {
  // The same seed gives the same bars, which lets a benchmark and its reference work on equal data
  // without sharing it.
  tag_KLINE_STRUCT series;
  // The multiplier spreads neighbouring seeds far apart, which matters for the screening data,
  // whose seeds are consecutive. Unsigned overflow simply wraps, here and in the generator step
  // below.
  unsigned x = seed * 2654435761u + 1;
  double price = 10;
  CAdvDateTime day(2015, 1, 5);
  for (int i = 0; i < bars; ++i) {
    x = x * 1103515245u + 12345u;
    // The draw lies in -300 to 300 ten-thousandths, so a day moves the price by at most 3 percent:
    // a draw of 450 gives 150 / 10000, or +1.5 percent. The floor of 2 keeps a long fall from
    // bringing prices near zero, where they serve as divisors.
    price = std::max(2.0, price * (1 + (int((x >> 16) % 601) - 300) / 10000.0));
    // Between 0 and 2.9 percent of the price. At 0 the open, high, low and close are all equal, so
    // loops over these bars must cope with a range of zero.
    const double spread = price * ((x >> 8) % 30) / 1000.0;
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = day;
    bar.m_fOpen = static_cast<float>(price - spread / 3);
    bar.m_fHigh = static_cast<float>(price + spread);
    bar.m_fLow = static_cast<float>(price - spread);
    bar.m_fClose = static_cast<float>(price);
    bar.m_fVolume = static_cast<float>(10000 + (x >> 4) % 50000);
    series.m_BaseVector.push_back(bar);
    // Adds one calendar day in seconds, so weekends get bars too.
    day = CAdvDateTime(day.GetTime() + 86400);
  }
  return series;
}

// ---- MACD over 5,000 bars

constexpr char16_t kMacd[] =
    u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
    u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n";

// Compiling and building the series stay outside the timed loop. Each iteration is a complete run
// that makes a new result, and the old one is released within the loop.
void MacdOurs(benchmark::State& state) {
  const int id = AddFormula(u"BENCHMACD", kMacd);
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  for (auto _ : state) {
    auto result = RunFormula(id, KLINE_TYPE_DAY, series);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["target_ratio"] = 3;
}

// MACD(12, 26, 9) by hand: the plain loop every MACD benchmark is measured against.
void HandMacd(const tag_KLINE_STRUCT& series, std::vector<double>& dif, std::vector<double>& dea,
              std::vector<double>& macd) {
  // An EMA of N bars weighs the new value by 2 / (N + 1), hence 11 and 2 over 13 for N = 12. With
  // e12 at 10 and a close of 11.3 it becomes (110 + 22.6) / 13 = 10.2. Bar 0 seeds both averages
  // with its close, so the first dif and dea are 0.
  double e12 = 0, e26 = 0, d = 0;
  // The length comes from dif, so the caller must size all three vectors alike and no longer than
  // the series.
  for (size_t i = 0; i < dif.size(); ++i) {
    const double c = series.m_BaseVector[i].m_fClose;
    e12 = i == 0 ? c : (11 * e12 + 2 * c) / 13;
    e26 = i == 0 ? c : (25 * e26 + 2 * c) / 27;
    dif[i] = e12 - e26;
    d = i == 0 ? dif[i] : (8 * d + 2 * dif[i]) / 10;
    dea[i] = d;
    macd[i] = (dif[i] - dea[i]) * 2;
  }
}

void MacdReference(benchmark::State& state) {
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  const size_t n = series.m_BaseVector.size();
  // Allocated once and reused by all iterations, so this reference pays for the arithmetic but not
  // for new memory; MacdFreshReference allocates inside its timed body instead.
  std::vector<double> dif(n), dea(n), macd(n);
  for (auto _ : state) {
    HandMacd(series, dif, dea, macd);
    benchmark::DoNotOptimize(macd.data());
    benchmark::ClobberMemory();
  }
}

// The count runs from the start of the process, so callers take the difference of two readings.
// Minor faults are those served without reading from disk, such as the first touch of a new page.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Seconds that `body` takes in a forked child: a process that has run nothing before it;
// `faults` receives the page faults the child took meanwhile.
template <class Body>
double SecondsInNewProcess(Body body, double* faults = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // The child starts with a copy of the parent's memory, so whatever the parent has already run is
  // warm in the child as well. The clock starts after the fork, which keeps the cost of the fork
  // itself out of the figure.
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long faultsBefore = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    body();
    // Braced initialisers are evaluated left to right, so the clock is read before the fault count
    // and the getrusage call is not timed.
    const double measured[2] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                static_cast<double>(MinorFaults() - faultsBefore)};
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // which would otherwise print pending output twice.
    _exit(write(fds[1], measured, sizeof(measured)) == sizeof(measured) ? 0 : 1);
  }
  // The parent must give up its own write end before reading. Otherwise a child that died without
  // writing would leave the read waiting forever instead of ending it with 0 bytes.
  close(fds[1]);
  double measured[2] = {-1, 0};
  // A failed fork, a read error and a short read all end as -1 seconds, which callers test as a
  // negative time. The fault count is still handed back then, as 0 if nothing arrived.
  if (pid < 0 || read(fds[0], measured, sizeof(measured)) != sizeof(measured)) measured[0] = -1;
  close(fds[0]);
  // Collects the finished child; without this, each iteration would leave a zombie process behind.
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (faults != nullptr) *faults = measured[1];
  return measured[0];
}

void MacdFreshOurs(benchmark::State& state) {
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  double faults = 0;
  for (auto _ : state) {
    const int id = AddFormula(u"BENCHMACDFRESH", kMacd);  // compiled here, run first in the child
    const double seconds = SecondsInNewProcess(
        [&] {
          auto result = RunFormula(id, KLINE_TYPE_DAY, series);
          benchmark::DoNotOptimize(result.get());
        },
        &faults);
    if (seconds < 0) {
      state.SkipWithError("the child process failed");
      return;
    }
    // Reports the child's own time, so compiling, forking and the pipe do not count even though
    // they happen inside the loop.
    state.SetIterationTime(seconds);
  }
  // Holds the count of the last child, not a sum or an average over the iterations.
  state.counters["page_faults"] = faults;
  state.counters["target_ratio"] = 3;
}

void MacdFreshReference(benchmark::State& state) {
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  const size_t n = series.m_BaseVector.size();
  double faults = 0;
  for (auto _ : state) {
    const double seconds = SecondsInNewProcess(
        [&] {
          // Allocated inside the body so that the child's time and fault count include first use
          // of this memory, as they do for the result of a formula run.
          std::vector<double> dif(n), dea(n), macd(n);
          HandMacd(series, dif, dea, macd);
          benchmark::DoNotOptimize(macd.data());
          benchmark::ClobberMemory();
        },
        &faults);
    if (seconds < 0) {
      state.SkipWithError("the child process failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["page_faults"] = faults;
}

// ---- RSI, KDJ and a formula of BARSLAST and REF over 5,000 bars

constexpr char16_t kRsi[] =
    u"INPUT: N1(6,120,2), N2(12,250,2), N3(24,500,2);\r\nLC:=REF(CLOSE(),1);\r\n"
    u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n"
    u"RSI2: SMA(MAX(CLOSE()-LC,0),N2,1)/SMA(ABS(CLOSE()-LC),N2,1)*100;\r\n"
    u"RSI3: SMA(MAX(CLOSE()-LC,0),N3,1)/SMA(ABS(CLOSE()-LC),N3,1)*100;";
constexpr char16_t kKdj[] =
    u"INPUT: N(9,100,1), M1(3,100,1), M2(3,100,1);\r\n"
    u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
    u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;";
constexpr char16_t kBarsLastRef[] =
    u"LC:=REF(CLOSE(),1);\r\nUP:=BARSLAST(CLOSE()>LC);\r\nDN:=BARSLAST(CLOSE()<LC);\r\n"
    u"X: REF(CLOSE(),UP)-REF(CLOSE(),DN);\r\nY: (CLOSE()-REF(CLOSE(),10))/REF(CLOSE(),10)*100;\r\n"
    u"Z: BARSLAST(CROSS(MA(CLOSE(),5),MA(CLOSE(),10)));";

// Shared body of the three benchmarks below: compile once, then time full runs over the same 5,000
// bars that HandLoop gives the references.
void FullRunOurs(benchmark::State& state, const char16_t* name, const char16_t* source) {
  const int id = AddFormula(name, source);
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  for (auto _ : state) {
    auto result = RunFormula(id, KLINE_TYPE_DAY, series);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["target_ratio"] = 3;
}

void RsiOurs(benchmark::State& state) { FullRunOurs(state, u"BENCHRSI", kRsi); }
void KdjOurs(benchmark::State& state) { FullRunOurs(state, u"BENCHKDJ", kKdj); }
void BarsLastRefOurs(benchmark::State& state) { FullRunOurs(state, u"BENCHBARSLASTREF", kBarsLastRef); }

// Series by hand in new vectors of their own, as a plain loop over the bars makes them.
template <class Loop>
void HandLoop(benchmark::State& state, int lines, Loop loop) {
  // The output vectors are built inside the timed loop, since a formula run also makes a new
  // result each time. They start at zero, so a bar the given loop does not write reads as 0.
  tag_KLINE_STRUCT series = MakeSeries(5000, 1);
  const tag_KLINE_STRUCT::BaseVector& bars = series.m_BaseVector;
  for (auto _ : state) {
    std::vector<std::vector<double>> out(static_cast<size_t>(lines), std::vector<double>(bars.size()));
    loop(bars, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void RsiReference(benchmark::State& state) {
  HandLoop(state, 3, [](const auto& bars, std::vector<std::vector<double>>& out) {
    const double periods[3] = {6, 12, 24};
    // Running averages of the rises and of the absolute changes, one pair per period. With period
    // 6, averages of 0.1 and 0.34 and a rise of 0.7 become (0.7 + 0.5) / 6 = 0.2 and (0.7 + 1.7) /
    // 6 = 0.4, an RSI of 50.
    double up[3] = {0, 0, 0}, all[3] = {0, 0, 0};
    // Starts at bar 1 because a change needs the bar before; bar 0 keeps the 0 it was allocated
    // with.
    for (size_t i = 1; i < bars.size(); ++i) {
      const double change = double(bars[i].m_fClose) - bars[i - 1].m_fClose;
      const double rise = std::max(change, 0.0), size = std::fabs(change);
      for (int k = 0; k < 3; ++k) {
        up[k] = (rise + (periods[k] - 1) * up[k]) / periods[k];
        all[k] = (size + (periods[k] - 1) * all[k]) / periods[k];
        // The divisor is zero as long as the close has not moved since the first bar; the line
        // then stays at 0 instead of becoming NaN.
        out[static_cast<size_t>(k)][i] = all[k] != 0 ? up[k] / all[k] * 100 : 0;
      }
    }
  });
}

void KdjReference(benchmark::State& state) {
  HandLoop(state, 3, [](const auto& bars, std::vector<std::vector<double>>& out) {
    // Both averages start from the neutral 50. If the first window runs from 9 to 11 with a close
    // of 10.5, rsv is 75, k is (100 + 75) / 3 = 58.33, d is (100 + 58.33) / 3 = 52.78 and the
    // third line is 69.44.
    double k = 50, d = 50;
    for (size_t i = 0; i < bars.size(); ++i) {
      double highest = bars[i].m_fHigh, lowest = bars[i].m_fLow;
      // Together with bar i, which seeds the extremes, this covers nine bars, or fewer at the
      // start. The test comes before the subtraction because i - 8 would wrap around for an
      // unsigned i below 8.
      for (size_t j = i >= 8 ? i - 8 : 0; j < i; ++j) {
        highest = std::max(highest, double(bars[j].m_fHigh));
        lowest = std::min(lowest, double(bars[j].m_fLow));
      }
      // A window without any range gives 0 rather than a division by zero.
      const double rsv = highest > lowest ? (bars[i].m_fClose - lowest) / (highest - lowest) * 100 : 0;
      k = (2 * k + rsv) / 3;
      d = (2 * d + k) / 3;
      out[0][i] = k;
      out[1][i] = d;
      out[2][i] = 3 * k - 2 * d;
    }
  });
}

void BarsLastRefReference(benchmark::State& state) {
  HandLoop(state, 3, [](const auto& bars, std::vector<std::vector<double>>& out) {
    // Indexes of the latest rise, fall and crossing. Keeping the index saves searching backwards
    // at each bar. All start at bar 0, so before the first event the distance counts from the
    // start of the series.
    size_t up = 0, down = 0, crossed = 0;
    double sum5 = 0, sum10 = 0, previous5 = 0, previous10 = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
      const double c = bars[i].m_fClose;
      if (i > 0 && c > bars[i - 1].m_fClose) up = i;
      if (i > 0 && c < bars[i - 1].m_fClose) down = i;
      out[0][i] = double(bars[up].m_fClose) - bars[down].m_fClose;
      const double back = i >= 10 ? bars[i - 10].m_fClose : c;
      out[1][i] = (c - back) / back * 100;
      // Sliding sums: the new close enters and the one leaving the window is taken off, so the
      // cost per bar does not grow with the window. Until a window is full its sum is partial but
      // is still divided by the full length.
      sum5 += c - (i >= 5 ? double(bars[i - 5].m_fClose) : 0.0);
      sum10 += c - (i >= 10 ? double(bars[i - 10].m_fClose) : 0.0);
      const double ma5 = sum5 / 5, ma10 = sum10 / 10;
      if (i >= 10 && previous5 < previous10 && ma5 >= ma10) crossed = i;
      out[2][i] = static_cast<double>(i - crossed);
      previous5 = ma5;
      previous10 = ma10;
    }
  });
}

// ---- The newest bar of ten indicators

const std::u16string kTen[] = {
    u"MA1: MA(CLOSE(),5); MA2: MA(CLOSE(),10); MA3: MA(CLOSE(),20); MA4: MA(CLOSE(),60);",
    kMacd,
    u"RSV:=(CLOSE()-LLV(LOW(),9))/(HHV(HIGH(),9)-LLV(LOW(),9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;",
    u"LC:=REF(CLOSE(),1); RSI1: SMA(MAX(CLOSE()-LC,0),6,1)/SMA(ABS(CLOSE()-LC),6,1)*100;"
    u"RSI2: SMA(MAX(CLOSE()-LC,0),12,1)/SMA(ABS(CLOSE()-LC),12,1)*100;"
    u"RSI3: SMA(MAX(CLOSE()-LC,0),24,1)/SMA(ABS(CLOSE()-LC),24,1)*100;",
    u"MID: MA(CLOSE(),20); UPPER: MID+2*STD(CLOSE(),20); LOWER: MID-2*STD(CLOSE(),20);",
    u"VOLUME: VOL(), VOLSTICK; MA1: MA(VOL(),5); MA2: MA(VOL(),10);",
    u"WR: 100*(HHV(HIGH(),10)-CLOSE())/(HHV(HIGH(),10)-LLV(LOW(),10));",
    u"BIAS1: (CLOSE()-MA(CLOSE(),6))/MA(CLOSE(),6)*100; BIAS2: (CLOSE()-MA(CLOSE(),12))/MA(CLOSE(),12)*100;"
    u"BIAS3: (CLOSE()-MA(CLOSE(),24))/MA(CLOSE(),24)*100;",
    u"ROC: 100*(CLOSE()-REF(CLOSE(),12))/REF(CLOSE(),12); MAROC: MA(ROC,6);",
    u"OBV: SUM(IF(CLOSE()>REF(CLOSE(),1),VOL(),IF(CLOSE()<REF(CLOSE(),1),-VOL(),0)),0); MAOBV: MA(OBV,30);",
    // Functions whose state is carried from bar to bar.
    u"C: COST(50); W: WINNER(CLOSE());",
    u"P: CLOSE_P(7); D: DATE();",
    u"X: BENCHCALLED.M1 + BENCHCALLED.M2;",
};

// The series of the last-bar runs: chip fields set, owned by a stock's set of periods (for
// CLOSE_P).
struct LastBarSeries {
  // The set and the series refer to each other: the series points at this member while the set
  // holds a share of the series. The struct must therefore stay where it was built, since a copy's
  // series would still point into the original.
  tag_ALL_PERIOD_KLSTRUCT all{CalcStockId(CXStringT(u"600000SH"))};
  std::shared_ptr<tag_KLINE_STRUCT> series = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(1500, 2));
  LastBarSeries() {
    // The order matters: the grid count below is taken from the price range after the maximum has
    // been raised.
    series->CalcPriceRange();
    series->m_fMaxPrice += 1;  // room for the ticks
    series->m_fCapital = 5000000;
    series->m_fGridScale = 100;
    // One level per hundredth, matching the grid scale of 100, plus one so that both ends have a
    // level. A range from 8 to 12 gives 401 levels.
    series->m_nGridCount = static_cast<int32_t>((series->m_fMaxPrice - series->m_fMinPrice) * 100) + 1;
    series->m_pOwner = &all;
    all.m_spKLine[KLINE_TYPE_DAY] = series;
  }
};

void LastBarOurs(benchmark::State& state) {
  // Added first because the last formula of kTen refers to it by name.
  AddFormula(u"BENCHCALLED", u"M1: MA(CLOSE(),5); M2: EMA(CLOSE(),12);");
  LastBarSeries owned;
  tag_KLINE_STRUCT& series = *owned.series;
  std::vector<int> ids;
  std::vector<std::shared_ptr<CFormulaResult>> results;
  for (size_t i = 0; i < std::size(kTen); ++i) {
    ids.push_back(AddFormula(u"BENCHTEN" + std::u16string(1, char16_t(u'A' + i)), kTen[i]));
    // The full run supplies the result that RunFormulaLastBar is handed on each tick, so both
    // vectors must keep the same order.
    results.push_back(RunFormula(ids.back(), KLINE_TYPE_DAY, series));
  }
  float tick = 0;
  int64_t ticks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Climbs in steps of 0.01 and drops back to -0.05 once it has passed 0.05, so the newest close
    // changes on every tick but stays near 10. The high, low and volume of the bar are left alone.
    tick = tick > 0.05f ? -0.05f : tick + 0.01f;
    series.m_BaseVector.back().m_fClose = 10 + tick;
    for (size_t i = 0; i < ids.size(); ++i) RunFormulaLastBar(KLINE_TYPE_DAY, series, results[i], ids[i]);
    ++ticks;
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  // The time of one tick through all thirteen formulas of kTen together.
  state.counters["us_per_tick"] = ticks > 0 ? us / ticks : 0;
  state.counters["target_us"] = 50;
}

// The same ten by hand: windows summed afresh, recursive averages from the bar before.
void LastBarReference(benchmark::State& state) {
  // Works in two stages: the untimed part brings the running states up to the bar before the
  // newest, then each tick derives the newest values from them without storing them back. That is
  // why repeated ticks on the same bar do not add up.
  LastBarSeries owned;
  tag_KLINE_STRUCT& series = *owned.series;
  const auto& b = series.m_BaseVector;
  const size_t n = b.size();
  auto close = [&](size_t i) { return double(b[i].m_fClose); };
  // Plain mean of the len values ending at end, both ends included: end 1499 and len 5 covers bars
  // 1495 to 1499. It needs end + 1 >= len, or the unsigned start would wrap.
  auto ma = [&](size_t end, int len, auto field) {
    double s = 0;
    for (size_t i = end + 1 - len; i <= end; ++i) s += field(i);
    return s / len;
  };
  // Recursive states as of the bar before the newest.
  double e12 = close(0), e26 = close(0), dea = 0, k = 50, d = 50, up[3] = {0, 0, 0}, all[3] = {1, 1, 1}, obv = 0;
  // Chips: one level per price step, decayed and refilled bar by bar.
  const double scale = series.m_fGridScale, lowest = series.m_fMinPrice, capital = series.m_fCapital;
  std::vector<double> levels(static_cast<size_t>(series.m_nGridCount), 0.0), chips;
  // Moves the chip distribution on by one bar. A bar from 10.00 to 10.30 with scale 100 and a
  // lowest price of 8 has 30 steps and fills levels 200 to 229. Its volume is shared equally among
  // them, while bar 0 shares out the whole capital.
  auto chipStep = [&](std::vector<double>& l, size_t i) {
    const double v = b[i].m_fVolume, h = b[i].m_fHigh, lo = b[i].m_fLow;
    const auto steps = static_cast<int64_t>((h - lo) * scale + 0.5);
    const auto from = static_cast<int64_t>(scale * lo + 0.5) - static_cast<int64_t>(lowest * scale);
    // A bar without a range has no levels to fill and would divide by zero below, so it leaves the
    // distribution as it was, without even the decay.
    if (steps <= 0) return;
    const double share = i == 0 ? capital / steps : v / steps, m = std::max(0.0, 1 - v / capital);
    // Old chips shrink by the share of the capital that changed hands: a volume of 50,000 out of
    // 5,000,000 leaves 99 percent. This has to come before the refill, or the new chips would
    // decay too.
    for (double& x : l) x *= m;
    for (int64_t k = std::max<int64_t>(from, 0); k < std::min<int64_t>(from + steps, int64_t(l.size())); ++k) l[k] += share;
    double sum = 0;
    for (double x : l) sum += x;
    // Scales the total back to the capital, which lets the cost and winner figures read a running
    // sum divided by the capital as a fraction.
    for (double& x : l) x = x * capital / sum;
  };
  chipStep(levels, 0);
  double e12c = close(0);
  // Stops one bar short of the newest, whose close changes with each tick.
  for (size_t i = 1; i + 1 < n; ++i) {
    chipStep(levels, i);
    e12c = (11 * e12c + 2 * close(i)) / 13;
    e12 = (11 * e12 + 2 * close(i)) / 13;
    e26 = (25 * e26 + 2 * close(i)) / 27;
    // Uses the two averages just updated for this bar, so it must follow them.
    dea = (8 * dea + 2 * (e12 - e26)) / 10;
    obv += close(i) > close(i - 1) ? b[i].m_fVolume : close(i) < close(i - 1) ? -b[i].m_fVolume : 0;
  }
  float tick = 0;
  for (auto _ : state) {
    tick = tick > 0.05f ? -0.05f : tick + 0.01f;
    series.m_BaseVector.back().m_fClose = 10 + tick;
    const size_t i = n - 1;
    // The code below fills 31 of these 32 slots, so further lines of output need a larger array.
    double out[32];
    int o = 0;
    for (int len : {5, 10, 20, 60}) out[o++] = ma(i, len, close);
    // The new averages go into names of their own; writing them to e12 and e26 would count the
    // newest bar again on the next tick.
    const double x12 = (11 * e12 + 2 * close(i)) / 13, x26 = (25 * e26 + 2 * close(i)) / 27;
    const double dif = x12 - x26, de = (8 * dea + 2 * dif) / 10;
    out[o++] = dif;
    out[o++] = de;
    out[o++] = (dif - de) * 2;
    double hh = -1e300, ll = 1e300;
    for (size_t j = i - 8; j <= i; ++j) {
      hh = std::max(hh, double(b[j].m_fHigh));
      ll = std::min(ll, double(b[j].m_fLow));
    }
    const double rsv = hh > ll ? (close(i) - ll) / (hh - ll) * 100 : 0;
    const double kk = (2 * k + rsv) / 3, dd = (2 * d + kk) / 3;
    out[o++] = kk;
    out[o++] = dd;
    out[o++] = 3 * kk - 2 * dd;
    const double change = close(i) - close(i - 1);
    int r = 0;
    for (int len : {6, 12, 24}) {
      // The running averages would both be divided by len, which cancels in the ratio, so that
      // division is left out.
      out[o++] = ((len - 1) * up[r] + std::max(change, 0.0)) / ((len - 1) * all[r] + std::fabs(change)) * 100;
      ++r;
    }
    const double mid = ma(i, 20, close);
    double dev = 0;
    for (size_t j = i - 19; j <= i; ++j) dev += (close(j) - mid) * (close(j) - mid);
    out[o++] = mid;
    // The squared deviations of 20 closes are divided by 19, the sample form of the standard
    // deviation.
    out[o++] = mid + 2 * std::sqrt(dev / 19);
    out[o++] = mid - 2 * std::sqrt(dev / 19);
    auto vol = [&](size_t j) { return double(b[j].m_fVolume); };
    out[o++] = vol(i);
    out[o++] = ma(i, 5, vol);
    out[o++] = ma(i, 10, vol);
    double h10 = -1e300, l10 = 1e300;
    for (size_t j = i - 9; j <= i; ++j) {
      h10 = std::max(h10, double(b[j].m_fHigh));
      l10 = std::min(l10, double(b[j].m_fLow));
    }
    out[o++] = 100 * (h10 - close(i)) / (h10 - l10);
    for (int len : {6, 12, 24}) out[o++] = (close(i) - ma(i, len, close)) / ma(i, len, close) * 100;
    double roc = 0;
    // Averages the last six rates of change, recomputing each one, and so reaches back 17 bars
    // from the newest.
    for (size_t j = i - 5; j <= i; ++j) roc += 100 * (close(j) - close(j - 12)) / close(j - 12);
    out[o++] = 100 * (close(i) - close(i - 12)) / close(i - 12);
    out[o++] = roc / 6;
    out[o++] = obv + (change > 0 ? vol(i) : change < 0 ? -vol(i) : 0);
    // The newest bar is applied to a scratch copy, so that levels stays at the bar before for the
    // next tick. The vector lives outside the loop and reuses its memory.
    chips = levels;
    chipStep(chips, i);
    double cumulated = 0, cost = 0, winner = 0;
    // Walks the levels upwards with a running sum. The cost is the first price at which half the
    // capital is reached, with 0 meaning not found yet: level 210 gives 210 / 100 + 8 = 10.10. The
    // winner share is overwritten up to the level of the close, so its last value is the fraction
    // held at or below that price.
    for (size_t k = 0; k < chips.size(); ++k) {
      cumulated += chips[k];
      if (cost == 0 && 0.5 <= cumulated / capital) cost = double(k) / scale + lowest;
      if (double(k) <= scale * close(i) - scale * lowest) winner = cumulated / capital;
    }
    out[o++] = cost;
    out[o++] = winner;
    int year, month, day, hour, minute, second;
    b[i].m_Time.GetParts(year, month, day, hour, minute, second);
    out[o++] = close(i);
    // Packs the date as years since 1900, month and day: 15 March 2024 becomes 1240315.
    out[o++] = (year - 1900) * 10000.0 + month * 100 + day;
    out[o++] = ma(i, 5, close) + (11 * e12c + 2 * close(i)) / 13;
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

// ---- Screening

constexpr int kStocks = 5000;
constexpr int kDistinct = 250;
constexpr char16_t kScreen[] = u"X: CROSS(MA(CLOSE(),5),MA(CLOSE(),10)) AND VOL()>MA(VOL(),5)*1.5;";

// Built on the first call and then shared by both screening benchmarks. Each calls it before its
// timed loop, so generating the bars is not measured.
std::vector<tag_KLINE_STRUCT>& ScreenData() {
  static std::vector<tag_KLINE_STRUCT> data = [] {
    std::vector<tag_KLINE_STRUCT> all;
    for (int s = 0; s < kDistinct; ++s) all.push_back(MakeSeries(1500, 100 + s));
    return all;
  }();
  return data;
}

void ScreenOurs(benchmark::State& state) {
  const int id = AddFormula(u"BENCHSCREEN", kScreen, FORMULA_TYPE_CONDITION);
  auto& data = ScreenData();
  int64_t screens = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    int chosen = 0;
    for (int s = 0; s < kStocks; ++s) {
      // Taking the series in rotation means that one comes back only after the 249 others have
      // been run.
      auto result = RunFormula(id, KLINE_TYPE_DAY, data[s % kDistinct]);
      // The whole history is run, but the value of the first output line at the newest bar alone
      // decides. A missing value counts as not chosen.
      const CRunnerBase* last = result->GetPeriodResult(0, result->GetPeriodCount() - 1);
      chosen += last != nullptr && last->GetValue() > 0;
    }
    benchmark::DoNotOptimize(chosen);
    ++screens;
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["s_per_screen"] = screens > 0 ? s / screens : 0;
  state.counters["target_s"] = 2;
}

void ScreenReference(benchmark::State& state) {
  auto& data = ScreenData();
  std::vector<double> ma5, ma10;
  for (auto _ : state) {
    int chosen = 0;
    for (int s = 0; s < kStocks; ++s) {
      const auto& b = data[s % kDistinct].m_BaseVector;
      const size_t n = b.size();
      double c5 = 0, c10 = 0, v5 = 0;
      bool hit = false;
      double prev5 = 0, prev10 = 0;
      for (size_t i = 0; i < n; ++i) {
        // Three sliding sums replace stored averages: each takes in the new bar and drops the one
        // that has left its window. The comma in the five-bar line below puts both subtractions
        // under the same condition.
        c5 += b[i].m_fClose;
        c10 += b[i].m_fClose;
        v5 += b[i].m_fVolume;
        if (i >= 5) c5 -= b[i - 5].m_fClose, v5 -= b[i - 5].m_fVolume;
        if (i >= 10) c10 -= b[i - 10].m_fClose;
        const double m5 = c5 / 5, m10 = c10 / 10;
        // Overwritten at each bar, so after the loop it holds the answer for the newest one. A
        // five-bar volume sum of 100,000 means an average of 20,000, and the bar then needs more
        // than 30,000.
        hit = i >= 10 && prev5 < prev10 && m5 >= m10 && b[i].m_fVolume > v5 / 5 * 1.5;
        prev5 = m5;
        prev10 = m10;
      }
      chosen += hit;
    }
    benchmark::DoNotOptimize(chosen);
  }
}

}  // namespace

// The runs in new processes first, before this process has run any formula.
BENCHMARK(MacdFreshOurs)->Name("MacdFresh5000/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
// With manual time the framework uses the seconds measured in the child, both for the figure and
// for choosing the number of iterations.
BENCHMARK(MacdFreshReference)->Name("MacdFresh5000/reference")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MacdOurs)->Name("MacdFull5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(MacdReference)->Name("MacdFull5000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(RsiOurs)->Name("RsiFull5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RsiReference)->Name("RsiFull5000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(KdjOurs)->Name("KdjFull5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(KdjReference)->Name("KdjFull5000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BarsLastRefOurs)->Name("BarsLastRefFull5000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BarsLastRefReference)->Name("BarsLastRefFull5000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(LastBarOurs)->Name("LastBar/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LastBarReference)->Name("LastBar/reference")->Unit(benchmark::kMicrosecond);
// Shown in milliseconds because one iteration is a screen of all 5,000 stocks, not a single
// formula run.
BENCHMARK(ScreenOurs)->Name("Screen5000x1500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenReference)->Name("Screen5000x1500/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
