// The indicator windows and the two minute windows in template pages: the painter each
// page mode gets and the refusal outside chart pages, the indicator focus moved by a click
// in the left strip, the right-click menu, the indicator bar kept at the bottom, the index
// window following the selected stock's market, the minute windows' caption band and what
// they leave out; and renders of an indicator window with its bar and of the two minute
// windows.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/charts/DataGrapherModes.h"
#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/tests/SubChartsTestSupport.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "store/market/MarketMemoryDb.h"

namespace subcharts_test {

using subchart_test::TestPage;

// A left click whose release is queued first, so that a tracking loop the press may start
// ends on it.
void ClickAt(CWnd& wnd, CPoint point) {
  QTimer::singleShot(0, [&wnd, point] {
    vt::test::SendMouse(wnd, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
  });
  vt::test::SendMouse(wnd, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
  vt::test::PumpPending();
}

CRect RectOf(const RectF& rect) {
  return CRect(static_cast<int>(rect.X), static_cast<int>(rect.Y), static_cast<int>(rect.X + rect.Width),
               static_cast<int>(rect.Y + rect.Height));
}

// The window's rectangle in its parent's client coordinates.
CRect RectInParent(CWnd& wnd) {
  CRect rect;
  wnd.GetWindowRect(&rect);
  wnd.GetParent()->ScreenToClient(&rect);
  return rect;
}

class SubChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    engine_test::MakeKLineFolders();
    shIndex = engine_test::AddStock(u"1A0001", "SH", 901, subchart_test::History(120, 3000));
    szIndex = engine_test::AddStock(u"399001", "SZ", 901, subchart_test::History(120, 10000));
    shStock = engine_test::AddStock(u"600000", "SH", 902, subchart_test::History(120));
    shOther = engine_test::AddStock(u"600036", "SH", 903, subchart_test::History(120, 30));
    szStock = engine_test::AddStock(u"000001", "SZ", 902, subchart_test::History(120, 12));
  }
  void TearDown() override {
    CDataCacheEngine::SetIsCrossLineMode(false);
    CDataCacheEngine::Stop();
  }

  int shIndex = 0;
  int szIndex = 0;
  int shStock = 0;
  int shOther = 0;
  int szStock = 0;
};

TEST_F(SubChartsTest, IndicatorWindowTakesThePaintersOfItsPageAndIsRefusedOutsideChartPages) {
  subchart_test::SelectStock(shStock);
  struct Case {
    int mode;
    bool created;
    bool fenshi;
  };
  for (const Case c : {Case{1, true, false}, Case{2, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(c.mode);
    TestPage page(c.mode);
    CMessageBoxRecorder boxes;
    CFormulaGraphicWnd wnd;
    EXPECT_EQ(page.Place(wnd, 101, CRect(0, 0, 600, 200)), c.created);
    if (!c.created) {
      EXPECT_FALSE(::IsWindow(wnd.m_hWnd));
      ASSERT_EQ(boxes.Texts().size(), 1u);
      EXPECT_EQ(boxes.Texts()[0], u"指标分析窗口只能放在可以接受到分时或k线数据的页面里!");
      continue;
    }
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_NE(wnd.m_pGrapher, nullptr);
    EXPECT_FALSE(wnd.m_pGrapher->isMain);
    EXPECT_EQ(wnd.m_pGrapher->klineMode, c.mode);
    if (c.fenshi) {
      EXPECT_NE(dynamic_cast<CDataGrapher_Fenshi_ViceMode*>(wnd.m_pGrapher), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<CDataGrapher_KLine_ViceMode*>(wnd.m_pGrapher), nullptr);
    }
    // The painter fills the window.
    EXPECT_EQ(RectOf(wnd.m_pGrapher->wholeRect), CRect(0, 0, 600, 200));
    wnd.DestroyWindow();
  }
}

TEST_F(SubChartsTest, AClickInTheLeftStripMovesTheIndicatorFocusAndItsFrame) {
  subchart_test::SelectStock(shStock);
  TestPage page(KLINE_MODE_KLINE);
  CFormulaGraphicWnd upper;
  CFormulaGraphicWnd lower;
  ASSERT_TRUE(page.Place(upper, 101, CRect(0, 0, 600, 200)));
  ASSERT_TRUE(page.Place(lower, 102, CRect(0, 200, 600, 400)));
  vt::test::PumpPending();
  // The first indicator window of the mode took the focus as it was made.
  EXPECT_TRUE(upper.m_pGrapher->highlighted);
  EXPECT_FALSE(lower.m_pGrapher->highlighted);
  const CPoint inStrip(10, 100);
  ASSERT_TRUE(RectOf(lower.m_pGrapher->leftScaleRect).PtInRect(inStrip));
  const auto yellowAt = [](CWnd& wnd, int x, int y) {
    return (vt::test::BackingImage(wnd).pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
  };

  ClickAt(lower, inStrip);
  EXPECT_TRUE(lower.m_pGrapher->highlighted);
  EXPECT_FALSE(upper.m_pGrapher->highlighted);
  // The strip was drawn again at once, with its yellow frame.
  EXPECT_TRUE(yellowAt(lower, 0, 100));
  EXPECT_FALSE(yellowAt(upper, 0, 100));

  // A click in the plot leaves the focus where it is.
  ClickAt(upper, CPoint(300, 100));
  EXPECT_TRUE(lower.m_pGrapher->highlighted);
  EXPECT_FALSE(upper.m_pGrapher->highlighted);

  ClickAt(upper, inStrip);
  EXPECT_TRUE(upper.m_pGrapher->highlighted);
  EXPECT_FALSE(lower.m_pGrapher->highlighted);
  EXPECT_TRUE(yellowAt(upper, 0, 100));
  EXPECT_FALSE(yellowAt(lower, 0, 100));
}

TEST_F(SubChartsTest, RightClickClearsTheSelectionAndOpensTheMenuWithoutTheRangeItem) {
  subchart_test::SelectStock(shStock);
  TestPage page(KLINE_MODE_KLINE);
  CFormulaGraphicWnd wnd;
  ASSERT_TRUE(page.Place(wnd, 101, CRect(0, 0, 600, 200)));
  wnd.m_tracker.m_rect = CRect(100, 20, 200, 120);
  CMenuChooserRecorder chooser;
  wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(150, 60));
  EXPECT_FALSE(wnd.HasSelection());
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  EXPECT_FALSE(chooser.Tracks()[0].items.empty());
  for (const auto& item : chooser.Tracks()[0].items) EXPECT_NE(item.id, static_cast<UINT>(ID_CHART_RANGE_STATISTICS));
}

TEST_F(SubChartsTest, IndicatorBarStaysNineteenPixelsHighAtTheBottom) {
  subchart_test::SelectStock(shStock);
  TestPage page(KLINE_MODE_KLINE);
  CFormulaGraphicWndWithFormulaBar plain;
  CFormulaGraphicWndWithExplainFormulaBar explain;
  for (CFormulaGraphicWndWithFormulaBar* wnd : {&plain, static_cast<CFormulaGraphicWndWithFormulaBar*>(&explain)}) {
    SCOPED_TRACE(wnd == &plain ? "plain" : "explanation");
    ASSERT_TRUE(page.Place(*wnd, wnd == &plain ? 101 : 102, CRect(0, 0, 600, 300)));
    ASSERT_TRUE(::IsWindow(wnd->m_formulaBar.m_hWnd));
    EXPECT_EQ(wnd->m_formulaBar.GetDlgCtrlID(), 99);
    EXPECT_TRUE(wnd->m_formulaBar.m_bViceFormula);
    EXPECT_EQ(wnd->m_formulaBar.m_nKLineMode, KLINE_MODE_KLINE);
    EXPECT_EQ(wnd->m_formulaBar.m_bExplainFormula, wnd == &explain);
    EXPECT_EQ(wnd->m_formulaBar.m_helper.m_nLeftButtonWidth, wnd == &explain ? 120 : 80);
    for (const CSize size : {CSize(600, 300), CSize(450, 180), CSize(800, 420)}) {
      wnd->MoveWindow(0, 0, size.cx, size.cy);
      EXPECT_EQ(RectInParent(wnd->m_formulaBar), CRect(0, size.cy - 19, size.cx, size.cy));
      EXPECT_EQ(RectOf(wnd->m_pGrapher->wholeRect), CRect(0, 0, size.cx, size.cy - 19));
    }
  }
}

TEST_F(SubChartsTest, IndexWindowFollowsTheMarketOfTheSelectedStock) {
  subchart_test::SelectStock(shStock, KLINE_MODE_KLINE);
  // On a K-line page too it shows the index's intraday chart.
  TestPage page(KLINE_MODE_KLINE);
  CZsGraphicWnd wnd;
  ASSERT_TRUE(page.Place(wnd, 101, CRect(0, 0, 600, 300)));
  const auto shown = [&wnd] { return wnd.m_pGrapher->cache != nullptr ? wnd.m_pGrapher->cache->GetStockID() : -1; };
  ASSERT_EQ(CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH), shIndex);
  ASSERT_EQ(CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ), szIndex);
  EXPECT_EQ(wnd.m_pGrapher->klineMode, KLINE_MODE_FST);
  EXPECT_EQ(shown(), shIndex);

  const UINT selectStock = StockMessage(SMT_SelectStock);
  struct Step {
    int stock;
    int index;
  };
  for (const Step step : {Step{shOther, shIndex}, Step{szStock, szIndex}, Step{shStock, shIndex}}) {
    subchart_test::SelectStock(step.stock, KLINE_MODE_KLINE);
    wnd.SendMessage(selectStock);
    EXPECT_EQ(shown(), step.index) << step.stock;
    // The index's cache is the engine's own, kept in its map.
    EXPECT_EQ(wnd.m_pGrapher->cache, CDataCacheEngine::GetCache(step.index));
  }
}

TEST_F(SubChartsTest, MinuteWindowsKeepACaptionBandAndLeaveTheCrossLineAlone) {
  subchart_test::SelectStock(shStock, KLINE_MODE_FST);
  TestPage page(KLINE_MODE_FST);
  CZsGraphicWnd index;
  CGGFstWnd stock;
  widget_test::HubListener mouse({SMT_MouseMove});
  for (CKLineAndFormulaWndBase* wnd : {static_cast<CKLineAndFormulaWndBase*>(&index),
                                       static_cast<CKLineAndFormulaWndBase*>(&stock)}) {
    SCOPED_TRACE(wnd == &index ? "index" : "stock");
    ASSERT_TRUE(page.Place(*wnd, wnd == &index ? 101 : 102, CRect(0, 0, 500, 260)));
    CDataGrapherBase& painter = *wnd->m_pGrapher;
    EXPECT_NE(dynamic_cast<CDataGrapher_Fenshi_MainMode*>(&painter), nullptr);
    EXPECT_EQ(painter.labelSpacing, 15);
    EXPECT_EQ(RectOf(painter.wholeRect), CRect(0, 23, 500, 260));
    EXPECT_TRUE(RectOf(painter.leftScaleRect).IsRectEmpty());
    EXPECT_TRUE(RectOf(painter.timeAxisRect).IsRectEmpty());
    EXPECT_EQ(wnd->m_buttons.m_spRightButtons->size(), 0u);

    // The band: the dark gradient with the white caption above a splitter-colour line.
    const QImage image = (wnd->Invalidate(), wnd->UpdateWindow(), vt::test::BackingImage(*wnd));
    EXPECT_EQ(image.pixel(5, 21) & 0xFFFFFF, 0u);
    const QRgb splitter = qRgb(GetRValue(UITEMPLATE_PAGE_SPLITTER_COLOR), GetGValue(UITEMPLATE_PAGE_SPLITTER_COLOR),
                               GetBValue(UITEMPLATE_PAGE_SPLITTER_COLOR));
    EXPECT_EQ(image.pixel(5, 20), splitter);
    EXPECT_GT(qGray(image.pixel(5, 1)), qGray(image.pixel(5, 18)));
    int white = 0;
    for (int x = 0; x < 500; ++x) {
      for (int y = 0; y < 20; ++y) white += qGray(image.pixel(x, y)) > 180;
    }
    EXPECT_GT(white, 20);

    // No mouse broadcast, no cross-line switch.
    mouse.Take();
    vt::test::SendMouse(*wnd, QEvent::MouseMove, CPoint(200, 100));
    vt::test::SendMouse(*wnd, QEvent::MouseMove, CPoint(220, 120));
    EXPECT_TRUE(mouse.Take().empty());
    wnd->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 100));
    EXPECT_FALSE(CDataCacheEngine::GetIsCrossLineMode());
  }
}

