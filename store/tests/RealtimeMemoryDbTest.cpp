// The real-time store: merging batches (derived fields, which quotes stay in the batch,
// book levels), the market counters, the rankings read from the orderings, trading time,
// Today.Dat, and readers on another thread while the driver writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "store/archive/ByteArchive.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/StockDbNewPrice.h"
#include "store/tests/QuoteTestData.h"
#include "store/tests/TestRecords.h"

namespace {

using store_test::At;
using store_test::Id;
using store_test::Quote;

class RealtimeStore : public testing::Test {
 protected:
  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::AddMarketList();
    store_test::AddPufaFinance();
  }
  void TearDown() override { store_test::ResetQuoteStores(); }

  // A quote with a full five-level book around its price.
  static tag_REALTIME_STRUCT Booked(const char16_t* code, CAdvDateTime time, float price, float volume) {
    tag_REALTIME_STRUCT q = Quote(code, time, 10, price, volume);
    for (int i = 0; i < 5; ++i) {
      q.m_fBuyPrice[i] = 10.29f - 0.01f * i;
      q.m_fSellPrice[i] = 10.31f + 0.01f * i;
      q.m_fBuyVolume[i] = 100.0f * (i + 1);
      q.m_fSellVolume[i] = 50;
    }
    return q;
  }

  static void Merge(std::vector<tag_REALTIME_STRUCT> batch, bool derive = true) { CRealtimeMemoryDb::AddRecord(batch, derive); }
  static const tag_REALTIME_STRUCT& Stored(const char16_t* code) { return *CRealtimeMemoryDb::ExistRealTime(Id(code)); }
};

TEST_F(RealtimeStore, FirstQuoteGetsEveryDerivedField) {
  tag_REALTIME_STRUCT q = Booked(u"600000SH", At(10, 0), 10.3f, 9000);
  q.m_fHigh = 10.5f;
  q.m_fLow = 9.9f;
  q.m_fAmount = 9270000;
  Merge({q});

  const tag_REALTIME_STRUCT& r = Stored(u"600000SH");
  EXPECT_EQ(r.m_pMarket, CMarketMemoryDb::GetMarketFromStockID(Id(u"600000SH")));
  EXPECT_EQ(r.m_pFinance, CTDX_FinanceMemoryDb::GetFinance(Id(u"600000SH")));
  EXPECT_EQ(r.m_nRankGroup, 0);
  EXPECT_TRUE(r.m_bRankable);
  EXPECT_NEAR(r.m_fZhangDie, 0.3f, 1e-5);
  EXPECT_NEAR(r.m_fZhangDieFu, 3.0f, 1e-4);
  EXPECT_NEAR(r.m_fZhenFu, 6.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.m_fLiangBi, 2.0f);  // 9000 hands over 45 minutes at 100 a minute
  EXPECT_FLOAT_EQ(r.m_fJunJia, 10.3f);
  EXPECT_NEAR(r.m_fWeiBi, 1250.0 / 1750.0 * 100, 1e-4);
  EXPECT_FLOAT_EQ(r.m_fWeiCha, 1250);
  EXPECT_FLOAT_EQ(r.m_fLiuTongPan, 500000);
  EXPECT_FLOAT_EQ(r.m_fHuanShouLv, 1.8f);
  EXPECT_EQ(r.m_nReportQuarter, 3);
  EXPECT_FLOAT_EQ(r.m_fShiYingLv, 25.75f);  // 10.3 over 0.3 x 4/3
  EXPECT_FLOAT_EQ(r.m_fShiJingLv, 2.0f);
  EXPECT_EQ(r.m_nTradeSide, 2);  // no earlier quote to compare with
  EXPECT_EQ(CRealtimeMemoryDb::GetSZJS(true), 1);
  EXPECT_EQ(CRealtimeMemoryDb::GetSZJS(false), 0);

  // Without derivation (Today.Dat) the delivered fields stand.
  tag_REALTIME_STRUCT loaded = Quote(u"600036SH", At(10, 0), 20, 21);
  loaded.m_fLiangBi = 7;
  Merge({loaded}, false);
  EXPECT_EQ(Stored(u"600036SH").m_fLiangBi, 7);
  EXPECT_EQ(Stored(u"600036SH").m_fZhangDieFu, 0);
}

