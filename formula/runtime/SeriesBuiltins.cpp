// The reference functions (LLV to EXPMEMA) and the statistic functions. A function cannot
// read earlier bars from the stack, so every call site keeps one record per bar: its
// argument, its running result and its period count. Most results update the previous
// bar's result and rescan only when the period changed, the history is not valid or the
// extreme has just left the window.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "formula/runtime/BuiltinHandlers.h"

using machine::Arguments;
using machine::Records;
using machine::Result;
using machine::ToInt;

namespace {

using Record = tag_REFERENCE_VAR_STRUCT;

// The previous bar's result may carry on when it is valid and was made with the same
// period count (compared as given).
bool CarriesOn(const Record* records, int i, double n) {
  if (i <= 0) return false;
  const Record& prev = records[i - 1];
  return prev.ResultValid && prev.PeriodCountValid && prev.PeriodCount == n;
}

void RecordArgument(Record& record, const tag_MACHINE_CELL& x, const tag_MACHINE_CELL& n) {
  record.Argument = x.Number;
  record.ArgumentValid = true;
  record.PeriodCount = n.Number;
  record.PeriodCountValid = true;
}

// ---- LLV and HHV

void Extreme(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, bool lowest) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  const tag_MACHINE_CELL& nCell = args[1];
  Record* records = Records(run, in);
  const int i = run.Bar;
  Record& record = records[i];
  if (!x.Valid || !nCell.Valid) {
    record.Argument = x.Number;
    record.ArgumentValid = false;
    record.Result = x.Number;
    record.ResultValid = false;
    Result(run, in, x.Number, false);
    return;
  }
  const double value = x.Number;
  const int n = ToInt(nCell.Number);
  RecordArgument(record, x, nCell);
  auto better = [lowest](double a, double b) { return lowest ? std::min(a, b) : std::max(a, b); };
  double result;
  if (n >= 0 && i - n >= 0 && CarriesOn(records, i, nCell.Number)) {
    const double previous = records[i - 1].Result;
    if (n == 0) {
      result = better(previous, value);
    } else {
      const Record& leaving = records[i - n];
      const double left = leaving.ArgumentValid ? leaving.Argument : previous;
      double m = previous;
      if (std::fabs(previous - left) < 1e-6) {  // the extreme may have left the window
        m = lowest ? DBL_MAX : -DBL_MAX;
        for (int j = i - n + 1; j < i; ++j) {
          if (records[j].ArgumentValid) m = better(m, records[j].Argument);
        }
      }
      result = better(m, value);
    }
  } else {
    const int start = n == 0 ? 0 : std::max(0, i - n + 1);
    result = value;
    for (int j = start; j < i; ++j) {
      if (records[j].ArgumentValid) result = better(result, records[j].Argument);
    }
  }
  record.Result = result;
  record.ResultValid = true;
  Result(run, in, result, true);
}

// ---- LLVBARS and HHVBARS: the record's result is the bar index of the extreme.

