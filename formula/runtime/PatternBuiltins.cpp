// The built-ins with routines of their own: MAX and MIN, number and text helpers, the
// real-time accessors, the future functions BACKSET and FILTER, DRAWLINEVAL, the turning
// points (ZIG and its family, SAR), the chip distribution (COST, WINNER), PERIOD and
// FROMOPEN, WRITELOG, trading and the signal slots.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "formula/runtime/BarMarks.h"
#include "formula/runtime/BuiltinHandlers.h"
#include "formula/runtime/PeriodKeys.h"
#include "platform/core/Files.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

using machine::Arguments;
using machine::ArgumentTexts;
using machine::PopArguments;
using machine::Records;
using machine::Result;
using machine::ToInt;
using machine::ToInt64;

namespace {

using Record = tag_REFERENCE_VAR_STRUCT;
using Bar = tag_KLINE_STRUCT::KLBaseType;

// The chip table has one level per price step of the series; a series whose steps would
// make it larger than this is not distributed.
constexpr int64_t kMaxCostLevels = 100000;
// SINGALSET keeps at most this many slots.
constexpr int kMaxSignalSlots = 65536;

// The records of the call site, with at least n of them (the whole-series built-ins write
// bars the run has not reached yet).
Record* RecordsAtLeast(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, size_t n) {
  // The vector is kept in run.References under in.A, so what one bar writes is there for the next.
  // It only grows here. Growing can move it, so a pointer taken earlier for the same call site
  // must not be used after this call.
  REFERENCE_RECORDS& records = run.References->Records(static_cast<size_t>(in.A));
  if (records.size() < n) records.resize(n);
  return records.data();
}

// ---- Values a built-in changes at earlier bars (BACKSET, DRAWLINEVAL)

// The call's value at the current bar: `live` is what it is now; a later bar may still
// change it. From the second pass of a run on, the call answers the value the bar ended
// with in the pass before.
void BackWriteAnswer(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, double live, bool liveValid) {
  // With no store for back-writes there is nothing a later bar could change, so the live value is
  // the answer.
  if (run.BackWrites == nullptr) {
    Result(run, in, live, liveValid);
    return;
  }
  tag_BACKWRITE_SITE& site = run.BackWrites[in.C];
  const auto i = static_cast<size_t>(run.Bar);
  liveValid = liveValid && std::isfinite(live);
  // Final starts as the live value, NaN or infinity being kept as not valid. A later bar may write
  // over it through BackWrite, so after the pass it holds the bar's last word.
  site.Final[i] = live;
  site.FinalValid[i] = liveValid;
  double answer = live;
  bool answerValid = liveValid;
  // Previous is read and not Final, because Final is being filled again during this pass. Example:
  // BACKSET with N = 3 is true at bar 5. In pass 1 bars 3 and 4 have already answered 0 when their
  // Final becomes 1, and in pass 2 they answer 1.
  if (run.Pass > 1) {
    answer = site.Previous[i];
    answerValid = site.PreviousValid[i] != 0;
  }
  // Returned keeps what the formula was really given at this bar, which differs from Final once a
  // later bar has written here.
  site.Returned[i] = answer;
  site.ReturnedValid[i] = answerValid;
  Result(run, in, answer, answerValid);
}

// Changes Final alone and leaves Returned as it was. The caller must have checked that
// run.BackWrites is not null, and bar must lie before the current bar, since the BackWriteAnswer
// that follows sets the current bar's entry itself.
void BackWrite(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, int bar, double value) {
  tag_BACKWRITE_SITE& site = run.BackWrites[in.C];
  site.Final[static_cast<size_t>(bar)] = value;
  site.FinalValid[static_cast<size_t>(bar)] = std::isfinite(value);
}

// ---- ZIG

struct tag_ZIG_POINT_STRUCT {
  double Value;
  int Bar;
  int Kind;  // 0 trough, 1 peak, 2 last bar
};

// Zigzag lets only 0 to 3 through, so the default case stands for 3, the close.
double ZigPrice(const Bar& bar, int k) {
  switch (k) {
    case 0: return bar.m_fOpen;
    case 1: return bar.m_fHigh;
    case 2: return bar.m_fLow;
    default: return bar.m_fClose;
  }
}

// Rounded to one decimal, half away from zero.
double RoundTenth(double x) {
  // The half is added in the direction of the sign before the cut to an integer: 2.36 becomes
  // 24.1, then 24, then 2.4. NaN fails both comparisons and gives 0.
  if (x > 0) return static_cast<double>(ToInt64(x * 10 + 0.5)) * 0.1;
  if (x < 0) return static_cast<double>(ToInt64(x * 10 - 0.5)) * 0.1;
  return 0;
}

// Whether a moved from b by at least the threshold: N percent of a, or N itself.
bool ZigTurnTest(int absolute, double n, double a, double b) {
  // The percentage is taken of a, which is the high when a fall is tested but the current price
  // when a rise is tested. Example with N = 5: a high of 20 gives a threshold of 1.0, so a price
  // of 19 turns the leg.
  const double t = RoundTenth(absolute == 0 ? a * n * 0.01 : n);
  const double d = RoundTenth(a - b);
  // A move equal to the threshold already counts as a turn.
  return d > t || std::fabs(d - t) < 1e-6;
}

// The zigzag of the whole series into the records: the value (Argument) and the kind of
// turning point (Result: 0 trough, 1 peak, 2 neither) of every bar.
void ZigCompute(tag_MACHINE_RUN& run, Record* records, int k, double n, int absolute) {
  // Works in two steps: the first loop collects the turning points, the second draws straight
  // lines between them. Bar 0 is read at once, so there must be at least one bar; Zigzag checks
  // that.
  const int last = run.BarCount - 1;
  std::vector<tag_ZIG_POINT_STRUCT> points;
  const double p0 = ZigPrice(run.Bars[0], k);
  // Bar 0 is entered as a trough whatever follows, so that the first line has a starting point.
  points.push_back({p0, 0, 0});
  double high = p0, low = p0;
  int highBar = 0, lowBar = 0;
  bool up = true;
  for (int j = 1; j <= last; ++j) {
    const double p = ZigPrice(run.Bars[j], k);
    if (up) {
      // The test comes before the extremes take in bar j, so the price is compared with the
      // extremes of earlier bars and a turning point lies before the bar that confirms it.
      if (ZigTurnTest(absolute, n, high, p)) {
        // When the high is still bar 0, the point is already in the list. Adding it again would
        // give a line of zero length and a division by zero below.
        if (highBar != 0) points.push_back({high, highBar, 1});
        up = false;
        // The new leg looks for its extreme from the confirming bar on, so both extremes start
        // again there.
        high = low = p;
        highBar = lowBar = j;
      }
    } else if (ZigTurnTest(absolute, n, p, low)) {
      // No check for bar 0 is needed here: a falling leg begins at bar 1 or later, and lowBar with
      // it.
      points.push_back({low, lowBar, 0});
      up = true;
      high = low = p;
      highBar = lowBar = j;
    }
    // The strict comparison keeps the first of several bars with the same high; the low below
    // works the same way.
    if (p > high) {
      high = p;
      highBar = j;
    }
    if (p < low) {
      low = p;
      lowBar = j;
    }
  }
  // The unfinished leg is closed at the last bar with kind 2, so it is not counted as a peak or
  // trough. With a single bar the list already ends at the last bar and nothing is added.
  if (points.back().Bar < last) points.push_back({ZigPrice(run.Bars[last], k), last, 2});
  for (size_t t = 0; t + 1 < points.size(); ++t) {
    const tag_ZIG_POINT_STRUCT& a = points[t];
    const tag_ZIG_POINT_STRUCT& b = points[t + 1];
    // At least 1, because the points were added in strictly rising bar order.
    const int span = b.Bar - a.Bar;
    for (int bar = a.Bar; bar < b.Bar; ++bar) {
      // Example: a trough of 10 at bar 2 and a peak of 13 at bar 5 give bar 3 the value 1 * 3 *
      // (1/3) + 10 = 11. The end point b is left to the next line, or to the code after the loop.
      const double value = (bar - a.Bar) * (b.Value - a.Value) * (1.0 / span) + a.Value;
      records[bar].Argument = value;
      records[bar].ArgumentValid = std::isfinite(value);
      records[bar].Result = bar == a.Bar ? a.Kind : 2;
      records[bar].ResultValid = true;
    }
  }
  // The lines stop one bar short of their end, so the last bar has to be filled in separately.
  const tag_ZIG_POINT_STRUCT& end = points.back();
  records[last].Argument = end.Value;
  records[last].ArgumentValid = std::isfinite(end.Value);
  records[last].Result = end.Kind;
  records[last].ResultValid = true;
}

// ZIG on the call site: computed once per result, when bar 0 has no value yet. Null when
// the arguments give no zigzag.
Record* Zigzag(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const tag_MACHINE_CELL& kCell,
               const tag_MACHINE_CELL& nCell, const tag_MACHINE_CELL& absCell) {
  const int k = ToInt(kCell.Number);
  // These checks come before any bar or record is touched, since ZigCompute relies on a non-empty
  // series and a known price kind.
  if (!kCell.Valid || !nCell.Valid || !absCell.Valid || run.BarCount <= 0 || k < 0 || k > 3) return nullptr;
  Record* records = RecordsAtLeast(run, in, static_cast<size_t>(run.BarCount));
  // The validity of record 0 serves as the mark that the zigzag is done, so the arguments of the
  // bar that computes it hold for the whole series.
  if (!records[0].ArgumentValid) ZigCompute(run, records, k, nCell.Number, ToInt(absCell.Number));
  return records;
}

// PEAK, PEAKBARS, TROUGH, TROUGHBARS: the M-th turning point of `kind` back from the bar.
void TurningPoint(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, int kind, bool distance) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const int m = ToInt(args[2].Number);
  // Argument 2 is M; arguments 0, 1 and 3 go to the zigzag as price kind, threshold and the
  // absolute switch.
  const Record* records = args[2].Valid ? Zigzag(run, in, args[0], args[1], args[3]) : nullptr;
  if (records == nullptr || m < 1) {
    Result(run, in, args[0].Number, false);
    return;
  }
  int seen = 0;
  // The current bar counts too, so a distance can be 0. The walk stops at bar 1 because bar 0 is
  // marked as a trough only as a starting point. Example: with peaks at bars 4 and 9, M = 2 at bar
  // 12 finds bar 4, a distance of 8.
  for (int bar = run.Bar; bar >= 1; --bar) {
    if (!records[bar].ResultValid || ToInt(records[bar].Result) != kind) continue;
    if (++seen == m) {
      if (distance) {
        Result(run, in, static_cast<double>(run.Bar - bar), true);
      } else {
        Result(run, in, records[bar].Argument, records[bar].ArgumentValid);
      }
      return;
    }
  }
  // Fewer than M turning points lie behind the bar, so there is no value.
  Result(run, in, args[0].Number, false);
}

