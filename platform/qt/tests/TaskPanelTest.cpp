// The task panel: groups and link items, the toolbox behaviour's one open group, the click
// and right-click notifications, removing entries, and scrolling a long folder into view.
#include "platform/qt/gdi/Image.h"
#include "platform/qt/taskpanel/TaskPanel.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::SendMouse;

class TaskPanelTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(host.Make(nullptr, CRect(0, 0, 260, 360)));
    ASSERT_TRUE(panel.Create(WS_VISIBLE, CRect(0, 0, 260, 360), &host, 99));
    panel.SetBehaviour(xtpTaskPanelBehaviourToolbox);
    panel.SetIconSize(CSize(32, 32));
    panel.SetImage(0, ::LoadIcon(128, 32, 32));
    for (int g = 0; g < 2; ++g) {
      CXTPTaskPanelGroup* group = panel.AddGroup(g);
      group->SetCaption(g == 0 ? u"银行" : u"科技");
      for (int i = 0; i < 2; ++i) group->AddLinkItem(1000 * (g + 1) + i, 0)->SetCaption(u"股票" + CXStringT(1, u'A' + i));
    }
    panel.GetAt(0)->SetExpanded(true);
  }
  std::vector<std::pair<WPARAM, CXTPTaskPanelItem*>> Notices() const {
    std::vector<std::pair<WPARAM, CXTPTaskPanelItem*>> out;
    for (const LoggedMessage& m : host.Of(XTPWM_TASKPANEL_NOTIFY)) {
      out.emplace_back(m.wParam, reinterpret_cast<CXTPTaskPanelItem*>(m.lParam));
    }
    return out;
  }
  void Press(Qt::MouseButton button, CPoint at) {
    SendMouse(panel, QEvent::MouseButtonPress, at, button, button);
    SendMouse(panel, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }

  CTestWnd host;
  CXTPTaskPanel panel;
};

TEST_F(TaskPanelTest, TheToolboxKeepsOneGroupOpenAndItIsTheActiveOne) {
  CXTPTaskPanelGroup* banks = panel.GetAt(0);
  CXTPTaskPanelGroup* tech = panel.GetAt(1);
  EXPECT_EQ(panel.FindGroup(1), tech);
  EXPECT_EQ(tech->FindItem(2001)->GetCaption(), CXStringT(u"股票B"));
  EXPECT_EQ(tech->FindItem(2001)->GetItemGroup(), tech);
  EXPECT_TRUE(banks->IsExpanded());
  EXPECT_EQ(panel.GetActiveGroup(), banks);
  // The items of the open group lie under its band at the icon size; a closed group's have
  // no place.
  EXPECT_EQ(banks->GetItemAt(0)->GetRect().top, banks->GetRect().bottom);
  EXPECT_EQ(banks->GetItemAt(0)->GetRect().Height(), 32 + CXTPTaskPanel::kItemPadding);
  EXPECT_TRUE(tech->GetItemAt(0)->GetRect().IsRectEmpty());

  // A click on the other band opens it and closes the first; closing the open one alone
  // does nothing.
  Press(Qt::LeftButton, tech->GetRect().CenterPoint());
  EXPECT_TRUE(tech->IsExpanded());
  EXPECT_FALSE(banks->IsExpanded());
  EXPECT_EQ(panel.GetActiveGroup(), tech);
  tech->SetExpanded(false);
  EXPECT_TRUE(tech->IsExpanded());
  EXPECT_TRUE(Notices().empty());  // opening a group is no click on an entry

  // Outside the toolbox, groups open and close each on their own.
  panel.SetBehaviour(xtpTaskPanelBehaviourExplorer);
  banks->SetExpanded(true);
  EXPECT_TRUE(banks->IsExpanded() && tech->IsExpanded());
  vt::test::RenderToPng(host, "task_panel");
}