void ExtremeBars(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, bool lowest) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  const tag_MACHINE_CELL& nCell = args[1];
  Record* records = Records(run, in);
  const int i = run.Bar;
  Record& record = records[i];
  if (!x.Valid || !nCell.Valid) {
    record.Argument = x.Number;
    record.ArgumentValid = lowest ? x.Valid : false;
    record.Result = x.Number;
    record.ResultValid = false;
    Result(run, in, x.Number, false);
    return;
  }
  const double value = x.Number;
  const int n = ToInt(nCell.Number);
  RecordArgument(record, x, nCell);
  // Ties: `atLeast` is lower-or-equal (higher-or-equal), `beyond` strictly lower (higher).
  auto atLeast = [lowest](double a, double b) { return lowest ? a <= b : a >= b; };
  auto beyond = [lowest](double a, double b) { return lowest ? a < b : a > b; };
  int index = i;
  bool incremental = false;
  if (n >= 0 && i - n >= 0 && CarriesOn(records, i, nCell.Number)) {
    const double stored = records[i - 1].Result;
    const int previous = stored >= 0 && stored < i ? static_cast<int>(stored) : -1;
    if (previous >= 0) {
      incremental = true;
      const double extreme = records[previous].Argument;
      if (n == 0) {
        index = atLeast(value, extreme) ? i : previous;
      } else {
        const Record& leaving = records[i - n];
        double m = extreme;
        index = previous;
        if (!leaving.ArgumentValid || std::fabs(extreme - leaving.Argument) < 1e-6) {
          m = lowest ? DBL_MAX : -DBL_MAX;
          index = i - n + 1;
          for (int j = i - n + 1; j < i; ++j) {
            if (records[j].ArgumentValid && atLeast(records[j].Argument, m)) {
              m = records[j].Argument;
              index = j;
            }
          }
        }
        if (beyond(value, m)) index = i;
      }
    }
  }
  if (!incremental) {
    const int start = n == 0 ? 0 : std::max(0, i - n + 1);
    double m = value;
    for (int j = start; j < i; ++j) {
      if (!records[j].ArgumentValid) continue;
      // The current bar wins ties for the lowest, an earlier bar for the highest.
      if (lowest ? records[j].Argument < m : records[j].Argument >= m) {
        m = records[j].Argument;
        index = j;
      }
    }
  }
  record.Result = index;
  record.ResultValid = true;
  Result(run, in, static_cast<double>(i - index), true);
}

// ---- SUM, MA and SUMANY: the record's result is the window sum.

// The window sum of SUM and MA at bar i (records[i] written); false when not valid. Inlined
// into its callers: MA runs at every bar of most screening formulas.
[[gnu::always_inline]] inline bool WindowSumAt(Record* records, int i, const tag_MACHINE_CELL& x,
                                               const tag_MACHINE_CELL& nCell, bool anyValid, double& sum) {
  Record& record = records[i];
  const int n = ToInt(nCell.Number);
  if (!x.Valid || !nCell.Valid || (!anyValid && i - n + 1 < 0)) {
    record.Argument = x.Number;
    record.ArgumentValid = x.Valid;
    record.Result = x.Number;
    record.ResultValid = false;
    sum = x.Number;
    return false;
  }
  RecordArgument(record, x, nCell);
  bool valid = true;
  if (n >= 0 && CarriesOn(records, i, nCell.Number)) {
    sum = records[i - 1].Result + x.Number;
    const bool slides = anyValid ? (n > 0 && i - n + 1 >= 1) : (n > 0 && i - n >= 0);
    if (slides && records[i - n].ArgumentValid) sum -= records[i - n].Argument;
  } else {
    const int start = n == 0 ? 0 : i - n + 1;
    sum = x.Number;
    for (int j = std::max(start, 0); j < i; ++j) {
      if (records[j].ArgumentValid) {
        sum += records[j].Argument;
      } else if (!anyValid) {
        valid = false;
        break;
      }
    }
  }
  record.Result = sum;
  record.ResultValid = valid;
  return valid;
}

[[gnu::always_inline]] inline bool WindowSum(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, bool anyValid,
                                             double& sum) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  return WindowSumAt(Records(run, in), run.Bar, args[0], args[1], anyValid, sum);
}

// MA's value at bar i from its window sum: the mean, false when it has none.
[[gnu::always_inline]] inline bool MeanOf(bool summed, double sum, const tag_MACHINE_CELL& nCell, double& mean) {
  const int n = ToInt(nCell.Number);
  if (!summed || n <= 0) {
    mean = sum;
    return false;
  }
  mean = sum / n;
  return std::isfinite(mean);
}

// MA on the call site: the mean, false when it has none.
[[gnu::always_inline]] inline bool Mean(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, double& mean) {
  double sum;
  const bool valid = WindowSum(run, in, false, sum);
  return MeanOf(valid, sum, Arguments(run, in)[1], mean);
}

// ---- MEMA, DMA, EMA

enum class Smoothing { Mema, Dma, Ema };

