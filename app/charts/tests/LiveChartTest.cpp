// A chart of the selected stock with the default driver serving the simulated market: each
// round of quotes travels from the driver's thread through the dispatch centre into the
// selected stock's cache, and the main chart of an intraday page shows the new price.
#include <gtest/gtest.h>

#include <vector>

#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/standins/simmarket/SimMarket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace {

using simmarket::CSimMarket;

// The main chart as the page makes it, noting the price its chart shows after every
// real-time update it is told of.
class CLiveMainChartWnd : public CMainGraphicWndWithFormulaBar {
 public:
  std::vector<float> shownPrices;

  bool OnRealTimeUpdate() override {
    const bool appended = CMainGraphicWndWithFormulaBar::OnRealTimeUpdate();
    if (m_pGrapher != nullptr && m_pGrapher->cache != nullptr) {
      const auto series = m_pGrapher->cache->GetDataContainer(KLINE_MODE_FST);
      if (series != nullptr && !series->m_BaseVector.empty()) shownPrices.push_back(series->m_BaseVector.back().m_fClose);
    }
    return appended;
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

  // The feed starts with the connection and pauses after its rounds.
  const int rounds = 5;
  Market().SetRate(20, rounds);
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return static_cast<int>(chart.shownPrices.size()) >= rounds; }));
  ASSERT_EQ(Market().Round(), rounds - 1);

  // One repaint decision per round, each showing that round's price.
  const int today = Market().SessionDay();
  ASSERT_EQ(chart.shownPrices.size(), static_cast<size_t>(rounds));
  for (int round = 0; round < rounds; ++round) {
    EXPECT_FLOAT_EQ(chart.shownPrices[round], Market().Quote(stock, today, round).price) << round;
  }
  vt::test::PumpPending();
  vt::test::RenderToPng(page.top, "live_intraday_chart");
  chart.DestroyWindow();
}

}  // namespace
