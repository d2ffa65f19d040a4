// The reference and statistic functions against plain implementations written from their
// definitions, over random series with invalid bars and period counts that change from
// bar to bar (so that both the incremental and the full computations are taken).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "formula/runtime/tests/RuntimeTestSupport.h"

using namespace runtime_test;

namespace {

// The formula sees X (invalid where the volume is 0), Y (invalid where the high is 0) and N
// (the amount) at every bar.
struct Input {
  Values x;
  Values y;
  // Kept as plain numbers because N is valid at every bar. The plain implementations cut it to a
  // whole number with Trunc, except MEMA and DMA, which use it as it stands.
  std::vector<double> n;
  size_t size() const { return x.size(); }
};

constexpr const char16_t* kPrelude = u"X:=IF(VOL()>0,CLOSE(),NULL()); Y:=IF(HIGH()>0,OPEN(),NULL()); N:=AMOUNT();\r\n";

// Both members describe the same bars: `series` is what the runner reads and `input` is what the
// plain implementations read. A change to one without the other makes the comparison meaningless.
struct Fixture {
  tag_KLINE_STRUCT series;
  Input input;
};

// Prices on a coarse grid (ties happen), about one bar in eight without X, period counts
// 0 to 6 held for a few bars each; `constantN` holds N at 5.
Fixture RandomFixture(unsigned seed, bool constantN, int bars = 260) {
  // The same seed repeats the same bars with a given standard library, so a seed named in a
  // failure is enough to reproduce it.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-3, 3);
  std::uniform_int_distribution<int> coin(0, 7);
  std::uniform_int_distribution<int> period(0, 6);
  Fixture f;
  std::vector<BarData> rows;
  // Prices are counted in tenths, so 100 stands for 10.0. The walk starts right at the threshold
  // of the X>10 conditions, so that they turn true and false often. The floor of 60 keeps X and Y
  // at 6.0 or more, which Range relies on when it reads an invalid bar as 0.
  int price = 100;
  int otherPrice = 100;
  int n = 3;
  for (int i = 0; i < bars; ++i) {
    price = std::max(60, price + step(random));
    otherPrice = std::max(60, otherPrice + step(random));
    // With constantN the coin is not drawn at all, so the two modes consume the random sequence
    // differently and the same seed gives them different prices.
    if (!constantN && coin(random) == 0) n = period(random);
    const bool xValid = coin(random) != 0;
    const bool yValid = coin(random) != 1;
    // Bars hold floats: the plain implementations see the same values.
    const double x = static_cast<float>(price / 10.0);
    const double y = static_cast<float>(otherPrice / 10.0);
    // The order is open, high, low, close, volume, amount. With price 103 and a valid X the close
    // is 10.3 and the volume 1000. With an invalid X the close is still 10.3, but the volume 0
    // makes the prelude turn it into NULL.
    rows.push_back({y, yValid ? 1.0 : 0.0, 0.0, x, xValid ? 1000.0 : 0.0, constantN ? 5.0 : double(n)});
    f.input.x.push_back(xValid ? Value(x) : std::nullopt);
    f.input.y.push_back(yValid ? Value(y) : std::nullopt);
    f.input.n.push_back(constantN ? 5.0 : n);
  }
  f.series = MakeSeries(rows);
  return f;
}

// Cuts toward zero, so 2.9 gives 2.
int Trunc(double v) { return static_cast<int>(v); }
double Num(const Value& v) { return v ? *v : 0.0; }  // an invalid value's number is 0 here

// ---- Plain implementations, one bar at a time from the definitions.

Values Extreme(const Input& in, bool lowest) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i]) {
      out.push_back(std::nullopt);
      continue;
    }
    const int n = Trunc(in.n[i]);
    // A count of 0 means the whole history. A window longer than the history is cut at bar 0: i =
    // 2 and n = 5 give max(0, -2) = 0, so no bar is invalid for want of history.
    const int start = n == 0 ? 0 : std::max(0, i - n + 1);
    double m = *in.x[i];
    for (int j = start; j < i; ++j) {
      // Earlier invalid bars are passed over. Only an invalid current bar makes the result
      // invalid.
      if (in.x[j]) m = lowest ? std::min(m, *in.x[j]) : std::max(m, *in.x[j]);
    }
    out.push_back(m);
  }
  return out;
}

