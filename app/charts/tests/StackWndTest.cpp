// The main-and-indicator stack: its default arrangement, window counts stored per count, the
// add and close short-cuts, new pane ids after panes closed out of order, the default
// indicator of a new window, and a render of a K-line page column with bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaLimitManagerMemoryDb.h"

namespace stackwnd_test {

using mainchart_test::ChartPage;

class StackWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    // The classic default indicators are looked up by name: formulas of earlier tests with
    // the same names would stand in for this test's own.
    CFormulaLibraryMemoryDb::Clear();
    mainchart_test::SelectDayStock(150);
    macd = engine_test::AddFormula(u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);");
    kdj = engine_test::AddFormula(u"KDJ", u"K:MA(CLOSE(),9);D:MA(CLOSE(),3);");
    rsi = engine_test::AddFormula(u"RSI", u"RSI1:MA(CLOSE(),6);");
  }
  void TearDown() override {
    if (stack.m_hWnd != 0) stack.DestroyWindow();
    page.reset();
    CDataCacheEngine::Stop();
  }

  void Open() {
    page = std::make_unique<ChartPage>(KLINE_MODE_KLINE);
    ASSERT_TRUE(stack.Create(&page->page, page->pageId, 3));
    stack.MoveWindow(0, 0, 1000, 700, TRUE);
    stack.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
  void ShortCut(int command, long value = -1) {
    CRelayhub::ShortCut(command, value, true);
    vt::test::PumpPending();
  }
  std::vector<int> PaneIds() const {
    std::vector<int> ids;
    for (const CXTPDockingPane* pane : stack.m_paneManager.GetPaneList()) ids.push_back(pane->GetID());
    return ids;
  }
  int ShownFormula(int paneId) const {
    const CKLineAndFormulaWndBase* wnd = stack.GetFormulaWnd(paneId);
    return wnd != nullptr && wnd->m_pGrapher != nullptr ? wnd->m_pGrapher->formulaId : -2;
  }

  int macd = -1, kdj = -1, rsi = -1;
  std::unique_ptr<ChartPage> page;
  CMain_And_Formula_GraphicWnd stack;
};

TEST_F(StackWndTest, APageWithoutStoredArrangementOpensTheMainChartAndOneIndicatorWindow) {
  Open();
  EXPECT_EQ(PaneIds(), (std::vector<int>{10001, 10002}));
  EXPECT_EQ(stack.m_paneManager.FindPane(10001)->GetChild(), &stack.m_mainGraphicWnd);
  CKLineAndFormulaWndBase* indicator = stack.GetFormulaWnd(10002);
  ASSERT_NE(indicator, nullptr);
  EXPECT_NE(dynamic_cast<CFormulaGraphicWndWithFormulaBar*>(indicator), nullptr);
  EXPECT_EQ(stack.m_paneManager.FindPane(10002)->GetChild(), indicator);
  // The new window takes the first classic indicator; both counts are stored.
  EXPECT_EQ(ShownFormula(10002), macd);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultLayoutArrayIndex(page->pageId), 1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(page->pageId, 1),
            stack.m_paneManager.SaveLayoutToXml());
  EXPECT_FALSE(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(page->pageId, 0).empty());
}

TEST_F(StackWndTest, ThreeWindowsOnFiveStoreBothArrangementsAndDropTheLastPanes) {
  Open();
  ShortCut(1179);
  ASSERT_EQ(stack.GetWindowCount(), 5);
  const CXStringT five = stack.m_paneManager.SaveLayoutToXml();
  const std::vector<int> before = PaneIds();

  ShortCut(1177);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(page->pageId, 4), five);
  EXPECT_EQ(PaneIds(), std::vector<int>(before.begin(), before.begin() + 3));
  EXPECT_EQ(stack.GetFormulaWnd(before[3]), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultLayoutArrayIndex(page->pageId), 2);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(page->pageId, 2),
            stack.m_paneManager.SaveLayoutToXml());

  // Back to five: two new panes, and index 4 holds the new arrangement.
  ShortCut(1179);
  EXPECT_EQ(stack.GetWindowCount(), 5);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(page->pageId, 4),
            stack.m_paneManager.SaveLayoutToXml());
}

