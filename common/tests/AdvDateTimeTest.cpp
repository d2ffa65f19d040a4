// Local time is Asia/Shanghai (UTC+8, no daylight saving) in every test.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "common/AdvDateTime.h"

namespace {

std::u16string Str(const CXStringT& text) { return std::u16string(text.View()); }

TEST(AdvDateTime, DefaultIsLocal1971) {
  EXPECT_EQ(CAdvDateTime().GetTime(), 31507200);
  EXPECT_EQ(CAdvDateTime(2014, 3, 5, 23, 59, 59).GetTime(), 1394035199);
  EXPECT_EQ(CAdvDateTime(1970, 6, 15, 10).GetTime(), 14263200);
}

TEST(AdvDateTime, NowIsTheCurrentTime) {
  const int64_t before = std::time(nullptr);
  CAdvDateTime now;
  now.SetNow();
  const int64_t after = std::time(nullptr);
  EXPECT_GE(now.GetTime(), before);
  EXPECT_LE(now.GetTime(), after);
  EXPECT_GE(CAdvDateTime::Now().GetTime(), now.GetTime());
}

TEST(AdvDateTime, GetDateIsLocalMidnightNeverBefore1971) {
  const struct {
    CAdvDateTime value;
    int64_t expected;
  } cases[] = {
      {CAdvDateTime(2014, 3, 5, 23, 59, 59), 1393948800},
      {CAdvDateTime(2014, 3, 5), 1393948800},
      {CAdvDateTime(1970, 6, 15, 10), 45763200},  // 1971-06-15: the year is raised, the day kept
      {CAdvDateTime(0), 31507200},                // 1970-01-01 08:00 local
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.GetDate().GetTime(), c.expected) << c.value.GetTime();
}

TEST(AdvDateTime, WeeksBeginOnMonday) {
  const struct {
    CAdvDateTime value;
    int week;
  } cases[] = {
      // 1 January 2014 was a Wednesday: week 1 runs to Sunday the 5th.
      {CAdvDateTime(2014, 1, 1), 1},
      {CAdvDateTime(2014, 1, 5, 23, 59, 59), 1},
      {CAdvDateTime(2014, 1, 6), 2},
      {CAdvDateTime(2014, 1, 12, 23, 59, 59), 2},
      {CAdvDateTime(2014, 1, 13), 3},
      {CAdvDateTime(2014, 12, 31), 53},
      // 1 January 2018 was a Monday.
      {CAdvDateTime(2018, 1, 1), 1},
      {CAdvDateTime(2018, 1, 7, 23, 59, 59), 1},
      {CAdvDateTime(2018, 1, 8), 2},
      {CAdvDateTime(2018, 12, 31), 53},
      // Before 1971 the weeks of 1971 are counted: before its first Monday.
      {CAdvDateTime(1970, 6, 15), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.GetWeekOfYear(), c.week) << c.value.GetTime();
  }
}

TEST(AdvDateTime, IsSameDayComparesLocalDays) {
  const CAdvDateTime lastSecond(2014, 3, 5, 23, 59, 59);
  EXPECT_FALSE(lastSecond.IsSameDay(CAdvDateTime(2014, 3, 6)));
  EXPECT_TRUE(lastSecond.IsSameDay(CAdvDateTime(2014, 3, 5)));
  EXPECT_FALSE(lastSecond.IsSameDay(CAdvDateTime(2015, 3, 5, 23, 59, 59)));
  // 1970-01-01 23:59:59 UTC is already the 2nd in UTC+8.
  EXPECT_TRUE(CAdvDateTime(86399).IsSameDay(CAdvDateTime(1970, 1, 2)));
}

TEST(AdvDateTime, FormatWritesLocalTime) {
  const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
  const CAdvDateTime value(2014, 3, 5, 8, 7, 6);
  EXPECT_EQ(Str(value.Format()), u"2014-03-05 08:07:06");
  EXPECT_EQ(Str(value.FormatDateTime()), u"2014-03-05 08:07:06");
  EXPECT_EQ(Str(value.FormatDate()), u"2014-03-05");
  EXPECT_EQ(Str(value.FormatTime()), u"08:07:06");
  EXPECT_EQ(Str(value.Format(u"%Y年%m月%d日")), u"2014年03月05日");
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);
}

