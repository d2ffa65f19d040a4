// The data cache engine and the per-stock caches over the real K-line store: the selected
// stock's window, navigation, quotes that re-run the newest bar or everything, counted
// uses of shared results, colour-K and trade marks, finance links and two caches of one
// stock. Market data is handed over on the UI thread, as the dispatch centre will post it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <shared_mutex>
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

// The trade-model client's stock pool, emptied between the cases that need it asked again.
struct LfcsDriverTestAccess {
  static void ClearPool() {
    std::unique_lock<std::shared_mutex> guard(CLfcsDataDriver::s_poolLock);
    CLfcsDataDriver::LfcsStockPool.clear();
  }
};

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

// Deliveries refresh the charts of their periods only, and the formulas held on them: 5-
// minute bars while the chart shows days are stored and change nothing shown; a period
// change reloads the chart; intraday minutes refresh a chart of minutes too; ex-rights
// records move the adjusted days.
TEST_F(CacheTest, DeliveriesRefreshTheChartsOfTheirPeriodsOnly) {
  auto cache = CDataCacheEngine::New_Cache_Ptr(stock, KLINE_TYPE_DAY);
  const KLINE_MODE k = KLINE_MODE_KLINE;
  const int close = AddFormula(u"C", u"C:CLOSE();");
  ASSERT_NE(cache->FormulaReady(k, close), nullptr);
  const auto periods = [&] { return cache->IsExistFormula(k, close)->GetPeriodCount(); };
  const auto minutes = [](int first, int count, float price) {
    tag_KLINE_STRUCT::BaseVector bars;
    for (int i = 0; i < count; ++i) {
      tag_KLINE_STRUCT::KLBaseType bar;
      bar.m_Time = CAdvDateTime(CAdvDateTime(2024, 6, 13, 9, 30, 0).GetTime() + 60 * (first + i));
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = price + 0.01f * static_cast<float>(i);
      bar.m_fVolume = 100;
      bars.push_back(bar);
    }
    return bars;
  };
  tag_KLINE_STRUCT::BaseVector fives = minutes(5, 1, 20);
  for (int i = 1; i < 3; ++i) fives.push_back(minutes(5 + 5 * i, 1, 20)[0]);
  tag_KLINE_STRUCT intraday;
  intraday.m_BaseVector = minutes(1, 4, 20);
  intraday.m_ExtVector.resize(intraday.m_BaseVector.size());

  struct Step {
    const char* what;
    std::function<bool()> act;
    bool answer;
    int bars;  // of the K-line chart and of the formula held on it
  };
  const Step steps[] = {
      {"5-minute bars while days are shown", [&] { return cache->Update5Min(fives, false); }, false, kBars},
      {"the chart goes to 5-minute bars", [&] { return cache->KLTypeChange(k, KLINE_TYPE_MIN5); }, true, 3},
      {"the same period again", [&] { return cache->KLTypeChange(k, KLINE_TYPE_MIN5); }, false, 3},
      {"a later delivery with one bar more", [&] {
         auto later = fives;
         later.push_back(minutes(20, 1, 21)[0]);
         return cache->Update5Min(later, false);
       }, true, 4},
      // The day's 5-minute bars are made again from its minutes: four minutes, one bar.
      {"intraday minutes, minutes shown", [&] { return cache->UpdatePK(intraday, false); }, true, 1},
      {"back to days", [&] { return cache->KLTypeChange(k, KLINE_TYPE_DAY); }, true, kBars},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.act(), step.answer) << step.what;
    EXPECT_EQ(cache->GetSizeOfData(k), step.bars) << step.what;
    EXPECT_EQ(periods(), step.bars) << step.what;
  }
  EXPECT_FLOAT_EQ(cache->GetKLBaseVector(KLINE_MODE_FST)->back().m_fClose, 20.03f) << "the intraday chart took the minutes";

  // A cash dividend of 1 on 2024-06-03, with adjusted prices shown: earlier days move down.
  ASSERT_TRUE(cache->UsedPowerChanged(true));
  const float before = (*cache->GetKLBaseVector(k))[0].m_fClose;
  tag_POWER_RECORD_STRUCT dividend;
  dividend.Date = CAdvDateTime(2024, 6, 3);
  dividend.Dividend = 1;
  std::vector<tag_POWER_RECORD_STRUCT> records = {dividend};
  EXPECT_TRUE(cache->UpdatePower(records, false));
  EXPECT_NEAR((*cache->GetKLBaseVector(k))[0].m_fClose, before - 1, 1e-4);
  EXPECT_NEAR(cache->GetKLBaseVector(k)->back().m_fClose, History().back().m_fClose, 1e-4) << "later days stay";
  EXPECT_EQ(periods(), kBars);
  cache->UsedPowerChanged(false);
}

