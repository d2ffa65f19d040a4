// UI templates and their pages: the K-line frame's page tabs, page windows made from their
// layout through the window-type catalogue, the index and stock layouts swapped on stock
// selection, the layout text and the dock plan, the F5 shortcut, template commands for ids
// past 999, and a render of the default page. A binary of its own: it registers its own
// window kinds in the process-wide catalogue.
#include <QString>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/shell/tests/PageTestKinds.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/market/MarketMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

using shelltest::App;
using shelltest::MakeLayout;
using shelltest::PageTemplates;

// The three ids are consecutive because AddStock subtracts kIndexStock from them: 9001, 9002 and
// 9003 give 0, 1 and 2 as the last argument of AddTestStock.
constexpr int kIndexStock = 9001;
constexpr int kPlainStock = 9002;
constexpr int kOtherIndex = 9003;

// These makers are plain functions so that RegisterWndType can store them, and each hands back a
// new, not yet created window. Only the main chart passes true, and a page holding it must answer
// HasMainGraphicWnd. The 160 by 90 size comes back as the pane's minimum track size.
CGraphWndBase* MakeMainChart() { return new shelltest::CColourBlockWnd(RGB(16, 40, 80), u"主图分析窗", true, CSize(160, 90)); }
CGraphWndBase* MakeIndicator() { return new shelltest::CColourBlockWnd(RGB(60, 24, 24), u"指标分析窗口", false, CSize(160, 90)); }
CGraphWndBase* MakeQuotes() { return new shelltest::CColourBlockWnd(RGB(24, 56, 24), u"实时动态行情", false, CSize(160, 90)); }

// Counts the page activations it hears while its page is the one shown.
class CActivationCountWnd : public shelltest::CColourBlockWnd {
 public:
  CActivationCountWnd() : CColourBlockWnd(RGB(40, 40, 90), u"激活计数") {}
  void OnTemplatePageActive() override { ++activations; }
  int activations = 0;

 protected:
  // The base has to succeed first, since registration needs a live m_hWnd. Passing its -1 on makes
  // the window creation fail with nothing registered.
  int OnCreate(LPCREATESTRUCT createStruct) override {
    if (CColourBlockWnd::OnCreate(createStruct) == -1) return -1;
    CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
    return 0;
  }
  // Unregisters before the base handler runs, so the hub does not keep a handle to a window that
  // is gone.
  void OnDestroy() override {
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
    CColourBlockWnd::OnDestroy();
  }
};

CGraphWndBase* MakeActivationCount() { return new CActivationCountWnd; }

// The catalogue belongs to the process while SetUp runs before each test, so the static
// initialiser makes the registration happen once, on the first call. The names must match the
// titles used in the layouts, because a pane finds its window kind by that text.
void RegisterProbeKinds() {
  static const bool registered = [] {
    RegisterWndType(u"激活计数", u"激,激活,激活计数", MakeActivationCount);
    RegisterWndType(u"主图分析窗", u"主,主图,主图分析", MakeMainChart);
    RegisterWndType(u"指标分析窗口", u"标,指标,指标分析", MakeIndicator);
    RegisterWndType(u"实时动态行情", u"行,行情,实时行情", MakeQuotes);
    return true;
  }();
  (void)registered;
}

// Copies the records into a local vector first, so deleting from the database does not disturb the
// loop.
void ClearTemplates() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> all;
  CStockTemplateMemoryDb::GetAll(all);
  for (const auto& record : all) CStockTemplateMemoryDb::DeletePage(record._Id);
}

void AddStock(int id, int type, const char16_t* code) { shelltest::AddTestStock(id, type, code, id - kIndexStock); }

void SelectStock(int id) { CDataCacheEngine::SelectStock(id, false, false); }

