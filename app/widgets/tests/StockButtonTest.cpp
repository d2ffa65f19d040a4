// The button family: colours through press, release, hover and toggle; the drop-down menu
// and its arrow part; caption painting; and the pop-up menu copies.
#include <gtest/gtest.h>

#include "app/widgets/StockButton.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"

using vt::test::Click;
using vt::test::FixedFontMetricsScope;
using vt::test::SendMouse;

namespace {

// A flat button that notes its hooks, and the parent's command count when OnClicked ran.
class CProbeButton : public CStockButtonBase {
 public:
  std::vector<UINT> clicked;
  std::vector<std::pair<UINT, CXStringT>> selected;
  // Number of WM_COMMAND messages the parent had logged when OnClicked last ran. It stays 0 unless
  // the test sets parent, so a test about the order of the two must do so.
  size_t commandsSeenByOnClicked = 0;
  CTestWnd* parent = nullptr;

  // Takes the parent's count inside the hook itself, because after the click both events have
  // happened and their order can no longer be seen.
  void OnClicked(UINT id) override {
    clicked.push_back(id);
    if (parent != nullptr) commandsSeenByOnClicked = parent->Of(WM_COMMAND).size();
  }
  void OnMenuItemSelected(UINT id, const CXStringT& text) override { selected.emplace_back(id, text); }
};

class ButtonTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 400, 200)));
  }

  // A menu of three commands: 11 "日线", 12 "周线", 13 "月线".
  static void FillMenu(CMenu& menu) {
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 11, u"日线");
    menu.AppendMenu(MF_STRING, 12, u"周线");
    menu.AppendMenu(MF_STRING, 13, u"月线");
  }

  // The whole wParam is taken, high word included, so an id compares equal only when the
  // notification code in the high word is 0.
  std::vector<UINT> CommandIds() const {
    std::vector<UINT> ids;
    for (const LoggedMessage& m : parent.Of(WM_COMMAND)) ids.push_back(static_cast<UINT>(m.wParam));
    return ids;
  }

  // Declared before parent, so the fixed metrics are in force before the window exists and until
  // after it is gone. The pixel sizes in these tests depend on them.
  FixedFontMetricsScope metrics;
  CTestWnd parent;
};

TEST_F(ButtonTest, CreationSizesTheButtonFromItsCaptionAndFont) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB中", &parent, 7));
  CRect client;
  button.GetClientRect(&client);
  // 宋体 width 7, height 14 in the fixed metrics: 7 + 7 + 14 + 4 wide, 14 + 4 high.
  EXPECT_EQ(client.Width(), 32);
  EXPECT_EQ(client.Height(), 18);
  EXPECT_TRUE(button.IsWindowVisible());
  EXPECT_EQ(button.m_strCaption, u"AB中");

  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, true);
  button.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 32 + 12) << "the arrow part adds its width";

  // With both automatic sizes off, UpdateSize uses the stored size instead of measuring: 80 wide,
  // although caption and arrow together need only 44.
  button.m_bAutoWidth = false;
  button.m_bAutoHeight = false;
  button.UpdateSize();
  button.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(80, 18));
}