// The smoothed value y at bar i (records[i] written); false when it is not valid.
template <Smoothing kind>
[[gnu::always_inline]] inline bool SmoothAt(Record* records, int i, const tag_MACHINE_CELL& x,
                                            const tag_MACHINE_CELL& nCell, double& y) {
  Record& record = records[i];
  if (!x.Valid || !nCell.Valid) {
    record.Result = x.Number;
    record.ResultValid = false;
    y = x.Number;
    return false;
  }
  const double value = x.Number;
  y = value;
  bool valid = true;
  if (i > 0) {
    const Record& prev = records[i - 1];
    if constexpr (kind == Smoothing::Mema) {
      const double n = nCell.Number;
      if (n == 0) {
        y = prev.Result;
        valid = prev.ResultValid;
      } else if (!prev.ResultValid) {
        y = 0;
      } else {
        y = ((n - 1) * prev.Result + value) / n;
      }
    } else if constexpr (kind == Smoothing::Dma) {
      const double a = std::min(nCell.Number, 1.0);
      y = prev.ResultValid ? (1 - a) * prev.Result + a * value : 0.0;
    } else {
      const int n = ToInt(nCell.Number);
      if (prev.ResultValid && n - 1 >= 0) y = ((n - 1) * prev.Result + 2 * value) / (n + 1.0);
    }
  }
  valid = valid && std::isfinite(y);
  record.Result = y;
  record.ResultValid = valid;
  return valid;
}

template <Smoothing kind>
void Smooth(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  double y;
  const bool valid = SmoothAt<kind>(Records(run, in), run.Bar, args[0], args[1], y);
  Result(run, in, y, valid);
}

// ---- Statistics over the window of MA.

enum class Dispersion { AveDev, DevSq, VarP, Var, StdP, Std, StdDev };

void Disperse(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, Dispersion kind) {
  double mean;
  const bool meanValid = Mean(run, in, mean);
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const int n = ToInt(args[1].Number);
  if (!meanValid || n <= 0) {
    Result(run, in, mean, false);
    return;
  }
  const Record* records = Records(run, in);
  const int i = run.Bar;
  double sum = 0;
  bool whole = true;
  for (int k = i - n + 1; k <= i; ++k) {
    if (!records[k].ArgumentValid) {
      whole = false;
      break;
    }
    const double d = records[k].Argument - mean;
    sum += kind == Dispersion::AveDev ? std::fabs(d) : d * d;
  }
  const bool usable = whole && sum > 0;
  switch (kind) {
    case Dispersion::AveDev: Result(run, in, sum / n, usable); break;
    case Dispersion::DevSq: Result(run, in, sum, usable); break;
    case Dispersion::VarP: Result(run, in, sum / n, usable); break;
    case Dispersion::Var: Result(run, in, sum / (n - 1), usable); break;
    case Dispersion::StdP: Result(run, in, usable ? std::sqrt(sum / n) : 0.0, true); break;
    case Dispersion::Std: Result(run, in, usable ? std::pow(sum / (n - 1), 0.5) : 0.0, true); break;
    case Dispersion::StdDev: Result(run, in, std::sqrt(sum / n), usable); break;
  }
}

void Regression(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, bool slope) {
  double mean;
  const bool meanValid = Mean(run, in, mean);
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const int n = ToInt(args[1].Number);
  const int i = run.Bar;
  if (!meanValid || i <= 0 || i - n + 1 < 0) {
    Result(run, in, mean, false);
    return;
  }
  const Record* records = Records(run, in);
  const double N = n;
  double s = 0;
  for (int k = i - n + 1; k <= i; ++k) {
    if (!records[k].ArgumentValid) {
      Result(run, in, mean, false);
      return;
    }
    s += (k - (i - N + 1)) * records[k].Argument;
  }
  const double tBar = (N - 1) / 2;
  double t = 0;
  for (int k = 0; k < n; ++k) t += static_cast<double>(k) * k;
  const double b = (s - tBar * N * mean) / (t - tBar * tBar * N);  // N = 1 gives 0/0: not a value
  Result(run, in, slope ? b : mean - b * tBar + (N - 1) * b, true);
}