// ---- SAR: the whole series at bar 0 into the records (Argument the SAR, Result the turn).

void SarCompute(tag_MACHINE_RUN& run, Record* records, int n, double step, double maximum) {
  double af = 0, hh = -DBL_MAX, ll = DBL_MAX;
  bool turn = false, up = false, first = true;
  for (int j = 0; j < run.BarCount; ++j) {
    Record& record = records[j];
    // A start needs a window of n bars; with n = 4, bars 0 to 2 have no value.
    if (j < n - 1) {
      record.Argument = 0;
      record.ArgumentValid = false;
      record.Result = 0;
      record.ResultValid = false;
      continue;
    }
    double sar;
    double turnMark = 0;
    // The SAR is seeded afresh at the first bar with a full window and at the bar after a turn. A
    // previous value that is not valid also leads here, since the step below builds on it.
    if (first || j == 0 || !records[j - 1].ArgumentValid || turn) {
      hh = -DBL_MAX;
      ll = DBL_MAX;
      for (int b = j - n + 1; b <= j; ++b) {
        hh = std::max(hh, double{run.Bars[b].m_fHigh});
        ll = std::min(ll, double{run.Bars[b].m_fLow});
      }
      // The turn was marked one bar earlier, and the direction changes only now. As up starts
      // false, the series begins with a falling leg whose SAR is the window's highest high.
      if (turn) up = !up;
      turn = false;
      sar = up ? ll : hh;
      af = step;
      first = false;
    } else {
      const double p = records[j - 1].Argument;
      if (up) {
        const double h = run.Bars[j - 1].m_fHigh;
        // The step uses the previous bar's high and the factor as it stood; a new high raises the
        // factor only for the next bar. Example: p = 10, h = 12 and af = 0.02 give 10.04.
        sar = p + (h - p) * af;
        if (h > hh) {
          hh = h;
          af = std::min(af + step, maximum);
        }
        // Only a low below the SAR ends the rising leg; touching it does not.
        turn = run.Bars[j].m_fLow < sar;
      } else {
        const double l = run.Bars[j - 1].m_fLow;
        sar = p - (p - l) * af;
        if (l < ll) {
          ll = l;
          af = std::min(af + step, maximum);
        }
        turn = sar < run.Bars[j].m_fHigh;
      }
      // -1 marks the end of a rising leg, 1 the end of a falling one. The SAR stored for this bar
      // still belongs to the old leg.
      turnMark = turn ? (up ? -1 : 1) : 0;
    }
    record.Argument = sar;
    record.ArgumentValid = std::isfinite(sar);
    record.Result = turnMark;
    record.ResultValid = true;
  }
}

