// The owner-drawn radio buttons and check boxes: a radio group keeps one button checked
// (plain automatic radio buttons of the group included), clicks complete only when
// released inside, Space and double clicks, and a repaint of the mark alone.
#include <gtest/gtest.h>

#include "guicommon/dialogkit/MacButtons.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

constexpr DWORD kCentre = 0x300;  // BS_CENTER

// A panel that keeps the clicks its buttons report.
class CClickPanel : public CWnd {
 public:
  std::vector<std::pair<UINT, HWND>> clicks;  // control id, button handle

  bool Make(CWnd& parent) {
    return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 280), &parent, 50) != FALSE;
  }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) clicks.emplace_back(LOWORD(wParam), static_cast<HWND>(lParam));
    return TRUE;
  }
};

class MacButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(CRect(100, 100, 500, 400)));
    ASSERT_TRUE(panel.Make(host));
  }
  void TearDown() override { vt::test::PumpPending(); }

  static void Press(CWnd& wnd, CPoint at) { wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
  static void Move(CWnd& wnd, CPoint at) { wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
  static void Release(CWnd& wnd, CPoint at) { wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y)); }
  static void Click(CWnd& wnd) {
    Press(wnd, CPoint(5, 8));
    Release(wnd, CPoint(5, 8));
  }

  widget_test::CHostWnd host;
  CClickPanel panel;
};

TEST_F(MacButtonsTest, ARadioGroupKeepsOneButtonChecked) {
  CMacRadioButton radios[3];
  const char16_t* captions[3] = {u"日线", u"周线", u"月线"};
  for (int i = 0; i < 3; ++i) {
    const DWORD group = i == 0 ? WS_GROUP : 0;
    ASSERT_TRUE(radios[i].Create(captions[i], WS_CHILD | WS_VISIBLE | kCentre | BS_RADIOBUTTON | group,
                                 CRect(10, 10 + 24 * i, 130, 30 + 24 * i), &panel, 101 + i));
    EXPECT_EQ(radios[i].GetButtonStyle(), BS_OWNERDRAW);
  }
  CButton autoRadio;
  CButton plainRadio;
  CButton nextGroup;
  ASSERT_TRUE(autoRadio.Create(u"自动", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(10, 90, 130, 110), &panel, 104));
  ASSERT_TRUE(plainRadio.Create(u"普通", WS_VISIBLE | BS_RADIOBUTTON, CRect(10, 114, 130, 134), &panel, 105));
  ASSERT_TRUE(nextGroup.Create(u"下组", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 138, 130, 158), &panel,
                               106));
  autoRadio.SetCheck(BST_CHECKED);
  plainRadio.SetCheck(BST_CHECKED);
  nextGroup.SetCheck(BST_CHECKED);
  radios[0].SetCheck(TRUE);

  const auto checked = [&] {
    std::vector<int> on;
    for (int i = 0; i < 3; ++i) {
      if (radios[i].GetCheck()) on.push_back(i);
    }
    return on;
  };

  Click(radios[1]);
  EXPECT_EQ(checked(), std::vector<int>{1});
  EXPECT_EQ(autoRadio.GetCheck(), BST_UNCHECKED) << "an automatic radio button of the group is unchecked";
  EXPECT_EQ(plainRadio.GetCheck(), BST_CHECKED) << "a plain radio button is left alone";
  EXPECT_EQ(nextGroup.GetCheck(), BST_CHECKED) << "the next group is not touched";
  ASSERT_EQ(panel.clicks.size(), 1u);
  EXPECT_EQ(panel.clicks[0], std::make_pair(102u, radios[1].m_hWnd));
  EXPECT_EQ(radios[1].SendMessage(BM_GETCHECK), BST_CHECKED);

  // Clicking the checked one again keeps it checked.
  Click(radios[1]);
  EXPECT_EQ(checked(), std::vector<int>{1});

  // Arrow keys move the check along the group, wrapping round, and notify nobody.
  const auto arrow = [&](CMacRadioButton& from, UINT key) {
    MSG msg{from.m_hWnd, WM_KEYDOWN, key, 0, 0};
    from.PreTranslateMessage(&msg);
  };
  panel.clicks.clear();
  arrow(radios[1], VK_DOWN);
  EXPECT_EQ(checked(), std::vector<int>{2});
  arrow(radios[2], VK_UP);
  EXPECT_EQ(checked(), std::vector<int>{1});
  arrow(radios[1], VK_UP);
  EXPECT_EQ(checked(), std::vector<int>{0});
  // Before the first, the group wraps to the plain radio button, which takes no check:
  // the check stays where it is.
  arrow(radios[0], VK_LEFT);
  EXPECT_EQ(checked(), std::vector<int>{0});
  EXPECT_EQ(plainRadio.GetCheck(), BST_CHECKED);
  arrow(radios[0], VK_DOWN);
  arrow(radios[1], VK_DOWN);
  arrow(radios[2], VK_DOWN);  // on to the automatic radio button
  EXPECT_TRUE(checked().empty());
  EXPECT_EQ(autoRadio.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(panel.clicks.empty());

  // A group of one keeps its check.
  CMacRadioButton alone;
  ASSERT_TRUE(alone.Create(u"唯一", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_RADIOBUTTON, CRect(200, 10, 320, 30), &panel,
                           110));
  CButton after;
  ASSERT_TRUE(after.Create(u"x", WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON, CRect(200, 40, 320, 60), &panel, 111));
  alone.SetCheck(TRUE);
  arrow(alone, VK_RIGHT);
  EXPECT_TRUE(alone.GetCheck());

  vt::test::PumpPending();
  vt::test::RenderToPng(panel, "mac_radio_buttons");
}

