// What the template manager and layout designer tests share: the main frame with the
// K-line page open over the simulated store of templates, an index and a plain stock, and
// three window kinds of the tests' own in the catalogue.
#pragma once

#include <gtest/gtest.h>

#include "app/shell/MainFrame.h"
#include "app/shell/StockDockingPaneManager.h"
#include "app/shell/TemplateManagerFrame.h"
#include "app/shell/ViewHistory.h"
#include "app/shell/WndTypeCatalogue.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace template_tools_test {

inline constexpr int kIndexStock = 9101;
inline constexpr int kPlainStock = 9102;

class CToolProbeWnd : public CGraphWndBase {
 public:
  CToolProbeWnd(COLORREF colour, const char16_t* name) : m_colour(colour), m_name(name) {}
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
};

inline void RegisterToolKinds() {
  static const bool registered = [] {
    RegisterWndType(u"分时走势图", u"分,分时,分时走势", []() -> CGraphWndBase* {
      return new CToolProbeWnd(RGB(16, 40, 80), u"分时走势图");
    });
    RegisterWndType(u"指标分析窗口", u"标,指标,指标分析", []() -> CGraphWndBase* {
      return new CToolProbeWnd(RGB(60, 24, 24), u"指标分析窗口");
    });
    RegisterWndType(u"实时动态行情", u"行,行情,实时行情", []() -> CGraphWndBase* {
      return new CToolProbeWnd(RGB(24, 56, 24), u"实时动态行情");
    });
    return true;
  }();
  (void)registered;
}

inline void AddStock(int id, int type, const char16_t* code) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = static_cast<char>(code[6]);
  record.MarketID.Market[1] = static_cast<char>(code[7]);
  record.MarketID.Index = static_cast<int16_t>(id - kIndexStock);
  record.StockID = id;
  record.StockType = type;
  record.StockCode = code;
  record.StockName = u"测试";
  CMarketMemoryDb::AddRecord(record, false);
}

// A layout of panes (id, kind) made by a page manager of its own: the first on the left,
// the others on its right.
inline CXStringT MakeLayout(const std::vector<std::pair<int, const char16_t*>>& panes) {
  CTestWnd site;
  EXPECT_TRUE(site.Make(nullptr, CRect(0, 0, 800, 500)));
  CPageDynamicDockingManager manager;
  EXPECT_TRUE(manager.InstallDockingPanes(&site));
  manager.HideClient(true);
  CXTPDockingPane* first = nullptr;
  for (size_t i = 0; i < panes.size(); ++i) {
    CXTPDockingPane* pane = manager.CreatePane(panes[i].first, CRect(0, 0, i == 0 ? 520 : 280, 250),
                                               i == 0 ? xtpPaneDockLeft : xtpPaneDockRight, i == 0 ? nullptr : first);
    pane->SetTitle(CXStringT(panes[i].second) + u"\n" + GetWndTypeNames(panes[i].second));
    if (i == 0) first = pane;
  }
  return manager.SaveLayoutToXml();
}

class TemplateToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    RegisterToolKinds();
    GetViewHistory().Clear();
    std::vector<tag_STOCK_TEMPLATE_STRUCT> all;
    CStockTemplateMemoryDb::GetAll(all);
    for (const auto& record : all) CStockTemplateMemoryDb::DeletePage(record._Id);
    CMarketMemoryDb::Clear();
    AddStock(kIndexStock, 1, u"1A0001SH");
    AddStock(kPlainStock, 2, u"600000SH");
    CDataCacheEngine::SelectStock(kPlainStock, false, false);
    CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.MoveWindow(0, 0, 1000, 640);
    frame.ShowWindow(SW_SHOW);
    shelltest::App().m_pMainWnd = &frame;
  }
  void TearDown() override {
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    shelltest::App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
    CMarketMemoryDb::Clear();
  }

  // The K-line page opened; its frame is the live one.
  CTemplateManagerFrame* OpenKLinePage() {
    frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(kPlainStock));
    CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
    EXPECT_NE(pages, nullptr);
    return pages;
  }
  // The template manager opened by the main menu's command.
  CUITemplateManagerDialog* OpenManager() {
    CTemplateManagerFrame* pages = OpenKLinePage();
    if (pages == nullptr) return nullptr;
    frame.SendMessage(WM_COMMAND, 381);
    vt::test::PumpPending();
    return pages->m_templateManager.m_hWnd != 0 ? &pages->m_templateManager : nullptr;
  }
  // The tree item with the text under `parent` (the top level for null).
  static HTREEITEM FindItem(CTreeCtrl& tree, HTREEITEM parent, const CXStringT& text) {
    for (HTREEITEM item = parent == nullptr ? tree.GetRootItem() : tree.GetChildItem(parent); item != nullptr;
         item = tree.GetNextSiblingItem(item)) {
      if (tree.GetItemText(item) == text) return item;
    }
    return nullptr;
  }

  shelltest::PageTemplates templates;
  CMainFrame frame;
  CMessageBoxRecorder boxes;
};

}  // namespace template_tools_test
