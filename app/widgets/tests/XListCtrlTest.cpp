// The list with per-row colours: the colours follow their rows through inserts and
// deletes, the list paints each row on its own background, and a selected row shows the
// selection instead.
#include <gtest/gtest.h>

#include "app/widgets/XListCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace xlistctrl_test {

class XListCtrlTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 120)));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 200, 120), &parent, 7));
    list.InsertColumn(0, u"字段", LVCFMT_CENTER, 200);
  }
  // The colour painted at a point of the list.
  COLORREF Painted(int x, int y) {
    list.Invalidate();
    vt::test::PumpPending();
    const QRgb pixel = vt::test::BackingImage(list).pixel(x, y);
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
  }
  CTestWnd parent;
  CXListCtrl list;
};

TEST_F(XListCtrlTest, RowColoursFollowTheirRowsThroughInsertsAndDeletes) {
  EXPECT_EQ(list.InsertItem(0, u"甲", 0x000000, 0x0000FF), 0);
  EXPECT_EQ(list.InsertItem(1, u"丙", 0xFFFFFF, 0x00FF00), 1);
  EXPECT_EQ(list.InsertItem(1, u"乙", 0x000000, 0xFF0000), 1);  // between the two
  EXPECT_EQ(list.GetItemBackColor(0), 0x0000FFu);
  EXPECT_EQ(list.GetItemBackColor(1), 0xFF0000u);
  EXPECT_EQ(list.GetItemBackColor(2), 0x00FF00u);
  EXPECT_EQ(list.GetItemTextColor(2), 0xFFFFFFu);
  ASSERT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemText(0, 0), CXStringT(u"乙"));
  EXPECT_EQ(list.GetItemBackColor(0), 0xFF0000u);
  ASSERT_TRUE(list.SetItemTextAndColor(1, u"丁", 0x123456));
  EXPECT_EQ(list.GetItemText(1, 0), CXStringT(u"丁"));
  EXPECT_EQ(list.GetItemTextColor(1), 0x000000u);  // the text becomes black
  EXPECT_EQ(list.GetItemBackColor(1), 0x123456u);
  EXPECT_FALSE(list.SetItemTextAndColor(5, u"无", 0));
  ASSERT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemBackColor(0), CLR_DEFAULT);
}

TEST_F(XListCtrlTest, EachRowIsPaintedOnItsColourUnlessSelected) {
  list.InsertItem(0, u"甲", 0x000000, 0x0000FF);
  EXPECT_EQ(Painted(3, 3), 0x0000FFu);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetFocus();
  EXPECT_NE(Painted(3, 3), 0x0000FFu);
}

}  // namespace xlistctrl_test