void ParabolicSar(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, bool turnMark) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const int n = ToInt(args[0].Number);
  const double s = args[1].Number;
  const double m = args[2].Number;
  // Written as !(s > 0) so that NaN is refused as well as zero and negative values.
  if (!args[0].Valid || !args[1].Valid || !args[2].Valid || n < 1 || !(s > 0) || !(m > 0)) {
    Result(run, in, args[0].Number, false);
    return;
  }
  Record* records = RecordsAtLeast(run, in, static_cast<size_t>(run.BarCount));
  // Step and maximum come in percent: 2 and 20 become 0.02 and 0.2. Bar 0 fills the records for
  // the whole series, and later bars just read theirs.
  if (run.Bar == 0) SarCompute(run, records, n, s * 0.01, m * 0.01);
  const Record& record = records[run.Bar];
  if (turnMark) {
    Result(run, in, record.Result, record.ResultValid);
  } else {
    Result(run, in, record.Argument, record.ArgumentValid);
  }
}

// ---- COST and WINNER: the chips held at each price level, Argument of record k = level k.

struct CostTable {
  // Points into the call site's records, so it is good only until those records grow again. The
  // distribution itself lives there and carries over from bar to bar.
  Record* levels = nullptr;
  int64_t count = 0;
  double capital = 0;
  double scale = 0;
  double lowest = 0;
  double highest = 0;
};

