#include "store/klperiod/KLTimeRules.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace klperiod {

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr int kMinYear = 1971;
constexpr int64_t kTimeMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kTimeMin = std::numeric_limits<int64_t>::min();

// ---- The day cache. One slot per local day (modulo the slot count), each a packed
// 64-bit word so that readers and writers on any thread need no lock:
//   bit 63 valid | bits 23-62 local midnight (seconds, 0 to 2^40) | bits 9-22 year |
//   bits 5-8 month | bits 0-4 day.
// Only ordinary days of the years 1971 to 9999 are kept.
constexpr size_t kSlots = 16384;  // some 45 years of days
constexpr uint64_t kValid = uint64_t{1} << 63;
constexpr int64_t kStartLimit = int64_t{1} << 40;

std::atomic<uint64_t> g_days[kSlots];
// The zone's offset from UTC as one conversion found it, so that a slot covers one local
// day rather than the halves of two. Only the spread over the slots depends on it.
std::atomic<int64_t> g_offset{kTimeMin};

struct Day {
  int64_t start = 0;
  int year = 0, month = 0, day = 0;
};

uint64_t Pack(const Day& d) {
  return kValid | static_cast<uint64_t>(d.start) << 23 | static_cast<uint64_t>(d.year) << 9 |
         static_cast<uint64_t>(d.month) << 5 | static_cast<uint64_t>(d.day);
}

Day Unpack(uint64_t v) {
  Day d;
  d.start = static_cast<int64_t>((v >> 23) & ((uint64_t{1} << 40) - 1));
  d.year = static_cast<int>((v >> 9) & 0x3FFF);
  d.month = static_cast<int>((v >> 5) & 0xF);
  d.day = static_cast<int>(v & 0x1F);
  return d;
}

int64_t Offset() {
  int64_t offset = g_offset.load(std::memory_order_relaxed);
  if (offset == kTimeMin) {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    offset = localtime_r(&now, &tm) != nullptr ? tm.tm_gmtoff : 0;
    g_offset.store(offset, std::memory_order_relaxed);
  }
  return offset;
}

// Through the C library: the ordinary day that holds t, when there is one.
bool ComputeDay(int64_t t, Day& out) {
  int year, month, day, hour, minute, second;
  if (!CAdvDateTime(t).GetParts(year, month, day, hour, minute, second) || year < kMinYear || year > 9999) {
    return false;
  }
  const int64_t start = CAdvDateTime(year, month, day).GetTime();
  const int64_t end = CAdvDateTime(year, month, day + 1).GetTime();
  if (end - start != kDaySeconds || t < start || t >= end || start < 0 || start >= kStartLimit) return false;
  // Midnight must exist and begin the day (a clock change at midnight makes no ordinary day).
  int y, mo, d, h, mi, s;
  if (!CAdvDateTime(start).GetParts(y, mo, d, h, mi, s) || y != year || mo != month || d != day || h != 0 || mi != 0 ||
      s != 0) {
    return false;
  }
  out = Day{start, year, month, day};
  return true;
}

bool FindDay(int64_t t, Day& out) {
  int64_t local = 0;
  if (__builtin_add_overflow(t, Offset(), &local)) return false;
  const int64_t index = local >= 0 ? local / kDaySeconds : (local + 1) / kDaySeconds - 1;
  std::atomic<uint64_t>& slot = g_days[static_cast<uint64_t>(index) % kSlots];
  const uint64_t packed = slot.load(std::memory_order_relaxed);
  if (packed & kValid) {
    out = Unpack(packed);
    if (t >= out.start && t - out.start < kDaySeconds) return true;
  }
  if (!ComputeDay(t, out)) return false;
  slot.store(Pack(out), std::memory_order_relaxed);
  return true;
}

