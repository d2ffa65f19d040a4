// The three merges of the K-line store: day bars, 5-minute bars and the day's ticks, each
// through a workspace of the calling thread, so that merges on different threads never
// wait for one another.
// Each merge orders the bars by its key; of bars with equal keys the one put in last
// wins (the series' own bars go in first, except for ticks, where they win).
//
// Locks: the day merge takes the real-time store's read lock (after the K-line store's,
// when the caller holds that).
#pragma once

#include "store/kline/KLineRecord.h"

namespace klmerge {

// Day bars keyed by local midnight; the new bars win. With `clear` the series' own bars
// are dropped first. Afterwards, when the series' quote has traded today (open above 0)
// and the last bar lies on an earlier day, today's bar is appended from the quote.
void MergeDayBars(tag_KLINE_STRUCT& series, const tag_KLINE_STRUCT::BaseVector& bars, bool clear);

// 5-minute bars keyed by their minute. The series' bars at its end that lie on the day
// of the last new bar are dropped first, so a shorter delivery for a day shortens it.
void MergeMinuteBars(tag_KLINE_STRUCT& series, const tag_KLINE_STRUCT::BaseVector& bars);

// The day's ticks keyed by (time, running volume). When the delivered ticks are of the
// series' day, the two are merged (the series' ticks win), the tick volumes and amounts
// are rebuilt from the running totals, and the ticks after the delivered ones open at
// the close before them. Otherwise the two exchange their bars and extensions. Ticks
// without an extension get the default one.
void MergeTicks(tag_KLINE_STRUCT& series, tag_KLINE_STRUCT& delivered);

}  // namespace klmerge
