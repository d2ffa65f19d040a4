// The board index store: boards built from the flagged directories of the custom tree,
// following their members' quotes (sums, averages, counts, leader), for stocks whose
// first quote comes from the driver as well as from Today.Dat.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/StockDbNewPrice.h"
#include "store/tests/MarketTestData.h"
#include "store/tests/QuoteTestData.h"

namespace {

using store_test::At;
using store_test::Id;
using store_test::Quote;
using Boards = CHotBKMemoryDb;

tag_STOCKCLASSIFY_STRUCT Directory(int32_t id, int32_t parent, const char16_t* name) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  return record;
}

tag_STOCKCLASSIFY_STRUCT Entry(int32_t id, int32_t parent, const char16_t* code) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._StockId = Id(code);
  record._IsDirectory = false;
  return record;
}

class BoardIndex : public testing::Test {
 protected:
  static constexpr int32_t kBanks = 51;
  static constexpr int32_t kFinance = 54;

  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::AddMarketList();
    store_test::AddPufaFinance();
    // Two boards (银行 under 行业, 大金融 under 概念), an empty leaf and an unflagged
    // directory outside the board roots.
    CStockClassifyCustom::AddRecordFromDb({
        Directory(50, 0, u"行业"),
        Directory(kBanks, 50, u"银行"),
        Directory(52, 50, u"券商"),
        Directory(53, 0, u"概念"),
        Directory(kFinance, 53, u"大金融"),
        Entry(55, kBanks, u"600000SH"),
        Entry(56, kBanks, u"600036SH"),
        Entry(57, kBanks, u"601398SH"),
        Entry(58, kFinance, u"600000SH"),
        Entry(59, kFinance, u"000001SZ"),
        Directory(60, 0, u"其他"),
        Entry(61, 60, u"600000SH"),
    });
    Boards::Initialize_From_StockClassifyCustom();
  }
  void TearDown() override { store_test::ResetQuoteStores(); }

  static void Merge(std::vector<tag_REALTIME_STRUCT> batch) { CRealtimeMemoryDb::AddRecord(batch, true); }

  // The driver's first batch of the day.
  static void FirstBatch() {
    Merge({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 9.9f),
           Quote(u"601398SH", At(10, 0), 10, 10.1f, 0), Quote(u"000001SZ", At(10, 0), 10, 11, 500)});
  }

  static CXStringT Leader(const tag_REALTIME_BKJC_STRUCT& board) {
    return board.m_pLeaderName == nullptr ? CXStringT(u"-") : *board.m_pLeaderName;
  }
};

TEST_F(BoardIndex, BoardsWithoutQuotes) {
  ASSERT_EQ(Boards::Size(), 2u);
  const tag_REALTIME_BKJC_STRUCT* banks = Boards::GetBKRecord(kBanks);
  ASSERT_NE(banks, nullptr);
  EXPECT_EQ(banks->m_BKName, u"银行");
  EXPECT_EQ(banks->m_nStockCount, 3);
  EXPECT_EQ(banks->m_fAvgPrice, 0);
  EXPECT_EQ(banks->m_nRiseCount + banks->m_nFallCount + banks->m_nTradedCount, 0);
  EXPECT_EQ(banks->m_pLeaderName, nullptr);
  EXPECT_EQ(banks->m_fTotalZhangDieFu, -FLT_MAX);
  EXPECT_EQ(banks->m_fMaxPrice, -FLT_MAX);

  EXPECT_EQ(Boards::GetFirstBkRecord(), banks);
  EXPECT_EQ(Boards::GetBKRecord(52), nullptr);  // an empty leaf is no board
  ASSERT_NE(Boards::GetBkVectorByParentDir(53), nullptr);
  EXPECT_EQ(*Boards::GetBkVectorByParentDir(53),
            (std::vector<tag_REALTIME_BKJC_STRUCT*>{Boards::GetBKRecord(kFinance)}));
  EXPECT_EQ(Boards::GetBkVectorByParentDir(60), nullptr);
  std::vector<const tag_REALTIME_BKJC_STRUCT*> all;
  Boards::GetAllBkRecord(all);
  Boards::GetAllBkRecord(all);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2], banks);
}