// LLVBARS and HHVBARS follow their history: the extreme's bar is carried from the bar
// before while the period count stays, and found afresh otherwise.
Values ExtremeBars(const Input& in, bool lowest) {
  Values out;
  // Holds the absolute bar number of the extreme, not the distance to it, so that it can be
  // carried from bar to bar unchanged. The entry of an invalid bar stays unset, which forces a
  // full search on the bar after it.
  std::vector<int> index(in.size(), -1);
  std::vector<bool> indexValid(in.size(), false);
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i]) {
      out.push_back(std::nullopt);
      continue;
    }
    const int n = Trunc(in.n[i]);
    const double x = *in.x[i];
    int idx = i;
    // Carrying also needs i - n >= 0, because the step below looks at bar i - n, the one that has
    // just left the window.
    const bool carry = i > 0 && n >= 0 && i - n >= 0 && indexValid[i - 1] && in.n[i - 1] == in.n[i];
    if (carry) {
      const int prev = index[i - 1];
      const double v = Num(in.x[prev]);
      if (n == 0) {
        // With n = 0 no bar leaves the window, so comparing the current bar with the carried
        // extreme is enough. A tie moves the extreme to the current bar.
        idx = (lowest ? x <= v : x >= v) ? i : prev;
      } else {
        double m = v;
        idx = prev;
        // The carried extreme may be the bar that has just left, so the window is searched again
        // if that bar has the same value or is invalid. Otherwise the carried bar is still inside
        // the window and stands.
        if (!in.x[i - n] || std::fabs(v - *in.x[i - n]) < 1e-6) {
          m = lowest ? DBL_MAX : -DBL_MAX;
          idx = i - n + 1;
          for (int j = i - n + 1; j < i; ++j) {
            // Equal values count here, so the latest of the tied bars wins. If the window has no
            // valid earlier bar, m keeps its sentinel and the comparison after the search picks
            // the current bar.
            if (in.x[j] && (lowest ? *in.x[j] <= m : *in.x[j] >= m)) {
              m = *in.x[j];
              idx = j;
            }
          }
        }
        // Strict, so on a tie the carried or newly found earlier bar is kept. This differs from
        // the n = 0 case above and, for the minimum, from the full search below.
        if (lowest ? x < m : x > m) idx = i;
      }
    } else {
      double m = x;
      for (int j = n == 0 ? 0 : std::max(0, i - n + 1); j < i; ++j) {
        // The two directions treat ties differently. The minimum needs a strictly smaller earlier
        // bar, so closes 3, 1, 2, 1 with N = 4 give 0 at the last bar. The maximum accepts an
        // equal one, so 3, 5, 5 with N = 3 gives 1.
        if (in.x[j] && (lowest ? *in.x[j] < m : *in.x[j] >= m)) {
          m = *in.x[j];
          idx = j;
        }
      }
    }
    index[i] = idx;
    indexValid[i] = true;
    out.push_back(double(i - idx));
  }
  return out;
}

// One body for SUM, SUMANY and MA. SUM and MA need a full window without invalid bars, while
// SUMANY adds up whichever valid bars the window has. ExpMema and Statistic also call it for the
// mean.
Values Sum(const Input& in, bool skipInvalid, bool mean) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if (!in.x[i] || (!skipInvalid && i - n + 1 < 0)) {
      out.push_back(std::nullopt);
      continue;
    }
    double sum = *in.x[i];
    bool valid = true;
    for (int j = n == 0 ? 0 : std::max(0, i - n + 1); j < i; ++j) {
      if (in.x[j]) {
        sum += *in.x[j];
      } else if (!skipInvalid) {
        valid = false;
      }
    }
    if (mean) {
      // A mean over n = 0 has no divisor and is invalid, although the plain sum with n = 0 is
      // cumulative.
      out.push_back(valid && n > 0 ? Value(sum / n) : std::nullopt);
    } else {
      out.push_back(valid ? Value(sum) : std::nullopt);
    }
  }
  return out;
}