TEST_F(SubChartsTest, RendersOfTheIndicatorAndMinuteWindows) {
  // Two indicators in common use, so that the bar has buttons.
  const auto commonUse = [](int id) {
    CFormulaLibraryMemoryDb::SetFormulaUserful(id, true);
    return id;
  };
  const int macd = commonUse(engine_test::AddFormula(
      u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"));
  const int rsi = commonUse(engine_test::AddFormula(u"MTM", u"MTM:CLOSE()-REF(CLOSE(),12);"));
  subchart_test::SelectStock(shStock);
  {
    TestPage page(KLINE_MODE_KLINE, CSize(700, 260));
    CFormulaGraphicWndWithFormulaBar wnd;
    ASSERT_TRUE(page.Place(wnd, 101, CRect(0, 0, 700, 260)));
    const CStockButtonSetPtr& buttons = wnd.m_formulaBar.m_helper.m_spLeftButtons;
    // The bar's button of an indicator chosen elsewhere (a menu, typed) is checked too.
    for (const int id : {rsi, macd}) {
      wnd.SendMessage(WM_COMMAND, static_cast<WPARAM>(id));
      EXPECT_EQ(wnd.m_pGrapher->formulaId, id);
      EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(buttons), id);
    }
    EXPECT_FALSE(vt::test::RenderToPng(page.host, "subcharts_indicator_with_bar").empty());
  }

  TestPage page(KLINE_MODE_FST, CSize(900, 300));
  subchart_test::SelectStock(shStock, KLINE_MODE_FST);
  subchart_test::FillMinutes(CDataCacheEngine::GetSelectedCache(), 20);
  subchart_test::FillMinutes(CDataCacheEngine::GetCache(shIndex), 3000);
  CZsGraphicWnd index;
  CGGFstWnd stock;
  ASSERT_TRUE(page.Place(index, 101, CRect(0, 0, 450, 300)));
  ASSERT_TRUE(page.Place(stock, 102, CRect(450, 0, 900, 300)));
  EXPECT_FALSE(vt::test::RenderToPng(page.host, "subcharts_minute_windows").empty());
}

}  // namespace subcharts_test