TEST_F(StackWndTest, AddingAnIndicatorStopsAtNineWindows) {
  Open();
  ShortCut(1177);
  ASSERT_EQ(stack.GetWindowCount(), 3);
  {
    CMessageBoxRecorder boxes;
    ShortCut(1185, rsi);
    EXPECT_TRUE(boxes.Texts().empty());
  }
  ASSERT_NE(stack.m_paneManager.FindPane(10004), nullptr);
  EXPECT_EQ(ShownFormula(10004), rsi);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, page->pageId, 10004), rsi);
  EXPECT_EQ(stack.m_nPendingFormulaId, -1);

  ShortCut(1183);
  ASSERT_EQ(stack.GetWindowCount(), 9);
  CMessageBoxRecorder boxes;
  ShortCut(1185, macd);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"已经存在9个窗口，不允许再增加新的窗口"});
  EXPECT_EQ(stack.GetWindowCount(), 9);
}

TEST_F(StackWndTest, ShortCutsOfAnotherChartModeAreIgnored) {
  Open();
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  ShortCut(1179);
  ShortCut(1185, rsi);
  EXPECT_EQ(stack.GetWindowCount(), 2);
}

TEST_F(StackWndTest, OwnButtonsActOnTheirColumnAndBroadcastsOnTheActivePageOnly) {
  Open();
  // A second page of the same chart mode with its own column, not the page shown.
  ChartPage otherPage(KLINE_MODE_KLINE);
  otherPage.page.m_bActivePage = false;
  CMain_And_Formula_GraphicWnd other;
  ASSERT_TRUE(other.Create(&otherPage.page, otherPage.pageId, 3));
  other.MoveWindow(0, 0, 1000, 700, TRUE);
  other.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  const auto counts = [&] { return std::make_pair(stack.GetWindowCount(), other.GetWindowCount()); };
  ASSERT_EQ(counts(), std::make_pair(2, 2));
  const auto ownButton = [](CWnd& wnd, UINT id) {
    wnd.SendMessage(WM_COMMAND, id, 0);
    vt::test::PumpPending();
  };

  // "窗口组合" on the bar over a column's main chart, in either page, arranges that column.
  ownButton(stack.m_mainGraphicWnd.m_commandBar, 355);  // 4图组合
  EXPECT_EQ(counts(), std::make_pair(4, 2));
  ownButton(other.m_mainGraphicWnd.m_commandBar, 354);  // 3图组合
  EXPECT_EQ(counts(), std::make_pair(4, 3));
  // "×" closes its own pane; the other column's pane of the same id stays, and so does the
  // arrangement its page stored.
  const CXStringT otherArrangement = CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(otherPage.pageId, 2);
  ownButton(*stack.GetFormulaWnd(10003), ID_CHART_CLOSE_INDICATOR);
  EXPECT_EQ(counts(), std::make_pair(3, 3));
  EXPECT_EQ(stack.m_paneManager.FindPane(10003), nullptr);
  EXPECT_NE(other.m_paneManager.FindPane(10003), nullptr);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(otherPage.pageId, 2), otherArrangement);
  // "加指标" asks its own column, shown page or not.
  ASSERT_TRUE(CMain_And_Formula_GraphicWnd::PostToOwnStack(other.GetFormulaWnd(10002), 1185, rsi));
  vt::test::PumpPending();
  EXPECT_EQ(counts(), std::make_pair(3, 4));
  EXPECT_FALSE(CMain_And_Formula_GraphicWnd::PostToOwnStack(&other, 1185, rsi));  // in no column

  // The menu's and the keyboard's broadcasts reach the page shown only.
  ShortCut(1180);  // 6图组合
  EXPECT_EQ(counts(), std::make_pair(6, 4));
  page->page.m_bActivePage = false;
  otherPage.page.m_bActivePage = true;
  ShortCut(1176);  // 2图组合
  EXPECT_EQ(counts(), std::make_pair(6, 2));
  other.DestroyWindow();
}

