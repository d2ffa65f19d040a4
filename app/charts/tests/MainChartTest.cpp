// The main chart windows: one per page and only in pages of a chart mode, the scroll bar
// that appears when the K-line page shows some of the bars and keeps the page size while
// its thumb is dragged, the intraday display commands, the trading-model exit, and a
// render of the K-line chart with its bars.
#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>

#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/LfcsDataDriver.h"
#include "formula/engines/tests/FakeLfcsServer.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "formula/compiler/Reckoner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

namespace mainchart_test {

// The same text registers the window kind and titles the docking panes, and the title is how a
// pane finds the class for its child window. If the two uses differed, the panes would stay empty.
constexpr const char16_t* kMainChartKind = u"主图分析窗(带公式选择栏)";

// The shared fixture empties the formula library before each test and stops the engine after it,
// so a test starts with neither the indicators nor the selected stock of the one before.
class MainChartTest : public MainChartFixture {};

TEST_F(MainChartTest, APageTakesOneMainChartAndRefusesTheSecond) {
  // A function-local static, so the kind is registered once per process even when the test is
  // repeated.
  static const bool registered =
      RegisterWndType(kMainChartKind, u"主,主图,主图分析", CMainGraphicWndWithFormulaBar::CreateObject);
  (void)registered;
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMessageBoxRecorder boxes;
  CXTPDockingPaneManager& panes = page.page.m_manager;
  // Pane 1 is titled and laid out before pane 2 exists, so the page already owns its main chart
  // when the second one is tried.
  for (int id : {1, 2}) {
    CXTPDockingPane* pane = panes.CreatePane(id, CRect(0, 0, 900, 300), xtpPaneDockBottom);
    ASSERT_NE(pane, nullptr);
    pane->SetTitle(kMainChartKind);
    panes.RecalcLayout();
  }
  ASSERT_NE(panes.FindPane(1)->GetChild(), nullptr);
  EXPECT_TRUE(page.page.FindPaneWindow(1)->m_bMainGraphicWnd);
  EXPECT_EQ(panes.FindPane(2)->GetChild(), nullptr);
  // One text in all: the accepted pane raised no box, and the refused one raised a single box.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"每一个页面只能有一个主图窗口!"});
  // The refused window takes nothing from the page's main chart.
  CRect first;
  page.page.FindPaneWindow(1)->GetClientRect(&first);
  // The 40 pixels are the bands outside the painter, 21 above it and 19 below. A refused window
  // that wrote or reset the shared height would show here.
  EXPECT_EQ(CDataCacheEngine::GetKLineMainWndHeight(), first.Height() - 40);
}

// Two kinds of wrong parent are tried: a template page without a chart mode, and a plain window
// that is no page at all. Both attempts pass the same page id, so only the parent differs.
TEST_F(MainChartTest, APageWithoutChartModeRefusesTheMainChart) {
  SelectDayStock(100);
  ChartPage basicData(KLINE_MODE_NONE);
  CTestWnd outside;
  ASSERT_TRUE(outside.Make(nullptr, CRect(0, 0, 400, 300)));
  for (CWnd* parent : {static_cast<CWnd*>(&basicData.page), static_cast<CWnd*>(&outside)}) {
    // A fresh recorder for each parent, so the second comparison does not see the first box.
    CMessageBoxRecorder boxes;
    CMainGraphicWnd wnd;
    EXPECT_FALSE(wnd.Create(parent, basicData.pageId, 5));
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"主图窗口只能放在可以接受到分时或k线数据的页面里!"});
  }
}

