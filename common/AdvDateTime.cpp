#include "common/AdvDateTime.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <type_traits>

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

// A number that changes when this thread sees the local zone change (TZ with tzset).
// glibc rewrites tzname and daylight to the era of every time it converts (Shanghai's
// daylight reads 1 after a 1988 date and 0 after a 2024 one), so a change of those is only
// a reason to look at TZ itself; taking it for a change of zone emptied the calendar
// caches on every call of a thread that converts dates of two eras.
//
// The per-thread caches here are trivially destructible: a thread_local with a destructor
// keeps the library that made it loaded until that thread ends, and this code is compiled
// into plug-ins that the program's UI thread calls and later unloads.
uint64_t ZoneGeneration() {
  struct Watch {
    const char* name0 = nullptr;
    const char* name1 = nullptr;
    long seconds = 0;
    int daylight = 0;
    bool known = false;
    bool tzSet = false;
    uint64_t tzHash = 0;  // of TZ's text
    uint64_t generation = 0;
  };
  static_assert(std::is_trivially_destructible_v<Watch>);
  thread_local Watch watch;
  if (watch.known && tzname[0] == watch.name0 && tzname[1] == watch.name1 && timezone == watch.seconds &&
      daylight == watch.daylight) {
    return watch.generation;
  }
  watch.name0 = tzname[0];
  watch.name1 = tzname[1];
  watch.seconds = timezone;
  watch.daylight = daylight;
  const char* tz = std::getenv("TZ");
  const bool tzSet = tz != nullptr;
  uint64_t tzHash = 14695981039346656037u;  // FNV-1a
  for (const char* c = tzSet ? tz : ""; *c != '\0'; ++c) tzHash = (tzHash ^ static_cast<uint8_t>(*c)) * 1099511628211u;
  if (watch.known && tzSet == watch.tzSet && (!tzSet || watch.tzHash == tzHash)) return watch.generation;
  watch.known = true;
  watch.tzSet = tzSet;
  watch.tzHash = tzHash;
  return ++watch.generation;
}

constexpr int kMinYear = 1971;
constexpr int64_t kDay = 86400;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days since 1970-01-01 to the proleptic Gregorian calendar (month 1-12).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The local zone's UTC offset, cached per thread as spans of time over which it does not
// change. localtime_r and mktime take a process-wide lock and re-read the zone's rules on
// every call; a screening run turns millions of bar times into calendar days, so those
// calls serialised every worker. Spans are found by probing the offset a week apart and
// closing in on a change by halving; zones never change their offset twice within a week.
// A change of the zone (TZ with tzset) empties the cache.
class COffsetCache {
 public:
  // The offset in seconds east of UTC at t; false when local time cannot represent t.
  // `start` and `end`, when given, receive a span around t over which the offset is the same.
  bool At(int64_t t, long& offset, int64_t* start = nullptr, int64_t* end = nullptr) {
    CheckZone();
    for (size_t i = 0; i < m_count; ++i) {
      const Span& span = m_spans[i];
      if (t >= span.start && t < span.end) {
        offset = span.offset;
        if (start != nullptr) *start = span.start;
        if (end != nullptr) *end = span.end;
        return true;
      }
    }
    if (!Probe(t, offset)) return false;
    Span span{t, t + 1, offset};
    Extend(span, -1);
    Extend(span, +1);
    // A span that meets a known one of the same offset joins it, so that a run over many
    // years ends with one span per offset period instead of evicting one half-year after
    // another (and probing the zone again on every run).
    for (size_t i = m_count; i-- > 0;) {
      const Span& known = m_spans[i];
      if (known.offset == span.offset && known.start <= span.end && span.start <= known.end) {
        span.start = std::min(span.start, known.start);
        span.end = std::max(span.end, known.end);
        Erase(i);
      }
    }
    if (m_count >= kMaxSpans) Erase(0);
    m_spans[m_count++] = span;
    if (start != nullptr) *start = span.start;
    if (end != nullptr) *end = span.end;
    return true;
  }

 private:
  struct Span {
    int64_t start;  // [start, end)
    int64_t end;
    long offset;
  };
  static constexpr size_t kMaxSpans = 16;
  static constexpr int64_t kStep = 7 * kDay;
  static constexpr int kSteps = 26;  // half a year each way

  static bool Probe(int64_t t, long& offset) {
    const auto value = static_cast<time_t>(t);
    std::tm tm{};
    if (localtime_r(&value, &tm) == nullptr) return false;
    offset = tm.tm_gmtoff;
    return true;
  }

  // Grows the span towards `direction` while the offset stays the same, up to the first
  // change (found exactly) or half a year.
  static void Extend(Span& span, int direction) {
    for (int i = 0; i < kSteps; ++i) {
      const int64_t inside = direction < 0 ? span.start : span.end - 1;
      const int64_t probe = inside + direction * kStep;
      long offset = 0;
      if (Probe(probe, offset) && offset == span.offset) {
        (direction < 0 ? span.start : span.end) = direction < 0 ? probe : probe + 1;
        continue;
      }
      // The offset changes between `inside` and `probe`: find the last second that keeps it.
      int64_t same = inside;
      int64_t other = probe;
      while (same - other > 1 || other - same > 1) {
        const int64_t middle = same + (other - same) / 2;
        if (Probe(middle, offset) && offset == span.offset) {
          same = middle;
        } else {
          other = middle;
        }
      }
      (direction < 0 ? span.start : span.end) = direction < 0 ? same : same + 1;
      return;
    }
  }

