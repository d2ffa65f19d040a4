// Sheet tabs in the light look: the tab outline closes on the tab's origin, the tab is as
// long as its caption and one and a half heights, and the current tab shows its pink face.
#include <gtest/gtest.h>

#include <QImage>

#include "app/shell/base/SheetTabCtrl.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

class SheetTabCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }
};

TEST_F(SheetTabCtrlTest, OutlineRunsFromTheRightSlopeBackToTheOrigin) {
  CVisualStudio2005TabPaintManager theme(RGB(240, 240, 240), RGB(240, 120, 240));
  theme.m_nTabHeight = 20;
  POINT corners[8];
  theme.TabOutline(CPoint(10, 0), CSize(30, 12), corners);
  // Text box: left 14, width 46 (right 60), top (20 - 12) / 2 - 1 = 3, height 16 (bottom 19); e = 8.
  EXPECT_EQ(corners[0].x, 64);
  EXPECT_EQ(corners[0].y, 18);
  EXPECT_EQ(corners[3].y, 3);   // the top edge is the text box's top
  EXPECT_EQ(corners[3].x - corners[4].x, 30);
  EXPECT_EQ(corners[7].x, 10);  // back at the origin, on the box's bottom
  EXPECT_EQ(corners[7].y, 19);
}

TEST_F(SheetTabCtrlTest, TabsRenderInTheLightLook) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 60), nullptr, 0));
  CVisualStudio2005TabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 320, 24), &parent, 10));
  auto* theme = dynamic_cast<CVisualStudio2005TabPaintManager*>(tabs.GetTheme());
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->m_clrSelectedBack, RGB(240, 120, 240));
  tabs.InsertItem(0, u"交易明细");
  tabs.InsertItem(1, u"统计");
  tabs.InsertItem(2, u"资金曲线");
  tabs.SetCurSel(1);
  CClientDC dc(&tabs);
  CFont* old = dc.SelectObject(theme->m_pNormalFont);
  EXPECT_EQ(tabs.GetTabWidth(1), dc.GetTextExtent(u"统计").cx + theme->m_nTabHeight * 3 / 2);
  dc.SelectObject(old);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(parent, "sheet_tabs_light_look").empty());
  CRect current;
  ASSERT_TRUE(tabs.GetItemRect(1, &current));
  const QImage image = vt::test::ScreenImage(tabs);
  bool pink = false;
  for (int x = current.left; x < current.right && !pink; ++x) {
    for (int y = current.top; y < current.bottom && !pink; ++y) pink = (image.pixel(x, y) & 0xFFFFFF) == 0xF078F0;
  }
  EXPECT_TRUE(pink);
  parent.DestroyWindow();
}

}  // namespace
