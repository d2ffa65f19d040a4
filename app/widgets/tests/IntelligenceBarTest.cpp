// Button strips: the left set overflowing into the more button's menu, the right set laid
// out from the right edge, the set operations, and commands reaching the strip's parent.
#include <gtest/gtest.h>

#include "app/widgets/IntelligenceBar.h"
#include "platform/qt/tests/TestWindow.h"

using vt::test::Click;
using vt::test::FixedFontMetricsScope;

namespace {

// Stores the wParam of a button command and does not pass it to the base class. Tests compare this
// record with the WM_COMMAND the parent gets, so the two routes are checked apart.
class CStripProbeBar : public CIntelligenceBar {
 public:
  std::vector<WPARAM> buttonCommands;
  void OnButtonCommand(WPARAM wParam) override { buttonCommands.push_back(wParam); }
};

class ButtonStripTest : public QtTest {
 protected:
  // Runs before each test body. A failed ASSERT here makes gtest skip the body, so tests may use
  // `parent` and `bar` without checking them.
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 500, 100)));
    ASSERT_TRUE(bar.Create(&parent, 50));
  }

  // `count` fixed-width left buttons with ids 101, 102 ... and the more button.
  void AddLeftButtons(int count) {
    // The caption digit follows the id: i = 3 gives id 104 and "按钮4". It is a single character, so
    // a count above 9 would run past '9' into punctuation.
    for (int i = 0; i < count; ++i) {
      const CXStringT caption = u"按钮" + CXStringT(1, static_cast<char16_t>(u'1' + i));
      CStockButtonBase* button = bar.m_helper.AddButton(101 + i, caption, u"宋体", CSize(7, 14));
      // A failed ASSERT returns from this helper alone; the calling test goes on with the buttons
      // made so far.
      ASSERT_NE(button, nullptr);
      // With automatic sizes off, the layout gives the buttons the helper's fixed size, which the
      // tests take to be 80 by 16.
      button->m_bAutoWidth = false;
      button->m_bAutoHeight = false;
    }
    auto more = std::make_shared<CStock_Flat_RegularFrame_More_Button>();
    ASSERT_TRUE(more->Create(u">>", &bar, 300));
    more->m_bTrackMouseHover = true;
    more->m_bTrackMouseLeave = true;
    more->m_bAutoWidth = false;
    // The helper's shared pointer keeps the button alive once the local one is gone. It must be
    // set before the resize that lays out the strip.
    bar.m_helper.m_spMoreButton = more;
  }

  // Where a button stands in the bar's client area.
  CRect InBar(CWnd& button) const {
    CRect rect;
    button.GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, so the result has to be converted before it can
    // be compared with layout positions.
    bar.ScreenToClient(&rect);
    return rect;
  }

  // Reads the button's own style bit. IsWindowVisible would also depend on whether every ancestor
  // is shown.
  static bool Shown(CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }

  // There is no bounds check: AddLeftButtons must have made more than `i` buttons, and the
  // reference dies with the set.
  CStockButtonBase& Left(size_t i) const { return *(*bar.m_helper.m_spLeftButtons)[i]; }
  CStockButtonBase& More() const { return *bar.m_helper.m_spMoreButton; }

  // Members are built in this order and destroyed in reverse: the font metrics are fixed before a
  // window exists, and the bar goes before its parent.
  FixedFontMetricsScope metrics;
  CTestWnd parent;
  CStripProbeBar bar;
};

