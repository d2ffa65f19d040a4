// The entry points that need no RT driver: identity, the main-force request that waits
// for a listener, news titles on the caller's thread and news texts on a worker, and RT
// requests refused while no RT driver is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "drivers/twoway/TwinfeedEntryPoints.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace {

class CountingSink : public CTwinfeedSink {
 public:
  int GetNumberOfMsgWnd(int32_t type) override { return type == 67 ? zljkWindows.load() : 0; }
  void UpdateNewsTitle(int32_t groupId) override {
    std::lock_guard<std::mutex> lock(mutex);
    newsGroups.push_back(groupId);
  }
  void UpdateNewsContent() override { ++contents; }
  void UpdateZSPM() override {
    std::lock_guard<std::mutex> lock(mutex);
    rankingsAt.push_back(CTDXSocket::RequestCount());
    ++rankings;
  }
  void UpdateDUVWeiTuoPan(int32_t stockId) override {
    std::lock_guard<std::mutex> lock(mutex);
    books.push_back(stockId);
  }

  std::atomic<int> zljkWindows{0};
  std::atomic<int> rankings{0};
  std::atomic<int> contents{0};
  std::mutex mutex;
  std::vector<int32_t> newsGroups;
  std::vector<int32_t> books;
  std::vector<int64_t> rankingsAt;
};

class EntryPointsTest : public testing::Test {
 protected:
  void SetUp() override {
    simmarket::SimOptions options;
    options.stockCount = 20;
    options.sessionDate = 20260302;
    options.historyDays = 40;
    simmarket::CSimMarket::Configure(options);
    SetTwinfeedSink(&m_sink);
  }
  void TearDown() override {
    CloseReceive();  // joins the workers: one may still be leaving the sink's lock
    SetTwinfeedSink(nullptr);
  }

  CountingSink m_sink;
};

TEST_F(EntryPointsTest, NamesItselfWhetherOrNotOpen) {
  EXPECT_EQ(GetDriverID(), 0);
  EXPECT_EQ(std::u16string(GetDriverName()), u"岚屿最新版万能接口");
  EXPECT_FALSE(IsConnected());
}

TEST_F(EntryPointsTest, DayBarsAreAskedForFromJanuarySixYearsBackButNeverBefore1971) {
  struct Case {
    int year;
    int startYear;
  };
  for (const Case c : {Case{2013, 2007}, Case{1977, 1971}, Case{1976, 1971}, Case{1975, 1971}}) {
    EXPECT_EQ(twinfeed::DayHistoryStart(CAdvDateTime(c.year, 8, 15, 10, 30)).GetTime(),
              CAdvDateTime(c.startYear, 1, 1).GetTime())
        << c.year;
  }
}

// An index has no order book, but its reply counts the day's trades by side: the book
// stays empty and the outer and inner volume go over, moving on with the market's rounds.
TEST_F(EntryPointsTest, AnOrderBookWithoutPricesKeepsTheStoredBookAndTakesTheOuterAndInnerVolume) {
  simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const int64_t before = market.Round();
  const int32_t composite = market.StockId(0);
  const auto stored = [&] {
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* record = CRealtimeMemoryDb::ExistRealTime(composite);
    return record != nullptr ? *record : tag_REALTIME_STRUCT();
  };
  std::vector<std::pair<float, float>> seen;
  for (const int64_t round : {int64_t{30}, int64_t{90}}) {
    market.SetRound(round);
    tag_REALTIME_STRUCT reply;
    ASSERT_TRUE(CTDXSocket::AskWeiTuoPan(composite, reply));
    ASSERT_EQ(reply.m_fBuyPrice[0], 0);
    BlockAsk_DUV_WeiTuoPan(composite);
    const tag_REALTIME_STRUCT record = stored();
    EXPECT_EQ(record.m_fWaiPan, reply.m_fWaiPan) << round;
    EXPECT_EQ(record.m_fNeiPan, reply.m_fNeiPan) << round;
    EXPECT_GT(record.m_fWaiPan, 0) << round;
    EXPECT_GT(record.m_fNeiPan, 0) << round;
    EXPECT_EQ(record.m_fBuyPrice[0], 0);
    EXPECT_EQ(record.m_fSellVolume[0], 0);
    seen.emplace_back(record.m_fWaiPan, record.m_fNeiPan);
  }
  EXPECT_GT(seen[1].first + seen[1].second, seen[0].first + seen[0].second);  // the day traded on
  EXPECT_EQ(m_sink.books, (std::vector<int32_t>{composite, composite}));
  // A stock's book is stored with its volumes.
  const int32_t stock = market.StockId(2);
  BlockAsk_DUV_WeiTuoPan(stock);
  {
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* record = CRealtimeMemoryDb::ExistRealTime(stock);
    ASSERT_NE(record, nullptr);
    EXPECT_GT(record->m_fBuyPrice[0], 0);
  }
  EXPECT_EQ(m_sink.books.back(), stock);
  market.SetRound(before);
}

