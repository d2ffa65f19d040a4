// Period aggregation: the time rules (also against the C library over many years, clock
// changes included), the intraday grid and minute bars from ticks, the day's 5-minute
// bars, 15/30/60 minutes from 5 minutes, and week to year from day bars.
#include <gtest/gtest.h>

#include <climits>

#include "store/klperiod/KLPeriod.h"
#include "store/klperiod/KLTimeRules.h"
#include "store/tests/KLineTestData.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

using namespace kline_test;
using namespace klperiod;

class PeriodAggregation : public testing::Test {
 protected:
  void TearDown() override { CKFruZidido::SetIsUseJhjj(true); }

  static tag_KLINE_STRUCT Series(std::vector<Bar> bars) {
    tag_KLINE_STRUCT series;
    series.m_BaseVector.assign(bars.begin(), bars.end());
    return series;
  }

  // 5-minute bars of 2024-06-14 labelled 9:35 to 11:30 and 13:05 to 15:00.
  static tag_KLINE_STRUCT FullDayOf5Minutes() {
    std::vector<Bar> bars;
    for (int minutes = 9 * 60 + 35; minutes <= 15 * 60; minutes += 5) {
      if (minutes > 11 * 60 + 30 && minutes < 13 * 60 + 5) continue;
      const float price = 10.0f + static_cast<float>(bars.size()) / 100;
      bars.push_back(MinuteBar(At(minutes / 60, minutes % 60), price, price, price, price));
    }
    return Series(bars);
  }
};

TEST_F(PeriodAggregation, TimeRules) {
  EXPECT_EQ(RoundUp(At(9, 31, 20), 5), At(9, 35, 20));
  EXPECT_EQ(RoundUp(At(9, 35), 5), At(9, 35));
  EXPECT_EQ(RoundUp(At(10, 5), 15), At(10, 15));
  EXPECT_EQ(RoundUp(At(10, 1), 30), At(10, 30));
  EXPECT_EQ(HourStart(At(11, 30)), At(11, 0));
  EXPECT_EQ(TruncMinute(At(9, 31, 59)), At(9, 31));
  EXPECT_EQ(DayStart(At(14, 59)), CAdvDateTime(2024, 6, 14));

  EXPECT_FALSE(IsApart(At(9, 35), At(9, 39, 59), 5));
  EXPECT_TRUE(IsApart(At(9, 35), At(9, 40), 5));
  EXPECT_TRUE(IsApart(At(9, 35), At(9, 29, 30), 5));  // the difference counts both ways
  EXPECT_FALSE(IsMinuteLater(At(9, 31, 40), At(9, 31, 59)));
  EXPECT_TRUE(IsMinuteLater(At(9, 31, 40), At(9, 32)));

  // Times anywhere in the range (a damaged file) neither overflow nor wrap.
  const CAdvDateTime lowest(INT64_MIN), highest(INT64_MAX);
  EXPECT_EQ(RoundUp(CAdvDateTime(INT64_MAX - 30), 5), highest);
  EXPECT_TRUE(IsApart(lowest, highest, 60));
  EXPECT_TRUE(IsMinuteLater(lowest, highest));
  EXPECT_EQ(SameDay(lowest, highest), lowest.IsSameDay(highest));
}

TEST_F(PeriodAggregation, LongerPeriodsCompareTheYearToo) {
  const CAdvDateTime june2024(2024, 6, 12);
  CAdvDateTime sameWeekNumber;
  for (int day = 1; day <= 30; ++day) {
    if (CAdvDateTime(2023, 6, day).GetWeekOfYear() == june2024.GetWeekOfYear()) sameWeekNumber = CAdvDateTime(2023, 6, day);
  }
  ASSERT_EQ(sameWeekNumber.GetWeekOfYear(), june2024.GetWeekOfYear());
  EXPECT_FALSE(SameWeek(sameWeekNumber, june2024));
  EXPECT_FALSE(SameMonth(CAdvDateTime(2023, 6, 30), june2024));
  EXPECT_FALSE(SameQuarter(CAdvDateTime(2023, 5, 2), june2024));
  EXPECT_FALSE(SameHalfYear(CAdvDateTime(2023, 1, 3), june2024));
  EXPECT_TRUE(SameQuarter(CAdvDateTime(2024, 4, 1), june2024));
  EXPECT_TRUE(SameHalfYear(CAdvDateTime(2024, 1, 2), june2024));
  EXPECT_TRUE(SameWeek(CAdvDateTime(2024, 6, 10), CAdvDateTime(2024, 6, 16, 23, 59)));
  EXPECT_FALSE(SameWeek(CAdvDateTime(2024, 6, 16), CAdvDateTime(2024, 6, 17)));

  // A month of 2023 and the same month of 2024 with nothing between are two bars.
  tag_KLINE_STRUCT days = Series({DayBar(6, 30, 10, 1000, 2023), DayBar(6, 3, 11, 1000, 2024)});
  for (auto build : {BuildMonthSeries, BuildQuarterSeries, BuildHalfYearSeries, BuildYearSeries}) {
    EXPECT_EQ(build(days)->m_BaseVector.size(), 2u);
  }
}

