// Block runs: the operations on one block of bars (BlockRun.cpp runs them in the order of
// the plan). Each applies the rules of the machine's loop and of the built-in's handler to
// every bar, the numbers that invalid values carry on included, so that a run by blocks
// gives the loop's lines bit for bit. Internal to the runtime.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "formula/runtime/BlockPlan.h"
#include "formula/runtime/MachineState.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blockrun {

constexpr int kBlock = 128;

using machine::Finite;
using machine::IsTrue;
using machine::ToInt;

// A value's block: its numbers and validity flags.
struct Block {
  double* x;
  uint8_t* v;
};

// c ? a : b by masks: the compiler turns a plain choice between two doubles into a branch,
// which guesses wrong half the time where the choice follows the market (BARSLAST's bars
// since a signal are 0 on every other bar).
inline double Pick(bool c, double a, double b) {
  uint64_t x, y;
  std::memcpy(&x, &a, sizeof(x));
  std::memcpy(&y, &b, sizeof(y));
  const uint64_t mask = 0 - static_cast<uint64_t>(c);
  const uint64_t z = (x & mask) | (y & ~mask);
  double r;
  std::memcpy(&r, &z, sizeof(r));
  return r;
}

// What an operation carries from bar to bar, and its periods taken apart once.
struct OpState {
  double prev = 0;  // smoothers: the previous result; windows: the previous sum or extreme
  bool prevValid = false;
  double prevB = 0;  // CROSS: the previous second argument
  int last = -1;     // BARSLAST: the bar found
  bool periodValid = false;
  int n = 0;
  double period = 0;
  double third = 0;  // SMA's M
  bool thirdValid = false;
};

// ---- A value's earlier bars, as the windows read them: only where valid.

// Get(k, value): bar k's value, true where it has one.
struct ArrayHistory {
  double* x;
  uint8_t* v;
  bool Get(int k, double& value) const {
    value = x[k];
    return v[k] != 0;
  }
};

// A bar field's history is the bars.
struct FieldHistory {
  const unsigned char* field;  // the first bar's field
  bool Get(int k, double& value) const {
    float f;
    std::memcpy(&f, field + static_cast<size_t>(k) * sizeof(tag_KLINE_STRUCT::KLBaseType), sizeof(f));
    value = f;
    return Finite(f);
  }
};

// Keeps a block of a value as its history: a window reads only the valid bars.
inline void KeepHistory(const Block& x, const ArrayHistory& history, int i0, int m) {
  std::memcpy(history.x + i0, x.x, static_cast<size_t>(m) * sizeof(double));
  std::memcpy(history.v + i0, x.v, static_cast<size_t>(m));
}

// ---- Each bar from its own arguments. These run over the whole block, whatever its length:
// numbers past the series' end are never read, and loops of a fixed count over arguments
// declared not to overlap (restrict on parameters: the compiler keeps that through
// inlining, not on locals) are what the compiler turns into vector instructions.

// The flags of an arithmetic result: both arguments valid and the value finite. The
// compiler does not turn a loop from doubles to bytes into vector instructions, so the
// SSE2 that every x86-64 has is asked for by name: sixteen values a round.
inline void FlagsOfResult(const double* __restrict z, const uint8_t* __restrict xv, const uint8_t* __restrict yv,
                          uint8_t* __restrict zv) {
#if defined(__SSE2__)
  static_assert(kBlock % 16 == 0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d largest = _mm_set1_pd(DBL_MAX);
  const __m128i one = _mm_set1_epi8(1);
  for (int j = 0; j < kBlock; j += 16) {
    __m128i quarters[4];
    for (int q = 0; q < 4; ++q) {
      // All ones in a lane where the value is finite (NaN compares false).
      const __m128d low = _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(z + j + 4 * q), magnitude), largest);
      const __m128d high = _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(z + j + 4 * q + 2), magnitude), largest);
      quarters[q] = _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    const __m128i finite = _mm_packs_epi16(_mm_packs_epi32(quarters[0], quarters[1]),
                                           _mm_packs_epi32(quarters[2], quarters[3]));
    const __m128i both = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xv + j)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(yv + j)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(zv + j), _mm_and_si128(_mm_and_si128(finite, one), both));
  }
#else
  for (int j = 0; j < kBlock; ++j) zv[j] = static_cast<uint8_t>(xv[j] & yv[j] & static_cast<uint8_t>(Finite(z[j])));
#endif
}

inline void BothFlags(const uint8_t* __restrict xv, const uint8_t* __restrict yv, uint8_t* __restrict zv) {
  for (int j = 0; j < kBlock; ++j) zv[j] = static_cast<uint8_t>(xv[j] & yv[j]);
}

