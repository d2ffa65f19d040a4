// The status bar: panes by id, their layout and windows, drawing, tips and hit testing.
#include <QColor>

#include "platform/qt/frame/StatusBar.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::BackingImage;
using vt::test::PumpUntil;
using vt::test::SendMouse;

class StatusBarTest : public QtTest {};

// A frame that keeps one status bar along its bottom edge.
class CBarFrame : public CTestWnd {
 public:
  CXTPStatusBar* bar = nullptr;
  // The base class handles the new size first, then the bars are laid out again. This is how a
  // MoveWindow on the frame reaches the panes without a further call from the test.
  void OnSize(UINT type, int cx, int cy) override {
    CTestWnd::OnSize(type, cx, cy);
    RepositionControlBars(*this, nullptr);
  }
};

std::vector<UINT> Ids(const CXTPStatusBar& bar) {
  std::vector<UINT> ids;
  for (int i = 0; i < bar.GetPaneCount(); ++i) ids.push_back(bar.GetItemID(i));
  return ids;
}

TEST_F(StatusBarTest, PanesTakeTheirResourceTextsAndAreFoundByIdAsTheyAreInserted) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 600, 200), 0, nullptr, WS_THICKFRAME));
  CXTPStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT first[] = {132};
  ASSERT_TRUE(bar.SetIndicators(first, 1));
  // The main frame's order of insertions: at positions 0 and 1, then three before the last.
  ASSERT_NE(bar.AddIndicator(137, 0), nullptr);
  ASSERT_NE(bar.AddIndicator(131, 1), nullptr);
  // The position is worked out anew for each id, so they line up ahead of 132: from 137, 131, 132,
  // the id 140 goes in at 2, 105 at 3 and 104 at 4.
  for (UINT id : {140u, 105u, 104u}) ASSERT_NE(bar.AddIndicator(id, bar.GetPaneCount() - 1), nullptr);
  EXPECT_EQ(Ids(bar), (std::vector<UINT>{137, 131, 140, 105, 104, 132}));
  EXPECT_EQ(bar.AddIndicator(105), nullptr);  // an id already in use
  EXPECT_EQ(bar.CommandToIndex(104), 4);
  EXPECT_EQ(bar.CommandToIndex(999), -1);
  EXPECT_EQ(bar.GetPaneText(0), u"logo");
  EXPECT_EQ(bar.FindPane(140)->GetCaption(), u"进度条");
  EXPECT_EQ(bar.GetPaneText(5), u"");  // no resource text

  const UINT second[] = {133, 101, 133, 134};
  // Replaces the earlier panes altogether. Four ids give three panes, so the count passed in is
  // not the number of panes afterwards, and index 7 is out of range below.
  ASSERT_TRUE(bar.SetIndicators(second, 4));
  EXPECT_EQ(Ids(bar), (std::vector<UINT>{133, 101, 134}));  // a repeated id makes one pane
  EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(133)), u"沪");
  EXPECT_TRUE(bar.SetPaneText(1, u"3000.00"));
  EXPECT_FALSE(bar.SetPaneText(7, u"x"));
  EXPECT_EQ(bar.GetPaneText(1), u"3000.00");
}

TEST_F(StatusBarTest, FixedStretchAndHiddenPanesShareTheBarAndPaneWindowsFollowTheirPanes) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 600, 200)));
  CXTPStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {137, 131, 140, 132};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  bar.SetPaneInfo(0, 137, SBPS_POPOUT, 100);
  bar.SetPaneInfo(1, 131, SBPS_STRETCH, 0);
  bar.SetPaneInfo(2, 140, SBPS_NOBORDERS, 200);
  // The three fixed panes take 100 + 200 + 70 = 370, and the stretch pane gets the rest of the
  // client width. Its own width of 0 plays no part in the sums below.
  bar.SetPaneInfo(3, 132, SBPS_NORMAL, 70);
  CTestWnd progress;
  // Made empty and as a child of the bar, so any size it has later comes from its pane.
  ASSERT_TRUE(progress.Make(&bar, CRect(0, 0, 0, 0)));
  ASSERT_TRUE(bar.AddControl(&progress, 140));
  EXPECT_FALSE(bar.AddControl(&progress, 999));
  // Needed here because the frame got its size before the bar existed, so its OnSize could not
  // have placed the bar.
  RepositionControlBars(frame, nullptr);

  CRect client;
  frame.GetClientRect(&client);
  CRect barRect;
  bar.GetWindowRect(&barRect);
  frame.ScreenToClient(&barRect);
  EXPECT_EQ(barRect.bottom, client.bottom);
  EXPECT_EQ(barRect.Width(), client.Width());

  // Both lambdas fetch the rectangles anew at each call, since the layout changes under them. The
  // window's rectangle is converted from the screen to the bar's client area, the coordinates the
  // pane rectangles use.
  auto paneRect = [&](UINT id) {
    CRect rect;
    bar.GetItemRect(bar.CommandToIndex(id), &rect);
    return rect;
  };
  auto controlRect = [&] {
    CRect rect;
    progress.GetWindowRect(&rect);
    bar.ScreenToClient(&rect);
    return rect;
  };
  EXPECT_EQ(paneRect(137).Width(), 100);
  EXPECT_EQ(paneRect(131).Width(), client.Width() - 370);
  EXPECT_EQ(paneRect(132).right, client.Width());
  EXPECT_EQ(controlRect(), paneRect(140));  // no borders: the whole pane

  // Narrower: the stretch pane gives way and the window moves with its pane.
  frame.MoveWindow(0, 0, 500, 200);
  frame.GetClientRect(&client);
  EXPECT_EQ(paneRect(131).Width(), client.Width() - 370);
  EXPECT_EQ(controlRect(), paneRect(140));
  EXPECT_EQ(paneRect(140).left, 100 + client.Width() - 370);

  // A hidden pane takes no room and hides its window; shown again, both come back.
  bar.FindPane(140)->SetVisible(false);
  EXPECT_TRUE(paneRect(140).IsRectEmpty());
  // With the 200 of the hidden pane given back, the fixed panes take 370 - 200 = 170.
  EXPECT_EQ(paneRect(131).Width(), client.Width() - 170);
  EXPECT_FALSE(progress.IsWindowVisible());
  bar.FindPane(140)->SetVisible(true);
  EXPECT_TRUE(progress.IsWindowVisible());
  EXPECT_EQ(controlRect(), paneRect(140));
}

