// Quote folding: the tick append, new bars and folds in all thirteen series, the running
// totals turned into per-bar volumes, what limits a fold, a new trading day, and the
// reference index time of stocks that have not traded.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/KLineTestData.h"

namespace {

using namespace kline_test;

// An active stock with day bars of the 10th to the 13th (1000 each) and two 5-minute
// bars of the 13th, read back from file.
class QuoteFolding : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
    Bars days = {DayBar(6, 10, 10), DayBar(6, 11, 10), DayBar(6, 12, 10), DayBar(6, 13, 10)};
    ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, days, true));
    ASSERT_TRUE(CKLMemoryDb::UpdateKLineMins(
        kPufa, {MinuteBar(At(14, 55, 0, 13), 10, 10, 10, 10), MinuteBar(At(15, 0, 0, 13), 10, 10, 10, 10)}, true));
  }

  // A quote of the 14th with a previous close and open of 10.
  static tag_REALTIME_STRUCT Q(CAdvDateTime time, float price, float volume, const char16_t* code = u"600000SH") {
    tag_REALTIME_STRUCT quote = store_test::Quote(code, time, 10, price, volume);
    quote.m_fBuyPrice[0] = 10.19f;
    quote.m_fSellPrice[0] = 10.21f;
    return quote;
  }
  static void Fold(const tag_REALTIME_STRUCT& quote) { CKLMemoryDb::UpdateRealtime(quote.m_StockID, quote); }

  static std::shared_ptr<tag_KLINE_STRUCT> S(int type, int32_t stockId = kPufa) { return CKLMemoryDb::GetKlData(stockId, type); }
  static const Bar& Last(int type) { return S(type)->m_BaseVector.back(); }
};

TEST_F(QuoteFolding, QuotesFoldIntoAllThirteenSeries) {
  Fold(Q(At(9, 31, 20), 10.2f, 1000));
  EXPECT_EQ(S(KLINE_TYPE_PK)->m_BaseVector.size(), 1u);
  EXPECT_EQ(S(KLINE_TYPE_FENSHI)->m_BaseVector.size(), 17u);  // 9:31 is position 16
  EXPECT_EQ(Last(KLINE_TYPE_FENSHI).m_bEmpty, 0);
  struct Label {
    int type;
    CAdvDateTime time;
  };
  const Label labels[] = {
      {KLINE_TYPE_MIN1, At(9, 31)},        {KLINE_TYPE_MIN5, At(9, 35, 20)},
      {KLINE_TYPE_MIN15, At(9, 45, 20)},   {KLINE_TYPE_MIN30, At(10, 0, 20)},
      {KLINE_TYPE_MIN60, At(9, 0)},        {KLINE_TYPE_DAY, CAdvDateTime(2024, 6, 14)},
      {KLINE_TYPE_WEEK, CAdvDateTime(2024, 6, 14)},  // the week bar moves on to the quote's day
  };
  for (const Label& label : labels) {
    EXPECT_EQ(Last(label.type).m_Time, label.time) << label.type;
    EXPECT_EQ(S(label.type)->m_bNewBar, label.type <= KLINE_TYPE_DAY) << label.type;
  }
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 1000);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fOpen, 10.2f);
  const Bar& today = Last(KLINE_TYPE_DAY);
  EXPECT_EQ(today.m_fOpen, 10);
  EXPECT_EQ(today.m_fHigh, 10.2f);
  EXPECT_EQ(today.m_fVolume, 1000);
  EXPECT_EQ(CKLMemoryDb::GetDayKLRecordNoPower(kPufa)->m_BaseVector.back().m_fVolume, 1000);
  for (int type = KLINE_TYPE_WEEK; type <= KLINE_TYPE_YEAR; ++type) {
    EXPECT_EQ(S(type)->m_BaseVector.size(), 1u) << type;
    EXPECT_EQ(Last(type).m_fVolume, 5000) << type;
    EXPECT_EQ(Last(type).m_fClose, 10.2f) << type;
  }

  // 9:33 is not later than the 5-minute bar's label 9:35:20: no 5-minute fold.
  Fold(Q(At(9, 33), 10.3f, 1200));
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_Time, At(9, 33));
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 200);
  EXPECT_EQ(Last(KLINE_TYPE_MIN5).m_fVolume, 1000);
  // 9:36 folds into it with what the day added since its totals.
  Fold(Q(At(9, 36), 10.1f, 1500));
  EXPECT_EQ(Last(KLINE_TYPE_MIN5).m_fVolume, 1500);
  EXPECT_EQ(Last(KLINE_TYPE_MIN5).m_fClose, 10.1f);
  EXPECT_EQ(S(KLINE_TYPE_MIN5)->m_bNewBar, 0);
  EXPECT_EQ(Last(KLINE_TYPE_DAY).m_fVolume, 1500);
  // Week to year add the change of the day's running volume, once.
  for (int type = KLINE_TYPE_WEEK; type <= KLINE_TYPE_YEAR; ++type) {
    EXPECT_EQ(Last(type).m_fVolume, 5500) << type;
    EXPECT_EQ(Last(type).m_fTotalVolume, 1500) << type;
  }
}

