// The K-line records: defaults, the stored form of bars and extensions, the statistics of
// a series (price range, capital, price grid) and the construction of a stock's record of
// all periods.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/kline/KLineRecord.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/tests/QuoteTestData.h"
#include "store/tests/TestRecords.h"

namespace {

using store_test::Id;
using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;

// Empties the shared quote stores before and after each case, because the records under test look
// up markets, quotes and ex-rights events in static stores that outlive a single test. Cases build
// series by hand from MakeBar, run the statistics on them and compare with figures worked out from
// the inputs. A case that needs a market must add the market list itself, since the reset runs
// first.
class KLineRecords : public testing::Test {
 protected:
  void SetUp() override { store_test::ResetQuoteStores(); }
  void TearDown() override { store_test::ResetQuoteStores(); }
};

// Open and close both sit at the midpoint, so high, low and volume alone drive the statistics; the
// time keeps its default.
Bar MakeBar(float high, float low, float volume) {
  Bar bar;
  bar.m_fHigh = high;
  bar.m_fLow = low;
  bar.m_fOpen = bar.m_fClose = (high + low) / 2;
  bar.m_fVolume = volume;
  return bar;
}

TEST_F(KLineRecords, BarsAndExtensionsKeepTheirInMemoryFieldsOutOfTheFiles) {
  Bar bar;
  EXPECT_EQ(bar.m_bEmpty, 1);
  EXPECT_EQ(bar.m_nReserved, -1);
  EXPECT_EQ(bar.m_Time, CAdvDateTime());
  Ext ext;
  EXPECT_EQ(ext.m_nTradeSide, 2);
  EXPECT_EQ(ext.m_fExt[2], 0);

  // The values differ from the defaults, so reading back shows which fields were stored and which
  // were dropped.
  bar.m_Time = CAdvDateTime(2024, 6, 14);
  bar.m_fOpen = 1;
  bar.m_fClose = 2;
  bar.m_wReserved2 = 7;
  bar.m_fTotalAmount = 9;
  bar.m_bEmpty = 0;
  bar.m_nReserved = 5;
  bar.m_fReserved3 = 4;
  const std::vector<uint8_t> image = store_test::ImageOf(bar);
  ASSERT_EQ(image.size(), 48u);
  // The time first, low 32 bits first; the running totals last.
  EXPECT_EQ(image[0] | image[1] << 8 | image[2] << 16 | image[3] << 24,
            static_cast<int>(bar.m_Time.GetTime() & 0xFFFFFFFF));
  // Starts from a fresh bar, so a field missing from the image shows its default after the read.
  Bar back;
  CByteArchive ar = store_test::ArchiveOf(image);
  ar >> back;
  // Nothing left over means the read consumed exactly the 48 bytes that were written.
  EXPECT_EQ(ar.Size(), 0u);
  EXPECT_EQ(back.m_Time, bar.m_Time);
  EXPECT_EQ(back.m_fClose, 2);
  EXPECT_EQ(back.m_wReserved2, 7);
  EXPECT_EQ(back.m_fTotalAmount, 9);
  EXPECT_EQ(back.m_bEmpty, 1);  // not stored: back to the defaults
  EXPECT_EQ(back.m_nReserved, -1);
  EXPECT_EQ(back.m_fReserved3, 0);

  // Unlike the bar's field of the same name, this one is stored.
  ext.m_nReserved = 3;
  ext.m_fSellVolume[9] = 8;
  ext.m_fExt[5] = 1.5f;
  // Zero rather than the default 2, so the value read back can only come from the image.
  ext.m_nTradeSide = 0;
  const std::vector<uint8_t> extImage = store_test::ImageOf(ext);
  ASSERT_EQ(extImage.size(), 216u);
  EXPECT_EQ(extImage[212], 0);  // the trade side sits at 212
  Ext extBack;
  CByteArchive extAr = store_test::ArchiveOf(extImage);
  extAr >> extBack;
  EXPECT_EQ(extBack.m_nReserved, 3);
  EXPECT_EQ(extBack.m_fSellVolume[9], 8);
  EXPECT_EQ(extBack.m_fExt[5], 1.5f);
  EXPECT_EQ(extBack.m_nTradeSide, 0);
}

TEST_F(KLineRecords, PriceGridFollowsTheRangeWithStrictBounds) {
  struct Case {
    float high, low;
    float scale;
    int32_t count;
  };
  const Case cases[] = {
      {12.3f, 10.0f, 200, 470},   // 2.3 x 200 + 10, truncated
      {20.0f, 10.0f, 100, 1010},  // exactly 10 takes the next row
      {49.0f, 10.0f, 50, 1960},  {100.0f, 10.0f, 25, 2260},   {200.0f, 10.0f, 12, 2290},
      {400.0f, 10.0f, 5, 1960},  {900.0f, 10.0f, 2.5f, 2235}, {2000.0f, 10.0f, 0.01f, 29},
  };
  for (const Case& c : cases) {
    tag_KLINE_STRUCT series;
    // The low and the high come from different bars, so the range has to span the whole series.
    series.m_BaseVector = {MakeBar(c.low + 1, c.low, 1), MakeBar(c.high, c.high - 1, 1)};
    series.UpdateStatistics();
    EXPECT_EQ(series.m_fGridScale, c.scale) << c.high;
    EXPECT_EQ(series.m_nGridCount, c.count) << c.high;
  }

  tag_KLINE_STRUCT wide;
  // Out-of-range prices are clamped, not skipped: skipping them would leave a maximum of 2 and a
  // minimum of 1.
  wide.m_BaseVector = {MakeBar(300000, 1, 1), MakeBar(2, 0, 1)};
  wide.CalcPriceRange();
  EXPECT_EQ(wide.m_fMaxPrice, 200000);
  EXPECT_EQ(wide.m_fMinPrice, 0.001f);
}

TEST_F(KLineRecords, EmptySeriesKeepsTheExtremesAndHasNoGrid) {
  tag_KLINE_STRUCT series;
  series.UpdateStatistics();
  // With no bars the maximum stays below the minimum. The difference is hugely negative, so it
  // falls in the lowest bracket, scale 200, and the count is no usable number of rows.
  EXPECT_EQ(series.m_fMaxPrice, -FLT_MAX);
  EXPECT_EQ(series.m_fMinPrice, FLT_MAX);
  EXPECT_EQ(series.m_fGridScale, 200);
  EXPECT_EQ(series.m_nGridCount, INT_MIN);
  EXPECT_EQ(series.m_fCapital, 0);
}

TEST_F(KLineRecords, CapitalComesFromFinanceUnlessTooSmall) {
  store_test::AddMarketList();
  tag_DUV_FINANCE_STRUCT finance;
  finance.Values[5] = 300;  // B shares, 10,000s
  finance.Values[7] = 50;   // tradable A shares: 5000 hands, below the floor
  tag_KLINE_STRUCT series;
  // 120 bars of volume 2 total 240, so a result of 200 shows that the sum stops after 100 bars.
  for (int i = 0; i < 120; ++i) series.m_BaseVector.push_back(MakeBar(11, 10, 2));
  series.m_pFinance = &finance;

  // The market selects which finance value counts: the same finance record gives a different
  // capital for the next stock.
  series.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH"));
  series.UpdateStatistics();
  EXPECT_EQ(series.m_fCapital, 200);  // the volume of the first 100 bars

  series.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(Id(u"900901SH"));
  series.UpdateStatistics();
  EXPECT_EQ(series.m_fCapital, 30000);  // B shares x 100

  // The fallback differs from the one for a too small value: 10 x 200 here, against plain 200
  // above.
  series.m_pFinance = nullptr;
  series.UpdateStatistics();
  EXPECT_EQ(series.m_fCapital, 2000);  // without finance: 10 x the volume of 100 bars
}

TEST_F(KLineRecords, AllPeriodRecordLinksItsSeriesAndTakesAdjustingExRights) {
  store_test::AddMarketList();
  const int32_t stock = Id(u"600036SH");
  tag_POWERSTRUCT power;
  power.StockID = stock;
  for (int kind : {1, 2, 1}) {
    tag_POWER_RECORD_STRUCT event;
    event.Kind = kind;
    // Numbers the events 0, 1, 2 by position, so the survivors can be told apart after filtering.
    event.Dividend = static_cast<float>(power.Records.size());
    power.Records.push_back(event);
  }
  // Must precede the construction below, which picks up the stock's events from this store.
  CPowerMemoryDb::AddSingleRecord(power);

  tag_ALL_PERIOD_KLSTRUCT all(stock);
  // Only the two events of kind 1 are kept, in their order: the second one is the event numbered
  // 2.
  ASSERT_EQ(all.m_spPower->size(), 2u);
  EXPECT_EQ((*all.m_spPower)[1].Dividend, 2);
  EXPECT_EQ(all.m_bReserved, 1);
  EXPECT_EQ(all.m_bActive, 0);

  const tag_REALTIME_STRUCT* realtime = CRealtimeMemoryDb::ExistRealTime(stock);
  ASSERT_NE(realtime, nullptr);  // made for the series
  for (int type = 0; type < kKLineTypeCount; ++type) {
    const tag_KLINE_STRUCT& series = *all.m_spKLine[type];
    EXPECT_EQ(series.m_pRealtime, realtime);
    EXPECT_EQ(series.m_pMarket, CMarketMemoryDb::GetMarketFromStockID(stock));
    EXPECT_EQ(series.m_pOwner, &all);
  }
  EXPECT_EQ(all.m_spDayNoPower->m_pOwner, &all);
  EXPECT_NE(all.m_spDayNoPower, all.m_spKLine[KLINE_TYPE_DAY]);
  // Capacity, not size: the first 300 bars can be appended without moving the buffer.
  EXPECT_GE(all.m_spKLine[KLINE_TYPE_FENSHI]->m_BaseVector.capacity(), 300u);

  // Copies share the series.
  const tag_ALL_PERIOD_KLSTRUCT copy = all;
  // Both records hold the same series object, so a bar changed through one shows in the other.
  EXPECT_EQ(copy.m_spKLine[KLINE_TYPE_MIN5], all.m_spKLine[KLINE_TYPE_MIN5]);
  EXPECT_TRUE(std::u16string(GetKLineTypeCaption(KLINE_TYPE_DAY)) == u"日线");
  EXPECT_TRUE(std::u16string(GetKLineTypeCaption(KLINE_TYPE_NONE)) == u"未知类型");
}

}  // namespace
