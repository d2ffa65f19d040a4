// What the page, template manager and layout designer tests share: a window kind of the
// tests' own (a colour block with its kind's name), a stock record in the market store,
// and a page layout text made by a docking manager of its own.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/market/MarketMemoryDb.h"

namespace shelltest {

// A colour block with its kind's name; optionally the main-chart flag and a preferred size
// (none: the base's "no preference").
class CColourBlockWnd : public CGraphWndBase {
 public:
  CColourBlockWnd(COLORREF colour, const char16_t* name, bool mainChart = false, CSize preferred = CSize(-1, -1))
      : m_colour(colour), m_name(name), m_preferred(preferred) {
    m_bMainGraphicWnd = mainChart;
  }
  CSize GetDefaultSize() override { return m_preferred; }
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, m_colour);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(m_name, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

 private:
  COLORREF m_colour;
  CXStringT m_name;
  CSize m_preferred;
};

// A stock of the market store: code with its market letters ("600000SH"), its type, and
// its place in the market's list.
inline void AddTestStock(int id, int type, const char16_t* code, int place) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = static_cast<char>(code[6]);
  record.MarketID.Market[1] = static_cast<char>(code[7]);
  record.MarketID.Index = static_cast<int16_t>(place);
  record.StockID = id;
  record.StockType = type;
  record.StockCode = code;
  record.StockName = u"测试";
  CMarketMemoryDb::AddRecord(record, false);
}

// A layout text of panes (id, kind) made by a page manager of its own: the first on the
// left, the second on its right, the others stacked under the one before.
inline CXStringT MakeLayout(const std::vector<std::pair<int, const char16_t*>>& panes) {
  CTestWnd site;
  EXPECT_TRUE(site.Make(nullptr, CRect(0, 0, 800, 500)));
  CPageDynamicDockingManager manager;
  EXPECT_TRUE(manager.InstallDockingPanes(&site));
  manager.HideClient(true);
  CXTPDockingPane* first = nullptr;
  for (size_t i = 0; i < panes.size(); ++i) {
    CXTPDockingPane* pane = manager.CreatePane(panes[i].first, CRect(0, 0, i == 0 ? 520 : 280, 250),
                                               i == 0 ? xtpPaneDockLeft : (i == 1 ? xtpPaneDockRight : xtpPaneDockBottom),
                                               i == 0 ? nullptr : (i == 1 ? first : manager.FindPane(panes[i - 1].first)));
    pane->SetTitle(CXStringT(panes[i].second) + u"\n" + GetWndTypeNames(panes[i].second));
    if (i == 0) first = pane;
  }
  return manager.SaveLayoutToXml();
}

}  // namespace shelltest
