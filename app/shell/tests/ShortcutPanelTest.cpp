// The shortcut panel: the flying slide (opening in 30-pixel steps to 300 pixels, open,
// closing), pinning into the frame's pane 2 and back, the page group under the 20-pixel
// title bar, the dock button, the creation failures, and renders of the panel with each page.
#include <QCursor>

#include <string>
#include <vector>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/wizard/ShortcutPanel.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Mdi.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace shortcutpaneltest {

using shelltest::App;
using shelltest::CRecorderWnd;

class ShortcutPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Vantora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr,
                               0));
    App().m_pMainWnd = &frame;
    ASSERT_TRUE(site.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), &frame, 0));
    ASSERT_TRUE(frameDock.InstallDockingPanes(&site, true));
    ASSERT_TRUE(listener.Make());
    for (StockMessageType type : {SMT_UpdateShortcutPanelOpenOrClosed, SMT_UpdateShortcutPanelFlying}) {
      listener.recorded.push_back(StockMessage(type));
      CRelayhub::RegisterMsg(listener.m_hWnd, type);
    }
    MoveCursorAway();
  }
  void TearDown() override {
    for (StockMessageType type : {SMT_UpdateShortcutPanelOpenOrClosed, SMT_UpdateShortcutPanelFlying}) {
      CRelayhub::UnRegisterMsg(listener.m_hWnd, type);
    }
    if (panel.m_hWnd != 0) panel.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }

  static void MoveCursorAway() { QCursor::setPos(5000, 5000); }
  int PanelWidth() const {
    CRect rect;
    panel.GetWindowRect(&rect);
    return rect.Width();
  }
  // The test drives the slide tick by tick: the panel's own 1-ms timers are stopped.
  void Hold() {
    ::KillTimer(panel.m_hWnd, CShortcutPanel::kOpeningTimer);
    ::KillTimer(panel.m_hWnd, CShortcutPanel::kClosingTimer);
  }
  void Tick(UINT_PTR timer) { panel.SendMessage(WM_TIMER, timer); }
  void Open() {
    panel.ShowFlying();
    Hold();
    for (int i = 0; i < 11; ++i) Tick(CShortcutPanel::kOpeningTimer);
  }
  // The broadcasts heard since the last call, as (type, wParam, lParam).
  std::vector<std::vector<long long>> Heard() {
    vt::test::PumpPending();
    std::vector<std::vector<long long>> heard;
    for (const auto& e : listener.log) {
      heard.push_back({static_cast<long long>(e.message - kStockMessageBase), static_cast<long long>(e.wParam),
                       static_cast<long long>(e.lParam)});
    }
    listener.log.clear();
    return heard;
  }

  CMDIFrameWnd frame;
  CWnd site;
  CStockDockingPaneManager frameDock;
  CRecorderWnd listener;
  CShortcutPanel panel{&frame, &frameDock};
};