// The window of COUNT, ALL and ANY: from bar 0 for N = 0; none before N bars exist.
bool CountWindow(int i, int n, int& start) {
  if (i - n + 1 < 0) return false;
  start = n == 0 ? 0 : i - n + 1;
  return true;
}

// ALL and ANY: records this bar's argument and finds the window; false, with no value as
// the result, when the argument or the period has none or the window has not begun.
bool TruthWindow(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, Record*& records, int& start) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid && args[1].Valid;
  if (!records[i].ArgumentValid || !CountWindow(i, ToInt(args[1].Number), start)) {
    Result(run, in, x.Number, false);
    return false;
  }
  return true;
}

}  // namespace

namespace builtins {

VT_HANDLER(Llv) { Extreme(run, in, true); }
VT_HANDLER(Hhv) { Extreme(run, in, false); }
VT_HANDLER(LlvBars) { ExtremeBars(run, in, true); }
VT_HANDLER(HhvBars) { ExtremeBars(run, in, false); }

VT_HANDLER(TopRange) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  if (!x.Valid) {
    Result(run, in, x.Number, false);
    return;
  }
  int count = 0;
  for (int j = i - 1; j >= 0 && records[j].Argument < x.Number; --j) ++count;
  Result(run, in, count, true);
}

VT_HANDLER(LowRange) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  if (!x.Valid) {
    Result(run, in, x.Number, false);
    return;
  }
  int count = 0;
  for (int j = i - 1; j >= 0 && records[j].Argument > x.Number; --j) ++count;
  Result(run, in, count, true);
}

VT_HANDLER(Sum) {
  double sum;
  const bool valid = WindowSum(run, in, false, sum);
  Result(run, in, sum, valid);
}

VT_HANDLER(SumAny) {
  double sum;
  const bool valid = WindowSum(run, in, true, sum);
  Result(run, in, sum, valid);
}

VT_HANDLER(Ma) {
  double mean;
  const bool valid = Mean(run, in, mean);
  Result(run, in, mean, valid);
}

VT_HANDLER(Wma) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  Record* records = Records(run, in);
  const int i = run.Bar;
  if (!x.Valid || !args[1].Valid) {
    records[i].Argument = 0;
    records[i].ArgumentValid = false;
    Result(run, in, 0.0, false);
    return;
  }
  records[i].Argument = x.Number;
  records[i].ArgumentValid = true;
  const int n = ToInt(args[1].Number);
  if (n == 0 || i == 0 || i - n + 1 < 0) {
    Result(run, in, 0.0, false);
    return;
  }
  double sum = 0;
  for (int j = 1; j <= n; ++j) sum += j * records[i - n + j].Argument;
  Result(run, in, sum / (n * (n + 1.0) / 2), true);
}

VT_HANDLER(SumBars) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  const int a = ToInt(args[1].Number);
  if (!x.Valid || !args[1].Valid || a <= 0) {
    Result(run, in, x.Number, false);
    return;
  }
  double sum = 0;
  bool met = false;
  for (int j = i; j >= 0; --j) {
    if (!records[j].ArgumentValid) continue;
    met = true;
    sum += records[j].Argument;
    if (sum >= a) {
      Result(run, in, i - j + 1.0, true);
      return;
    }
  }
  (void)met;  // bar 0 passed without reaching A, or nothing valid met: no value
  Result(run, in, x.Number, false);
}

VT_HANDLER(Sma) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  Record* records = Records(run, in);
  const int i = run.Bar;
  Record& record = records[i];
  if (!x.Valid || !args[1].Valid || !args[2].Valid) {
    record.Result = x.Number;
    record.ResultValid = false;
    Result(run, in, x.Number, false);
    return;
  }
  if (i == 0) {
    // The first bar seeds the average with X but answers 0.
    record.Result = x.Number;
    record.ResultValid = true;
    Result(run, in, 0.0, true);
    return;
  }
  const Record& prev = records[i - 1];
  const int n = ToInt(args[1].Number);
  const double m = args[2].Number;
  double y;
  bool valid = true;
  if (n == 0) {
    y = prev.Result;
    valid = prev.ResultValid;
  } else if (!prev.ResultValid) {
    y = 0;
  } else {
    y = ((n - m) * prev.Result + x.Number * m) / n;
  }
  valid = valid && std::isfinite(y);
  record.Result = y;
  record.ResultValid = valid;
  Result(run, in, y, valid);
}

