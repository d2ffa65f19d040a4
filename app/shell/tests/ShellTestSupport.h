// What the shell's tests share: the program's application object started as the process's
// application (so that templates, the page opener and message boxes are the program's),
// the three page templates, and a window that records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/quotes/lists/StockListView.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/pages/HomePageFrame.h"
#include "app/shell/frame/MenuResources.h"
#include "app/shell/pages/StockFrames.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/profile/VersionControler.h"
#include "standins/simmarket/SimMarket.h"
#include "testsupport/TestSupport.h"

namespace shelltest {

// Started once per process, before anything asks for the test support's own application.
inline CVantoraAppBase& App() {
  // Once per test, what a test process of its own would start with: the built-in profile
  // (the application's name, no title bar) as start-up makes it, since the stores and the
  // profile start every test as the library loads, and no pages in the view history.
  static vt::test::COncePerTest once;
  if (once()) {
    CVersionControler profile;
    GetViewHistory().Clear();
  }
  static CVantoraAppBase* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vantora-shell-test";
    static char* argv[] = {name, nullptr};
    auto* started = new CVantoraAppBase(u"Vantora");
    started->InitApplication(argc, argv);
    return started;
  }();
  return *app;
}

// The simulated market of this binary: built once per process, by the first test that asks
// for it, always from these options (the start-up test checks the stores it fills against
// them; a window over the market, such as the ex-rights search, needs it built).
inline simmarket::SimOptions MarketOptions() {
  simmarket::SimOptions options;
  options.seed = 3;
  options.stockCount = 40;
  options.sessionDate = 20260302;
  options.historyDays = 600;
  options.roundsPerSecond = 0;
  return options;
}
// True when this call built it.
inline bool ConfigureMarket() { return simmarket::CSimMarket::Configure(MarketOptions()); }

// The program's application is the process's application in every binary that includes
// this file, whichever test runs first (the layer's own test application would take the
// place otherwise).
struct ShellAppEnvironment : testing::Environment {
  void SetUp() override { App(); }
};
inline testing::Environment* const shellAppEnvironment = testing::AddGlobalTestEnvironment(new ShellAppEnvironment);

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
