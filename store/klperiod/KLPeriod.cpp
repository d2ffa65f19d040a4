#include "store/klperiod/KLPeriod.h"

#include "store/klperiod/KLTimeRules.h"
#include "store/timeaxis/KFruZidido.h"

namespace klperiod {

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;
using Bars = tag_KLINE_STRUCT::BaseVector;

// The intraday grid has at most 287 positions.
constexpr size_t kIntradayRoom = 300;

// A new series with the source's links and statistics.
SeriesPtr NewLike(const tag_KLINE_STRUCT& source) {
  auto series = std::make_shared<tag_KLINE_STRUCT>();
  series->m_pRealtime = source.m_pRealtime;
  series->m_pFinance = source.m_pFinance;
  series->m_pMarket = source.m_pMarket;
  series->m_fMaxPrice = source.m_fMaxPrice;
  series->m_fMinPrice = source.m_fMinPrice;
  series->m_fGridScale = source.m_fGridScale;
  series->m_nGridCount = source.m_nGridCount;
  series->m_fCapital = source.m_fCapital;
  return series;
}

// The running totals are those of the last source bar folded in.
void CarryTotals(Bar& bar, const Bar& source) {
  bar.m_fTotalVolume = source.m_fTotalVolume;
  bar.m_fTotalAmount = source.m_fTotalAmount;
}

// 15/30/60-minute bars follow their 5-minute bars' own high and low as well.
void RangeFold(Bar& bar, const Bar& source) {
  MinuteFold(bar, source);
  if (source.m_fHigh > 0 && source.m_fHigh > bar.m_fHigh) bar.m_fHigh = source.m_fHigh;
  if (source.m_fLow > 0 && source.m_fLow < bar.m_fLow) bar.m_fLow = source.m_fLow;
}

enum class NextOpen { kFinishedClose, kOwn };

// How a builder ends a bar: `anchor` derives from the time of a bar's first source bar
// what the test needs (its minute, its period), once per bar; `ends` compares it with
// the time of the next source bar.
template <class Anchor, class EndTest>
struct EndRule {
  Anchor anchor;
  EndTest ends;
};
template <class Anchor, class EndTest>
EndRule(Anchor, EndTest) -> EndRule<Anchor, EndTest>;

auto EndsAfterMinutes(int n) {
  return EndRule{TruncMinute, [n](CAdvDateTime minute, CAdvDateTime b) { return IsMinutesApart(minute, b, n); }};
}

auto EndsAfterOneMinute() { return EndRule{TruncMinute, IsMinuteAfter}; }

auto EndsWithPeriod(PeriodKey (*key)(CAdvDateTime)) {
  return EndRule{key, [key](PeriodKey first, CAdvDateTime b) { return !(key(b) == first); }};
}

// The bar walk. `emit(bar, last, atEnd)` takes the finished, labelled bar and the index
// of its last source bar, and returns the close the next bar may open at.
template <class Rule, class Label, class Fold, class Emit>
void Walk(const Bars& source, NextOpen nextOpen, const Rule& rule, Label label, Fold fold, Emit emit) {
  if (source.empty()) return;
  Bar bar = source[0];
  auto anchor = rule.anchor(source[0].m_Time);
  for (size_t i = 1; i < source.size(); ++i) {
    const Bar& next = source[i];
    if (rule.ends(anchor, next.m_Time)) {
      bar.m_Time = label(source[i - 1].m_Time);
      const float close = emit(bar, i - 1, false);
      bar = next;
      if (nextOpen == NextOpen::kFinishedClose) bar.m_fOpen = close;
      anchor = rule.anchor(next.m_Time);
    } else {
      fold(bar, next);
      CarryTotals(bar, next);
    }
  }
  bar.m_Time = label(source.back().m_Time);
  emit(bar, source.size() - 1, true);
}

// Appends a finished bar when it is later than the last bar of the series.
auto AppendLater(Bars& bars) {
  return [&bars](Bar& bar, size_t, bool) {
    if (bars.empty() || bar.m_Time > bars.back().m_Time) bars.push_back(bar);
    return bar.m_fClose;
  };
}

template <class Rule, class Label>
SeriesPtr BuildMinutes(const tag_KLINE_STRUCT& source, const Rule& rule, Label label, void (*fold)(Bar&, const Bar&)) {
  SeriesPtr series = NewLike(source);
  Walk(source.m_BaseVector, NextOpen::kFinishedClose, rule, label, fold, AppendLater(series->m_BaseVector));
  return series;
}

SeriesPtr BuildPeriod(const tag_KLINE_STRUCT& source, PeriodKey (*key)(CAdvDateTime)) {
  SeriesPtr series = NewLike(source);
  series->m_BaseVector.reserve(source.m_BaseVector.size() / 4 + 1);
  Walk(source.m_BaseVector, NextOpen::kOwn, EndsWithPeriod(key), DayStart, PeriodFold,
       AppendLater(series->m_BaseVector));
  return series;
}

}  // namespace

