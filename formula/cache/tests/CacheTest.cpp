// The data cache engine and the per-stock caches over the real K-line store: the selected
// stock's window, navigation, quotes that re-run the newest bar or everything, counted
// uses of shared results, colour-K and trade marks, finance links and two caches of one
// stock. Market data is handed over on the UI thread, as the dispatch centre will post it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/FakeLfcsServer.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "formula/runtime/BarMarks.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

using namespace engine_test;

namespace {

constexpr int kBars = 500;

// 500 day bars ending on Thursday 2024-06-13, rising and falling in turn.
tag_KLINE_STRUCT::BaseVector History(int count = kBars) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(20 + 5 * std::sin(i / 7.0));
  auto bars = DayBars(CAdvDateTime(CAdvDateTime(2024, 6, 13).GetTime() - int64_t{86400} * (count - 1)), closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = bars[i].m_fClose + (i % 2 == 0 ? -0.5f : 0.5f);
    bars[i].m_fHigh = std::max(bars[i].m_fOpen, bars[i].m_fClose) + 1;
    bars[i].m_fLow = std::min(bars[i].m_fOpen, bars[i].m_fClose) - 1;
  }
  return bars;
}

tag_REALTIME_STRUCT Quote(int id, CAdvDateTime time, float lastClose, float price, float volume) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = id;
  quote.m_Time = time;
  quote.m_fLastClose = lastClose;
  quote.m_fOpen = lastClose;
  quote.m_fHigh = std::max(price, lastClose);
  quote.m_fLow = std::min(price, lastClose);
  quote.m_fNewPrice = price;
  quote.m_fVolume = volume;
  quote.m_fAmount = volume * price * 100;
  return quote;
}

CXStringT Code(int number) {
  const std::string digits = std::to_string(number);
  return CXStringT(std::u16string(digits.begin(), digits.end()));
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeKLineFolders();
    // Stocks of this test alone: the real-time store keeps earlier tests' quotes.
    static int run = 0;
    ++run;
    stock = AddStock(Code(600000 + 100 * run), "SH", static_cast<int16_t>(3 * run), History());
    small = AddStock(Code(600036 + 100 * run), "SH", static_cast<int16_t>(3 * run + 1), History(50));
  }
  void TearDown() override { CDataCacheEngine::Stop(); }

  // Hands quotes to the engine the way the dispatch centre will: a driver thread posts
  // them to the UI thread, whose message loop gives them to the engine.
  static void Deliver(std::vector<tag_REALTIME_STRUCT> quotes) {
    const DWORD ui = GetCurrentThreadId();
    constexpr UINT kQuotes = WM_APP + 34;
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, 0);  // the UI thread's queue exists before anyone posts

    std::thread driver([&] { PostThreadMessage(ui, kQuotes, 0, 0); });
    driver.join();
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == kQuotes) CDataCacheEngine::UpdateRealTime(quotes);
    }
  }

  int stock = 0;
  int small = 0;
};

TEST_F(CacheTest, SelectedStockShowsItsLastPage) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetSizeOfData(KLINE_MODE_KLINE), kBars);
  EXPECT_EQ(cache->GetStartPos(KLINE_MODE_KLINE), 380);
  EXPECT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), 500);
  EXPECT_EQ(cache->GetCurPos(KLINE_MODE_KLINE), -1);
  EXPECT_EQ(cache->GetMainResultSize(KLINE_MODE_KLINE), kBars);
  // Selecting it again changes no cache; another stock's selection drops this one's entry.
  CDataCacheEngine::SelectStock(stock, false, false);
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache(), cache);
  CDataCacheEngine::SelectStock(small, false, false);
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache()->GetEndPos(KLINE_MODE_KLINE), 50);
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache()->GetStartPos(KLINE_MODE_KLINE), 0);
  const auto ids = CDataCacheEngine::GetCachedStockIDs();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), stock), 0);
  CDataCacheEngine::SelectStock(stock, false, false);
  EXPECT_NE(CDataCacheEngine::GetSelectedCache(), cache);
}

