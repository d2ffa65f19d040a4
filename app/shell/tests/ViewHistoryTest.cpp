// The page history: each view class once, most recent last; Escape walks back through it,
// leaves cross-line mode first, and moves an odd K-line page to the intraday page.
#include <gtest/gtest.h>

#include <typeinfo>

#include "app/shell/pages/ViewHistory.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Messages.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

const CRuntimeClass kListView{"CStockListView", &typeid(int), nullptr, nullptr};
const CRuntimeClass kKLineView{"CStockKLineChildView", &typeid(long), nullptr, nullptr};
const CRuntimeClass kHomeView{"CStockHomePageView", &typeid(short), nullptr, nullptr};

struct HookFlags {
  bool otherKey, pageKey, ctrlF, keyInput;
  bool operator==(const HookFlags&) const = default;
};
HookFlags CurrentHookFlags() {
  return {CRelayhub::GetHookOtherKeyEnable(), CRelayhub::GetHookPageKeyEnable(), CRelayhub::GetHook_CtrlF_KeyEnable(),
          CRelayhub::GetHookKeyInputEnable()};
}

// An application with a main window whose opener records what it opens, and a window
// that takes the shortcut and page-switch broadcasts.
class ViewHistoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    m_app = AfxGetApp();  // the shell's application when another test made it first
    m_app->m_pMainWnd = &m_mainWnd;
    m_history.SetHost({[this](const CRuntimeClass* viewClass, const CXStringT& title) {
                         m_opened.push_back({viewClass, title});
                         return true;
                       },
                       [this] { return m_kLinePageKind; }});
    m_listener = CreateCoreWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == StockMessage(SMT_ShortCut) || msg == StockMessage(SMT_SwitchToFstPage)) m_broadcasts.push_back({msg, w, l});
      return 0;
    });
    CRelayhub::RegisterMsg(m_listener, SMT_ShortCut);
    CRelayhub::RegisterMsg(m_listener, SMT_SwitchToFstPage);
    CDataCacheEngine::SetIsCrossLineMode(false);
  }
  void TearDown() override {
    CRelayhub::UnRegisterMsg(m_listener, SMT_ShortCut);
    CRelayhub::UnRegisterMsg(m_listener, SMT_SwitchToFstPage);
    DestroyWindow(m_listener);
    m_app->m_pMainWnd = nullptr;
    CDataCacheEngine::UnSelect();
  }
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  std::vector<const CRuntimeClass*> Classes() const {
    std::vector<const CRuntimeClass*> classes;
    for (const auto& entry : m_history.Entries()) classes.push_back(entry.viewClass);
    return classes;
  }

  struct Broadcast {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  CWinApp* m_app = nullptr;
  CWnd m_mainWnd;
  CViewHistory m_history;
  std::vector<CViewHistory::Entry> m_opened;
  int m_kLinePageKind = -1;  // the K-line view is not active
  HWND m_listener = 0;
  std::vector<Broadcast> m_broadcasts;
};

}  // namespace

TEST_F(ViewHistoryFixture, EachClassOnceMostRecentLast) {
  EXPECT_TRUE(m_history.PushViewHistory(u"行情", &kListView));
  EXPECT_TRUE(m_history.PushViewHistory(u"K线", &kKLineView));
  EXPECT_FALSE(m_history.PushViewHistory(u"K线2", &kKLineView));  // already the current view
  EXPECT_EQ(m_history.Entries().back().title, CXStringT(u"K线"));
  EXPECT_TRUE(m_history.PushViewHistory(u"首页", &kHomeView));
  EXPECT_TRUE(m_history.PushViewHistory(u"行情2", &kListView));  // moves to the end, new title
  EXPECT_EQ(Classes(), (std::vector<const CRuntimeClass*>{&kKLineView, &kHomeView, &kListView}));
  EXPECT_EQ(m_history.Entries().back().title, CXStringT(u"行情2"));
}

