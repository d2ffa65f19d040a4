// Price-to-pixel conversions of a chart pane's axis, as the runners convert: the y of a
// value is clamped to the plot inside its vertical margins.
#pragma once

#include <algorithm>
#include <cfloat>

#include "formula/runtime/Runners.h"

namespace chart_axis {

// The axis has a range to convert with: set, and with its maximum above its minimum (an
// equal pair would divide by zero).
inline bool HasRange(const CPriceAxisConvertor& axis) {
  return axis.TopPrice != -FLT_MAX && axis.BottomPrice != FLT_MAX && axis.TopPrice > axis.BottomPrice;
}

// The axis is set (both ends were given a value), whatever its range.
inline bool IsSet(const CPriceAxisConvertor& axis) {
  return axis.TopPrice != -FLT_MAX && axis.BottomPrice != FLT_MAX;
}

// The clamped y of `value`; the caller checks HasRange first.
inline float ValueToY(const CPriceAxisConvertor& axis, float value) {
  const float top = axis.Top + axis.Margin;
  const float height = axis.Height - 2 * axis.Margin;
  const float y = top + height * (1 - (value - axis.BottomPrice) / (axis.TopPrice - axis.BottomPrice));
  return std::clamp(y, top, std::max(top, top + height));
}

// The value at `y`; the caller checks HasRange first.
inline float YToValue(const CPriceAxisConvertor& axis, float y) {
  const float height = axis.Height - 2 * axis.Margin;
  if (height <= 0) return axis.TopPrice;
  return axis.TopPrice - (axis.TopPrice - axis.BottomPrice) * (y - (axis.Top + axis.Margin)) / height;
}

// The page position under x: trunc((x - left) / bar width), 0 without a bar width.
inline int PagePosAt(const CPriceAxisConvertor& axis, float x) {
  if (axis.BarWidth <= 0) return 0;
  return static_cast<int>((x - axis.Left) / axis.BarWidth);
}

// The x of the middle of page position `pos`.
inline float PagePosX(const CPriceAxisConvertor& axis, int pos) {
  return static_cast<float>(pos) * axis.BarWidth + axis.Left + axis.BarWidth / 2;
}

}  // namespace chart_axis