TEST_F(QuoteFolding, TodaysDayBarFollowsTheQuotesHighAndLow) {
  ASSERT_TRUE(CKLMemoryDb::UsedPowerChanged(kPufa, true));
  Fold(Q(At(9, 31), 10.2f, 1000));
  tag_REALTIME_STRUCT quote = Q(At(9, 40), 10.4f, 2000);
  quote.m_fHigh = 10.8f;
  quote.m_fLow = 9.9f;
  Fold(quote);
  const Bar& adjusted = Last(KLINE_TYPE_DAY);
  const Bar& delivered = CKLMemoryDb::GetDayKLRecordNoPower(kPufa)->m_BaseVector.back();
  EXPECT_EQ(adjusted.m_fHigh, 10.8f);
  EXPECT_EQ(adjusted.m_fLow, 9.9f);
  EXPECT_EQ(adjusted.m_fClose, 10.4f);
  EXPECT_EQ(delivered.m_fHigh, 10.8f);
  EXPECT_EQ(delivered.m_fLow, 9.9f);
}

TEST_F(QuoteFolding, ADeliveredDayBarWithoutTotalsTakesOnlyLaterChanges) {
  Bars today = {DayBar(6, 14, 10, 5000)};
  ASSERT_TRUE(CKLMemoryDb::UpdateKLineDays(kPufa, today, true));
  Fold(Q(At(9, 31), 10.2f, 1000));
  EXPECT_EQ(Last(KLINE_TYPE_DAY).m_fVolume, 5000);
  EXPECT_EQ(Last(KLINE_TYPE_DAY).m_fTotalVolume, 1000);
  Fold(Q(At(9, 32), 10.2f, 1300));
  EXPECT_EQ(Last(KLINE_TYPE_DAY).m_fVolume, 5300);
}

TEST_F(QuoteFolding, TicksAndTheirTradeSide) {
  Fold(Q(At(9, 31), 10.2f, 1000));
  Fold(Q(At(9, 31, 5), 10.21f, 1100));  // at the ask before it
  Fold(Q(At(9, 31, 9), 10.19f, 1400));  // at the bid before it
  Fold(Q(At(9, 31, 9), 10.19f, 1500));  // not later than the last tick
  const auto ticks = S(KLINE_TYPE_PK);
  ASSERT_EQ(ticks->m_BaseVector.size(), 3u);
  const int sides[] = {2, 1, 0};
  const float volumes[] = {1000, 100, 300};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ticks->m_ExtVector[i].m_nTradeSide, sides[i]) << i;
    EXPECT_EQ(ticks->m_ExtVector[i].m_fExt[2], volumes[i]) << i;
    EXPECT_EQ(ticks->m_BaseVector[i].m_fVolume, volumes[i]) << i;
  }
  EXPECT_EQ(ticks->m_BaseVector[1].m_fOpen, 10.2f);  // opens at the tick before
  EXPECT_EQ(ticks->m_BaseVector[2].m_fHigh, 10.21f);
  EXPECT_EQ(ticks->m_ExtVector[1].m_fSellPrice[0], 10.21f);
  // The repeated quote appended nothing and cleared the flags, but still folded.
  EXPECT_EQ(ticks->m_bNewBar, 0);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 1500);
}

