// The built-in indicators of a fresh formula library, run by the formula machine over a
// fixed series of 130 day bars, against the same indicators worked out here by plain loops
// over the bars: each classic definition, with the machine's rules for bars without a
// value (a window not yet full, the first bar's missing previous close), for a divisor of 0,
// for MAX over a missing value (left out) and for SMA's first bar (0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formula/runtime/tests/RuntimeTestSupport.h"

using namespace runtime_test;

namespace {

using Line = Values;

// ---- Element by element, a missing value on either side giving none.

template <class F>
Line Zip(const Line& a, const Line& b, F f) {
  // Only a's length drives the loop, so b must have at least as many bars. Entries not written
  // stay missing, and that is how a gap passes through a whole expression.
  Line out(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] && b[i]) out[i] = f(*a[i], *b[i]);
  }
  return out;
}
Line Const(double v, size_t n) { return Line(n, v); }
Line operator+(const Line& a, const Line& b) { return Zip(a, b, std::plus<>()); }
Line operator-(const Line& a, const Line& b) { return Zip(a, b, std::minus<>()); }
Line operator*(const Line& a, const Line& b) { return Zip(a, b, std::multiplies<>()); }
// The machine's division: a divisor within 1e-6 of 0 gives 0.
Line operator/(const Line& a, const Line& b) {
  return Zip(a, b, [](double x, double y) { return std::fabs(y) < 1e-6 ? 0.0 : x / y; });
}
// A scalar becomes a constant line, so these overloads keep the gap handling of Zip and, for
// division, the zero divisor rule: Ma with n = 0 gives 0, not infinity.
Line operator*(const Line& a, double v) { return a * Const(v, a.size()); }
Line operator/(const Line& a, double v) { return a / Const(v, a.size()); }
Line operator*(double v, const Line& a) { return Const(v, a.size()) * a; }
Line Abs(const Line& a) { return Zip(a, a, [](double x, double) { return std::fabs(x); }); }
Line Gt(const Line& a, const Line& b) { return Zip(a, b, [](double x, double y) { return x > y ? 1.0 : 0.0; }); }
Line Lt(const Line& a, const Line& b) { return Gt(b, a); }
// The tolerance matches the one in OBV's loop and the zero test in division, so a difference under
// 1e-6 counts as an equal close.
Line Eq(const Line& a, const Line& b) {
  return Zip(a, b, [](double x, double y) { return std::fabs(x - y) < 1e-6 ? 1.0 : 0.0; });
}
// Operands are truncated first, so 0.5 counts as false. The lines passed here come from Gt and
// hold exactly 0 or 1.
Line And(const Line& a, const Line& b) {
  return Zip(a, b, [](double x, double y) { return std::trunc(x) > 0 && std::trunc(y) > 0 ? 1.0 : 0.0; });
}
// A missing test gives none; a test below 1e-6 is false.
Line If(const Line& test, const Line& yes, const Line& no) {
  // Only the chosen branch matters: a gap in the other one is ignored, while a gap in the chosen
  // one passes through.
  Line out(test.size());
  for (size_t i = 0; i < test.size(); ++i) {
    if (test[i]) out[i] = *test[i] >= 1e-6 ? yes[i] : no[i];
  }
  return out;
}
// MAX leaves missing values out, and answers 0 when none is left.
Line Max(const Line& a, const Line& b) {
  // This rule decides where several lines begin. On bar 0 the previous close is missing, yet
  // Max(0, high - lc) gives 0 and Max(high - low, Abs(high - lc)) gives high - low, so a window
  // summed over either is already full at bar n - 1.
  Line out(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    double m = -DBL_MAX;
    for (const Value& v : {a[i], b[i]}) {
      if (v) m = std::max(m, *v);
    }
    out[i] = m == -DBL_MAX ? 0.0 : m;
  }
  return out;
}

// ---- Looking back.

// The first bar of the window of n bars ending at bar i; n = 0 reaches back to bar 0.
int WindowStart(size_t i, int n) { return n == 0 ? 0 : static_cast<int>(i) - n + 1; }

