// The main-frame pieces together: command bars built from menu models, a status bar with
// a pane window, MDI documents of two templates sharing one menu, command routing and
// command-UI updates, the overflow menu and the caption buttons; rendered to a PNG.
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/frame/StatusBar.h"
#include <QColor>
#include <QCursor>

#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::Click;
using vt::test::PumpPending;
using vt::test::QtApp;
using vt::test::RenderToPng;
using vt::test::SendMouse;

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The log that command handlers write to and tests compare in order. It is a function-local static
// that lives through the whole run, so SetUp clears it before each test.
std::vector<std::string>& Trail() {
  static std::vector<std::string> trail;
  return trail;
}

// Two kinds of pages, as the program's templates have.
class CQuoteDoc : public CDocument {
  // The run-time class data lets a CMultiDocTemplate create the object from RUNTIME_CLASS alone,
  // which is why all the page classes here declare it.
  DECLARE_DYNCREATE(CQuoteDoc)
};
IMPLEMENT_DYNCREATE(CQuoteDoc, CDocument)

class CChartDoc : public CDocument {
  DECLARE_DYNCREATE(CChartDoc)
};
IMPLEMENT_DYNCREATE(CChartDoc, CDocument)

class CQuoteView : public CView {
  DECLARE_DYNCREATE(CQuoteView)

 public:
  CQuoteView() {
    // The main test frame maps no 406, so this command does something only while a quote view is
    // the active view. The routing test relies on that.
    MapCommand(406, [] { Trail().push_back("quote view 406"); });
  }
  void OnDraw(CDC* dc) override {
    CRect rect;
    GetClientRect(&rect);
    dc->FillSolidRect(&rect, RGB(0, 0, 0));
    dc->SetTextColor(RGB(255, 255, 0));
    dc->SetBkMode(TRANSPARENT);
    const CXStringT text = CXStringT(u"报价列表：") + GetDocument()->GetTitle();
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
};
IMPLEMENT_DYNCREATE(CQuoteView, CView)

class CChartView : public CView {
  DECLARE_DYNCREATE(CChartView)

 public:
  // One entry per OnActivateView call, true for activation and false for deactivation, so a test
  // can check both the number and the order of the calls.
  std::vector<bool> activations;
  void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override {
    activations.push_back(activate != FALSE);
    CView::OnActivateView(activate, activateView, deactiveView);
  }
};
IMPLEMENT_DYNCREATE(CChartView, CView)

class CPageFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CPageFrame)

 protected:
  // Logs the command and does not call the base class, so SC_CLOSE leaves the page open and a test
  // can go on clicking caption buttons after it.
  void OnSysCommand(UINT id, LPARAM) override { Trail().push_back("page syscommand " + std::to_string(id)); }
};
IMPLEMENT_DYNCREATE(CPageFrame, CMDIChildWnd)

// A menu model: {id, text} items, pop-ups as nested lists.
struct Item {
  // Ignored when popup is not empty, because a pop-up is appended by its handle and not by an id.
  UINT id;
  // Null marks a separator, but only when popup is empty, since BuildMenu looks at popup first.
  const char16_t* text;
  // The empty default lets plain items be written as {id, text}.
  std::vector<Item> popup = {};
};

// Builds depth first: a nested list becomes a finished pop-up menu before its title is appended to
// the parent. Only the outermost call may pass top as true, for a menu bar. The caller destroys
// the returned menu, and the nested pop-ups go with it.
HMENU BuildMenu(const std::vector<Item>& items, bool top) {
  HMENU menu = top ? ::CreateMenu() : ::CreatePopupMenu();
  for (const Item& item : items) {
    if (!item.popup.empty()) {
      ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(item.popup, false)), item.text);
    } else if (item.text == nullptr) {
      ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenu(menu, MF_STRING, item.id, item.text);
    }
  }
  return menu;
}

// The frame's menu with no page open (as menu 128) and the pages' shared menu (as 129).
HMENU FrameMenu() {
  return BuildMenu({{0, u"文件(&F)", {{57600, u"新建(&N)\tCtrl+N"}, {0, nullptr}, {57665, u"退出(&X)"}}},
                    {0, u"管理（&G)", {{398, u"连接行情服务器\tCtrl+L"}}},
                    {0, u"帮助(&H)", {{57664, u"关于 Vantora(&A)..."}}}},
                   true);
}

// The order of the titles matters to the tests: the one at index 3 has no counterpart in the
// frame's three-title menu, so finding it there proves that the menus were swapped.
HMENU PageMenu() {
  return BuildMenu({{0, u"系统(&X)", {{398, u"连接行情服务器"}, {383, u"历史数据下载"}, {405, u"退出系统"}}},
                    {0, u"功能(&N)", {{410, u"报价分析\tF12"}, {406, u"分时走势\tF5"}, {407, u"技术分析\tF5"}}},
                    {0, u"公式(&G)", {{394, u"公式管理\tCtrl+F"}, {401, u"策略中心\tCtrl+P"}}},
                    {0, u"特色指标(&T)", {{3100, u"主力进出"}}},
                    {0, u"帮助(&H)", {{57664, u"关于 Vantora(&A)..."}}}},
                   true);
}