TEST_F(ButtonTest, PlainClickSendsTheCommandBeforeOnClickedAndToggleAlternates) {
  CProbeButton button;
  button.parent = &parent;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  button.SetToggleOnClick(true);

  // Press and release are sent separately so that the pressed state can be checked in between.
  // m_crText and m_crFace hold the colours in use and are set from the pair that fits the current
  // state.
  SendMouse(button, QEvent::MouseButtonPress, CPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(button.m_bPressed);
  EXPECT_EQ(button.m_crText, button.m_crPressedText);
  EXPECT_EQ(button.m_crFace, button.m_crPressedFace);
  SendMouse(button, QEvent::MouseButtonRelease, CPoint(3, 3), Qt::LeftButton, Qt::NoButton);

  ASSERT_EQ(parent.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(parent.Of(WM_COMMAND)[0].wParam, 7u);
  EXPECT_EQ(parent.Of(WM_COMMAND)[0].lParam, static_cast<LPARAM>(button.m_hWnd));
  EXPECT_EQ(button.clicked, std::vector<UINT>{7});
  // A count of 1 inside the hook shows that the command had already reached the parent when
  // OnClicked ran.
  EXPECT_EQ(button.commandsSeenByOnClicked, 1u) << "the parent handled the command first";
  EXPECT_FALSE(button.m_bPressed);
  EXPECT_TRUE(button.m_bChecked);
  EXPECT_EQ(button.m_crText, button.m_crCheckedText);
  EXPECT_EQ(button.m_crFace, button.m_crCheckedFace);

  // The second click takes the check off again, so the colours return to the normal pair and not
  // to the checked one.
  Click(button, CPoint(3, 3));
  EXPECT_EQ(parent.Of(WM_COMMAND).size(), 2u);
  EXPECT_FALSE(button.m_bChecked);
  EXPECT_EQ(button.m_crText, button.m_crNormalText);
  EXPECT_EQ(button.m_crFace, button.m_crNormalFace);
}

TEST_F(ButtonTest, DisabledButtonIgnoresClicksAndKeepsItsColours) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  button.m_bEnabled = false;
  // A marker colour: if a press, release or move applied one of the state colours, this value
  // would be overwritten.
  button.m_crText = 0x123456;
  Click(button, CPoint(3, 3));
  // Two moves are needed, since the first only takes the capture on an enabled button and the
  // hover colours are checked after the second.
  SendMouse(button, QEvent::MouseMove, CPoint(4, 4));
  SendMouse(button, QEvent::MouseMove, CPoint(5, 4));
  EXPECT_TRUE(parent.Of(WM_COMMAND).empty());
  EXPECT_TRUE(button.clicked.empty());
  EXPECT_EQ(button.m_crText, 0x123456u);
  EXPECT_FALSE(button.m_bPressed);
}

TEST_F(ButtonTest, HoverColoursFollowTheCaptureAndLeaveWithTheMouse) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  SendMouse(button, QEvent::MouseMove, CPoint(3, 3));
  EXPECT_EQ(CWnd::GetCapture(), &button) << "the first move takes the capture";
  SendMouse(button, QEvent::MouseMove, CPoint(4, 3));
  EXPECT_EQ(button.m_crText, button.m_crHoverText);
  EXPECT_EQ(button.m_crFace, button.m_crHoverFace);
  // "AB" makes the button 2 × 7 + 4 = 18 pixels wide, so x = 100 is outside. With the capture
  // held, the button still gets such a move and can drop its hover colours and release the
  // capture.
  SendMouse(button, QEvent::MouseMove, CPoint(100, 3));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(button.m_crText, button.m_crNormalText);

  // A checked button shows no hover and gives the capture back.
  button.SetCheck(true);
  // The capture is taken by hand, so the null check below shows that the button gave it back and
  // not merely that it never took it.
  button.SetCapture();
  SendMouse(button, QEvent::MouseMove, CPoint(3, 3));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(button.m_crText, button.m_crCheckedText);
}