TEST(AdvDateTime, FormatIsEmptyBeyondItsBuffer) {
  const CAdvDateTime value(2014, 3, 5);
  // 127 units fit, 128 do not; the limit counts UTF-16 units, not UTF-8 bytes.
  const std::u16string fits = u"%Y" + std::u16string(123, u'x');
  EXPECT_EQ(Str(value.Format(fits.c_str())).size(), 127u);
  EXPECT_EQ(Str(value.Format((fits + u"x").c_str())), u"");
  const std::u16string wide = u"%Y" + std::u16string(123, u'中');
  EXPECT_EQ(Str(value.Format(wide.c_str())).size(), 127u);
  EXPECT_EQ(Str(value.Format(u"")), u"");
}

TEST(AdvDateTime, UnrepresentableValues) {
  const CAdvDateTime huge(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Str(huge.Format()), u"");
  int year, month, day, hour, minute, second;
  EXPECT_FALSE(huge.GetParts(year, month, day, hour, minute, second));
  EXPECT_FALSE(huge.IsSameDay(CAdvDateTime()));
}

}  // namespace

namespace {

// Calendar parts and local midnight the way the C library gives them, for comparison
// with the cached offsets.
struct Reference {
  bool ok = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t midnight = 0;
};

Reference ByCLibrary(int64_t t) {
  Reference r;
  const auto value = static_cast<time_t>(t);
  std::tm tm{};
  if (localtime_r(&value, &tm) == nullptr) return r;
  r.ok = true;
  r.year = tm.tm_year + 1900, r.month = tm.tm_mon + 1, r.day = tm.tm_mday;
  r.hour = tm.tm_hour, r.minute = tm.tm_min, r.second = tm.tm_sec;
  std::tm midnight{};
  midnight.tm_year = std::max(r.year, 1971) - 1900;
  midnight.tm_mon = tm.tm_mon;
  midnight.tm_mday = tm.tm_mday;
  midnight.tm_isdst = -1;
  r.midnight = std::mktime(&midnight);
  return r;
}

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) : m_previous(std::getenv("TZ") ? std::getenv("TZ") : "") {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    setenv("TZ", m_previous.c_str(), 1);
    tzset();
  }

 private:
  std::string m_previous;
};

TEST(AdvDateTime, CalendarPartsAndMidnightsMatchTheCLibraryInEveryKindOfZone) {
  // Daylight saving of whole and half hours, offsets of half and three-quarter hours, and
  // Shanghai's own daylight saving of 1986-1991.
  const char* zones[] = {"Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Lord_Howe",
                         "Asia/Kolkata",  "Asia/Kathmandu",   "America/St_Johns", "UTC"};
  uint64_t seed = 88172645463325252ull;
  auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  for (const char* zone : zones) {
    ZoneScope scope(zone);
    std::vector<int64_t> times;
    for (int i = 0; i < 4000; ++i) times.push_back(static_cast<int64_t>(next() % 2208988800ull));  // 1970-2040
    // Every quarter hour around the changes of one year, where the spans end.
    for (int64_t t = 1394236800; t < 1394236800 + 40 * 86400; t += 900) times.push_back(t);      // March 2014
    for (int64_t t = 1414368000; t < 1414368000 + 30 * 86400; t += 900) times.push_back(t);      // Nov. 2014
    for (int64_t t = 516000000; t < 516000000 + 200 * 86400; t += 1800) times.push_back(t);      // 1986
    for (const int64_t t : times) {
      const Reference expected = ByCLibrary(t);
      int year, month, day, hour, minute, second;
      const CAdvDateTime value(t);
      ASSERT_EQ(value.GetParts(year, month, day, hour, minute, second), expected.ok) << zone << " " << t;
      ASSERT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
                std::vector<int>({expected.year, expected.month, expected.day, expected.hour, expected.minute,
                                  expected.second}))
          << zone << " " << t;
      ASSERT_EQ(value.GetDate().GetTime(), expected.midnight) << zone << " " << t;
    }
  }
}

}  // namespace

namespace {

TEST(AdvDateTime, DefaultFollowsAChangeOfZone) {
  // The unset value is kept per zone: it must move with the zone, and back.
  const int64_t shanghai = CAdvDateTime().GetTime();
  {
    ZoneScope zone("America/New_York");
    EXPECT_EQ(CAdvDateTime().GetTime(), 31536000 + 5 * 3600);
  }
  {
    ZoneScope zone("UTC");
    EXPECT_EQ(CAdvDateTime().GetTime(), 31536000);
  }
  EXPECT_EQ(CAdvDateTime().GetTime(), shanghai);
}

}  // namespace