// Calendar parts through the C library, clamped as CAdvDateTime::GetDate clamps them.
CAdvDateTime Rebuild(CAdvDateTime t, bool keepMinute) {
  int year, month, day, hour, minute, second;
  t.GetParts(year, month, day, hour, minute, second);  // parts that fail stay 0
  if (day < 1 || day > 31) day = 0;
  if (month < 1 || month > 12) month = 1;
  if (hour < 0 || hour > 23) hour = 0;
  if (minute < 0 || minute > 59 || !keepMinute) minute = 0;
  return CAdvDateTime(std::max(year, kMinYear), month, day, hour, minute, 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// CAdvDateTime::GetWeekOfYear of a date of an ordinary day.
int WeekOfDate(int year, int month, int day) {
  const int64_t jan1 = DaysFromCivil(year, 1, 1);
  const int64_t doy = DaysFromCivil(year, month, day) - jan1;
  // 1970-01-01 was a Thursday; Monday 1 to Sunday 7.
  const int weekday = static_cast<int>(((jan1 % 7) + 7 + 3) % 7) + 1;
  if (weekday == 1) return static_cast<int>(doy / 7 + 1);
  const int64_t firstMonday = 8 - weekday;
  return doy < firstMonday ? 1 : static_cast<int>((doy - firstMonday) / 7 + 2);
}

struct Parts {
  int year = 0, month = 0, week = 0;
};

Parts PartsOf(CAdvDateTime t, bool withWeek) {
  Parts p;
  Day d;
  if (FindDay(t.GetTime(), d)) {
    p.year = d.year;
    p.month = d.month;
    if (withWeek) p.week = WeekOfDate(d.year, d.month, d.day);
    return p;
  }
  int day, hour, minute, second;
  t.GetParts(p.year, p.month, day, hour, minute, second);
  if (withWeek) p.week = t.GetWeekOfYear();
  return p;
}

// b - a without overflow.
__int128 Difference(CAdvDateTime a, CAdvDateTime b) {
  return static_cast<__int128>(b.GetTime()) - static_cast<__int128>(a.GetTime());
}

}  // namespace

CAdvDateTime TruncMinute(CAdvDateTime t) {
  Day d;
  if (FindDay(t.GetTime(), d)) return CAdvDateTime(d.start + (t.GetTime() - d.start) / 60 * 60);
  return Rebuild(t, true);
}

CAdvDateTime HourStart(CAdvDateTime t) {
  Day d;
  if (FindDay(t.GetTime(), d)) return CAdvDateTime(d.start + (t.GetTime() - d.start) / 3600 * 3600);
  return Rebuild(t, false);
}

CAdvDateTime DayStart(CAdvDateTime t) {
  Day d;
  if (FindDay(t.GetTime(), d)) return CAdvDateTime(d.start);
  return t.GetDate();
}

CAdvDateTime RoundUp(CAdvDateTime t, int n) {
  const int64_t minutes = t.GetTime() / 60;
  const int64_t r = minutes % n;
  if (r <= 0) return t;
  int64_t rounded = 0;
  if (__builtin_add_overflow(t.GetTime(), (n - r) * 60, &rounded)) rounded = kTimeMax;
  return CAdvDateTime(rounded);
}

// A whole-minute count truncated toward zero reaches n >= 1 exactly when the seconds
// reach 60 n.
bool IsMinuteAfter(CAdvDateTime minute, CAdvDateTime b) { return Difference(minute, b) >= 60; }

bool IsMinutesApart(CAdvDateTime minute, CAdvDateTime b, int n) {
  __int128 diff = Difference(minute, b);
  if (diff < 0) diff = -diff;
  return diff >= static_cast<__int128>(60) * n;
}

bool IsMinuteLater(CAdvDateTime a, CAdvDateTime b) { return IsMinuteAfter(TruncMinute(a), b); }

bool IsApart(CAdvDateTime a, CAdvDateTime b, int n) { return IsMinutesApart(TruncMinute(a), b, n); }

bool OrdinaryDayStart(CAdvDateTime t, int64_t& start) {
  Day d;
  if (!FindDay(t.GetTime(), d)) return false;
  start = d.start;
  return true;
}

bool SameDay(CAdvDateTime a, CAdvDateTime b) {
  Day d;
  if (FindDay(a.GetTime(), d)) return b.GetTime() >= d.start && b.GetTime() - d.start < kDaySeconds;
  return a.IsSameDay(b);
}

PeriodKey WeekKey(CAdvDateTime t) {
  const Parts p = PartsOf(t, true);
  return {p.year, p.week};
}

PeriodKey MonthKey(CAdvDateTime t) {
  const Parts p = PartsOf(t, false);
  return {p.year, p.month};
}

PeriodKey QuarterKey(CAdvDateTime t) {
  const Parts p = PartsOf(t, false);
  return {p.year, (p.month + 2) / 3};
}

PeriodKey HalfYearKey(CAdvDateTime t) {
  const Parts p = PartsOf(t, false);
  return {p.year, p.month < 7 ? 1 : 2};
}

PeriodKey YearKey(CAdvDateTime t) { return {PartsOf(t, false).year, 0}; }

bool SameWeek(CAdvDateTime a, CAdvDateTime b) { return WeekKey(a) == WeekKey(b); }
bool SameMonth(CAdvDateTime a, CAdvDateTime b) { return MonthKey(a) == MonthKey(b); }
bool SameQuarter(CAdvDateTime a, CAdvDateTime b) { return QuarterKey(a) == QuarterKey(b); }
bool SameHalfYear(CAdvDateTime a, CAdvDateTime b) { return HalfYearKey(a) == HalfYearKey(b); }
bool SameYear(CAdvDateTime a, CAdvDateTime b) { return YearKey(a) == YearKey(b); }

}  // namespace klperiod