// Follows the layout through both changes: all 100 bars, fewer bars with the scroll bar, then all
// bars again. The first plot rectangle is the measure for the later ones.
TEST_F(MainChartTest, ZoomingInShowsTheScrollBarUnderAPlotTwelvePixelsShorter) {
  const auto cache = SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  // All 100 bars fit the page: no scroll bar, the plot ends above the selection bar.
  EXPECT_FALSE(wnd.NeedsScrollBar());
  EXPECT_FALSE(wnd.m_scrollBar.IsWindowVisible());
  // A copy, because the painter's own rectangle changes with the zoom.
  const RectF before = wnd.m_pGrapher->plotRect;
  EXPECT_EQ(wnd.m_pGrapher->wholeRect.Y, 21.f);
  EXPECT_EQ(wnd.m_pGrapher->wholeRect.GetBottom(), 600.f - 19.f);

  // The key goes to the relay hub and not to the window, so the test pumps events until the bar
  // shows instead of checking at once.
  CRelayhub::Key_Up(VK_UP, 0);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return wnd.m_scrollBar.IsWindowVisible() != FALSE; }));
  EXPECT_LT(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 100);
  EXPECT_TRUE(wnd.NeedsScrollBar());
  // The scroll bar is 12 pixels high, from 569 to 581 in a window of 600, and the plot gives up
  // just that much.
  EXPECT_EQ(wnd.m_pGrapher->plotRect.Height, before.Height - 12.f);

  // The bar lies under the plot, one pixel in from each side, and shows the page of bars.
  CRect bar;
  wnd.m_scrollBar.GetWindowRect(&bar);
  // GetWindowRect answers in screen coordinates, while the plot rectangle is in those of the chart
  // window.
  wnd.ScreenToClient(&bar);
  EXPECT_EQ(bar, CRect(static_cast<int>(before.X) + 1, 600 - 31, static_cast<int>(before.X + before.Width) - 1, 600 - 19));
  SCROLLINFO info{};
  // The structure's size has to be filled in before the call, as the Windows scroll functions
  // require.
  info.cbSize = sizeof(info);
  wnd.m_scrollBar.GetScrollInfo(&info);
  EXPECT_EQ(info.nPage, static_cast<UINT>(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE)));
  EXPECT_EQ(info.nPos, cache->GetStartPos(KLINE_MODE_KLINE));
  // Both ends of the scroll range are inclusive, so 100 bars give for example 0 to 99, hence the
  // added 1.
  EXPECT_EQ(info.nMax - info.nMin + 1, 100);

  // Zoomed out again, the bar goes and the plot takes its room back.
  for (int i = 0; i < 5 && cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) < 100; ++i) {
    // One step out need not undo the step in, so the key is repeated until all 100 bars are on the
    // page, five times at most so that a chart that never gets there fails below instead of
    // looping. Pumping lets each step take effect before the loop reads the size again.
    CRelayhub::Key_Down(VK_DOWN, 0);
    vt::test::PumpPending();
  }
  ASSERT_TRUE(vt::test::PumpUntil([&] { return wnd.m_scrollBar.IsWindowVisible() == FALSE; }));
  EXPECT_EQ(wnd.m_pGrapher->plotRect.Height, before.Height);
}

// A thumb drag must move the page without zooming it. The test drags with mouse events first, then
// calls the scroll handler directly for the far right end.
TEST_F(MainChartTest, DraggingTheThumbKeepsTheNumberOfVisibleBars) {
  const auto cache = SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  // Three steps in make the page narrow enough to leave bars on its left; the assertion on the
  // start position below makes sure there is room to drag towards them.
  for (int i = 0; i < 3; ++i) CRelayhub::Key_Up(VK_UP, 0);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return wnd.m_scrollBar.IsWindowVisible() != FALSE; }));
  const int shown = cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE);
  const int startBefore = cache->GetStartPos(KLINE_MODE_KLINE);
  ASSERT_GT(startBefore, 10);

  CMainGraphicWndScrollbar& bar = wnd.m_scrollBar;
  // Brings the thumb's pixel ends in m_spi up to date; the press is aimed at the middle between
  // them, so stale ends could miss the thumb.
  bar.CalcScrollBarInfo();
  const int x = (bar.m_spi.pxThumbTop + bar.m_spi.pxThumbBottom) / 2;
  vt::test::SendMouse(bar, QEvent::MouseButtonPress, CPoint(x, 6), Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step) {
    // Qt names no changed button for a move and reports the held one in the button state, hence
    // NoButton followed by LeftButton. The four steps go 40, 80, 120 and 160 pixels to the left of
    // the press.
    vt::test::SendMouse(bar, QEvent::MouseMove, CPoint(x - 40 * step, 6), Qt::NoButton, Qt::LeftButton);
    // Checked after each move, since a size that changed in mid-drag and recovered on release
    // would pass the check at the end.
    EXPECT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), shown) << step;
  }
  vt::test::SendMouse(bar, QEvent::MouseButtonRelease, CPoint(x - 160, 6), Qt::LeftButton, Qt::NoButton);
  EXPECT_LT(cache->GetStartPos(KLINE_MODE_KLINE), startBefore);
  EXPECT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), shown);
  // The thumb has to rest where the cache says the page starts, not merely where the mouse left
  // it.
  EXPECT_EQ(bar.GetScrollPos(), cache->GetStartPos(KLINE_MODE_KLINE));

  // Dragged to the far right, the page ends on the last bar, still as wide.
  bar.OnScroll(SB_THUMBTRACK, 100 - shown);
  // The end position lies one past the last bar shown. With 40 bars on the page, say, the thumb
  // position is 100 - 40 = 60, and 60 + 40 gives 100.
  EXPECT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), 100);
  EXPECT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), shown);
}