Line Ref(const Line& x, int n) {
  Line out(x.size());
  // Starting at 1 leaves bar 0 without a value even for n = 0. The test on n keeps the unsigned
  // index below from wrapping.
  for (size_t i = 1; i < x.size(); ++i) {
    if (static_cast<int>(i) >= n) out[i] = x[i - static_cast<size_t>(n)];
  }
  return out;
}
// A whole window of values, or none.
Line Sum(const Line& x, int n) {
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const int start = WindowStart(i, n);
    // A negative start means the window is not full yet. For n = 5, bar 3 starts at -1 and is
    // skipped, and bar 4 starts at 0 and gets the first value.
    if (start < 0) continue;
    double sum = 0;
    bool whole = true;
    // One gap anywhere in the window leaves the bar without a sum. With n = 0 each window includes
    // bar 0, so a gap there would empty the whole line.
    for (size_t j = static_cast<size_t>(start); j <= i && whole; ++j) {
      whole = x[j].has_value();
      if (whole) sum += *x[j];
    }
    if (whole) out[i] = sum;
  }
  return out;
}
// The first value falls n - 1 bars after the first value of x: for closes and n = 20 that is bar
// 19.
Line Ma(const Line& x, int n) { return Sum(x, n) / static_cast<double>(n); }
Line Ema(const Line& x, int n) {
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (!x[i]) continue;
    // The average starts from x itself on bar 0 and again after a gap. Otherwise, with n = 12, a
    // previous value of 10 and x = 23 give (11 * 10 + 2 * 23) / 13 = 12.
    out[i] = i == 0 || !out[i - 1] ? *x[i] : (std::max(n - 1, 0) * *out[i - 1] + 2 * *x[i]) / (n + 1);
  }
  return out;
}
// Y = (M·X + (N−M)·Y') / N, from 0 on the first bar and X as Y' for the second.
Line Sma(const Line& x, int n, int m) {
  Line out(x.size());
  // The recursion runs on its own line because bar 0 shows 0 but must hand x on. With n = 3, m = 1
  // and x = 60, 90, the output is 0 and then (2 * 60 + 90) / 3 = 70; reading the 0 back from out
  // would give 30.
  Line kept(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (!x[i]) continue;
    if (i == 0) {
      kept[i] = *x[i];
      out[i] = 0.0;
      continue;
    }
    // After a gap the recursion restarts at 0, not at x. RSI's divisor depends on this: its change
    // is missing on bar 0, so its average is 0 on bar 1.
    kept[i] = !kept[i - 1] ? 0.0 : ((n - m) * *kept[i - 1] + *x[i] * m) / n;
    out[i] = kept[i];
  }
  return out;
}
// EMA seeded with the first whole window's average.
Line Expmema(const Line& x, int n) {
  // Until the seed window is full, seed[i] is itself missing and the line stays empty. Once it has
  // a value, the recursion is the same as in Ema.
  const Line seed = Ma(x, n);
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (!x[i]) continue;
    out[i] = i > 0 && out[i - 1] ? (std::max(n - 1, 0) * *out[i - 1] + 2 * *x[i]) / (n + 1) : seed[i];
  }
  return out;
}
// The extreme of the values the window holds, also before it is full.
Line Extreme(const Line& x, int n, bool highest) {
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (!x[i]) continue;
    double e = *x[i];
    // The start is clamped to bar 0, so at bar 3 a window of 9 starts at 0 instead of -5. Gaps
    // among the earlier bars are skipped, but the current bar must have a value.
    for (size_t j = static_cast<size_t>(std::max(WindowStart(i, n), 0)); j < i; ++j) {
      if (x[j]) e = highest ? std::max(e, *x[j]) : std::min(e, *x[j]);
    }
    out[i] = e;
  }
  return out;
}
Line Hhv(const Line& x, int n) { return Extreme(x, n, true); }
Line Llv(const Line& x, int n) { return Extreme(x, n, false); }
// This needs a full window without gaps, as Sum does, and counts the values whose whole part is
// above 0.
Line Count(const Line& x, int n) {
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const int start = WindowStart(i, n);
    if (start < 0) continue;
    int count = 0;
    bool whole = true;
    for (size_t j = static_cast<size_t>(start); j <= i && whole; ++j) {
      whole = x[j].has_value();
      if (whole && std::trunc(*x[j]) > 0) ++count;
    }
    if (whole) out[i] = count;
  }
  return out;
}
// Squared (or absolute) deviations from the window's mean.
Line Deviation(const Line& x, int n, bool squared) {
  // A mean exists only where the window is full and has no gap, so testing the mean alone covers
  // the start index and the dereferences in the inner loop.
  const Line mean = Ma(x, n);
  Line out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (!mean[i]) continue;
    double sum = 0;
    for (size_t j = static_cast<size_t>(WindowStart(i, n)); j <= i; ++j) {
      const double d = *x[j] - *mean[i];
      sum += squared ? d * d : std::fabs(d);
    }
    out[i] = sum;
  }
  return out;
}
Line Avedev(const Line& x, int n) {
  Line out = Deviation(x, n, false);
  // A window with no deviation becomes a missing value here, while Std gives 0 for it. CCI
  // therefore has no value over such a window.
  for (Value& v : out) v = v && *v > 0 ? Value(*v / n) : std::nullopt;
  return out;
}
Line Std(const Line& x, int n) {
  Line out = Deviation(x, n, true);
  for (Value& v : out) {
    // The divisor is n - 1: values 1, 2, 3 have squared deviations summing to 2, and the result is
    // sqrt(2 / 2) = 1. With n = 1 the sum is 0, so the division by 0 is not reached.
    if (v) v = *v > 0 ? std::sqrt(*v / (n - 1)) : 0.0;
  }
  return out;
}
// Parabolic stop and reverse as the machine turns it: the step follows the previous bar's
// extreme, and a turn starts again from the window's extremes.
Line Sar(const Line& high, const Line& low, int n, double step, double limit) {
  // Step and limit arrive as percentages: 2 and 20 become 0.02 and 0.2.
  step /= 100;
  limit /= 100;
  Line out(high.size());
  double af = 0, hh = -DBL_MAX, ll = DBL_MAX;
  // The state begins as falling, so the first stop, on bar n - 1, is the highest high of the
  // window.
  bool turn = false, up = false;
  for (size_t j = 0; j < high.size(); ++j) {
    if (static_cast<int>(j) < n - 1) continue;
    // Start over on the first full window or on the bar after a turn was noted. The turn is acted
    // on one bar late, so the bar that crossed the stop keeps the stop it crossed.
    if (static_cast<int>(j) == n - 1 || !out[j - 1] || turn) {
      hh = -DBL_MAX;
      ll = DBL_MAX;
      for (size_t k = j + 1 - static_cast<size_t>(n); k <= j; ++k) {
        hh = std::max(hh, *high[k]);
        ll = std::min(ll, *low[k]);
      }
      // The direction flips only for a turn, not for the first start. It must flip before the stop
      // is chosen in the lines below, or the new stop would land on the wrong side of the prices.
      if (turn) up = !up;
      turn = false;
      out[j] = up ? ll : hh;
      af = step;
      continue;
    }
    const double p = *out[j - 1];
    if (up) {
      const double h = *high[j - 1];
      // The stop moves toward the previous high by the current factor: from 10 with a high of 11
      // and 0.02 it goes to 10.02. A new extreme raises the factor afterwards, so the larger step
      // first applies on the next bar.
      out[j] = p + (h - p) * af;
      // After a restart hh already includes the previous bar's high, so the factor cannot rise on
      // the first bar that follows. From 0.02 it takes nine new highs to reach 0.2.
      if (h > hh) {
        hh = h;
        af = std::min(af + step, limit);
      }
      turn = *low[j] < *out[j];
    } else {
      const double l = *low[j - 1];
      // Mirror of the rising case: the stop falls toward the previous low, and a high above it
      // marks the turn.
      out[j] = p - (p - l) * af;
      if (l < ll) {
        ll = l;
        af = std::min(af + step, limit);
      }
      turn = *out[j] < *high[j];
    }
  }
  return out;
}

