#include "common/AdvDateTime.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "platform/core/Encoding.h"

static_assert(sizeof(time_t) == 8, "CAdvDateTime is the 64-bit C time");

namespace {

// Local time of calendar parts as mktime builds it (month 0-11).
int64_t MakeLocal(int year, int month0, int day, int hour, int minute, int second, int isdst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month0;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = isdst;
  return static_cast<int64_t>(std::mktime(&tm));
}

// A C locale for strftime_l, so that the texts never depend on (or change) the process
// locale.
locale_t CLocale() {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return cLocale;
}

constexpr int kMinYear = 1971;

}  // namespace

CAdvDateTime::CAdvDateTime() : m_time(MakeLocal(kMinYear, 0, 1, 0, 0, 0, -1)) {}

CAdvDateTime::CAdvDateTime(int year, int month, int day, int hour, int minute, int second)
    : m_time(MakeLocal(year, month - 1, day, hour, minute, second, -1)) {}

CAdvDateTime CAdvDateTime::Now() { return CAdvDateTime(static_cast<int64_t>(std::time(nullptr))); }

void CAdvDateTime::SetNow() { m_time = static_cast<int64_t>(std::time(nullptr)); }

bool CAdvDateTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  year = month = day = hour = minute = second = 0;
  const auto t = static_cast<time_t>(m_time);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year > INT_MAX - 1900) return false;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  return true;
}

CAdvDateTime CAdvDateTime::GetDate() const {
  // Parts that cannot be computed stay 0; month and day are kept when in range, also
  // when the year is raised to the minimum.
  int year, month, day, hour, minute, second;
  GetParts(year, month, day, hour, minute, second);
  const int month0 = (month >= 1 && month <= 12) ? month - 1 : 0;
  const int mday = (day >= 1 && day <= 31) ? day : 0;
  return CAdvDateTime(MakeLocal(std::max(year, kMinYear), month0, mday, 0, 0, 0, -1));
}

bool CAdvDateTime::IsSameDay(const CAdvDateTime& other) const {
  int y1, m1, d1, y2, m2, d2, hour, minute, second;
  GetParts(y1, m1, d1, hour, minute, second);
  other.GetParts(y2, m2, d2, hour, minute, second);
  return y1 == y2 && m1 == m2 && d1 == d2;
}

int CAdvDateTime::GetWeekOfYear() const {
  int year, month, day, hour, minute, second;
  GetParts(year, month, day, hour, minute, second);
  year = std::max(year, kMinYear);

  // 1 January in standard time, and its weekday with Sunday counted as 7.
  std::tm first{};
  first.tm_year = year - 1900;
  first.tm_mday = 1;
  first.tm_isdst = 0;
  const auto jan1 = static_cast<int64_t>(std::mktime(&first));
  const int weekday = first.tm_wday == 0 ? 7 : first.tm_wday;
  if (weekday == 1) return static_cast<int>((m_time - jan1) / 86400 / 7 + 1);

  // Week 1 runs up to the first Monday; every Monday after it starts the next week.
  const int64_t monday = MakeLocal(year, 0, 9 - weekday, 0, 0, 0, 0);
  if (m_time < monday) return 1;
  return static_cast<int>((m_time - monday) / 86400 / 7 + 2);
}

CXStringT CAdvDateTime::Format(const char16_t* pattern) const {
  if (pattern == nullptr) return {};
  const auto t = static_cast<time_t>(m_time);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};

  // The text may hold 127 UTF-16 units; one unit is at most three UTF-8 bytes.
  constexpr size_t kMaxUnits = 127;
  char buffer[kMaxUnits * 3 + 1];
  const std::string narrowPattern = Utf16ToUtf8(pattern);
  const locale_t cLocale = CLocale();
  const size_t n = cLocale != static_cast<locale_t>(0)
                       ? strftime_l(buffer, sizeof(buffer), narrowPattern.c_str(), &tm, cLocale)
                       : std::strftime(buffer, sizeof(buffer), narrowPattern.c_str(), &tm);
  if (n == 0) return {};
  CXStringT text(Utf8ToUtf16(std::string_view(buffer, n)));
  if (text.size() > kMaxUnits) return {};
  return text;
}