// What a status bar subclass does with a double click: a pane's command goes to the frame.
class CTestStatusBar : public CXTPStatusBar {
 protected:
  // The base class handles the click first. HitTest gives null when the point is on no pane. The
  // command is sent and not posted, so the frame's handler has run by the time this returns.
  void OnLButtonDblClk(UINT flags, CPoint point) override {
    CXTPStatusBar::OnLButtonDblClk(flags, point);
    CXTPStatusBarPane* pane = HitTest(point);
    if (pane != nullptr && pane->GetID() == 104) GetParent()->SendMessage(WM_COMMAND, 398, 0);
  }
};

class CMainTestFrame : public CXTPMDIFrameWnd {
 public:
  // Null until OnCreate adds the two toolbars; the tests then use these pointers to reach the
  // controls.
  CXTPToolBar* standard = nullptr;
  CXTPToolBar* functions = nullptr;
  CTestStatusBar status;
  CTestWnd logo;  // a window in a pane
  // Created with the object and not with the window, so it exists before Make hands it to the
  // frame and OnCreate to the menu bar. The destructor frees it.
  HMENU frameMenu = FrameMenu();
  // Shared by the drop-down button and the split button, so picking 1301 from either one ends in
  // the same frame handler.
  HMENU dropMenu = BuildMenu({{1301, u"上证A股"}, {1302, u"深证A股"}}, false);

  CMainTestFrame() {
    MapCommand(398, [] { Trail().push_back("frame 398"); });
    MapCommand(410, [] { Trail().push_back("frame 410"); });
    MapCommand(442, [] { Trail().push_back("frame 442"); });
    MapCommand(1263, [] { Trail().push_back("frame 1263"); });
    MapCommand(1301, [] { Trail().push_back("frame 1301"); });
    MapCommand(57600, [] { Trail().push_back("frame 57600"); });
    // The empty handler makes 407 a handled command. Without one it would be greyed like 999
    // whatever the update handler says.
    MapCommand(407, [] {});
    // Reads chartsAllowed anew at each update, so a test changes the flag and the button follows
    // at the next update, not at once.
    MapUpdateCommandUI(407, [this](CCmdUI* ui) { ui->Enable(chartsAllowed); });
    MapUpdateCommandUI(442, [](CCmdUI* ui) { ui->SetCheck(1); });
  }
  // The window goes first, while the status bar, the logo and both menus still exist. Left to the
  // base destructor, it would go after those members were already gone. The handle is zero when
  // creation failed or the window was already destroyed.
  ~CMainTestFrame() override {
    if (m_hWnd != 0) DestroyWindow();
    ::DestroyMenu(frameMenu);
    ::DestroyMenu(dropMenu);
  }
  // Starts false, so 407 is greyed from the first update on.
  bool chartsAllowed = false;

  bool Make(int width) {
    // The menu that the bar returns to when the last page closes; the document test checks this
    // after CloseAllDocuments.
    m_hMenuDefault = frameMenu;
    // WS_POPUP keeps the frame without a caption. An overlapped window would be given one, as the
    // last CMDIFrameWnd test shows.
    return CreateEx(0, nullptr, u"Vantora", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, CRect(0, 0, width, 360), nullptr,
                    0) != FALSE;
  }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    // The base class must create its part before any bar is added. Each -1 in this method makes
    // CreateEx fail, so a broken step shows up as Make returning false.
    if (CXTPMDIFrameWnd::OnCreate(createStruct) == -1 || !InitCommandBars()) return -1;
    CXTPCommandBars* bars = GetCommandBars();
    // Ties the images to command ids. The AddControl calls below name no image, so a button finds
    // its icon through its own id.
    const UINT icons[] = {410, 406, 407};
    if (!bars->GetImageManager()->SetIcons(300, icons, 3, 16, kMagenta)) return -1;
    CXTPMenuBar* menuBar = bars->SetMenu(u"Menu Bar", frameMenu);
    if (menuBar == nullptr) return -1;
    menuBar->SetFlags(xtpFlagAlignTop | xtpFlagStretched);

    standard = bars->Add(u"标准");
    standard->AddControl(xtpControlButton, 410, u"报价分析")->SetStyle(xtpButtonIconAndCaption);
    standard->AddControl(xtpControlButton, 406, u"分时走势")->SetStyle(xtpButtonIconAndCaption);
    standard->AddControl(xtpControlButton, 407, u"技术分析")->SetStyle(xtpButtonIconAndCaption);
    // Nothing maps 999, so the command update must grey this button.
    standard->AddControl(xtpControlButton, 999, u"无处理");

