/*
 * Reduces bar times to local calendar parts, packs those parts into integers that sort by period,
 * and uses them to line up bars of different series. PeriodKey and IsMatchIndexDateTime both start
 * from SplitLocalTime and fall back on its default parts when a time cannot be split.
 * FindPeriodBar bisects on the keys, while MatchIndexBar walks the index series with the equality
 * test. Nothing is shared between calls but the positions vector that the caller passes to
 * MatchIndexBar.
 */
#include "formula/runtime/PeriodKeys.h"

#include <cstdint>
#include <vector>

#include "formula/runtime/MachineException.h"

namespace {

// Year, month, day of a key are packed into one number that grows with the date.
int64_t DateNumber(const tag_LOCAL_TIME_PARTS& p) { return (int64_t{p.Year} * 100 + p.Month) * 100 + p.Day; }

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The counted year starts in March, so January and February belong to the year before and a leap
  // day falls at its very end.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 makes the division round down for negative years: year -1 gives era -1 and
  // yearOfEra 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // From March on, five months hold 153 days, which yields the days before a month: 0 for March,
  // (153 * 10 + 2) / 5 = 306 for January.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years hold 146097 days. 1970-01-01 has era 4 and dayOfEra 135080, so 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

int WeekdayOfCivil(int64_t year, int month, int day) {
  const int64_t days = DaysFromCivil(year, month, day);
  // The remainder is negative for early dates, hence the second + 7: days = -5 gives -1, then 6, a
  // Saturday.
  return static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

// Calendar parts from the cached offsets of CAdvDateTime: no call into the C library's
// local-time functions, which take a process-wide lock, on the way of a bar.
bool SplitLocalTime(CAdvDateTime time, tag_LOCAL_TIME_PARTS& parts) {
  int year, month, day, hour, minute, second;
  if (!time.GetParts(year, month, day, hour, minute, second)) {
    // Resetting the parts matters because several callers ignore the result and go on with
    // whatever parts hold.
    parts = tag_LOCAL_TIME_PARTS{};
    return false;
  }
  parts.Year = year;
  parts.Month = month;
  parts.Day = day;
  parts.Hour = hour;
  parts.Minute = minute;
  parts.Second = second;
  parts.Weekday = WeekdayOfCivil(year, month, day);
  return true;
}

int QuarterOfDate(CAdvDateTime time) {
  tag_LOCAL_TIME_PARTS p;
  SplitLocalTime(time, p);
  // An unsplittable time has the default month 1 and so reports quarter 1.
  return QuarterOfMonth(p.Month);
}

int HourOfDate(CAdvDateTime time) {
  tag_LOCAL_TIME_PARTS p;
  return SplitLocalTime(time, p) ? p.Hour : -1;
}

int MinuteOfDate(CAdvDateTime time) {
  tag_LOCAL_TIME_PARTS p;
  return SplitLocalTime(time, p) ? p.Minute : -1;
}

int64_t PeriodKey(int type, CAdvDateTime time) {
  if (type == KLINE_TYPE_PK) return time.GetTime();
  tag_LOCAL_TIME_PARTS p;
  SplitLocalTime(time, p);  // a time without local parts keys as the defaults: all such times are one period
  const int64_t date = DateNumber(p);
  switch (type) {
    case KLINE_TYPE_FENSHI:
    // Two decimal digits per field keep the numeric order equal to the time order: 2024-03-05
    // 09:31 becomes 202403050931.
    case KLINE_TYPE_MIN1: return (date * 100 + p.Hour) * 100 + p.Minute;
    case KLINE_TYPE_MIN5:
    case KLINE_TYPE_MIN15:
    case KLINE_TYPE_MIN30: {
      const int m = type == KLINE_TYPE_MIN5 ? 5 : (type == KLINE_TYPE_MIN15 ? 15 : 30);
      int hour = p.Hour;
      // With m = 5, minute 31 gives 31 - 1 + 5 = 35, and so does minute 30. Minute 58 gives 60,
      // which the next step carries into the hour.
      int minute = p.Minute - p.Minute % m + m;
      if (minute >= 60) {
        minute = 0;
        hour = hour >= 23 ? 0 : hour + 1;
      }
      return (date * 100 + hour) * 100 + minute;
    }
    case KLINE_TYPE_MIN60: return date * 100 + p.Hour;
    case KLINE_TYPE_DAY: return date;
    case KLINE_TYPE_WEEK: return int64_t{p.Year} * 100 + time.GetWeekOfYear();
    case KLINE_TYPE_MONTH: return int64_t{p.Year} * 100 + p.Month;
    case KLINE_TYPE_QUARTER: return int64_t{p.Year} * 10 + QuarterOfMonth(p.Month);
    case KLINE_TYPE_HALFYEAR: return int64_t{p.Year} * 10 + (p.Month <= 6 ? 1 : 2);
    case KLINE_TYPE_YEAR: return p.Year;
    default: return time.GetTime();
  }
}

int FindPeriodBar(int runType, int otherType, int currentBar, const tag_KLINE_STRUCT& other, CAdvDateTime time,
                  bool always) {
  if (runType == otherType && !always) return currentBar;
  // Keys must be taken at the coarser period, or a minute time would not equal the day bar that
  // holds it. This relies on longer periods having larger type numbers.
  const int type = runType > otherType ? runType : otherType;
  const int64_t key = PeriodKey(type, time);
  const auto& bars = other.m_BaseVector;
  // The end of the equal range: the first bar whose key is above the time's key. Plain
  // bisection over indexes, so that bars out of order can only give a wrong bar, never a
  // read outside the series.
  size_t low = 0;
  // Bars below low have keys up to the wanted one, bars from high on have larger keys. For keys 1,
  // 2, 2, 3 and key 2 the loop ends with low = 3, so bar 2 is returned.
  size_t high = bars.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (key < PeriodKey(type, bars[mid].m_Time)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // low is 0 for an empty series or when each bar tested is later; testing it first also keeps low
  // - 1 in range.
  if (low == 0 || PeriodKey(type, bars[low - 1].m_Time) != key) return -1;
  return static_cast<int>(low - 1);
}

bool IsMatchIndexDateTime(CAdvDateTime indexTime, int type, CAdvDateTime stockTime, bool& known) {
  known = true;
  tag_LOCAL_TIME_PARTS a;
  tag_LOCAL_TIME_PARTS b;
  SplitLocalTime(indexTime, a);
  SplitLocalTime(stockTime, b);
  const bool sameDay = a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
  switch (type) {
    case KLINE_TYPE_FENSHI:
    case KLINE_TYPE_MIN1: return sameDay && a.Hour == b.Hour && a.Minute == b.Minute;
    case KLINE_TYPE_MIN5:
    case KLINE_TYPE_MIN15:
    case KLINE_TYPE_MIN30: {
      const int m = type == KLINE_TYPE_MIN5 ? 5 : (type == KLINE_TYPE_MIN15 ? 15 : 30);
      // Integer division numbers the slots within the hour: with m = 15, minutes 30 to 44 all give
      // 2.
      return sameDay && a.Hour == b.Hour && a.Minute / m == b.Minute / m;
    }
    case KLINE_TYPE_MIN60: return sameDay && a.Hour == b.Hour;
    case KLINE_TYPE_DAY:
    case KLINE_TYPE_NONE: return sameDay;
    case KLINE_TYPE_WEEK:
      // The month must agree too, so a week that runs across a month's end matches as two parts
      // here, whereas PeriodKey uses year and week alone.
      return a.Year == b.Year && a.Month == b.Month && indexTime.GetWeekOfYear() == stockTime.GetWeekOfYear();
    case KLINE_TYPE_MONTH: return a.Year == b.Year && a.Month == b.Month;
    case KLINE_TYPE_QUARTER: return a.Year == b.Year && QuarterOfMonth(a.Month) == QuarterOfMonth(b.Month);
    case KLINE_TYPE_HALFYEAR: return a.Year == b.Year && (a.Month < 7) == (b.Month < 7);
    case KLINE_TYPE_YEAR: return a.Year == b.Year;
    default: known = false; return false;
  }
}

namespace {

// Turns an unknown period into an exception. The position is not checked, so callers test its
// range first.
bool Matches(const tag_KLINE_STRUCT::BaseVector& index, int position, int type, CAdvDateTime stockTime) {
  bool known = true;
  const bool match = IsMatchIndexDateTime(index[position].m_Time, type, stockTime, known);
  if (!known) throw CMachineException::Plain(u"bool IsMatchIndexDateTime(...)函数发生内部错误！");
  return match;
}

}  // namespace

int MatchIndexBar(const tag_KLINE_STRUCT& series, int bar, int type, std::vector<int>& positions) {
  if (type == KLINE_TYPE_PK) throw CMachineException::Plain(u"运行时错误：大盘函数不允许在分笔成交周期里运行！");
  const tag_KLINE_STRUCT* indexSeries = series.m_spIndex.get();
  if (indexSeries == nullptr || indexSeries->m_BaseVector.empty()) return -1;
  const auto& index = indexSeries->m_BaseVector;
  const int count = static_cast<int>(index.size());
  // The vector only grows, and new entries are -1, so positions from earlier runs survive. The bar
  // itself must be a valid position in the series.
  if (positions.size() < series.m_BaseVector.size()) positions.resize(series.m_BaseVector.size(), -1);
  const CAdvDateTime time = series.m_BaseVector[static_cast<size_t>(bar)].m_Time;

  const int remembered = positions[static_cast<size_t>(bar)];
  if (remembered >= 0 && remembered < count && Matches(index, remembered, type, time)) return remembered;

  int position = -1;
  // With both series in time order, the match cannot lie before the previous bar's match, so a run
  // over all bars passes through the index about once.
  const int previous = bar > 0 ? positions[static_cast<size_t>(bar) - 1] : -1;
  if (previous >= 0 && previous < count) {
    for (int j = previous; j < count; ++j) {
      if (Matches(index, j, type, time)) {
        position = j;
        break;
      }
      if (index[j].m_Time > time) {
        // The index has gone past this time without a match, so the previous bar's position is
        // used for this bar as well and the next bar searches on from there.
        position = previous;
        break;
      }
    }
  } else {
    for (int j = 0; j < count && !(index[j].m_Time > time); ++j) {
      if (Matches(index, j, type, time)) {
        position = j;
        break;
      }
    }
  }
  // A -1 is stored too, which makes the following bar search from the start of the index.
  positions[static_cast<size_t>(bar)] = position;
  return position;
}