template <class F>
void ValuesOf(const double* __restrict x, const double* __restrict y, double* __restrict z, F f) {
  for (int j = 0; j < kBlock; ++j) z[j] = f(x[j], y[j]);
}

template <class F>
void Arithmetic(const Block& a, const Block& b, const Block& out, F f) {
  ValuesOf(a.x, b.x, out.x, f);
  FlagsOfResult(out.x, a.v, b.v, out.v);
}

// Division: a divisor within 1e-6 of zero gives 0, not an invalid value. The quotient is
// worked out either way and the choice made by masks, two bars a round: the compiler keeps
// a scalar division behind a branch, as it may not divide where the code does not.
inline void DivideValues(const double* __restrict x, const double* __restrict y, double* __restrict z) {
#if defined(__SSE2__)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d tiny = _mm_set1_pd(1e-6);
  for (int j = 0; j < kBlock; j += 2) {
    const __m128d q = _mm_loadu_pd(y + j);
    const __m128d nearZero = _mm_cmplt_pd(_mm_and_pd(q, magnitude), tiny);
    _mm_storeu_pd(z + j, _mm_andnot_pd(nearZero, _mm_div_pd(_mm_loadu_pd(x + j), q)));
  }
#else
  for (int j = 0; j < kBlock; ++j) {
    const double quotient = x[j] / y[j];
    z[j] = std::fabs(y[j]) < 1e-6 ? 0.0 : quotient;
  }
#endif
}

inline void Divide(const Block& a, const Block& b, const Block& out) {
  DivideValues(a.x, b.x, out.x);
  FlagsOfResult(out.x, a.v, b.v, out.v);
}

template <class F>
void Comparison(const Block& a, const Block& b, const Block& out, F f) {
  ValuesOf(a.x, b.x, out.x, [f](double p, double q) { return f(p, q) ? 1.0 : 0.0; });
  BothFlags(a.v, b.v, out.v);
}

// OR: valid when either side is; true when a valid side is above 0.
inline void Or(const double* __restrict x, const uint8_t* __restrict xv, const double* __restrict y,
               const uint8_t* __restrict yv, double* __restrict z, uint8_t* __restrict zv) {
  for (int j = 0; j < kBlock; ++j) {
    z[j] = static_cast<double>((yv[j] & (y[j] > 0)) | (xv[j] & (x[j] > 0)));
    zv[j] = static_cast<uint8_t>(xv[j] | yv[j]);
  }
}

// NOT: an invalid value stays as it is.
inline void Not(const double* __restrict x, const uint8_t* __restrict xv, double* __restrict z,
                uint8_t* __restrict zv) {
  for (int j = 0; j < kBlock; ++j) {
    const double flipped = IsTrue(x[j]) ? 0.0 : 1.0;
    z[j] = xv[j] != 0 ? flipped : x[j];
    zv[j] = xv[j];
  }
}

inline void AbsValues(const double* __restrict x, const uint8_t* __restrict xv, double* __restrict z) {
  for (int j = 0; j < kBlock; ++j) z[j] = xv[j] != 0 ? std::fabs(x[j]) : x[j];
}

inline void Abs(const Block& a, const Block& out) {
  AbsValues(a.x, a.v, out.x);
  FlagsOfResult(out.x, a.v, a.v, out.v);
}

// One argument of MAX or MIN into the extreme so far: valid arguments only.
inline void Extremum(const double* __restrict x, const uint8_t* __restrict xv, double* __restrict best, bool highest) {
  for (int j = 0; j < kBlock; ++j) {
    const bool beyond = highest ? x[j] > best[j] : x[j] < best[j];
    best[j] = ((xv[j] != 0) & beyond) ? x[j] : best[j];
  }
}

// A bar field: a float of every bar, valid where finite. Reads bars [i0, i0 + m) only.
inline void FieldValues(const unsigned char* __restrict field, double* __restrict z, uint8_t* __restrict zv, int m) {
  for (int j = 0; j < m; ++j) {
    float value;
    std::memcpy(&value, field + static_cast<size_t>(j) * sizeof(tag_KLINE_STRUCT::KLBaseType), sizeof(value));
    z[j] = value;
    zv[j] = Finite(value);
  }
}

inline void Field(const unsigned char* field, const Block& out, int m) { FieldValues(field, out.x, out.v, m); }

// ---- State from bar to bar, bars [i0, i0 + m). The state is kept in locals: a store to
// `out` might otherwise be the state's for all the compiler knows.