// ---- The bars.

struct Bars {
  // One entry per bar in each line, so an index means the same bar everywhere. Only ratio can have
  // gaps; loops that dereference prices and volume directly rely on that.
  Line open, high, low, close, volume, indexClose, advancing, declining, ratio;
  size_t size() const { return close.size(); }
};

// The count must leave room for the slowest line. CR's MA4 has its first value at bar 25 + 61 + 25
// = 111, just before bar 120, where the values test requires each line to have one.
constexpr size_t kBarCount = 130;

// Waves of a few periods around 10 yuan, a close now and then equal to the one before, and
// the composite index of the same days with its advancing and declining stocks.
tag_KLINE_STRUCT Series(size_t count) {
  std::vector<BarData> rows;
  std::vector<BarData> index;
  double close = 10;
  for (size_t k = 0; k < count; ++k) {
    const double i = static_cast<double>(k);
    const double previous = close;
    // The repeated close, on bars 5, 16, 27 and so on, exercises the equal case in VR and the
    // unchanged total in OBV.
    close = k % 11 == 5 ? previous : std::round((10 + 1.5 * std::sin(i / 9) + 0.4 * std::sin(i * 1.3)) * 100) / 100;
    const double open = std::round((previous + 0.12 * std::sin(i * 2.1)) * 100) / 100;
    // High stays at least 0.05 above the body and low at least 0.04 below it, so high - low, a
    // divisor in several indicators, is never near 0.
    const double high = std::max(open, close) + std::round((0.05 + 0.1 * std::fabs(std::sin(i * 0.7))) * 100) / 100;
    const double low = std::min(open, close) - std::round((0.04 + 0.1 * std::fabs(std::cos(i * 0.9))) * 100) / 100;
    rows.push_back({open, high, low, close, 10000.0 + static_cast<double>((k * 7919) % 5000)});
    const double level = 3000 + 120 * std::sin(i / 13) + 15 * std::cos(i * 0.8);
    index.push_back({level, level + 10, level - 10, level});
  }
  tag_KLINE_STRUCT series = MakeSeries(rows);
  tag_KLINE_STRUCT composite = MakeSeries(index);
  for (size_t k = 0; k < count; ++k) {
    // Advancing runs from 500 to 799 and declining from 420 to 769, so their difference takes both
    // signs: bar 6 has 722 and 738, giving -16.
    composite.m_BaseVector[k].m_wReserved1 = static_cast<uint16_t>(500 + (k * 37) % 300);
    composite.m_BaseVector[k].m_wReserved2 = static_cast<uint16_t>(420 + (k * 53) % 350);
    tag_KLINE_STRUCT::ExtKLType ext;
    // Bars 3, 20, 37 and so on get a ratio of 0, which Fields turns into a missing value; the
    // others lie between 0.5 and 1.99.
    ext.m_fExt[5] = k % 17 == 3 ? 0.0f : static_cast<float>(0.5 + 0.01 * static_cast<double>((k * 13) % 150));
    series.m_ExtVector.push_back(ext);
  }
  series.m_spIndex = std::make_shared<tag_KLINE_STRUCT>(composite);
  return series;
}