VT_HANDLER(Mema) { Smooth<Smoothing::Mema>(run, in); }
VT_HANDLER(Dma) { Smooth<Smoothing::Dma>(run, in); }
VT_HANDLER(Ema) { Smooth<Smoothing::Ema>(run, in); }

VT_HANDLER(ExpMema) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  Record* records = Records(run, in);
  const int i = run.Bar;
  if (!x.Valid || !args[1].Valid) {
    records[i].SecondResult = x.Number;
    records[i].SecondResultValid = false;
    Result(run, in, x.Number, false);
    return;
  }
  double y;
  bool valid;
  if (i > 0 && records[i - 1].SecondResultValid) {
    const int n = ToInt(args[1].Number);
    y = n - 1 < 0 ? x.Number : ((n - 1) * records[i - 1].SecondResult + 2 * x.Number) / (n + 1.0);
    valid = std::isfinite(y);
  } else {
    valid = Mean(run, in, y);  // seeded with the N-bar average
  }
  records[i].SecondResult = y;
  records[i].SecondResultValid = valid;
  Result(run, in, y, valid);
}

namespace {

// REF and REFANY: a negative period would read bars after the current one.
int ReferencePeriod(const tag_MACHINE_CELL& n, const char16_t* function) {
  const int periods = ToInt(n.Number);
  if (n.Valid && periods < 0) {
    throw CMachineException::Plain(u"运行时错误：%s()函数的引用周期不能为负数，拒绝运行！", function);
  }
  return periods;
}

}  // namespace

VT_HANDLER(Ref) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  const int n = ReferencePeriod(args[1], u"REF");
  Record* records = Records(run, in);
  const int i = run.Bar;
  if (!x.Valid || !args[1].Valid) {
    records[i].Argument = 0;
    records[i].ArgumentValid = false;
    Result(run, in, 0.0, false);
    return;
  }
  records[i].Argument = x.Number;
  records[i].ArgumentValid = true;
  if (i == 0 || i - n < 0) {
    Result(run, in, x.Number, false);
    return;
  }
  Result(run, in, records[i - n].Argument, records[i - n].ArgumentValid);
}

VT_HANDLER(RefAny) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  const int n = ReferencePeriod(args[1], u"REFANY");
  Record* records = Records(run, in);
  const int i = run.Bar;
  if (!x.Valid || !args[1].Valid) {
    records[i].Argument = 0;
    records[i].ArgumentValid = false;
    Result(run, in, 0.0, false);
    return;
  }
  records[i].Argument = x.Number;
  records[i].ArgumentValid = true;
  if (i == 0 || i - n < 0) {
    Result(run, in, records[0].Argument, true);
    return;
  }
  Result(run, in, records[i - n].Argument, true);
}

VT_HANDLER(Count) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& x = args[0];
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  int start;
  if (!CountWindow(i, ToInt(args[1].Number), start)) {
    Result(run, in, x.Number, false);
    return;
  }
  int count = 0;
  for (int j = start; j <= i; ++j) {
    if (!records[j].ArgumentValid) {
      Result(run, in, count, false);
      return;
    }
    if (ToInt(records[j].Argument) > 0) ++count;
  }
  Result(run, in, count, true);
}

VT_HANDLER(All) {
  Record* records;
  int start;
  if (!TruthWindow(run, in, records, start)) return;
  const int i = run.Bar;
  for (int j = start; j <= i; ++j) {
    if (!records[j].ArgumentValid) {
      Result(run, in, 1.0, false);
      return;
    }
    if (ToInt(records[j].Argument) == 0) {
      Result(run, in, 0.0, true);
      return;
    }
  }
  Result(run, in, 1.0, true);
}

