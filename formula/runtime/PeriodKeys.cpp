#include "formula/runtime/PeriodKeys.h"

#include <cstdint>
#include <ctime>
#include <vector>

#include "formula/runtime/MachineException.h"

namespace {

// The last ordinary day (86,400 seconds from local midnight) this thread split.
struct DayMemory {
  int64_t start = 0;
  int64_t end = 0;  // start == end: nothing remembered
  int year = 0;
  int month = 0;
  int day = 0;
  int weekday = 0;
};
thread_local DayMemory t_day;

bool SplitThroughLibrary(int64_t seconds, tag_LOCAL_TIME_PARTS& parts) {
  if (seconds < INT64_MIN / 2 || seconds > INT64_MAX / 2) return false;
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr || local.tm_year > INT32_MAX - 1900) return false;
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  parts.Second = local.tm_sec;
  parts.Weekday = local.tm_wday;
  // Remember the day when it is an ordinary one.
  struct tm midnight = local;
  midnight.tm_hour = 0;
  midnight.tm_min = 0;
  midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  const time_t start = mktime(&midnight);
  struct tm next = midnight;
  next.tm_mday += 1;
  next.tm_isdst = -1;
  const time_t end = mktime(&next);
  if (start != -1 && end != -1 && end - start == 86400 && seconds >= start && seconds < end) {
    t_day = DayMemory{start, end, parts.Year, parts.Month, parts.Day, parts.Weekday};
  }
  return true;
}

// Year, month, day of a key are packed into one number that grows with the date.
int64_t DateNumber(const tag_LOCAL_TIME_PARTS& p) { return (int64_t{p.Year} * 100 + p.Month) * 100 + p.Day; }

}  // namespace

bool SplitLocalTime(CAdvDateTime time, tag_LOCAL_TIME_PARTS& parts) {
  const int64_t seconds = time.GetTime();
  if (seconds >= t_day.start && seconds < t_day.end) {
    const int64_t inDay = seconds - t_day.start;
    parts.Year = t_day.year;
    parts.Month = t_day.month;
    parts.Day = t_day.day;
    parts.Weekday = t_day.weekday;
    parts.Hour = static_cast<int>(inDay / 3600);
    parts.Minute = static_cast<int>(inDay / 60 % 60);
    parts.Second = static_cast<int>(inDay % 60);
    return true;
  }
  if (SplitThroughLibrary(seconds, parts)) return true;
  parts = tag_LOCAL_TIME_PARTS{};
  return false;
}

int QuarterOfDate(CAdvDateTime time) {
  tag_LOCAL_TIME_PARTS p;
  SplitLocalTime(time, p);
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
    case KLINE_TYPE_MIN1: return (date * 100 + p.Hour) * 100 + p.Minute;
    case KLINE_TYPE_MIN5:
    case KLINE_TYPE_MIN15:
    case KLINE_TYPE_MIN30: {
      const int m = type == KLINE_TYPE_MIN5 ? 5 : (type == KLINE_TYPE_MIN15 ? 15 : 30);
      int hour = p.Hour;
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
  const int type = runType > otherType ? runType : otherType;
  const int64_t key = PeriodKey(type, time);
  const auto& bars = other.m_BaseVector;
  // The end of the equal range: the first bar whose key is above the time's key. Plain
  // bisection over indexes, so that bars out of order can only give a wrong bar, never a
  // read outside the series.
  size_t low = 0;
  size_t high = bars.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (key < PeriodKey(type, bars[mid].m_Time)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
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
      return sameDay && a.Hour == b.Hour && a.Minute / m == b.Minute / m;
    }
    case KLINE_TYPE_MIN60: return sameDay && a.Hour == b.Hour;
    case KLINE_TYPE_DAY:
    case KLINE_TYPE_NONE: return sameDay;
    case KLINE_TYPE_WEEK:
      return a.Year == b.Year && a.Month == b.Month && indexTime.GetWeekOfYear() == stockTime.GetWeekOfYear();
    case KLINE_TYPE_MONTH: return a.Year == b.Year && a.Month == b.Month;
    case KLINE_TYPE_QUARTER: return a.Year == b.Year && QuarterOfMonth(a.Month) == QuarterOfMonth(b.Month);
    case KLINE_TYPE_HALFYEAR: return a.Year == b.Year && (a.Month < 7) == (b.Month < 7);
    case KLINE_TYPE_YEAR: return a.Year == b.Year;
    default: known = false; return false;
  }
}

namespace {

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
  if (positions.size() < series.m_BaseVector.size()) positions.resize(series.m_BaseVector.size(), -1);
  const CAdvDateTime time = series.m_BaseVector[static_cast<size_t>(bar)].m_Time;

  const int remembered = positions[static_cast<size_t>(bar)];
  if (remembered >= 0 && remembered < count && Matches(index, remembered, type, time)) return remembered;

  int position = -1;
  const int previous = bar > 0 ? positions[static_cast<size_t>(bar) - 1] : -1;
  if (previous >= 0 && previous < count) {
    for (int j = previous; j < count; ++j) {
      if (Matches(index, j, type, time)) {
        position = j;
        break;
      }
      if (index[j].m_Time > time) {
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
  positions[static_cast<size_t>(bar)] = position;
  return position;
}