TEST_F(StackWndTest, ANewPaneTakesTheLowestFreeIdAfterPanesClosedOutOfOrder) {
  Open();
  ShortCut(1179);
  ASSERT_EQ(PaneIds(), (std::vector<int>{10001, 10002, 10003, 10004, 10005}));
  ShortCut(1184, 10003);
  ASSERT_EQ(stack.GetWindowCount(), 4);
  EXPECT_EQ(stack.m_paneManager.FindPane(10003), nullptr);
  EXPECT_EQ(stack.GetFormulaWnd(10003), nullptr);

  // count + 10001 would be 10005, a pane that is still there.
  CKLineAndFormulaWndBase* kept = stack.GetFormulaWnd(10005);
  ShortCut(1185, kdj);
  std::vector<int> ids = PaneIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{10001, 10002, 10003, 10004, 10005}));
  EXPECT_EQ(stack.GetFormulaWnd(10005), kept);
  EXPECT_EQ(ShownFormula(10003), kdj);
}

TEST_F(StackWndTest, ANewWindowShowingAnIndicatorShownElsewhereTakesTheFirstClassicNotShown) {
  const bool isIndex = false;
  page = std::make_unique<ChartPage>(KLINE_MODE_KLINE);
  for (int pane : {10002, 10003}) CStockTemplateMemoryDb::SetFormulaID(isIndex, page->pageId, pane, macd);
  ASSERT_TRUE(stack.Create(&page->page, page->pageId, 3));
  stack.MoveWindow(0, 0, 1000, 700, TRUE);
  stack.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  EXPECT_EQ(ShownFormula(10002), macd);  // its own, shown nowhere else

  ShortCut(1177);
  EXPECT_EQ(ShownFormula(10003), kdj);   // MACD is taken
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(isIndex, page->pageId, 10003), kdj);
  ShortCut(1178);
  EXPECT_EQ(ShownFormula(10004), rsi);   // a window without its own takes the next one free
}

TEST_F(StackWndTest, AStackInAPageThatHasAMainChartAsksOnceAndKeepsItsIndicators) {
  RegisterWndType(u"主图分析窗", u"主,主图,主图分析", CMainGraphicWnd::CreateObject);
  page = std::make_unique<ChartPage>(KLINE_MODE_KLINE);
  CXTPDockingPane* pane = page->page.m_manager.CreatePane(1, CRect(0, 0, 1000, 300), xtpPaneDockTop);
  pane->SetTitle(u"主图分析窗");
  page->page.m_manager.RecalcLayout();
  ASSERT_NE(pane->GetChild(), nullptr);

  CMessageBoxRecorder boxes;
  ASSERT_TRUE(stack.Create(&page->page, page->pageId, 3));
  for (int height : {600, 500, 700}) {
    stack.MoveWindow(0, 0, 1000, height, TRUE);
    vt::test::PumpPending();
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"每一个页面只能有一个主图窗口!"});
  EXPECT_EQ(stack.m_paneManager.FindPane(10001)->GetChild(), nullptr);
  EXPECT_NE(stack.GetFormulaWnd(10002), nullptr);
}

TEST_F(StackWndTest, RendersAKLinePageColumnWithTwoIndicatorWindows) {
  Open();
  ShortCut(1177);
  ASSERT_EQ(stack.GetWindowCount(), 3);
  vt::test::PumpPending();
  const std::string path = vt::test::RenderToPng(page->top, "main_and_formula_stack");
  EXPECT_FALSE(path.empty());
}

}  // namespace stackwnd_test
