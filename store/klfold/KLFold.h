// Quote folding: between deliveries of bars and ticks, each quote of a stock brings its
// series up to date. It is appended as a tick, then folded into the last bar of every
// period, or starts a new bar when it lies past the last bar's period. A quote carries
// the day's running volume and amount; each bar keeps the running totals it was last
// updated with, so that only the change is added to it.
//
// Unlike every other update of the K-line store, folding changes the series in place.
//
// Threading: the caller serialises every writer and reader of the record's series (the
// K-line store holds its lock exclusively).
#pragma once

#include <optional>

#include "common/AdvDateTime.h"
#include "store/kline/KLineRecord.h"
#include "store/realtime/RealtimeRecord.h"

namespace klfold {

// Appends the quote to the ticks of slot 0, or, when it is not later than the last tick,
// only clears the new-bar and recalculation flags of all thirteen series. A tick of a new
// trading day first empties the ticks and the intraday and 1-minute series.
void AppendTick(tag_ALL_PERIOD_KLSTRUCT& record, const tag_REALTIME_STRUCT& quote);

// The whole fold of one quote: the tick, the intraday grid, and, when the stock is
// active and activated, the quote lies within its day's range and is not before 9:25,
// the 1- to 60-minute series, the unadjusted day series and the day to year series.
// A stock that has not traded today (open 0) takes `referenceTime` (the composite
// index's quote time) for its bars, when there is one.
void FoldQuote(tag_ALL_PERIOD_KLSTRUCT& record, const tag_REALTIME_STRUCT& quote,
               std::optional<CAdvDateTime> referenceTime);

}  // namespace klfold