// MA and SUM: the window sum at bar i, carried from the previous bar when that bar summed
// a whole window with the same period.
template <class History>
void Window(OpState& s, const History& history, const Block& argument, const Block& result, int i0, int m, bool mean) {
  const History h = history;
  const Block x = argument, out = result;
  const int n = s.n;
  const bool periodValid = s.periodValid;
  double prev = s.prev;
  bool prevValid = s.prevValid;
  for (int j = 0; j < m; ++j) {
    // The common bar first: a whole window carried on, the bar leaving it subtracted
    // where it had a value (subtracting 0 leaves every sum as it is).
    const int i = i0 + j;
    if (periodValid && n > 0 && i - n >= 0 && prevValid && x.v[j] != 0) {
      double leaving;
      const double sum = (prev + x.x[j]) - (h.Get(i - n, leaving) ? leaving : 0.0);
      prev = sum;
      if (mean) {
        const double average = sum / n;
        out.x[j] = average;
        out.v[j] = Finite(average);
      } else {
        out.x[j] = sum;
        out.v[j] = Finite(sum);
      }
      continue;
    }
    const double value = x.x[j];
    if (x.v[j] == 0 || !periodValid || i - n + 1 < 0) {
      prevValid = false;
      out.x[j] = value;
      out.v[j] = 0;
      continue;
    }
    double sum;
    bool summed = true;
    if (n >= 0 && i > 0 && prevValid) {
      sum = prev + value;
      double leaving;
      if (n > 0 && i - n >= 0 && h.Get(i - n, leaving)) sum -= leaving;
    } else {
      const int start = n == 0 ? 0 : i - n + 1;
      sum = value;
      for (int k = std::max(start, 0); k < i; ++k) {
        double earlier;
        if (!h.Get(k, earlier)) {
          summed = false;
          break;
        }
        sum += earlier;
      }
    }
    prev = sum;
    prevValid = summed;
    if (mean) {
      const double average = sum / n;
      const bool has = summed && n > 0;
      out.x[j] = has ? average : sum;
      out.v[j] = has && Finite(average);
    } else {
      out.x[j] = sum;
      out.v[j] = summed && Finite(sum);
    }
  }
  s.prev = prev;
  s.prevValid = prevValid;
}

// Whether a window's block takes only the common step: a whole window carried on at every
// bar, every bar of the argument valid.
inline bool WholeWindows(const OpState& s, const Block& x, int i0, int m) {
  if (!s.periodValid || s.n <= 0 || i0 - s.n < 0 || !s.prevValid) return false;
  return std::find(x.v, x.v + m, uint8_t{0}) == x.v + m;
}

// One window's common step at bar i (as Window takes it).
template <class History>
inline void WindowStep(const History& h, int n, double& prev, double value, double& z, uint8_t& zv, int i,
                       bool mean) {
  double leaving;
  const double sum = (prev + value) - (h.Get(i - n, leaving) ? leaving : 0.0);
  prev = sum;
  const double result = mean ? sum / n : sum;
  z = result;
  zv = Finite(result);
}

// Two MA or SUM windows in one loop: each bar's sum waits on the one before, and the two
// chains overlap. Blocks where either leaves the common step run one after the other.
template <class History1, class History2>
void WindowPair(OpState& s1, const History1& history1, const Block& argument1, const Block& result1, bool mean1,
                OpState& s2, const History2& history2, const Block& argument2, const Block& result2, bool mean2,
                int i0, int m) {
  if (!WholeWindows(s1, argument1, i0, m) || !WholeWindows(s2, argument2, i0, m)) {
    Window(s1, history1, argument1, result1, i0, m, mean1);
    Window(s2, history2, argument2, result2, i0, m, mean2);
    return;
  }
  const History1 h1 = history1;
  const History2 h2 = history2;
  const Block x1 = argument1, out1 = result1, x2 = argument2, out2 = result2;
  const int n1 = s1.n, n2 = s2.n;
  double prev1 = s1.prev, prev2 = s2.prev;
  for (int j = 0; j < m; ++j) {
    WindowStep(h1, n1, prev1, x1.x[j], out1.x[j], out1.v[j], i0 + j, mean1);
    WindowStep(h2, n2, prev2, x2.x[j], out2.x[j], out2.v[j], i0 + j, mean2);
  }
  s1.prev = prev1;
  s2.prev = prev2;
}