class TemplatePagesTest : public ::testing::Test {
 protected:
  // The databases and the K-line mode are static and survive from test to test, so they are reset
  // before the frame loads. Stocks are added before one is selected. If LoadFrame fails, the fatal
  // assertion skips the test body but TearDown still runs.
  void SetUp() override {
    App();
    RegisterProbeKinds();
    GetViewHistory().Clear();
    ClearTemplates();
    CMarketMemoryDb::Clear();
    AddStock(kIndexStock, 1, u"1A0001SH");
    AddStock(kPlainStock, 2, u"600000SH");
    AddStock(kOtherIndex, 13, u"399001SZ");
    // Starting from a stock that is not an index makes a page open with its stock layout, the one
    // stored under false.
    SelectStock(kPlainStock);
    // Intraday mode makes the template's first page, id + 1, the one shown on opening; many
    // expectations below start from that.
    CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.MoveWindow(0, 0, 1000, 640);
    frame.ShowWindow(SW_SHOW);
    App().m_pMainWnd = &frame;
  }
  // The handle is tested because SetUp may have stopped before the frame existed. Pending messages
  // are delivered after the window is gone but before the market data is cleared.
  void TearDown() override {
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
    CMarketMemoryDb::Clear();
  }

  // The K-line page opened (its frame is the live one).
  CTemplateManagerFrame* OpenKLinePage() {
    // SendMessage returns only after the frame has handled the message, so the live frame can be
    // read at once. Templates and layouts a test needs on the first page must be stored before
    // this call. EXPECT is used since a fatal ASSERT cannot stand in a function that returns a
    // value; callers therefore assert the pointer again.
    frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(kPlainStock));
    CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
    EXPECT_NE(pages, nullptr);
    return pages;
  }

  // Declared before the frame, so it is destroyed after it.
  PageTemplates templates;
  CMainFrame frame;
};

// Sets out the id arithmetic the other tests build on: a new template with id t brings pages t + 1
// (intraday), t + 2 (K-line) and t + 3 (basic data). For template 1 these are pages 2, 3 and 4.
TEST_F(TemplatePagesTest, OneTemplateShowsItsThreeDefaultPagesAsTabsOfOneGroupOnTheLeft) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);

  const auto& panes = pages->m_paneManager.GetPaneList();
  ASSERT_EQ(panes.size(), 3u);
  std::vector<CXStringT> titles;
  for (const CXTPDockingPane* pane : panes) titles.push_back(pane->GetTitle());
  EXPECT_EQ(titles, (std::vector<CXStringT>{u" 分时走势 ", u" 技术分析 ", u" 基本资料 "}));
  CXTPDockingPaneTabbedContainer* group = panes[0]->GetTabbedContainer();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetPanes().size(), 3u);
  const CRect tabs = group->GetTabsRect();
  EXPECT_EQ(tabs.left, 0);
  // A tab strip taller than it is wide runs vertically; with left at 0 it sits on the frame's left
  // edge.
  EXPECT_GT(tabs.Height(), tabs.Width());

  // The first page is current and shown: its window is a child of the frame with the page id.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), templateId);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), templateId + 1);
  EXPECT_EQ(pages->m_nFstPageId, templateId + 1);
  EXPECT_EQ(pages->m_nKLinePageId, templateId + 2);
  EXPECT_EQ(pages->m_nF10PageId, templateId + 3);
  EXPECT_TRUE(panes[0]->IsSelected());
  CTemplatePageManagerFrame* page = pages->FindPageWindow(templateId + 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetDlgCtrlID(), templateId + 1);
  EXPECT_EQ(page->GetParent(), pages);
  // The page's mode number is 2 for the intraday page and 1 for the K-line page checked further
  // down.
  EXPECT_EQ(page->m_nKLineMode, 2);
  EXPECT_TRUE(page->m_bActivePage);
  EXPECT_EQ(pages->FindPageWindow(templateId + 2), nullptr);  // made when its tab is first shown
  EXPECT_EQ(pages->GetCurrentPageKind(), kPageKindIntraday);

  // The K-line page on its message: its window comes, the program follows its chart mode.
  pages->SendMessage(StockMessage(SMT_SwitchToKLinePage));
  CTemplatePageManagerFrame* kline = pages->FindPageWindow(templateId + 2);
  ASSERT_NE(kline, nullptr);
  EXPECT_EQ(kline->m_nKLineMode, 1);
  EXPECT_TRUE(kline->m_bActivePage);
  // Switching has to take the active mark from the old page as well as give it to the new one,
  // though the old window stays alive.
  EXPECT_FALSE(page->m_bActivePage);
  EXPECT_EQ(CDataCacheEngine::GetNowKMode(), KLINE_MODE_KLINE);
  EXPECT_EQ(pages->GetCurrentPageKind(), kPageKindKLine);
}

