// What the template manager and layout designer tests share: the main frame with the
// K-line page open over the simulated store of templates, an index and a plain stock, and
// three window kinds of the tests' own in the catalogue.
#pragma once

#include <gtest/gtest.h>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/shell/tests/PageTestKinds.h"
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

inline void RegisterToolKinds() {
  static const bool registered = [] {
    RegisterWndType(u"分时走势图", u"分,分时,分时走势", []() -> CGraphWndBase* {
      return new shelltest::CColourBlockWnd(RGB(16, 40, 80), u"分时走势图");
    });
    RegisterWndType(u"指标分析窗口", u"标,指标,指标分析", []() -> CGraphWndBase* {
      return new shelltest::CColourBlockWnd(RGB(60, 24, 24), u"指标分析窗口");
    });
    RegisterWndType(u"实时动态行情", u"行,行情,实时行情", []() -> CGraphWndBase* {
      return new shelltest::CColourBlockWnd(RGB(24, 56, 24), u"实时动态行情");
    });
    return true;
  }();
  (void)registered;
}

inline void AddStock(int id, int type, const char16_t* code) {
  shelltest::AddTestStock(id, type, code, id - kIndexStock);
}

using shelltest::MakeLayout;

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