// HHV and LLV: the extreme of the window, rescanned only when the previous extreme may have
// left it.
template <bool kLowest, class History>
void Extreme(OpState& s, const History& history, const Block& argument, const Block& result, int i0, int m) {
  const History h = history;
  const Block x = argument, out = result;
  auto better = [](double a, double b) { return kLowest ? std::min(a, b) : std::max(a, b); };
  const int n = s.n;
  const bool periodValid = s.periodValid;
  double prev = s.prev;
  bool prevValid = s.prevValid;
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    const double value = x.x[j];
    if (x.v[j] == 0 || !periodValid) {
      prev = value;
      prevValid = false;
      out.x[j] = value;
      out.v[j] = 0;
      continue;
    }
    double result;
    if (n >= 0 && i - n >= 0 && i > 0 && prevValid) {
      if (n == 0) {
        result = better(prev, value);
      } else {
        double left;
        if (!h.Get(i - n, left)) left = prev;
        double best = prev;
        if (std::fabs(prev - left) < 1e-6) {
          best = kLowest ? DBL_MAX : -DBL_MAX;
          for (int k = i - n + 1; k < i; ++k) {
            double earlier;
            const bool has = h.Get(k, earlier);
            best = has ? better(best, earlier) : best;
          }
        }
        result = better(best, value);
      }
    } else {
      const int start = n == 0 ? 0 : std::max(0, i - n + 1);
      result = value;
      for (int k = start; k < i; ++k) {
        double earlier;
        const bool has = h.Get(k, earlier);
        result = has ? better(result, earlier) : result;
      }
    }
    prev = result;
    prevValid = true;
    out.x[j] = result;
    out.v[j] = Finite(result);
  }
  s.prev = prev;
  s.prevValid = prevValid;
}

// A block of values where `taken`, else 0: two bars a round, each flag widened to a lane.
inline void TakenOrZero(const uint8_t* __restrict taken, const double* __restrict x, double* __restrict z) {
#if defined(__SSE2__)
  for (int j = 0; j < kBlock; j += 2) {
    uint16_t pair;
    std::memcpy(&pair, taken + j, sizeof(pair));
    __m128i wide = _mm_cvtsi32_si128(pair);
    wide = _mm_unpacklo_epi8(wide, wide);
    wide = _mm_unpacklo_epi16(wide, wide);
    wide = _mm_unpacklo_epi32(wide, wide);
    const __m128d lanes = _mm_castsi128_pd(_mm_cmpgt_epi32(wide, _mm_setzero_si128()));
    _mm_storeu_pd(z + j, _mm_and_pd(lanes, _mm_loadu_pd(x + j)));
  }
#else
  for (int j = 0; j < kBlock; ++j) z[j] = taken[j] != 0 ? x[j] : 0.0;
#endif
}

// A whole block of REF by one period from a kept history (`x`, `v`: the bars that far
// back): the earlier value where both it and the bar have one, else 0; valid where both
// have one and it is finite.
inline void EarlierBlock(const uint8_t* __restrict has, const double* __restrict x, const uint8_t* __restrict v,
                         double* __restrict z, uint8_t* __restrict zv) {
  uint8_t both[kBlock];
  for (int j = 0; j < kBlock; ++j) both[j] = static_cast<uint8_t>(has[j] & v[j]);
  TakenOrZero(both, x, z);
  FlagsOfResult(x, has, v, zv);
}

// REF with its period by bar (`period`; `constantPeriod`: one for the whole run), the earlier
// bars read from `h`; a REF of its own history (`own`) records it here. False at a bar whose valid period is negative: the loop
// refuses it there.
template <class History>
bool Reference(const History& history, double* ownX, uint8_t* ownV, const Block& argument, const Block& periods,
               const Block& result, int i0, int m, bool constantPeriod) {
  // Copies the stores to `out` cannot change, kept in registers.
  const History h = history;
  const Block x = argument, period = periods, out = result;
  if (ownX == nullptr && i0 > 0 && period.v[0] != 0 && ToInt(period.x[0]) >= 1 && ToInt(period.x[0]) <= i0 &&
      (constantPeriod ||
       (std::equal(period.x + 1, period.x + m, period.x) && std::equal(period.v + 1, period.v + m, period.v)))) {
    // One period N >= 1 over the whole block, past the first N bars: each bar's value is the
    // one N bars before, where it had one (else 0), and only where the bar has its own.
    const int n = ToInt(period.x[0]);
    if constexpr (std::is_same_v<History, ArrayHistory>) {
      if (m == kBlock) {
        EarlierBlock(x.v, h.x + (i0 - n), h.v + (i0 - n), out.x, out.v);
        return true;
      }
    }
    for (int j = 0; j < m; ++j) {
      double earlier;
      const bool had = h.Get(i0 + j - n, earlier);
      const double back = had ? earlier : 0.0;
      const bool has = x.v[j] != 0;
      out.x[j] = has ? back : 0.0;
      out.v[j] = has & had & Finite(back);
    }
    return true;
  }
  bool refused = false;
  for (int j = 0; j < m; ++j) refused |= (period.v[j] != 0) & (ToInt(period.x[j]) < 0);
  if (ownX == nullptr && !refused) {
    // Periods by bar (BARSLAST's, say), none negative: every bar by the same steps without
    // branches, as the bars since a signal change at random. The bar looked at is always
    // one of 0 to i, whether its value is taken or not.
    for (int j = 0; j < m; ++j) {
      const int i = i0 + j;
      const bool periodValid = period.v[j] != 0;
      const int n = periodValid ? ToInt(period.x[j]) : 0;
      const double value = x.x[j];
      const bool has = (x.v[j] != 0) & periodValid;
      const bool reaches = (i != 0) & (i - n >= 0);
      double earlier;
      const bool had = h.Get(reaches ? i - n : 0, earlier);
      const double back = Pick(had, earlier, 0.0);  // a bar without a value was recorded as 0
      const bool own = (n == 0) | !reaches;          // this bar's own value
      out.x[j] = Pick(has, Pick(own, value, back), 0.0);
      const bool finite = (n == 0) ? Finite(value) : had & Finite(back);
      out.v[j] = has & reaches & finite;
    }
    return true;
  }
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    const bool periodValid = period.v[j] != 0;
    const int n = ToInt(period.x[j]);
    if (periodValid && n < 0) return false;
    const double value = x.x[j];
    const bool has = x.v[j] != 0 && periodValid;
    if (ownX != nullptr) {
      ownX[i] = has ? value : 0.0;
      ownV[i] = has;
    }
    if (!has) {
      out.x[j] = 0;
      out.v[j] = 0;
    } else if (i == 0 || i - n < 0) {
      out.x[j] = value;
      out.v[j] = 0;
    } else if (n == 0) {  // this bar's own
      out.x[j] = value;
      out.v[j] = Finite(value);
    } else {
      // A bar without a value was recorded as 0.
      double earlier;
      const bool valid = h.Get(i - n, earlier);
      const double back = valid ? earlier : 0.0;
      out.x[j] = back;
      out.v[j] = valid && Finite(back);
    }
  }
  return true;
}