// One bar's step of the distribution; false when the series gives no table (no capital,
// no price steps: nothing would be divided by them).
bool CostDistributionStep(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, CostTable& table) {
  // Each call adds the current bar's volume to the table, so a second call for the same bar would
  // count it twice. COST and WINNER call it once per bar, before they read the levels.
  const tag_KLINE_STRUCT& series = *run.Series;
  table.capital = series.m_fCapital;
  table.scale = series.m_fGridScale;
  table.count = series.m_nGridCount;
  table.lowest = series.m_fMinPrice;
  table.highest = series.m_fMaxPrice;
  if (!(table.capital > 0) || !std::isfinite(table.capital) || !(table.scale > 0) || !std::isfinite(table.scale) ||
      table.count <= 0 || table.count > kMaxCostLevels || !std::isfinite(table.lowest) ||
      !std::isfinite(table.highest)) {
    return false;
  }
  table.levels = RecordsAtLeast(run, in, static_cast<size_t>(table.count));
  const Bar& bar = run.Bars[run.Bar];
  const double v = bar.m_fVolume;
  const double h = bar.m_fHigh;
  const double l = bar.m_fLow;
  const double f = run.CostDecay;
  // A bar with no volume, unusable prices or a high above the table changes nothing, but the chips
  // of earlier bars can still be read, so the answer is true.
  if (v == 0 || !std::isfinite(v) || !std::isfinite(h) || !std::isfinite(l) || h > table.highest) return true;
  // The number of levels the bar covers. Example: high 10.5, low 10.2 and scale 100 give 30.
  const int64_t n = ToInt64((h - l) * table.scale + 0.5);
  const int64_t base = ToInt64(table.lowest * table.scale);
  // The low's level counted from the bottom of the table, never below 0. Example: low 10.2, lowest
  // 9 and scale 100 give 1020 - 900 = 120, so with n = 30 the bar covers levels 120 to 149.
  const int64_t b = std::max(ToInt64(table.scale * l + 0.5), base) - base;
  // Leaves before the division by n below.
  if (n <= 0) return true;
  // The first bar spreads the whole capital evenly over its range; later bars spread only their
  // volume, weighted by the decay factor.
  const double share = run.Bar == 0 ? table.capital / n : v * f / n;
  // The part of the old chips that stays where it is: capital 1000, volume 100 and factor 1 keep
  // 0.9. Turnover above the capital would go below zero, so it is held at 0 and the old chips are
  // gone.
  double m = 1 - v * f / table.capital;
  if (m < 0) m = 0;
  if (m >= 1 || !std::isfinite(m)) return true;
  Record* levels = table.levels;
  // The old chips are thinned before the new ones are added, so that the bar's own volume is not
  // thinned with them.
  for (int64_t k = 0; k < table.count; ++k) levels[k].Argument *= m;
  const int64_t from = std::max<int64_t>(b, 0);
  const int64_t to = std::min<int64_t>(b + n, table.count);  // levels above the table are cut off
  for (int64_t k = from; k < to; ++k) levels[k].Argument += share;
  // Levels cut off at the top and a held m leave a sum other than the capital. Scaling brings it
  // back, which COST and WINNER need because they divide by the capital. Example: a sum of 1250
  // with capital 1000 multiplies each level by 0.8.
  double s = 0;
  for (int64_t k = 0; k < table.count; ++k) s += levels[k].Argument;
  if (s > 0) {
    for (int64_t k = 0; k < table.count; ++k) levels[k].Argument = levels[k].Argument * table.capital / s;
  }
  return true;
}

// ---- DYNAINFO

double QuoteField(const tag_REALTIME_STRUCT& q, int n) {
  // Field numbers below 3 or above 37 would fall into the default case, so the caller must check
  // the range first, as QuoteAnswer does. Numbers 20 and 28 give the same field, as do 21 and 34.
  switch (n) {
    case 3: return q.m_fLastClose;
    case 4: return q.m_fOpen;
    case 5: return q.m_fHigh;
    case 6: return q.m_fLow;
    case 7: return q.m_fNewPrice;
    case 8: return q.m_fVolume;
    case 9: return q.m_fXianShou;
    case 10: return q.m_fAmount;
    case 11: return q.m_fJunJia;
    case 12: return q.m_fZhangDie;
    case 13: return q.m_fZhenFu;
    case 14: return q.m_fZhangDieFu;
    case 15: return q.m_fWeiBi;
    case 16: return q.m_fWeiCha;
    case 17: return q.m_fLiangBi;
    case 18: {
      double sum = 0;
      for (int k = 0; k < 5; ++k) sum += q.m_fBuyVolume[k];
      return sum;
    }
    case 19: {
      double sum = 0;
      for (int k = 0; k < 5; ++k) sum += q.m_fSellVolume[k];
      return sum;
    }
    case 20: return q.m_fBuyPrice[0];
    case 21: return q.m_fSellPrice[0];
    case 22: return q.m_fNeiPan;
    case 23: return q.m_fWaiPan;
    case 24: return q.m_fZhangSu;
    case 25: return q.m_fBuyVolume[0];
    case 26: return q.m_fBuyVolume[1];
    case 27: return q.m_fBuyVolume[2];
    case 28: return q.m_fBuyPrice[0];
    case 29: return q.m_fBuyPrice[1];
    case 30: return q.m_fBuyPrice[2];
    case 31: return q.m_fSellVolume[0];
    case 32: return q.m_fSellVolume[1];
    case 33: return q.m_fSellVolume[2];
    case 34: return q.m_fSellPrice[0];
    case 35: return q.m_fSellPrice[1];
    case 36: return q.m_fSellPrice[2];
    default: return q.m_fHuanShouLv;  // 37
  }
}

