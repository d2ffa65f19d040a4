#include "store/klfold/KLFold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/klperiod/KLPeriod.h"
#include "store/klperiod/KLTimeRules.h"
#include "store/timeaxis/KFruZidido.h"

namespace klfold {

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;

constexpr float kEpsilon = 1e-6f;

// The series a quote folds into, in the order it folds into them after the tick.
enum class Slot { kIntraday, kMin1, kMin5, kMin15, kMin30, kMin60, kDayNoPower, kDay, kWeek, kMonth, kQuarter, kHalfYear, kYear };

bool IsMinuteSlot(Slot slot) { return slot <= Slot::kMin60; }

constexpr int64_t kDaySeconds = 86400;

// The local day of the quote's bar time, worked out once per quote. Nearly every time a
// fold compares lies on that day: on an ordinary day those are answered by arithmetic,
// without the calendar.
struct QuoteDay {
  bool ordinary = false;
  int64_t start = 0;  // local midnight, when ordinary

  explicit QuoteDay(CAdvDateTime t) { ordinary = klperiod::OrdinaryDayStart(t, start); }
  bool Holds(CAdvDateTime t) const { return ordinary && t.GetTime() >= start && t.GetTime() - start < kDaySeconds; }
  // Where t's day is this one: the start of t's minute or hour, as klperiod gives it.
  CAdvDateTime Minute(CAdvDateTime t) const {
    return Holds(t) ? CAdvDateTime(start + (t.GetTime() - start) / 60 * 60) : klperiod::TruncMinute(t);
  }
  CAdvDateTime Hour(CAdvDateTime t) const {
    return Holds(t) ? CAdvDateTime(start + (t.GetTime() - start) / 3600 * 3600) : klperiod::HourStart(t);
  }
  CAdvDateTime Midnight(CAdvDateTime t) const { return Holds(t) ? CAdvDateTime(start) : klperiod::DayStart(t); }
  // klperiod::SameDay(a, the quote's time).
  bool SameDayAsQuote(CAdvDateTime a, CAdvDateTime quoteTime) const {
    return ordinary ? Holds(a) : klperiod::SameDay(a, quoteTime);
  }
};

// Whether a bar at `a` ends before the quote's time `b`.
bool Ends(Slot slot, CAdvDateTime a, CAdvDateTime b, const QuoteDay& day) {
  using namespace klperiod;
  // A bar of the quote's own ordinary day shares its day and every longer period.
  if (!IsMinuteSlot(slot) && day.Holds(a)) return false;
  switch (slot) {
    case Slot::kIntraday:
    case Slot::kMin1:
      return IsMinuteAfter(day.Minute(a), b);
    case Slot::kMin5:
      return IsMinutesApart(day.Minute(a), b, 5);
    case Slot::kMin15:
      return IsMinutesApart(day.Minute(a), b, 15);
    case Slot::kMin30:
      return IsMinutesApart(day.Minute(a), b, 30);
    case Slot::kMin60:
      return IsMinutesApart(day.Minute(a), b, 60);
    case Slot::kDayNoPower:
    case Slot::kDay:
      return !SameDay(a, b);
    case Slot::kWeek:
      return !SameWeek(a, b);
    case Slot::kMonth:
      return !SameMonth(a, b);
    case Slot::kQuarter:
      return !SameQuarter(a, b);
    case Slot::kHalfYear:
      return !SameHalfYear(a, b);
    case Slot::kYear:
      return !SameYear(a, b);
  }
  return true;
}

CAdvDateTime Label(Slot slot, CAdvDateTime t, const QuoteDay& day) {
  using namespace klperiod;
  switch (slot) {
    case Slot::kIntraday:
    case Slot::kMin1:
      return day.Minute(t);
    case Slot::kMin5:
      return RoundUp(t, 5);
    case Slot::kMin15:
      return RoundUp(t, 15);
    case Slot::kMin30:
      return RoundUp(t, 30);
    case Slot::kMin60:
      return day.Hour(t);
    default:
      return day.Midnight(t);
  }
}

// One quote as a bar: the day's open, high and low, the last price as the close, the
// day's running totals as volume and amount; its extension carries the volume ratio.
struct QuoteBar {
  Bar bar;
  Ext extension;
  float totalVolume = 0;
  float totalAmount = 0;
};

QuoteBar MakeQuoteBar(const tag_REALTIME_STRUCT& quote) {
  QuoteBar q;
  q.bar.m_Time = quote.m_Time;
  q.bar.m_fOpen = quote.m_fOpen;
  q.bar.m_fHigh = quote.m_fHigh;
  q.bar.m_fLow = quote.m_fLow;
  q.bar.m_fClose = quote.m_fNewPrice;
  q.bar.m_fVolume = quote.m_fVolume;
  q.bar.m_fAmount = quote.m_fAmount;
  q.bar.m_fLastClose = quote.m_fLastClose;
  q.extension.m_fExt[5] = quote.m_fLiangBi;
  q.totalVolume = quote.m_fVolume;
  q.totalAmount = quote.m_fAmount;
  return q;
}

void SetHighLowFromOpenClose(Bar& q) {
  q.m_fHigh = std::max(q.m_fOpen, q.m_fClose);
  q.m_fLow = std::min(q.m_fOpen, q.m_fClose);
}

// The fold of the day series: it takes the day's open as well, and follows the quote's
// high and low as the unadjusted day series does.
void DayFold(Bar& bar, const Bar& q) {
  bar.m_fOpen = q.m_fOpen;
  klperiod::PeriodFold(bar, q);
}

void FoldInto(tag_KLINE_STRUCT& series, Slot slot, const QuoteBar& quote, const QuoteDay& day) {
  Bar q = quote.bar;
  auto& bars = series.m_BaseVector;
  uint8_t newBar = 0;
  if (q.m_fClose > 0) {
    bool write = true;
    if (!bars.empty()) {
      const Bar& last = bars.back();
      // Only the change of the day's running totals since the bar's last update is new.
      if (day.SameDayAsQuote(last.m_Time, q.m_Time)) {
        if (!(last.m_fTotalVolume > 0)) {
          q.m_fVolume = 0;
          q.m_fAmount = 0;
        } else {
          q.m_fVolume = std::max(0.0f, q.m_fVolume - last.m_fTotalVolume);
          q.m_fAmount = std::max(0.0f, q.m_fAmount - last.m_fTotalAmount);
        }
      }
      if (!(q.m_Time > last.m_Time)) write = false;
    }
    if (write && !bars.empty() && !Ends(slot, bars.back().m_Time, q.m_Time, day)) {
      Bar& last = bars.back();
      if (IsMinuteSlot(slot)) {
        q.m_fOpen = last.m_fOpen;
        SetHighLowFromOpenClose(q);
        klperiod::MinuteFold(last, q);
      } else if (slot == Slot::kDay) {
        DayFold(last, q);
      } else {
        klperiod::PeriodFold(last, q);
      }
      last.m_fTotalVolume = quote.totalVolume;
      last.m_fTotalAmount = quote.totalAmount;
      // A week to year bar moves on to the day of the totals it now holds, so that the
      // next quote of the day adds only their change.
      if (slot >= Slot::kWeek) {
        const CAdvDateTime midnight = day.Midnight(q.m_Time);
        if (last.m_Time < midnight) last.m_Time = midnight;
      }
    } else if (write) {
      if (IsMinuteSlot(slot)) {
        if (bars.empty()) {
          q.m_fOpen = q.m_fHigh = q.m_fLow = q.m_fClose;
        } else {
          q.m_fOpen = bars.back().m_fClose;
          SetHighLowFromOpenClose(q);
        }
      }
      q.m_Time = Label(slot, q.m_Time, day);
      if (slot == Slot::kIntraday) {
        Ext extension = quote.extension;
        CKFruZidido::UpdateRealTime(series, q, extension);
      } else if (bars.empty() || q.m_Time > bars.back().m_Time) {
        bars.push_back(q);
      }
      if (!bars.empty()) {
        bars.back().m_fTotalVolume = quote.totalVolume;
        bars.back().m_fTotalAmount = quote.totalAmount;
      }
      newBar = 1;
    }
  }
  series.m_bNewBar = newBar;
  if (bars.size() == 1) {
    series.UpdateStatistics();
  } else {
    if (q.m_fHigh > series.m_fMaxPrice) series.m_fMaxPrice = q.m_fHigh;
    if (q.m_fLow < series.m_fMinPrice) series.m_fMinPrice = q.m_fLow;
  }
}

}  // namespace