// The bars' fields as the machine reads them.
Bars Fields(const tag_KLINE_STRUCT& series) {
  Bars b;
  // The expected values start from the stored floats, not from the doubles in Series. A price near
  // 10 can lose up to about 5e-7 as a float, far more than the 1e-9 the tests allow. The index and
  // extension vectors must be at least as long as the bars.
  for (size_t k = 0; k < series.m_BaseVector.size(); ++k) {
    const auto& bar = series.m_BaseVector[k];
    const auto& index = series.m_spIndex->m_BaseVector[k];
    b.open.push_back(bar.m_fOpen);
    b.high.push_back(bar.m_fHigh);
    b.low.push_back(bar.m_fLow);
    b.close.push_back(bar.m_fClose);
    b.volume.push_back(bar.m_fVolume);
    b.indexClose.push_back(index.m_fClose);
    b.advancing.push_back(index.m_wReserved1);
    b.declining.push_back(index.m_wReserved2);
    const float ratio = series.m_ExtVector[k].m_fExt[5];
    b.ratio.push_back(ratio > 0 ? Value(ratio) : std::nullopt);
  }
  return b;
}

// ---- The indicators, by their classic definitions with their usual parameters.

using Lines = std::vector<std::pair<std::u16string, Line>>;

// The name finds the formula in the library, and the function works out its lines from the bars.
// Each line's name must equal the formula's output name, since the tests look results up by it.
struct Expected {
  const char16_t* name;
  std::function<Lines(const Bars&)> lines;
};