TEST_F(ShortcutPanelTest, OpensInThirtyPixelStepsToThreeHundredThenClosesWhenTheCursorIsOutside) {
  EXPECT_FALSE(panel.IsShown());
  panel.ShowFlying();
  Hold();
  ASSERT_NE(panel.m_hWnd, 0u);
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideOpening);
  EXPECT_EQ(::GetParent(panel.m_hWnd), frame.GetMDIClient()->m_hWnd);
  EXPECT_EQ(panel.GetDlgCtrlID(), 77);
  EXPECT_EQ(PanelWidth(), 0);

  // While it slides, a second ShowFlying changes nothing.
  panel.ShowFlying();
  Hold();
  std::vector<int> widths;
  for (int i = 0; i < 10; ++i) {
    Tick(CShortcutPanel::kOpeningTimer);
    widths.push_back(PanelWidth());
  }
  EXPECT_EQ(widths, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
  EXPECT_FALSE(panel.IsOpen());
  Heard();
  // The tick after it reaches 300 pixels ends the opening.
  Tick(CShortcutPanel::kOpeningTimer);
  EXPECT_EQ(PanelWidth(), 300);
  EXPECT_TRUE(panel.IsOpen());
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  EXPECT_EQ(Heard(), (std::vector<std::vector<long long>>{{32, 1, 0}, {31, 1, 0}, {32, 0, 1}}));
  // A closing timer's tick does not belong to a panel at rest.
  Tick(CShortcutPanel::kClosingTimer);
  EXPECT_EQ(PanelWidth(), 300);

  // The cursor over the panel keeps it open.
  CRect screen;
  panel.GetClientRect(&screen);
  panel.ClientToScreen(&screen);
  QCursor::setPos(screen.CenterPoint().x, screen.CenterPoint().y);
  if (QCursor::pos() == QPoint(screen.CenterPoint().x, screen.CenterPoint().y)) {
    panel.StartClosing();
    Hold();
    EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  }
  MoveCursorAway();
  panel.StartClosing();
  Hold();
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideClosing);
  widths.clear();
  for (int i = 0; i < 10; ++i) {
    Tick(CShortcutPanel::kClosingTimer);
    widths.push_back(PanelWidth());
  }
  EXPECT_EQ(widths, (std::vector<int>{270, 240, 210, 180, 150, 120, 90, 60, 30, 0}));
  EXPECT_TRUE(panel.IsOpen());
  Heard();
  Tick(CShortcutPanel::kClosingTimer);
  EXPECT_FALSE(panel.IsShown());
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  EXPECT_EQ(Heard(), (std::vector<std::vector<long long>>{{32, 1, 1}, {31, 0, 0}, {32, 0, 0}}));

  // Closed, it opens again from nothing.
  panel.ShowFlying();
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideOpening);
}

TEST_F(ShortcutPanelTest, PinsIntoTheFramesPaneAndUnpinsBackIntoThePagesKeepingItsPage) {
  // As the main-force command does: open, pin, show the main-force page.
  panel.ShowFlying();
  Hold();
  EXPECT_TRUE(panel.TogglePin());
  Hold();
  EXPECT_TRUE(panel.SelectMainForcePage());
  EXPECT_TRUE(panel.IsShown());
  CXTPDockingPane* pane = frameDock.FindPane(CShortcutPanel::kFramePaneId);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetChild(), &panel);
  EXPECT_NE(pane->GetOptions() & xtpPaneNoCaption, 0u);
  EXPECT_NE(pane->GetOptions() & xtpPaneNoFloatable, 0u);
  // Pinned, a tick ends the slide that ran and moves nothing; ShowFlying does nothing.
  Tick(CShortcutPanel::kOpeningTimer);
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  const int pinnedWidth = PanelWidth();
  panel.ShowFlying();
  Hold();
  panel.StartClosing();
  Hold();
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  EXPECT_EQ(PanelWidth(), pinnedWidth);

  // The page chosen while pinned stays chosen after unpinning.
  panel.SelectPage(2);
  EXPECT_EQ(panel.GetSelectedPage(), 2);
  Heard();
  EXPECT_FALSE(panel.TogglePin());
  Hold();
  EXPECT_EQ(frameDock.FindPane(CShortcutPanel::kFramePaneId), nullptr);
  EXPECT_EQ(::GetParent(panel.m_hWnd), frame.GetMDIClient()->m_hWnd);
  EXPECT_TRUE(panel.IsWindowVisible());
  EXPECT_EQ(panel.GetSelectedPage(), 2);
  EXPECT_EQ(Heard(), (std::vector<std::vector<long long>>{{31, 0, 0}}));
  // With the cursor outside, unpinning starts the closing slide.
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideClosing);
  for (int i = 0; i < 20 && panel.GetSlideState() != CShortcutPanel::kSlideAtRest; ++i) {
    Tick(CShortcutPanel::kClosingTimer);
  }
  EXPECT_EQ(PanelWidth(), 0);
  EXPECT_FALSE(panel.IsShown());

  // The dock button pins and unpins, showing the pinned (248) or unpinned (249) icon.
  CShortcutTitleDockButton& button = panel.GetTitlebar().m_wndDockButton;
  ASSERT_NE(button.m_hWnd, 0u);
  EXPECT_EQ(button.GetIconId(), CShortcutTitleDockButton::kUnpinnedIcon);
  vt::test::Click(button, CPoint(5, 5));
  Hold();
  EXPECT_TRUE(panel.IsPinned());
  EXPECT_EQ(button.GetIconId(), CShortcutTitleDockButton::kPinnedIcon);
  vt::test::Click(button, CPoint(5, 5));
  Hold();
  EXPECT_FALSE(panel.IsPinned());
  EXPECT_EQ(button.GetIconId(), CShortcutTitleDockButton::kUnpinnedIcon);
}