// The rules answer what CAdvDateTime answers, over half a century of Shanghai time with
// its clock changes of 1986 to 1991 (the days of a change take the slow road).
TEST_F(PeriodAggregation, RulesAgreeWithTheCalendar) {
  int64_t checked = 0;
  for (CAdvDateTime day(1971, 1, 1); day < CAdvDateTime(2030, 1, 1); day = CAdvDateTime(day.GetTime() + 86400 * 3 + 3599)) {
    const CAdvDateTime t = day;
    int year, month, mday, hour, minute, second;
    ASSERT_TRUE(t.GetParts(year, month, mday, hour, minute, second));
    EXPECT_EQ(TruncMinute(t), CAdvDateTime(year, month, mday, hour, minute, 0)) << ToUtf8(t.FormatDateTime());
    EXPECT_EQ(HourStart(t), CAdvDateTime(year, month, mday, hour, 0, 0)) << ToUtf8(t.FormatDateTime());
    EXPECT_EQ(DayStart(t), t.GetDate()) << ToUtf8(t.FormatDateTime());
    for (int64_t step : {3600 * 5, 86400, 86400 * 6, 86400 * 40}) {
      const CAdvDateTime u(t.GetTime() + step);
      int y2, m2, d2, h2, mi2, s2;
      u.GetParts(y2, m2, d2, h2, mi2, s2);
      EXPECT_EQ(SameDay(t, u), t.IsSameDay(u));
      EXPECT_EQ(SameMonth(t, u), year == y2 && month == m2);
      // At trading hours the week numbers of the calendar and of GetWeekOfYear agree.
      const CAdvDateTime noonT = CAdvDateTime(year, month, mday, 12), noonU = CAdvDateTime(y2, m2, d2, 12);
      EXPECT_EQ(SameWeek(noonT, noonU), year == y2 && noonT.GetWeekOfYear() == noonU.GetWeekOfYear())
          << ToUtf8(noonT.FormatDateTime()) << " " << ToUtf8(noonU.FormatDateTime());
    }
    ++checked;
  }
  EXPECT_GT(checked, 5000);
}

TEST_F(PeriodAggregation, TicksMakeMinutesLabelledWithTheirLastTick) {
  std::vector<Bar> bars = {Tick(At(9, 30, 5), 10.0f, 100), Tick(At(9, 30, 40), 10.2f, 300),
                           Tick(At(9, 31, 10), 10.1f, 400), Tick(At(9, 33), 10.3f, 700),
                           Tick(At(9, 33, 30), 10.25f, 800)};
  const float volumes[] = {100, 200, 100, 300, 100};
  for (size_t i = 0; i < bars.size(); ++i) bars[i].m_fVolume = volumes[i];
  const tag_KLINE_STRUCT ticks = Ticks(bars);

  const auto min1 = BuildMin1Series(ticks);
  ASSERT_EQ(TimesOf(*min1), (std::vector<CAdvDateTime>{At(9, 30), At(9, 31), At(9, 33)}));
  const Bars& m = min1->m_BaseVector;
  EXPECT_EQ(m[0].m_fOpen, 10.0f);
  EXPECT_EQ(m[0].m_fClose, 10.2f);
  EXPECT_EQ(m[0].m_fHigh, 10.2f);
  EXPECT_EQ(m[0].m_fVolume, 300);
  EXPECT_EQ(m[1].m_fOpen, 10.2f);  // the close of the minute before
  EXPECT_EQ(m[1].m_fClose, 10.1f);
  EXPECT_EQ(m[2].m_fOpen, 10.1f);
  EXPECT_EQ(m[2].m_fLow, 10.25f);
  EXPECT_EQ(m[2].m_fVolume, 400);
  // A minute carries the running totals of its last tick.
  EXPECT_EQ(m[0].m_fTotalVolume, 300);
  EXPECT_EQ(m[2].m_fTotalVolume, 800);

  // The grid starts at 9:15; 9:30 is position 15. Each minute carries the order book of
  // its own last tick; the skipped 9:32 takes the 9:33 minute's.
  const auto grid = BuildIntradaySeries(ticks);
  ASSERT_EQ(grid->m_BaseVector.size(), 19u);
  ASSERT_EQ(grid->m_ExtVector.size(), 19u);
  EXPECT_EQ(grid->m_BaseVector[15].m_Time, At(9, 30));
  EXPECT_EQ(grid->m_BaseVector[15].m_bEmpty, 0);
  EXPECT_EQ(grid->m_BaseVector[17].m_Time, At(9, 32));
  EXPECT_EQ(grid->m_BaseVector[17].m_fVolume, 0);
  EXPECT_EQ(grid->m_ExtVector[15].m_fBuyPrice[0], 1);
  EXPECT_EQ(grid->m_ExtVector[16].m_fBuyPrice[0], 2);
  EXPECT_EQ(grid->m_ExtVector[17].m_fBuyPrice[0], 4);
  EXPECT_EQ(grid->m_ExtVector[18].m_fBuyPrice[0], 4);

  CKFruZidido::SetIsUseJhjj(false);
  EXPECT_EQ(BuildIntradaySeries(ticks)->m_BaseVector.size(), 4u);  // 9:30 is position 0
}