VT_HANDLER(Any) {
  Record* records;
  int start;
  if (!TruthWindow(run, in, records, start)) return;
  const int i = run.Bar;
  bool any = false;
  for (int j = start; j <= i && !any; ++j) any = records[j].ArgumentValid && ToInt(records[j].Argument) != 0;
  Result(run, in, any ? 1.0 : 0.0, true);
}

VT_HANDLER(BarsCount) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  Record* records = Records(run, in);
  const int i = run.Bar;
  double count;
  if (x.Valid) {
    count = i > 0 && records[i - 1].ResultValid ? records[i - 1].Result + 1 : 1;
  } else {
    count = i > 0 ? records[i - 1].Result : 0;
  }
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  records[i].Result = count;
  records[i].ResultValid = true;
  Result(run, in, count, true);
}

// BARSLAST and BARSSINCE keep the bar they found (-1 for none) as their result, so that a
// bar looks at one record instead of the whole history; a history they did not write is
// scanned as it stands.
VT_HANDLER(BarsLast) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  int last = -1;
  if (x.Valid && x.Number > 0) {
    last = i;
  } else if (i > 0 && records[i - 1].ResultValid && records[i - 1].PeriodCountValid) {
    last = ToInt(records[i - 1].Result);
  } else {
    for (int j = i - 1; j >= 0 && last < 0; --j) {
      if (records[j].ArgumentValid && records[j].Argument > 0) last = j;
    }
  }
  records[i].Result = last;
  records[i].ResultValid = true;
  records[i].PeriodCountValid = true;  // marks the result as a found bar
  Result(run, in, i == 0 || last < 0 ? 0.0 : static_cast<double>(i - last), true);
}

VT_HANDLER(BarsSince) {
  const tag_MACHINE_CELL& x = *Arguments(run, in);
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = x.Number;
  records[i].ArgumentValid = x.Valid;
  auto holds = [&](int j) { return records[j].ArgumentValid && records[j].Argument == 1.0; };
  int first = -1;
  if (i > 0 && records[i - 1].ResultValid && records[i - 1].PeriodCountValid) {
    first = ToInt(records[i - 1].Result);
    if (first < 0 && holds(i - 1)) first = i - 1;
  } else {
    for (int j = 0; j < i && first < 0; ++j) {
      if (holds(j)) first = j;
    }
  }
  records[i].Result = first;
  records[i].ResultValid = true;
  records[i].PeriodCountValid = true;
  Result(run, in, first < 0 ? 0.0 : static_cast<double>(i - first), true);
}

}  // namespace builtins

namespace {

// CROSS at bar i (records[i] written): its value, false when it has none.
[[gnu::always_inline]] inline bool CrossAt(Record* records, int i, const tag_MACHINE_CELL& a,
                                           const tag_MACHINE_CELL& b, double& value) {
  records[i].Argument = a.Number;
  records[i].ArgumentValid = a.Valid;
  records[i].Result = b.Number;
  records[i].ResultValid = b.Valid;
  if (!a.Valid || !b.Valid || i == 0) {
    value = a.Number;
    return false;
  }
  const Record& prev = records[i - 1];
  const bool nowAbove = a.Number > b.Number || std::fabs(a.Number - b.Number) < 1e-6;
  const bool wasBelow = prev.Argument < prev.Result && std::fabs(prev.Argument - prev.Result) >= 1e-6;
  value = prev.ArgumentValid && prev.ResultValid && nowAbove && wasBelow ? 1.0 : 0.0;
  return true;
}

}  // namespace

namespace builtins {

VT_HANDLER(Cross) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  double value;
  const bool valid = CrossAt(Records(run, in), run.Bar, args[0], args[1], value);
  Result(run, in, value, valid);
}