// Shared by DYNAINFO and its index form, which differ only in the quote passed. A null quote gives
// a result that is not valid.
void QuoteAnswer(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const tag_REALTIME_STRUCT* quote) {
  const tag_MACHINE_CELL& nCell = *Arguments(run, in);
  const int n = ToInt(nCell.Number);
  if (!nCell.Valid) {
    Result(run, in, nCell.Number, false);
  } else if (n < 3 || n > 37) {
    Result(run, in, 0.0, false);
  } else if (quote == nullptr) {
    Result(run, in, nCell.Number, false);
  } else {
    Result(run, in, QuoteField(*quote, n), true);
  }
}

// ---- NUMTOSTR

// Decimal places beyond this add nothing a double holds.
constexpr int kMaxDecimals = 30;

void FormatNumberText(double x, int decimals, CXStringT& text) {
  char buffer[512];
  std::string out;
  // Infinity and NaN do not count as whole, since the difference is NaN for them.
  const bool whole = x - std::trunc(x) == 0;
  const char* format = "%.0f";
  char pattern[16];
  if (!whole && decimals > 0) {
    // Builds a format such as %.3lf. The limit on the decimals keeps it to two digits, well within
    // the pattern buffer.
    std::snprintf(pattern, sizeof(pattern), "%%.%dlf", std::min(decimals, kMaxDecimals));
    format = pattern;
  }
  // snprintf returns the full length even when the buffer is too short, so a longer text can be
  // written a second time into a string of the right size.
  const int length = std::snprintf(buffer, sizeof(buffer), format, x);
  if (length < 0) {
    text.clear();
    return;
  }
  if (static_cast<size_t>(length) < sizeof(buffer)) {
    out.assign(buffer, static_cast<size_t>(length));
  } else {
    // One character more for the terminating zero, which is dropped again after the write.
    out.resize(static_cast<size_t>(length) + 1);
    std::snprintf(out.data(), out.size(), format, x);
    out.resize(static_cast<size_t>(length));
  }
  // Only a text with a decimal point may lose zeros; a whole 100 would otherwise become 1. Example
  // with two decimals: 2.5 gives 2.50 and then 2.5, while 1.001 gives 1.00 and then 1.
  if (!whole && decimals > 0 && out.find('.') != std::string::npos) {
    // TrimTrailingZeros: the zeros, then a point left last.
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  text.assign(out.begin(), out.end());
}

// ---- WRITELOG

// A plain file name: no folder part, nothing that leads out of the log folder.
bool IsPlainFileName(const CXStringT& name) {
  // An empty name or a single dot would mean the log folder itself, two dots its parent.
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == 0) return false;
  }
  return true;
}

// One lock for the whole process, created at first use; the language makes that creation
// thread-safe.
std::mutex& WriteLogLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// The folder WRITELOG writes into: Data/FormulaLog under the program folder.
CXStringT GetFormulaLogFolder() { return GetModuleDirectory() + u"/Data/FormulaLog"; }

namespace builtins {

// ---- Math and text

VT_HANDLER(Max) {
  // Arguments without a value are passed over, so one missing argument does not spoil the result.
  // If none has a value, the answer is a valid 0.
  const tag_MACHINE_CELL* args = Arguments(run, in);
  double best = -DBL_MAX;
  for (int k = 0; k < in.ArgumentCount; ++k) {
    if (args[k].Valid && args[k].Number > best) best = args[k].Number;
  }
  Result(run, in, best == -DBL_MAX ? 0.0 : best, true);
}

// Follows the same rules as Max, with the starting value at the other end of the range.
VT_HANDLER(Min) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  double best = DBL_MAX;
  for (int k = 0; k < in.ArgumentCount; ++k) {
    if (args[k].Valid && args[k].Number < best) best = args[k].Number;
  }
  Result(run, in, best == DBL_MAX ? 0.0 : best, true);
}

VT_HANDLER(NumToStr) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const bool valid = args[0].Valid && args[1].Valid;
  // Both numbers are read before TextResultCell sets up the result cell.
  const double x = args[0].Number;
  const int decimals = ToInt(args[1].Number);
  const int at = machine::TextResultCell(run, in, valid);
  if (valid) FormatNumberText(x, decimals, run.Texts[at]);
}