// The weights run from 1 on the oldest bar to n on the newest, and the divisor is their sum
// n(n+1)/2. X = 1, 2, 3 with n = 3 gives (1 + 4 + 9) / 6 = 2.33.
Values Wma(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    // Bar 0 has no value even for N = 1, where the window would be complete.
    if (!in.x[i] || n == 0 || i == 0 || i - n + 1 < 0) {
      out.push_back(std::nullopt);
      continue;
    }
    double sum = 0;
    // An invalid earlier bar adds 0 but its weight stays in the divisor, so it pulls the average
    // down instead of making it invalid.
    for (int j = 1; j <= n; ++j) sum += j * Num(in.x[i - n + j]);
    const double v = sum / (n * (n + 1.0) / 2);
    out.push_back(std::isfinite(v) ? Value(v) : std::nullopt);
  }
  return out;
}

// Walks back from the current bar until the sum reaches the target and answers how many bars that
// took. With X at 10 on each bar and N = 3 the target is 60 and the answer 6. If the history runs
// out first, or the target is 0, there is no value.
Values SumBars(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    // The factor must match the N*20 in the SUMBARS entry of Cases.
    const int a = Trunc(in.n[i]) * 20;
    Value v;
    if (in.x[i] && a > 0) {
      double sum = 0;
      for (int j = i; j >= 0 && !v; --j) {
        // An invalid bar adds nothing to the sum, yet it still counts in the distance i - j + 1.
        if (!in.x[j]) continue;
        sum += *in.x[j];
        if (sum >= a) v = double(i - j + 1);
      }
    }
    out.push_back(v);
  }
  return out;
}

// The recursive averages: y(i) from y(i-1) by `next`; the first bar seeds with X.
Values Recursive(const Input& in, const std::function<Value(int i, double x, Value previous)>& next) {
  Values out;
  Value previous;
  for (int i = 0; i < int(in.size()); ++i) {
    Value y;
    // `next` runs only on valid bars after bar 0, but its `previous` is empty when the bar before
    // was invalid. Each callback has to decide how to start again.
    if (in.x[i]) y = i == 0 ? Value(*in.x[i]) : next(i, *in.x[i], previous);
    out.push_back(y);
    previous = y;
  }
  return out;
}

Values Sma(const Input& in, double m) {
  Values out;
  // Differs from the output only on bar 0, where the answer is 0 but X is carried. Closes 10, 20
  // with N = 2 and M = 1 thus give 0 and then (1 * 10 + 20 * 1) / 2 = 15.
  Value kept;  // the average carried to the next bar
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i]) {
      out.push_back(std::nullopt);
      kept = std::nullopt;
      continue;
    }
    if (i == 0) {
      out.push_back(0.0);
      kept = *in.x[i];
      continue;
    }
    const int n = Trunc(in.n[i]);
    Value y;
    if (n == 0) {
      y = kept;
    } else if (!kept) {
      // After a gap the average starts again from 0, and this 0 is also what is carried on. Bar 0
      // is different: it carries X.
      y = 0.0;
    } else {
      y = ((n - m) * *kept + *in.x[i] * m) / n;
    }
    out.push_back(y);
    kept = y;
  }
  return out;
}

