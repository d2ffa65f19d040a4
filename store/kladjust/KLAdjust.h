// Ex-rights adjustment of a day series: every bar before a capital event is moved to
// the price level after it, so that dividends, bonus shares and rights issues leave no
// artificial gaps and the latest bars keep their real prices.
//
// Threading: a pure function of its arguments.
#pragma once

#include <vector>

#include "store/kline/KLineRecord.h"

namespace kladjust {

// Rewrites the previous close, open, close, high and low of every bar dated strictly
// before each event of kind 1 as
//   ((x - Dividend) + RightsPrice * RightsRatio) / ((BonusRatio + 1) + RightsRatio)
// in single precision, the latest event first, so that a bar before several events
// passes through the latest one's formula first. Volumes, amounts and every other field
// stay as they are; events of other kinds change nothing.
void AdjustForPower(tag_KLINE_STRUCT::BaseVector& bars, const std::vector<tag_POWER_RECORD_STRUCT>& events);

}  // namespace kladjust