TEST_F(RealtimeStore, LaterQuotesDeriveFromThePreviousOne) {
  Merge({Booked(u"600000SH", At(10, 0), 10.3f, 9000)});
  struct Step {
    CAdvDateTime time;
    float price;
    float volume;
    int32_t side;
    float xianShou;
    float reference;  // of the running 5-minute window
  };
  const Step steps[] = {
      {At(10, 1), 10.25f, 9500, 1, 500, 10.0f},     // below the best bid; no reference yet
      {At(10, 5), 10.31f, 9500, 0, 0, 10.31f},      // at the best ask; a fifth minute
      {At(10, 6), 10.30f, 9800, 2, 300, 10.31f},    // between; the reference carries on
      {At(9, 31, 0, 17), 10.2f, 100, 1, 0, 10.0f},  // the next trading day starts over
  };
  for (const Step& step : steps) {
    Merge({Booked(u"600000SH", step.time, step.price, step.volume)});
    const tag_REALTIME_STRUCT& r = Stored(u"600000SH");
    SCOPED_TRACE(step.price);
    EXPECT_EQ(r.m_nTradeSide, step.side);
    EXPECT_FLOAT_EQ(r.m_fXianShou, step.xianShou);
    EXPECT_FLOAT_EQ(r.m_f5MinRefPrice, step.reference);
    EXPECT_NEAR(r.m_fZhangSu, (step.price - step.reference) / step.reference * 100, 1e-4);
  }
}

TEST_F(RealtimeStore, BatchKeepsOnlyQuotesThatBroughtSomethingNew) {
  tag_REALTIME_STRUCT first = Booked(u"600000SH", At(10, 0), 10.3f, 9000);
  Merge({first});
  const tag_REALTIME_STRUCT* stored = CRealtimeMemoryDb::ExistRealTime(Id(u"600000SH"));

  tag_REALTIME_STRUCT same = first;  // same time, a new best bid and nothing below it
  same.m_fBuyPrice[0] = 10.30f;
  for (int i = 1; i < 10; ++i) same.m_fBuyPrice[i] = same.m_fBuyVolume[i] = 0;
  tag_REALTIME_STRUCT sameAgain = same;
  sameAgain.m_fSellVolume[0] = 70;
  tag_REALTIME_STRUCT unknown = Quote(u"600999SH", At(10, 0), 10, 11);
  tag_REALTIME_STRUCT older = Quote(u"600000SH", At(9, 59), 10, 9);
  tag_REALTIME_STRUCT fresh = Quote(u"000001SZ", At(10, 0), 12, 12.5f);
  tag_REALTIME_STRUCT later = Booked(u"600000SH", At(10, 2), 10.4f, 9900);
  later.m_fBuyPrice[1] = 0;

  std::vector<tag_REALTIME_STRUCT> batch = {same, unknown, sameAgain, older, fresh, later};
  CRealtimeMemoryDb::AddRecord(batch, true);
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0].m_StockID, Id(u"600999SH"));
  EXPECT_EQ(batch[1].m_StockID, Id(u"000001SZ"));
  EXPECT_EQ(batch[2].m_Time, At(10, 2));

  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(Id(u"600999SH")), nullptr);
  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(Id(u"600000SH")), stored);  // replaced in place
  EXPECT_EQ(stored->m_Time, At(10, 2));
  // Levels a newer quote did not carry keep the last known ones.
  EXPECT_FLOAT_EQ(stored->m_fBuyPrice[0], 10.29f);
  EXPECT_FLOAT_EQ(stored->m_fBuyPrice[1], 10.28f);
  EXPECT_FLOAT_EQ(stored->m_fBuyVolume[4], 500);

  std::vector<tag_REALTIME_STRUCT> empty;
  CRealtimeMemoryDb::AddRecord(empty, true);
  EXPECT_EQ(CRealtimeMemoryDb::size(), 2u);

  // A quote of another day keeps its own empty levels.
  tag_REALTIME_STRUCT tomorrow = Quote(u"600000SH", At(9, 30, 0, 17), 10.4f, 10.5f);
  Merge({tomorrow});
  EXPECT_EQ(stored->m_fBuyPrice[1], 0);
}