// A quote merged while an order book is on its way to the store keeps its price and
// volume: the book goes over the stored book alone, never over the quote as a whole. In
// each round the store's lock is held while a newer quote waits for it and the book is
// fetched and waits for it too, so that the two writes meet; whichever goes first, the
// newer quote stands.
TEST_F(EntryPointsTest, AnOrderBookNeverPutsAnOlderQuoteBackOverANewerOne) {
  const int32_t stock = simmarket::CSimMarket::Get().StockId(2);
  const auto quote = [&](int n) {
    tag_REALTIME_STRUCT q;
    q.m_StockID = stock;
    q.m_Time = CAdvDateTime(CAdvDateTime(2026, 3, 2, 10, 0).GetTime() + n);
    q.m_fLastClose = 10;
    q.m_fNewPrice = 10.0f + 0.01f * static_cast<float>(n);
    q.m_fVolume = 1000.0f * static_cast<float>(n);
    return q;
  };
  for (int round = 1; round <= 12; ++round) {
    SCOPED_TRACE(round);
    CRealtimeMemoryDb::AddSingleRecord(quote(2 * round - 1));
    const int64_t before = CTDXSocket::RequestCount();
    std::thread newer;
    {
      const auto lock = CRealtimeMemoryDb::ReadLock();
      newer = std::thread([&] { CRealtimeMemoryDb::AddSingleRecord(quote(2 * round)); });
      ASSERT_TRUE(AskWeiTuoPan(stock));
      ASSERT_TRUE(vt::test::WaitUntil([&] { return CTDXSocket::RequestCount() == before + 1; }));
    }
    newer.join();
    ASSERT_TRUE(vt::test::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(m_sink.mutex);
      return m_sink.books.size() == static_cast<size_t>(round);
    }));
    CloseReceive();  // joins the worker, whose end lets the stock be asked for again
    tag_REALTIME_STRUCT stored;
    {
      const auto lock = CRealtimeMemoryDb::ReadLock();
      stored = *CRealtimeMemoryDb::ExistRealTime(stock);
    }
    EXPECT_EQ(stored.m_fVolume, quote(2 * round).m_fVolume);
    EXPECT_EQ(stored.m_fNewPrice, quote(2 * round).m_fNewPrice);
  }
}

// The quote panel asks on every broadcast that brings its stock: while one request for the
// stock's book is on its way, further asks start none.
TEST_F(EntryPointsTest, OneOrderBookRequestPerStockIsInFlightAtATime) {
  const int32_t stock = simmarket::CSimMarket::Get().StockId(2);
  CRealtimeMemoryDb::GetRealTime(stock);
  const int64_t before = CTDXSocket::RequestCount();
  {
    // Storing the book waits for this lock, so the first request stays in flight.
    const auto lock = CRealtimeMemoryDb::ReadLock();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(AskWeiTuoPan(stock));
    ASSERT_TRUE(vt::test::WaitUntil([&] { return CTDXSocket::RequestCount() == before + 1; }));
  }
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(m_sink.mutex);
    return m_sink.books.size() == 1;
  }));
  EXPECT_EQ(CTDXSocket::RequestCount(), before + 1);
  // Once the request has ended the stock may be asked for again, with no other request
  // started or the driver closed in between (the quote panel's asks are all there is).
  EXPECT_TRUE(vt::test::WaitUntil([&] {
    AskWeiTuoPan(stock);
    return CTDXSocket::RequestCount() >= before + 2;
  }));
  CloseReceive();
}