TEST_F(ShortcutPanelTest, PagesFormOneTabGroupUnderATwentyPixelTitleBar) {
  // The slide sizes the panel; its pages follow without being asked.
  Open();
  const std::vector<tag_SHORTCUT_PAGE_STRUCT>& pages = panel.GetPages();
  ASSERT_EQ(pages.size(), 6u);
  std::vector<CXStringT> captions;
  for (const auto& page : pages) captions.push_back(page.caption);
  EXPECT_EQ(captions, (std::vector<CXStringT>{u"", u" 界面方案 ", u" 自选股 ", u" 指标调用 ", u" 资讯中心 ", u" 主力监控 "}));
  // The main-force page is shown first, its caption in the title bar.
  EXPECT_EQ(panel.GetSelectedPage(), CShortcutPanel::kMainForcePage);
  EXPECT_EQ(panel.GetTitlebar().m_strCaption, u" 主力监控 ");
  EXPECT_NE(panel.GetMainForcePage().m_hWnd, 0u);
  EXPECT_EQ(panel.GetMainForcePage().GetDlgCtrlID(), 6);
  EXPECT_EQ(panel.GetWatchPage().m_hWnd, 0u);  // made when first shown

  CXTPDockingPane* watch = panel.GetPageDockManager()->FindPane(3);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->GetTabbedContainer(), panel.GetPageDockManager()->FindPane(6)->GetTabbedContainer());

  panel.SelectPage(2);
  EXPECT_NE(panel.GetWatchPage().m_hWnd, 0u);
  EXPECT_EQ(panel.GetTitlebar().m_strCaption, u" 自选股 ");
  for (int index : {-1, 6, 60}) {
    panel.SelectPage(index);
    EXPECT_EQ(panel.GetSelectedPage(), 2);
  }

  // However the panel is sized, the title bar stays 20 pixels high across its width and
  // the page tabs lie along its bottom.
  for (CSize size : {CSize(300, 640), CSize(300, 200), CSize(180, 900)}) {
    panel.MoveWindow(0, 0, size.cx, size.cy);
    CRect title;
    panel.GetTitlebar().GetWindowRect(&title);
    EXPECT_EQ(title.Height(), 20) << size.cy;
    EXPECT_EQ(title.Width(), size.cx - 1) << size.cx;  // its container keeps a pixel for its edge
    const CRect tabs = watch->GetTabbedContainer()->GetTabsRect();
    EXPECT_EQ(tabs.bottom, size.cy) << size.cy;
  }

  // Pressing a page tab (a drag may follow) is refused and only shows that page's caption.
  XTP_DOCKINGPANE_ACTION action;
  action.pPane = panel.GetPageDockManager()->FindPane(4);
  action.action = xtpPaneActionDragging;
  EXPECT_EQ(panel.SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&action)), 1);
  EXPECT_TRUE(action.bCancel);
  EXPECT_EQ(panel.GetTitlebar().m_strCaption, u" 指标调用 ");
  EXPECT_EQ(panel.GetSelectedPage(), 2);
}

TEST_F(ShortcutPanelTest, WithoutAnMdiFrameOrItsClientThePanelStaysClosedAfterABox) {
  CMessageBoxRecorder boxes;
  CShortcutPanel early(nullptr, &frameDock);
  early.ShowFlying();
  EXPECT_EQ(early.m_hWnd, 0u);
  EXPECT_FALSE(early.IsShown());

  CFrameWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
  CShortcutPanel notMdi(&plain, &frameDock);
  EXPECT_FALSE(notMdi.CreatePanelWindow());

  CMDIFrameWnd unmade;
  CShortcutPanel noClient(&unmade, &frameDock);
  EXPECT_FALSE(noClient.CreatePanelWindow());
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"错误：CMDIFrameWnd窗口尚未创建!",
                                                         u"CShortcutPanel只能在CMDIFrameWnd的继承类下运行！",
                                                         u"错误：CMDIFrameWnd窗口尚未创建!"}));
  plain.DestroyWindow();
}