    functions = bars->Add(u"功能");
    functions->AddControl(xtpControlButton, 442, u"综合排名");
    // Id 0 because the button has no command of its own; it only opens dropMenu. The tests
    // therefore reach it by its index, 1, and not with FindControl.
    CXTPControl* drop = functions->AddControl(xtpControlButtonPopup, 0, u"沪深行情");
    drop->SetPopupMenu(dropMenu);
    drop->SetBeginGroup(true);
    // Has both a command and a menu: the left part sends 1263, the arrow at the right end opens
    // dropMenu.
    functions->AddControl(xtpControlSplitButtonPopup, 1263, u"业绩排名")->SetPopupMenu(dropMenu);
    // Has no handler either, so it is still greyed when the overflow menu offers it.
    functions->AddControl(xtpControlButton, 1267, u"DDX排名");

    if (!status.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | SBARS_SIZEGRIP)) return -1;
    const UINT panes[] = {137, 131, 104, 132};
    // Creates the panes in array order, so it must come before the calls below, which address them
    // by index: 0 is the logo's pane, 1 the news, 2 the server and 3 the clock.
    status.SetIndicators(panes, 4);
    status.SetPaneInfo(0, 137, SBPS_POPOUT, 100);
    // The stretching pane takes the width the fixed ones leave, which keeps the clock at the right
    // end when the frame is resized.
    status.SetPaneInfo(1, 131, SBPS_STRETCH, 0);
    status.SetPaneInfo(2, 104, SBPS_NORMAL, 80);
    status.SetPaneInfo(3, 132, SBPS_NORMAL, 70);
    status.SetPaneText(1, u"岚屿资讯：今日沪深两市成交活跃");
    status.SetPaneText(2, u"连接服务器");
    status.SetPaneText(3, u"09:30:00");
    // Set before the window is made, so the very first paint already has it. Capturing this is
    // sound because logo is a member and cannot outlive the frame.
    logo.paint = [this](CDC& dc) {
      CRect rect;
      logo.GetClientRect(&rect);
      dc.FillSolidRect(&rect, RGB(128, 0, 0));
      dc.SetTextColor(RGB(255, 255, 0));
      dc.SetBkMode(TRANSPARENT);
      dc.DrawText(u"Vantora", &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    // The empty rectangle is only a start: AddControl ties the window to pane 137, and the status
    // bar then gives it its place.
    if (!logo.Make(&status, CRect(0, 0, 0, 0))) return -1;
    status.AddControl(&logo, 137);
    // The bars were added after the base class's OnCreate, so the layout is worked out again with
    // them in it.
    RecalcLayout();
    return 0;
  }
};

class FrameTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    Trail().clear();
    pageMenu = PageMenu();
    // Two templates sharing one menu, as the program's three do.
    quotes = new CMultiDocTemplate(129, RUNTIME_CLASS(CQuoteDoc), RUNTIME_CLASS(CPageFrame), RUNTIME_CLASS(CQuoteView));
    charts = new CMultiDocTemplate(129, RUNTIME_CLASS(CChartDoc), RUNTIME_CLASS(CPageFrame), RUNTIME_CLASS(CChartView));
    for (CDocTemplate* t : {quotes, charts}) {
      // Seven fields split by line breaks. The first, the window title, is empty; the second is
      // the document name, from which the first new document gets the title Vantora1.
      t->SetDocString(u"\nVantora\nVantora\n\n\nVantora.Document\nVantora.Document");
      // Both templates hold the same handle, so switching between a quote page and a chart page
      // keeps the same menu. The fixture destroys it once, in TearDown.
      t->m_hMenuShared = pageMenu;
      QtApp().AddDocTemplate(t);
    }
  }
  void TearDown() override {
    // The templates go before the menu they share is destroyed.
    QtApp().RemoveAllDocTemplates();
    // Each test that sets this pointer clears it at its end, but a failed ASSERT returns early and
    // would leave it pointing at a frame that no longer exists.
    QtApp().m_pMainWnd = nullptr;
    ::DestroyMenu(pageMenu);
    QtTest::TearDown();
  }

  // The first view of that class among all documents of all templates (what the program's
  // page opener looks for before it opens a new page).
  static CView* FindView(const CRuntimeClass* viewClass) {
    // Three nested walks over templates, documents and views. Each GetNext call returns the
    // current item and moves the position on, to null after the last one, so an empty list skips
    // its loop.
    POSITION t = QtApp().GetFirstDocTemplatePosition();
    while (t != nullptr) {
      CDocTemplate* docTemplate = QtApp().GetNextDocTemplate(t);
      POSITION d = docTemplate->GetFirstDocPosition();
      while (d != nullptr) {
        CDocument* document = docTemplate->GetNextDoc(d);
        POSITION v = document->GetFirstViewPosition();
        while (v != nullptr) {
          CView* view = document->GetNextView(v);
          if (viewClass->IsClassOf(view)) return view;
        }
      }
    }
    return nullptr;
  }

  // Captions in control order, with the ampersands of their access keys still in them.
  static std::vector<CXStringT> Titles(CXTPCommandBar* bar) {
    std::vector<CXStringT> titles;
    for (int i = 0; i < bar->GetControlCount(); ++i) titles.push_back(bar->GetControl(i)->GetCaption());
    return titles;
  }

  HMENU pageMenu = nullptr;
  CDocTemplate* quotes = nullptr;
  CDocTemplate* charts = nullptr;
};

