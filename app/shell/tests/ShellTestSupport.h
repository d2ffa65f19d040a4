// What the shell's tests share: the program's application object started as the process's
// application (so that templates, the page opener and message boxes are the program's),
// the three page templates, and a window that records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AdvApp.h"
#include "app/shell/HomePageFrame.h"
#include "app/shell/MenuResources.h"
#include "app/shell/PagePlaceholders.h"
#include "app/shell/StockFrames.h"
#include "app/shell/TemplateManagerFrame.h"
#include "app/shell/ViewHistory.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace shelltest {

// Started once per process, before anything asks for the test support's own application.
inline CVantoraAppBase& App() {
  static CVantoraAppBase* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vantora-shell-test";
    static char* argv[] = {name, nullptr};
    // The built-in profile (the application's name, no title bar), as start-up makes it.
    static CVersionControler profile;
    auto* started = new CVantoraAppBase(u"Vantora");
    started->InitApplication(argc, argv);
    return started;
  }();
  return *app;
}

// Empties the process-wide stores that the shell's tests fill, so that no test sees what
// an earlier one left: both classification trees (rebuilt from empty init texts, which are
// removed again), the formula library, the templates with the current template and page,
// the market and the selected stock, the watch lists, the recent stocks and the
// main-force events; and the page history.
inline void ClearStores() {
  GetViewHistory().Clear();
  const std::string home = vt::test::HomeDir() + "/";
  const char* const texts[] = {"InitDirectory_Unicode.txt", "InitFile_Unicode.txt",
                               "InitSysTypeDirectory_Unicode.txt", "InitSysTypeFile_Unicode.txt"};
  for (const char* text : texts) vt::test::WriteBytes(home + text, {0xFF, 0xFE});
  CStockClassifyCustom::InitializeFromTextFile();
  CStockClassifySystem::InitializeFromTextFile();
  for (const char* text : texts) std::remove((home + text).c_str());
  CFormulaLibraryMemoryDb::Clear();
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  CStockTemplateMemoryDb::GetAll(templates);
  for (const auto& record : templates) CStockTemplateMemoryDb::DeletePage(record._Id);
  CStockSystemSettingMemoryDb::SetCurTemplateID(-1);
  CStockSystemSettingMemoryDb::SetCurPageID(-1);
  CDataCacheEngine::SelectStock(-1, false, false);
  CMarketMemoryDb::Clear();
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  CCustomChoiceMemoryDb::ReIndexAll();
  CRecallStockMemoryDb::ClearRecentStock();
  CZljkMemoryDb::Clear();
}

// The three page templates as start-up registers them, with the pages' menu shared.
struct PageTemplates {
  HMENU menu = LoadMenuResource(IDR_VANTORATYPE);
  CAdvMultiDocTemplate* list = nullptr;
  CAdvMultiDocTemplate* kline = nullptr;
  CAdvMultiDocTemplate* home = nullptr;

  PageTemplates() {
    list = App().AddAdvDocTemplate(129, RUNTIME_CLASS(CStockListDoc), RUNTIME_CLASS(CStockListChildFrame),
                                   RUNTIME_CLASS(CStockListView));
    kline = App().AddAdvDocTemplate(129, RUNTIME_CLASS(CStockKLineChildDoc), RUNTIME_CLASS(CStockKLineChildFrame),
                                    RUNTIME_CLASS(CStockKLineChildView));
    home = App().AddAdvDocTemplate(129, RUNTIME_CLASS(CStockHomePageDoc), RUNTIME_CLASS(CStockHomePageFrame),
                                   RUNTIME_CLASS(CStockHomePageView));
    for (CAdvMultiDocTemplate* t : {list, kline, home}) {
      if (t != nullptr) t->m_hMenuShared = menu;
    }
  }
  ~PageTemplates() {
    App().RemoveAllDocTemplates();
    ::DestroyMenu(menu);
  }
  PageTemplates(const PageTemplates&) = delete;
  PageTemplates& operator=(const PageTemplates&) = delete;
};

// A top-level window that records the messages it gets (and may answer some itself).
class CRecorderWnd : public CWnd {
 public:
  struct Entry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Entry> log;
  std::vector<UINT> recorded;  // the messages worth keeping
  bool swallowSysCommands = true;

  bool Make() {
    return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0) != FALSE;
  }
  std::vector<WPARAM> Of(UINT message) const {
    std::vector<WPARAM> found;
    for (const Entry& e : log) {
      if (e.message == message) found.push_back(e.wParam);
    }
    return found;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (std::find(recorded.begin(), recorded.end(), message) != recorded.end()) log.push_back({message, wParam, lParam});
    if (message == WM_SYSCOMMAND && swallowSysCommands) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace shelltest