VT_HANDLER(LongCross) {
  const tag_MACHINE_CELL* args = Arguments(run, in);
  const tag_MACHINE_CELL& a = args[0];
  const tag_MACHINE_CELL& b = args[1];
  Record* records = Records(run, in);
  const int i = run.Bar;
  records[i].Argument = a.Number;
  records[i].ArgumentValid = a.Valid;
  records[i].Result = b.Number;
  records[i].ResultValid = b.Valid;
  const int n = ToInt(args[2].Number);
  if (!a.Valid || !b.Valid || !args[2].Valid || i == 0 || i - n + 1 < 0) {
    Result(run, in, a.Number, false);
    return;
  }
  for (int j = std::max(i - n + 1, 0); j < i; ++j) {
    const Record& r = records[j];
    if (!r.ArgumentValid || !r.ResultValid || r.Argument >= r.Result) {
      Result(run, in, 0.0, true);
      return;
    }
  }
  Result(run, in, a.Number > b.Number || std::fabs(a.Number - b.Number) < 1e-6 ? 1.0 : 0.0, true);
}

VT_HANDLER(AveDev) { Disperse(run, in, Dispersion::AveDev); }
VT_HANDLER(DevSq) { Disperse(run, in, Dispersion::DevSq); }
VT_HANDLER(VarP) { Disperse(run, in, Dispersion::VarP); }
VT_HANDLER(Var) { Disperse(run, in, Dispersion::Var); }
VT_HANDLER(StdP) { Disperse(run, in, Dispersion::StdP); }
VT_HANDLER(Std) { Disperse(run, in, Dispersion::Std); }
VT_HANDLER(StdDev) { Disperse(run, in, Dispersion::StdDev); }
VT_HANDLER(Forcast) { Regression(run, in, false); }
VT_HANDLER(Slope) { Regression(run, in, true); }

// ---- A call site over a run's bars at once (FormulaRunner's column runs)

namespace {

// Each bar sets the argument cells and runs the handler itself, so that records and values
// are those of a run bar by bar; with the handler known here it is inlined into the loop.
template <class Handler>
void SiteLoop(Handler handler, tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const double* const* args,
              const uint8_t* const* valid, double* out, uint8_t* outValid, int bars) {
  const int count = in.ArgumentCount;
  for (int i = 0; i < bars; ++i) {
    run.Bar = i;
    for (int k = 0; k < count; ++k) {
      run.Cells[k].Number = args[k][i];
      run.Cells[k].Valid = valid[k][i] != 0;
      run.Cells[k].Name = nullptr;
    }
    run.Depth = count;
    handler(run, in);
    out[i] = run.Cells[0].Number;
    outValid[i] = run.Cells[0].Valid;
  }
}

// MA over bars [0, bars) of a run from bar 0 with the same valid period at every bar (n >= 1
// as an int): WindowSumAt and MeanOf bar after bar, with what they read of the previous
// record kept in registers. In such a run the previous record's result carries on exactly
// when it is valid (it was written with this period), and the leaving bar's record holds
// that bar's argument. `out` may be `x`'s column, so earlier arguments are read from the
// records.
void MaConstantPeriod(Record* records, const double* x, const uint8_t* xValid, double period, double* out,
                      uint8_t* outValid, int bars) {
  const int n = ToInt(period);
  bool previousValid = false;
  double previous = 0;
  for (int i = 0; i < bars; ++i) {
    Record& record = records[i];
    const double value = x[i];
    if (xValid[i] == 0 || i - n + 1 < 0) {
      record.Argument = value;
      record.ArgumentValid = xValid[i] != 0;
      record.Result = value;
      record.ResultValid = false;
      previousValid = false;
      out[i] = value;
      outValid[i] = 0;
      continue;
    }
    record.Argument = value;
    record.ArgumentValid = true;
    record.PeriodCount = period;
    record.PeriodCountValid = true;
    double sum;
    bool summed = true;
    if (previousValid) {  // i > 0 here: bar 0 leaves it false
      sum = previous + value;
      if (i - n >= 0 && records[i - n].ArgumentValid) sum -= records[i - n].Argument;
    } else {
      sum = value;
      for (int j = std::max(i - n + 1, 0); j < i; ++j) {
        if (records[j].ArgumentValid) {
          sum += records[j].Argument;
        } else {
          summed = false;
          break;
        }
      }
    }
    record.Result = sum;
    record.ResultValid = summed;
    previous = sum;
    previousValid = summed;
    const double mean = summed ? sum / n : sum;
    out[i] = mean;
    outValid[i] = summed && std::isfinite(mean);
  }
}

// CROSS over bars [0, bars) of a run from bar 0: CrossAt bar after bar, with the previous
// bar's record (written by this loop) kept in registers. `out` may be the first argument's
// column: each bar's arguments are read before its value is written.
void CrossColumns(Record* records, const double* const* args, const uint8_t* const* valid, double* out,
                  uint8_t* outValid, int bars) {
  double previousA = 0, previousB = 0;
  bool previousValid = false;  // both arguments valid at the previous bar
  for (int i = 0; i < bars; ++i) {
    const double a = args[0][i];
    const double b = args[1][i];
    const bool aValid = valid[0][i] != 0;
    const bool bValid = valid[1][i] != 0;
    Record& record = records[i];
    record.Argument = a;
    record.ArgumentValid = aValid;
    record.Result = b;
    record.ResultValid = bValid;
    // Without branches: whether a line is above the other changes at random bars.
    const bool nowAbove = (a > b) | (std::fabs(a - b) < 1e-6);
    const bool wasBelow = (previousA < previousB) & (std::fabs(previousA - previousB) >= 1e-6);
    const bool has = aValid & bValid & (i != 0);
    const double value = static_cast<double>(previousValid & nowAbove & wasBelow);
    out[i] = has ? value : a;
    outValid[i] = static_cast<uint8_t>(has);
    previousA = a;
    previousB = b;
    previousValid = aValid & bValid;
  }
}

}  // namespace