TEST_F(BoardIndex, BoardsFollowTheirMembersQuotes) {
  FirstBatch();
  const tag_REALTIME_STRUCT* pufa = CRealtimeMemoryDb::ExistRealTime(Id(u"600000SH"));
  // Its flagged boards, in the order of its entries; the directory 其他 is no board.
  EXPECT_EQ(pufa->m_BKVector,
            (std::vector<tag_REALTIME_BKJC_STRUCT*>{Boards::GetBKRecord(kBanks), Boards::GetBKRecord(kFinance)}));

  const tag_REALTIME_BKJC_STRUCT& banks = *Boards::GetBKRecord(kBanks);
  EXPECT_NEAR(banks.m_fTotalPrice, 30.2f, 1e-4);
  EXPECT_NEAR(banks.m_fAvgPrice, 30.2f / 3, 1e-4);  // the plain average over the listed stocks
  EXPECT_FLOAT_EQ(banks.m_fMaxPrice, 10.2f);
  EXPECT_FLOAT_EQ(banks.m_fMinPrice, 9.9f);
  EXPECT_EQ(banks.m_nRiseCount, 2);
  EXPECT_EQ(banks.m_nFallCount, 1);
  EXPECT_EQ(banks.m_nTradedCount, 2);  // 601398 has no volume
  EXPECT_NEAR(banks.m_fTotalZhangDieFu, 2.0f, 1e-4);
  EXPECT_NEAR(banks.m_fAvgZhangDieFu, 1.0f, 1e-4);  // over the traded members only
  EXPECT_NEAR(banks.m_fTotalHuanShouLv, 0.2f, 1e-5);
  EXPECT_EQ(Leader(banks), u"浦发银行");

  const tag_REALTIME_BKJC_STRUCT& finance = *Boards::GetBKRecord(kFinance);
  EXPECT_EQ(finance.m_nZTCount, 1);
  EXPECT_EQ(finance.m_nDTCount, 0);
  EXPECT_EQ(Leader(finance), u"平安银行");

  // 600000 from +2 % to -1 %: one rise less, one fall more, the change sum 3 lower.
  Merge({Quote(u"600000SH", At(10, 1), 10, 9.9f, 1500)});
  EXPECT_EQ(banks.m_nRiseCount, 1);
  EXPECT_EQ(banks.m_nFallCount, 2);
  EXPECT_NEAR(banks.m_fTotalZhangDieFu, -1.0f, 1e-4);
  EXPECT_NEAR(banks.m_fTotalPrice, 29.9f, 1e-4);
  EXPECT_FLOAT_EQ(banks.m_fMaxPrice, 10.2f);  // the highest price shown since start
  EXPECT_EQ(Leader(banks), u"工商银行");

  // 600036 ties 601398 at +1 % and enters the change order after it: it leads.
  Merge({Quote(u"600036SH", At(10, 1), 10, 10.1f)});
  EXPECT_EQ(Leader(banks), u"招商银行");
  EXPECT_EQ(banks.m_nRiseCount, 2);
  EXPECT_EQ(banks.m_nTradedCount, 2);
}

TEST_F(BoardIndex, RecordMadeBeforeTheFirstQuoteJoinsItsBoards) {
  const tag_REALTIME_STRUCT* early = CRealtimeMemoryDb::GetRealTime(Id(u"600000SH"));
  EXPECT_TRUE(early->m_BKVector.empty());
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.2f)});
  EXPECT_EQ(early->m_BKVector.size(), 2u);
  EXPECT_EQ(Boards::GetBKRecord(kBanks)->m_nRiseCount, 1);
  EXPECT_EQ(Boards::GetBKRecord(kFinance)->m_nRiseCount, 1);
}

TEST_F(BoardIndex, TodaysQuotesRejoinTheirBoardsAtStart) {
  FirstBatch();
  const tag_REALTIME_BKJC_STRUCT before = *Boards::GetBKRecord(kBanks);
  CreateDirectories(vt::test::HomeDir() + "/Data");
  CStockDbNewPrice::Save();

  // A new session: the boards are built again, then today's quotes are loaded.
  realtime_detail::ResetForTests();
  boardindex_detail::ResetForTests();
  Boards::Initialize_From_StockClassifyCustom();
  CStockDbNewPrice::Load();
  const tag_REALTIME_BKJC_STRUCT& after = *Boards::GetBKRecord(kBanks);
  EXPECT_FLOAT_EQ(after.m_fTotalPrice, before.m_fTotalPrice);
  EXPECT_EQ(after.m_nRiseCount, before.m_nRiseCount);
  EXPECT_EQ(after.m_nTradedCount, before.m_nTradedCount);
  EXPECT_EQ(Leader(after), u"浦发银行");
  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(Id(u"600000SH"))->m_BKVector.size(), 2u);
}