Values ExpMema(const Input& in) {
  const Values ma = Sum(in, false, true);
  Values out;
  Value previous;
  for (int i = 0; i < int(in.size()); ++i) {
    Value y;
    if (in.x[i]) {
      const int n = Trunc(in.n[i]);
      if (i > 0 && previous) {
        // With N = 3, a previous value of 2 and X = 4 the step gives (2 * 2 + 2 * 4) / 4 = 3. N =
        // 0 answers X itself.
        y = n - 1 < 0 ? *in.x[i] : ((n - 1) * *previous + 2 * *in.x[i]) / (n + 1.0);
      } else {
        // Seeded with MA; MA's own history holds only the bars it was asked on.
        double sum = *in.x[i];
        bool valid = i - n + 1 >= 0 && n > 0;
        for (int j = std::max(0, i - n + 1); valid && j < i; ++j) {
          // Two neighbouring valid outputs mean that bar j was computed by the recursive step, so
          // MA was not asked there and the seed cannot use it. A failed seed leaves the bar
          // invalid, and the next valid bar tries again.
          valid = in.x[j].has_value() && !(j > 0 && out[j - 1].has_value() && out[j].has_value());
          if (valid) sum += *in.x[j];
        }
        if (valid) y = sum / n;
      }
    }
    out.push_back(y);
    previous = y;
  }
  (void)ma;
  return out;
}

// REF gives no value when the bar lies before the history, and passes on an invalid one. REFANY
// answers bar 0 in the first case and 0 in the second. Both need the current X to be valid.
Values Ref(const Input& in, bool any) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if (!in.x[i]) {
      out.push_back(std::nullopt);
    } else if (i == 0 || i - n < 0) {
      // Bar 0 lands here even for N = 0, so REF(X,0) is invalid there although it refers to the
      // bar itself.
      out.push_back(any ? Value(Num(in.x[0])) : std::nullopt);
    } else {
      out.push_back(any ? Value(Num(in.x[i - n])) : in.x[i - n]);
    }
  }
  return out;
}

// COUNT, ALL and ANY over X > 10.
Values Window(const Input& in, int kind) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if ((kind != 0 && !in.x[i]) || i - n + 1 < 0) {
      out.push_back(std::nullopt);
      continue;
    }
    // No clamp to 0 is needed, because windows that reach before bar 0 were rejected above.
    const int start = n == 0 ? 0 : i - n + 1;
    Value v;
    if (kind == 0) {  // COUNT: the first invalid bar ends the count, which is then not valid
      int count = 0;
      bool valid = true;
      for (int j = start; j <= i && valid; ++j) {
        if (!in.x[j])
          valid = false;
        else if (*in.x[j] > 10)
          ++count;
      }
      v = valid ? Value(count) : std::nullopt;
    } else if (kind == 1) {  // ALL
      v = 1.0;
      // Runs from the oldest bar on, and the first deciding bar settles the answer. A false bar
      // followed by an invalid one gives 0, while the reverse order gives no value.
      for (int j = start; j <= i; ++j) {
        if (!in.x[j]) {
          v = std::nullopt;
          break;
        }
        if (!(*in.x[j] > 10)) {
          v = 0.0;
          break;
        }
      }
    } else {  // ANY
      v = 0.0;
      for (int j = start; j <= i; ++j) {
        // Invalid earlier bars count as false here, unlike in COUNT and ALL.
        if (in.x[j] && *in.x[j] > 10) v = 1.0;
      }
    }
    out.push_back(v);
  }
  return out;
}

// Counts the valid bars so far. An invalid bar repeats the count instead of being invalid: valid,
// invalid, valid gives 1, 1, 2.
Values BarsCount(const Input& in) {
  Values out;
  double count = 0;
  for (int i = 0; i < int(in.size()); ++i) {
    if (in.x[i]) count = i > 0 ? count + 1 : 1;
    out.push_back(count);
  }
  return out;
}

// Distance back to the latest bar with X > 10, the current one included. The answer is also 0 when
// there is no such bar, so 0 does not prove a signal.
Values BarsLast(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    double v = 0;
    for (int j = i; j >= 0 && i > 0; --j) {
      if (in.x[j] && *in.x[j] > 10) {
        v = i - j;
        break;
      }
    }
    out.push_back(v);
  }
  return out;
}