VT_HANDLER(StrFind) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const CXStringT* texts = ArgumentTexts(run, in);
  if (!args[0].Valid || !args[1].Valid || !args[2].Valid) {
    Result(run, in, 0.0, false);
    return;
  }
  // Positions count from 1 for the formula and from 0 for find; a start below 1 is taken as 1.
  // Example: looking for b in abcb from position 3 searches from index 2, finds index 3 and
  // answers 4. No match answers a valid -1.
  const size_t from = static_cast<size_t>(std::max(ToInt(args[2].Number), 1) - 1);
  const size_t found = texts[0].find(texts[1], from);
  Result(run, in, found == CXStringT::npos ? -1.0 : static_cast<double>(found) + 1, true);
}

VT_HANDLER(StrRight) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const bool valid = args[0].Valid && args[1].Valid;
  CXStringT& text = *ArgumentTexts(run, in);
  if (valid) {
    // The text is shortened in place: abcdef with 2 becomes ef. A count at or above the length
    // leaves it whole, and a negative count empties it.
    const size_t n = static_cast<size_t>(std::max(ToInt(args[1].Number), 0));
    if (n < text.size()) text.erase(0, text.size() - n);
  }
  machine::TextResultCell(run, in, valid);
}

VT_HANDLER(StrLower) {
  const bool valid = Arguments(run, in)->Valid;
  if (valid) {
    for (char16_t& c : *ArgumentTexts(run, in)) {
      // Only the letters A to Z change; other characters, accented capitals included, stay as they
      // are.
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  machine::TextResultCell(run, in, valid);
}

// ---- Real-time accessors

VT_HANDLER(DynaInfo) { QuoteAnswer(run, in, run.Series->m_pRealtime); }

VT_HANDLER(IndexDynaInfo) {
  // An index series without bars is treated like no index at all.
  const tag_KLINE_STRUCT* index = run.Series->m_spIndex.get();
  if (index == nullptr || index->m_BaseVector.empty()) {
    const tag_MACHINE_CELL& nCell = *Arguments(run, in);
    Result(run, in, nCell.Number, false);
    return;
  }
  // Like the other index functions, not in tick charts.
  MatchIndexBar(*run.Series, run.Bar, run.Type, run.Result->GetIndexPositions());
  QuoteAnswer(run, in, index->m_pRealtime);
}

// ---- Future functions

VT_HANDLER(BackSet) {
  if (run.Mode == 2) {
    throw CMachineException::Plain(
        u"运行时错误：被调用的公式里不能含有BACKSET()函数，可能会产生不正确的结果，拒绝运行！");
  }
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (!args[0].Valid || !args[1].Valid) {
    BackWriteAnswer(run, in, args[0].Number, false);
    return;
  }
  const int value = ToInt(args[0].Number);
  const int n = ToInt(args[1].Number);
  if (run.Mode == 0 && run.BackWrites != nullptr && value != 0 && n > 1) {
    // The count includes the current bar and stops at bar 0. Example: bar 5 with N = 3 writes 1 at
    // bars 3 and 4; bar 1 with N = 10 writes only bar 0. The current bar gets its own value from
    // BackWriteAnswer.
    const int count = std::min(n, run.Bar + 1);
    for (int bar = run.Bar - count + 1; bar < run.Bar; ++bar) BackWrite(run, in, bar, 1.0);
  }
  BackWriteAnswer(run, in, value, true);
}

VT_HANDLER(Filter) {
  if (run.Mode == 2) {
    throw CMachineException::Plain(
        u"运行时错误：被调用的公式里不能含有FILTER()函数，可能会产生不正确的结果，拒绝运行！");
  }
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (!args[0].Valid || !args[1].Valid) {
    Result(run, in, args[0].Number, false);
    return;
  }
  Record* records = Records(run, in);
  const int value = ToInt(args[0].Number);
  // A valid Argument on this bar's record is the mark left by an earlier signal that this bar is
  // to be silenced.
  const bool suppressed = records[run.Bar].ArgumentValid;
  // A silenced signal leaves here before it sets marks of its own, so it does not lengthen the
  // quiet stretch.
  if (value == 0 || suppressed) {
    Result(run, in, 0.0, true);
    return;
  }
  if (run.Mode == 0) {
    // Added in 64 bits so that a huge N cannot overflow, then cut at the last bar of the run.
    // Example: a signal at bar 10 with N = 3 silences bars 11 to 13, and bar 14 may signal again.
    const int64_t last = std::min<int64_t>(int64_t{run.Bar} + ToInt(args[1].Number), run.EndBar - 1);
    for (int64_t bar = run.Bar + 1; bar <= last; ++bar) {
      records[bar].Argument = 0;
      records[bar].ArgumentValid = true;
    }
  }
  Result(run, in, value, true);
}

VT_HANDLER(DrawLineVal) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  if (run.Mode != 0 || !args[0].Valid || !args[1].Valid || !args[2].Valid || !args[3].Valid) {
    BackWriteAnswer(run, in, args[0].Number, false);
    return;
  }
  const int cond1 = ToInt(args[0].Number);
  const double price1 = args[1].Number;
  const int cond2 = ToInt(args[2].Number);
  const double price2 = args[3].Number;
  // The open line is remembered between bars under in.B; a negative StartBar means that no line is
  // open.
  tag_DRAWLINE_STATE_STRUCT& line = run.References->DrawLine(static_cast<size_t>(in.B));
  double answer = price1;
  bool answerValid = false;
  // The end is tested before the start below, so a line cannot end on the bar that opens it.
  if (cond2 != 0 && line.StartBar >= 0) {
    const int s = line.StartBar;
    const double c = line.StartPrice;
    if (run.BackWrites != nullptr) {
      // Fills the earlier bars along the straight line. Example: a start of 10 at bar 4 and an end
      // of 16 at bar 7 give 10, 12 and 14 at bars 4 to 6, and bar 7 answers 16.
      for (int k = s; k < run.Bar; ++k) BackWrite(run, in, k, c + (k - s) * (price2 - c) * (1.0 / (run.Bar - s)));
    }
    answer = price2;
    answerValid = true;
    line = tag_DRAWLINE_STATE_STRUCT{};
  }
  // One bar can end a line and open the next, because the state was cleared just above. While a
  // line is open, further start conditions are ignored and the first start stays.
  if (cond1 != 0 && line.StartBar < 0) line = tag_DRAWLINE_STATE_STRUCT{run.Bar, price1};
  BackWriteAnswer(run, in, answer, answerValid);
}

// ---- Turning points

VT_HANDLER(Zig) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const Record* records = Zigzag(run, in, args[0], args[1], args[2]);
  if (records == nullptr) {
    Result(run, in, args[0].Number, false);
    return;
  }
  Result(run, in, records[run.Bar].Argument, records[run.Bar].ArgumentValid);
}