bool MaColumns(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const double* x, const uint8_t* xValid,
               double period, double* out, uint8_t* outValid, int bars) {
  if (!machine::Finite(period) || ToInt(period) < 1) return false;
  MaConstantPeriod(Records(run, in), x, xValid, period, out, outValid, bars);
  run.Bar = bars - 1;
  return true;
}

bool ColumnSafe(BuiltinHandler handler) {
  for (BuiltinHandler safe : {&Ma, &Ema, &Sma, &Cross, &Sum, &Hhv, &Llv, &Abs, &Max, &Min}) {
    if (handler == safe) return true;
  }
  return false;
}

void RunSiteColumns(tag_MACHINE_RUN& run, const tag_DECODED_INSTRUCTION& in, const double* const* args,
                    const uint8_t* const* valid, double* out, uint8_t* outValid, int bars) {
  // MA, EMA and CROSS run their handlers' own steps on cells in registers; the value's
  // validity is Result's.
  // Only these three have reference sites: their records are looked up in their branches.
  auto loop = [&](auto step) {
    for (int i = 0; i < bars; ++i) {
      const tag_MACHINE_CELL a{args[0][i], nullptr, valid[0][i] != 0};
      const tag_MACHINE_CELL b{args[1][i], nullptr, valid[1][i] != 0};
      double value;
      const bool ok = step(i, a, b, value);
      out[i] = value;
      outValid[i] = ok && machine::Finite(value);
    }
    run.Bar = bars - 1;
  };
  if (in.Handler == &Ma) {
    Record* const records = Records(run, in);
    return loop([records](int i, const tag_MACHINE_CELL& x, const tag_MACHINE_CELL& n, double& mean) {
      double sum;
      const bool summed = WindowSumAt(records, i, x, n, false, sum);
      return MeanOf(summed, sum, n, mean);
    });
  }
  if (in.Handler == &Ema) {
    Record* const records = Records(run, in);
    return loop([records](int i, const tag_MACHINE_CELL& x, const tag_MACHINE_CELL& n, double& y) {
      return SmoothAt<Smoothing::Ema>(records, i, x, n, y);
    });
  }
  if (in.Handler == &Cross) {
    CrossColumns(Records(run, in), args, valid, out, outValid, bars);
    run.Bar = bars - 1;
    return;
  }
  SiteLoop(in.Handler, run, in, args, valid, out, outValid, bars);
}

}  // namespace builtins