TEST_F(QuoteFolding, SomeQuotesReachOnlyTheTicksAndTheIntradayGrid) {
  struct Case {
    const char* name;
    int32_t stockId;
    tag_REALTIME_STRUCT quote;
  };
  tag_REALTIME_STRUCT outOfRange = Q(At(9, 31), 10.5f, 1000);
  outOfRange.m_fHigh = 10.4f;
  const Case cases[] = {
      {"outside the day's range", kPufa, outOfRange},
      {"before 9:25", kPufa, Q(At(9, 20), 10.2f, 1000)},
      {"inactive stock", kPingan, Q(At(9, 31), 10.2f, 1000, u"000001SZ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    store_test::AddMarketList();
    if (c.stockId == kPufa) {
      ASSERT_TRUE(CKLMemoryDb::SetActived(kPufa));
    } else {
      CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_PK);  // known, never activated
    }
    Fold(c.quote);
    EXPECT_EQ(S(KLINE_TYPE_PK, c.stockId)->m_BaseVector.size(), 1u);
    EXPECT_FALSE(S(KLINE_TYPE_FENSHI, c.stockId)->m_BaseVector.empty());
    for (int type = KLINE_TYPE_MIN1; type <= KLINE_TYPE_YEAR; ++type) {
      EXPECT_TRUE(S(type, c.stockId)->m_BaseVector.empty()) << type;
    }
    EXPECT_TRUE(CKLMemoryDb::GetDayKLRecordNoPower(c.stockId)->m_BaseVector.empty());
  }

  // A stock the chart cache has never named is left alone.
  Reset();
  store_test::AddMarketList();
  Fold(Q(At(9, 31), 10.2f, 1000, u"600036SH"));
  std::vector<int32_t> ids;
  CKLMemoryDb::GetStockIDVector(ids);
  EXPECT_TRUE(ids.empty());
}

TEST_F(QuoteFolding, ANewTradingDayStartsTheDaysSeriesAgain) {
  tag_KLINE_STRUCT yesterday = Ticks({Tick(At(9, 30, 0, 13), 10, 100), Tick(At(14, 59, 0, 13), 10.1f, 9000)});
  ASSERT_TRUE(CKLMemoryDb::UpdatePK(kPufa, yesterday, true));
  ASSERT_FALSE(S(KLINE_TYPE_MIN1)->m_BaseVector.empty());

  Fold(Q(At(9, 31), 10.2f, 1000));
  const auto ticks = S(KLINE_TYPE_PK);
  ASSERT_EQ(ticks->m_BaseVector.size(), 1u);
  EXPECT_EQ(ticks->m_BaseVector[0].m_fVolume, 0);
  for (int type : {KLINE_TYPE_PK, KLINE_TYPE_FENSHI, KLINE_TYPE_MIN1}) EXPECT_EQ(S(type)->m_bNeedRecalc, 1) << type;
  ASSERT_EQ(S(KLINE_TYPE_MIN1)->m_BaseVector.size(), 1u);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 1000);

  Fold(Q(At(9, 31, 40), 10.3f, 1500));
  EXPECT_EQ(S(KLINE_TYPE_MIN1)->m_BaseVector.size(), 1u);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 1500);
  EXPECT_EQ(ticks->m_BaseVector[1].m_fVolume, 500);
  EXPECT_EQ(S(KLINE_TYPE_MIN1)->m_bNeedRecalc, 0);
}

TEST_F(QuoteFolding, AStockThatHasNotTradedTakesTheIndexQuoteTime) {
  tag_REALTIME_STRUCT untraded = Q(At(9, 50), 10, 0);
  untraded.m_fOpen = 0;
  untraded.m_fHigh = untraded.m_fLow = 10;
  Fold(untraded);  // no index quote yet: its own time
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_Time, At(9, 50));

  std::vector<tag_REALTIME_STRUCT> index = {store_test::Quote(u"1A0001SH", At(10, 0), 3000, 3010)};
  CRealtimeMemoryDb::AddRecord(index, true);
  untraded.m_Time = At(9, 55);
  Fold(untraded);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_Time, At(10, 0));
  EXPECT_EQ(S(KLINE_TYPE_PK)->m_BaseVector.back().m_Time, At(9, 55));  // the tick keeps its own
}