// BARSSINCE reacts to exactly 1: X > 10 is 1 or 0.
Values BarsSince(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    double v = 0;
    // Searches forward from bar 0, so it finds the first signal and not the latest. From then on
    // the distance grows by one per bar.
    for (int j = 0; j < i; ++j) {
      if (in.x[j] && *in.x[j] > 10) {
        v = i - j;
        break;
      }
    }
    out.push_back(v);
  }
  return out;
}

Values Cross(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i] || !in.y[i] || i == 0) {
      out.push_back(std::nullopt);
      continue;
    }
    const double a = *in.x[i], b = *in.y[i];
    // The bar before must be below by at least 1e-6, so near-equal values do not count as below.
    // If either series is invalid there, the answer is 0 and not an invalid value.
    const bool was =
        in.x[i - 1] && in.y[i - 1] && *in.x[i - 1] < *in.y[i - 1] && std::fabs(*in.x[i - 1] - *in.y[i - 1]) >= 1e-6;
    out.push_back((a > b || std::fabs(a - b) < 1e-6) && was ? 1.0 : 0.0);
  }
  return out;
}

Values LongCross(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if (!in.x[i] || !in.y[i] || i == 0 || i - n + 1 < 0) {
      out.push_back(std::nullopt);
      continue;
    }
    bool below = true;
    // Checks the N - 1 bars before the current one, and an invalid bar among them counts as not
    // below. For N of 0 or 1 the loop is empty and only A >= B at the current bar remains.
    for (int j = std::max(0, i - n + 1); j < i; ++j) below = below && in.x[j] && in.y[j] && *in.x[j] < *in.y[j];
    const double a = *in.x[i], b = *in.y[i];
    out.push_back(below && (a > b || std::fabs(a - b) < 1e-6) ? 1.0 : 0.0);
  }
  return out;
}

Values Range(const Input& in, bool top) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i]) {
      out.push_back(std::nullopt);
      continue;
    }
    int count = 0;
    // Counts the unbroken run of earlier bars strictly below (or above) the current one. An
    // invalid bar reads as 0, so with these positive prices it continues a TOPRANGE run and ends a
    // LOWRANGE run.
    for (int j = i - 1; j >= 0 && (top ? Num(in.x[j]) < *in.x[i] : Num(in.x[j]) > *in.x[i]); --j) ++count;
    out.push_back(double(count));
  }
  return out;
}

// FILTER(X > 10, N): a signal silences the next N bars.
Values Filter(const Input& in) {
  Values out;
  std::vector<bool> silenced(in.size(), false);
  for (int i = 0; i < int(in.size()); ++i) {
    if (!in.x[i]) {
      out.push_back(std::nullopt);
      continue;
    }
    const bool signal = *in.x[i] > 10;
    // Only a signal that got through starts a new silence; a silenced one does not prolong it.
    // With N = 2 and signals on bars 0 to 3 the result is 1, 0, 0, 1.
    if (signal && !silenced[i]) {
      out.push_back(1.0);
      for (int j = i + 1; j <= i + Trunc(in.n[i]) && j < int(in.size()); ++j) silenced[j] = true;
    } else {
      out.push_back(0.0);
    }
  }
  return out;
}

// BACKSET(X > 10, N): a signal sets itself and the N - 1 bars before it to 1.
Values BackSet(const Input& in) {
  Values out;
  for (int i = 0; i < int(in.size()); ++i) out.push_back(in.x[i] ? Value(*in.x[i] > 10 ? 1.0 : 0.0) : std::nullopt);
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if (!in.x[i] || !(*in.x[i] > 10) || n <= 1) continue;
    // The span is cut at bar 0: i = 2 and n = 5 give min(5, 3) = 3 and start at 0. Invalid bars
    // inside it become 1 as well. Signals are read from the input, so bars set here do not spread
    // further.
    for (int j = i - std::min(n, i + 1) + 1; j < i; ++j) out[j] = 1.0;
  }
  return out;
}

enum class Stat { AveDev, DevSq, VarP, Var, StdP, Std, StdDev, Forcast, Slope };