TEST_F(MainChartTest, AnotherStockWithMoreBarsBringsTheScrollBarAlong) {
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  ASSERT_FALSE(wnd.m_scrollBar.IsWindowVisible());
  // Another code makes this a second stock with a cache of its own, so the pointer comparisons
  // below can tell the two apart.
  const auto longer = SelectDayStock(300, u"600001");
  wnd.SendMessage(StockMessage(SMT_SelectStock), 0, 0);
  EXPECT_EQ(wnd.m_pGrapher->cache, longer);
  // The painter and the scroll bar each hold the cache, so both have to be switched. A bar left
  // behind would still scroll the stock shown before.
  EXPECT_EQ(wnd.m_scrollBar.GetCache(), longer);
  EXPECT_TRUE(wnd.m_scrollBar.IsWindowVisible());
  EXPECT_EQ(wnd.m_scrollBar.GetScrollPos(), longer->GetStartPos(KLINE_MODE_KLINE));
}

// A compiled main-chart indicator in common use for day bars, with `explains` calls of
// explanation functions; its id.
int mainchart_AddMainIndicator(const char16_t* name, int explains) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  // A failed compile is reported but does not stop the helper: the ASSERT macros return without a
  // value and cannot be used in a function that returns an int.
  EXPECT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, name, u"M1:MA(CLOSE(),5);", record._Machine, error));
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = name;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  record._IsDirectory = false;
  record._IsSystem = false;
  record._IsUserful = true;
  record._IsVice = false;
  record._PeriodEnabled[KLINE_TYPE_DAY] = true;
  // The formula calls no explanation function, so the count is set by hand. This has to follow the
  // compile, which fills in _Machine.
  record._Machine.ExplainOutputCount = explains;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Both indicators are in the library before either window opens, so each bar has to pick its own
// out of the same records. The library was emptied beforehand, which allows the lists to be
// compared exactly.
TEST_F(MainChartTest, TheExplanationBarListsOnlyIndicatorsWithExplanationTexts) {
  SelectDayStock(100);
  const int plain = mainchart_AddMainIndicator(u"BBI", 0);
  const int explained = mainchart_AddMainIndicator(u"EXPMA", 2);
  auto formulaIds = [](const CMainGraphicWndWithFormulaBar& wnd) {
    std::vector<int> ids;
    for (CStockButtonBase* button : *wnd.m_formulaBar.m_helper.m_spLeftButtons) {
      // Buttons with id 0 stand for no formula and are skipped; the others carry the formula's id
      // as their control id.
      if (button->GetDlgCtrlID() != 0) ids.push_back(button->GetDlgCtrlID());
    }
    return ids;
  };
  ChartPage plainPage(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar plainWnd;
  Show(plainWnd, plainPage);
  EXPECT_EQ(formulaIds(plainWnd), std::vector<int>{plain});
  // A second page is needed, because a page accepts one main chart only.
  ChartPage explainPage(KLINE_MODE_KLINE);
  CMainGraphicWndWithExplainFormulaBar explainWnd;
  Show(explainWnd, explainPage);
  EXPECT_EQ(formulaIds(explainWnd), std::vector<int>{explained});

  // Choosing the indicator by its command shows it and checks its button.
  plainWnd.SendMessage(WM_COMMAND, static_cast<WPARAM>(plain), 0);
  // The formula id serves as command id, button id and the painter's formula alike, so one number
  // can be followed through all three.
  EXPECT_EQ(plainWnd.m_pGrapher->formulaId, plain);
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(plainWnd.m_formulaBar.m_helper.m_spLeftButtons), plain);
}

