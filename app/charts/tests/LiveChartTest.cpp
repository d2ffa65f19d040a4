// A chart of the selected stock with the default driver serving the simulated market: each
// round of quotes travels from the driver's thread through the dispatch centre into the
// selected stock's cache, and the main chart of an intraday page paints the new minute and
// reads its price in the information row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/RecordingDC.h"
#include "standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"
#include "testsupport/TestSupport.h"

namespace {

using simmarket::CSimMarket;

// What the window painted for one real-time update, the paint it asked for included.
struct PaintedRound {
  float price = 0;             // the newest minute's close in the cache
  bool newestPainted = false;  // a paint reached the newest minute's column
  CXStringT infoClose;         // the close item of the information row the chart drew
};

// The main chart as the page makes it, noting after every real-time update what it painted.
class CLiveMainChartWnd : public CMainGraphicWndWithFormulaBar {
 public:
  std::vector<float> shownPrices;  // the newest close in the cache after each update
  std::vector<PaintedRound> painted;
  std::vector<bool> paintedAfterRound;  // whether a whole paint followed each round
  std::unique_ptr<CWindowDrawRecorder> recorder;  // through the chart's buffers

  void OnDraw(CDC* dc) override {
    if (!paintedAfterRound.empty()) paintedAfterRound.back() = true;
    CMainGraphicWndWithFormulaBar::OnDraw(dc);
  }
  bool OnRealTimeUpdate() override {
    if (recorder != nullptr) recorder->Clear();
    paintedAfterRound.push_back(false);
    const bool appended = CMainGraphicWndWithFormulaBar::OnRealTimeUpdate();
    UpdateWindow();  // what the update left to WM_PAINT, painted now
    const auto* minutes = m_pGrapher != nullptr && m_pGrapher->cache != nullptr
                              ? m_pGrapher->cache->GetKLBaseVector(KLINE_MODE_FST)
                              : nullptr;
    if (minutes != nullptr && !minutes->empty()) {
      shownPrices.push_back(minutes->back().m_fClose);
      if (recorder != nullptr) painted.push_back(Painted(minutes->back()));
    }
    return appended;
  }

 private:
  PaintedRound Painted(const tag_KLINE_STRUCT::KLBaseType& newest) const {
    PaintedRound round;
    round.price = newest.m_fClose;
    const CDataGrapherBase& painter = *m_pGrapher;
    const CPoint column(static_cast<int>(CDataGrapherBase::PosToX(painter.priceAxis, CKFruZidido::TimeToPos(newest.m_Time))),
                        static_cast<int>(painter.plotRect.Y + painter.plotRect.Height / 2));
    for (const CDrawRecord& blit : recorder->Find("BitBlt")) round.newestPainted |= blit.rect.PtInRect(column) != 0;
    for (const CDrawRecord& text : recorder->Find("TextOut")) {
      if (text.text.rfind(u" 收: ", 0) == 0) round.infoClose = text.text;
    }
    return round;
  }
};

class LiveChartTest : public testing::Test {
 protected:
  void SetUp() override {
    simmarket::SimOptions options;
    options.seed = 11;
    options.stockCount = 20;
    options.sessionDate = 20260302;
    options.roundsPerSecond = 0;
    CSimMarket::Configure(options);
    Market().SetRate(0, -1);
    engine_test::MakeKLineFolders();
    ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/driver"));
    Install(TWINFEED_PATH, "Twinfeed.drv");
    Install(RTDRIVER_PATH, "LyPowerStock.dll");
    simmarket_test::ListSimulatedStocks();
    CStockDriverInterFace::m_DriverTable.clear();
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
    CRelayhub::Start();
    // Each round is followed to its paint, however soon the next comes.
    m_paintSpacingMs = CKLineAndFormulaWndBase::s_realtimePaintSpacingMs;
    CKLineAndFormulaWndBase::s_realtimePaintSpacingMs = 0;
  }
  void TearDown() override {
    CKLineAndFormulaWndBase::s_realtimePaintSpacingMs = m_paintSpacingMs;
    CStockDriverInterFace::QuitStockDriver();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  static CSimMarket& Market() { return CSimMarket::Get(); }

  // Makes a chart window of the page with the control id and shows it over `rect`.
  template <class Wnd>
  static void Show(Wnd& wnd, mainchart_test::ChartPage& page, UINT id, const CRect& rect) {
    ASSERT_TRUE(wnd.Create(&page.page, page.pageId, id));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
  }

  // Connects the default driver, whose feed then runs `rounds` rounds at `rate` a second,
  // and waits until the chart was told of each.
  template <class Chart>
  static void FeedRounds(double rate, int rounds, const Chart& chart) {
    Market().SetRate(rate, rounds);
    CStockDriverInterFace::LoadDriverTable();
    CStockDriverInterFace::ConnectLYDriverDirectly();
    ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
    ASSERT_TRUE(vt::test::PumpUntil([&] { return static_cast<int>(chart.shownPrices.size()) >= rounds; }));
  }

  static void Install(const char* build, const char* name) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + "/driver/" + name, vt::test::ReadBytes(build)));
  }


  CMessageBoxRecorder m_boxes;
  DWORD m_paintSpacingMs = 0;  // the spacing before this test, put back after it
};