TEST_F(EntryPointsTest, MainForceEventsAreAskedForOnlyWhileAWindowListens) {
  const int64_t before = CTDXSocket::RequestCount();
  AskZljk();  // empty store, no listener
  EXPECT_EQ(CTDXSocket::RequestCount(), before);

  m_sink.zljkWindows = 1;
  AskZljk();  // the empty store asks for a first batch
  EXPECT_TRUE(vt::test::WaitUntil([&] { return CTDXSocket::RequestCount() == before + 1; }));
}

// An incomplete ranking is asked for again: four asks fill the fastest risers and fallers
// of Shanghai and of Shenzhen, each in the server's order, and the windows are told once.
// Outside trading time they are told again only when an answer changes a list.
TEST_F(EntryPointsTest, SpeedRankingsFillTheirFourPositionsFromFourAsks) {
  simmarket_test::ListSimulatedStocks();
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    CRealtimeMemoryDb::GetRealTime(market.StockId(stock));
  }
  for (ZHPMPOSTYPE slot : {ZHPM_SH_ZHANGSU, ZHPM_SH_DIESU, ZHPM_SZ_ZHANGSU, ZHPM_SZ_DIESU}) {
    CSortZhangsuMemoryDb::Update_ZSPM(slot, {});
  }
  ASSERT_TRUE(CSortZhangsuMemoryDb::IsNeedUpdateStrictly());
  const int64_t before = CTDXSocket::RequestCount();
  AskZSPM();
  ASSERT_TRUE(vt::test::WaitUntil([&] { return m_sink.rankings == 1; }));
  EXPECT_EQ(CTDXSocket::RequestCount(), before + 4);

  struct Case {
    ZHPMPOSTYPE slot;
    char market;
    bool fastestFirst;
  };
  for (const Case c : {Case{ZHPM_SH_ZHANGSU, 'H', true}, Case{ZHPM_SH_DIESU, 'H', false},
                       Case{ZHPM_SZ_ZHANGSU, 'Z', true}, Case{ZHPM_SZ_DIESU, 'Z', false}}) {
    const CSortZhangsuMemoryDb::ZSPMArray ranking = CSortZhangsuMemoryDb::GetZSPMArray(c.slot);
    int filled = 0;
    for (size_t i = 0; i < ranking.size() && ranking[i].m_pRealTime != nullptr; ++i) {
      ++filled;
      const int stock = market.FindStock(ranking[i].m_pRealTime->m_StockID);
      ASSERT_GE(stock, 0);
      EXPECT_EQ(market.Stocks()[static_cast<size_t>(stock)].market[1], c.market) << c.slot << " entry " << i;
      if (i > 0) {
        const float earlier = ranking[i - 1].m_fSortValue, later = ranking[i].m_fSortValue;
        EXPECT_TRUE(c.fastestFirst ? earlier >= later : earlier <= later) << c.slot << " entry " << i;
      }
    }
    // The ten first of the market's stocks that trade today, or all of them.
    int trading = 0;
    const int today = market.RoundDay(market.Round());
    for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
      const simmarket::SimStock& s = market.Stocks()[static_cast<size_t>(stock)];
      trading += !s.index && s.market[1] == c.market && !market.IsSuspended(stock, today) ? 1 : 0;
    }
    EXPECT_EQ(filled, std::min(trading, 10)) << c.slot;
  }

  // The market is closed: the same answer again is stored without waking the windows,
  // a changed one tells them (each telling noted with the requests made by then).
  AskZSPM();
  ASSERT_TRUE(vt::test::WaitUntil([&] { return CTDXSocket::RequestCount() == before + 8; }));
  // The last ask is out; its answer is in once the round says the lists stayed as they were.
  ASSERT_TRUE(vt::test::WaitUntil([] { return twinfeed::SpeedRankingsSettled(); }));
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SZ_DIESU, {});
  AskZSPM();
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(m_sink.mutex);
    return !m_sink.rankingsAt.empty() && m_sink.rankingsAt.back() == before + 12;
  }));
  std::lock_guard<std::mutex> lock(m_sink.mutex);
  EXPECT_EQ(m_sink.rankingsAt, (std::vector<int64_t>{before + 4, before + 12}));
}