TEST_F(ButtonTest, DropDownWithAutomaticWidthShowsNoHover) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, true);
  CRect client;
  button.GetClientRect(&client);
  // The layout rectangles are worked out here explicitly, since the test reads m_rcMain without
  // painting first.
  button.CalcLayout(client);
  EXPECT_EQ(button.m_rcMain, client) << "the main rectangle covers the whole button";
  // The button is 18 + 12 = 30 pixels wide, so 2 and 3 fall on the caption and 20 and 25 in the
  // width added for the arrow. Several moves are sent because one alone would not show the hover
  // colours anyway.
  for (int x : {2, 3, 20, 25}) SendMouse(button, QEvent::MouseMove, CPoint(x, 3));
  EXPECT_EQ(button.m_crText, button.m_crNormalText);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(ButtonTest, MenuWithoutArrowOpensOnEveryClickAndSendsOnlyTheChoice) {
  CMenuChooserRecorder chooser;
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, false);

  // One choice is queued for two clicks: the first menu returns 12, and the second finds the queue
  // empty and counts as dismissed.
  chooser.QueueChoice(12);
  Click(button, CPoint(2, 2));
  Click(button, CPoint(10, 5));  // dismissed
  ASSERT_EQ(chooser.Tracks().size(), 2u);
  EXPECT_EQ(chooser.Tracks()[0].request.owner, button.m_hWnd);
  // With TPM_RETURNCMD the menu call returns the chosen id instead of sending a command, so the
  // button has to send WM_COMMAND itself, with its own handle as lParam.
  EXPECT_TRUE(chooser.Tracks()[0].request.flags & TPM_RETURNCMD);
  CRect window;
  button.GetWindowRect(&window);
  // The menu opens in screen coordinates, 2 pixels below the button's lower left corner.
  EXPECT_EQ(chooser.Tracks()[0].request.point, CPoint(window.left, window.bottom + 2));
  EXPECT_EQ(CommandIds(), std::vector<UINT>{12}) << "no plain command for the button's own id";
  EXPECT_EQ(parent.Of(WM_COMMAND)[0].lParam, static_cast<LPARAM>(button.m_hWnd));
  // A choice is reported through OnMenuItemSelected, so the plain click hook must stay silent.
  EXPECT_TRUE(button.clicked.empty());
  ASSERT_EQ(button.selected.size(), 1u);
  EXPECT_EQ(button.selected[0].second, u"周线");
  EXPECT_EQ(button.m_menu.GetMenuState(12, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(button.m_crText, button.m_crNormalText) << "a dismissed menu changes only the colours";
}

TEST_F(ButtonTest, ArrowPartOpensTheMenuAndCaptionPartClicks) {
  CMenuChooserRecorder chooser;
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"ABCD", &parent, 7));
  // The width is fixed before the menu is attached; with automatic width the main rectangle would
  // cover the whole button, as the hover test checks.
  button.m_bAutoWidth = false;
  button.m_nWidth = 80;
  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, true);
  CRect client;
  button.GetClientRect(&client);
  button.CalcLayout(client);
  // Caption 28 wide in an 80-pixel button: the arrow runs from 40 + 14 for 12 pixels.
  EXPECT_EQ(button.m_rcArrow, CRect(54, 0, 66, 18));
  // The main rectangle ends where the arrow ends, at 66, so it takes in the arrow part as well. A
  // point such as (58, 5) lies in both rectangles and must be treated as the arrow.
  EXPECT_EQ(button.m_rcMain, CRect(0, 0, 66, 18));

  // x = 10 is left of the arrow's edge at 54, so this is a plain click with the button's own id,
  // although a menu is attached.
  Click(button, CPoint(10, 5));
  EXPECT_EQ(CommandIds(), std::vector<UINT>{7});
  EXPECT_TRUE(chooser.Tracks().empty());

  chooser.QueueChoice(13);
  SendMouse(button, QEvent::MouseButtonPress, CPoint(58, 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(button.m_bPressedOnArrow);
  SendMouse(button, QEvent::MouseButtonRelease, CPoint(58, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(chooser.Tracks().size(), 1u);
  EXPECT_EQ(CommandIds(), (std::vector<UINT>{7, 13}));
  EXPECT_FALSE(button.m_bPressed) << "nothing stays drawn pressed";
  EXPECT_FALSE(button.m_bPressedOnArrow);
}

TEST_F(ButtonTest, CaptionFromMenuTakesTheChosenTextAndId) {
  CMenuChooserRecorder chooser;
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"日线", &parent, 11));
  button.m_bCaptionFromMenu = true;
  // This lets a click at (1, 1), on the caption, open the menu even though the arrow part is
  // shown.
  button.m_bMenuOnWholeButton = true;
  CMenu menu;
  FillMenu(menu);
  // The mark is set in the source before the copy is made, so the copy starts with 11 checked and
  // the choice has to move the mark to 13.
  menu.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
  button.AttachMenuCopy(menu, true);

  chooser.QueueChoice(13);
  Click(button, CPoint(1, 1));
  EXPECT_EQ(button.m_strCaption, u"月线");
  // The button takes over the id of the choice, so code that looks it up by its first id, 11, no
  // longer finds it after this.
  EXPECT_EQ(button.GetDlgCtrlID(), 13);
  EXPECT_EQ(CommandIds(), std::vector<UINT>{13});
  // Exactly one of the three may be checked; the old mark on 11 must be gone from the button's
  // copy.
  for (UINT id : {11u, 12u, 13u}) {
    EXPECT_EQ((button.m_menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == 13) << id;
  }
  EXPECT_EQ(menu.GetMenuState(11, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED) << "the owner's menu is untouched";
}

TEST_F(ButtonTest, ButtonDeletedByTheParentsCommandHandlerIsLeftAlone) {
  // On the heap because the command handler below deletes it while the click is still being
  // handled.
  auto* button = new CProbeButton;
  ASSERT_TRUE(button->Create(u"AB", &parent, 7));
  parent.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The pointer is captured by reference and cleared after the delete, so a second command could
    // not delete the button twice and the last check sees the null.
    if (message == WM_COMMAND && button != nullptr) {
      delete button;
      button = nullptr;
      return 0;
    }
    return std::nullopt;
  };
  // The parent gets the command before OnClicked runs, so the button is destroyed inside its own
  // release handling. After sending, the button must find out whether it still exists before it
  // touches a member or calls a hook.
  Click(*button, CPoint(3, 3));
  EXPECT_EQ(button, nullptr);
}

TEST_F(ButtonTest, AnEmptyMenuTakesTheMenuAway) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 7));
  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, true);
  ASSERT_TRUE(button.m_bHasMenu);
  // This menu has a valid handle but no items, and attaching it must have the same effect as
  // having no menu, not leave a drop-down that opens empty.
  CMenu empty;
  empty.CreatePopupMenu();
  button.AttachMenuCopy(empty, true);
  EXPECT_FALSE(button.m_bHasMenu);
  EXPECT_FALSE(button.m_bDropArrow);
  EXPECT_EQ(button.m_menu.m_hMenu, nullptr);

  // A menu can be set again after one was taken away, and passing null takes it away as the empty
  // menu did.
  button.SetDropDownMenu(menu, false);
  EXPECT_TRUE(button.m_bHasMenu);
  button.SetDropDownMenu(nullptr, false);
  EXPECT_FALSE(button.m_bHasMenu);
  EXPECT_EQ(button.m_menu.m_hMenu, nullptr);
}