TEST_F(MacButtonsTest, AClickCompletesOnlyWhenReleasedInside) {
  struct Case {
    const char* name;
    std::vector<CPoint> moves;  // while the button is held
    bool clicked;
  };
  const Case cases[] = {
      {"released inside", {}, true},
      {"released outside", {CPoint(300, 8)}, false},
      {"out and back in", {CPoint(300, 8), CPoint(20, 8)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMacRadioButton radio;
    CMacCheckBox box;
    ASSERT_TRUE(radio.Create(u"单选", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, CRect(10, 10, 130, 30), &panel, 1));
    ASSERT_TRUE(box.Create(u"复选", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 130, 60), &panel, 2));
    panel.clicks.clear();
    for (CButton* button : {static_cast<CButton*>(&radio), static_cast<CButton*>(&box)}) {
      Press(*button, CPoint(5, 8));
      for (const CPoint& p : c.moves) Move(*button, p);
      Release(*button, c.moves.empty() ? CPoint(5, 8) : c.moves.back());
    }
    EXPECT_EQ(radio.GetCheck(), c.clicked ? TRUE : FALSE);
    EXPECT_EQ(box.GetCheck(), c.clicked ? TRUE : FALSE);
    EXPECT_FALSE(radio.IsPressed());
    EXPECT_EQ(panel.clicks.size(), c.clicked ? 2u : 0u);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
}

TEST_F(MacButtonsTest, SpaceAndDoubleClicks) {
  CMacRadioButton radio;
  CMacCheckBox box;
  ASSERT_TRUE(radio.Create(u"单选", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, CRect(10, 10, 130, 30), &panel, 1));
  ASSERT_TRUE(box.Create(u"复选", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_LEFTTEXT, CRect(10, 40, 130, 60), &panel,
                         2));

  // Space on a radio button only flashes the pressed look.
  radio.SendMessage(WM_KEYDOWN, VK_SPACE);
  EXPECT_TRUE(radio.IsPressed());
  radio.SendMessage(WM_KEYUP, VK_SPACE);
  EXPECT_FALSE(radio.IsPressed());
  EXPECT_FALSE(radio.GetCheck());
  // On a check box it inverts the check, without a notification.
  box.SendMessage(WM_KEYDOWN, VK_SPACE);
  EXPECT_TRUE(box.IsPressed());
  box.SendMessage(WM_KEYUP, VK_SPACE);
  EXPECT_TRUE(box.GetCheck());
  EXPECT_TRUE(panel.clicks.empty());

  // A double click is a second button-down: two inversions, two notifications.
  Press(box, CPoint(5, 8));
  Release(box, CPoint(5, 8));
  box.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 8));
  Release(box, CPoint(5, 8));
  EXPECT_TRUE(box.GetCheck());
  EXPECT_EQ(panel.clicks.size(), 2u);

  box.SetTextColor(0xC0C0C0);
  box.SetCaptionFont(u"宋体", 12, 6);
  EXPECT_EQ(box.GetCaptionFont()->m_LogFont.lfHeight, 12);
  vt::test::PumpPending();
  vt::test::RenderToPng(panel, "mac_check_box");
}

TEST_F(MacButtonsTest, RepaintingTheMarkAloneLeavesTheCaption) {
  CMacRadioButton radio;
  ASSERT_TRUE(radio.Create(u"单选", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, CRect(10, 10, 130, 30), &panel, 1));
  vt::test::PumpPending();
  CWindowDrawRecorder recorder(radio);
  radio.SetCheck(TRUE);
  radio.UpdateWindow();
  EXPECT_FALSE(recorder.Records().empty()) << "the mark was repainted";
  EXPECT_TRUE(recorder.Find("DrawText").empty());
  // The mark's square, vertically centred at the left edge.
  const QImage image = vt::test::BackingImage(radio);
  EXPECT_NE(image.pixelColor(6, 10), image.pixelColor(60, 2));

  recorder.Clear();
  radio.Invalidate();
  radio.UpdateWindow();
  EXPECT_EQ(recorder.Find("DrawText").size(), 1u);
}

}  // namespace