TEST_F(RealtimeStore, RecordMadeBeforeTheFirstQuoteIsCountedOnce) {
  const tag_REALTIME_STRUCT* early = CRealtimeMemoryDb::GetRealTime(Id(u"600036SH"));
  EXPECT_EQ(early->m_Time, CAdvDateTime());
  EXPECT_EQ(early->m_nRankGroup, 2);
  EXPECT_EQ(early->m_pMarket, CMarketMemoryDb::GetMarketFromStockID(Id(u"600036SH")));
  EXPECT_EQ(CRealtimeMemoryDb::GetRealTime(Id(u"600036SH")), early);
  const tag_REALTIME_STRUCT* out = nullptr;
  EXPECT_TRUE(CRealtimeMemoryDb::GetRecord(Id(u"600036SH"), out));
  EXPECT_EQ(out, early);
  EXPECT_EQ(CRealtimeMemoryDb::GetTPJS(true), 0);

  Merge({Quote(u"601398SH", At(10, 0), 5, 5, 0)});  // suspended
  ASSERT_EQ(CRealtimeMemoryDb::GetTPJS(true), 1);
  // The empty record was never counted as suspended, so its first quote takes nothing off.
  Merge({Quote(u"600036SH", At(10, 0), 20, 21)});
  EXPECT_EQ(CRealtimeMemoryDb::GetTPJS(true), 1);
  EXPECT_EQ(CRealtimeMemoryDb::GetSZJS(true), 1);
  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(Id(u"600036SH")), early);
  EXPECT_EQ(early->m_nRankGroup, 0);
}

TEST_F(RealtimeStore, CountersFollowEachStockBetweenItsQuotes) {
  // Shanghai A and B, Shenzhen main, small and medium, growth board and B; the index
  // and the fund count nowhere.
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 20, 22),
         Quote(u"601398SH", At(10, 0), 5, 5), Quote(u"900901SH", At(10, 0), 1, 0.9f),
         Quote(u"000001SZ", At(10, 0), 10, 9), Quote(u"002415SZ", At(10, 0), 30, 30, 0),
         Quote(u"300750SZ", At(10, 0), 100, 99), Quote(u"200002SZ", At(10, 0), 8, 8.1f),
         Quote(u"1A0001SH", At(10, 0), 3000, 3100), Quote(u"510050SH", At(10, 0), 2, 2.1f)});
  struct Expect {
    bool shanghai;
    int32_t rise, fall, flat, up, down, suspended;
  };
  auto check = [](const Expect& e) {
    SCOPED_TRACE(e.shanghai);
    EXPECT_EQ(CRealtimeMemoryDb::GetSZJS(e.shanghai), e.rise);
    EXPECT_EQ(CRealtimeMemoryDb::GetXDJS(e.shanghai), e.fall);
    EXPECT_EQ(CRealtimeMemoryDb::GetPPJS(e.shanghai), e.flat);
    EXPECT_EQ(CRealtimeMemoryDb::GetZTJS(e.shanghai), e.up);
    EXPECT_EQ(CRealtimeMemoryDb::GetDTJS(e.shanghai), e.down);
    EXPECT_EQ(CRealtimeMemoryDb::GetTPJS(e.shanghai), e.suspended);
  };
  check({true, 2, 1, 1, 1, 1, 0});   // 600036 +10 %, 900901 -10 %
  check({false, 1, 2, 1, 0, 1, 1});  // 000001 -10 %, 002415 suspended and flat

  // From rising to falling, then again: each counter moves by one, none below 0.
  Merge({Quote(u"600000SH", At(10, 1), 10, 9.9f)});
  check({true, 1, 2, 1, 1, 1, 0});
  Merge({Quote(u"600036SH", At(10, 1), 20, 20.2f)});
  check({true, 1, 2, 1, 0, 1, 0});
}