// The window's edges: the cursor steps right from none to the first bar without moving;
// a widened page takes its new bars from the right at the start and from the left first
// otherwise; the page maximum never goes below the minimum.
TEST_F(CacheTest, ShrinkMoveRightAndThePageMaximumAtTheirEdges) {
  auto cache = CDataCacheEngine::New_Cache_Ptr(stock, KLINE_TYPE_DAY);
  const KLINE_MODE k = KLINE_MODE_KLINE;
  struct Step {
    const char* what;
    std::function<bool()> act;
    bool answer;
    int start, end, cursor;
  };
  const Step steps[] = {
      {"right from no cursor", [&] { return cache->MoveRight(k); }, false, 380, 500, 0},
      {"right inside the page", [&] { return cache->MoveRight(k); }, false, 380, 500, 1},
      {"a 90-bar page at the start", [&] { return cache->ZoomTo(k, 0, 90); }, true, 0, 90, 90},
      {"widened at the start", [&] { return cache->Shrink(k); }, true, 0, 112, 112},
      {"a 90-bar page from bar 10", [&] { return cache->ZoomTo(k, 10, 100); }, true, 10, 100, 90},
      {"widened: ten from the left", [&] { return cache->Shrink(k); }, true, 0, 112, 112},
      {"page maximum below the minimum", [&] { return cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(5); }, true, 490,
       500, -1},
      {"the same call again", [&] { return cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(5); }, true, 490, 500, -1},
      {"the maximum it has", [&] { return cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(10); }, false, 490, 500, -1},
      {"right from the last bar", [&] {
         cache->SetCurPos(k, 9);
         return cache->MoveRight(k);
       }, false, 490, 500, 9},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.act(), step.answer) << step.what;
    EXPECT_EQ(cache->GetStartPos(k), step.start) << step.what;
    EXPECT_EQ(cache->GetEndPos(k), step.end) << step.what;
    EXPECT_EQ(cache->GetCurPos(k), step.cursor) << step.what;
  }
}

// Editing a formula re-runs it in both charts of every cache that holds it; deleting it
// drops it there.
TEST_F(CacheTest, AnEditedFormulaRunsAgainAndADeletedOneGoes) {
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  const int id = AddFormula(u"EDITED", u"V:CLOSE();");
  const int other = AddFormula(u"OTHER", u"W:OPEN();");
  auto days = cache->FormulaReady(KLINE_MODE_KLINE, id);
  auto mins = cache->FormulaReady(KLINE_MODE_FST, id);
  auto kept = cache->FormulaReady(KLINE_MODE_KLINE, other);
  ASSERT_TRUE(days && mins && kept);
  const double last = cache->GetKLBaseVector(KLINE_MODE_KLINE)->back().m_fClose;

  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(id);
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"EDITED", u"V:CLOSE()*2;", record._Machine, error));
  CFormulaLibraryMemoryDb::Delete(id);
  CFormulaLibraryMemoryDb::AddRecord(record);
  CDataCacheEngine::FormulaModified(id);
  auto edited = cache->IsExistFormula(KLINE_MODE_KLINE, id);
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(edited, days);
  double value = 0;
  ASSERT_TRUE(edited->GetLineResult(0).Runners.getValue(kBars - 1, value));
  EXPECT_NEAR(value, 2 * last, 1e-4);
  EXPECT_NE(cache->IsExistFormula(KLINE_MODE_FST, id), mins);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_KLINE, other), kept) << "another formula is left alone";

  CFormulaLibraryMemoryDb::Delete(id);
  CDataCacheEngine::FormulaModified(id);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_KLINE, id), nullptr);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_FST, id), nullptr);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_KLINE, other), kept);
}

// When the trade-model service sends no points the user is told, and the model stays
// chosen only for a stock of the service's pool.
TEST_F(CacheTest, WithoutPointsTheTradeModelStaysOnlyForAStockOfThePool) {
  auto cache = CDataCacheEngine::New_Cache_Ptr(stock, KLINE_TYPE_DAY);
  CXStringT code;
  ASSERT_TRUE(CMarketMemoryDb::GetStockCode(stock, code));
  const std::string listed = Utf16ToUtf8(std::u16string(code.Left(6)));
  for (const bool inPool : {true, false}) {
    vt::test::CFakeLfcsServer server([&](const std::string& target) {
      if (target.find("request=pool") != std::string::npos) {
        return vt::test::CFakeLfcsServer::Reply{200, (inPool ? listed : std::string("600999")) + ",X\r\n"};
      }
      return vt::test::CFakeLfcsServer::Reply{};  // the handshake, and no points
    });
    tag_LFCS_SERVICE_SETTING_STRUCT setting;
    setting._Host = u"127.0.0.1";
    setting._Port = server.Port();
    setting._PoolId = u"123456789";
    ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
    LfcsDriverTestAccess::ClearPool();
    CMessageBoxRecorder boxes;
    EXPECT_FALSE(cache->SetTradeFormulaID(CCache_Lfcs_Trade::kTradeModelId)) << inPool;
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"连接岭峰测算服务器失败,请重新连接！"}) << inPool;
    EXPECT_EQ(cache->GetTradeFormulaID(), inPool ? CCache_Lfcs_Trade::kTradeModelId : -1) << inPool;
    EXPECT_FALSE(cache->IsUseTradeNow()) << inPool;
    if (inPool) {
      EXPECT_TRUE(cache->SetTradeFormulaID(CCache_Lfcs_Trade::kTradeModelId)) << "chosen again: off";
    }
    CLfcsDataDriver::InitHttpSession();
  }
  LfcsDriverTestAccess::ClearPool();
}

}  // namespace