TEST_F(TemplatePagesTest, APageShownForTheFirstTimeTellsItsNewWindowsThatItIsActive) {
  // Its windows are made after the activation went out, yet a data page asks for its data
  // on it; a page shown again is told once as before.
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int basic = templateId + 3;
  // Stored before the frame opens, so the page finds the counting window in its layout when its
  // tab is first shown.
  CStockTemplateMemoryDb::SetLayoutString(basic, false, MakeLayout({{1, u"激活计数"}}));
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  vt::test::PumpPending();
  pages->SendMessage(StockMessage(SMT_SwitchToF10Page));
  vt::test::PumpPending();
  CTemplatePageManagerFrame* page = pages->FindPageWindow(basic);
  ASSERT_NE(page, nullptr);
  auto* counter = dynamic_cast<CActivationCountWnd*>(page->FindPaneWindow(1));
  ASSERT_NE(counter, nullptr);
  // Exactly one is wanted: 0 would mean the new window missed the activation, 2 that it was told
  // twice for one showing. The messages are pumped beforehand so that a queued notice is counted
  // too.
  EXPECT_EQ(counter->activations, 1);
  pages->SendMessage(StockMessage(SMT_SwitchToFstPage));
  vt::test::PumpPending();
  pages->SendMessage(StockMessage(SMT_SwitchToF10Page));
  vt::test::PumpPending();
  // Leaving for the intraday page adds nothing and coming back adds one, so the total goes from 1
  // to 2.
  EXPECT_EQ(counter->activations, 2);
}

TEST_F(TemplatePagesTest, ALayoutNamingTheMainChartMakesItThroughTheCatalogueWithPageAndControlIds) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int klinePage = templateId + 2;
  // Pane 7 names a registered kind and pane 8 a title that is registered nowhere, so one layout
  // covers both outcomes of the catalogue lookup.
  CStockTemplateMemoryDb::SetLayoutString(klinePage, false, MakeLayout({{7, u"主图分析窗"}, {8, u"未登记的窗口"}}));
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  pages->SendMessage(StockMessage(SMT_SwitchToKLinePage));
  CTemplatePageManagerFrame* page = pages->FindPageWindow(klinePage);
  ASSERT_NE(page, nullptr);

  CGraphWndBase* chart = page->FindPaneWindow(7);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->m_nPageID, klinePage);
  // The pane id in the layout doubles as the control id of the window placed in it, while
  // m_nPageID carries the id of the page.
  EXPECT_EQ(chart->GetDlgCtrlID(), 7);
  EXPECT_EQ(chart->GetParent(), page);
  EXPECT_TRUE(chart->IsWindowVisible());
  EXPECT_EQ(chart->GetTemplatePageManagerFrame(), page);
  EXPECT_EQ(chart->GetPageKLineMode(), 1);
  EXPECT_EQ(page->m_manager.FindPane(7)->GetMinTrackSize(), CSize(160, 90));
  // The tab caption is the second text given to RegisterWndType, not the pane's title.
  EXPECT_EQ(page->m_manager.FindPane(7)->GetTabCaption(), u"主,主图,主图分析");
  EXPECT_TRUE(page->HasMainGraphicWnd());
  // A kind the catalogue does not know leaves its pane empty.
  EXPECT_EQ(page->FindPaneWindow(8), nullptr);
  EXPECT_FALSE(page->m_manager.FindPane(8)->IsClosed());
}

// A window that refuses its page (with its message box) is tried once per layout shown,
// not again at every layout pass.
class CRefusingProbeWnd : public CGraphWndBase {
 public:
  static inline int made = 0;
  void OnDraw(CDC*) override {}

