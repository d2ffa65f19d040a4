// What the main chart and stack tests share: a template page window of a chosen chart mode
// inside a top-level window, and a selected stock with day bars in the test's program
// folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/shell/TemplatePageFrame.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/tests/TestWindow.h"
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

// Day bars ending on 2024-06-13: a wave with bodies, shadows and volume.
inline tag_KLINE_STRUCT::BaseVector WaveDays(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(20 + 4 * std::sin(i / 9.0) + (i % 5) * 0.2);
  auto bars = engine_test::DayBars(CAdvDateTime(CAdvDateTime(2024, 6, 13).GetTime() - int64_t{86400} * (count - 1)),
                                   closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = bars[i].m_fClose + (i % 3 == 0 ? 0.4f : -0.3f);
    bars[i].m_fHigh = std::max(bars[i].m_fOpen, bars[i].m_fClose) + 0.5f;
    bars[i].m_fLow = std::min(bars[i].m_fOpen, bars[i].m_fClose) - 0.5f;
    bars[i].m_fLastClose = i > 0 ? bars[i - 1].m_fClose : bars[i].m_fOpen;
    bars[i].m_fVolume = static_cast<float>(1000 + (i * 37) % 900);
  }
  return bars;
}

// A Shanghai stock with `bars` day bars, selected in K-line mode; its cache.
inline CDataCacheEngine::CachePtr SelectDayStock(int bars, const char16_t* code = u"600000") {
  engine_test::MakeKLineFolders();
  const int id = engine_test::AddStock(code, "SH", 1, WaveDays(bars));
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SelectStock(id, false, false);
  return CDataCacheEngine::GetSelectedCache();
}

}  // namespace mainchart_test