TEST_F(FrameTest, CommandsFromTheMenuBarToolbarsAndStatusBarReachTheirHandlers) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  // Stands in for the user at a pop-up menu: it answers with the queued choice and records each
  // menu that was tracked. A choice must be queued before the click that opens the menu.
  CMenuChooserRecorder chooser;

  // A menu title opens its pop-up under it; the pick is posted to the frame.
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  ASSERT_EQ(Titles(menuBar), (std::vector<CXStringT>{u"文件(&F)", u"管理（&G)", u"帮助(&H)"}));
  chooser.QueueChoice(57600);
  Click(*menuBar, menuBar->GetControl(0)->GetRect().CenterPoint());
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  CPoint below(menuBar->GetControl(0)->GetRect().left, menuBar->GetControl(0)->GetRect().bottom);
  menuBar->ClientToScreen(&below);
  EXPECT_EQ(chooser.Tracks()[0].request.point, below);
  EXPECT_EQ(chooser.Tracks()[0].request.owner, frame.m_hWnd);
  // A pick is posted, so it reaches its handler only here. Pumping after each pick keeps the trail
  // in the order of the clicks.
  PumpPending();

  // Buttons, the drop-down of a drop-down button, both parts of a split button.
  Click(*frame.standard, frame.standard->FindControl(410)->GetRect().CenterPoint());
  Click(*frame.functions, frame.functions->FindControl(442)->GetRect().CenterPoint());
  chooser.QueueChoice(1301);
  Click(*frame.functions, frame.functions->GetControl(1)->GetRect().CenterPoint());
  PumpPending();
  const CRect split = frame.functions->FindControl(1263)->GetRect();
  // Five pixels in from the left is the command part, which opens no menu; three pixels from the
  // right end, below, is the arrow.
  Click(*frame.functions, CPoint(split.left + 5, split.CenterPoint().y));
  chooser.QueueChoice(1301);
  Click(*frame.functions, CPoint(split.right - 3, split.CenterPoint().y));
  PumpPending();
  // A double click on the status bar's pane.
  CRect pane;
  frame.status.GetItemRect(frame.status.CommandToIndex(104), &pane);
  SendMouse(frame.status, QEvent::MouseButtonDblClick, pane.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  SendMouse(frame.status, QEvent::MouseButtonRelease, pane.CenterPoint(), Qt::LeftButton, Qt::NoButton);

  EXPECT_EQ(Trail(), (std::vector<std::string>{"frame 57600", "frame 410", "frame 442", "frame 1301", "frame 1263",
                                               "frame 1301", "frame 398"}));
  // The menu title, the drop-down button and the split button's arrow. A fourth would mean that
  // the split button's command part had opened its menu too.
  EXPECT_EQ(chooser.Tracks().size(), 3u);
  QtApp().m_pMainWnd = nullptr;
}

// The pointer leaves the bar while the pop-up has it, so the bar sees no leave: once the
// pop-up closes, the title stays highlighted only when the pointer is back on it.
TEST_F(FrameTest, AMenuTitleIsHighlightedAfterItsPopUpClosesOnlyUnderThePointer) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  CMenuChooserRecorder chooser;
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  CXTPControl* title = menuBar->GetControl(0);
  CPoint onTitle = title->GetRect().CenterPoint();
  menuBar->ClientToScreen(&onTitle);
  // Away first, then back. The recorder is shared by both rounds, so the expected number of
  // tracked menus is 1 in the first and 2 in the second.
  for (const bool pointerBack : {false, true}) {
    SCOPED_TRACE(pointerBack);
    SendMouse(*menuBar, QEvent::MouseMove, title->GetRect().CenterPoint(), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(title->GetSelected());
    // The pointer is moved before the click, because the pop-up opens and closes within Click and
    // the bar looks at the pointer when it closes. The point 5000, 5000 is far outside the 900 by
    // 360 frame.
    QCursor::setPos(pointerBack ? onTitle.x : 5000, pointerBack ? onTitle.y : 5000);
    chooser.QueueChoice(57600);
    Click(*menuBar, title->GetRect().CenterPoint());
    ASSERT_EQ(chooser.Tracks().size(), pointerBack ? 2u : 1u);
    EXPECT_EQ(title->GetSelected(), pointerBack);
    EXPECT_FALSE(title->GetPressed());
    // Delivers the posted 57600 now, so that it does not run in the next round.
    PumpPending();
  }
  QtApp().m_pMainWnd = nullptr;
}