// Painting is checked on a recording DC: what OnDraw draws, step by step.
TEST_F(ButtonTest, FaceIsFilledOnlyWhenItHasAColourUnlessTheButtonIsRegular) {
  CProbeButton base;
  CStockRegularButton regular;
  ASSERT_TRUE(base.Create(u"AB", &parent, 1));
  ASSERT_TRUE(regular.Create(u"AB", &parent, 2));
  {
    // Each button gets a recording DC of its own, so the calls counted belong to that button
    // alone.
    CRecordingDC dc(40, 20);
    base.OnDraw(&dc);
    EXPECT_TRUE(dc.Find("FillSolidRect").empty()) << "the fresh bitmap shows through";
  }
  {
    CRecordingDC dc(40, 20);
    regular.OnDraw(&dc);
    const auto fills = dc.Find("FillSolidRect");
    ASSERT_EQ(fills.size(), 1u);
    // The regular button fills its face even with colour 0, where the base button draws no fill at
    // all.
    EXPECT_EQ(fills[0].color, 0u);
    const auto frames = dc.Find("Rectangle");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].penColor, regular.m_crLine);
  }
  // Checking the button switches to a face that has a colour, so the same OnDraw now fills.
  base.SetCheck(true);
  CRecordingDC dc(40, 20);
  base.OnDraw(&dc);
  ASSERT_EQ(dc.Find("FillSolidRect").size(), 1u);
  EXPECT_EQ(dc.Find("FillSolidRect")[0].color, base.m_crCheckedFace);
}

