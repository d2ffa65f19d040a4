// CAdvDateTime: a signed 64-bit count of seconds since 1970-01-01 00:00:00 UTC. Calendar
// parts are always local time (localtime_r) and are built back with mktime. The default
// value, local 1971-01-01 00:00:00, is the system's minimum date and means "unset"; the
// date operations never produce a year before 1971. Texts are numeric and never touch
// the process locale.
#pragma once

#include <cstdint>

#include "common/XString.h"

class CAdvDateTime {
 public:
  // Local 1971-01-01 00:00:00.
  CAdvDateTime();
  explicit CAdvDateTime(int64_t seconds) : m_time(seconds) {}
  // Local time from calendar parts (month 1-12), daylight-saving left to the C runtime.
  CAdvDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  static CAdvDateTime Now();

  int64_t GetTime() const { return m_time; }
  void SetTime(int64_t seconds) { m_time = seconds; }
  void SetNow();

  // Local midnight of the value's day (never before 1971).
  CAdvDateTime GetDate() const;
  bool IsSameDay(const CAdvDateTime& other) const;
  // 1-based week of the value within its local year; weeks begin on Monday.
  int GetWeekOfYear() const;

  // Local calendar parts; false when local time cannot represent the value.
  bool GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

  // The local time written with a strftime pattern of numeric fields; empty when local
  // time cannot represent the value or the text would not fit 127 code units.
  CXStringT Format(const char16_t* pattern = u"%Y-%m-%d %H:%M:%S") const;
  CXStringT FormatDate() const { return Format(u"%Y-%m-%d"); }
  CXStringT FormatDateTime() const { return Format(u"%Y-%m-%d %H:%M:%S"); }
  CXStringT FormatTime() const { return Format(u"%H:%M:%S"); }

  auto operator<=>(const CAdvDateTime&) const = default;

 private:
  // GetDate through mktime: the rule for the values the fast path leaves out.
  CAdvDateTime GetDateByCalendar() const;

  int64_t m_time;
};
static_assert(sizeof(CAdvDateTime) == 8);