 protected:
  // Returning -1 from OnCreate makes the window creation fail, which is how this kind refuses its
  // page.
  int OnCreate(LPCREATESTRUCT) override { return -1; }
};

CGraphWndBase* MakeRefusing() {
  // Counted in the maker, before creation is attempted, so a refused window still counts as a try.
  ++CRefusingProbeWnd::made;
  return new CRefusingProbeWnd;
}

TEST_F(TemplatePagesTest, APaneWhoseWindowIsRefusedIsTriedOncePerLayout) {
  CRefusingProbeWnd::made = 0;  // counted from this test's first layout, in any run of the binary
  RegisterWndType(u"拒绝的窗口", u"拒,拒绝,拒绝窗口", MakeRefusing);
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int klinePage = templateId + 2;
  // The accepted window in pane 7 shows that the refusal in pane 9 does not keep its neighbour
  // from being made.
  CStockTemplateMemoryDb::SetLayoutString(klinePage, false, MakeLayout({{7, u"主图分析窗"}, {9, u"拒绝的窗口"}}));
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  pages->SendMessage(StockMessage(SMT_SwitchToKLinePage));
  CTemplatePageManagerFrame* page = pages->FindPageWindow(klinePage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(CRefusingProbeWnd::made, 1);

  CXTPDockingPane* refused = page->m_manager.FindPane(9);
  ASSERT_NE(refused, nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    // Sends by hand the notification that asks for a pane's window, with the pane in LPARAM, then
    // forces a layout pass. After three rounds the count must still be 1.
    page->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(refused));
    page->m_manager.RecalcLayout();
  }
  EXPECT_EQ(CRefusingProbeWnd::made, 1);
  EXPECT_EQ(page->FindPaneWindow(9), nullptr);
  EXPECT_NE(page->FindPaneWindow(7), nullptr);

  page->SwitchLayoutByStockKind();  // another layout shown: one more try
  vt::test::PumpPending();
  EXPECT_EQ(CRefusingProbeWnd::made, 2);
}

TEST_F(TemplatePagesTest, SelectingAnIndexSwapsToTheIndexLayoutAndStoresTheRendering) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int fstPage = templateId + 1;
  const CXStringT stockLayout = MakeLayout({{7, u"主图分析窗"}, {8, u"实时动态行情"}});
  const CXStringT indexLayout = MakeLayout({{9, u"指标分析窗口"}});
  // Each page has two layout slots: false holds the one for ordinary stocks, true the one for
  // indexes.
  CStockTemplateMemoryDb::SetLayoutString(fstPage, false, stockLayout);
  CStockTemplateMemoryDb::SetLayoutString(fstPage, true, indexLayout);
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  CTemplatePageManagerFrame* page = pages->FindPageWindow(fstPage);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->FindPaneWindow(7), nullptr);
  // Read after the page has been shown, so the comparison after the swap covers just what the
  // selection change does to the stock slot.
  const CXStringT storedForStocks = CStockTemplateMemoryDb::GetLayoutString(fstPage, false);

  // The selection is changed first and the message sent second, because the page picks its layout
  // from the stock selected when the message arrives.
  SelectStock(kIndexStock);
  page->SendMessage(StockMessage(SMT_SelectStock));
  EXPECT_NE(page->FindPaneWindow(9), nullptr);
  // A pane absent from the new layout is closed but stays in the manager, so FindPane(7) still
  // returns it.
  EXPECT_TRUE(page->m_manager.FindPane(7)->IsClosed());
  EXPECT_FALSE(page->m_manager.FindPane(9)->IsClosed());
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(fstPage, true), page->GetLayoutXml());
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(fstPage, false), storedForStocks);  // the kind left is not saved

  // Another index: the stored and the current texts are equal, nothing changes.
  const CXStringT shown = page->GetLayoutXml();
  SelectStock(kOtherIndex);
  page->SendMessage(StockMessage(SMT_SelectStock));
  EXPECT_EQ(page->GetLayoutXml(), shown);
  EXPECT_FALSE(page->IsLayoutChanged());

  // A page whose index layout was never stored becomes empty, and that is what is stored.
  pages->SendMessage(StockMessage(SMT_SwitchToKLinePage));
  CTemplatePageManagerFrame* kline = pages->FindPageWindow(templateId + 2);
  ASSERT_NE(kline, nullptr);
  EXPECT_TRUE(kline->m_manager.GetPaneList().empty());
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(templateId + 2, true), kline->GetLayoutXml());
}

