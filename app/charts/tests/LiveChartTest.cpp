// A chart of the selected stock with the default driver serving the simulated market: each
// round of quotes travels from the driver's thread through the dispatch centre into the
// selected stock's cache, and the main chart of an intraday page paints the new minute and
// reads its price in the information row.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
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
  std::unique_ptr<CWindowDrawRecorder> recorder;  // through the chart's buffers

  bool OnRealTimeUpdate() override {
    if (recorder != nullptr) recorder->Clear();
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
  }
  void TearDown() override {
    CStockDriverInterFace::QuitStockDriver();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
    ForgetSessionQuotes();
  }

  // The real-time store never removes a record, so the session's quotes would outlive the
  // test and be folded into the day bars of later tests' stocks as a bar of this session:
  // each record goes back to a stock without a quote, keeping its links.
  static void ForgetSessionQuotes() {
    std::vector<CRealtimeMemoryDb::RecordPtr> records;
    CRealtimeMemoryDb::GetAll(records);
    for (CRealtimeMemoryDb::RecordPtr record : records) {
      tag_REALTIME_STRUCT blank;
      blank.m_StockID = record->m_StockID;
      blank.m_pMarket = record->m_pMarket;
      blank.m_pFinance = record->m_pFinance;
      CRealtimeMemoryDb::AddSingleRecord(blank);
    }
  }

  static CSimMarket& Market() { return CSimMarket::Get(); }

  static void Install(const char* build, const char* name) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + "/driver/" + name, vt::test::ReadBytes(build)));
  }


  CMessageBoxRecorder m_boxes;
};

TEST_F(LiveChartTest, TheIntradayChartOfTheSelectedStockFollowsEveryRoundOfQuotes) {
  const int stock = 2;
  const int32_t id = Market().StockId(stock);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  CDataCacheEngine::SelectStock(id, false, false);

  mainchart_test::ChartPage page(KLINE_MODE_FST);
  CLiveMainChartWnd chart;
  ASSERT_TRUE(chart.Create(&page.page, page.pageId, 10001));
  chart.MoveWindow(0, 0, 900, 600, TRUE);
  chart.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  chart.recorder = std::make_unique<CWindowDrawRecorder>(chart, true);

  // The feed starts with the connection and pauses after its rounds.
  // The market's clock runs on from where an earlier case left it.
  const int rounds = 5;
  const int64_t first = Market().Round() + 1;
  Market().SetRate(20, rounds);
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return static_cast<int>(chart.painted.size()) >= rounds; }));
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
  vt::test::RenderToPng(page.top, "live_intraday_chart");
  chart.DestroyWindow();
}

}  // namespace