// The speed-ranking timer waits for the next session once the market is closed: the next
// opening by the clock, from any time of the day, across a month's end.
TEST_F(EntryPointsTest, TheSpeedRankingTimerWaitsForTheNextSessionToOpen) {
  struct Case {
    int month, day, hour, minute, second;
    int64_t toNextSession;  // seconds
  };
  const Case cases[] = {
      {12, 16, 0, 0, 0, 9 * 3600 + 15 * 60},      {12, 16, 8, 0, 0, 75 * 60},
      {12, 16, 9, 14, 59, 1},                     {12, 16, 9, 15, 0, 0},
      {12, 16, 11, 31, 0, 0},                     {12, 16, 11, 31, 1, 3600 + 28 * 60 + 59},
      {12, 16, 12, 59, 59, 1},                    {12, 16, 13, 0, 0, 0},
      {12, 16, 14, 35, 0, 0},                     {12, 16, 14, 35, 1, 18 * 3600 + 39 * 60 + 59},
      {12, 16, 23, 59, 59, 9 * 3600 + 15 * 60 + 1}, {12, 31, 15, 0, 0, 18 * 3600 + 15 * 60},
  };
  for (const Case& c : cases) {
    const CAdvDateTime now(2026, c.month, c.day, c.hour, c.minute, c.second);
    SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second);
    EXPECT_EQ(twinfeed::SecondsToNextSession(now), c.toNextSession);
    // After a request, and while a session is open or about to, the timer keeps its period.
    EXPECT_EQ(twinfeed::SpeedRankingWaitMs(now, true), twinfeed::kSpeedRankingPeriodMs);
    EXPECT_EQ(twinfeed::SpeedRankingWaitMs(now, false),
              std::max<int64_t>(c.toNextSession * 1000, twinfeed::kSpeedRankingPeriodMs));
  }
}

// With the market closed, the timer asks while the answers change the lists; once an answer
// brings the same lists back, its next tick asks nothing and waits for the next session.
TEST_F(EntryPointsTest, WithTheMarketClosedTheSpeedRankingTimerStopsAskingOnceTheListsStayTheSame) {
  simmarket_test::ListSimulatedStocks();
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    CRealtimeMemoryDb::GetRealTime(market.StockId(stock));
  }
  ASSERT_FALSE(CRealtimeMemoryDb::IsTradeTime(CAdvDateTime::Now()));
  for (ZHPMPOSTYPE slot : {ZHPM_SH_ZHANGSU, ZHPM_SH_DIESU, ZHPM_SZ_ZHANGSU, ZHPM_SZ_DIESU}) {
    CSortZhangsuMemoryDb::Update_ZSPM(slot, {});
  }
  // An answer that fills the lists: the windows are told, and the lists are not settled.
  const int told = m_sink.rankings;
  AskZSPM();
  ASSERT_TRUE(vt::test::WaitUntil([&] { return m_sink.rankings == told + 1; }));
  EXPECT_FALSE(twinfeed::SpeedRankingsSettled());
  // The fallers' speeds are negative with the market closed: the lists stay "incomplete".
  ASSERT_TRUE(CSortZhangsuMemoryDb::IsNeedUpdateStrictly());

  const int64_t asked = CTDXSocket::RequestCount();
  EXPECT_EQ(twinfeed::SpeedRankingTick(), twinfeed::kSpeedRankingPeriodMs);
  ASSERT_TRUE(vt::test::WaitUntil([&] { return twinfeed::SpeedRankingsSettled(); }));
  EXPECT_EQ(CTDXSocket::RequestCount(), asked + 4);
  EXPECT_EQ(m_sink.rankings, told + 1);  // the same lists: the windows are not woken

  const unsigned before = twinfeed::SpeedRankingWaitMs(CAdvDateTime::Now(), false);
  const unsigned wait = twinfeed::SpeedRankingTick();
  const unsigned after = twinfeed::SpeedRankingWaitMs(CAdvDateTime::Now(), false);
  EXPECT_TRUE(wait == before || wait == after) << wait;
  EXPECT_EQ(CTDXSocket::RequestCount(), asked + 4);
}