TEST_F(TemplatePagesTest, AStoredLayoutThatFailsToLoadIsNeverOverwritten) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int other = CStockTemplateMemoryDb::NewTemplate(u"其他");
  const int fstPage = templateId + 1;
  const CXStringT good = MakeLayout({{7, u"主图分析窗"}});
  CXStringT damaged = good;
  // The searched text is 7 characters long and 8 are replaced, so the first character of the value
  // becomes x and the length stays the same. The rest of the text is left as it was.
  damaged.replace(damaged.find(u"Panes=\""), 8, u"Panes=\"x");  // the summary no longer reads
  // Three kinds of bad text: a complete one with an unreadable value, one that breaks off after
  // its opening tags, and one that is no XML.
  const CXStringT cases[] = {damaged, u"<STOCK_LAYOUT_SAVE_START><STOCK_LAYOUT_SETTING>", u"not xml at all"};
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  for (const CXStringT& bad : cases) {
    // Leaving the template comes before the layouts are stored; the other way round, the save on
    // leaving could overwrite the texts just set. The -1 names no page and leaves the choice to
    // the chart mode.
    pages->SwitchTemplateAndPage(TemplateCommandOf(other), -1);  // the page goes (and saves)
    // The previous round ended with an index selected, so the plain stock is restored to make the
    // page open with its good layout.
    SelectStock(kPlainStock);
    CStockTemplateMemoryDb::SetLayoutString(fstPage, false, good);
    CStockTemplateMemoryDb::SetLayoutString(fstPage, true, bad);
    pages->SwitchTemplateAndPage(TemplateCommandOf(templateId), -1);
    CTemplatePageManagerFrame* page = pages->FindPageWindow(fstPage);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->FindPaneWindow(7), nullptr);

    SelectStock(kIndexStock);
    page->SendMessage(StockMessage(SMT_SelectStock));
    EXPECT_TRUE(page->m_manager.FindPane(7)->IsClosed());  // the page shows nothing
    EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(fstPage, true), bad);
    // Neither the page's own save nor the frame's saves (template switch, close) replace it.
    page->SendMessage(StockMessage(SMT_SaveTemplateLayout));
    // The empty page differs from the stored text, yet must not report a change, or the frame
    // would save over that text.
    EXPECT_FALSE(pages->IsAnyPageLayoutChanged());
    pages->SaveAllPageLayouts();
    pages->SwitchTemplateAndPage(TemplateCommandOf(other), -1);
    EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(fstPage, true), bad);
  }
  // Once the user lays the page out anew, that is saved.
  SelectStock(kIndexStock);
  pages->SwitchTemplateAndPage(TemplateCommandOf(templateId), -1);
  CTemplatePageManagerFrame* page = pages->FindPageWindow(fstPage);
  ASSERT_NE(page, nullptr);
  // Adding a pane straight through the manager stands for the user's change. It gives the page a
  // layout of its own, which lifts the ban on saving.
  page->m_manager.CreatePane(11, CRect(0, 0, 200, 100), xtpPaneDockLeft)->SetTitle(u"实时动态行情");
  page->SendMessage(StockMessage(SMT_SaveTemplateLayout));
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(fstPage, true), page->GetLayoutXml());
}