TEST_F(ButtonStripTest, FiveButtonsInThreeHundredPixelsShowThreeAndTheMoreButton) {
  CMenuChooserRecorder chooser;
  AddLeftButtons(5);
  bar.MoveWindow(0, 0, 300, 20);  // WM_SIZE lays the strip out from x 2

  // Each button starts 80 after the one before, and hidden ones are given a place too. The third
  // ends at 242, and 242 + 20 for the more button fits in 300; the fourth would end at 322. The
  // more button therefore stands at 242, over the hidden fourth.
  const int lefts[] = {2, 82, 162, 242, 322};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(InBar(Left(i)), CRect(lefts[i], 2, lefts[i] + 80, 18)) << i;
    EXPECT_EQ(Shown(Left(i)), i < 3) << i;
  }
  EXPECT_TRUE(Shown(More()));
  EXPECT_EQ(InBar(More()), CRect(242, 2, 262, 20));

  // Its menu lists the two hidden buttons, and a choice reaches the bar's parent.
  chooser.QueueChoice(105);
  // The choice has to be queued before the click, because the menu is put up and answered while
  // the click is handled.
  Click(More(), CPoint(5, 5));
  ASSERT_EQ(chooser.Tracks().size(), 1u);
  const auto& items = chooser.Tracks()[0].items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, 104u);
  EXPECT_EQ(items[0].text, u"按钮4");
  EXPECT_EQ(items[1].id, 105u);
  EXPECT_EQ(items[1].text, u"按钮5");
  const auto commands = parent.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 105u);
  // The sender is the more button, not the hidden button whose id was chosen.
  EXPECT_EQ(commands[0].lParam, static_cast<LPARAM>(More().m_hWnd));
  EXPECT_EQ(bar.buttonCommands, std::vector<WPARAM>{105});
}

TEST_F(ButtonStripTest, AButtonClickGoesToTheBarsParent) {
  AddLeftButtons(2);
  bar.MoveWindow(0, 0, 300, 20);
  Click(Left(1), CPoint(5, 5));
  const auto commands = parent.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 102u);
  EXPECT_EQ(commands[0].lParam, static_cast<LPARAM>(Left(1).m_hWnd));
  EXPECT_EQ(bar.buttonCommands, std::vector<WPARAM>{102});
}

TEST_F(ButtonStripTest, ACommandPostedToTheBarIsPassedToItsParent) {
  bar.PostMessage(WM_COMMAND, 77, 0);
  // A posted message waits in the queue, so nothing has reached the parent until the pump runs.
  vt::test::PumpPending();
  const auto commands = parent.Of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 77u);
  EXPECT_EQ(bar.buttonCommands, std::vector<WPARAM>{77});
}

TEST_F(ButtonStripTest, ButtonsThatFitWithRoomToSpareHideTheMoreButton) {
  AddLeftButtons(3);
  bar.MoveWindow(0, 0, 262, 20);  // 242 + 20 fits exactly
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Shown(Left(i))) << i;
  EXPECT_FALSE(Shown(More()));
  EXPECT_EQ(bar.m_helper.m_overflowMenu.m_hMenu, nullptr) << "the menu is not built";

  // One pixel less and the last button goes into the menu: room is kept after every button.
  bar.MoveWindow(0, 0, 261, 20);
  // The third button starts at 162 and needs 162 + 80 + 20 = 262, one more than the width. The
  // more button takes over its place at 162.
  EXPECT_FALSE(Shown(Left(2)));
  EXPECT_TRUE(Shown(More()));
  EXPECT_EQ(InBar(More()).left, 162);
  EXPECT_EQ(More().m_menu.GetMenuItemCount(), 1u);
}

TEST_F(ButtonStripTest, MoreButtonShowsWhenEvenTheFirstButtonOverflowsAtXZero) {
  AddLeftButtons(2);
  CIntelligenceBarHelper& helper = bar.m_helper;
  bar.MoveWindow(0, 0, 90, 20);
  helper.m_nLeftX = 0;  // the helper's own default, as hosts that embed it keep it
  helper.m_nTop = 0;
  // The new origin takes effect through this direct call, as the resize above came first. From x 0
  // the first button needs 80 + 20 = 100 of the 90 pixels, so the overflow starts at 0, which must
  // still count as a real position.
  helper.LayoutLeftToRight();
  EXPECT_FALSE(Shown(Left(0)));
  EXPECT_FALSE(Shown(Left(1)));
  ASSERT_TRUE(Shown(More())) << "else both buttons would be out of reach";
  EXPECT_EQ(InBar(More()).left, 0);
  EXPECT_EQ(More().m_menu.GetMenuItemCount(), 2u);
}