TEST_F(CacheTest, NavigationMovesTheWindowAndItsExtremes) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  const KLINE_MODE k = KLINE_MODE_KLINE;
  const auto& bars = *cache->GetKLBaseVector(k);
  const auto extremesOf = [&](int from, int to) {
    float high = 0, low = 1e9f;
    for (int i = from; i < to; ++i) high = std::max(high, bars[i].m_fHigh), low = std::min(low, bars[i].m_fLow);
    return std::make_pair(high, low);
  };
  EXPECT_EQ(cache->GetMaxPrice(k), extremesOf(380, 500).first);
  EXPECT_EQ(cache->GetMinPrice(k), extremesOf(380, 500).second);

  EXPECT_TRUE(cache->MoveLeft(k));  // the cursor onto the last visible bar
  EXPECT_EQ(cache->GetCurPos(k), 119);
  cache->SetCurPos(k, 0);
  EXPECT_TRUE(cache->MoveLeft(k));  // at the first visible bar the window moves
  EXPECT_EQ(cache->GetStartPos(k), 379);
  EXPECT_EQ(cache->GetEndPos(k), 499);
  EXPECT_EQ(cache->GetMaxPrice(k), extremesOf(379, 499).first);
  EXPECT_EQ(cache->GetMinPrice(k), extremesOf(379, 499).second);
  EXPECT_TRUE(cache->MovePageLeft(k));
  EXPECT_EQ(cache->GetStartPos(k), 259);
  EXPECT_EQ(cache->GetMaxPrice(k), extremesOf(259, 379).first);
  EXPECT_TRUE(cache->Zoom(k));
  EXPECT_EQ(cache->GetDisplaySizeOfPage(k), 90);
  EXPECT_EQ(cache->GetEndPos(k), 379);
  EXPECT_FALSE(cache->ZoomTo(k, 100, 102));
  EXPECT_TRUE(cache->CancelZoom(k));
  EXPECT_EQ(cache->GetDisplaySizeOfPage(k), 120);
  EXPECT_FALSE(cache->CancelZoom(k));

  // The indicator's extremes follow the window.
  const int ma = AddFormula(u"MA5", u"MA5:MA(CLOSE(),5);");
  auto result = cache->FormulaReady(k, ma);
  ASSERT_NE(result, nullptr);
  double high = -1e9, low = 1e9;
  for (int i = cache->GetStartPos(k); i < cache->GetEndPos(k); ++i) {
    double v = 0;
    ASSERT_TRUE(result->GetLineResult(0).Runners.getValue(i, v));
    high = std::max(high, v), low = std::min(low, v);
  }
  EXPECT_NEAR(result->GetMaxValue(), high, 1e-9);
  EXPECT_NEAR(result->GetMinValue(), low, 1e-9);
  EXPECT_TRUE(cache->MovePageRight(k));
  EXPECT_GT(std::fabs(result->GetMaxValue() - high) + std::fabs(result->GetMinValue() - low), 1e-6);
}