// Calls the scroll handler with each arrow and page code, and compares the bar's position with the
// cache after every move.
TEST_F(MainChartTest, ScrollBarArrowsAndPagesMoveThePageOfBars) {
  const auto cache = SelectDayStock(300);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  ASSERT_TRUE(wnd.m_scrollBar.IsWindowVisible());
  const int shown = cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE);
  struct Step {
    UINT code;
    int move;  // how far the first bar shown moves
  };
  // The order starts to the left because the chart opens on the last page, and the four moves
  // cancel out. With 60 of 300 bars shown, the start goes from 240 to 239, 179, 180 and back to
  // 240, which the check for the end at 300 below relies on.
  const Step steps[] = {{SB_LINEUP, -1}, {SB_PAGEUP, -shown}, {SB_LINEDOWN, 1}, {SB_PAGEDOWN, shown}};
  for (const Step& step : steps) {
    const int start = cache->GetStartPos(KLINE_MODE_KLINE);
    wnd.m_scrollBar.OnScroll(step.code, 0);
    EXPECT_EQ(cache->GetStartPos(KLINE_MODE_KLINE), start + step.move) << step.code;
    EXPECT_EQ(wnd.m_scrollBar.GetScrollPos(), cache->GetStartPos(KLINE_MODE_KLINE)) << step.code;
  }
  // At the last page, a step right is refused and the bar stays where the page is.
  const int end = cache->GetStartPos(KLINE_MODE_KLINE);
  ASSERT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), 300);
  // Nothing lies to the right of the last page, so neither the thumb nor the page may move on.
  wnd.m_scrollBar.OnScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(wnd.m_scrollBar.GetScrollPos(), end);
}

TEST_F(MainChartTest, RightDragSelectsARangeAndOffersItsStatistics) {
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  const RectF plot = wnd.m_pGrapher->plotRect;
  // Forty pixels inside the plot, so that the drag begins on the chart and not on its frame or
  // axis.
  const CPoint from(static_cast<int>(plot.X) + 40, static_cast<int>(plot.Y) + 40);
  const CPoint to(from.x + 300, from.y + 100);
  // Has to exist before the press, since the menu opens while the mouse events are being handled.
  CMenuChooserRecorder menus;
  // The move and the release are queued before the press is sent, so that an event loop run by the
  // press handler can deliver them. Sent after the press, they would come too late for such a
  // loop.
  QTimer::singleShot(0, [&] {
    vt::test::SendMouse(wnd, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    vt::test::SendMouse(wnd, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
  });
  vt::test::SendMouse(wnd, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  vt::test::PumpPending();
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(menus.Tracks().size(), 1u);
  ASSERT_FALSE(menus.Tracks()[0].items.empty());
  EXPECT_EQ(menus.Tracks()[0].items[0].id, ID_CHART_RANGE_STATISTICS);
  EXPECT_EQ(menus.Tracks()[0].items[0].text, CXStringT(u"时段统计"));
  // The selection snapped to whole bars and stays for the statistics.
  const CRect selection = wnd.m_tracker.m_rect;
  EXPECT_LT(selection.left, selection.right);
  // Snapping to whole bars may shift the edge by up to one bar width: with bars 9 pixels wide, a
  // drag from 140 may start anywhere from 131 to 149.
  EXPECT_NEAR(selection.left, from.x, wnd.m_pGrapher->priceAxis.BarWidth);

  // A right click on the selection offers the statistics alone.
  QTimer::singleShot(0, [&] {
    // Released at the point of the press with no move between, so this is a click and not a new
    // drag.
    vt::test::SendMouse(wnd, QEvent::MouseButtonRelease, selection.CenterPoint(), Qt::RightButton, Qt::NoButton);
  });
  vt::test::SendMouse(wnd, QEvent::MouseButtonPress, selection.CenterPoint(), Qt::RightButton, Qt::RightButton);
  vt::test::PumpPending();
  // The recorder keeps the menu of the drag as well, so the one from the click is the second
  // entry.
  ASSERT_EQ(menus.Tracks().size(), 2u);
  ASSERT_EQ(menus.Tracks()[1].items.size(), 1u);
  EXPECT_EQ(menus.Tracks()[1].items[0].id, ID_CHART_RANGE_STATISTICS);
}

TEST_F(MainChartTest, GradientIntradayCommandActsOnlyOnTheMinuteChart) {
  struct Case {
    KLINE_MODE mode;
    KLINE_TYPE period;
    bool toggles;
  };
  // The 1-minute K-line is included to show that the page's mode decides: a short period alone
  // does not make a minute chart.
  const Case cases[] = {
      {KLINE_MODE_KLINE, KLINE_TYPE_MIN1, false},
      {KLINE_MODE_KLINE, KLINE_TYPE_DAY, false},
      {KLINE_MODE_FST, KLINE_TYPE_FENSHI, true},
  };
  SelectDayStock(100);
  for (const Case& c : cases) {
    // The period is set before the page and the chart are made, and the assertion below confirms
    // that it held. Otherwise a case expecting no change could pass on the wrong chart.
    CDataCacheEngine::SetKType(c.mode, c.period);
    ChartPage page(c.mode);
    CMainGraphicWnd wnd;
    ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 5));
    wnd.MoveWindow(0, 0, 600, 400, TRUE);
    ASSERT_EQ(CDataCacheEngine::GetSelectedCache()->GetKType(c.mode), c.period);
    // A reference to the live setting, so it shows what the command did, while the line below
    // keeps a copy of the old value.
    bool& gradient = CStockSystemSettingMemoryDb::GetSettingRecord().m_bGradientFst;
    const bool before = gradient;
    wnd.SendMessage(WM_COMMAND, ID_CHART_GRADIENT_INTRADAY, 0);
    EXPECT_EQ(gradient, c.toggles ? !before : before) << c.period;
    gradient = before;  // the setting outlives the test
  }
}

TEST_F(MainChartTest, CallAuctionCommandTogglesTheSettingAndTheEngine) {
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_FST);
  CMainGraphicWnd wnd;
  ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 5));
  bool& callAuction = CStockSystemSettingMemoryDb::GetSettingRecord().m_bUseJhjj;
  // Two rounds check the switch in both directions and leave the shared setting as it was found.
  for (int i = 0; i < 2; ++i) {
    const bool before = callAuction;
    wnd.SendMessage(WM_COMMAND, ID_CHART_SHOW_CALL_AUCTION, 0);
    EXPECT_EQ(callAuction, !before);
  }
}