TEST_F(ViewHistoryFixture, OpeningRecordsOpensAndSetsTheHooks) {
  CRelayhub::SetHookEnable(false, false, false, false);
  EXPECT_TRUE(m_history.OpenViewWithHistory(&kListView, u"行情"));
  EXPECT_EQ(CurrentHookFlags(), (HookFlags{false, false, false, false}));  // list: hooks as they were
  EXPECT_TRUE(m_history.OpenViewWithHistory(&kKLineView, u"K线"));
  EXPECT_EQ(CurrentHookFlags(), (HookFlags{true, true, true, true}));
  EXPECT_FALSE(m_history.OpenViewWithHistory(&kKLineView, u"K线"));  // current already: nothing opened
  ASSERT_EQ(m_opened.size(), 2u);
  EXPECT_EQ(m_opened[1].viewClass, &kKLineView);
  EXPECT_EQ(m_opened[1].title, CXStringT(u"K线"));
}

TEST_F(ViewHistoryFixture, EscapeWalksBackThroughTheViews) {
  m_history.OpenViewWithHistory(&kListView, u"行情");
  m_history.OpenViewWithHistory(&kKLineView, u"K线");
  m_history.OpenViewWithHistory(&kHomeView, u"首页");
  CDataCacheEngine::SelectedStockID = 7;
  m_opened.clear();

  m_history.GoBackView();  // home page → K-line
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_opened.back().viewClass, &kKLineView);
  EXPECT_EQ(m_opened.back().title, CXStringT(u"K线"));
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), 7);

  m_kLinePageKind = 2;  // now the K-line view is active on its K-line page
  m_history.GoBackView();  // K-line → list: the K-line view stays in no entry, so nothing stays selected
  ASSERT_EQ(m_opened.size(), 2u);
  EXPECT_EQ(m_opened.back().viewClass, &kListView);
  EXPECT_EQ(CurrentHookFlags(), (HookFlags{false, false, true, true}));
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), -1);

  m_kLinePageKind = -1;
  m_history.GoBackView();  // one entry left: nothing happens
  EXPECT_EQ(m_opened.size(), 2u);
  EXPECT_EQ(Classes(), (std::vector<const CRuntimeClass*>{&kListView}));
}

TEST_F(ViewHistoryFixture, EscapeOnTheKLineViewLeavesCrossLineOrAnOddPageFirst) {
  m_history.OpenViewWithHistory(&kListView, u"行情");
  m_history.OpenViewWithHistory(&kKLineView, u"K线");
  m_opened.clear();

  m_kLinePageKind = 2;
  CDataCacheEngine::SetIsCrossLineMode(true);
  m_history.GoBackView();
  Pump();
  ASSERT_EQ(m_broadcasts.size(), 1u);
  EXPECT_EQ(m_broadcasts[0].msg, StockMessage(SMT_ShortCut));
  EXPECT_EQ(m_broadcasts[0].wParam, 1244u);
  EXPECT_EQ(m_broadcasts[0].lParam, -1);

  CDataCacheEngine::SetIsCrossLineMode(false);
  m_kLinePageKind = 3;  // the basic-data page
  m_history.GoBackView();
  Pump();
  ASSERT_EQ(m_broadcasts.size(), 2u);
  EXPECT_EQ(m_broadcasts[1].msg, StockMessage(SMT_SwitchToFstPage));

  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_history.Entries().size(), 2u);  // the history is kept
}

TEST_F(ViewHistoryFixture, NothingWithoutAMainWindow) {
  m_history.OpenViewWithHistory(&kListView, u"行情");
  m_history.OpenViewWithHistory(&kHomeView, u"首页");
  m_app->m_pMainWnd = nullptr;
  m_history.GoBackView();
  EXPECT_EQ(m_history.Entries().size(), 2u);
  EXPECT_EQ(m_opened.size(), 2u);
}