void AppendTick(tag_ALL_PERIOD_KLSTRUCT& record, const tag_REALTIME_STRUCT& quote) {
  tag_KLINE_STRUCT& ticks = *record.m_spKLine[KLINE_TYPE_PK];
  auto& bars = ticks.m_BaseVector;
  auto& extensions = ticks.m_ExtVector;
  if (!bars.empty() && !(bars.back().m_Time < quote.m_Time)) {
    for (auto& series : record.m_spKLine) {
      series->m_bNeedRecalc = 0;
      series->m_bNewBar = 0;
    }
    return;
  }

  float volume = quote.m_fVolume;
  float amount = quote.m_fAmount;
  if (!bars.empty() && !klperiod::SameDay(bars.front().m_Time, quote.m_Time)) {
    // A new trading day: the day's series start again.
    bars.clear();
    extensions.clear();
    record.m_spKLine[KLINE_TYPE_FENSHI]->m_BaseVector.clear();
    record.m_spKLine[KLINE_TYPE_FENSHI]->m_ExtVector.clear();
    record.m_spKLine[KLINE_TYPE_MIN1]->m_BaseVector.clear();
    for (int slot : {KLINE_TYPE_PK, KLINE_TYPE_FENSHI, KLINE_TYPE_MIN1}) record.m_spKLine[slot]->m_bNeedRecalc = 1;
    volume = 0;
    amount = 0;
  } else {
    for (int slot : {KLINE_TYPE_PK, KLINE_TYPE_FENSHI, KLINE_TYPE_MIN1}) record.m_spKLine[slot]->m_bNeedRecalc = 0;
    if (!bars.empty()) {
      volume = std::max(0.0f, quote.m_fVolume - bars.back().m_fTotalVolume);
      amount = std::max(0.0f, quote.m_fAmount - bars.back().m_fTotalAmount);
    }
  }

  float reference = quote.m_fOpen > 0 ? quote.m_fOpen : quote.m_fLastClose;
  if (!bars.empty()) reference = bars.back().m_fClose;

  Bar tick;
  tick.m_Time = quote.m_Time;
  tick.m_fOpen = reference;
  tick.m_fClose = quote.m_fNewPrice;
  tick.m_fHigh = std::max(reference, quote.m_fNewPrice);
  tick.m_fLow = std::min(reference, quote.m_fNewPrice);
  tick.m_fVolume = volume;
  tick.m_fAmount = amount;
  tick.m_fLastClose = quote.m_fLastClose;
  tick.m_fTotalVolume = quote.m_fVolume;
  tick.m_fTotalAmount = quote.m_fAmount;

  Ext extension;
  extension.m_nReserved = quote.m_nReserved;
  std::memcpy(extension.m_fBuyPrice, quote.m_fBuyPrice, sizeof(extension.m_fBuyPrice));
  std::memcpy(extension.m_fBuyVolume, quote.m_fBuyVolume, sizeof(extension.m_fBuyVolume));
  std::memcpy(extension.m_fSellPrice, quote.m_fSellPrice, sizeof(extension.m_fSellPrice));
  std::memcpy(extension.m_fSellVolume, quote.m_fSellVolume, sizeof(extension.m_fSellVolume));
  extension.m_fExt[2] = volume;
  // The side against the book before this trade: the last tick's, or the quote's own.
  const float bestAsk = extensions.empty() ? quote.m_fSellPrice[0] : extensions.back().m_fSellPrice[0];
  const float bestBid = extensions.empty() ? quote.m_fBuyPrice[0] : extensions.back().m_fBuyPrice[0];
  if (std::fabs(quote.m_fNewPrice - bestAsk) < kEpsilon) {
    extension.m_nTradeSide = 1;
  } else if (std::fabs(quote.m_fNewPrice - bestBid) < kEpsilon) {
    extension.m_nTradeSide = 0;
  } else {
    extension.m_nTradeSide = 2;
  }

  bars.push_back(tick);
  extensions.push_back(extension);
  ticks.m_bNewBar = 1;
}