TEST_F(LiveChartTest, TheIntradayChartOfTheSelectedStockFollowsEveryRoundOfQuotes) {
  const int stock = 2;
  const int32_t id = Market().StockId(stock);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  CDataCacheEngine::SelectStock(id, false, false);

  mainchart_test::ChartPage page(KLINE_MODE_FST);
  CLiveMainChartWnd chart;
  ASSERT_NO_FATAL_FAILURE(Show(chart, page, 10001, CRect(0, 0, 900, 600)));
  vt::test::PumpPending();
  chart.recorder = std::make_unique<CWindowDrawRecorder>(chart, true);

  // The feed starts with the connection and pauses after its rounds.
  // The market's clock runs on from where an earlier case left it.
  const int rounds = 5;
  const int64_t first = Market().Round() + 1;
  ASSERT_NO_FATAL_FAILURE(FeedRounds(20, rounds, chart));
  ASSERT_EQ(Market().Round(), first + rounds - 1);

  // One update per round: each round's price reaches the cache, and the chart paints the
  // newest minute's column and an information row that reads the round's price.
  ASSERT_EQ(chart.painted.size(), static_cast<size_t>(rounds));
  for (int i = 0; i < rounds; ++i) {
    const int64_t round = first + i;
    SCOPED_TRACE(round);
    const float quoted = Market().Quote(stock, Market().RoundDay(round), Market().RoundMinute(round)).price;
    const PaintedRound& painted = chart.painted[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(painted.price, quoted);
    EXPECT_TRUE(painted.newestPainted);
    CXStringT close;
    close.Format(u" 收: %.2f, ", static_cast<double>(quoted));
    EXPECT_EQ(painted.infoClose, close);
  }
  chart.recorder.reset();
  vt::test::PumpPending();
  // Each round repainted the whole pane (the volume bars, the scales), not the plot alone.
  EXPECT_EQ(chart.paintedAfterRound, std::vector<bool>(rounds, true));
  vt::test::RenderToPng(page.top, "live_intraday_chart");
  chart.DestroyWindow();
}

// The session runs into a new day while the intraday page shows: the indicator pane's
// range is taken from the new day's values (the first minute alone gives it a range of
// nothing, widened, which the minutes after must replace), and the price range and the
// volume scale are the new day's.
TEST_F(LiveChartTest, AcrossANewDayTheIntradayPanesTakeTheNewDaysRanges) {
  const int stock = 5;
  const int32_t id = Market().StockId(stock);
  const int macd = engine_test::AddFormula(
      u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;");
  // The last minutes of the session's day, then the first ones of the next day.
  const int64_t perDay = CSimMarket::kMinutesPerDay;
  const int64_t dayEnd = ((std::max<int64_t>(Market().Round(), 0) + 6) / perDay + 1) * perDay;
  Market().SetRound(dayEnd - 6);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  CDataCacheEngine::SelectStock(id, false, false);

  mainchart_test::ChartPage page(KLINE_MODE_FST);
  CStockTemplateMemoryDb::SetFormulaID(false, page.pageId, 10002, macd);
  CLiveMainChartWnd chart;
  ASSERT_NO_FATAL_FAILURE(Show(chart, page, 10001, CRect(0, 0, 900, 450)));
  CFormulaGraphicWnd indicator;
  ASSERT_NO_FATAL_FAILURE(Show(indicator, page, 10002, CRect(0, 450, 900, 650)));
  vt::test::PumpPending();
  ASSERT_NO_FATAL_FAILURE(FeedRounds(50, 14, chart));
  const int day = Market().RoundDay(dayEnd);
  const int lastMinute = Market().RoundMinute(Market().Round());
  ASSERT_EQ(Market().RoundDay(Market().Round()), day);
  ASSERT_GE(lastMinute, 5);
  vt::test::PumpPending();

  const CDataGrapherBase& vice = *indicator.m_pGrapher;
  ASSERT_NE(vice.formulaResult, nullptr);
  const double low = vice.formulaResult->GetMinValue(), high = vice.formulaResult->GetMaxValue();
  EXPECT_LT(high - low, 0.5) << "not the widened range of the new day's first minute";
  EXPECT_FLOAT_EQ(vice.priceAxis.TopPrice, static_cast<float>(high));
  EXPECT_FLOAT_EQ(vice.priceAxis.BottomPrice, static_cast<float>(low));

  const CDataGrapherBase& main = *chart.m_pGrapher;
  const float lastClose = Market().LastClose(stock, day);
  EXPECT_NEAR((main.priceAxis.TopPrice + main.priceAxis.BottomPrice) / 2, lastClose, 1e-3) << "about the new close";
  for (int minute = 0; minute <= lastMinute; ++minute) {
    const simmarket::SimQuote quote = Market().Quote(stock, day, minute);
    EXPECT_LE(quote.price, main.priceAxis.TopPrice + 1e-4f) << minute;
    EXPECT_GE(quote.price, main.priceAxis.BottomPrice - 1e-4f) << minute;
  }
  float maxVolume = 0;
  for (const auto& bar : *main.cache->GetKLBaseVector(KLINE_MODE_FST)) maxVolume = std::max(maxVolume, bar.m_fVolume);
  EXPECT_FLOAT_EQ(main.volumeAxis.TopPrice, maxVolume) << "the new day's largest minute";
  vt::test::RenderToPng(page.top, "live_intraday_new_day");
  indicator.DestroyWindow();
  chart.DestroyWindow();
}

}  // namespace