TEST_F(FrameTest, CommandUiUpdatesGreyAndCheckButtonsBeforeTheyShowAndOnIdle) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  CXTPControl* charts = frame.standard->FindControl(407);
  EXPECT_FALSE(charts->GetEnabled());                              // its update handler says no
  EXPECT_FALSE(frame.standard->FindControl(999)->GetEnabled());   // nothing handles it
  EXPECT_TRUE(frame.standard->FindControl(410)->GetEnabled());
  EXPECT_TRUE(frame.functions->FindControl(442)->GetChecked());
  EXPECT_TRUE(frame.functions->GetControl(1)->GetEnabled());      // a drop-down has no command

  // A disabled button does nothing when clicked.
  Click(*frame.standard, charts->GetRect().CenterPoint());
  EXPECT_TRUE(Trail().empty());

  frame.chartsAllowed = true;
  // Nothing asks for an update here; the button must come alive just by letting the event loop go
  // idle.
  ASSERT_TRUE(vt::test::PumpUntil([&] { return charts->GetEnabled(); }));  // the idle update
  frame.chartsAllowed = false;
  // No events are pumped after the flag changes, so this call itself finds the difference. Its
  // result says whether any control changed, hence true here and false when repeated.
  EXPECT_TRUE(frame.standard->UpdateCommandUI());
  EXPECT_FALSE(charts->GetEnabled());
  EXPECT_FALSE(frame.standard->UpdateCommandUI());  // nothing changed since
}

TEST_F(FrameTest, TheFrameRendersWithItsBarsAndThePaneWindowKeepsItsPlaceOnResize) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  ASSERT_NE(quotes->OpenDocumentFile(nullptr), nullptr);

  CRect client;
  frame.GetClientRect(&client);
  // In the order they were made: the menu bar, then the standard and functions toolbars. They must
  // stack from the top without gaps, with the MDI client filling the room down to the status bar.
  CRect bars[3];
  for (int i = 0; i < 3; ++i) {
    frame.GetCommandBars()->GetAt(i)->GetWindowRect(&bars[i]);
    frame.ScreenToClient(&bars[i]);
  }
  EXPECT_EQ(bars[0].top, 0);
  EXPECT_EQ(bars[1].top, bars[0].bottom);
  EXPECT_EQ(bars[2].top, bars[1].bottom);
  CRect mdi;
  frame.GetMDIClient()->GetWindowRect(&mdi);
  frame.ScreenToClient(&mdi);
  CRect status;
  frame.status.GetWindowRect(&status);
  frame.ScreenToClient(&status);
  EXPECT_EQ(mdi.top, bars[2].bottom);
  EXPECT_EQ(mdi.bottom, status.top);
  EXPECT_EQ(status.bottom, client.bottom);

  // The logo's rectangle in the status bar's client coordinates, the same ones GetItemRect uses,
  // so the two can be compared directly.
  auto logoPlace = [&] {
    CRect rect;
    frame.logo.GetWindowRect(&rect);
    frame.status.ScreenToClient(&rect);
    return rect;
  };
  CRect pane;
  frame.status.GetItemRect(0, &pane);
  // The pane window sits one pixel inside its pane on every side, leaving the pane's border
  // visible.
  pane.DeflateRect(1, 1);
  EXPECT_EQ(logoPlace(), pane);
  EXPECT_FALSE(RenderToPng(frame, "frame_with_bars").empty());

  frame.MoveWindow(0, 0, 700, 300);
  // Read again, because the resize may have moved the pane; the logo must match the new place and
  // not the old one.
  frame.status.GetItemRect(0, &pane);
  pane.DeflateRect(1, 1);
  EXPECT_EQ(logoPlace(), pane);
  CRect clock;
  frame.status.GetItemRect(3, &clock);
  frame.GetClientRect(&client);
  EXPECT_EQ(clock.right, client.right - 16);  // the gripper's room at the end
  QtApp().m_pMainWnd = nullptr;
}