Lines MaLines(const Bars& b) {
  return {{u"MA1", Ma(b.close, 5)}, {u"MA2", Ma(b.close, 10)}, {u"MA3", Ma(b.close, 20)}, {u"MA4", Ma(b.close, 60)}};
}
Lines BollLines(const Bars& b) {
  const Line mid = Ma(b.close, 20);
  return {{u"MID", mid}, {u"UPPER", mid + 2 * Std(b.close, 20)}, {u"LOWER", mid - 2 * Std(b.close, 20)}};
}
Lines VolLines(const Bars& b) {
  return {{u"VOLUME", b.volume}, {u"MAVOL1", Ma(b.volume, 5)}, {u"MAVOL2", Ma(b.volume, 10)}};
}
// Ema starts from the first close, so all three lines have values from bar 0, where they are 0.
Lines MacdLines(const Bars& b) {
  const Line dif = Ema(b.close, 12) - Ema(b.close, 26);
  const Line dea = Ema(dif, 9);
  return {{u"DIF", dif}, {u"DEA", dea}, {u"MACD", (dif - dea) * 2}};
}
Lines KdjLines(const Bars& b) {
  // Hhv and Llv answer before their window is full, so RSV exists from bar 0. K and D still show 0
  // there, by the first bar rule of Sma.
  const Line rsv = (b.close - Llv(b.low, 9)) / (Hhv(b.high, 9) - Llv(b.low, 9)) * 100;
  const Line k = Sma(rsv, 3, 1);
  const Line d = Sma(k, 3, 1);
  return {{u"K", k}, {u"D", d}, {u"J", 3 * k - 2 * d}};
}
Lines RsiLines(const Bars& b) {
  const Line change = b.close - Ref(b.close, 1);
  // On bar 0 the numerator exists, because Max fills the gap with 0, but the divisor does not, so
  // RSI is missing. On bar 1 the divisor is 0 and the division rule gives 0.
  const auto rsi = [&](int n) { return Sma(Max(change, Const(0, b.size())), n, 1) / Sma(Abs(change), n, 1) * 100; };
  return {{u"RSI1", rsi(6)}, {u"RSI2", rsi(12)}, {u"RSI3", rsi(24)}};
}
Lines DmiLines(const Bars& b) {
  const Line lc = Ref(b.close, 1);
  // Without a previous close the range is high - low, so this sum is full at bar 13. The sums of
  // hd and ld below miss bar 0 and begin at bar 14, which sets the start of PDI and MDI.
  const Line tr = Sum(Max(Max(b.high - b.low, Abs(b.high - lc)), Abs(b.low - lc)), 14);
  const Line hd = b.high - Ref(b.high, 1);
  const Line ld = Ref(b.low, 1) - b.low;
  const Line zero = Const(0, b.size());
  // A bar counts for one direction only: with hd = 0.3 and ld = 0.1 it adds 0.3 here and 0 to the
  // other sum. Equal moves add 0 to both.
  const Line pdi = Sum(If(And(Gt(hd, zero), Gt(hd, ld)), hd, zero), 14) * 100 / tr;
  const Line mdi = Sum(If(And(Gt(ld, zero), Gt(ld, hd)), ld, zero), 14) * 100 / tr;
  const Line adx = Ma(Abs(mdi - pdi) / (mdi + pdi) * 100, 6);
  return {{u"PDI", pdi}, {u"MDI", mdi}, {u"ADX", adx}, {u"ADXR", (adx + Ref(adx, 6)) / 2}};
}
Lines DmaLines(const Bars& b) {
  const Line dif = Ma(b.close, 10) - Ma(b.close, 50);
  return {{u"DIF", dif}, {u"DIFMA", Ma(dif, 10)}};
}
Lines TrixLines(const Bars& b) {
  const Line mtr = Ema(Ema(Ema(b.close, 12), 12), 12);
  const Line trix = (mtr - Ref(mtr, 1)) / Ref(mtr, 1) * 100;
  return {{u"TRIX", trix}, {u"MATRIX", Ma(trix, 9)}};
}
Lines ExpmaLines(const Bars& b) { return {{u"EXP1", Ema(b.close, 12)}, {u"EXP2", Ema(b.close, 50)}}; }
Lines AsiLines(const Bars& b) {
  const Line lc = Ref(b.close, 1);
  const Line aa = Abs(b.high - lc), bb = Abs(b.low - lc), cc = Abs(b.high - Ref(b.low, 1));
  const Line dd = Abs(lc - Ref(b.open, 1));
  // The strictly largest of the three distances picks the formula, and a tie for the largest falls
  // to the cc case. With aa = 0.4, bb = 0.1, cc = 0.3 and dd = 0.2, r = 0.4 + 0.05 + 0.05 = 0.5.
  const Line r = If(And(Gt(aa, bb), Gt(aa, cc)), aa + bb / 2 + dd / 4,
                    If(And(Gt(bb, cc), Gt(bb, aa)), bb + aa / 2 + dd / 4, cc + dd / 4));
  const Line x = b.close - lc + (b.close - b.open) / 2 + lc - Ref(b.open, 1);
  const Line asi = Sum(16 * x / r * Max(aa, bb), 26);
  return {{u"ASI", asi}, {u"ASIT", Ma(asi, 10)}};
}
Lines BiasLines(const Bars& b) {
  const auto bias = [&](int n) { return (b.close - Ma(b.close, n)) / Ma(b.close, n) * 100; };
  return {{u"BIAS1", bias(6)}, {u"BIAS2", bias(12)}, {u"BIAS3", bias(24)}};
}
Lines WrLines(const Bars& b) {
  const auto wr = [&](int n) { return 100 * (Hhv(b.high, n) - b.close) / (Hhv(b.high, n) - Llv(b.low, n)); };
  return {{u"WR1", wr(10)}, {u"WR2", wr(6)}};
}
Lines CciLines(const Bars& b) {
  const Line typ = (b.high + b.low + b.close) / 3;
  return {{u"CCI", (typ - Ma(typ, 14)) / (0.015 * Avedev(typ, 14))}};
}
Lines RocLines(const Bars& b) {
  const Line roc = 100 * (b.close - Ref(b.close, 12)) / Ref(b.close, 12);
  return {{u"ROC", roc}, {u"MAROC", Ma(roc, 6)}};
}
Lines MtmLines(const Bars& b) {
  const Line mtm = b.close - Ref(b.close, 12);
  return {{u"MTM", mtm}, {u"MTMMA", Ma(mtm, 6)}};
}
Lines OscLines(const Bars& b) {
  const Line osc = 100 * (b.close - Ma(b.close, 20));
  // The average is Expmema, not Ema: osc begins at bar 19 and its average only at bar 24, when six
  // values are there to seed it.
  return {{u"OSC", osc}, {u"MAOSC", Expmema(osc, 6)}};
}
Lines DpoLines(const Bars& b) {
  const Line dpo = b.close - Ref(Ma(b.close, 20), 10);
  return {{u"DPO", dpo}, {u"MADPO", Ma(dpo, 6)}};
}
Lines PsyLines(const Bars& b) {
  // The comparison has no value on bar 0, so the first full window covers bars 1 to 12. Seven
  // rises in twelve bars give 58.33.
  const Line psy = Count(Gt(b.close, Ref(b.close, 1)), 12) / 12 * 100;
  return {{u"PSY", psy}, {u"PSYMA", Ma(psy, 6)}};
}
Lines VrLines(const Bars& b) {
  const Line lc = Ref(b.close, 1), zero = Const(0, b.size());
  const Line th = Sum(If(Gt(b.close, lc), b.volume, zero), 26);
  const Line tl = Sum(If(Lt(b.close, lc), b.volume, zero), 26);
  // Volume of unchanged closes counts once on both sides of the ratio, while rising and falling
  // volume counts twice on its own side.
  const Line tq = Sum(If(Eq(b.close, lc), b.volume, zero), 26);
  const Line vr = 100 * (th * 2 + tq) / (tl * 2 + tq);
  return {{u"VR", vr}, {u"MAVR", Ma(vr, 6)}};
}
Lines BrarLines(const Bars& b) {
  const Line lc = Ref(b.close, 1), zero = Const(0, b.size());
  // Max turns bar 0's missing previous close into 0, so BR starts at bar 25 together with AR, not
  // one bar later.
  return {{u"BR", Sum(Max(zero, b.high - lc), 26) / Sum(Max(zero, lc - b.low), 26) * 100},
          {u"AR", Sum(b.high - b.open, 26) / Sum(b.open - b.low, 26) * 100}};
}
Lines CrLines(const Bars& b) {
  // The middle price belongs to the previous bar. For the shifts below, a window of 62 gives 62 /
  // 2.5 + 1 = 25.8, which is cut to 25.
  const Line mid = Ref(b.high + b.low, 1) / 2, zero = Const(0, b.size());
  const Line cr = Sum(Max(zero, b.high - mid), 26) / Sum(Max(zero, mid - b.low), 26) * 100;
  // Each average is moved M / 2.5 + 1 bars on, counted whole.
  return {{u"CR", cr},
          {u"MA1", Ref(Ma(cr, 10), 5)},
          {u"MA2", Ref(Ma(cr, 20), 9)},
          {u"MA3", Ref(Ma(cr, 40), 17)},
          {u"MA4", Ref(Ma(cr, 62), 25)}};
}
Lines ObvLines(const Bars& b) {
  // Each bar adds its volume on a rise and takes it away on a fall, from the second bar on.
  Line obv(b.size());
  double total = 0;
  for (size_t i = 1; i < b.size(); ++i) {
    const double change = *b.close[i] - *b.close[i - 1];
    // An unchanged close leaves the total as it was. Closes 10, 10.1, 10.1, 10 with volumes 3, 4,
    // 5, 6 give none, 4, 4, -2.
    if (std::fabs(change) >= 1e-6) total += change > 0 ? *b.volume[i] : -*b.volume[i];
    obv[i] = total;
  }
  return {{u"OBV", obv}, {u"MAOBV", Ma(obv, 30)}};
}
Lines EmvLines(const Bars& b) {
  const Line volume = Ma(b.volume, 14) / b.volume;
  const Line hl = b.high + b.low;
  const Line mid = 100 * (hl - Ref(hl, 1)) / hl;
  // The factors are all present from bar 13, so the outer average begins at bar 26.
  const Line emv = Ma(mid * volume * (b.high - b.low) / Ma(b.high - b.low, 14), 14);
  return {{u"EMV", emv}, {u"MAEMV", Ma(emv, 9)}};
}
Lines SarLines(const Bars& b) { return {{u"SAR", Sar(b.high, b.low, 10, 2, 20)}}; }
Lines EneLines(const Bars& b) {
  const Line upper = 1.06 * Ma(b.close, 25), lower = 0.94 * Ma(b.close, 25);
  return {{u"UPPER", upper}, {u"LOWER", lower}, {u"ENE", (upper + lower) / 2}};
}
Lines BbiLines(const Bars& b) {
  return {{u"BBI", (Ma(b.close, 3) + Ma(b.close, 6) + Ma(b.close, 12) + Ma(b.close, 24)) / 4}};
}
Lines DkxLines(const Bars& b) {
  // (20·MID + 19·MID of the bar before + ... + 1·MID of 19 bars before) / 210.
  const Line mid = (3 * b.close + b.low + b.open + b.high) / 6;
  Line dkx(b.size());
  // The loop starts at 19 so that i - k cannot go below 0. The weights 20 + 19 + ... + 1 add up to
  // the divisor 210.
  for (size_t i = 19; i < b.size(); ++i) {
    double sum = 0;
    for (size_t k = 0; k < 20; ++k) sum += static_cast<double>(20 - k) * *mid[i - k];
    dkx[i] = sum / 210;
  }
  return {{u"DKX", dkx}, {u"MADKX", Ma(dkx, 10)}};
}
Lines AdlLines(const Bars& b) {
  // A window of 0 makes this a running total from bar 0.
  const Line adl = Sum(b.advancing - b.declining, 0);
  return {{u"ADL", adl}, {u"MAADL", Ma(adl, 7)}};
}
Lines AdrLines(const Bars& b) {
  const Line adr = Sum(b.advancing, 10) / Sum(b.declining, 10);
  return {{u"ADR", adr}, {u"MAADR", Ma(adr, 6)}};
}
Lines ObosLines(const Bars& b) {
  const Line obos = Sum(b.advancing - b.declining, 10);
  return {{u"OBOS", obos}, {u"MAOBOS", Ema(obos, 6)}};
}
Lines AtrLines(const Bars& b) {
  const Line lc = Ref(b.close, 1);
  const Line mtr = Max(Max(b.high - b.low, Abs(lc - b.high)), Abs(lc - b.low));
  return {{u"MTR", mtr}, {u"ATR", Ma(mtr, 14)}};
}
Lines MassLines(const Bars& b) {
  const Line range = Ma(b.high - b.low, 9);
  const Line mass = Sum(range / Ma(range, 9), 25);
  return {{u"MASS", mass}, {u"MAMASS", Ma(mass, 6)}};
}
Lines QrLines(const Bars& b) {
  const Line stock = (b.close - Ref(b.close, 21)) / Ref(b.close, 21) * 100;
  const Line market = (b.indexClose - Ref(b.indexClose, 21)) / Ref(b.indexClose, 21) * 100;
  // Both changes begin at bar 21, and the Ema of 2 weights the previous value 1/3 and the new
  // difference 2/3.
  return {{u"个股", stock}, {u"大盘", market}, {u"强弱值", Ema(stock - market, 2)}};
}
Lines LbLines(const Bars& b) { return {{u"LB", b.ratio}}; }

