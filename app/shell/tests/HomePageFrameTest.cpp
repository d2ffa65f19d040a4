// The home page frame: its nine panes and their windows, the intraday request cycle of the
// three index charts (one request a tick at most, chart by chart, ten asks each, restarted
// by every login), and the whole page over the simulated market, rendered to a PNG.
#include "app/shell/pages/HomePageFrame.h"

#include <vector>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "standins/simmarket/SimMarket.h"
#include "common/StockId.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "testsupport/TestSupport.h"

// A home page that keeps the driver requests instead of sending them.
class CRecordingHomePageFrame : public CStockHomePageFrame {
  DECLARE_DYNCREATE(CRecordingHomePageFrame)

 public:
  std::vector<int> asked;

 protected:
  void AskIntraday(int stockId) override { asked.push_back(stockId); }
};
IMPLEMENT_DYNCREATE(CRecordingHomePageFrame, CStockHomePageFrame)

namespace homeframe_test {

using shelltest::App;

// The market store's stock list: the three indexes of the charts and a few stocks.
void ListIndexes() {
  std::vector<tag_STOCK_MARKET_STRUCT> list;
  const struct {
    const char16_t* code;
    const char16_t* name;
    char market;
  } stocks[] = {{u"1A0001", u"上证指数", 'H'}, {u"399001", u"深证成指", 'Z'}, {u"399005", u"中小板指", 'Z'},
                {u"600000", u"浦发银行", 'H'}};
  int16_t index = 0;
  for (const auto& s : stocks) {
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = 'S';
    record.MarketID.Market[1] = s.market;
    record.MarketID.Index = index++;
    record.StockCode = s.code;
    record.StockName = s.name;
    list.push_back(record);
  }
  CMarketMemoryDb::AddRecords(list, true);
}

class HomePageFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    App();
    CRelayhub::Start();
  }
  void TearDown() override {
    if (main.m_hWnd != 0) main.DestroyWindow();
    App().m_pMainWnd = nullptr;
    GetViewHistory().Clear();  // the next test's main window starts without views
    vt::test::PumpPending();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  // Opens the home page in a main frame through a template of `frameClass`.
  template <class Frame>
  Frame* OpenHomePage(const CRuntimeClass* frameClass) {
    templates.home = App().AddAdvDocTemplate(129, RUNTIME_CLASS(CStockHomePageDoc), frameClass,
                                            RUNTIME_CLASS(CStockHomePageView));
    templates.home->m_hMenuShared = templates.menu;
    if (!main.LoadFrame(IDR_MAINFRAME)) return nullptr;
    main.ShowWindow(SW_SHOW);
    main.MoveWindow(0, 0, 1280, 800);
    App().m_pMainWnd = &main;
    if (!App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE)) return nullptr;
    CView* view = App().FindView(RUNTIME_CLASS(CStockHomePageView));
    return view != nullptr ? dynamic_cast<Frame*>(view->GetParentFrame()) : nullptr;
  }

  struct HomeTemplate {
    HMENU menu = LoadMenuResource(IDR_VANTORATYPE);
    CAdvMultiDocTemplate* home = nullptr;
    ~HomeTemplate() {
      App().RemoveAllDocTemplates();
      ::DestroyMenu(menu);
    }
  } templates;
  CMainFrame main;
};

TEST_F(HomePageFrameTest, AsksForChartOneUpToTenTimesThenChartTwoThenChartThreeAndStops) {
  ListIndexes();
  auto* frame = OpenHomePage<CRecordingHomePageFrame>(RUNTIME_CLASS(CRecordingHomePageFrame));
  ASSERT_NE(frame, nullptr);
  const int sh = CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(0));
  const int sz = CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(1));
  const int third = CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(19));
  EXPECT_EQ(frame->m_charts[0].m_nStockID, sh);
  EXPECT_EQ(frame->m_charts[1].m_nStockID, sz);
  EXPECT_EQ(frame->m_charts[2].m_nStockID, third);
  EXPECT_EQ(frame->m_panePlan[2].title, CXStringT(u"创业板指"));

  // No request timer runs before the quote server logs in.
  const auto tick = [&] { frame->SendMessage(WM_TIMER, CStockHomePageFrame::kRequestTimer, 0); };
  EXPECT_FALSE(::KillTimer(frame->m_hWnd, CStockHomePageFrame::kRequestTimer));

  frame->SendMessage(StockMessage(SMT_UpdateMarketServerLogined), 0, 0);
  std::vector<int> expected;
  for (int i = 0; i < 10; ++i) {
    tick();
    expected.push_back(sh);
    ASSERT_EQ(frame->asked, expected) << "tick " << i;
  }
  // Chart 2's data arrives before it is asked: chart 3 is next.
  frame->SendMessage(StockMessage(SMT_UpdatePK), static_cast<WPARAM>(sz), 0);
  // Another stock's series marks nothing.
  frame->SendMessage(StockMessage(SMT_UpdatePK), static_cast<WPARAM>(sh + 1), 0);
  for (int i = 0; i < 10; ++i) {
    tick();
    expected.push_back(third);
  }
  EXPECT_EQ(frame->asked, expected);
  // All done: the tick asks nothing and stops the timer.
  tick();
  EXPECT_EQ(frame->asked, expected);
  EXPECT_FALSE(::KillTimer(frame->m_hWnd, CStockHomePageFrame::kRequestTimer));
}