TEST_F(ButtonTest, CaptionIsCentredAndMovesWhilePressed) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 1));
  CRecordingDC dc(40, 20);
  button.OnDraw(&dc);
  auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, u"AB");
  EXPECT_EQ(texts[0].format, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The text rectangle is the button's 18 × 18 client area, not the 40 × 20 of the DC.
  EXPECT_EQ(texts[0].rect, CRect(0, 0, 18, 18));
  EXPECT_EQ(texts[0].textColor, button.m_crNormalText);
  EXPECT_EQ(texts[0].fontFace, u"宋体");
  EXPECT_EQ(texts[0].bkMode, TRANSPARENT);

  button.m_bPressed = true;
  // Without the clear, the first DrawText would still be recorded and the count below would be 2.
  dc.Clear();
  button.OnDraw(&dc);
  texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  // The pressed caption keeps its size and moves one pixel right and one down.
  EXPECT_EQ(texts[0].rect, CRect(1, 1, 19, 19));
}

TEST_F(ButtonTest, FourCharGridDrawsTwoCharactersInTheTopCells) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"日线", &parent, 1));
  button.m_bFourCharGrid = true;
  button.m_bAutoWidth = button.m_bAutoHeight = false;
  button.m_nWidth = 40;
  button.m_nHeight = 40;
  button.UpdateSize();
  CRecordingDC dc(40, 40);
  button.OnDraw(&dc);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 2u);
  // "中" is 14 × 14; the centre is (20, 20).
  EXPECT_EQ(texts[0].text, u"日");
  // Each cell is one character in size. The left one ends at 19 and the right one starts at 21, a
  // pixel either side of the centre, and both end at 18, two pixels above it.
  EXPECT_EQ(texts[0].rect, CRect(5, 4, 19, 18));
  EXPECT_EQ(texts[1].text, u"线");
  EXPECT_EQ(texts[1].rect, CRect(21, 4, 35, 18));
}

TEST_F(ButtonTest, DropArrowHasASeparatorUnlessHidden) {
  CProbeButton button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 1));
  CMenu menu;
  FillMenu(menu);
  button.AttachMenuCopy(menu, true);
  CRecordingDC dc(40, 20);
  button.OnDraw(&dc);
  auto lines = dc.Find("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].penColor, button.m_crLine);
  // The first point is where the line starts: the left edge of the arrow part, 3 pixels from the
  // top.
  EXPECT_EQ(lines[0].points[0], CPoint(button.m_rcArrow.left, 3));
  EXPECT_EQ(dc.Find("FillPath").size(), 1u) << "the white arrow";

  button.HideMenuSeparator();
  dc.Clear();
  button.OnDraw(&dc);
  EXPECT_TRUE(dc.Find("LineTo").empty());
  EXPECT_EQ(dc.Find("FillPath").size(), 1u);
}

TEST_F(ButtonTest, FlatFrameTakesThePressedThenHoverThenNormalColour) {
  CStock_Flat_RegularFrame_Button button;
  ASSERT_TRUE(button.Create(u"AB", &parent, 1));
  auto frameColour = [&] {
    CRecordingDC dc(40, 20);
    button.OnDraw(&dc);
    const auto paths = dc.Find("DrawPath");
    // The last path drawn is taken as the frame. The value 1 stands for no path at all and cannot
    // match an expected colour, since those all have 0xFF in the top byte.
    return paths.empty() ? COLORREF(1) : paths.back().color;
  };
  EXPECT_EQ(frameColour(), 0xFF323232u);
  button.m_bHover = true;
  EXPECT_EQ(frameColour(), 0xFF9E9E00u);
  // Hover stays on, so this also shows that the pressed colour wins when both flags are set.
  button.m_bPressed = true;
  EXPECT_EQ(frameColour(), 0xFF323280u);
}