// After a page acts on a double-clicked item, the flying panel slides shut.
TEST_F(ShortcutPanelTest, APagesDoubleClickActionLetsTheFlyingPanelSlideShut) {
  CStockTemplateMemoryDb::NewTemplate(u"系统经典看盘方案");
  Open();
  ASSERT_TRUE(panel.IsOpen());
  panel.SelectPage(1);
  panel.GetPageDockManager()->RecalcLayout();
  CUITemplateListCtrl& list = panel.GetTemplatePage().m_wndInner.GetCtrl();
  ASSERT_EQ(list.GetItemCount(), 1);
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(0);
  list.RunSelectedItem();
  Hold();
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideClosing);
}

// The flying panel standing open over the pages, once with each page.
TEST_F(ShortcutPanelTest, RendersTheOpenPanelWithEachPage) {
  // A fixture market: four watch-list stocks with quotes, and main-force events.
  const char16_t* names[] = {u"浦发银行", u"白云机场", u"平安银行", u"万科Ａ"};
  const char16_t* codes[] = {u"600000", u"600004", u"000001", u"000002"};
  const float changes[] = {2.35F, -1.20F, 9.98F, 0.0F};
  CCustomChoiceMemoryDb::AddDirectory(u"我的自选");
  for (int i = 0; i < 4; ++i) {
    tag_STOCK_MARKET_STRUCT market;
    market.MarketID.Market[0] = 'S';
    market.MarketID.Market[1] = i < 2 ? 'H' : 'Z';
    market.MarketID.Index = static_cast<int16_t>(100 + i);
    market.StockCode = codes[i];
    market.StockName = names[i];
    CMarketMemoryDb::AddRecord(market, true);
    tag_REALTIME_STRUCT quote;
    quote.m_StockID = market.StockID;
    quote.m_Time = CAdvDateTime(2026, 12, 14, 10, 15, 0);
    quote.m_fLastClose = 10.0F + static_cast<float>(i);
    quote.m_fNewPrice = quote.m_fLastClose * (1 + changes[i] / 100);
    quote.m_fOpen = quote.m_fLastClose;
    quote.m_fHigh = quote.m_fNewPrice + 0.1F;
    quote.m_fLow = quote.m_fLastClose - 0.1F;
    quote.m_fZhangDieFu = changes[i];
    quote.m_fVolume = 12345.0F * static_cast<float>(i + 1);
    quote.m_fAmount = quote.m_fVolume * 100 * quote.m_fNewPrice;
    quote.m_fXianShou = 35.0F * static_cast<float>(i + 1);
    quote.m_fHuanShouLv = 0.42F * static_cast<float>(i + 1);
    CRealtimeMemoryDb::AddSingleRecord(quote);
    CCustomChoiceMemoryDb::AddStock(u"我的自选", market.StockID, true);
  }
  std::vector<tag_DUV_ZLJK_STRUCT> events;
  const char16_t* texts[][3] = {{u"浦发银行", u"大单买入", u"1250手"}, {u"平安银行", u"快速拉升", u"+2.15%"},
                                {u"平安银行", u"封涨停板", u"9.98%"},  {u"白云机场", u"大单卖出", u"860手"},
                                {u"万科Ａ", u"快速下跌", u"-1.02%"}};
  const int seconds[] = {5, 40, 12, 31, 58};
  const int minutes[] = {31, 31, 32, 32, 33};
  const uint8_t kinds[] = {1, 4, 10, 0, 3};
  for (int i = 0; i < 5; ++i) {
    tag_DUV_ZLJK_STRUCT event;
    event.m_EventKey = 9000 + i;
    event.m_Time = CAdvDateTime(2026, 12, 14, 10, minutes[i], seconds[i]);
    event.m_Data[8] = kinds[i];
    event.m_Text[1] = texts[i][0];
    event.m_Text[2] = texts[i][1];
    event.m_Text[3] = texts[i][2];
    events.push_back(event);
  }
  CZljkMemoryDb::AddZljkRecords(events);
  const int root = CFormulaLibraryMemoryDb::AddDirectory(0, u"技术指标", FORMULA_TYPE_INDICATOR, true);
  for (const char16_t* folder : {u"趋势指标", u"超买超卖"}) {
    const int id = CFormulaLibraryMemoryDb::AddDirectory(root, folder, FORMULA_TYPE_INDICATOR, true);
    for (const char16_t* name : {u"MACD", u"KDJ", u"RSI"}) {
      tag_STOCK_FORMULALIBRARY_STRUCT formula;
      formula._IsDirectory = false;
      formula._Name = CXStringT(name) + (folder[0] == u'趋' ? u"" : u"2");
      formula._Description = u"指标说明";
      formula._IsUserful = name[0] == u'M';
      CFormulaLibraryMemoryDb::AddFormulaScript(id, formula);
    }
  }
  CStockTemplateMemoryDb::NewTemplate(u"系统经典看盘方案");
  CStockTemplateMemoryDb::NewTemplate(u"风控看盘方案");

  Open();
  ASSERT_TRUE(panel.IsOpen());
  panel.MoveWindow(0, 1, 300, 560);
  panel.GetPageDockManager()->RecalcLayout();
  const char* pngs[] = {"", "shortcut_panel_templates", "shortcut_panel_watch_list", "shortcut_panel_indicators",
                        "shortcut_panel_links", "shortcut_panel_main_force"};
  for (int page = 1; page <= 5; ++page) {
    panel.SelectPage(page);
    panel.GetPageDockManager()->RecalcLayout();
    vt::test::PumpPending();
    EXPECT_FALSE(vt::test::RenderToPng(panel, pngs[page]).empty());
  }
  // The watch list shows the fixture's rows by change, highest first.
  auto rows = panel.GetWatchPage().m_wndInner.m_wndList.GetDataContainer();
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetRowCount(), 4);
  EXPECT_EQ(static_cast<CPanelCustomStockListRow*>(rows->GetRow(0))->m_strName, u"平安银行");
  EXPECT_EQ(panel.GetMainForcePage().m_wndInner.m_wndList.GetDataContainer()->GetRowCount(), 5);
}