TEST_F(HomePageFrameTest, ASecondLoginRestartsEveryCounterAndEveryReceivedMark) {
  ListIndexes();
  auto* frame = OpenHomePage<CRecordingHomePageFrame>(RUNTIME_CLASS(CRecordingHomePageFrame));
  ASSERT_NE(frame, nullptr);
  const int sh = frame->m_charts[0].m_nStockID;
  const int sz = frame->m_charts[1].m_nStockID;
  const auto tick = [&] { frame->SendMessage(WM_TIMER, CStockHomePageFrame::kRequestTimer, 0); };

  frame->SendMessage(StockMessage(SMT_UpdateMarketServerLogined), 0, 0);
  for (int i = 0; i < 4; ++i) tick();
  frame->SendMessage(StockMessage(SMT_UpdatePK), static_cast<WPARAM>(sh), 0);
  tick();
  EXPECT_EQ(frame->asked, (std::vector<int>{sh, sh, sh, sh, sz}));

  // The timer runs again from the login, and chart 1 is first again.
  frame->asked.clear();
  frame->SendMessage(StockMessage(SMT_UpdateMarketServerLogined), 0, 0);
  EXPECT_EQ(frame->m_requestCounts, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(frame->m_received, (std::array<bool, 3>{false, false, false}));
  tick();
  EXPECT_EQ(frame->asked, std::vector<int>{sh});
  EXPECT_TRUE(::KillTimer(frame->m_hWnd, CStockHomePageFrame::kRequestTimer));
}

TEST_F(HomePageFrameTest, NinePanesInAThreeByThreeGridEachWithItsWindow) {
  ListIndexes();
  auto* frame = OpenHomePage<CStockHomePageFrame>(RUNTIME_CLASS(CStockHomePageFrame));
  ASSERT_NE(frame, nullptr);
  vt::test::PumpPending();
  const std::vector<CXTPDockingPane*>& panes = frame->m_paneManager.GetPaneList();
  ASSERT_EQ(panes.size(), 9u);
  std::vector<CRect> rects;
  for (CXTPDockingPane* pane : panes) {
    CStockWndBase* wnd = frame->GetPaneWindow(pane->GetID());
    ASSERT_NE(wnd, nullptr) << pane->GetID();
    EXPECT_EQ(pane->GetChild(), wnd) << pane->GetID();
    EXPECT_EQ(wnd->GetDlgCtrlID(), pane->GetID());
    EXPECT_TRUE(wnd->IsWindowVisible()) << pane->GetID();
    rects.push_back(pane->GetPaneWindowRect());
  }
  // Rows: the charts, then rankings and the sector monitor, then the three lists; columns
  // line up under their chart.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const CRect& r = rects[static_cast<size_t>(row * 3 + column)];
      const CRect& top = rects[static_cast<size_t>(column)];
      EXPECT_EQ(r.left, top.left) << row << "," << column;
      if (column > 0) {
        EXPECT_EQ(r.top, rects[static_cast<size_t>(row * 3)].top) << row << "," << column;
      }
      if (row > 0) {
        EXPECT_GT(r.top, rects[static_cast<size_t>((row - 1) * 3 + column)].top);
      }
    }
  }
  // The sector list starts with the monitor's first board: none here.
  EXPECT_EQ(frame->m_sectorStocks.m_nBoardID, -1);
}