TEST_F(ButtonStripTest, HiddenDropDownButtonIsListedAsASubMenuCopy) {
  AddLeftButtons(3);
  CMenu periods;
  periods.CreatePopupMenu();
  periods.AppendMenu(MF_STRING, 31, u"日线");
  periods.AppendMenu(MF_STRING, 32, u"周线");
  Left(2).AttachMenuCopy(periods, true);
  Left(2).m_bAutoWidth = false;
  // The first button needs 2 + 80 + 20 = 102 and fits in 110; the second would need 182. So items
  // 0 and 1 of the menu stand for buttons 2 and 3.
  bar.MoveWindow(0, 0, 110, 20);  // the first button stays

  ASSERT_EQ(More().m_menu.GetMenuItemCount(), 2u);
  CMenu* sub = More().m_menu.GetSubMenu(1);
  ASSERT_NE(sub, nullptr);
  CXStringT caption;
  More().m_menu.GetMenuString(1, caption, MF_BYPOSITION);
  EXPECT_EQ(caption, u"按钮3");
  ASSERT_EQ(sub->GetMenuItemCount(), 2u);
  EXPECT_EQ(sub->GetMenuItemID(1), 32u);

  // A command chosen from the sub-menu arrives as if from the hidden button's own menu.
  CMenuChooserRecorder chooser;
  // Id 32 belongs to an item of the sub-menu, not to a button of the strip.
  chooser.QueueChoice(32);
  Click(More(), CPoint(5, 5));
  ASSERT_EQ(parent.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(parent.Of(WM_COMMAND)[0].wParam, 32u);

  // Laying out again rebuilds the menus without leaving dead pop-ups behind.
  bar.MoveWindow(0, 0, 111, 20);
  // The width of 111 differs from 110 so that a WM_SIZE is sent, yet it hides the same two
  // buttons. The sub-menu is fetched again, since the earlier `sub` pointer belongs to the menu
  // before the rebuild.
  ASSERT_NE(More().m_menu.GetSubMenu(1), nullptr);
  EXPECT_EQ(More().m_menu.GetSubMenu(1)->GetMenuItemCount(), 2u);
}

TEST_F(ButtonStripTest, RightSetIsLaidOutFromTheRightEdge) {
  CIntelligenceBarHelper& helper = bar.m_helper;
  helper.m_nRightSpacing = 4;
  for (UINT id : {201u, 202u}) {
    CStockButtonBase* button = helper.AddRightButton(id, u"AB", u"宋体", CSize(7, 14));
    button->m_bAutoHeight = false;
  }
  (*helper.m_spRightButtons)[0]->m_bAutoWidth = false;
  // This width applies to button 201 alone, since 202 keeps its automatic width.
  helper.m_nRightButtonWidth = 30;
  bar.MoveWindow(0, 0, 300, 20);
  // Auto width of "AB": 7 + 7 + 4 = 18, placed first at 298 - 18; then 30 more and a gap of 4.
  EXPECT_EQ(InBar(*(*helper.m_spRightButtons)[1]), CRect(280, 2, 298, 18));
  // The last button added stands rightmost. From its left edge at 280 the gap of 4 leads to 276,
  // and 30 more to 246.
  EXPECT_EQ(InBar(*(*helper.m_spRightButtons)[0]), CRect(246, 2, 276, 18));
  // The gap counts once, between the two buttons, which gives 52; the margin at the bar's edge is
  // not part of it.
  EXPECT_EQ(helper.GetTotalWidth(), 18 + 4 + 30);
  EXPECT_EQ(helper.FindButton(202), (*helper.m_spRightButtons)[1]);
  EXPECT_EQ(helper.FindButton(999), nullptr);
}

TEST_F(ButtonStripTest, CheckingButtonsInASet) {
  AddLeftButtons(3);
  CIntelligenceBarHelper& helper = bar.m_helper;
  const CStockButtonSetPtr& set = helper.m_spLeftButtons;
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(set), -1);

  CIntelligenceBarHelper::CheckButtonInSet(set, 102);
  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(set), 102);
  // Checking through the set changes the text colour as well as the check state.
  EXPECT_EQ(Left(1).m_crText, Left(1).m_crCheckedText);
  EXPECT_EQ(Left(0).m_crText, Left(0).m_crNormalText);

  Left(0).SetCheck(true);
  CIntelligenceBarHelper::UncheckButtonsExcept(set, 101);
  EXPECT_TRUE(Left(0).m_bChecked);
  EXPECT_FALSE(Left(1).m_bChecked);

  // An id that is not in the set clears every check, including the one 101 still held.
  CIntelligenceBarHelper::CheckButtonInSet(set, 999);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Left(i).m_bChecked) << i;

  EXPECT_EQ(CIntelligenceBarHelper::GetCheckedButtonId(nullptr), -1);
  EXPECT_EQ(CIntelligenceBarHelper::GetButtonSetWidth(nullptr, 3), 0);
}