// Another stock takes the market key of 600000SH after its quote, its K-line series and
// its boards linked to its market record: it leaves the stock list, but everything that
// points to its record goes on reading it (AddressSanitizer reports a freed record).
TEST_F(BoardIndex, StockWhoseKeyIsTakenKeepsTheRecordItsHoldersPointTo) {
  FirstBatch();
  const int32_t pufa = Id(u"600000SH");
  const tag_STOCK_MARKET_STRUCT* record = CMarketMemoryDb::GetMarketFromStockID(pufa);
  ASSERT_NE(record, nullptr);
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(pufa);
  const CKLMemoryDb::SeriesPtr series = CKLMemoryDb::GetDayKLData(pufa);
  ASSERT_EQ(quote->m_pMarket, record);
  ASSERT_EQ(series->m_pMarket, record);
  ASSERT_EQ(Boards::GetBKRecord(kBanks)->m_pLeaderName, &record->StockName);

  const tag_MARKETID_STRUCT key = record->MarketID;
  tag_STOCK_MARKET_STRUCT newcomer = store_test::Raw(u"600999", "SH", key.Index, u"新来股份");
  CMarketMemoryDb::AddRecord(newcomer, true);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromStockID(pufa), nullptr);
  ASSERT_NE(CMarketMemoryDb::GetMarketFromMarketID(key), nullptr);
  EXPECT_EQ(CMarketMemoryDb::GetMarketFromMarketID(key)->StockID, Id(u"600999SH"));

  // Another round of stores and lookups, so that a freed record's memory is reused.
  for (int i = 0; i < 50; ++i) {
    std::u16string code = u"601000";
    code[4] = static_cast<char16_t>(u'0' + i / 10);
    code[5] = static_cast<char16_t>(u'0' + i % 10);
    tag_STOCK_MARKET_STRUCT filler = store_test::Raw(code.c_str(), "SH", static_cast<int16_t>(1000 + i), u"填充");
    CMarketMemoryDb::AddRecord(filler, true);
  }
  EXPECT_EQ(quote->m_pMarket->StockName, u"浦发银行");
  EXPECT_EQ(series->m_pMarket->StockCode, u"600000SH");
  EXPECT_EQ(Leader(*Boards::GetBKRecord(kBanks)), u"浦发银行");
  // Its next quote still moves its boards.
  Merge({Quote(u"600000SH", At(10, 1), 10, 10.4f)});
  EXPECT_EQ(Leader(*Boards::GetBKRecord(kBanks)), u"浦发银行");
}

// A batch is merged by queueing its moves in the orderings and its boards' updates and
// applying them after the last quote: the rankings and boards must end as when its quotes
// come one at a time. Prices from a few values give many ties; a stock twice in a batch, a
// quote older than the stored one and one of the same time are among them.
TEST_F(BoardIndex, ABatchEndsAsItsQuotesMergedOneByOne) {
  const char16_t* codes[] = {u"600000SH", u"600036SH", u"601398SH", u"000001SZ", u"002415SZ", u"300750SZ"};
  std::vector<std::vector<tag_REALTIME_STRUCT>> batches;
  uint32_t seed = 7;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int b = 0; b < 6; ++b) {
    std::vector<tag_REALTIME_STRUCT> batch;
    for (int q = 0; q < 9; ++q) {
      const int second = b * 10 + static_cast<int>(next(12)) - 1;  // sometimes older than the last batch
      const float price = 9.8f + 0.1f * static_cast<float>(next(5));
      batch.push_back(Quote(codes[next(6)], At(10, 0, second < 0 ? 0 : second), 10, price,
                            static_cast<float>(100 * (1 + next(4)))));
    }
    batches.push_back(batch);
  }

  struct Snapshot {
    std::vector<int32_t> rankings;
    std::vector<float> sums;
    std::vector<int32_t> counts;
    std::vector<CXStringT> leaders;
    bool operator==(const Snapshot&) const = default;
  };
  auto snapshot = [] {
    Snapshot shot;
    for (int position : {0, 1, 2, 3, 6, 7, 8, 9, 12}) {
      for (const tag_REALTIME_STRUCT* r : CRealtimeMemoryDb::GetZHPMWndArray(static_cast<ZHPMPOSTYPE>(position)))
        shot.rankings.push_back(r == nullptr ? 0 : r->m_StockID);
    }
    for (int32_t id : {kBanks, kFinance}) {
      const tag_REALTIME_BKJC_STRUCT& board = *Boards::GetBKRecord(id);
      shot.sums.insert(shot.sums.end(), {board.m_fTotalPrice, board.m_fTotalVolume, board.m_fTotalZhangDieFu,
                                         board.m_fMaxPrice, board.m_fMinPrice});
      shot.counts.insert(shot.counts.end(), {board.m_nRiseCount, board.m_nFallCount, board.m_nZTCount,
                                             board.m_nTradedCount});
      shot.leaders.push_back(Leader(board));
    }
    return shot;
  };

  std::vector<Snapshot> whole;
  for (const auto& batch : batches) {
    Merge(batch);
    whole.push_back(snapshot());
  }
  TearDown();
  SetUp();
  for (size_t b = 0; b < batches.size(); ++b) {
    for (const tag_REALTIME_STRUCT& quote : batches[b]) Merge({quote});
    EXPECT_TRUE(snapshot() == whole[b]) << "after batch " << b;
  }
}

}  // namespace