// The simulated market's stocks in two boards of each board tree, a watch list and two
// news groups with a few titles: what the page shows besides the quotes.
void AddHomePageFixture(const simmarket::CSimMarket& market) {
  const auto code = [&](int stock) {
    const simmarket::SimStock& s = market.Stocks()[static_cast<size_t>(stock)];
    return CXStringT(s.code.begin(), s.code.end()) + CXStringT(s.market, s.market + 2);
  };
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  const auto dir = [&](int id, int parent, const char16_t* name) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = id;
    record._ParentId = parent;
    record._Name = name;
    records.push_back(record);
  };
  int nextEntry = 1000;
  const auto entry = [&](int parent, int stock) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = nextEntry++;
    record._ParentId = parent;
    record._IsDirectory = false;
    record._StockId = CalcStockId(code(stock));
    records.push_back(record);
  };
  dir(50, 0, u"行业");
  dir(51, 50, u"银行");
  dir(52, 50, u"电子");
  dir(60, 0, u"概念");
  dir(61, 60, u"新能源");
  const int stocks = 2 + market.Options().stockCount;  // the stocks lie between the indexes
  for (int stock = 2; stock < stocks; ++stock) entry(stock % 2 == 0 ? 51 : 52, stock);
  for (int stock = 2; stock < stocks; stock += 3) entry(61, stock);
  CStockClassifyCustom::AddRecordFromDb(records);
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();

  CCustomChoiceMemoryDb::AddDirectory(u"<我的自选*>");
  for (int stock : {2, 5, 7}) CCustomChoiceMemoryDb::AddStock(u"<我的自选*>", CalcStockId(code(stock)), true);

  CNEWSMemoryDb::Initialize(
      u"[news_setup]\r\nnumber_of_newsgroup=2\r\ngroupid_1=1\r\ngroupname_1=财经要闻\r\ngroup_1_ask_count=1\r\n"
      u"group_cid_1_1=1\r\ngroup_tid_1_1=1\r\ngroupid_2=2\r\ngroupname_2=公司公告\r\ngroup_2_ask_count=1\r\n"
      u"group_cid_2_1=2\r\ngroup_tid_2_1=1\r\n");
  const char16_t* titles[] = {u"央行开展逆回购操作，市场流动性保持合理充裕", u"两市成交额连续放大，成长板块领涨",
                              u"多家上市公司发布业绩预告", u"新能源车产业链景气度持续回升"};
  std::vector<tag_DUV_NEWS_STRUCT> items;
  for (uint32_t i = 0; i < 4; ++i) {
    tag_DUV_NEWS_STRUCT item;
    item.m_Key.m_dwKey0 = 1;
    item.m_Key.m_dwKey1 = i + 1;
    item.m_Title = titles[i];
    items.push_back(item);
  }
  CNEWSMemoryDb::Add_NEWS_Title(1, items);
}

class HomePageLiveTest : public HomePageFrameTest {
 protected:
  void TearDown() override {
    CStockDriverInterFace::QuitStockDriver();
    HomePageFrameTest::TearDown();
  }
  static void Install(const char* build, const char* name) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + "/driver/" + name, vt::test::ReadBytes(build)));
  }
  CMessageBoxRecorder boxes;
};

TEST_F(HomePageLiveTest, TheWholePageOverTheSimulatedMarketFedByTheDefaultDriver) {
  simmarket::SimOptions options;
  options.seed = 7;
  options.stockCount = 40;
  options.roundsPerSecond = 0;
  simmarket::CSimMarket::Configure(options);
  simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  market.SetRate(0, -1);
  market.SetRound(-1);  // the session starts again: an earlier run's feed moved the clock
  engine_test::MakeKLineFolders();
  ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + "/driver"));
  Install(TWINFEED_PATH, "Twinfeed.drv");
  Install(RTDRIVER_PATH, "LyPowerStock.dll");
  simmarket_test::ListSimulatedStocks();
  AddHomePageFixture(market);
  CStockDriverInterFace::m_DriverTable.clear();
  CStockDriverInterFace::m_nCurrentDriverIndex = -1;

  auto* frame = OpenHomePage<CStockHomePageFrame>(RUNTIME_CLASS(CStockHomePageFrame));
  ASSERT_NE(frame, nullptr);
  const int rounds = 6;
  market.SetRate(20, rounds);
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
  frame->SendMessage(StockMessage(SMT_UpdateMarketServerLogined), 0, 0);

  // The composite index's series arrives after the frame asked for it.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return frame->m_received[0] && market.Round() == rounds - 1; }));
  vt::test::PumpPending();
  EXPECT_EQ(frame->m_requestCounts[0], 0);
  vt::test::RenderToPng(main, "home_page");

  // The change boards hold the market's stocks, the sector list the first board's.
  CPagePMSpecialList* risers = frame->m_shanghaiRanking.GetBoard(3);
  ASSERT_NE(risers, nullptr);
  auto* first = static_cast<CPagePMRow*>(risers->GetRowAt(0));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->m_nStockID, -1);
  EXPECT_GT(frame->m_sectorStocks.GetDataContainer()->GetRowCount(), 0);
  EXPECT_EQ(frame->m_watchList.m_list.GetDataContainer()->GetRowCount(), 3);

  vt::test::PumpPending();
  vt::test::RenderToPng(main, "home_page");
}

}  // namespace homeframe_test
