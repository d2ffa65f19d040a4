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