// With the market closed, answers naming stocks the real-time store does not hold yet (its
// first quotes still coming) settle nothing even when they come back the same: the timer
// keeps asking until every named stock is held, then stops once the lists stay the same.
TEST_F(EntryPointsTest, WithTheMarketClosedListsShortOfStocksNotYetHeldKeepTheTimerAsking) {
  simmarket::SimOptions options;
  options.stockCount = 80;  // stocks past the twenty the other tests hold
  options.sessionDate = 20260302;
  options.historyDays = 40;
  simmarket::CSimMarket::Configure(options);
  simmarket_test::ListSimulatedStocks();
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  ASSERT_FALSE(CRealtimeMemoryDb::IsTradeTime(CAdvDateTime::Now()));
  // Lists another case left, of stocks it held, would match a first answer and settle it.
  for (ZHPMPOSTYPE slot : {ZHPM_SH_ZHANGSU, ZHPM_SH_DIESU, ZHPM_SZ_ZHANGSU, ZHPM_SZ_DIESU}) {
    CSortZhangsuMemoryDb::Update_ZSPM(slot, {});
  }
  // A round is over once its last answer is stored, not when its last ask is out: closing
  // then would cut it before it says whether the lists settled.
  const auto round = [] {
    const int64_t ended = twinfeed::SpeedRankingRoundsEnded();
    AskZSPM();
    EXPECT_TRUE(vt::test::WaitUntil([&] { return twinfeed::SpeedRankingRoundsEnded() == ended + 1; }));
    CloseReceive();  // joins the workers
  };
  for (int i = 0; i < 3; ++i) {
    round();
    EXPECT_FALSE(twinfeed::SpeedRankingsSettled()) << "round " << i;
  }
  for (int stock = 2; stock < static_cast<int>(market.Stocks().size()); ++stock) {
    CRealtimeMemoryDb::GetRealTime(market.StockId(stock));
  }
  // The lists fill up, and settle once an answer leaves them as they were.
  bool settled = false;
  for (int i = 0; i < 20 && !settled; ++i) {
    round();
    settled = twinfeed::SpeedRankingsSettled();
  }
  EXPECT_TRUE(settled);
}

TEST_F(EntryPointsTest, NewsTitlesComeBeforeTheWaitingCallReturnsAndTextsOnAWorker) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\nnumber_of_newsgroup=1\ngroupid_1=7\ngroupname_1=要闻\ngroup_1_ask_count=2\n"
      u"group_cid_1_1=10\ngroup_tid_1_1=11\ngroup_cid_1_2=14\ngroup_tid_1_2=15\n");
  Ask_NEWS_TITLE(true);
  {
    std::lock_guard<std::mutex> lock(m_sink.mutex);
    EXPECT_EQ(m_sink.newsGroups, (std::vector<int32_t>{7, 7}));
  }
  tag_DUV_NEWS_SEARCH_KEY_STRUCT key;
  {
    auto lock = CNEWSMemoryDb::ReadLock();
    const tag_DUV_NEWS_GROUP_STRUCT& group = CNEWSMemoryDb::GetNEWSContainer().at(0);
    ASSERT_EQ(group.m_NewsMap.size(), 6u);
    key = group.m_NewsMap.begin()->first;
  }
  Ask_NEWS_TITLE_CONTENT(key);
  ASSERT_TRUE(vt::test::WaitUntil([&] { return m_sink.contents == 1; }));
  auto lock = CNEWSMemoryDb::ReadLock();
  EXPECT_FALSE(CNEWSMemoryDb::GetNEWSContainer().at(0).m_NewsMap.at(key).m_Content.empty());
}

TEST_F(EntryPointsTest, RtRequestsAreRefusedWithoutTheRtDriverOrAKnownStock) {
  std::vector<tag_STOCK_MARKET_STRUCT> list(1);
  list[0].MarketID.Market[0] = 'S';
  list[0].MarketID.Market[1] = 'H';
  list[0].StockCode = u"600000";
  list[0].StockName = u"浦发银行";
  CMarketMemoryDb::AddRecords(list, true);
  EXPECT_FALSE(AskPanKou(list[0].StockID));  // no RT driver loaded
  EXPECT_FALSE(AskPanKou(12345));            // not in the stock list
}

}  // namespace