// The names here must match the installed indicators exactly, so adding, removing or renaming a
// built-in indicator needs the same change in this table.
const Expected kExpected[] = {
    {u"MA", MaLines},     {u"BOLL", BollLines}, {u"VOL", VolLines},   {u"MACD", MacdLines},   {u"KDJ", KdjLines},
    {u"RSI", RsiLines},   {u"DMI", DmiLines},   {u"DMA", DmaLines},   {u"TRIX", TrixLines},   {u"EXPMA", ExpmaLines},
    {u"ASI", AsiLines},   {u"BIAS", BiasLines}, {u"WR", WrLines},     {u"CCI", CciLines},     {u"ROC", RocLines},
    {u"MTM", MtmLines},   {u"OSC", OscLines},   {u"DPO", DpoLines},   {u"PSY", PsyLines},     {u"VR", VrLines},
    {u"BRAR", BrarLines}, {u"CR", CrLines},     {u"OBV", ObvLines},   {u"EMV", EmvLines},     {u"SAR", SarLines},
    {u"ENE", EneLines},   {u"BBI", BbiLines},   {u"DKX", DkxLines},   {u"ADL", AdlLines},     {u"ADR", AdrLines},
    {u"OBOS", ObosLines}, {u"ATR", AtrLines},   {u"MASS", MassLines}, {u"QR", QrLines},       {u"LB", LbLines},
};

