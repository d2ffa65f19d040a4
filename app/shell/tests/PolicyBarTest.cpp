// The button bar and the strategy bar: layout and hiding, radio clicks and what reaches
// the parent, the strategy buttons' colours and faces, the rebuild from the library;
// rendered to a PNG.
#include "app/shell/base/PolicyBar.h"

#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace policy_bar_test {

using shelltest::App;
using shelltest::CRecorderWnd;

// The library is static, so records put in here are there for bars created afterwards. The
// `common` flag decides whether the strategy bar gives the strategy a button.
void AddPolicy(int id, const char16_t* name, bool common) {
  tag_POLICY_LIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = 0;
  record._Name = name;
  record._IsUserful = common;
  CPolicyLibraryMemoryDb::AddRecord(record);
}

// The parent window stands in for the frame that holds the bars: it records WM_COMMAND, and
// Commands() turns what it recorded into pairs to compare.
class PolicyBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(parent.Make());
    parent.recorded = {WM_COMMAND};
  }

  // SendMessage returns only after the button has handled each message, so the checks and the
  // parent's log can be read straight after a click.
  static void Click(CWnd& button) {
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  }
  // Window rectangles are in screen coordinates; converting to the host's client area makes the
  // expected positions independent of where the parent stands.
  static CRect RectIn(CWnd& wnd, CWnd& host) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    host.ScreenToClient(&rect);
    return rect;
  }
  // Three fixed-size buttons, 50 wide, of the plain button class.
  void AddButtons(CStockRecallStockBar& bar, int count) {
    // Automatic width is turned off before Create so that the caption cannot change the 50 pixels
    // the position checks count on. The ids run on from the first button id, in step with the
    // index in m_buttons.
    for (int i = 0; i < count; ++i) {
      auto* button = new CStockPolicyButton;
      button->m_bAutoWidth = false;
      button->m_nWidth = 50;
      button->Create(u"按钮", &bar, kRecallBarFirstButtonId + static_cast<UINT>(i));
      bar.m_buttons.push_back(button);
    }
  }
  // Reading empties the log, so each call gives only the commands since the last one, and a bare
  // call discards them.
  std::vector<std::pair<WPARAM, LPARAM>> Commands() {
    std::vector<std::pair<WPARAM, LPARAM>> got;
    for (const auto& entry : parent.log) got.emplace_back(entry.wParam, entry.lParam);
    parent.log.clear();
    return got;
  }

  CRecorderWnd parent;
};

TEST_F(PolicyBarTest, TheBarLaysItsButtonsOutAndHidesThoseThatWouldReachTheEdge) {
  CStockRecallStockBar bar;
  ASSERT_TRUE(bar.Create(&parent));
  EXPECT_EQ(bar.GetDlgCtrlID(), 999);
  EXPECT_TRUE(bar.IsWindowVisible());
  CRect client;
  bar.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 20);

  AddButtons(bar, 3);
  bar.MoveWindow(0, 0, 150, 20);
  // The row starts at x = 10 and each button takes its width and a gap of 3: 10, then 10 + 53 =
  // 63, then 116.
  EXPECT_EQ(RectIn(*bar.m_buttons[0], bar).TopLeft(), CPoint(10, 1));
  EXPECT_EQ(RectIn(*bar.m_buttons[1], bar).TopLeft(), CPoint(63, 1));
  EXPECT_TRUE(bar.m_buttons[1]->IsWindowVisible());
  EXPECT_FALSE(bar.m_buttons[2]->IsWindowVisible());  // 116 + 50 reaches 150

  bar.MoveWindow(0, 0, 400, 20);
  // A hidden button must come back once there is room: 116 + 50 = 166 is well short of 400.
  EXPECT_TRUE(bar.m_buttons[2]->IsWindowVisible());
  EXPECT_EQ(RectIn(*bar.m_buttons[2], bar).TopLeft(), CPoint(116, 1));

  bar.ClearButtons();
  EXPECT_TRUE(bar.m_buttons.empty());
}