TEST_F(RealtimeStore, RankingsWalkTheOrderings) {
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.3f, 500), Quote(u"600036SH", At(10, 0), 20, 19, 800),
         Quote(u"601398SH", At(10, 0), 10, 10.3f, 300), Quote(u"000001SZ", At(10, 0), 10, 10.5f, 100),
         Quote(u"002415SZ", At(10, 0), 30, 29, 200), Quote(u"900901SH", At(10, 0), 1, 1.5f, 9000)});
  auto ids = [](const auto& ranking) {
    std::vector<int32_t> out;
    for (const tag_REALTIME_STRUCT* r : ranking) out.push_back(r == nullptr ? 0 : r->m_StockID);
    return out;
  };
  const int32_t pufa = Id(u"600000SH"), zhaoshang = Id(u"600036SH"), gongshang = Id(u"601398SH");
  const int32_t pingan = Id(u"000001SZ"), haikang = Id(u"002415SZ");
  // 601398 ties 600000 at +3 % and entered later, so it leads the largest-first list.
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SH_ZHANGFU)), (std::vector<int32_t>{gongshang, pufa, zhaoshang, 0, 0, 0}));
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SH_DIEFU)), (std::vector<int32_t>{zhaoshang, pufa, gongshang, 0, 0, 0}));
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SZ_ZHANGFU)), (std::vector<int32_t>{pingan, haikang, 0, 0, 0, 0}));
  const std::vector<int32_t> byAmount = ids(CRealtimeMemoryDb::GetZHPMWndArray(ZHPM_AMOUNT));
  EXPECT_EQ(byAmount, (std::vector<int32_t>{zhaoshang, haikang, pufa, gongshang, pingan, 0, 0, 0, 0, 0}));

  // A new quote moves its record; the speed positions leave the last list as it was.
  Merge({Quote(u"600036SH", At(10, 1), 20, 21, 900)});
  const std::vector<int32_t> risers = ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SH_ZHANGFU));
  EXPECT_EQ(risers, (std::vector<int32_t>{zhaoshang, gongshang, pufa, 0, 0, 0}));
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SH_ZHANGSU)), risers);
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(static_cast<ZHPMPOSTYPE>(99))), risers);
  EXPECT_EQ(ids(CRealtimeMemoryDb::GetZHPMArray(ZHPM_SH_HUANSHOU))[0], pufa);  // the only one with capital
}

TEST_F(RealtimeStore, FinanceFieldsByReportQuarter) {
  tag_DUV_FINANCE_STRUCT finance;
  finance.Values[5] = 40;
  finance.Values[7] = 50;
  finance.Values[33] = 0.5f;
  finance.Values[34] = 4;
  struct Case {
    float quarter;
    const char16_t* code;
    float pe, pb, capital;
  };
  const Case cases[] = {
      {1, u"600000SH", 5, 2.5f, 5000},      {2, u"600000SH", 10, 2.5f, 5000}, {3, u"600000SH", 15, 2.5f, 5000},
      {4, u"600000SH", 20, 2.5f, 5000},     {0, u"600000SH", 99, 99, 5000},   {5, u"900901SH", 99, 99, 4000},
      {3.0e10f, u"600000SH", 99, 99, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarter);
    finance.Values[0] = c.quarter;
    tag_REALTIME_STRUCT r = Quote(c.code, At(10, 0), 10, 10, 50);
    r.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(r.m_StockID);
    r.m_pFinance = &finance;
    r.m_fShiYingLv = r.m_fShiJingLv = 99;
    CRealtimeMemoryDb::CalcCWField(r);
    EXPECT_FLOAT_EQ(r.m_fShiYingLv, c.pe);
    EXPECT_FLOAT_EQ(r.m_fShiJingLv, c.pb);
    EXPECT_FLOAT_EQ(r.m_fLiuTongPan, c.capital);
    EXPECT_FLOAT_EQ(r.m_fHuanShouLv, 50 / c.capital * 100);
  }
}