// The bars from which a line has values, for the message.
std::string FirstValid(const Line& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i]) return std::to_string(i);
  }
  return "none";
}

class BuiltInIndicatorValues : public testing::Test {
 protected:
  // The library is shared static state, so it is emptied before the built-in indicators are
  // compiled into it and again after each test.
  void SetUp() override {
    CFormulaLibraryMemoryDb::Clear();
    ASSERT_FALSE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
  }
  void TearDown() override { CFormulaLibraryMemoryDb::Clear(); }
};

TEST_F(BuiltInIndicatorValues, EveryIndicatorIsCheckedHere) {
  std::set<std::u16string> installed;
  FormulaPtrVector indicators;
  CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, indicators);
  for (FormulaRecordPtr record : indicators) installed.insert(std::u16string(record->_Name.begin(), record->_Name.end()));
  std::set<std::u16string> checked;
  for (const Expected& e : kExpected) checked.insert(e.name);
  // Comparing whole sets catches both an indicator without expected values and an entry whose
  // indicator is gone.
  EXPECT_EQ(installed, checked);
}

TEST_F(BuiltInIndicatorValues, EachGivesItsClassicValuesBarByBar) {
  tag_KLINE_STRUCT series = Series(kBarCount);
  const Bars bars = Fields(series);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(Utf16ToUtf8(e.name));
    const int id = CFormulaLibraryMemoryDb::GetIDByName(e.name);
    ASSERT_NE(id, CFormulaLibraryMemoryDb::GetNotFoundID());
    const auto result = RunFormula(id, KLINE_TYPE_DAY, series);
    ASSERT_NE(result, nullptr);
    ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
    const Lines expected = e.lines(bars);
    // The values are looked up by name below, so this count is what catches an output line that
    // has no expected one.
    ASSERT_EQ(result->GetOutputLineCount(), static_cast<int>(expected.size()));
    for (const auto& [name, line] : expected) {
      const Values actual = NamedValues(*result, name);
      EXPECT_TRUE(SameValues(actual, line, 1e-9)) << Utf16ToUtf8(name) << " from bar " << FirstValid(line);
      // Every line has values well before the end of the series.
      EXPECT_TRUE(line[kBarCount - 10].has_value()) << Utf16ToUtf8(name);
    }
  }
}