TEST_F(ButtonStripTest, ClearingASetDestroysItsButtons) {
  AddLeftButtons(2);
  const HWND first = Left(0).m_hWnd;
  CStockButtonSetPtr kept = bar.m_helper.m_spLeftButtons;
  bar.m_helper.ClearButtons();
  // The clear puts an empty set in place of the old one. Emptying the shared set itself would have
  // destroyed the window that `kept` still holds.
  EXPECT_TRUE(bar.m_helper.m_spLeftButtons->empty());
  EXPECT_TRUE(::IsWindow(first)) << "another holder keeps the old set alive";
  kept.reset();
  EXPECT_FALSE(::IsWindow(first));

  // Without a set nothing is made: no button, and no window left on the bar.
  const auto children = [this] {
    int count = 0;
    ::EnumChildWindows(bar.m_hWnd, [&count](HWND) {
      ++count;
      // TRUE keeps the enumeration going; FALSE would stop the count at the first child.
      return TRUE;
    });
    return count;
  };
  const int before = children();
  bar.m_helper.m_spLeftButtons.reset();
  EXPECT_EQ(bar.m_helper.AddButton(1, u"A", u"宋体", CSize(7, 14)), nullptr);
  EXPECT_EQ(children(), before);
  bar.m_helper.LayoutLeftToRight();  // a null set is left alone
}

}  // namespace

namespace {

// A strip as a command bar paints it: a dark bar behind the buttons.
class CDarkStripBar : public CIntelligenceBar {
 public:
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, 0x202020);
  }
};

TEST_F(QtTest, RenderOfAButtonStrip) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 300, 22)));
  CDarkStripBar strip;
  ASSERT_TRUE(strip.Create(&parent, 1));
  CIntelligenceBarHelper& helper = strip.m_helper;
  const char16_t* captions[] = {u"分时", u"日线", u"周线", u"月线", u"多周期"};
  for (int i = 0; i < 5; ++i) {
    CStockButtonBase* button = helper.AddButton(101 + i, captions[i], u"宋体", CSize(6, 12));
    button->m_bAutoWidth = false;
  }
  CStockButtonBase* right = helper.AddRightButton(201, u"设置", u"宋体", CSize(6, 12));
  right->m_bAutoWidth = false;
  helper.m_nRightButtonWidth = 40;
  // The fifth button would end at 2 + 5 * 56 = 282, and 20 for the more button makes 302, past the
  // width of 300. That is why the more button is expected to show.
  helper.m_nLeftButtonWidth = 56;
  auto more = std::make_shared<CStock_Flat_RegularFrame_More_Button>();
  ASSERT_TRUE(more->Create(u">>", &strip, 300));
  more->m_bAutoWidth = false;
  helper.m_spMoreButton = more;
  CIntelligenceBarHelper::CheckButtonInSet(helper.m_spLeftButtons, 102);
  // Widths, the more button and the check are all set before this resize, which lays out the strip
  // from them.
  strip.MoveWindow(0, 0, 300, 22);
  ASSERT_TRUE((more->GetStyle() & WS_VISIBLE) != 0);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(strip, "widgets_button_strip").empty());
}

}  // namespace