TEST_F(PeriodAggregation, TodaysFiveMinutesReplaceTheirDayOnly) {
  tag_KLINE_STRUCT current = Series({MinuteBar(At(14, 55, 0, 13), 9, 9, 9, 9), MinuteBar(At(15, 0, 0, 13), 9, 9, 9, 9),
                                     MinuteBar(At(9, 35), 1, 1, 1, 1)});
  tag_KLINE_STRUCT min1 = Series({MinuteBar(At(9, 31), 10, 10.5f, 9.9f, 10.1f), MinuteBar(At(9, 32), 10.1f, 10.2f, 10, 10.2f),
                                  MinuteBar(At(9, 34), 10.2f, 10.2f, 10.2f, 10.2f), MinuteBar(At(9, 35), 10.2f, 10.3f, 10.2f, 10.3f),
                                  MinuteBar(At(9, 36), 10.4f, 10.4f, 10.4f, 10.4f), MinuteBar(At(9, 40), 10.5f, 10.5f, 10.5f, 10.5f),
                                  MinuteBar(At(11, 25), 11, 11, 11, 11), MinuteBar(At(11, 29), 11, 11, 11, 11),
                                  MinuteBar(At(11, 30), 12, 12, 12, 12)});
  const auto min5 = MergeTodayMin5(current, min1);
  ASSERT_NE(min5, nullptr);
  // The lone 11:30 bucket is labelled 11:30 like the one before it and is dropped.
  EXPECT_EQ(TimesOf(*min5), (std::vector<CAdvDateTime>{At(14, 55, 0, 13), At(15, 0, 0, 13), At(9, 35), At(9, 40),
                                                      At(11, 30)}));
  const Bars& bars = min5->m_BaseVector;
  EXPECT_EQ(bars[2].m_fOpen, 10);  // its own first minute's open
  EXPECT_EQ(bars[2].m_fHigh, 10.5f);
  EXPECT_EQ(bars[2].m_fClose, 10.3f);
  EXPECT_EQ(bars[2].m_fVolume, 400);
  EXPECT_EQ(bars[3].m_fOpen, 10.4f);
  EXPECT_EQ(bars[4].m_fClose, 11);

  EXPECT_EQ(MergeTodayMin5(current, tag_KLINE_STRUCT{}), nullptr);
}

TEST_F(PeriodAggregation, MinutePeriodLabels) {
  const tag_KLINE_STRUCT min5 = FullDayOf5Minutes();
  std::vector<CAdvDateTime> fifteen;
  for (int m = 9 * 60 + 45; m <= 11 * 60 + 30; m += 15) fifteen.push_back(At(m / 60, m % 60));
  for (int m = 13 * 60 + 15; m <= 15 * 60; m += 15) fifteen.push_back(At(m / 60, m % 60));
  EXPECT_EQ(TimesOf(*BuildMin15Series(min5)), fifteen);
  EXPECT_EQ(TimesOf(*BuildMin30Series(min5)),
            (std::vector<CAdvDateTime>{At(10, 0), At(10, 30), At(11, 0), At(11, 30), At(13, 30), At(14, 0), At(14, 30),
                                       At(15, 0)}));
  EXPECT_EQ(TimesOf(*BuildMin60Series(min5)), (std::vector<CAdvDateTime>{At(10, 0), At(11, 0), At(14, 0), At(15, 0)}));
}