TEST_F(FrameTest, ANarrowBarOffersItsHiddenControlsInTheOverflowMenu) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  for (CXTPCommandBar* bar : {static_cast<CXTPCommandBar*>(frame.standard), static_cast<CXTPCommandBar*>(frame.functions)}) {
    EXPECT_TRUE(bar->GetExpandRect().IsRectEmpty());
  }
  // From 900 to 200 pixels wide, too narrow for the functions bar. The controls that no longer fit
  // are hidden from the end, here the last two of four.
  frame.MoveWindow(0, 0, 200, 300);
  CXTPToolBar* bar = frame.functions;
  ASSERT_FALSE(bar->GetExpandRect().IsRectEmpty());
  CRect client;
  bar->GetClientRect(&client);
  std::vector<int> hidden;
  for (int i = 0; i < bar->GetControlCount(); ++i) {
    CXTPControl* control = bar->GetControl(i);
    if (control->IsHiddenByOverflow()) {
      hidden.push_back(control->GetID());
    } else {
      // What stays visible must end before the expand button, or the two would overlap.
      EXPECT_LE(control->GetRect().right, bar->GetExpandRect().left);
    }
  }
  EXPECT_EQ(hidden, (std::vector<int>{1263, 1267}));
  EXPECT_FALSE(RenderToPng(frame, "frame_narrow").empty());

  CMenuChooserRecorder chooser;
  chooser.QueueChoice(1263);
  Click(*bar, bar->GetExpandRect().CenterPoint());
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  std::vector<UINT> offered;
  for (const auto& item : chooser.Tracks()[0].items) offered.push_back(item.id);
  // The hidden ones in order; the split button's command, the DDX button without a handler greyed.
  EXPECT_EQ(offered.back(), 1267u);
  EXPECT_NE(chooser.Tracks()[0].items.back().state & MF_GRAYED, 0u);
  PumpPending();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"frame 1263"}));

  // Widening the frame must bring the hidden controls back and remove the expand button.
  frame.MoveWindow(0, 0, 900, 300);
  EXPECT_TRUE(bar->GetExpandRect().IsRectEmpty());
  QtApp().m_pMainWnd = nullptr;
}

TEST_F(FrameTest, DocumentsOfTwoTemplatesOpenAndActivateInTurnUnderTheSharedMenu) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  EXPECT_EQ(menuBar->GetMenu(), frame.frameMenu);
  EXPECT_EQ(frame.MDIGetActive(), nullptr);

  CDocument* quote = quotes->OpenDocumentFile(nullptr);
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->GetTitle(), u"Vantora1");
  CMDIChildWnd* quoteFrame = frame.MDIGetActive();
  ASSERT_NE(quoteFrame, nullptr);
  EXPECT_EQ(menuBar->GetMenu(), pageMenu);
  // Index 3 exists only in the pages' menu, as the frame's own has three titles.
  EXPECT_EQ(Titles(menuBar)[3], u"特色指标(&T)");

  CDocument* chart = charts->OpenDocumentFile(nullptr);
  ASSERT_NE(chart, nullptr);
  CMDIChildWnd* chartFrame = frame.MDIGetActive();
  ASSERT_NE(chartFrame, quoteFrame);
  auto* chartView = dynamic_cast<CChartView*>(chartFrame->GetActiveView());
  ASSERT_NE(chartView, nullptr);
  EXPECT_EQ(FindView(RUNTIME_CLASS(CChartView)), chartView);
  EXPECT_TRUE(RUNTIME_CLASS(CChartView)->IsDerivedFrom(RUNTIME_CLASS(CView)));
  EXPECT_FALSE(RUNTIME_CLASS(CChartDoc)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));

  // Children fill the client; only the active one shows.
  CRect mdi;
  frame.GetMDIClient()->GetClientRect(&mdi);
  for (CMDIChildWnd* child : {quoteFrame, chartFrame}) {
    CRect rect;
    child->GetWindowRect(&rect);
    frame.GetMDIClient()->ScreenToClient(&rect);
    // The hidden child is checked too: it keeps the full size, so it needs no resize when it is
    // shown again.
    EXPECT_EQ(rect, mdi);
  }
  EXPECT_TRUE(chartFrame->IsWindowVisible());
  EXPECT_FALSE(quoteFrame->IsWindowVisible());
  EXPECT_EQ(frame.GetChildFrames(), (std::vector<CMDIChildWnd*>{quoteFrame, chartFrame}));

  // Commands reach the active view first: 406 only the quote view handles.
  frame.SendMessage(WM_COMMAND, 406, 0);
  // The chart view is active and neither it nor the frame maps 406, so the command goes nowhere,
  // even though a quote view exists in the other page.
  EXPECT_TRUE(Trail().empty());
  CView* quoteView = FindView(RUNTIME_CLASS(CQuoteView));
  ASSERT_NE(quoteView, nullptr);
  frame.SetActiveView(quoteView);
  quoteView->GetParentFrame();
  dynamic_cast<CMDIChildWnd*>(quoteView->GetParentFrame())->ActivateFrame(SW_SHOWMAXIMIZED);
  EXPECT_EQ(frame.MDIGetActive(), quoteFrame);
  EXPECT_TRUE(quoteFrame->IsWindowVisible());
  EXPECT_FALSE(chartFrame->IsWindowVisible());
  frame.SendMessage(WM_COMMAND, 406, 0);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"quote view 406"}));
  EXPECT_EQ(frame.SendMessage(WM_MDIGETACTIVE), static_cast<LRESULT>(quoteFrame->m_hWnd));

  // The view's activation is told when asked for.
  chartFrame->ActivateFrame();
  // Setting the view that is already active would tell it nothing, so the active view is cleared
  // first. The view then hears false from this call and true from the next.
  frame.SetActiveView(nullptr);
  frame.SetActiveView(chartView);
  // Exactly two entries, so opening the page and the switches earlier in this test must have added
  // none.
  EXPECT_EQ(chartView->activations, (std::vector<bool>{false, true}));
  EXPECT_EQ(menuBar->GetMenu(), pageMenu);

  // Closing a page's document closes its frame; the other page becomes active; with no
  // page left the frame's own menu returns.
  chart->OnCloseDocument();
  EXPECT_EQ(frame.MDIGetActive(), quoteFrame);
  EXPECT_TRUE(quoteFrame->IsWindowVisible());
  EXPECT_EQ(FindView(RUNTIME_CLASS(CChartView)), nullptr);
  QtApp().CloseAllDocuments(FALSE);
  EXPECT_EQ(frame.MDIGetActive(), nullptr);
  // The menu stored in m_hMenuDefault by Make.
  EXPECT_EQ(menuBar->GetMenu(), frame.frameMenu);
  QtApp().m_pMainWnd = nullptr;
}