Values Statistic(const Input& in, Stat kind) {
  // A valid mean proves that the window is complete and has no invalid bar. The loops below rely
  // on this when they read X unchecked.
  const Values mean = Sum(in, false, true);
  Values out;
  for (int i = 0; i < int(in.size()); ++i) {
    const int n = Trunc(in.n[i]);
    if (!mean[i] || n <= 0) {
      out.push_back(std::nullopt);
      continue;
    }
    const double m = *mean[i];
    if (kind == Stat::Forcast || kind == Stat::Slope) {
      if (i <= 0) {
        out.push_back(std::nullopt);
        continue;
      }
      double s = 0, t = 0;
      for (int k = 0; k < n; ++k) {
        s += k * *in.x[i - n + 1 + k];
        t += double(k) * k;
      }
      const double tBar = (n - 1) / 2.0;
      // Least-squares slope over positions k = 0 to n - 1. X = 1, 2, 4 gives s = 10, t = 5, tBar =
      // 1 and b = (10 - 7) / (5 - 3) = 1.5. With n = 1 this is 0 / 0, and the finite check below
      // turns it into no value.
      const double b = (s - tBar * n * m) / (t - tBar * tBar * n);
      // FORCAST is the height of the fitted line at the newest bar, k = n - 1. For 1, 2, 4 that is
      // 7/3 - 1.5 + 3 = 3.83.
      const double v = kind == Stat::Slope ? b : m - b * tBar + (n - 1) * b;
      out.push_back(std::isfinite(v) ? Value(v) : std::nullopt);
      continue;
    }
    double sum = 0;
    for (int k = i - n + 1; k <= i; ++k) {
      const double d = *in.x[k] - m;
      sum += kind == Stat::AveDev ? std::fabs(d) : d * d;
    }
    // A window without spread splits the functions: STDP and STD answer 0, the others have no
    // value. It also covers n = 1, where the n - 1 divisors would be 0.
    const bool usable = sum > 0;
    Value v;
    switch (kind) {
      case Stat::AveDev: v = usable ? Value(sum / n) : std::nullopt; break;
      case Stat::DevSq: v = usable ? Value(sum) : std::nullopt; break;
      case Stat::VarP: v = usable ? Value(sum / n) : std::nullopt; break;
      case Stat::Var: v = usable ? Value(sum / (n - 1)) : std::nullopt; break;
      case Stat::StdP: v = usable ? std::sqrt(sum / n) : 0.0; break;
      case Stat::Std: v = usable ? std::sqrt(sum / (n - 1)) : 0.0; break;
      // STDDEV uses the same divisor n as STDP and differs from it only for a window without
      // spread.
      default: v = usable ? Value(std::sqrt(sum / n)) : std::nullopt; break;
    }
    if (v && !std::isfinite(*v)) v = std::nullopt;
    out.push_back(v);
  }
  return out;
}

// Pairs a formula call with the function that predicts it. `call` may use the X, Y and N of the
// prelude, and its constants must agree with those inside `naive`.
struct SeriesCase {
  const char* name;
  std::u16string call;
  std::function<Values(const Input&)> naive;
};