TEST_F(ButtonTest, DisabledTextColourIsMagenta) {
  CProbeButton button;
  // The window is never created: the colour fields can be set without one. The text in use changes
  // only if the button is disabled at the time of the call, so the order of the two steps below
  // matters.
  button.SetDisabledTextColor();
  EXPECT_EQ(button.m_crDisabledText, 0xFF00FFu);
  EXPECT_EQ(button.m_crText, button.m_crNormalText);
  button.m_bEnabled = false;
  button.SetDisabledTextColor();
  EXPECT_EQ(button.m_crText, 0xFF00FFu);
}

TEST_F(ButtonTest, SetButtonFontKeepsThirtyOneCharactersOfTheFace) {
  CProbeButton button;
  const CXStringT longFace(40, u'F');
  button.SetButtonFont(longFace.c_str(), true, 6, 12);
  LOGFONT font;
  ASSERT_GT(button.m_font.GetLogFont(&font), 0);
  // lfFaceName has room for 32 characters including the terminator, so 31 of the 40 remain.
  EXPECT_EQ(CXStringT(font.lfFaceName), CXStringT(31, u'F'));
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfWidth, 6);
  EXPECT_EQ(font.lfHeight, 12);
}

// ---------------------------------------------------------------- CStockPopMenu

TEST_F(ButtonTest, MenuCopyIsWholeAndOutlivesItsSource) {
  CStockPopMenu copy;
  {
    CMenu source;
    source.CreatePopupMenu();
    source.AppendMenu(MF_STRING | MF_CHECKED, 1, u"一");
    source.AppendMenu(MF_SEPARATOR);
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING | MF_GRAYED, 21, u"二一");
    // Detach hands the pop-up over to source. If sub kept the handle, its destructor would destroy
    // a menu that source still shows.
    source.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"二");
    source.SetMenuItemData(1, MF_BYCOMMAND, 99);
    // Source and its pop-up are destroyed at the end of this block, so the checks below can pass
    // only if the copy has menus of its own.
    copy.CopyFrom(source);
  }
  ASSERT_EQ(copy.GetMenuItemCount(), 3u);
  EXPECT_EQ(copy.GetMenuItemID(0), 1u);
  EXPECT_EQ(copy.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(copy.GetMenuItemData(0, MF_BYPOSITION), 99u);
  EXPECT_EQ(copy.GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  CMenu* sub = copy.GetSubMenu(2);
  ASSERT_NE(sub, nullptr) << "the pop-up was copied, so it outlives the source";
  CXStringT text;
  copy.GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_EQ(text, u"二");
  EXPECT_EQ(sub->GetMenuItemID(0), 21u);
  EXPECT_EQ(sub->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
}

TEST_F(ButtonTest, MenuBuiltFromCaptionsFollowsTheListOrder) {
  CMenu source;
  source.CreatePopupMenu();
  source.AppendMenu(MF_STRING, 1, u"甲");
  CMenu sub;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 21, u"乙");
  CMenu empty;
  empty.CreatePopupMenu();
  source.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"子");
  // This empty pop-up has the same caption as item 21 inside the other pop-up, so the search by
  // caption has two candidates for it.
  source.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(empty.Detach()), u"乙");
  source.AppendMenu(MF_STRING, 3, u"丙");

  CStockPopMenu built;
  built.BuildFromCaptions(source, {u"丙", u"乙", u"丁", u"甲"});
  // Four captions give three items: the one that source lacks is left out without leaving a gap.
  ASSERT_EQ(built.GetMenuItemCount(), 3u);
  EXPECT_EQ(built.GetMenuItemID(0), 3u);
  EXPECT_EQ(built.GetMenuItemID(1), 21u) << "found inside the pop-up, not the empty pop-up's name";
  EXPECT_EQ(built.GetMenuItemID(2), 1u);

  CStockPopMenu holder;
  holder.AppendSubMenuCopy(u"更多", source);
  ASSERT_EQ(holder.GetMenuItemCount(), 1u);
  ASSERT_NE(holder.GetSubMenu(0), nullptr);
  // Only the top level counts here: two commands and two pop-ups.
  EXPECT_EQ(holder.GetSubMenu(0)->GetMenuItemCount(), 4u);
}

}  // namespace