// REF by a count of bars that is valid and whole at every bar, from 0 up to the bar itself
// (BARSLAST's), the earlier bars read from the argument's own history: the bar looked at is
// always one of 0 to i, and the count needs no taking apart. The same values as Reference:
// a count of 0 looks at the bar's own value and validity, which its history holds (bar 0's
// count is 0), so every bar is the one looked at, taken where both it and the bar have a
// value (else 0), and valid past bar 0 where finite.
template <class History>
void ReferenceBack(const History& history, const uint8_t* __restrict xv, const double* __restrict count,
                   double* __restrict z, uint8_t* __restrict zv, int i0, int m) {
  const History h = history;
  if constexpr (std::is_same_v<History, FieldHistory>) {
    if (m == kBlock) {
      // A whole block from the bars: only the reads of the bars looked at go one by one;
      // the bars' numbers are finite where they have a value, so the value is taken where
      // the bar has one and the number read is finite, and so valid past bar 0.
      int32_t at[kBlock];
      for (int j = 0; j < kBlock; ++j) at[j] = i0 + j - static_cast<int>(count[j]);
      float read[kBlock];
      for (int j = 0; j < kBlock; ++j) {
        std::memcpy(read + j, h.field + static_cast<size_t>(at[j]) * sizeof(tag_KLINE_STRUCT::KLBaseType),
                    sizeof(float));
      }
      double earlier[kBlock];
      for (int j = 0; j < kBlock; ++j) earlier[j] = read[j];
      FlagsOfResult(earlier, xv, xv, zv);
      TakenOrZero(zv, earlier, z);
      zv[0] = static_cast<uint8_t>(zv[0] & (i0 != 0));
      return;
    }
  }
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    double earlier;
    const bool had = h.Get(i - static_cast<int>(count[j]), earlier);
    const bool both = (xv[j] != 0) & had;
    z[j] = Pick(both, earlier, 0.0);
    zv[j] = both & (i != 0) & Finite(earlier);
  }
}

// CROSS at one bar from the bar before: valid where both arguments are and past bar 0; 1
// where the first was strictly below the second (both valid) and is now above or level.
// Without branches: whether a line is above the other changes at random bars.
inline void CrossStep(double prevA, double prevB, bool prevValid, double av, double bv, bool has, bool notFirst,
                      double& z, uint8_t& zv) {
  const bool nowAbove = (av > bv) | (std::fabs(av - bv) < 1e-6);
  const bool wasBelow = (prevA < prevB) & (std::fabs(prevA - prevB) >= 1e-6);
  const bool valid = has & notFirst;
  z = valid ? static_cast<double>(prevValid & nowAbove & wasBelow) : av;
  zv = valid;
}

