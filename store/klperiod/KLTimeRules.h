// The time arithmetic of the K-line periods: where a bar ends and how it is labelled.
// All calendar parts are local time. The period builders, the merges and the folding of
// quotes all go through here, so a rule means the same everywhere.
//
// A rebuild of every period runs these rules hundreds of thousands of times over the
// same few thousand trading days, and each trip through the C library's local-time
// conversion costs far more than the rule itself. So the calendar of an ordinary day
// (local midnight to the next, 86,400 seconds) is remembered process-wide once any
// thread has computed it; other times go through CAdvDateTime. The answers are those of
// CAdvDateTime either way.
//
// REQUIRES: the process's time zone does not change while it runs (it never does).
// Threading: safe from any thread; the day cache is lock-free.
#pragma once

#include <cstdint>

#include "common/AdvDateTime.h"

namespace klperiod {

// The seconds set to 0: the local time rebuilt from year, month, day, hour and minute
// (an hour outside 0-23 or a minute outside 0-59 becomes 0; day, month and year clamp
// as in CAdvDateTime::GetDate).
CAdvDateTime TruncMinute(CAdvDateTime t);
// Minutes and seconds set to 0, built the same way.
CAdvDateTime HourStart(CAdvDateTime t);
// Local midnight of the day: CAdvDateTime::GetDate.
CAdvDateTime DayStart(CAdvDateTime t);
// The next local multiple of n minutes at or after t, keeping t's seconds: with
// m = t div 60 and r = m mod n, t + (n - r) minutes when r > 0, otherwise t. Saturates
// at the end of the time range.
CAdvDateTime RoundUp(CAdvDateTime t, int n);

// b lies at least one whole minute after the start of a's minute.
bool IsMinuteLater(CAdvDateTime a, CAdvDateTime b);
// |b - TruncMinute(a)| is at least n whole minutes.
bool IsApart(CAdvDateTime a, CAdvDateTime b, int n);
// The same two tests against a minute already truncated, for a walk that compares many
// times with one.
bool IsMinuteAfter(CAdvDateTime minute, CAdvDateTime b);
bool IsMinutesApart(CAdvDateTime minute, CAdvDateTime b, int n);

// Local midnight of the ordinary day (86,400 seconds from one local midnight to the
// next) that holds t; false when t's day is not one. All times of one ordinary day have
// the same day, week, month, quarter, half-year and year, and their minute and hour
// starts lie at whole minutes and hours after that midnight.
bool OrdinaryDayStart(CAdvDateTime t, int64_t& start);
// CAdvDateTime::IsSameDay.
bool SameDay(CAdvDateTime a, CAdvDateTime b);
// The longer periods compare the year as well as the period number, so that bars whole
// years apart never fall into one bar. Weeks begin on Monday; week 1 holds 1 January.
bool SameWeek(CAdvDateTime a, CAdvDateTime b);
bool SameMonth(CAdvDateTime a, CAdvDateTime b);
bool SameQuarter(CAdvDateTime a, CAdvDateTime b);
bool SameHalfYear(CAdvDateTime a, CAdvDateTime b);
bool SameYear(CAdvDateTime a, CAdvDateTime b);
// The year and the period number of a time: two times lie in the same period exactly
// when their keys are equal.
struct PeriodKey {
  int year = 0;
  int number = 0;
  bool operator==(const PeriodKey&) const = default;
};
PeriodKey WeekKey(CAdvDateTime t);
PeriodKey MonthKey(CAdvDateTime t);
PeriodKey QuarterKey(CAdvDateTime t);
PeriodKey HalfYearKey(CAdvDateTime t);
PeriodKey YearKey(CAdvDateTime t);

}  // namespace klperiod