// The main-force command of the real frame: its panel opens, pins into the frame's pane 2
// beside the pages with the main-force page, and unpins back over the pages.
TEST(ShortcutPanelInFrameTest, TheMainForceCommandPinsThePanelBesideThePages) {
  App();
  shelltest::PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  frame.ShowWindow(SW_SHOW);
  frame.MoveWindow(0, 0, 1024, 700);
  App().m_pMainWnd = &frame;
  QCursor::setPos(5000, 5000);
  vt::test::PumpPending();
  CRect toolbar;
  frame.GetToolbar().GetWindowRect(&toolbar);
  ASSERT_GT(toolbar.Width(), 300);

  frame.SendMessage(WM_COMMAND, 370);
  CShortcutPanel& panel = frame.GetShortcutPanel();
  EXPECT_TRUE(panel.IsPinned());
  EXPECT_TRUE(panel.IsMainForcePageSelected());
  CXTPDockingPane* pane = frame.GetDockingPaneManager().FindPane(kShortcutPaneId);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetChild(), &panel);
  EXPECT_EQ(::GetParent(panel.m_hWnd), frame.GetDockSite().m_hWnd);
  vt::test::PumpPending();
  CRect rect;
  panel.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 300);
  // The pages lie right of the pinned panel.
  CRect pages;
  frame.GetMDIClient()->GetWindowRect(&pages);
  EXPECT_GE(pages.left, rect.right);
  // The toolbar keeps its place over both, so the button just clicked stays under the
  // pointer; the panel starts below it.
  CRect toolbarNow;
  frame.GetToolbar().GetWindowRect(&toolbarNow);
  EXPECT_EQ(toolbarNow, toolbar);
  EXPECT_GE(rect.top, toolbar.bottom);
  EXPECT_FALSE(vt::test::RenderToPng(frame, "shortcut_panel_pinned_in_frame").empty());

  EXPECT_FALSE(panel.TogglePin());
  EXPECT_EQ(frame.GetDockingPaneManager().FindPane(kShortcutPaneId), nullptr);
  EXPECT_NE(frame.GetDockingPaneManager().FindPane(kToolbarPaneId), nullptr);
  EXPECT_EQ(::GetParent(panel.m_hWnd), frame.GetMDIClient()->m_hWnd);
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideClosing);
  frame.GetMDIClient()->GetWindowRect(&pages);
  EXPECT_LT(pages.left, rect.right);  // the pages take the left edge back

  // Unpinned with the cursor over the place the panel takes back over the pages, it stays
  // open: the cursor is judged against that place, not where the pages were beside it.
  EXPECT_TRUE(panel.TogglePin());
  panel.SendMessage(WM_TIMER, CShortcutPanel::kClosingTimer);  // pinned, the slide that ran ends
  EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
  vt::test::PumpPending();
  frame.GetMDIClient()->GetWindowRect(&pages);
  const QPoint over(150, pages.top + 200);
  QCursor::setPos(over);
  if (QCursor::pos() == over) {
    EXPECT_FALSE(panel.TogglePin());
    EXPECT_EQ(panel.GetSlideState(), CShortcutPanel::kSlideAtRest);
    panel.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.Width(), 300);
    EXPECT_TRUE(panel.IsWindowVisible());
  }
  QCursor::setPos(5000, 5000);
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
  vt::test::PumpPending();
}