TEST_F(RealtimeStore, AFinanceRecordThatArrivesBetweenQuotesIsLinkedByTheNextQuote) {
  // A stock of its own: the finance store keeps its records for the process.
  std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600998", "SH", 7, u"测试银行")};
  CMarketMemoryDb::AddRecords(list, true);
  const bool arrivedBefore = CTDX_FinanceMemoryDb::GetFinance(Id(u"600998SH")) != nullptr;
  Merge({Quote(u"600998SH", At(10, 0), 10, 10.2f)});
  Merge({Quote(u"600998SH", At(10, 1), 10, 10.3f)});
  if (!arrivedBefore) {
    EXPECT_EQ(Stored(u"600998SH").m_pFinance, nullptr);
  }
  tag_DUV_FINANCE_STRUCT finance;
  finance.StockID = Id(u"600998SH");
  finance.Values[0] = 4;
  finance.Values[7] = 1000;
  CTDX_FinanceMemoryDb::AddRecord(finance);
  Merge({Quote(u"600998SH", At(10, 2), 10, 10.4f)});
  EXPECT_NE(Stored(u"600998SH").m_pFinance, nullptr);
  EXPECT_FLOAT_EQ(Stored(u"600998SH").m_fLiuTongPan, 100000);
}

TEST_F(RealtimeStore, TradingTimeOnTheIndexQuotesDay) {
  Merge({Quote(u"1A0001SH", At(10, 0), 3000, 3010)});
  struct Case {
    CAdvDateTime time;
    bool trading;
  };
  const Case cases[] = {
      {At(9, 15), true},       {At(11, 31), true},     {At(13, 0), true},
      {At(14, 35), true},      {At(9, 14, 59), false}, {At(11, 31, 1), false},
      {At(12, 59, 59), false}, {At(14, 35, 1), false}, {At(10, 0, 0, 17), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CRealtimeMemoryDb::IsTradeTime(c.time), c.trading) << ToUtf8(c.time.FormatDateTime());
  EXPECT_EQ(CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_1A0001SH), CRealtimeMemoryDb::ExistRealTime(Id(u"1A0001SH")));
  EXPECT_EQ(CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_COUNT), nullptr);
}

TEST_F(RealtimeStore, TodayDatKeepsTheQuotesOfTheDay) {
  const std::string path = vt::test::HomeDir() + "/Data/Today.Dat";
  CreateDirectories(vt::test::HomeDir() + "/Data");
  vt::test::WriteBytes(path, {1, 2, 3});
  CStockDbNewPrice::Save();  // nothing to save: the old file stays
  EXPECT_EQ(vt::test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));

  tag_REALTIME_STRUCT q = Booked(u"600000SH", At(10, 0), 10.3f, 9000);
  q.m_dwReserved = 77;
  q.m_fWaiPan = 4000;
  Merge({q, Quote(u"000001SZ", At(10, 0), 10, 9.5f)});
  std::vector<tag_REALTIME_STRUCT> before;
  CRealtimeMemoryDb::GetAll(before);
  CStockDbNewPrice::Save();
  EXPECT_EQ(vt::test::ReadBytes(path).size(), 4u + 2 * 280 + 4);

  realtime_detail::ResetForTests();
  CStockDbNewPrice::Load();
  std::vector<tag_REALTIME_STRUCT> after;
  ASSERT_EQ(CRealtimeMemoryDb::GetAll(after), 2u);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(store_test::ImageOf(after[i]), store_test::ImageOf(before[i]));
    EXPECT_EQ(after[i].m_nRankGroup, before[i].m_nRankGroup);  // set again by the merge
  }
  EXPECT_EQ(after[0].m_dwReserved, 77u);
  EXPECT_EQ(CRealtimeMemoryDb::GetXDJS(false), 1);

  // A damaged file gives no quotes.
  std::vector<uint8_t> bytes = vt::test::ReadBytes(path);
  bytes[10] ^= 0xFF;
  vt::test::WriteBytes(path, bytes);
  realtime_detail::ResetForTests();
  CStockDbNewPrice::Load();
  EXPECT_EQ(CRealtimeMemoryDb::size(), 0u);
}