void MinuteFold(Bar& bar, const Bar& source) {
  bar.m_fClose = source.m_fClose;
  if (!(bar.m_fHigh > 0)) bar.m_fHigh = source.m_fClose;
  if (!(bar.m_fLow > 0)) bar.m_fLow = source.m_fClose;
  for (float price : {source.m_fClose, source.m_fOpen}) {
    if (price > bar.m_fHigh) bar.m_fHigh = price;
    if (price < bar.m_fLow) bar.m_fLow = price;
  }
  bar.m_fVolume += source.m_fVolume;
  bar.m_fAmount += source.m_fAmount;
}

void PeriodFold(Bar& bar, const Bar& source) {
  bar.m_fClose = source.m_fClose;
  if (source.m_fHigh > bar.m_fHigh) bar.m_fHigh = source.m_fHigh;
  if (source.m_fLow < bar.m_fLow) bar.m_fLow = source.m_fLow;
  bar.m_fVolume += source.m_fVolume;
  bar.m_fAmount += source.m_fAmount;
}

SeriesPtr BuildIntradaySeries(const tag_KLINE_STRUCT& ticks) {
  SeriesPtr series = NewLike(ticks);
  series->m_BaseVector.reserve(kIntradayRoom);
  const auto& extensions = ticks.m_ExtVector;
  tag_KLINE_STRUCT& grid = *series;
  // Each minute carries the order book of its own last tick.
  auto write = [&](Bar& bar, size_t last, bool) {
    Ext extension = last < extensions.size() ? extensions[last] : Ext{};
    CKFruZidido::UpdateRealTime(grid, bar, extension);
    return bar.m_fClose;
  };
  Walk(ticks.m_BaseVector, NextOpen::kFinishedClose, EndsAfterOneMinute(), TruncMinute, MinuteFold, write);
  return series;
}

SeriesPtr BuildMin1Series(const tag_KLINE_STRUCT& ticks) {
  return BuildMinutes(ticks, EndsAfterOneMinute(), TruncMinute, MinuteFold);
}

SeriesPtr MergeTodayMin5(const tag_KLINE_STRUCT& current, const tag_KLINE_STRUCT& min1) {
  const Bars& source = min1.m_BaseVector;
  if (source.empty()) return nullptr;
  SeriesPtr series = NewLike(min1);
  series->ShareIndexLink(min1);
  Bars& bars = series->m_BaseVector;
  const CAdvDateTime day = source.front().m_Time;
  bars.reserve(current.m_BaseVector.size() + source.size() / 5 + 1);
  for (const Bar& bar : current.m_BaseVector) {
    if (!SameDay(day, bar.m_Time)) bars.push_back(bar);
  }
  // Inside the walk a bucket is kept when its last 1-minute bar is later than the last
  // bar kept; the bucket at the end when its label is.
  auto emit = [&](Bar& bar, size_t last, bool atEnd) {
    const CAdvDateTime test = atEnd ? bar.m_Time : source[last].m_Time;
    if (bars.empty() || test > bars.back().m_Time) bars.push_back(bar);
    return bar.m_fClose;
  };
  Walk(source, NextOpen::kOwn, EndsAfterMinutes(5), [](CAdvDateTime t) { return RoundUp(t, 5); }, MinuteFold, emit);
  return series;
}

SeriesPtr BuildMin15Series(const tag_KLINE_STRUCT& min5) {
  return BuildMinutes(min5, EndsAfterMinutes(15), [](CAdvDateTime t) { return RoundUp(t, 15); }, RangeFold);
}

SeriesPtr BuildMin30Series(const tag_KLINE_STRUCT& min5) {
  return BuildMinutes(min5, EndsAfterMinutes(30), [](CAdvDateTime t) { return RoundUp(t, 30); }, RangeFold);
}

SeriesPtr BuildMin60Series(const tag_KLINE_STRUCT& min5) {
  return BuildMinutes(min5, EndsAfterMinutes(60), HourStart, RangeFold);
}

SeriesPtr BuildWeekSeries(const tag_KLINE_STRUCT& source) { return BuildPeriod(source, WeekKey); }
SeriesPtr BuildMonthSeries(const tag_KLINE_STRUCT& source) { return BuildPeriod(source, MonthKey); }
SeriesPtr BuildQuarterSeries(const tag_KLINE_STRUCT& source) { return BuildPeriod(source, QuarterKey); }
SeriesPtr BuildHalfYearSeries(const tag_KLINE_STRUCT& source) { return BuildPeriod(source, HalfYearKey); }
SeriesPtr BuildYearSeries(const tag_KLINE_STRUCT& source) { return BuildPeriod(source, YearKey); }

}  // namespace klperiod