// The maximised frame opens the flying panel when the mouse touches its left edge: a
// non-client move there, or a move over the window at the frame's first column.
TEST(ShortcutPanelInFrameTest, TheMouseAtTheMaximisedFramesLeftEdgeOpensTheFlyingPanel) {
  App();
  shelltest::PageTemplates templates;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  App().m_pMainWnd = &frame;
  QCursor::setPos(5000, 5000);
  CShortcutPanel& panel = frame.GetShortcutPanel();
  CWnd* pages = frame.GetMDIClient();
  CRect client;
  pages->GetWindowRect(&client);
  const auto move = [&](UINT message, int x, int y) {
    MSG msg{pages->m_hWnd, message, 0, MAKELPARAM(x, y), 0};
    frame.PreTranslateMessage(&msg);
    const bool opening = panel.GetSlideState() == CShortcutPanel::kSlideOpening;
    // Closed again, tick by tick, for the next move.
    for (UINT_PTR timer : {CShortcutPanel::kOpeningTimer, CShortcutPanel::kClosingTimer}) {
      if (timer == CShortcutPanel::kClosingTimer) panel.StartClosing();
      for (int i = 0; i < 20 && panel.m_hWnd != 0 && panel.GetSlideState() != CShortcutPanel::kSlideAtRest; ++i) {
        ::KillTimer(panel.m_hWnd, timer);
        panel.SendMessage(WM_TIMER, timer);
      }
    }
    return opening;
  };

  // Not maximised, the edge opens nothing.
  frame.ShowWindow(SW_SHOW);
  EXPECT_FALSE(move(WM_MOUSEMOVE, 0, 100));
  frame.ShowWindow(SW_SHOWMAXIMIZED);
  vt::test::PumpPending();
  ASSERT_TRUE(frame.IsZoomed());
  CRect rect;
  frame.GetWindowRect(&rect);
  pages->GetWindowRect(&client);
  // A client move: the edge column only.
  EXPECT_FALSE(move(WM_MOUSEMOVE, rect.left - client.left + 1, 100));
  EXPECT_TRUE(move(WM_MOUSEMOVE, rect.left - client.left, 100));
  // A non-client move carries the screen position: ten pixels from the edge still count.
  EXPECT_FALSE(move(0x00A0, rect.left + 11, client.top + 100));
  EXPECT_TRUE(move(0x00A0, rect.left + 10, client.top + 100));
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
  vt::test::PumpPending();
}

}  // namespace shortcutpaneltest