// An order book goes over the stored quote's book and its outer and inner volume and
// nothing else: the price, volume and time of the quote stay, and so do its rankings.
TEST_F(RealtimeStore, AnOrderBookChangesOnlyTheBookOfTheStoredQuote) {
  Merge({Booked(u"600000SH", At(10, 0), 10.3f, 9000)});
  const tag_REALTIME_STRUCT before = Stored(u"600000SH");
  tag_REALTIME_STRUCT book;  // an order-book reply: a book and nothing else
  for (int i = 0; i < 10; ++i) {
    book.m_fBuyPrice[i] = 9.0f - 0.01f * i;
    book.m_fBuyVolume[i] = 7.0f;
    book.m_fSellPrice[i] = 11.0f + 0.01f * i;
    book.m_fSellVolume[i] = 8.0f;
  }
  book.m_fWaiPan = 4000;
  book.m_fNeiPan = 5000;
  const tag_REALTIME_STRUCT* stored = CRealtimeMemoryDb::UpdateOrderBook(Id(u"600000SH"), book);
  ASSERT_EQ(stored, &Stored(u"600000SH"));
  tag_REALTIME_STRUCT expected = before;
  std::copy(std::begin(book.m_fBuyPrice), std::end(book.m_fBuyPrice), expected.m_fBuyPrice);
  std::copy(std::begin(book.m_fBuyVolume), std::end(book.m_fBuyVolume), expected.m_fBuyVolume);
  std::copy(std::begin(book.m_fSellPrice), std::end(book.m_fSellPrice), expected.m_fSellPrice);
  std::copy(std::begin(book.m_fSellVolume), std::end(book.m_fSellVolume), expected.m_fSellVolume);
  expected.m_fWaiPan = 4000;
  expected.m_fNeiPan = 5000;
  // Every saved field, by the record's own image.
  const auto image = [](const tag_REALTIME_STRUCT& record) {
    tag_REALTIME_STRUCT copy = record;
    CByteArchive archive;
    archive.SetStoring(true);
    copy.Serialize(archive);
    return std::vector<uint8_t>(archive.Data(), archive.Data() + archive.Size());
  };
  EXPECT_EQ(image(*stored), image(expected));
  EXPECT_EQ(stored->m_pMarket, before.m_pMarket);
  EXPECT_EQ(stored->m_BKVector, before.m_BKVector);
  EXPECT_EQ(CRealtimeMemoryDb::GetZHPMWndArray(ZHPM_SH_ZHANGFU)[0], stored);

  // A stock without a record gets one, as GetRealTime makes it, with the book.
  const tag_REALTIME_STRUCT* made = CRealtimeMemoryDb::UpdateOrderBook(Id(u"600036SH"), book);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_pMarket, CMarketMemoryDb::GetMarketFromStockID(Id(u"600036SH")));
  EXPECT_EQ(made->m_fSellPrice[9], book.m_fSellPrice[9]);
  EXPECT_EQ(made->m_fNewPrice, 0);
}