TEST_F(TemplatePagesTest, ALayoutSavedAndLoadedIsByteEqual) {
  const CXStringT text = MakeLayout({{7, u"主图分析窗"}, {8, u"实时动态行情"}, {9, u"指标分析窗口"}});
  // Both searches finding the same position shows that the first root tag closes right after its
  // name, without attributes.
  EXPECT_EQ(text.find(u"<STOCK_LAYOUT_SAVE_START>"), text.find(u"<STOCK_LAYOUT_SAVE_START"));
  EXPECT_NE(text.find(u"<STOCK_LAYOUT_SETTING>"), CXStringT::npos);
  // A bare window and its own manager keep template pages and their saving out of the round trip.
  CTestWnd site;
  ASSERT_TRUE(site.Make(nullptr, CRect(0, 0, 640, 400)));
  CStockDockingPaneManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  EXPECT_TRUE(manager.LoadLayoutFromXml(text));
  EXPECT_EQ(manager.SaveLayoutToXml(), text);
  EXPECT_EQ(manager.GetPaneList().size(), 3u);
  EXPECT_EQ(manager.FindPane(8)->GetTitle(), u"实时动态行情");
  // Loading the current text again is no change at all.
  EXPECT_TRUE(manager.LoadLayoutFromXml(text));
  EXPECT_EQ(manager.SaveLayoutToXml(), text);
  // A text under another root does not load and leaves every pane closed.
  CXStringT foreign = text;
  // Both names are 23 characters long. The first and the last occurrence are replaced, so the
  // opening and closing tags still match and only the root's name is foreign.
  foreign.replace(foreign.find(u"STOCK_LAYOUT_SAVE_START"), 23, u"OTHER_LAYOUT_SAVE_START");
  foreign.replace(foreign.rfind(u"STOCK_LAYOUT_SAVE_START"), 23, u"OTHER_LAYOUT_SAVE_START");
  EXPECT_FALSE(manager.LoadLayoutFromXml(foreign));
  for (const CXTPDockingPane* pane : manager.GetPaneList()) EXPECT_TRUE(pane->IsClosed());
}

TEST_F(TemplatePagesTest, TheDockPlanCommitsAddsAndExecutes) {
  CTestWnd site;
  ASSERT_TRUE(site.Make(nullptr, CRect(0, 0, 500, 300)));
  CStockDockingPaneManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  // Without a client area the panes share the whole 500 by 300 site, which the size checks below
  // count on.
  manager.HideClient(true);
  const CRect rect(0, 0, 500, 300);

  CMyDockPlan plan;
  plan.Commit();
  // The last four numbers are minimum width and height, then maximum width and height: 40, 0, 0, 0
  // must give a minimum of 40 by 0 and a maximum of 0 by 0. The two fractions scale the rectangle
  // given to Execute.
  plan.AddPane(&manager, 1, xtpPaneDockLeft, 0, u"一", 0, 0.33, 0.5, 40, 0, 0, 0);
  plan.AddPane(&manager, 2, xtpPaneDockRight, 77, u"", 0, 0.5, 0.5, 0, 0, 300, 0);  // no pane 77: the whole site
  // The neighbour is pane 2, and the 2 after the title differs from the 0 in the other calls: this
  // pane joins its neighbour's tab group instead of docking below it.
  plan.AddPane(&manager, 3, xtpPaneDockBottom, 2, u"三", 2, 0.5, 0.5);
  plan.Execute(rect);
  CXTPDockingPane* one = manager.FindPane(1);
  CXTPDockingPane* two = manager.FindPane(2);
  CXTPDockingPane* three = manager.FindPane(3);
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ(one->GetTitle(), u"一");
  EXPECT_EQ(two->GetTitle(), u"");
  EXPECT_EQ(one->m_szDocking, CSize(165, 150));  // 500 × 0.33 truncated, 300 × 0.5
  EXPECT_EQ(one->GetOptions() & 0x24u, 0x24u);
  EXPECT_EQ(one->GetMinTrackSize(), CSize(40, 0));
  EXPECT_EQ(one->GetMaxTrackSize(), CSize(0, 0));
  EXPECT_EQ(two->GetMaxTrackSize(), CSize(300, 0));
  EXPECT_EQ(two->GetContainer()->GetContainer(), manager.GetTopContainer());
  EXPECT_EQ(three->GetTabbedContainer(), two->GetTabbedContainer());  // attached to 2
  EXPECT_EQ(plan.ShowPlannedPane(3), 0);
  EXPECT_TRUE(three->IsSelected());
  // An id outside the plan gives 3, where a pane that could be shown gave 0.
  EXPECT_EQ(plan.ShowPlannedPane(99), 3);

  // Commit, then plan 2 again: the next Execute keeps 2 and closes 1 and 3.
  plan.Commit();
  EXPECT_TRUE(plan.Planned().empty());
  EXPECT_EQ(plan.Executed().size(), 3u);
  plan.AddPane(&manager, 2, xtpPaneDockTop, 0, u"二", 0, 0.5, 0.5);
  // Planning pane 2 again takes it out of the executed list, so 3 entries become 2. What remains
  // there, panes 1 and 3, is what the next Execute closes.
  EXPECT_EQ(plan.Executed().size(), 2u);
  plan.Execute(rect);
  EXPECT_TRUE(one->IsClosed());
  EXPECT_TRUE(three->IsClosed());
  EXPECT_FALSE(two->IsClosed());
  EXPECT_EQ(two->GetTitle(), u"");  // an existing pane keeps its title
  EXPECT_EQ(plan.Executed().size(), 2u);  // Execute moves nothing
}