namespace {

// Gives the buttons an even dark ground, so one that fills no face shows it around its caption.
class CDarkHost : public CStockWndBase {
 public:
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, 0x101010);
  }
};

// Runs on the plain QtTest fixture, without the fixed font metrics, so captions are measured with
// the real fonts and the buttons in the table get explicit sizes.
TEST_F(QtTest, RenderOfTheButtonFamily) {
  CTestWnd top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 330, 64)));
  CDarkHost host;
  ASSERT_TRUE(host.Create(&top, 1));
  host.MoveWindow(0, 0, 330, 64);
  host.ShowWindow(SW_SHOW);

  // The buttons are declared after host, so they are destroyed before their parent window.
  CStock_Flat_RegularFrame_Button flat;
  CStock_Flat_RegularFrame_Button round;
  CStock_Flat_RegularFrame_Gradient_Button glossy;
  CStock_Flat_RegularFrame_More_Button more;
  CStockRegular_3d_Button raised;
  CStockRegular_3d_Gradient_Button gradient;
  CStockRegular_Direction_Button direction;
  CDFCFStyleButton bevel;
  CDFCFTriangleStyleButton triangle;
  CStockRecallStockButton recall;
  CStock_Flat_And_3DFrame_Button flat3d;
  struct Place {
    CStockButtonBase* button;
    const char16_t* caption;
    int x, y, width;
  };
  round.m_bRoundFrame = true;
  direction.m_nDirection = 2;
  direction.m_bSmallArrow = false;
  recall.SetCheck(true);
  flat3d.m_bHover = true;
  // Two rows, at y = 4 and y = 34. The last button of the first row ends at 298 + 24 = 322 and the
  // second row ends at 34 + 24 = 58, both inside the 330 × 64 window.
  const Place places[] = {
      {&flat, u"日线", 4, 4, 50},       {&round, u"周线", 58, 4, 50},     {&glossy, u"买入", 112, 4, 50},
      {&more, u">>", 166, 4, 20},       {&raised, u"确定", 190, 4, 50},   {&gradient, u"取消", 244, 4, 50},
      {&direction, u"", 298, 4, 24},    {&bevel, u"指标", 4, 34, 50},     {&triangle, u"", 58, 34, 24},
      {&recall, u"回忆", 86, 34, 50},   {&flat3d, u"画线", 140, 34, 50},
  };
  for (const Place& p : places) {
    ASSERT_TRUE(p.button->Create(p.caption, &host, 10));
    // Automatic sizing must be off before UpdateSize, or the width and height set here would give
    // way to the measured caption.
    p.button->m_bAutoWidth = p.button->m_bAutoHeight = false;
    p.button->m_nWidth = p.width;
    p.button->m_nHeight = 24;
    p.button->UpdateSize();
    p.button->MoveWindowTo(p.x, p.y, true);
  }
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 1, u"甲");
  CStock_Flat_RegularFrame_Button drop;
  ASSERT_TRUE(drop.Create(u"周期", &host, 11));
  drop.AttachMenuCopy(menu, true);
  drop.m_bRoundFrame = true;
  drop.MoveWindowTo(194, 34, true);
  // Handles the waiting events first, so that the moves and repaints are done before the picture
  // is taken.
  vt::test::PumpPending();
  // Only the existence of an image is checked; its pixels are not compared with anything.
  EXPECT_FALSE(vt::test::RenderToPng(top, "widgets_button_family").empty());
}

}  // namespace
