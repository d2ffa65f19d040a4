// A strict weak order on floats for the ordered indexes of the stores. Quotes read from
// files may carry NaN, which the plain < leaves unordered against everything and which
// would break a tree's ordering; here NaN sorts before every number and equals NaN.
#pragma once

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