TEST_F(StatusBarTest, PanesDrawInTheirColoursWithTheirIconsAndShowTheirTips) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 400, 100)));
  CXTPStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {105, 133};
  ASSERT_TRUE(bar.SetIndicators(ids, 2));
  RepositionControlBars(frame, nullptr);
  // The icon is filed under 175, and the pane refers to it by that same number through
  // SetIconIndex.
  bar.GetImageManager()->SetIcon(::LoadIcon(128, 16, 16), 175);
  CXTPStatusBarPane* button = bar.FindPane(105);
  button->SetIconIndex(175);
  button->SetWidth(23);
  button->SetTooltip(u"弹出消息");
  CXTPStatusBarPane* label = bar.FindPane(133);
  label->SetBackgroundColor(RGB(0, 0, 0));
  label->SetTextColor(RGB(255, 255, 0));
  bar.UpdateWindow();

  CRect labelRect;
  bar.GetItemRect(1, &labelRect);
  const QImage image = BackingImage(bar);
  // Taken 3 pixels in from the right edge and the top, to meet the pane's background and not its
  // text.
  EXPECT_EQ(QColor(image.pixel(labelRect.right - 3, labelRect.top + 3)), QColor(0, 0, 0));
  CRect buttonRect;
  bar.GetItemRect(0, &buttonRect);
  EXPECT_EQ(buttonRect.Width(), 23);
  // 11 is the middle of the 23 pixel pane. The system colour is packed with red in the lowest
  // byte, hence the shifts by 8 and 16 to unpack it for QColor.
  EXPECT_NE(QColor(image.pixel(buttonRect.left + 11, buttonRect.CenterPoint().y)),
            QColor(::GetSysColor(COLOR_3DFACE) & 0xFF, (::GetSysColor(COLOR_3DFACE) >> 8) & 0xFF,
                   (::GetSysColor(COLOR_3DFACE) >> 16) & 0xFF));  // the icon is there

  CToolTipCtrl* tips = bar.GetToolTips();
  // No delay before the tip, but it still appears through the event loop, so the test pumps until
  // there is a text.
  tips->SetDelayTime(TTDT_INITIAL, 0);
  SendMouse(bar, QEvent::MouseMove, buttonRect.CenterPoint());
  ASSERT_TRUE(PumpUntil([&] { return !tips->GetShownText().empty(); }));
  EXPECT_EQ(tips->GetShownText(), u"弹出消息");
}

// What a subclass does with a double click: finds the pane under the point.
class CDblClkBar : public CXTPStatusBar {
 public:
  std::vector<UINT> hits;

 protected:
  // The base class sees the click first. A point that is over no pane is recorded as 0, so the
  // list keeps one entry for each double click.
  void OnLButtonDblClk(UINT flags, CPoint point) override {
    CXTPStatusBar::OnLButtonDblClk(flags, point);
    CXTPStatusBarPane* pane = HitTest(point);
    hits.push_back(pane != nullptr ? pane->GetID() : 0);
  }
};

TEST_F(StatusBarTest, ADoubleClickFindsThePaneUnderThePoint) {
  CBarFrame frame;
  ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 400, 100)));
  CDblClkBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {133, 101, 134};
  ASSERT_TRUE(bar.SetIndicators(ids, 3));
  for (int i = 0; i < 3; ++i) bar.SetPaneWidth(i, 60);
  RepositionControlBars(frame, nullptr);
  // Three panes of 60 cover 0 to 180, so 10, 70 and 130 fall into them in turn, while 300 is on
  // the bar but past the last pane and gives 0.
  for (int x : {10, 70, 130, 300}) {
    SendMouse(bar, QEvent::MouseButtonDblClick, CPoint(x, 10), Qt::LeftButton, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, CPoint(x, 10), Qt::LeftButton, Qt::NoButton);
  }
  EXPECT_EQ(bar.hits, (std::vector<UINT>{133, 101, 134, 0}));
}

}  // namespace