// The number picks the kind, 1 for peaks and 0 for troughs; the flag asks for the distance in bars
// instead of the price.
VT_HANDLER(Peak) { TurningPoint(run, in, 1, false); }
VT_HANDLER(PeakBars) { TurningPoint(run, in, 1, true); }
VT_HANDLER(Trough) { TurningPoint(run, in, 0, false); }
VT_HANDLER(TroughBars) { TurningPoint(run, in, 0, true); }
VT_HANDLER(Sar) { ParabolicSar(run, in, false); }
VT_HANDLER(SarTurn) { ParabolicSar(run, in, true); }

// ---- Period and time of day

VT_HANDLER(Period) {
  // Indexed by run.Type, so the order must follow the bar types. A type added to the count without
  // an entry here would silently answer 0.
  static const int kCodes[kKLineTypeCount] = {13, 14, 0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 11};
  if (run.Type < 0 || run.Type >= kKLineTypeCount) {
    throw CMachineException::Plain(u"Api_OpPeriodType发现未被函数支持的周期!");
  }
  Result(run, in, kCodes[run.Type], true);
}

VT_HANDLER(FromOpen) {
  // Uses the time of the quote, not of the bar, and has no value without a quote.
  const tag_REALTIME_STRUCT* quote = run.Series->m_pRealtime;
  Result(run, in, quote != nullptr ? CKFruZidido::TimeToPos(quote->m_Time) : 0.0, quote != nullptr);
}

// ---- WRITELOG: appends to a file of the formula log folder, never to a path the formula
// names.

VT_HANDLER(WriteLog) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const CXStringT* texts = ArgumentTexts(run, in);
  // A run repeated for values changed at earlier bars (BACKSET, DRAWLINEVAL) writes once.
  if (run.Pass == 1 && args[0].Valid && args[1].Valid && args[2].Valid && IsPlainFileName(texts[0])) {
    // A copy, so that the line end is not added to the argument's own text.
    CXStringT text = texts[1];
    if (ToInt(args[2].Number) != 0) text += u"\r\n";
    const CXStringT folder = GetFormulaLogFolder();
    // Held while the folder is made and the text is written, so runs on different threads take
    // turns.
    std::lock_guard<std::mutex> guard(WriteLogLock());
    if (CreateDirectories(ToFsPath(folder))) {
      CAppLog log(folder + u"/" + texts[0]);
      log.PrintfRaw(u"%s", text);
    }
  }
  // There is no result, and the arguments have to leave the stack even when nothing was written.
  PopArguments(run, in);
}

// ---- Chip distribution

