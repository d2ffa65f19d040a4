// What the tests of the small chart windows share: a template page of a chart mode
// to put them in (a page record and its frame window), stocks with day bars and a filled
// intraday series, and a render of a window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/charts/tests/ChartTestData.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "app/widgets/WindowBases.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace subchart_test {

inline tag_KLINE_STRUCT::BaseVector History(int count, double base = 20) {
  return chart_test::WaveDays(count, base);
}

// A whole trading day of minutes around the previous close in the cache's intraday series.
inline void FillMinutes(const CDataCacheEngine::CachePtr& cache, float lastClose) {
  auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
  ASSERT_NE(minutes, nullptr);
  minutes->clear();
  const CAdvDateTime day(2024, 6, 13);
  for (int pos = 0; pos <= 240; ++pos) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = CKFruZidido::PosToTime(pos, day);
    bar.m_fClose = lastClose * (1 + 0.02f * static_cast<float>(std::sin(pos / 30.0)));
    bar.m_fOpen = bar.m_fClose + (pos % 2 == 0 ? -0.01f : 0.01f);
    bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose);
    bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose);
    bar.m_fLastClose = lastClose;
    bar.m_fVolume = static_cast<float>(100 + (pos * 53) % 400);
    bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
    minutes->push_back(bar);
  }
  cache->ReBuildAllGraphResult();
}

// Makes the stock the engine's selected one (in the chart mode) and answers its cache.
inline CDataCacheEngine::CachePtr SelectStock(int id, KLINE_MODE mode = KLINE_MODE_KLINE) {
  CDataCacheEngine::SetNowKMode(mode);
  CDataCacheEngine::SelectStock(id, false, false);
  return CDataCacheEngine::GetSelectedCache();
}

// A template page record and its frame window of a chart mode (0: neither chart mode) in
// a top-level host.
class TestPage {
 public:
  explicit TestPage(int mode, CSize size = CSize(900, 600)) {
    tag_STOCK_TEMPLATE_STRUCT templ;
    templ._Id = CStockTemplateMemoryDb::MaxId();
    templ._Name = u"测试模板";
    CStockTemplateMemoryDb::AddRecord(templ);
    tag_STOCK_TEMPLATE_STRUCT page;
    page._Id = CStockTemplateMemoryDb::MaxId();
    page._IsTemplate = false;
    page._ParentTemplateId = templ._Id;
    page._Name = u"测试页";
    page._KLineMode = static_cast<KLINE_MODE>(mode);
    CStockTemplateMemoryDb::AddRecord(page);
    pageId = page._Id;
    EXPECT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), nullptr, 0));
    EXPECT_TRUE(frame.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), &host, pageId));
    frame.m_nKLineMode = mode;
  }

  // Creates the window in the page with the control id and gives it a shown rectangle;
  // false when its creation failed.
  bool Place(CGraphWndBase& wnd, UINT controlId, const CRect& rect) {
    if (!wnd.Create(&frame, pageId, controlId)) return false;
    wnd.MoveWindow(rect);
    wnd.ShowWindow(SW_SHOW);
    return true;
  }

  int pageId = -1;
  CWnd host;
  CTemplatePageManagerFrame frame;
};

// How many pixels of the backing image inside the rectangle are not black.
inline int LitPixels(CWnd& wnd, const CRect& rect) {
  wnd.Invalidate();
  wnd.UpdateWindow();
  const QImage image = vt::test::BackingImage(wnd);
  int lit = 0;
  for (int y = rect.top; y < rect.bottom && y < image.height(); ++y) {
    for (int x = rect.left; x < rect.right && x < image.width(); ++x) lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
  }
  return lit;
}

}  // namespace subchart_test
