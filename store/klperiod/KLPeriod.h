// Period aggregation: every period the quote driver does not deliver is built from a
// finer series. The intraday grid and the 1-minute bars from the ticks, the day's
// 5-minute bars from the 1-minute bars, 15/30/60-minute bars from 5-minute bars, and
// week to year bars from day bars or from each other.
//
// Each builder makes one pass over its source and returns a new series; the source is
// not changed. The new series takes the source's quote, finance and market links and its
// statistics as they are (they are not recomputed); it has no index link and no owner,
// and no extensions except the intraday grid's. An empty source gives an empty series
// with that header.
//
// A bar takes the first source bar whole, then folds the following ones in until the
// builder's end test, which always compares with the bar's first source bar, holds. The
// finished bar is labelled from its last source bar and appended when it is later than
// the last bar appended. A built bar carries the running day totals of the last source
// bar folded into it, so that a quote folded in later adds only what is new.
//
// Threading: pure functions of their arguments (and, for the intraday grid, of the
// call-auction flag and the clock).
#pragma once

#include <memory>

#include "store/kline/KLineRecord.h"

namespace klperiod {

using SeriesPtr = std::shared_ptr<tag_KLINE_STRUCT>;

// The intraday grid from the ticks: one bar per minute (IsMinuteLater ends it, labelled
// with the minute of its last tick), written with CKFruZidido::UpdateRealTime together
// with the order book of the minute's last tick.
SeriesPtr BuildIntradaySeries(const tag_KLINE_STRUCT& ticks);
// 1-minute bars from the ticks, labelled with the minute of their last tick. A bar opens
// at the close of the bar before it.
SeriesPtr BuildMin1Series(const tag_KLINE_STRUCT& ticks);
// The 5-minute series of a stock with the day of the 1-minute bars rebuilt from them:
// the bars of `current` on other days than the first 1-minute bar's, followed by the
// day's 5-minute buckets (IsApart 5, labelled RoundUp 5 of their last 1-minute bar, each
// opening at its own first bar's open). The 1-minute bars must be in time order. Null
// when `min1` has no bars (the 5-minute series stays as it is).
SeriesPtr MergeTodayMin5(const tag_KLINE_STRUCT& current, const tag_KLINE_STRUCT& min1);
// 15-, 30- and 60-minute bars from 5-minute bars, labelled RoundUp 15, RoundUp 30 and
// the hour of their last 5-minute bar. A bar opens at the close of the bar before it and
// follows each 5-minute bar's own high and low.
SeriesPtr BuildMin15Series(const tag_KLINE_STRUCT& min5);
SeriesPtr BuildMin30Series(const tag_KLINE_STRUCT& min5);
SeriesPtr BuildMin60Series(const tag_KLINE_STRUCT& min5);
// Week to year bars from day bars (or from the next shorter of these periods), labelled
// with local midnight of their last source bar and opening at their first bar's open.
SeriesPtr BuildWeekSeries(const tag_KLINE_STRUCT& source);
SeriesPtr BuildMonthSeries(const tag_KLINE_STRUCT& source);
SeriesPtr BuildQuarterSeries(const tag_KLINE_STRUCT& source);
SeriesPtr BuildHalfYearSeries(const tag_KLINE_STRUCT& source);
SeriesPtr BuildYearSeries(const tag_KLINE_STRUCT& source);

// Folding one bar into the bar under construction. Minute fold: the close, the high and
// low raised and lowered to the source's open and close, volume and amount added.
// Period fold: the close, the high and low raised and lowered to the source's high and
// low, volume and amount added. Neither touches the running totals.
void MinuteFold(tag_KLINE_STRUCT::KLBaseType& bar, const tag_KLINE_STRUCT::KLBaseType& source);
void PeriodFold(tag_KLINE_STRUCT::KLBaseType& bar, const tag_KLINE_STRUCT::KLBaseType& source);

}  // namespace klperiod