TEST_F(TemplatePagesTest, ShortcutF5TogglesTheIntradayAndKLinePagesOnTheKLineView) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  // Added before the page opens, so the frame builds a tab for it along with the three default
  // ones.
  const int userPage = CStockTemplateMemoryDb::NewPage(templateId, u" 自定义 ");
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  auto f5 = [&] {
    // Calls the shortcut handler directly with its number: 1111 is the toggle and 1112, used
    // below, goes to the basic data page. The page id can be read at once because SendMessage
    // waits.
    pages->SendMessage(StockMessage(SMT_ShortCut), 1111);
    return CStockSystemSettingMemoryDb::GetCurPageID();
  };
  EXPECT_EQ(f5(), templateId + 2);  // intraday -> K-line
  EXPECT_TRUE(pages->m_paneManager.FindPane(templateId + 2)->IsSelected());
  EXPECT_EQ(f5(), templateId + 1);  // K-line -> intraday
  pages->SendMessage(StockMessage(SMT_ShortCut), 1112);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), templateId + 3);
  EXPECT_EQ(f5(), templateId + 1);  // basic data -> intraday
  pages->ActivatePage(userPage);
  EXPECT_EQ(f5(), userPage);  // a page of no kind: nothing

  // Not on the K-line view: nothing.
  pages->ActivatePage(templateId + 1);
  // The intraday page was made current just before, so a toggle that wrongly worked here would
  // show as templateId + 2.
  frame.SendMessage(WM_OPEN_HOME_PAGE);
  EXPECT_EQ(f5(), templateId + 1);
}