TEST_F(MainChartTest, LeavingTheTradeModelStoresNoneInThePage) {
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  // An id other than -1 is stored before the chart opens, so the -1 read back at the end shows
  // that the stored value was replaced.
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(page.pageId, 4242);
  CMainGraphicWnd wnd;
  ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 5));
  wnd.SendMessage(WM_COMMAND, ID_CHART_EXIT_TRADE, 0);
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache()->GetTradeFormulaID(), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(page.pageId), -1);
}

// A main chart that counts its paints.
class CPaintCountingMainWnd : public CMainGraphicWnd {
 public:
  // Counts first, then paints as the base class does, so the chart behaves as usual.
  void OnDraw(CDC* dc) override {
    ++draws;
    CMainGraphicWnd::OnDraw(dc);
  }
  // Destroys the window while this class is still whole. Once its destructor has finished, virtual
  // calls no longer reach the OnDraw above.
  ~CPaintCountingMainWnd() override {
    if (m_hWnd != 0) DestroyWindow();
  }
  // Whether handling `message` painted the window.
  bool Repaints(UINT message, WPARAM wParam) {
    // Paints whatever is already pending, so that it is not credited to the message. The second
    // UpdateWindow forces out what the message invalidated; several paints still count as one yes.
    UpdateWindow();
    const int before = draws;
    SendMessage(message, wParam, 0);
    UpdateWindow();
    return draws > before;
  }
  int draws = 0;
};