TEST_F(PeriodAggregation, FifteenMinutesFollowTheirFiveMinuteBars) {
  // 9:50 is missing: the buckets shift, their labels do not.
  const tag_KLINE_STRUCT min5 = Series({
      MinuteBar(At(9, 35), 10, 10.1f, 9.9f, 10), MinuteBar(At(9, 40), 10, 10.1f, 9.9f, 10.05f),
      MinuteBar(At(9, 45), 10.05f, 10.1f, 10, 10.1f), MinuteBar(At(9, 55), 10.3f, 10.4f, 10.2f, 10.3f),
      // Its high and low lie beyond its open and close.
      MinuteBar(At(10, 0), 10.3f, 12, 8, 10.2f), MinuteBar(At(10, 5), 10.2f, 10.3f, 10.1f, 10.2f),
      MinuteBar(At(10, 10), 10.2f, 10.3f, 10.1f, 10.25f), MinuteBar(At(10, 15), 10.25f, 10.3f, 10.2f, 10.3f),
      MinuteBar(At(10, 20), 10.3f, 10.4f, 10.3f, 10.35f),
  });
  const auto min15 = BuildMin15Series(min5);
  ASSERT_EQ(TimesOf(*min15), (std::vector<CAdvDateTime>{At(9, 45), At(10, 15), At(10, 30)}));
  const Bars& bars = min15->m_BaseVector;
  EXPECT_EQ(bars[1].m_fOpen, 10.1f);  // the close of the bar before, not its first bar's open
  EXPECT_EQ(bars[1].m_fHigh, 12);
  EXPECT_EQ(bars[1].m_fLow, 8);
  EXPECT_EQ(bars[1].m_fVolume, 300);
}

TEST_F(PeriodAggregation, WeekToYearFromDayBars) {
  tag_KLINE_STRUCT days = Series({DayBar(6, 7, 9.5f), DayBar(6, 11, 10), DayBar(6, 12, 11), DayBar(6, 14, 10.5f),
                                  DayBar(6, 17, 10.8f)});
  days.m_BaseVector[1].m_fHigh = 13;
  days.m_BaseVector[3].m_fTotalVolume = 4000;
  days.m_fMaxPrice = 99;  // statistics are copied, not recomputed
  const auto weeks = BuildWeekSeries(days);
  ASSERT_EQ(TimesOf(*weeks), (std::vector<CAdvDateTime>{CAdvDateTime(2024, 6, 7), CAdvDateTime(2024, 6, 14),
                                                        CAdvDateTime(2024, 6, 17)}));
  const Bar& week = weeks->m_BaseVector[1];
  EXPECT_EQ(week.m_fOpen, days.m_BaseVector[1].m_fOpen);  // its first day's open
  EXPECT_EQ(week.m_fClose, 10.5f);
  EXPECT_EQ(week.m_fHigh, 13);
  EXPECT_EQ(week.m_fLow, 9.5f);
  EXPECT_EQ(week.m_fVolume, 3000);
  EXPECT_EQ(week.m_fTotalVolume, 4000);  // the running totals of its last day
  EXPECT_EQ(weeks->m_fMaxPrice, 99);
  EXPECT_EQ(weeks->m_pOwner, nullptr);

  EXPECT_EQ(BuildMonthSeries(*weeks)->m_BaseVector.size(), 1u);
  EXPECT_EQ(BuildYearSeries(days)->m_BaseVector.size(), 1u);

  // 31 December 2024 is a Tuesday: 1 January starts week 1 again, so two bars.
  const tag_KLINE_STRUCT turn = Series({DayBar(12, 31, 10), DayBar(1, 2, 11, 1000, 2025)});
  EXPECT_EQ(BuildWeekSeries(turn)->m_BaseVector.size(), 2u);
  // A week from 29 January to 2 February belongs to February.
  const tag_KLINE_STRUCT winter = Series({DayBar(1, 26, 10), DayBar(1, 29, 10), DayBar(2, 2, 11)});
  EXPECT_EQ(TimesOf(*BuildMonthSeries(*BuildWeekSeries(winter))),
            (std::vector<CAdvDateTime>{CAdvDateTime(2024, 1, 26), CAdvDateTime(2024, 2, 2)}));

  EXPECT_TRUE(BuildQuarterSeries(tag_KLINE_STRUCT{})->m_BaseVector.empty());
}

}  // namespace