std::vector<SeriesCase> Cases() {
  return {
      {"LLV", u"LLV(X,N)", [](const Input& in) { return Extreme(in, true); }},
      {"HHV", u"HHV(X,N)", [](const Input& in) { return Extreme(in, false); }},
      {"LLVBARS", u"LLVBARS(X,N)", [](const Input& in) { return ExtremeBars(in, true); }},
      {"HHVBARS", u"HHVBARS(X,N)", [](const Input& in) { return ExtremeBars(in, false); }},
      {"SUM", u"SUM(X,N)", [](const Input& in) { return Sum(in, false, false); }},
      {"SUMANY", u"SUMANY(X,N)", [](const Input& in) { return Sum(in, true, false); }},
      {"MA", u"MA(X,N)", [](const Input& in) { return Sum(in, false, true); }},
      {"WMA", u"WMA(X,N)", Wma},
      {"SUMBARS", u"SUMBARS(X,N*20)", SumBars},
      {"SMA", u"SMA(X,N,1.5)", [](const Input& in) { return Sma(in, 1.5); }},
      {"MEMA", u"MEMA(X,N)",
       [](const Input& in) {
         return Recursive(in, [&](int i, double x, Value y) -> Value {
           const double n = in.n[i];
           if (n == 0) return y;
           // After a gap MEMA and DMA start again from 0, whereas EMA starts again from X.
           return y ? Value(((n - 1) * *y + x) / n) : Value(0.0);
         });
       }},
      {"DMA", u"DMA(X,N/10)",
       [](const Input& in) {
         return Recursive(in, [&](int i, double x, Value y) -> Value {
           const double a = std::min(in.n[i] / 10, 1.0);
           return y ? Value((1 - a) * *y + a * x) : Value(0.0);
         });
       }},
      {"EMA", u"EMA(X,N)",
       [](const Input& in) {
         return Recursive(in, [&](int i, double x, Value y) -> Value {
           const int n = Trunc(in.n[i]);
           return y && n >= 1 ? Value(((n - 1) * *y + 2 * x) / (n + 1.0)) : Value(x);
         });
       }},
      {"EXPMEMA", u"EXPMEMA(X,N)", ExpMema},
      {"FILTER", u"FILTER(X>10,N)", Filter},
      {"BACKSET", u"BACKSET(X>10,N)", BackSet},
      {"REF", u"REF(X,N)", [](const Input& in) { return Ref(in, false); }},
      {"REFANY", u"REFANY(X,N)", [](const Input& in) { return Ref(in, true); }},
      {"COUNT", u"COUNT(X>10,N)", [](const Input& in) { return Window(in, 0); }},
      {"ALL", u"ALL(X>10,N)", [](const Input& in) { return Window(in, 1); }},
      {"ANY", u"ANY(X>10,N)", [](const Input& in) { return Window(in, 2); }},
      {"BARSCOUNT", u"BARSCOUNT(X)", BarsCount},
      {"BARSLAST", u"BARSLAST(X>10)", BarsLast},
      {"BARSSINCE", u"BARSSINCE(X>10)", BarsSince},
      {"CROSS", u"CROSS(X,Y)", Cross},
      {"LONGCROSS", u"LONGCROSS(X,Y,N)", LongCross},
      {"TOPRANGE", u"TOPRANGE(X)", [](const Input& in) { return Range(in, true); }},
      {"LOWRANGE", u"LOWRANGE(X)", [](const Input& in) { return Range(in, false); }},
      {"AVEDEV", u"AVEDEV(X,N)", [](const Input& in) { return Statistic(in, Stat::AveDev); }},
      {"DEVSQ", u"DEVSQ(X,N)", [](const Input& in) { return Statistic(in, Stat::DevSq); }},
      {"VARP", u"VARP(X,N)", [](const Input& in) { return Statistic(in, Stat::VarP); }},
      {"VAR", u"VAR(X,N)", [](const Input& in) { return Statistic(in, Stat::Var); }},
      {"STDP", u"STDP(X,N)", [](const Input& in) { return Statistic(in, Stat::StdP); }},
      {"STD", u"STD(X,N)", [](const Input& in) { return Statistic(in, Stat::Std); }},
      {"STDDEV", u"STDDEV(X,N)", [](const Input& in) { return Statistic(in, Stat::StdDev); }},
      {"FORCAST", u"FORCAST(X,N)", [](const Input& in) { return Statistic(in, Stat::Forcast); }},
      {"SLOPE", u"SLOPE(X,N)", [](const Input& in) { return Statistic(in, Stat::Slope); }},
  };
}

// The parameter is RandomFixture's constantN.
class SeriesBuiltins : public ::testing::TestWithParam<bool> {};