TEST_F(CacheTest, QuotesRerunTheNewestBarOrEverythingOnANewDay) {
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  const int ma = AddFormula(u"MA5", u"MA5:MA(CLOSE(),5);");
  const int last = AddFormula(u"LAST", u"C:CLOSE();");
  auto daily = cache->FormulaReady(KLINE_MODE_KLINE, ma);
  ASSERT_EQ(cache->FormulaReady(KLINE_MODE_KLINE, ma), daily);  // a second window
  EXPECT_EQ(daily->GetBeUsedCount(), 2);
  auto intraday = cache->FormulaReady(KLINE_MODE_FST, last);
  ASSERT_NE(intraday, nullptr);
  cache->FormulaReady(KLINE_MODE_FST, last);
  const auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);

  // An ordinary quote of the last day changes its bar: the same results, the newest bar
  // recomputed in place.
  const float close = bars.back().m_fClose;
  Deliver({Quote(stock, CAdvDateTime(2024, 6, 13, 10, 0, 0), close, close + 1, 5000)});
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_KLINE, ma), daily);
  EXPECT_EQ(cache->GetSizeOfData(KLINE_MODE_KLINE), kBars);
  double expected = 0;
  for (int i = kBars - 5; i < kBars; ++i) expected += bars[i].m_fClose / 5.0;
  double value = 0;
  ASSERT_TRUE(daily->GetLineResult(0).Runners.getValue(kBars - 1, value));
  EXPECT_NEAR(value, expected, 1e-4);
  EXPECT_NEAR(bars.back().m_fClose, close + 1, 1e-4);
  EXPECT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), 500);

  // The first quote of a new day starts the intraday series again: its formulas run in
  // full (a new result that keeps both windows' uses); the day chart gains a bar and
  // follows it.
  Deliver({Quote(stock, CAdvDateTime(2024, 6, 14, 9, 31, 0), close + 1, close + 2, 100)});
  auto renewed = cache->IsExistFormula(KLINE_MODE_FST, last);
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(renewed, intraday);
  EXPECT_EQ(renewed->GetBeUsedCount(), 2);
  EXPECT_EQ(cache->GetSizeOfData(KLINE_MODE_KLINE), kBars + 1);
  EXPECT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), kBars + 1);
  EXPECT_EQ(daily->GetPeriodCount(), kBars + 1);
  // One window lets go: the other still has its result.
  cache->ReleaseFormula(KLINE_MODE_FST, last);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_FST, last), renewed);
  cache->ReleaseFormula(KLINE_MODE_FST, last);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_FST, last), nullptr);
}

TEST_F(CacheTest, ColourKAndTradeMarksLandOnTheirBars) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  const int colourK = AddFormula(u"CK", u"CLOSE()>OPEN();", FORMULA_TYPE_COLORK);
  const int trading = AddFormula(u"TS", u"IF CLOSE()>REF(CLOSE(),1) THEN BUY(); IF CLOSE()<REF(CLOSE(),1) THEN SELL();",
                                 FORMULA_TYPE_TRADE);
  EXPECT_TRUE(cache->SetWckxFormulaID(colourK));
  EXPECT_TRUE(cache->SetTradeFormulaID(trading));
  const auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  for (int i : {10, 11, 250, 251, 499}) {
    EXPECT_EQ(GetBarColorKMark(bars[i]), bars[i].m_fClose > bars[i].m_fOpen ? 1 : 2) << i;
  }
  int buys = 0, sells = 0;
  for (const auto& bar : bars) buys += GetBarTradeMark(bar) == 1, sells += GetBarTradeMark(bar) == 3;
  EXPECT_GT(buys, 0);
  EXPECT_GT(sells, 0);
  // Both follow the user to the next stock; switching them off clears every mark.
  CDataCacheEngine::SelectStock(small, false, false);
  auto next = CDataCacheEngine::GetSelectedCache();
  EXPECT_EQ(next->GetWckxFormulaID(), colourK);
  EXPECT_EQ(next->GetTradeFormulaID(), trading);
  EXPECT_TRUE(next->SetWckxFormulaID(colourK));
  EXPECT_TRUE(next->SetTradeFormulaID(-1));
  for (const auto& bar : *next->GetKLBaseVector(KLINE_MODE_KLINE)) {
    EXPECT_EQ(GetBarColorKMark(bar), 0);
    EXPECT_EQ(GetBarTradeMark(bar), 0);
  }
}