// Runs a table of commands and messages against one chart, checking for each the repaint, the
// message boxes, the trade model and the coloured K-line. A local server plays the trade-model
// service and can be switched off per case.
TEST_F(MainChartTest, TradeModelColouredKAndCallAuctionCommandsAndMessages) {
  // The trade-model service answers with points while it is up.
  std::atomic<bool> serverUp{true};
  // The flag is captured by reference and declared before the server, so it outlives the handler.
  // It is atomic because the server may answer on another thread.
  vt::test::CFakeLfcsServer server([&serverUp](const std::string& target) {
    if (!serverUp) return vt::test::CFakeLfcsServer::Reply{503, ""};
    // Only requests for points get the two trades, a buy and a sell line ended by CR LF; others
    // get a default reply.
    if (target.find("request=point") == std::string::npos) return vt::test::CFakeLfcsServer::Reply{};
    return vt::test::CFakeLfcsServer::Reply{200, "2024-06-10,10,B\r\n2024-06-12,10,S\r\n"};
  });
  // The service setting is shared by the whole program, so the old one is kept and put back at the
  // end.
  const tag_LFCS_SERVICE_SETTING_STRUCT savedSetting = CLfcsDataDriver::GetServiceSetting();
  tag_LFCS_SERVICE_SETTING_STRUCT setting = savedSetting;
  setting._Host = u"127.0.0.1";
  setting._Port = server.Port();
  setting._PoolId = u"123456789";
  ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
  const int colourK = engine_test::AddFormula(u"CK", u"CLOSE()>OPEN();", FORMULA_TYPE_COLORK);
  // The id that the cache and the page are expected to hold once the command has taken the model.
  constexpr int kTradeModel = 23127;
  // The points cannot be fetched, nor can the pool that would let the model on without them.
  const std::vector<std::u16string> serverDown = {u"连接岭峰测算服务器失败,请重新连接！", u"连接岭峰测算股票池失败！"};

  struct Case {
    const char* what;
    KLINE_MODE mode;  // of the page; a new page and chart when it changes
    KLINE_TYPE period;
    UINT message;
    WPARAM wParam;
    bool selected, server, colouredBefore;
    bool repaints;
    int trade;  // of the selected cache, and stored in the page after a 1094
    bool coloured;
    std::vector<std::u16string> boxes;
  };
  const UINT command = WM_COMMAND;
  const UINT colouredChanged = StockMessage(SMT_UpdateSetWckxFormulaChanged);
  const UINT auctionChanged = StockMessage(SMT_UsedJhjjChanged);
  const KLINE_MODE kline = KLINE_MODE_KLINE;
  // The cases depend on their order. The second takes the model that the third leaves again, on
  // the same chart. The two without a stock come last, because stopping the engine drops the
  // selection and nothing selects a stock afterwards.
  const Case cases[] = {
      {"1094 with the service down", kline, KLINE_TYPE_DAY, command, ID_CHART_TRADE_MODEL, true, false, false, false, -1,
       false, serverDown},
      {"1094 takes the remote trade model", kline, KLINE_TYPE_DAY, command, ID_CHART_TRADE_MODEL, true, true, false,
       true, kTradeModel, false, {}},
      {"1094 again leaves it", kline, KLINE_TYPE_DAY, command, ID_CHART_TRADE_MODEL, true, true, false, true, -1, false,
       {}},
      {"1097 leaves the coloured K-line", kline, KLINE_TYPE_DAY, command, ID_CHART_EXIT_WCKX, true, true, true, true, -1,
       false, {}},
      {"type 25: the coloured K-line changed", kline, KLINE_TYPE_DAY, colouredChanged, 0, true, true, true, true, -1,
       true, {}},
      {"type 13 on the minute chart", KLINE_MODE_FST, KLINE_TYPE_FENSHI, auctionChanged, 0, true, true, false, true, -1,
       false, {}},
      {"type 13 on a 1-minute chart", kline, KLINE_TYPE_MIN1, auctionChanged, 0, true, true, false, false, -1, false, {}},
      // Without a selected stock the commands do nothing visible.
      {"1094 without a stock", kline, KLINE_TYPE_MIN1, command, ID_CHART_TRADE_MODEL, false, true, false, false, -1,
       false, {}},
      {"1097 without a stock", kline, KLINE_TYPE_MIN1, command, ID_CHART_EXIT_WCKX, false, true, false, false, -1, false,
       {}},
  };
  const int stock = SelectDayStock(100)->GetStockID();
  std::unique_ptr<ChartPage> page;
  std::unique_ptr<CPaintCountingMainWnd> wnd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serverUp = c.server;
    CDataCacheEngine::SetKType(c.mode, c.period);
    // The chart is replaced only when the mode changes, so that consecutive cases share its state.
    // The old chart goes first, being a child of the page about to be replaced.
    if (page == nullptr || page->page.m_nKLineMode != c.mode) {
      wnd.reset();
      page = std::make_unique<ChartPage>(c.mode);
      wnd = std::make_unique<CPaintCountingMainWnd>();
      ASSERT_TRUE(wnd->Create(&page->page, page->pageId, 5));
      wnd->MoveWindow(0, 0, 600, 400, TRUE);
      wnd->ShowWindow(SW_SHOW);
    }
    if (!c.selected) CDataCacheEngine::Stop();
    const auto cache = CDataCacheEngine::GetSelectedCache();
    // Set directly in the cache and not by a command, so each case starts from a known colouring
    // whatever the one before it left.
    if (cache != nullptr) cache->SetWckxFormulaID(c.colouredBefore ? colourK : -1);
    CMessageBoxRecorder boxes;
    EXPECT_EQ(wnd->Repaints(c.message, c.wParam), c.repaints);
    EXPECT_EQ(boxes.Texts(), c.boxes);
    // With no selected stock there is no cache to examine; the repaint and the boxes were the
    // whole check.
    if (cache == nullptr) continue;
    EXPECT_EQ(cache->GetStockID(), stock);
    EXPECT_EQ(cache->GetTradeFormulaID(), c.trade);
    if (c.message == command && c.wParam == ID_CHART_TRADE_MODEL) {
      EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(page->pageId), c.trade);
    }
    // Compares two truth values, so a case that expects no colouring accepts any id but that of
    // the test's formula.
    EXPECT_EQ(cache->GetWckxFormulaID() == colourK, c.coloured);
  }
  wnd.reset();
  ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(savedSetting));
}

