// The intraday time axis: positions of times with and without the call auction (midday
// break included), times of positions, and writing minute bars into the grid with its
// gap filling and the call-auction tail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "store/tests/QuoteTestData.h"
#include "store/timeaxis/KFruZidido.h"
#include "store/timeaxis/LocalDay.h"

namespace {

using store_test::At;
using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;

// Pins down how CKFruZidido turns clock times into minute positions and back, and how
// UpdateRealTime writes a bar at its position in a series. The call-auction switch is static and
// moves the whole grid: position 0 is 9:15 with it and 9:30 without. TearDown therefore sets it to
// true again, so that no test passes its setting on to the next. In the series tests the order of
// the bars matters, because what an earlier bar left behind decides how a later one fills the gap.
// The last test compares the local-day helpers with CAdvDateTime under another time zone.
class TimeAxis : public testing::Test {
 protected:
  void TearDown() override { CKFruZidido::SetIsUseJhjj(true); }

  // Open and high lie 0.2 above the close and the low 0.2 below, so a close of 10.5 gives 10.7 and
  // 10.3. The previous close of 10 is the price a bar without a close falls back on.
  static Bar MinuteBar(CAdvDateTime time, float close, float volume = 50) {
    Bar bar;  // flagged empty, as the K-line store's bars are
    bar.m_Time = time;
    bar.m_fOpen = bar.m_fHigh = close + 0.2f;
    bar.m_fLow = close - 0.2f;
    bar.m_fClose = close;
    bar.m_fVolume = volume;
    bar.m_fAmount = volume * close;
    bar.m_fLastClose = 10;
    return bar;
  }
};

TEST_F(TimeAxis, PositionsOfTimes) {
  struct Case {
    bool jhjj;
    CAdvDateTime time;
    int32_t pos;
  };
  // Positions are whole minutes since the start, less the 90-minute midday break: 13:01 is 226
  // minutes after 9:15, which gives 136. Fractions truncate toward zero, so 9:14:30 is still 0
  // while 9:14 is -1.
  const Case cases[] = {
      {true, At(9, 15), 0},     {true, At(9, 14, 30), 0},    {true, At(9, 14), -1},      {true, At(9, 29, 59), 14},
      {true, At(9, 30), 15},    {true, At(11, 30, 30), 135}, {true, At(13, 0, 30), 135}, {true, At(13, 1), 136},
      {true, At(15, 0), 255},   {true, At(15, 31), 286},     {true, At(15, 32), 287},    {false, At(9, 30), 0},
      {false, At(11, 30), 120}, {false, At(13, 0), 120},     {false, At(13, 1), 121},    {false, At(15, 0), 240},
      {false, At(15, 31), 271}, {false, At(9, 15), -15},
  };
  for (const Case& c : cases) {
    CKFruZidido::SetIsUseJhjj(c.jhjj);
    EXPECT_EQ(CKFruZidido::TimeToPos(c.time), c.pos) << ToUtf8(c.time.FormatDateTime()) << " jhjj " << c.jhjj;
  }
  CKFruZidido::SetIsUseJhjj(true);
  // Positions 0 to 286 make 287, so 15:32 at position 287 is the first minute outside. Without the
  // auction the 15 minutes from 9:15 drop out, leaving 272.
  EXPECT_EQ(CKFruZidido::GetFenshiPeriodCount(), 287);
  EXPECT_EQ(CKFruZidido::GetOpenMarketTime(At(14, 3, 7)), At(9, 15));
  // 59 seconds before the start truncate to 0, not -1. This has to run while the switch is on,
  // since the count starts at 9:15 only then.
  EXPECT_EQ(CKFruZidido::SpendMins(At(9, 14, 1)), 0);
  CKFruZidido::SetIsUseJhjj(false);
  EXPECT_EQ(CKFruZidido::GetFenshiPeriodCount(), 272);
  EXPECT_EQ(CKFruZidido::GetOpenMarketTime(At(8, 0)), At(9, 30));
}

TEST_F(TimeAxis, TimesOfPositionsAndTheEarlyAuction) {
  struct Case {
    bool jhjj;
    int32_t pos;
    CAdvDateTime time;
  };
  // Positions 135 and 136 are neighbours although the clock jumps from 11:30 to 13:01; 13:00
  // shares the position of 11:30.
  const Case cases[] = {
      {true, 0, At(9, 15)},  {true, 135, At(11, 30)},  {true, 136, At(13, 1)},  {true, 286, At(15, 31)},
      {false, 0, At(9, 30)}, {false, 120, At(11, 30)}, {false, 121, At(13, 1)},
  };
  for (const Case& c : cases) {
    CKFruZidido::SetIsUseJhjj(c.jhjj);
    // The second argument supplies the day; its 16:45 must not show in the result.
    EXPECT_EQ(CKFruZidido::PosToTime(c.pos, At(16, 45)), c.time) << c.pos << " jhjj " << c.jhjj;
  }

  CKFruZidido::SetIsUseJhjj(true);
  EXPECT_TRUE(CKFruZidido::IsJhjjBefore25(At(9, 24, 59)));
  EXPECT_FALSE(CKFruZidido::IsJhjjBefore25(At(9, 25)));
  CKFruZidido::SetIsUseJhjj(false);
  EXPECT_TRUE(CKFruZidido::IsJhjjBefore25(At(9, 24)));
  EXPECT_FALSE(CKFruZidido::IsJhjjBefore25(At(9, 24, 30)));  // -5.5 minutes truncate to -5
}

TEST_F(TimeAxis, BarsOutsideTheGridOrWithoutPriceChangeNoSeries) {
  tag_KLINE_STRUCT series;
  Ext ext;
  // Both times miss the grid: 15:32 is one position past the last minute, and 9:13 is two before
  // the first.
  for (CAdvDateTime time : {At(15, 32), At(9, 13)}) {
    Bar bar = MinuteBar(time, 10.5f);
    CKFruZidido::UpdateRealTime(series, bar, ext);
    EXPECT_TRUE(series.m_BaseVector.empty());
  }

  // With neither a close nor a previous close there is no price to use, so the bar is dropped and
  // the caller's copy keeps its zero close.
  Bar priceless = MinuteBar(At(10, 0), 0);
  priceless.m_fLastClose = 0;
  CKFruZidido::UpdateRealTime(series, priceless, ext);
  EXPECT_TRUE(series.m_BaseVector.empty());
  EXPECT_EQ(priceless.m_fClose, 0);

  // A bar without a close takes the previous close; zero high and low take the close.
  Bar closeless = MinuteBar(At(9, 15), 0);
  closeless.m_fHigh = closeless.m_fLow = 0;
  CKFruZidido::UpdateRealTime(series, closeless, ext);
  ASSERT_EQ(series.m_BaseVector.size(), 1u);
  // UpdateRealTime corrects the caller's bar too, not just the one it stores.
  EXPECT_EQ(closeless.m_fClose, 10);
  EXPECT_EQ(series.m_BaseVector[0].m_fHigh, 10);
  EXPECT_EQ(series.m_BaseVector[0].m_fLow, 10);
  EXPECT_EQ(series.m_BaseVector[0].m_bEmpty, 0);
}

TEST_F(TimeAxis, SkippedMinutesAreFilledAndAnEarlierMinuteCutsTheSeries) {
  tag_KLINE_STRUCT series;
  Ext ext;
  // The 7 is a marker: the filled minutes must carry the arriving bar's extension values as well.
  ext.m_fExt[2] = 7;
  Bar bar = MinuteBar(At(10, 0), 10.5f);
  CKFruZidido::UpdateRealTime(series, bar, ext);

  const auto& bars = series.m_BaseVector;
  // 10:00 is 45 minutes after 9:15, so positions 0 to 45 exist after a single bar.
  ASSERT_EQ(bars.size(), 46u);
  ASSERT_EQ(series.m_ExtVector.size(), 46u);
  EXPECT_EQ(series.m_bNeedRecalc, 1);
  for (int32_t h = 0; h < 45; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(bars[h].m_Time, CKFruZidido::PosToTime(h, At(10, 0)));
    EXPECT_EQ(bars[h].m_fClose, 10.5f);
    EXPECT_EQ(bars[h].m_fVolume, 0);
    EXPECT_EQ(bars[h].m_fAmount, 0);
    EXPECT_EQ(bars[h].m_bEmpty, 1);  // still waiting for their own minute
    EXPECT_EQ(series.m_ExtVector[h].m_fExt[2], 7);
    const bool early = h < 10;  // before 9:25 the high and low are the close
    EXPECT_FLOAT_EQ(bars[h].m_fHigh, early ? 10.5f : 10.7f);
    EXPECT_FLOAT_EQ(bars[h].m_fLow, early ? 10.5f : 10.3f);
  }
  EXPECT_EQ(bars[45].m_bEmpty, 0);
  EXPECT_EQ(bars[45].m_fVolume, 50);
  EXPECT_EQ(bars[45].m_Time, At(10, 0));

  Bar earlier = MinuteBar(At(9, 50), 10.2f);
  CKFruZidido::UpdateRealTime(series, earlier, ext);
  // 9:50 is position 35, so 36 bars remain and the 10:00 bar is gone. The reference taken above
  // still shows the series after this second update.
  ASSERT_EQ(bars.size(), 36u);
  EXPECT_EQ(bars.back().m_Time, At(9, 50));
  EXPECT_EQ(bars[0].m_fClose, 10.2f);  // the filled minutes were still empty: filled again
}

TEST_F(TimeAxis, CallAuctionPriceStandsUntilContinuousTrading) {
  tag_KLINE_STRUCT series;
  Ext ext;
  Bar auction = MinuteBar(At(9, 20), 10.1f);
  CKFruZidido::UpdateRealTime(series, auction, ext);
  Bar opening = MinuteBar(At(9, 35), 10.4f);
  CKFruZidido::UpdateRealTime(series, opening, ext);

  const auto& bars = series.m_BaseVector;
  ASSERT_EQ(bars.size(), 21u);
  EXPECT_EQ(bars[5].m_fClose, 10.1f);  // the written auction minute stops the filling
  EXPECT_EQ(bars[5].m_fVolume, 50);
  // The tail covers 9:21 to 9:30: these minutes repeat the auction close and count as written, so
  // later filling leaves them alone.
  for (int32_t k = 6; k <= 15; ++k) {
    EXPECT_EQ(bars[k].m_fClose, 10.1f) << k;
    EXPECT_EQ(bars[k].m_bEmpty, 0) << k;
  }
  // 9:31 to 9:34 are ordinary gaps: they take the price of the 9:35 bar and stay flagged empty.
  for (int32_t k = 16; k < 20; ++k) {
    EXPECT_EQ(bars[k].m_fClose, 10.4f) << k;
    EXPECT_EQ(bars[k].m_bEmpty, 1) << k;
  }

  // Without the call auction the grid starts at 9:30 and there is no tail.
  CKFruZidido::SetIsUseJhjj(false);
  tag_KLINE_STRUCT plain;
  Bar first = MinuteBar(At(9, 30), 10.1f);
  CKFruZidido::UpdateRealTime(plain, first, ext);
  Bar later = MinuteBar(At(9, 33), 10.4f);
  CKFruZidido::UpdateRealTime(plain, later, ext);
  ASSERT_EQ(plain.m_BaseVector.size(), 4u);
  // The gap takes the new price of 10.4, not the 10.1 written at 9:30.
  EXPECT_EQ(plain.m_BaseVector[1].m_fClose, 10.4f);
  EXPECT_EQ(plain.m_BaseVector[1].m_bEmpty, 1);
}

// The day cache behind the conversions answers as the C library does, also on the days a
// clock change makes shorter or longer, and for times no calendar day holds.
TEST_F(TimeAxis, CachedLocalDaysAgreeWithTheCalendar) {
  // Copied into a string because setenv may invalidate the pointer getenv returned. An unset zone
  // becomes empty, which the end of the test turns back into unset.
  const std::string zone = std::getenv("TZ") == nullptr ? "" : std::getenv("TZ");
  setenv("TZ", "America/New_York", 1);
  tzset();
  std::thread([] {  // a thread of its own: a fresh cache under this zone
    const int64_t spring = CAdvDateTime(2024, 3, 10).GetTime();
    const int64_t autumn = CAdvDateTime(2024, 11, 3).GetTime();
    std::vector<int64_t> times;
    for (int64_t day : {spring, autumn}) {
      // Steps one second short of half an hour drift through the minutes, so samples do not all
      // fall on round times, from three days before each clock change to three after.
      for (int64_t t = day - 3 * 86400; t < day + 3 * 86400; t += 1799) times.push_back(t);
    }
    times.insert(times.end(), {INT64_MIN, INT64_MAX, -86400, 0, CAdvDateTime().GetTime()});
    for (int64_t t : times) {
      int expected[6], got[6];
      const bool known =
          CAdvDateTime(t).GetParts(expected[0], expected[1], expected[2], expected[3], expected[4], expected[5]);
      ASSERT_EQ(timeaxis_detail::LocalParts(CAdvDateTime(t), got[0], got[1], got[2], got[3], got[4], got[5]), known);
      // The parts are compared only for times the calendar can express; otherwise the arrays may
      // hold nothing usable.
      for (int i = 0; known && i < 6; ++i) ASSERT_EQ(got[i], expected[i]) << t;
      // Near the limits of int64_t the offsets below would overflow, so the extremes are checked
      // for their parts alone.
      if (t < INT64_MIN / 2 || t > INT64_MAX / 2) continue;
      for (int64_t other : {t - 3600, t + 7200, t + 86400, spring}) {
        ASSERT_EQ(timeaxis_detail::SameLocalDay(CAdvDateTime(t), CAdvDateTime(other)),
                  CAdvDateTime(t).IsSameDay(CAdvDateTime(other)))
            << t << " " << other;
      }
    }
  })
      .join();
  // The thread has been joined by now, so no conversion runs while the zone changes back. A failed
  // ASSERT above leaves just the thread's function, so this restore still happens.
  if (zone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", zone.c_str(), 1);
  }
  tzset();
}

}  // namespace