// The outer and inner volume come only with the order book; the quotes of the day that
// follow it keep them, so the quote panel shows them between two replies. They count the
// trades of one day: a quote of the next day, or a reply of another day than the stored
// quote's, never puts them beside a volume they do not belong to.
TEST_F(RealtimeStore, TheOuterAndInnerVolumeOfABookStayWithTheQuotesOfItsDay) {
  Merge({Booked(u"600000SH", At(10, 0), 10.3f, 9000)});
  tag_REALTIME_STRUCT book;
  book.m_Time = At(10, 0);
  book.m_fBuyPrice[0] = 10.29f;
  book.m_fWaiPan = 5000;
  book.m_fNeiPan = 4000;
  CRealtimeMemoryDb::UpdateOrderBook(Id(u"600000SH"), book);
  const auto sides = [] {
    const tag_REALTIME_STRUCT& r = Stored(u"600000SH");
    return std::vector<float>{r.m_fWaiPan, r.m_fNeiPan};
  };
  const std::vector<float> booked = {5000, 4000};
  EXPECT_EQ(sides(), booked);

  Merge({Booked(u"600000SH", At(10, 1), 10.31f, 9400)});  // a later quote of the day
  EXPECT_EQ(sides(), booked);
  Merge({Booked(u"600000SH", At(10, 1), 10.32f, 9400)});  // one of the same time
  EXPECT_EQ(sides(), booked);
  tag_REALTIME_STRUCT own = Booked(u"600000SH", At(10, 2), 10.3f, 9600);
  own.m_fWaiPan = 5300;  // a quote that brings its own figures keeps them
  own.m_fNeiPan = 4300;
  Merge({own});
  EXPECT_EQ(sides(), (std::vector<float>{5300, 4300}));

  // A reply of the day before (a server behind the feed) leaves them; one without a time
  // is taken as it stands.
  book.m_Time = At(14, 59, 0, 13);
  book.m_fWaiPan = 20000;
  book.m_fNeiPan = 30000;
  CRealtimeMemoryDb::UpdateOrderBook(Id(u"600000SH"), book);
  EXPECT_EQ(sides(), (std::vector<float>{5300, 4300}));
  EXPECT_FLOAT_EQ(Stored(u"600000SH").m_fBuyPrice[0], 10.29f);  // the book itself goes over
  book.m_Time = CAdvDateTime();
  book.m_fWaiPan = 5400;
  book.m_fNeiPan = 4400;
  CRealtimeMemoryDb::UpdateOrderBook(Id(u"600000SH"), book);
  EXPECT_EQ(sides(), (std::vector<float>{5400, 4400}));

  // A record without a quote yet takes them as they come.
  book.m_Time = At(10, 3);
  const tag_REALTIME_STRUCT* made = CRealtimeMemoryDb::UpdateOrderBook(Id(u"600036SH"), book);
  EXPECT_EQ(made->m_fWaiPan, 5400);
  EXPECT_EQ(made->m_fNeiPan, 4400);

  // The next day's first quote starts without them, and a reply of that day brings them.
  Merge({Booked(u"600000SH", At(9, 30, 0, 17), 10.4f, 300)});
  EXPECT_EQ(sides(), (std::vector<float>{0, 0}));
  book.m_Time = At(9, 31, 0, 17);
  book.m_fWaiPan = 200;
  book.m_fNeiPan = 100;
  CRealtimeMemoryDb::UpdateOrderBook(Id(u"600000SH"), book);
  EXPECT_EQ(sides(), (std::vector<float>{200, 100}));
}

// The driver merges batches on its thread while a window reads rankings, counters and
// records on another. Records stay put and every read sees whole batches.
TEST_F(RealtimeStore, ReadersOnAnotherThreadWhileTheDriverMerges) {
  const std::vector<const char16_t*> codes = {u"600000SH", u"600036SH", u"601398SH", u"900901SH"};
  std::atomic<bool> done{false};
  std::thread driver([&] {
    for (int minute = 0; minute < 240; ++minute) {
      std::vector<tag_REALTIME_STRUCT> batch;
      for (size_t i = 0; i < codes.size(); ++i) {
        const float change = ((minute + static_cast<int>(i)) % 5 - 2) * 0.01f;
        batch.push_back(Quote(codes[i], CAdvDateTime(At(9, 30).GetTime() + minute * 60), 10, 10 * (1 + change)));
      }
      CRealtimeMemoryDb::AddRecord(batch, true);
    }
    done = true;
  });
  size_t reads = 0;
  while (!done || reads == 0) {
    const auto& ranking = CRealtimeMemoryDb::GetZHPMWndArray(ZHPM_SH_ZHANGFU);
    std::vector<tag_REALTIME_STRUCT> copies;
    CRealtimeMemoryDb::GetAll(copies);
    for (const tag_REALTIME_STRUCT& copy : copies) EXPECT_EQ(copy.m_Time, copies[0].m_Time);  // whole batches
    const auto lock = CRealtimeMemoryDb::ReadLock();
    for (const tag_REALTIME_STRUCT* r : ranking) {
      if (r == nullptr) continue;
      EXPECT_EQ(r->m_nRankGroup, 0);
    }
    ++reads;
  }
  driver.join();
  EXPECT_EQ(CRealtimeMemoryDb::size(), 4u);
  EXPECT_EQ(CRealtimeMemoryDb::GetSZJS(true) + CRealtimeMemoryDb::GetXDJS(true) + CRealtimeMemoryDb::GetPPJS(true), 4);
  EXPECT_EQ(Stored(u"600000SH").m_Time.GetTime(), At(9, 30).GetTime() + 239 * 60);
}

}  // namespace
