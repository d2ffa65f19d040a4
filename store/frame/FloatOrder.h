// A strict weak order on floats for the ordered indexes of the stores. Quotes read from
// files may carry NaN, which the plain < leaves unordered against everything and which
// would break a tree's ordering; here NaN sorts before every number and equals NaN.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

struct FloatOrder {
  bool operator()(float a, float b) const {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
  }
};

// (group, value) keys: by the group, then by the value as above.
struct GroupedFloatOrder {
  bool operator()(const std::pair<int32_t, float>& a, const std::pair<int32_t, float>& b) const {
    if (a.first != b.first) return a.first < b.first;
    return FloatOrder()(a.second, b.second);
  }
};

// A float's place in FloatOrder as an unsigned number: FloatOrder()(a, b) exactly when
// FloatRank(a) < FloatRank(b), so that both zeros share a place and so does every NaN
// (the lowest). Searches over such numbers compile to code without the branches of the
// NaN tests, which a search mispredicts half of the time.
inline uint32_t FloatRank(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value + 0.0f);  // -0 + 0 is +0
  // Negative numbers count down from below the positive ones.
  const uint32_t mapped = bits ^ ((0u - (bits >> 31)) | 0x80000000u);
  const bool nan = (bits & 0x7FFFFFFFu) > 0x7F800000u;
  return nan ? 0u : mapped;
}

// The place of a (group, value) key in GroupedFloatOrder as one unsigned number.
inline uint64_t GroupedFloatRank(int32_t group, float value) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(group) ^ 0x80000000u) << 32) | FloatRank(value);
}
