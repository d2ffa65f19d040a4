// What the main chart and stack tests share: a template page window of a chosen chart mode
// inside a top-level window, and a selected stock with day bars in the test's program
// folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/ChartTestData.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace mainchart_test {

// A page of a new template, shown in a top-level window; mode 0 makes a page without chart
// mode (the basic-data page).
class ChartPage {
 public:
  explicit ChartPage(int mode, const CRect& size = CRect(0, 0, 1000, 700)) {
    vt::test::QtApp();
    const int templateId = CStockTemplateMemoryDb::NewTemplate(u"图表测试");
    pageId = mode == KLINE_MODE_FST    ? CStockTemplateMemoryDb::GetFstPageID(templateId)
             : mode == KLINE_MODE_KLINE ? CStockTemplateMemoryDb::GetKLinePageID(templateId)
                                        : CStockTemplateMemoryDb::GetF10PageID(templateId);
    EXPECT_TRUE(top.Make(nullptr, size));
    EXPECT_TRUE(page.Create(&top, static_cast<UINT>(pageId)));
    page.m_nKLineMode = mode;
    page.m_bActivePage = true;
    page.MoveWindow(0, 0, size.Width(), size.Height(), TRUE);
    page.ShowWindow(SW_SHOW);
  }
  ~ChartPage() {
    if (page.m_hWnd != 0) page.DestroyWindow();
    if (top.m_hWnd != 0) top.DestroyWindow();
  }
  ChartPage(const ChartPage&) = delete;
  ChartPage& operator=(const ChartPage&) = delete;

  CTestWnd top;
  CTemplatePageManagerFrame page;
  int pageId = -1;
};

inline tag_KLINE_STRUCT::BaseVector WaveDays(int count) { return chart_test::WaveDays(count); }

// A Shanghai stock with `bars` day bars, selected in K-line mode; its cache.
inline CDataCacheEngine::CachePtr SelectDayStock(int bars, const char16_t* code = u"600000") {
  engine_test::MakeKLineFolders();
  const int id = engine_test::AddStock(code, "SH", 1, WaveDays(bars));
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SelectStock(id, false, false);
  return CDataCacheEngine::GetSelectedCache();
}

// The main chart's tests: the offscreen application, an empty formula library (the bars
// list whatever it holds), the cache engine stopped after each.
class MainChartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CFormulaLibraryMemoryDb::Clear();
  }
  void TearDown() override { CDataCacheEngine::Stop(); }

  // A main chart with bars in a K-line page, sized and shown.
  static void Show(CMainGraphicWndWithFormulaBar& wnd, ChartPage& page, const CRect& rect = CRect(0, 0, 900, 600)) {
    ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 7));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
};

}  // namespace mainchart_test
