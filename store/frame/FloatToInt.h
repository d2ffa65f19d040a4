// Truncating a float to an int where the value may lie outside the int range (infinite
// sums of empty series, finance figures read from files). A plain conversion of such a
// value is undefined; this one answers INT32_MIN for NaN and for anything out of range,
// the "integer indefinite" value the x86 conversion has always produced for them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t TruncateToInt32(double value) {
  // 2^31 is exact in double; every value below it and not below -2^31 truncates safely.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
