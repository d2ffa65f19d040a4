// Calendar work of the formula runtime: local calendar parts of bar times (through the cached
// zone offsets of CAdvDateTime, so that runs on many threads never wait on the C library),
// the period orderings that find the bar of another period holding a time, and the
// matching of a stock's bars with its market index's bars.
#pragma once

#include <cstdint>
#include <vector>

#include "common/AdvDateTime.h"
#include "store/kline/KLineRecord.h"

struct tag_LOCAL_TIME_PARTS {
  int Year = 1971;
  int Month = 1;
  int Day = 0;
  int Hour = -1;
  int Minute = -1;
  int Second = -1;
  int Weekday = 0;  // 0 Sunday, 1 Monday ... 6 Saturday
};

// Local calendar parts of a time; false (and the defaults above: day 0, hour, minute and
// second -1) when local time cannot represent it.
bool SplitLocalTime(CAdvDateTime time, tag_LOCAL_TIME_PARTS& parts);

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1-12; a day
// outside the month counts on into the months around it).
int64_t DaysFromCivil(int64_t year, int month, int day);
// 0 Sunday, 1 Monday ... 6 Saturday.
int WeekdayOfCivil(int64_t year, int month, int day);

// 1 to 4.
inline int QuarterOfMonth(int month) { return (month + 2) / 3; }
int QuarterOfDate(CAdvDateTime time);
// -1 when the time cannot be split.
int HourOfDate(CAdvDateTime time);
int MinuteOfDate(CAdvDateTime time);

// A number that orders times by the period of `type` that holds them: two times of the
// same period get the same key, a later period a larger key. (Minute slots of 5, 15 and 30
// minutes are keyed by their end: the slot ending at minute 60 ends at minute 0 of the next
// hour, and hour 23 goes to hour 0 of the same day.)
int64_t PeriodKey(int type, CAdvDateTime time);
inline bool PeriodKeyLess(int type, CAdvDateTime a, CAdvDateTime b) { return PeriodKey(type, a) < PeriodKey(type, b); }

// The bar of `other` (a series of period `otherType`) that holds the current bar's time,
// found by bisection with the ordering of the longer of the two periods: the last bar of
// the equal range, or -1 when there is none. With equal periods the current bar itself is
// the answer, unless `always`.
int FindPeriodBar(int runType, int otherType, int currentBar, const tag_KLINE_STRUCT& other, CAdvDateTime time,
                  bool always);

// Whether an index bar's time matches a stock bar's time in period `type`. False for a
// type it does not know (0 and anything outside 1 to 13): `known` is then false.
bool IsMatchIndexDateTime(CAdvDateTime indexTime, int type, CAdvDateTime stockTime, bool& known);

// The position of the index bar that matches stock bar `bar` (-1 when none). Positions
// found are remembered in `positions` (one per stock bar, -1 until found), which the
// formula result keeps for later runs; a remembered position is used only while it still
// matches, since the index series may have been replaced. (The positions are kept apart
// from the bars, which other runs and the K-line store share.) Throws CMachineException
// for the tick period and for a period the matching does not know.
int MatchIndexBar(const tag_KLINE_STRUCT& series, int bar, int type, std::vector<int>& positions);