TEST_F(CacheTest, TradeModelPointsMarkTheirDayBars) {
  // Points on days with and without bars, two of them on one day, one before the first bar.
  vt::test::CFakeLfcsServer server([](const std::string& target) {
    if (target.find("request=point") == std::string::npos) return vt::test::CFakeLfcsServer::Reply{};
    return vt::test::CFakeLfcsServer::Reply{
        200, "2000-01-04,9,B\r\n2024-06-10,10,B\r\n2024-06-12,10,S\r\n2024-06-12,10,B\r\n2024-06-20,10,B\r\n"};
  });
  tag_LFCS_SERVICE_SETTING_STRUCT setting;
  setting._Host = u"127.0.0.1";
  setting._Port = server.Port();
  setting._PoolId = u"123456789";
  ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  CMessageBoxRecorder boxes;
  ASSERT_TRUE(cache->SetTradeFormulaID(CCache_Lfcs_Trade::kTradeModelId));
  EXPECT_TRUE(cache->IsUseTradeNow());
  const auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  const auto markOf = [&](int year, int month, int day) {
    for (const auto& bar : bars) {
      if (bar.m_Time.GetDate() == CAdvDateTime(year, month, day)) return GetBarTradeMark(bar);
    }
    return -1;
  };
  EXPECT_EQ(markOf(2024, 6, 10), 1);
  EXPECT_EQ(markOf(2024, 6, 11), 0);
  EXPECT_EQ(markOf(2024, 6, 12), 5);
  EXPECT_EQ(markOf(2024, 6, 13), 0);
  EXPECT_TRUE(boxes.Texts().empty());
  // Selecting it again switches the model off and clears its marks.
  EXPECT_TRUE(cache->SetTradeFormulaID(CCache_Lfcs_Trade::kTradeModelId));
  EXPECT_EQ(markOf(2024, 6, 12), 0);
}

TEST_F(CacheTest, TwoCachesOfOneStockCountTheirActivation) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto engines = CDataCacheEngine::GetSelectedCache();
  {
    auto own = CDataCacheEngine::New_Cache_Ptr(stock, KLINE_TYPE_DAY);
    EXPECT_EQ(own->GetSizeOfData(KLINE_MODE_KLINE), kBars);
  }
  // The window's own cache is gone; the engine's still takes new data.
  const float close = engines->GetKLBaseVector(KLINE_MODE_KLINE)->back().m_fClose;
  Deliver({Quote(stock, CAdvDateTime(2024, 6, 14, 9, 31, 0), close, close + 3, 100)});
  EXPECT_EQ(engines->GetSizeOfData(KLINE_MODE_KLINE), kBars + 1);
  auto days = History(3);
  for (auto& bar : days) bar.m_Time = CAdvDateTime(bar.m_Time.GetTime() + int64_t{86400} * 30);
  EXPECT_TRUE(CDataCacheEngine::UpdateKLDays(stock, days));
}

// A window opens a chart while the order-book worker stores the stock's quote on its own
// thread: the cache reads the stored quote under the store's lock (ThreadSanitizer holds
// the two threads to it).
TEST_F(CacheTest, ACacheIsBuiltWhileTheOrderBookWorkerStoresTheQuote) {
  const int own = AddStock(Code(600046), "SH", 2, History(60));
  const CAdvDateTime time(2024, 6, 14, 9, 31, 0);
  CRealtimeMemoryDb::AddSingleRecord(Quote(own, time, 20, 20.5f, 100));
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop; ++i) CRealtimeMemoryDb::AddSingleRecord(Quote(own, time, 20, 20 + 0.01f * (i % 50), 100));
  });
  for (int i = 0; i < 10; ++i) {
    const auto cache = CDataCacheEngine::New_Cache_Ptr(own, KLINE_TYPE_DAY);
    EXPECT_GE(cache->GetSizeOfData(KLINE_MODE_KLINE), 60);
  }
  stop = true;
  worker.join();
}

TEST_F(CacheTest, FinanceReachesTheSelectedStock) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  tag_DUV_FINANCE_STRUCT finance;
  finance.StockID = stock;
  finance.UpdateDate = CAdvDateTime(2024, 6, 1);
  finance.Values[7] = 1234;
  std::vector<tag_DUV_FINANCE_STRUCT> records = {finance};
  CDataCacheEngine::UpdateFinance(records);
  const tag_DUV_FINANCE_STRUCT* linked = cache->GetDataContainer(KLINE_MODE_KLINE)->m_pFinance;
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->Values[7], 1234);
}

}  // namespace