// A new bar computed alone, as a live quote does, gives what a whole run gives.
TEST_F(BuiltInIndicatorValues, ANewBarAloneGivesTheSameValues) {
  tag_KLINE_STRUCT all = Series(kBarCount);
  const Bars bars = Fields(all);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(Utf16ToUtf8(e.name));
    const int id = CFormulaLibraryMemoryDb::GetIDByName(e.name);
    tag_KLINE_STRUCT series = all;
    // The last bar and its extension record go together, since both are indexed by bar. The index
    // series is not shortened.
    series.m_BaseVector.pop_back();
    series.m_ExtVector.pop_back();
    const auto result = RunFormula(id, KLINE_TYPE_DAY, series);
    ASSERT_NE(result, nullptr);
    series.m_BaseVector.push_back(all.m_BaseVector.back());
    series.m_ExtVector.push_back(all.m_ExtVector.back());
    // The same result object must come back, extended in place by one bar; the size check below
    // confirms that it now covers the full series.
    ASSERT_EQ(RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id), result);
    for (const auto& [name, line] : e.lines(bars)) {
      const Values actual = NamedValues(*result, name);
      ASSERT_EQ(actual.size(), kBarCount);
      // Only the newest bar is compared, because the test above already covers the values of a
      // whole run.
      EXPECT_TRUE(SameValues({actual.back()}, {line.back()}, 1e-9)) << Utf16ToUtf8(name);
    }
  }
}

}  // namespace