TEST_F(QuoteFolding, ABatchFoldsEachQuoteInOrderIntoItsOwnStock) {
  // A stock with no record among them is skipped, and gets none.
  CKLMemoryDb::UpdateRealtime({Q(At(9, 31, 20), 10.2f, 1000), Q(At(9, 33), 10.3f, 1200, u"000001SZ"),
                               Q(At(9, 33), 10.3f, 1200), Q(At(9, 36), 10.1f, 1500)});
  EXPECT_EQ(S(KLINE_TYPE_PK)->m_BaseVector.size(), 3u);
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_Time, At(9, 36));
  EXPECT_EQ(Last(KLINE_TYPE_MIN1).m_fVolume, 300);
  EXPECT_EQ(Last(KLINE_TYPE_MIN5).m_fVolume, 1500);
  EXPECT_EQ(Last(KLINE_TYPE_MIN5).m_fClose, 10.1f);
  EXPECT_EQ(Last(KLINE_TYPE_DAY).m_fHigh, 10.3f);
  std::vector<int32_t> ids;
  CKLMemoryDb::GetStockIDVector(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kPingan), 0);
}

// Everything a fold writes in a stock's fourteen series, flattened for comparison.
std::vector<double> Folded(int32_t stockId) {
  std::vector<double> out;
  auto add = [&out](const tag_KLINE_STRUCT& s) {
    out.insert(out.end(), {static_cast<double>(s.m_BaseVector.size()), static_cast<double>(s.m_ExtVector.size()),
                           s.m_fMaxPrice, s.m_fMinPrice, static_cast<double>(s.m_bNewBar),
                           static_cast<double>(s.m_bNeedRecalc)});
    for (const Bar& b : s.m_BaseVector) {
      out.insert(out.end(), {static_cast<double>(b.m_Time.GetTime()), b.m_fOpen, b.m_fHigh, b.m_fLow, b.m_fClose,
                             b.m_fVolume, b.m_fAmount, b.m_fLastClose, b.m_fTotalVolume, b.m_fTotalAmount,
                             static_cast<double>(b.m_bEmpty)});
    }
    for (const Ext& e : s.m_ExtVector) {
      out.insert(out.end(), {static_cast<double>(e.m_nTradeSide), e.m_fExt[2], e.m_fExt[5], e.m_fBuyPrice[0]});
    }
  };
  for (int type = 0; type < kKLineTypeCount; ++type) add(*CKLMemoryDb::GetKlData(stockId, type));
  add(*CKLMemoryDb::GetDayKLRecordNoPower(stockId));
  return out;
}

TEST_F(QuoteFolding, ABatchLeavesEveryStockAsQuoteByQuoteFoldingDoes) {
  // An active stock, a named but inactive one and one never named, quotes interleaved over
  // an hour and a half and into the next trading day, with a quote not later than the
  // last and one priced outside its day's range among them.
  const int32_t unnamed = Id(u"600036SH");
  std::vector<tag_REALTIME_STRUCT> quotes;
  for (int i = 0; i < 60; ++i) {
    const int day = i < 50 ? 14 : 17;
    const int64_t seconds = (i < 50 ? i : i - 50) * 97;
    const float price = 10 + static_cast<float>(i % 9) / 10 - 0.4f;
    const float volume = 1000.0f + 150.0f * static_cast<float>(i < 50 ? i : i - 50);
    for (const char16_t* code : {u"600000SH", u"000001SZ", u"600036SH"}) {
      tag_REALTIME_STRUCT q = Q(CAdvDateTime(At(9, 31, 0, day).GetTime() + seconds), price, volume, code);
      if (i == 20) q.m_Time = quotes[quotes.size() - 3].m_Time;  // not later than the last
      if (i == 30) q.m_fHigh = price - 0.1f;                      // outside the day's range
      quotes.push_back(q);
    }
  }
  auto name = [] { CKLMemoryDb::GetKlData(kPingan, KLINE_TYPE_DAY); };

  name();
  for (const tag_REALTIME_STRUCT& quote : quotes) Fold(quote);
  const std::vector<double> active = Folded(kPufa), inactive = Folded(kPingan);
  ASSERT_GT(S(KLINE_TYPE_MIN60)->m_BaseVector.size(), 2u);

  TearDown();
  SetUp();
  name();
  CKLMemoryDb::UpdateRealtime(quotes);
  EXPECT_EQ(Folded(kPufa), active);
  EXPECT_EQ(Folded(kPingan), inactive);
  std::vector<int32_t> ids;
  CKLMemoryDb::GetStockIDVector(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), unnamed), 0);
}

}  // namespace
