// The chart mode of a page. Declared here for the setting record's per-mode fields until
// the chart code that owns it gives it a home; values are stored as 32-bit ints.
#pragma once

#include <cstdint>

enum KLINE_MODE : int32_t {
  KLINE_MODE_NONE = 0,
  KLINE_MODE_KLINE = 1,  // K-line charts
  KLINE_MODE_FST = 2,    // the intraday chart
};