void FoldQuote(tag_ALL_PERIOD_KLSTRUCT& record, const tag_REALTIME_STRUCT& quote,
               std::optional<CAdvDateTime> referenceTime) {
  AppendTick(record, quote);
  tag_KLINE_STRUCT& ticks = *record.m_spKLine[KLINE_TYPE_PK];
  if (ticks.m_BaseVector.size() == 1) ticks.UpdateStatistics();

  QuoteBar q = MakeQuoteBar(quote);
  if (std::fabs(quote.m_fOpen) <= kEpsilon && referenceTime) q.bar.m_Time = *referenceTime;

  const QuoteDay day(q.bar.m_Time);
  FoldInto(*record.m_spKLine[KLINE_TYPE_FENSHI], Slot::kIntraday, q, day);
  const bool inRange = quote.m_fLow <= quote.m_fNewPrice && quote.m_fNewPrice <= quote.m_fHigh;
  if (!record.m_bActive || !record.m_bActivated || !inRange || CKFruZidido::IsJhjjBefore25(quote.m_Time)) return;
  FoldInto(*record.m_spKLine[KLINE_TYPE_MIN1], Slot::kMin1, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_MIN5], Slot::kMin5, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_MIN15], Slot::kMin15, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_MIN30], Slot::kMin30, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_MIN60], Slot::kMin60, q, day);
  FoldInto(*record.m_spDayNoPower, Slot::kDayNoPower, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_DAY], Slot::kDay, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_WEEK], Slot::kWeek, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_MONTH], Slot::kMonth, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_QUARTER], Slot::kQuarter, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_HALFYEAR], Slot::kHalfYear, q, day);
  FoldInto(*record.m_spKLine[KLINE_TYPE_YEAR], Slot::kYear, q, day);
}

}  // namespace klfold