TEST_P(SeriesBuiltins, MatchPlainImplementations) {
  const bool constantN = GetParam();
  for (unsigned seed : {1u, 2u, 3u}) {
    Fixture f = RandomFixture(seed, constantN);
    for (const SeriesCase& c : Cases()) {
      auto result = RunSource(kPrelude + (u"R: " + c.call + u";"), f.series);
      // Stops the test here, because the next line dereferences the result.
      ASSERT_TRUE(result && !result->GetHasError()) << c.name;
      EXPECT_TRUE(SameValues(LineValues(*result, 0), c.naive(f.input), 1e-7)) << c.name << " seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PeriodCounts, SeriesBuiltins, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Constant" : "Changing"; });

// Single points worth stating on their own.
struct Point {
  const char* what;
  std::vector<double> closes;
  std::u16string formula;
  // One entry per close: SameValues fails when the lengths differ.
  Values expected;
};

TEST(SeriesBuiltins, StatedPoints) {
  const auto none = std::nullopt;
  const Point points[] = {
      {"MA waits for N bars", {1, 2, 3, 4, 5}, u"R: MA(CLOSE(),5);", {none, none, none, none, 3}},
      {"MA(X,0) never", {1, 2, 3}, u"R: MA(CLOSE(),0);", {none, none, none}},
      {"SUM(X,0) is cumulative", {1, 2, 3}, u"R: SUM(CLOSE(),0);", {1, 3, 6}},
      {"SUMANY sums the bars there are", {1, 2, 3}, u"R: SUMANY(CLOSE(),5);", {1, 3, 6}},
      {"SMA answers 0 first, then seeds with X", {10, 20}, u"R: SMA(CLOSE(),2,1);", {0, 15}},
      {"REF(X,0) waits for bar 1", {1, 2, 3}, u"R: REF(CLOSE(),0);", {none, 2, 3}},
      {"REFANY before the history reads bar 0", {7, 8, 9}, u"R: REFANY(CLOSE(),5);", {7, 7, 7}},
      {"LLVBARS: the current bar wins a tie", {3, 1, 2, 1}, u"R: LLVBARS(CLOSE(),4);", {0, 0, 1, 0}},
      {"HHVBARS: the latest earlier maximum wins", {3, 5, 5}, u"R: HHVBARS(CLOSE(),3);", {0, 0, 1}},
      {"CROSS from below to equal", {1, 2}, u"R: CROSS(CLOSE(),2);", {none, 1}},
      {"LONGCROSS(A,B,1) is A >= B", {1, 3}, u"R: LONGCROSS(CLOSE(),2,1);", {none, 1}},
      {"BARSSINCE reacts to 1 only", {2, 2, 2}, u"R: BARSSINCE(CLOSE());", {0, 0, 0}},
      {"STDP of a constant is 0", {4, 4, 4}, u"R: STDP(CLOSE(),2);", {none, 0, 0}},
      {"STDDEV of a constant is none", {4, 4, 4}, u"R: STDDEV(CLOSE(),2);", {none, none, none}},
      {"EXPMEMA seeds with MA", {1, 2, 3, 4}, u"R: EXPMEMA(CLOSE(),3);", {none, none, 2, 3}},
      {"SLOPE over one bar divides 0 by 0", {1, 2}, u"R: SLOPE(CLOSE(),1);", {none, none}},
  };
  for (const Point& p : points) {
    tag_KLINE_STRUCT series = CloseSeries(p.closes);
    auto result = RunSource(p.formula, series);
    EXPECT_TRUE(SameValues(LineValues(*result, 0), p.expected)) << p.what;
  }
}

TEST(SeriesBuiltins, NegativeReferenceEndsTheRun) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  // One count is a signed literal and the other comes from a subtraction, so a negative value is
  // covered in both forms.
  for (const char16_t* formula : {u"R: REF(CLOSE(),-1);", u"R: REFANY(CLOSE(),0-2);"}) {
    auto result = RunSource(formula, series);
    ASSERT_TRUE(result->GetHasError());
    // Looks for the part of the message saying that the value must not be negative, and leaves the
    // rest of the text free.
    EXPECT_NE(ToUtf8(result->GetErrorText()).find("不能为负数"), std::string::npos) << ToUtf8(result->GetErrorText());
  }
}

}  // namespace