TEST_F(TaskPanelTest, ClicksOnItemsAndRightClicksOnAnyEntryAreToldAndEntriesCanBeRemoved) {
  CXTPTaskPanelGroup* banks = panel.GetAt(0);
  CXTPTaskPanelGroupItem* second = banks->GetItemAt(1);
  Press(Qt::LeftButton, second->GetRect().CenterPoint());
  Press(Qt::RightButton, banks->GetItemAt(0)->GetRect().CenterPoint());
  Press(Qt::RightButton, panel.GetAt(1)->GetRect().CenterPoint());
  Press(Qt::LeftButton, CPoint(130, 350));  // below every entry
  const std::vector<std::pair<WPARAM, CXTPTaskPanelItem*>> expected = {
      {XTP_TPN_CLICK, second}, {XTP_TPN_RCLICK, banks->GetItemAt(0)}, {XTP_TPN_RCLICK, panel.GetAt(1)}};
  EXPECT_EQ(Notices(), expected);

  // A removed item leaves its group and its place; the one after it moves up.
  const CRect place = banks->GetItemAt(0)->GetRect();
  banks->GetItemAt(0)->Remove();
  ASSERT_EQ(banks->GetItemCount(), 1);
  EXPECT_EQ(banks->GetItemAt(0), second);
  EXPECT_EQ(second->GetRect(), place);
  EXPECT_EQ(banks->FindItem(1000), nullptr);
  // A removed group takes its items with it.
  panel.GetAt(1)->Remove();
  EXPECT_EQ(panel.GetGroupCount(), 1);
  EXPECT_EQ(panel.HitTest(CPoint(130, 350)), nullptr);
  banks->Remove();
  EXPECT_EQ(panel.GetActiveGroup(), nullptr);
}

TEST_F(TaskPanelTest, AFolderTallerThanThePanelScrollsWithItsBarAndTheWheel) {
  CXTPTaskPanelGroup* banks = panel.GetAt(0);
  CXTPTaskPanelGroup* tech = panel.GetAt(1);
  for (int i = 2; i < 20; ++i) banks->AddLinkItem(1000 + i, 0)->SetCaption(u"股票" + CXStringT(1, u'A' + i));
  CRect client;
  panel.GetClientRect(&client);
  ASSERT_GT(panel.GetContentHeight(), client.Height());
  // The bar shows, ranging over the whole content one panel at a time.
  EXPECT_NE(panel.GetStyle() & WS_VSCROLL, 0u);
  SCROLLINFO info;
  ASSERT_TRUE(panel.GetScrollInfo(SB_VERT, &info, SIF_ALL));
  EXPECT_EQ(info.nMax + 1, panel.GetContentHeight());
  EXPECT_EQ(static_cast<int>(info.nPage), client.Height());
  CXTPTaskPanelGroupItem* last = banks->GetItemAt(19);
  EXPECT_GT(last->GetRect().top, client.bottom);

  // Three wheel notches down move the content by nine item rows; one notch up by three.
  const int row = last->GetRect().Height();
  vt::test::SendWheel(panel, client.CenterPoint(), -3 * WHEEL_DELTA);
  EXPECT_EQ(panel.GetScrollOffset(), 9 * row);
  EXPECT_EQ(panel.GetScrollPos(SB_VERT), 9 * row);
  vt::test::SendWheel(panel, client.CenterPoint(), WHEEL_DELTA);
  EXPECT_EQ(panel.GetScrollOffset(), 6 * row);

  // The bar's bottom brings the last stock and the next folder's band into view, and both
  // answer clicks where they are drawn.
  panel.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(panel.GetScrollOffset(), panel.GetContentHeight() - client.Height());
  EXPECT_GE(last->GetRect().top, client.top);
  EXPECT_LE(tech->GetRect().bottom, client.bottom);
  Press(Qt::LeftButton, last->GetRect().CenterPoint());
  const std::vector<std::pair<WPARAM, CXTPTaskPanelItem*>> expected = {{XTP_TPN_CLICK, last}};
  EXPECT_EQ(Notices(), expected);
  vt::test::RenderToPng(host, "task_panel_scrolled");
  // The tech folder opened in its place: short again, so the bar goes and the top returns.
  Press(Qt::LeftButton, tech->GetRect().CenterPoint());
  EXPECT_TRUE(tech->IsExpanded());
  EXPECT_EQ(panel.GetScrollOffset(), 0);
  EXPECT_EQ(panel.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(banks->GetRect().top, client.top + CXTPTaskPanel::kItemPadding);
}

}  // namespace