// The pointers come in apart (restrict) so that the loop keeps them in registers: a store
// through `z` might otherwise be a change to a Block for all the compiler knows. Past the
// block's first bar the bar before is in the block, so no bar waits on another, and two
// bars go through each round of vector instructions (the comparisons are the scalar ones':
// false where either side is NaN).
inline void CrossValues(OpState& s, const double* __restrict x, const uint8_t* __restrict xv,
                        const double* __restrict y, const uint8_t* __restrict yv, double* __restrict z,
                        uint8_t* __restrict zv, int i0, int m) {
  if (m <= 0) return;
  uint8_t both[kBlock];
  for (int j = 0; j < kBlock; ++j) both[j] = static_cast<uint8_t>(xv[j] & yv[j]);
  CrossStep(s.prev, s.prevB, s.prevValid, x[0], y[0], both[0] != 0, i0 != 0, z[0], zv[0]);
  int j = 1;
#if defined(__SSE2__)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m128d tiny = _mm_set1_pd(1e-6);
  const __m128d one = _mm_set1_pd(1.0);
  // Two flags as two lanes of all ones or zeros.
  const auto lanes = [](const uint8_t* f) {
    uint16_t pair;
    std::memcpy(&pair, f, sizeof(pair));
    __m128i wide = _mm_cvtsi32_si128(pair);
    wide = _mm_unpacklo_epi8(wide, wide);
    wide = _mm_unpacklo_epi16(wide, wide);
    wide = _mm_unpacklo_epi32(wide, wide);
    return _mm_castsi128_pd(_mm_cmpgt_epi32(wide, _mm_setzero_si128()));
  };
  for (; j + 1 < m; j += 2) {
    const __m128d av = _mm_loadu_pd(x + j), bv = _mm_loadu_pd(y + j);
    const __m128d pa = _mm_loadu_pd(x + j - 1), pb = _mm_loadu_pd(y + j - 1);
    const __m128d nowAbove =
        _mm_or_pd(_mm_cmpgt_pd(av, bv), _mm_cmplt_pd(_mm_and_pd(_mm_sub_pd(av, bv), magnitude), tiny));
    const __m128d wasBelow =
        _mm_and_pd(_mm_cmplt_pd(pa, pb), _mm_cmpge_pd(_mm_and_pd(_mm_sub_pd(pa, pb), magnitude), tiny));
    const __m128d valid = lanes(both + j);
    const __m128d crossed = _mm_and_pd(_mm_and_pd(lanes(both + j - 1), nowAbove), _mm_and_pd(wasBelow, one));
    _mm_storeu_pd(z + j, _mm_or_pd(_mm_and_pd(valid, crossed), _mm_andnot_pd(valid, av)));
  }
  std::memcpy(zv + 1, both + 1, static_cast<size_t>(j - 1));
#endif
  for (; j < m; ++j) CrossStep(x[j - 1], y[j - 1], both[j - 1] != 0, x[j], y[j], both[j] != 0, true, z[j], zv[j]);
  s.prev = x[m - 1];
  s.prevB = y[m - 1];
  s.prevValid = both[m - 1] != 0;
}

inline void Cross(OpState& s, const Block& a, const Block& b, const Block& out, int i0, int m) {
  CrossValues(s, a.x, a.v, b.x, b.v, out.x, out.v, i0, m);
}

// BARSLAST: bars since the argument was last valid and above 0 (0 before it ever was, and
// at bar 0). The bar found is carried without branches (signals come at random bars), and
// a bar before any counts from itself.
inline void BarsLastValues(OpState& s, const double* __restrict x, const uint8_t* __restrict xv, double* __restrict z,
                           uint8_t* __restrict zv, int i0, int m) {
#if defined(__SSE2__)
  // The bar found plus one (0: none yet) is the running maximum of (bar + 1 where the
  // signal is, else 0): four bars a round, a maximum over the lanes taken in two shifts, so
  // only the carry from the round before waits on it. A bar without a signal yet counts 0;
  // bar 0 counts 0 either way.
  static_assert(kBlock % 4 == 0);
  const auto larger = [](__m128i a, __m128i b) {
    const __m128i above = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(above, a), _mm_andnot_si128(above, b));
  };
  int32_t found[kBlock];
  const __m128d zero = _mm_setzero_pd();
  __m128i carry = _mm_set1_epi32(s.last + 1);
  __m128i next = _mm_setr_epi32(i0 + 1, i0 + 2, i0 + 3, i0 + 4);
  const __m128i four = _mm_set1_epi32(4);
  for (int j = 0; j < kBlock; j += 4, next = _mm_add_epi32(next, four)) {
    const __m128d low = _mm_cmpgt_pd(_mm_loadu_pd(x + j), zero);
    const __m128d high = _mm_cmpgt_pd(_mm_loadu_pd(x + j + 2), zero);
    const __m128i above = _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
    int32_t flags;
    std::memcpy(&flags, xv + j, sizeof(flags));
    __m128i valid = _mm_cvtsi32_si128(flags);
    valid = _mm_unpacklo_epi16(_mm_unpacklo_epi8(valid, valid), _mm_unpacklo_epi8(valid, valid));
    valid = _mm_cmpgt_epi32(valid, _mm_setzero_si128());
    __m128i at = _mm_and_si128(_mm_and_si128(above, valid), next);
    at = larger(at, _mm_slli_si128(at, 4));
    at = larger(at, _mm_slli_si128(at, 8));
    carry = larger(at, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(found + j), carry);
    const __m128i since = _mm_and_si128(_mm_sub_epi32(next, carry), _mm_cmpgt_epi32(carry, _mm_setzero_si128()));
    _mm_storeu_pd(z + j, _mm_cvtepi32_pd(since));
    _mm_storeu_pd(z + j + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(since, _MM_SHUFFLE(3, 2, 3, 2))));
    carry = _mm_shuffle_epi32(carry, _MM_SHUFFLE(3, 3, 3, 3));
  }
  if (m > 0) s.last = found[m - 1] - 1;