TEST_F(TemplatePagesTest, TemplateAndPageCommandsReachEveryId) {
  struct Case {
    int id;
    long long templateCommand, pageCommand;
  };
  // Ids up to 999 become 30000 + id and 31000 + id. Id 1000 cannot follow, since 30000 + 1000 is
  // already the command of page 0, so larger ids are added to 2^32 or 2^33. INT_MAX stays below
  // 2^32, which keeps the two ranges apart; 1LL is needed because the shift does not fit an int.
  const Case cases[] = {{0, 30000, 31000}, {999, 30999, 31999}, {1000, (1LL << 32) + 1000, (1LL << 33) + 1000},
                        {INT_MAX, (1LL << 32) + INT_MAX, (1LL << 33) + INT_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(TemplateCommandOf(c.id), c.templateCommand) << c.id;
    EXPECT_EQ(PageCommandOf(c.id), c.pageCommand) << c.id;
    EXPECT_EQ(TemplateIdOfCommand(c.templateCommand), c.id);
    EXPECT_EQ(PageIdOfCommand(c.pageCommand), c.id);
    // Each decoder must answer -1 for the other's commands, so one handler can tell templates from
    // pages by trying both.
    EXPECT_EQ(PageIdOfCommand(c.templateCommand), -1);
    EXPECT_EQ(TemplateIdOfCommand(c.pageCommand), -1);
  }
  EXPECT_EQ(TemplateCommandOf(-1), -1);
  // 32001 lies above the last small page command, 31999, and below 2^32, so it belongs to neither
  // range.
  EXPECT_EQ(TemplateIdOfCommand(32001), -1);

  // Templates past id 999 are switched to, and so are their pages.
  int last = 0;
  // Each template uses four ids, its own and three pages. Counting from 1 without gaps, the 260th
  // gets 1 + 259 × 4 = 1037, just past the limit of the small commands.
  for (int i = 0; i < 260; ++i) last = CStockTemplateMemoryDb::NewTemplate(u"模板" + CXStringT(QString::number(i).toStdU16String()));
  ASSERT_GT(last, 1000);
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  pages->OnTemplatePageCommand(TemplateCommandOf(last));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), last);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), last + 1);  // the intraday page in intraday mode
  ASSERT_NE(pages->m_paneManager.FindPane(last + 3), nullptr);
  pages->OnTemplatePageCommand(PageCommandOf(last + 3));
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), last + 3);
  EXPECT_TRUE(pages->m_paneManager.FindPane(last + 3)->IsSelected());
  // A page of another template switches to that template first.
  pages->OnTemplatePageCommand(PageCommandOf(2));
  // Relies on SetUp having emptied the database: the first template made then has id 1, and page 2
  // is its intraday page.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), 1);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), 2);
  // The newest template's pages end at last + 3, so last + 50 has not been given out.
  pages->OnTemplatePageCommand(PageCommandOf(last + 50));  // no such page: nothing
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), 2);
}

TEST_F(TemplatePagesTest, ATemplateWithoutAnIntradayPageShowsNoPageInIntradayMode) {
  const int first = CStockTemplateMemoryDb::NewTemplate(u"经典");
  const int bare = CStockTemplateMemoryDb::NewTemplate(u"无分时");
  // Removes only the intraday page. The other two stay stored, yet the frame shows no tabs at all
  // while the program is in intraday mode.
  CStockTemplateMemoryDb::DeletePage(bare + 1);
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(CDataCacheEngine::GetNowKMode(), KLINE_MODE_FST);
  pages->SwitchTemplateAndPage(TemplateCommandOf(bare), -1);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), bare);
  // -1 is the current page id when no page is shown, and the page kind is then 0.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), -1);
  EXPECT_TRUE(pages->m_paneManager.GetPaneList().empty());
  EXPECT_EQ(pages->GetCurrentPageKind(), 0);
  // The template already current: nothing happens.
  pages->SwitchTemplateAndPage(TemplateCommandOf(bare), -1);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), -1);
  pages->SwitchTemplateAndPage(TemplateCommandOf(first), -1);
  // Coming back from the empty state must rebuild all three tabs and pick the intraday page again.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), first + 1);
  EXPECT_EQ(pages->m_paneManager.GetPaneList().size(), 3u);
}

TEST_F(TemplatePagesTest, TheDefaultPageRenders) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"经典");
  CStockTemplateMemoryDb::SetLayoutString(templateId + 1, false,
                                          MakeLayout({{7, u"主图分析窗"}, {8, u"实时动态行情"}, {9, u"指标分析窗口"}}));
  CTemplateManagerFrame* pages = OpenKLinePage();
  ASSERT_NE(pages, nullptr);
  CTemplatePageManagerFrame* page = pages->FindPageWindow(templateId + 1);
  ASSERT_NE(page, nullptr);
  for (int id : {7, 8, 9}) EXPECT_NE(page->FindPaneWindow(id), nullptr) << id;
  // Lets pending paint and layout messages run, so the picture is taken of a settled window.
  vt::test::PumpPending();
  // Passes when the render gives a non-empty result; the picture itself is not compared with a
  // stored one.
  EXPECT_FALSE(vt::test::RenderToPng(frame, "template_default_page").empty());
}

}  // namespace