// Switching pages moves the keyboard focus into the page made active, to its view, so that
// keys never go to a window the switch hid; focus already inside that page stays where it
// is, and a pop-up that has the focus (the keyboard wizard) keeps it.
TEST_F(FrameTest, ThePageMadeActiveTakesTheKeyboardFocusFromThePageItHides) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  ASSERT_NE(quotes->OpenDocumentFile(nullptr), nullptr);
  CMDIChildWnd* quoteFrame = frame.MDIGetActive();
  ASSERT_NE(quoteFrame, nullptr);
  EXPECT_EQ(CWnd::GetFocus(), quoteFrame->GetActiveView());
  ASSERT_NE(charts->OpenDocumentFile(nullptr), nullptr);
  CMDIChildWnd* chartFrame = frame.MDIGetActive();
  CWnd* chartView = chartFrame->GetActiveView();
  EXPECT_EQ(CWnd::GetFocus(), chartView);

  CTestWnd inside;
  // A child of the chart view, so having the focus here counts as being inside the chart page.
  ASSERT_TRUE(inside.Make(chartView, CRect(0, 0, 50, 50), 5));
  inside.SetFocus();
  // That page is already active, so the focus must stay on the child window and not jump up to the
  // view.
  chartFrame->ActivateFrame();
  EXPECT_EQ(CWnd::GetFocus(), &inside);
  quoteFrame->ActivateFrame();
  EXPECT_EQ(CWnd::GetFocus(), quoteFrame->GetActiveView()) << "not the hidden page's window";

  CTestWnd popup;
  // Owned by the frame but inside neither page, so the page switch below must leave its focus
  // alone.
  ASSERT_TRUE(popup.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 40), &frame, 0));
  popup.SetFocus();
  chartFrame->ActivateFrame();
  EXPECT_EQ(CWnd::GetFocus(), &popup);

  ::SetFocus(0);
  QtApp().CloseAllDocuments(FALSE);
  QtApp().m_pMainWnd = nullptr;
}

TEST_F(FrameTest, APopupOfEightOrMoreItemsIsATitleOfTheMenuBar) {
  // A pop-up's state holds its item count in the high byte; eight items set the bit that
  // also means separator.
  std::vector<Item> eight;
  // Ids 428 to 435 make eight items. A count of 8 in the high byte is 0x0800, which is also the
  // value of MF_SEPARATOR, so a test of that bit alone would drop the title.
  for (UINT id = 428; id < 436; ++id) eight.push_back({id, u"周期"});
  // The same eight items appear once as a submenu inside a title and once as a title of their own;
  // only the second may show on the bar.
  HMENU menu = BuildMenu({{0, u"功能(&N)", {{0, u"分析周期", eight}, {410, u"报价分析"}}}, {0, u"分析周期", eight}}, true);
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  ASSERT_TRUE(menuBar->LoadMenu(menu));
  EXPECT_EQ(Titles(menuBar), (std::vector<CXStringT>{u"功能(&N)", u"分析周期"}));
  // Puts the frame's menu back before the test's menu is destroyed, so the bar is not left with a
  // dead handle.
  menuBar->LoadMenu(frame.frameMenu);
  ::DestroyMenu(menu);
}

TEST_F(FrameTest, CaptionButtonsOnTheMenuBarSendSystemCommandsToTheActivePage) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  ASSERT_NE(quotes->OpenDocumentFile(nullptr), nullptr);
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  menuBar->SetCaptionButtons(true);
  CRect bar;
  menuBar->GetClientRect(&bar);
  // The three buttons sit at the right end; the last menu title leaves a free band.
  CXTPControl* close = menuBar->HitTest(CPoint(bar.right - 3, bar.CenterPoint().y));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->GetType(), xtpControlCaptionButton);
  EXPECT_EQ(close->GetCaption(), u"r");
  const CRect lastTitle = menuBar->GetControl(menuBar->GetControlCount() - 1)->GetRect();
  // Ten pixels past the last title there must be no control, which shows that the caption buttons
  // are placed at the right end and do not simply follow the titles.
  EXPECT_EQ(menuBar->HitTest(CPoint(lastTitle.right + 10, bar.CenterPoint().y)), nullptr);
  Click(*menuBar, close->GetRect().CenterPoint());
  Click(*menuBar, CPoint(close->GetRect().left - 3, bar.CenterPoint().y));  // restore
  // The page logs SC_CLOSE without acting on it, so it is still the active page when the restore
  // button is clicked.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"page syscommand " + std::to_string(SC_CLOSE),
                                               "page syscommand " + std::to_string(SC_RESTORE)}));
  EXPECT_FALSE(RenderToPng(frame, "frame_caption_buttons").empty());
  QtApp().m_pMainWnd = nullptr;
}