#else
  int last = s.last;
  for (int j = 0; j < m; ++j) {
    const int i = i0 + j;
    last = ((xv[j] != 0) & (x[j] > 0)) ? i : last;
    z[j] = ((i == 0) | (last < 0)) ? 0.0 : static_cast<double>(i - last);
  }
  s.last = last;
#endif
  std::memset(zv, 1, static_cast<size_t>(m));
}

inline void BarsLast(OpState& s, const Block& x, const Block& out, int i0, int m) {
  BarsLastValues(s, x.x, x.v, out.x, out.v, i0, m);
}

// ---- Averages of their own previous value

// A smoother's constants, worked out once as its handler works them out at every bar (the
// same operations on the same numbers, so the same bits).
struct SmootherParams {
  bool valid = false;  // every period valid
  bool nZero = false;  // SMA: N truncated is 0; MEMA: N is 0
  bool grows = false;  // EMA: N - 1 >= 0
  double a = 0;        // EMA: N - 1; SMA: N - M; MEMA: N - 1; DMA: 1 - A
  double b = 0;        // EMA: N + 1; SMA: M; MEMA: N; DMA: A
  double c = 0;        // SMA: N
};

inline SmootherParams ParamsOf(Kind kind, const OpState& s) {
  SmootherParams p;
  p.valid = s.periodValid && (kind != Kind::Sma || s.thirdValid);
  switch (kind) {
    case Kind::Ema:
      p.grows = s.n - 1 >= 0;
      p.a = static_cast<double>(s.n - 1);
      p.b = s.n + 1.0;
      break;
    case Kind::Sma:
      p.nZero = s.n == 0;
      p.a = s.n - s.third;
      p.b = s.third;
      p.c = s.n;
      break;
    case Kind::Mema:
      p.nZero = s.period == 0;
      p.a = s.period - 1;
      p.b = s.period;
      break;
    default:
      p.a = 1 - std::min(s.period, 1.0);
      p.b = std::min(s.period, 1.0);
      break;
  }
  return p;
}