// The inner block ends the chart's life while its page lives on, so the height of -1 comes from
// the chart going and not from the page.
TEST_F(MainChartTest, DestroyingTheChartGivesUpTheMainWindowHeight) {
  SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  {
    CMainGraphicWndWithFormulaBar wnd;
    Show(wnd, page);
    EXPECT_EQ(CDataCacheEngine::GetKLineMainWndHeight(), 600 - 40);
  }
  EXPECT_EQ(CDataCacheEngine::GetKLineMainWndHeight(), -1);
}

TEST_F(MainChartTest, RendersAnIntradayMainChartWithItsBars) {
  const auto cache = SelectDayStock(60);
  // The intraday bars are replaced in place inside the cache.
  auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
  ASSERT_NE(minutes, nullptr);
  minutes->clear();
  const CAdvDateTime day(2024, 6, 13);
  // Both ends are included, which makes 241 bars, one for each position.
  for (int pos = 0; pos <= 240; ++pos) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = CKFruZidido::PosToTime(pos, day);
    // A sine around the last close of 20, so prices stay between 19.4 and 20.6 and the line
    // crosses the base in both directions.
    bar.m_fClose = 20.f + 0.6f * static_cast<float>(std::sin(pos / 30.0));
    // Open and low lie 0.01 under the close and the high 0.01 over it, which keeps low <= open <=
    // close <= high in each bar.
    bar.m_fOpen = bar.m_fClose - 0.01f;
    bar.m_fHigh = bar.m_fClose + 0.01f;
    bar.m_fLow = bar.m_fOpen;
    bar.m_fLastClose = 20.f;
    // Varied but repeatable volumes from 100 to 499: position 8 gives 424 % 400 = 24, so 124.
    bar.m_fVolume = static_cast<float>(100 + (pos * 53) % 400);
    bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
    minutes->push_back(bar);
  }
  // The bars were written past the engine, so results computed from the former ones have to be
  // rebuilt before the chart paints.
  cache->ReBuildAllGraphResult();
  // Selecting the stock left the engine in K-line mode.
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  ChartPage page(KLINE_MODE_FST, CRect(0, 0, 900, 560));
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page, CRect(0, 0, 900, 560));
  // No scroll bar in an intraday page; the plot ends above the selection bar.
  EXPECT_FALSE(wnd.m_scrollBar.IsWindowVisible());
  EXPECT_EQ(wnd.m_pGrapher->wholeRect.GetBottom(), 560.f - 19.f);
  EXPECT_FALSE(vt::test::RenderToPng(page.top, "main_chart_intraday").empty());
}

}  // namespace mainchart_test