  void CheckZone() {
    const uint64_t zone = ZoneGeneration();
    if (zone != m_zone) {
      m_count = 0;
      m_zone = zone;
    }
  }

  void Erase(size_t i) {
    std::copy(m_spans + i + 1, m_spans + m_count, m_spans + i);
    --m_count;
  }

  uint64_t m_zone = 0;
  Span m_spans[kMaxSpans];  // the first m_count, oldest first
  size_t m_count = 0;
};

static_assert(std::is_trivially_destructible_v<COffsetCache>);

COffsetCache& Offsets() {
  thread_local COffsetCache cache;
  return cache;
}

// The unset value, local 1971-01-01 00:00:00, kept per thread for the zone it was built
// in. Bars and quotes are default-constructed by the thousand on the quote and file paths,
// and mktime takes glibc's process-wide zone lock and re-reads the zone on every call.
// A change of the zone (TZ with tzset) builds it again.
int64_t UnsetTime() {
  struct Cached {
    uint64_t zone = 0;
    int64_t value = 0;
  };
  thread_local Cached cached;
  // mktime loads the zone on first use: build first, then note the zone it was built in.
  if (cached.zone == 0 || cached.zone != ZoneGeneration()) {
    const int64_t value = MakeLocal(kMinYear, 0, 1, 0, 0, 0, -1);
    cached = Cached{ZoneGeneration(), value};
  }
  return cached.value;
}

}  // namespace

CAdvDateTime::CAdvDateTime() : m_time(UnsetTime()) {}

CAdvDateTime::CAdvDateTime(int year, int month, int day, int hour, int minute, int second)
    : m_time(MakeLocal(year, month - 1, day, hour, minute, second, -1)) {}

CAdvDateTime CAdvDateTime::Now() { return CAdvDateTime(static_cast<int64_t>(std::time(nullptr))); }

void CAdvDateTime::SetNow() { m_time = static_cast<int64_t>(std::time(nullptr)); }

bool CAdvDateTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  year = month = day = hour = minute = second = 0;
  long offset = 0;
  if (m_time > INT64_MIN / 2 && m_time < INT64_MAX / 2 && Offsets().At(m_time, offset)) {
    const int64_t local = m_time + offset;
    const int64_t days = FloorDiv(local, kDay);
    const int64_t seconds = local - days * kDay;
    CivilFromDays(days, year, month, day);
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
    return true;
  }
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
  // Local midnight without mktime, when the offset is the same from three hours before
  // that midnight up to the value (no change of offset can make midnight missing or
  // doubled) and the year needs no raising.
  long offset = 0;
  int64_t start = 0;
  int64_t end = 0;
  if (m_time > INT64_MIN / 2 && m_time < INT64_MAX / 2 && Offsets().At(m_time, offset, &start, &end)) {
    const int64_t days = FloorDiv(m_time + offset, kDay);
    const int64_t midnight = days * kDay - offset;
    // Screening turns millions of bar times into days: when the span the value lies in
    // reaches back three hours before its midnight, both other offsets are the value's,
    // and a day from 1971-01-01 on (the 365th after 1970-01-01) needs no raising.
    if (days >= 365 && midnight - 3 * 3600 >= start && midnight < end) return CAdvDateTime(midnight);
    int year, month, day;
    CivilFromDays(days, year, month, day);
    long before = 0;
    long atMidnight = 0;
    if (year >= kMinYear && Offsets().At(midnight, atMidnight) && atMidnight == offset &&
        Offsets().At(midnight - 3 * 3600, before) && before == offset) {
      return CAdvDateTime(midnight);
    }
  }
  return GetDateByCalendar();
}

CAdvDateTime CAdvDateTime::GetDateByCalendar() const {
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

  // 1 January and the first Monday depend only on the year: keep the last year's.
  struct YearStart {
    int year = 0;
    uint64_t zone = 0;
    int64_t jan1 = 0;
    int weekday = 0;
    int64_t monday = 0;
  };
  // A few years per thread: a bisection over a long series jumps between years, and each
  // new year costs a mktime, which takes a process-wide lock.
  thread_local YearStart years[16];
  YearStart& cached = years[static_cast<unsigned>(year) % 16];
  if (cached.year != year || cached.zone != ZoneGeneration()) {
    // 1 January in standard time, and its weekday with Sunday counted as 7.
    std::tm first{};
    first.tm_year = year - 1900;
    first.tm_mday = 1;
    first.tm_isdst = 0;
    const auto jan1 = static_cast<int64_t>(std::mktime(&first));
    const int weekday = first.tm_wday == 0 ? 7 : first.tm_wday;
    // The first Monday after 1 January, when that is not a Monday itself.
    const int64_t monday = weekday == 1 ? jan1 : MakeLocal(year, 0, 9 - weekday, 0, 0, 0, 0);
    cached = YearStart{year, ZoneGeneration(), jan1, weekday, monday};
  }
  if (cached.weekday == 1) return static_cast<int>((m_time - cached.jan1) / 86400 / 7 + 1);
  // Week 1 runs up to the first Monday; every Monday after it starts the next week.
  if (m_time < cached.monday) return 1;
  return static_cast<int>((m_time - cached.monday) / 86400 / 7 + 2);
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