// One bar of each kind: the previous value and its validity go in and out; `atZero` is bar
// 0 of the series; `ok` receives the value's validity. An invalid argument leaves its number.
struct EmaStep {
  static double Step(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool, bool& ok) {
    double y = x;
    if (xv && p.valid && prevValid && p.grows) y = (p.a * prev + 2 * x) / p.b;
    ok = xv && p.valid && Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
  // Step where the periods are valid and N >= 1, without branches: the division is done
  // whether its value is taken or not, as a plain loop does it.
  static bool Fast(const SmootherParams& p) { return p.valid && p.grows; }
  static double FastStep(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool& ok) {
    const double next = (p.a * prev + 2 * x) / p.b;
    const double y = (xv & prevValid) ? next : x;
    ok = xv & Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

struct SmaStep {
  static double Step(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool atZero,
                     bool& ok) {
    if (!xv || !p.valid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    if (atZero) {  // seeds with X but answers 0
      prev = x;
      prevValid = true;
      ok = true;
      return 0.0;
    }
    double y;
    bool valid = true;
    if (p.nZero) {
      y = prev;
      valid = prevValid;
    } else if (!prevValid) {
      y = 0;
    } else {
      y = (p.a * prev + x * p.b) / p.c;
    }
    ok = valid && Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
  // Step past bar 0 where the periods are valid and N is not 0, without branches.
  static bool Fast(const SmootherParams& p) { return p.valid && !p.nZero; }
  static double FastStep(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool& ok) {
    const double next = (p.a * prev + x * p.b) / p.c;
    const double y = xv ? (prevValid ? next : 0.0) : x;
    ok = xv & Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
};

struct MemaStep {
  static double Step(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool atZero,
                     bool& ok) {
    if (!xv || !p.valid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    double y = x;
    bool valid = true;
    if (!atZero) {
      if (p.nZero) {
        y = prev;
        valid = prevValid;
      } else if (!prevValid) {
        y = 0;
      } else {
        y = (p.a * prev + x) / p.b;
      }
    }
    ok = valid && Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
  static bool Fast(const SmootherParams&) { return false; }
  static double FastStep(const SmootherParams&, double&, bool&, double, bool, bool&) { return 0; }
};

struct DmaStep {
  static double Step(const SmootherParams& p, double& prev, bool& prevValid, double x, bool xv, bool atZero,
                     bool& ok) {
    if (!xv || !p.valid) {
      prev = x;
      prevValid = false;
      ok = false;
      return x;
    }
    double y = x;
    if (!atZero) y = prevValid ? p.a * prev + p.b * x : 0.0;
    ok = Finite(y);
    prev = y;
    prevValid = ok;
    return y;
  }
  static bool Fast(const SmootherParams&) { return false; }
  static double FastStep(const SmootherParams&, double&, bool&, double, bool, bool&) { return 0; }
};

// One smoother site in one step: its state, its blocks, and the bars of its block.
struct SmootherRun {
  OpState* state;
  const SmootherParams* params;
  Block in;
  Block out;
  bool atZero;  // the block is the series' first
  int length;
};

// K sites of one kind in one loop: their chains of divisions overlap. Everything the loop
// carries is in locals, so that the compiler keeps it in registers.
template <class Step, int K>
void RunSmoothers(const SmootherRun* runs, int m) {
  double prev[K];
  bool prevValid[K];
  SmootherParams params[K];
  const double* x[K];
  const uint8_t* xv[K];
  double* y[K];
  uint8_t* yv[K];
  bool zero[K];
  for (int s = 0; s < K; ++s) {
    prev[s] = runs[s].state->prev;
    prevValid[s] = runs[s].state->prevValid;
    params[s] = *runs[s].params;
    x[s] = runs[s].in.x;
    xv[s] = runs[s].in.v;
    y[s] = runs[s].out.x;
    yv[s] = runs[s].out.v;
    zero[s] = runs[s].atZero;
  }
  bool fast = true;
  bool anyZero = false;
  for (int s = 0; s < K; ++s) {
    fast = fast && Step::Fast(params[s]);
    anyZero = anyZero || zero[s];
  }
  auto step = [&](int s, int j) {
    bool ok;
    y[s][j] = Step::Step(params[s], prev[s], prevValid[s], x[s][j], xv[s][j] != 0, zero[s] && j == 0, ok);
    yv[s][j] = ok;
  };
  int j = 0;
  if (fast) {
    // Bar 0 of the series, where some kinds differ, by the full step.
    if (anyZero && m > 0) {
      for (int s = 0; s < K; ++s) step(s, 0);
      j = 1;
    }
    for (; j < m; ++j) {
#pragma GCC unroll 8
      for (int s = 0; s < K; ++s) {
        bool ok;
        y[s][j] = Step::FastStep(params[s], prev[s], prevValid[s], x[s][j], xv[s][j] != 0, ok);
        yv[s][j] = ok;
      }
    }
  }
  for (; j < m; ++j) {
#pragma GCC unroll 8
    for (int s = 0; s < K; ++s) step(s, j);
  }
  for (int s = 0; s < K; ++s) {
    runs[s].state->prev = prev[s];
    runs[s].state->prevValid = prevValid[s];
  }
}

// `count` sites of one kind over m bars, up to eight to a loop: each site's chain waits on
// its division, so a loop carries as many chains as the divider keeps busy (RSI's six
// averages in one loop, not four and then two).
template <class Step>
void RunSmootherGroup(const SmootherRun* runs, int count, int m) {
  while (count > 0) {
    const int now = std::min(count, 8);
    switch (now) {
      case 8: RunSmoothers<Step, 8>(runs, m); break;
      case 7: RunSmoothers<Step, 7>(runs, m); break;
      case 6: RunSmoothers<Step, 6>(runs, m); break;
      case 5: RunSmoothers<Step, 5>(runs, m); break;
      case 4: RunSmoothers<Step, 4>(runs, m); break;
      case 3: RunSmoothers<Step, 3>(runs, m); break;
      case 2: RunSmoothers<Step, 2>(runs, m); break;
      default: RunSmoothers<Step, 1>(runs, m); break;
    }
    runs += now;
    count -= now;
  }
}

}  // namespace blockrun