TEST_F(FrameTest, AnOverlappedFrameThatDropsItsCaptionLosesTheSystemFrame) {
  CMDIFrameWnd frame;
  // Neither WS_POPUP nor WS_CHILD is given, so this is an overlapped window, and WS_CAPTION is
  // left out on purpose to see it added.
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Vantora", WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_VISIBLE,
                             CRect(0, 0, 400, 300), nullptr, 0));
  QWidget* widget = qtlayer::WidgetOf(frame.m_hWnd);
  ASSERT_NE(widget, nullptr);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared.
  EXPECT_EQ(frame.GetStyle() & WS_CAPTION, WS_CAPTION);  // overlapped windows get one
  EXPECT_FALSE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
  // WS_BORDER is put back as the caption goes, so one of the caption's two bits stays set. Code
  // that looked for any bit of WS_CAPTION would still see a caption here.
  frame.ModifyStyle(WS_CAPTION, WS_BORDER | WS_THICKFRAME);
  // The zeros are ignored because of the no-move and no-size flags; the call only announces the
  // changed frame.
  frame.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
  // Qt hides a widget when its window flags change, so the layer has to show it again.
  EXPECT_TRUE(frame.IsWindowVisible());
  frame.ModifyStyle(0, WS_CAPTION);
  EXPECT_FALSE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace

namespace {

// A theme of the program's kind: a dark menu bar and wider bar items.
class CDarkTheme : public CXTPPaintManager {
 public:
  void FillCommandBarEntry(CDC* dc, CXTPCommandBar* bar) override {
    CRect client;
    bar->GetClientRect(&client);
    dc->FillSolidRect(&client, bar->GetType() == xtpBarTypeMenuBar ? RGB(40, 0, 0) : RGB(233, 233, 233));
  }
  // Serves both measuring and drawing: the size is returned either way, and draw only decides
  // whether the text is painted. Only the menu titles are themed; the other control types go to
  // the base class.
  CSize DrawControlToolBarParent(CDC* dc, CXTPControl* control, BOOL draw) override {
    if (control->GetType() != xtpControlPopup) return CXTPPaintManager::DrawControlToolBarParent(dc, control, draw);
    const CSize text = TextSize(dc, control->GetCaption());
    if (draw) {
      CRect rect = control->GetRect();
      dc->SetBkMode(TRANSPARENT);
      dc->SetTextColor(control->GetCaption().find(u"特色指标") != CXStringT::npos ? RGB(255, 255, 0)
                                                                                  : RGB(255, 254, 249));
      dc->DrawText(control->GetCaption(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Thirty pixels of padding. The test below expects titles 14 pixels wider than in the default
    // theme, which with the same text width means 16 there.
    return CSize(text.cx + 30, text.cy + 8);
  }
};

TEST_F(FrameTest, ACustomThemeDrawsAndMeasuresEveryBar) {
  CMainTestFrame frame;
  ASSERT_TRUE(frame.Make(900));
  QtApp().m_pMainWnd = &frame;
  ASSERT_NE(quotes->OpenDocumentFile(nullptr), nullptr);
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  const int before = menuBar->GetControl(0)->GetRect().Width();
  CXTPPaintManager::SetCustomTheme(new CDarkTheme);
  // Read right after the theme is set, with no events pumped, so setting a theme must lay out the
  // existing bars at once.
  EXPECT_EQ(menuBar->GetControl(0)->GetRect().Width(), before + 14);
  // Paints now, so that the image taken next holds the new theme's colours.
  menuBar->UpdateWindow();
  const QImage image = vt::test::BackingImage(*menuBar);
  CRect band;
  menuBar->GetClientRect(&band);
  // Near the right end, beyond the last title, so the pixel shows the bar's plain fill and no
  // text.
  EXPECT_EQ(QColor(image.pixel(band.right - 2, 2)), QColor(40, 0, 0));
  EXPECT_FALSE(RenderToPng(frame, "frame_custom_theme").empty());
  // The theme is shared by all bars in the process, so it is taken back here, or later tests would
  // measure with it.
  CXTPPaintManager::SetCustomTheme(nullptr);
  EXPECT_EQ(menuBar->GetControl(0)->GetRect().Width(), before);
  QtApp().m_pMainWnd = nullptr;
}

}  // namespace