VT_HANDLER(Cost) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  if (!x.Valid) {
    Result(run, in, x.Number, false);
    return;
  }
  const double wanted = x.Number;
  CostTable table;
  if (!CostDistributionStep(run, in, table)) {
    Result(run, in, wanted, false);
    return;
  }
  double cumulated = 0;
  for (int64_t k = 0; k < table.count; ++k) {
    cumulated += table.levels[k].Argument;
    // The lowest level at which the given percentage of the chips is reached. Example: levels of
    // 200, 300 and 500 with capital 1000 reach 50 percent at k = 1; with scale 100 and lowest 9
    // the answer is 9.01.
    if (wanted * 0.01 <= cumulated / table.capital) {
      Result(run, in, static_cast<double>(k) / table.scale + table.lowest, true);
      return;
    }
  }
  // No level reaches the percentage, for instance when more than 100 is asked for; the answer is
  // then a valid 0.
  Result(run, in, 0.0, true);
}

VT_HANDLER(Winner) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  if (!x.Valid) {
    Result(run, in, x.Number, false);
    return;
  }
  const double price = x.Number;
  CostTable table;
  if (!CostDistributionStep(run, in, table)) {
    Result(run, in, price, false);
    return;
  }
  // Prices outside the table are answered only after the distribution step, so the bar's volume
  // has been counted for later bars.
  if (price > table.highest) {
    Result(run, in, 1.0, true);
    return;
  }
  if (price < table.lowest) {
    Result(run, in, 0.0, true);
    return;
  }
  // The price's level counted from the bottom of the table: 9.5 with lowest 9 and scale 100 gives
  // 50. The chips at that level itself are included in the sum.
  const int64_t e = ToInt64(table.scale * price) - ToInt64(table.scale * table.lowest);
  double w = 0;
  for (int64_t k = 0; k <= e && k < table.count; ++k) w += table.levels[k].Argument;
  // The inner maximum keeps the share from going above 1 when rounding makes the sum slightly
  // larger than the capital.
  Result(run, in, 1 - std::max(0.0, 1 - w / table.capital), true);
}

// ---- Trading: the state belongs to this run, the marks to this series.

VT_HANDLER(Buy) {
  tag_TRADE_RUN_STATE& trade = run.Result->GetTradeRunState();
  Bar& bar = run.Bars[run.Bar];
  // State 1 means a buy is open. Another buy then only gets mark 2, and neither the state nor
  // LastTradeBar moves.
  if (trade.State == 1) {
    SetBarTradeMark(bar, 2);
  } else if (trade.State == 0 || trade.State == 3 || trade.State == 4) {
    SetBarTradeMark(bar, 1);
    trade.State = 1;
    trade.LastTradeBar = run.Bar;
  }
  PopArguments(run, in);
}

VT_HANDLER(Sell) {
  tag_TRADE_RUN_STATE& trade = run.Result->GetTradeRunState();
  Bar& bar = run.Bars[run.Bar];
  // Only a sell that closes an open buy changes the state and LastTradeBar; any other sell just
  // gets mark 4.
  if (trade.State == 1) {
    SetBarTradeMark(bar, 3);
    trade.State = 3;
    trade.LastTradeBar = run.Bar;
  } else {
    SetBarTradeMark(bar, 4);
  }
  PopArguments(run, in);
}

VT_HANDLER(TradeProfit) { Result(run, in, 0.0, true); }

// ---- Signal slots

VT_HANDLER(SingalSet) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const int k = ToInt(args[0].Number);
  // The index is checked before the resize below, so a wild number in a formula cannot claim a
  // huge vector.
  if (args[0].Valid && k >= 0 && k < kMaxSignalSlots) {
    auto& history = run.Result->GetSingalHistoryVector();
    if (history.size() < static_cast<size_t>(k) + 1) history.resize(static_cast<size_t>(k) + 1);
    tag_SINGAL_MEMORY_INFO_STRUCT& slot = history[static_cast<size_t>(k)];
    if (args[1].Valid) {
      slot.Value = args[1].Number;
      slot.Bar = run.Bar;
    } else {
      // Bar is not touched here, so the slot keeps the position of its last valid setting.
      slot.Value = 2.2250738585072014e-308;
    }
  }
  PopArguments(run, in);
}

VT_HANDLER(SingalGet) {
  const tag_MACHINE_CELL& kCell = *Arguments(run, in);
  const auto& history = run.Result->GetSingalHistoryVector();
  const int k = ToInt(kCell.Number);
  // Only an index past the end of the vector counts as missing. A slot that came into being
  // because a higher one was set answers with its initial content.
  if (!kCell.Valid || k < 0 || static_cast<size_t>(k) >= history.size()) {
    Result(run, in, kCell.Number, false);
    return;
  }
  Result(run, in, history[static_cast<size_t>(k)].Value, true);
}

VT_HANDLER(SingalPos) {
  const tag_MACHINE_CELL& kCell = *Arguments(run, in);
  const auto& history = run.Result->GetSingalHistoryVector();
  const int k = ToInt(kCell.Number);
  if (!kCell.Valid || k < 0 || static_cast<size_t>(k) >= history.size()) {
    Result(run, in, kCell.Number, false);
    return;
  }
  // Answers the bar index of the last valid setting, not the distance from the current bar.
  Result(run, in, history[static_cast<size_t>(k)].Bar, true);
}

}  // namespace builtins