TEST_F(PolicyBarTest, AClickChecksOnlyThatButtonAndReachesTheParent) {
  CStockRecallStockBar bar;
  ASSERT_TRUE(bar.Create(&parent));
  AddButtons(bar, 3);
  bar.MoveWindow(0, 0, 400, 20);

  Click(*bar.m_buttons[1]);
  // The parent gets the button's index as wParam, not its control id, and the button's window as
  // lParam.
  EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, bar.m_buttons[1]->m_hWnd}}));
  std::vector<bool> checked;
  for (CStockButtonBase* button : bar.m_buttons) checked.push_back(button->m_bChecked);
  EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
  // A COLORREF holds its bytes as blue, green, red from the high end, so 0x00FFFF is yellow, the
  // checked text colour.
  EXPECT_EQ(bar.m_buttons[1]->m_crText, 0x00FFFFu);

  // Clicked again it stays checked, though the button toggles itself on a click.
  Click(*bar.m_buttons[1]);
  EXPECT_TRUE(bar.m_buttons[1]->m_bChecked);
  Click(*bar.m_buttons[2]);
  EXPECT_FALSE(bar.m_buttons[1]->m_bChecked);
  EXPECT_EQ(bar.m_buttons[1]->m_crText, 0xFFFFFFu);
  EXPECT_TRUE(bar.m_buttons[2]->m_bChecked);
  // Drops the commands of the last two clicks, so that the empty log below speaks for the loop
  // alone.
  Commands();

  // Ids outside the buttons, and 14098 and 14099, go to the default handling.
  for (UINT id : {kRecallBarFirstButtonId + 3, 14098u, 14099u, 13024u}) {
    // With three buttons the ids end at the first plus 2, so the first plus 3 is just past the
    // end. A result of 0 means the bar did not claim the command.
    EXPECT_FALSE(bar.SendMessage(WM_COMMAND, id, 0)) << id;
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(PolicyBarTest, TheStrategyButtonHasItsColoursAndFaces) {
  CStockPolicyButton button;
  // A new button belongs to no strategy until the bar gives it an id.
  EXPECT_EQ(button.policyId, -1);
  EXPECT_TRUE(button.m_bToggleOnClick);
  EXPECT_EQ(button.m_crNormalText, 0xFFFFFFu);
  EXPECT_EQ(button.m_crText, 0xFFFFFFu);
  EXPECT_EQ(button.m_crHoverText, 0x0000FFu);
  EXPECT_EQ(button.m_crPressedText, 0xFF00FFu);
  EXPECT_EQ(button.m_crCheckedText, 0x00FFFFu);
  EXPECT_EQ(button.m_crNormalFace, 0x303030u);

  // Plain: light at the top to dark; checked or under the mouse: dark to light.
  const CRect rect(0, 0, 60, 18);
  // The columns are hover, checked, top colour and bottom colour.
  const std::tuple<bool, bool, COLORREF, COLORREF> table[] = {{false, false, 0xFF676C7B, 0xFF030708},
                                                      {true, false, 0xFF030708, 0xFF676C7B},
                                                      {false, true, 0xFF030708, 0xFF676C7B}};
  for (const auto& [hover, checked, top, bottom] : table) {
    button.m_bHover = hover;
    button.m_bChecked = checked;
    // A fresh recorder for each row keeps the count of one fill to that row; the button draws into
    // it without a window of its own.
    CRecordingDC dc;
    button.OnDrawBackground(&dc, rect);
    const std::vector<CDrawRecord> fills = dc.Find("FillPath");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, top);
    EXPECT_EQ(fills[0].color2, bottom);
  }
}

TEST_F(PolicyBarTest, TheStrategyBarShowsBlueLightAndTheStrategiesInCommonUse) {
  AddPolicy(13030, u"放量突破", true);
  AddPolicy(13031, u"不常用", false);
  AddPolicy(13032, u"均线多头", true);
  CStockPolicyBar bar;
  ASSERT_TRUE(bar.Create(&parent));
  bar.MoveWindow(0, 0, 600, 20);

  // Two of the three strategies added are in common use, and the blue light button comes before
  // them.
  ASSERT_EQ(bar.m_buttons.size(), 3u);
  std::vector<CXStringT> captions;
  std::vector<int> ids;
  for (size_t i = 0; i < bar.m_buttons.size(); ++i) {
    captions.push_back(bar.m_buttons[i]->m_strCaption);
    // The list holds base class pointers, and the strategy id belongs to the derived button.
    // Control ids run without gaps whatever the strategy ids are: 13032 sits on control 13027.
    ids.push_back(dynamic_cast<CStockPolicyButton*>(bar.m_buttons[i])->policyId);
    EXPECT_EQ(bar.m_buttons[i]->GetDlgCtrlID(), static_cast<int>(13025 + i));
  }
  EXPECT_EQ(captions, (std::vector<CXStringT>{u"  蓝光选股  ", u"  放量突破  ", u"  均线多头  "}));
  EXPECT_EQ(ids, (std::vector<int>{379, 13030, 13032}));
  EXPECT_EQ(bar.m_buttons[0]->m_crNormalText, 0x00FFFFu);
  EXPECT_EQ(bar.m_buttons[0]->m_crHoverText, 0xFFFF00u);
  EXPECT_EQ(CXStringT(bar.m_buttons[0]->m_font.m_LogFont.lfFaceName), u"楷体");
  EXPECT_EQ(CXStringT(bar.m_buttons[1]->m_font.m_LogFont.lfFaceName), u"宋体");
  EXPECT_EQ(bar.m_buttons[1]->m_font.m_LogFont.lfHeight, 12);

  // A click sends the index, then the strategy id, to the parent.
  Click(*bar.m_buttons[2]);
  // The handle is kept because the rebuild below replaces the buttons, after which the old one can
  // only be checked by its handle.
  const HWND third = bar.m_buttons[2]->m_hWnd;
  EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>>{{2, third}, {13032, third}}));

  // A library change rebuilds the row: the strategy left out loses its button.
  CPolicyLibraryMemoryDb::SetPolicyUserful(13030, false);
  // The message is sent directly, so the new row is in place when it returns; 1 means the bar
  // handled it.
  EXPECT_EQ(bar.SendMessage(StockMessage(SMT_UpdatePolicyLibChanged)), 1);
  ASSERT_EQ(bar.m_buttons.size(), 2u);
  EXPECT_EQ(bar.m_buttons[1]->m_strCaption, u"  均线多头  ");
  EXPECT_EQ(dynamic_cast<CStockPolicyButton*>(bar.m_buttons[1])->policyId, 13032);
  // This was the button of 13032, which stays in the row: the rebuild makes new buttons even for
  // strategies that remain, so no button pointer or handle may be kept across it.
  EXPECT_FALSE(::IsWindow(third));

  // Puts one button in its hover state for the picture, and the pending messages are handled
  // before it is rendered.
  bar.m_buttons[1]->SendMessage(WM_MOUSEHOVER);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(bar, "strategy_bar").empty());
}

}  // namespace policy_bar_test
