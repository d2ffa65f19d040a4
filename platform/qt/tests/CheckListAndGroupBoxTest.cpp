// The list view's check boxes (LVS_EX_CHECKBOXES): drawn before the first column's text,
// toggled by a click on the box or the space bar, and left alone by a click on the text.
// A group box takes its background from its parent, as a label does.
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::Click;
using vt::test::SendKey;

class ListCheckBoxesTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 300, 200)));
    ASSERT_TRUE(m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 300, 200), &m_parent, 9));
    m_list.InsertColumn(0, u"分类", LVCFMT_LEFT, 200);
    for (int i = 0; i < 3; ++i) m_list.InsertItem(i, u"上证A股 [12]");
  }
  CPoint BoxCentre(int item) const {
    CRect row;
    m_list.GetItemRect(item, &row, LVIR_BOUNDS);
    return CPoint(row.left + 6 + 6, row.CenterPoint().y);
  }

  vt::test::FixedFontMetricsScope m_fixed;
  CTestWnd m_parent;
  CListCtrl m_list;
};

TEST_F(ListCheckBoxesTest, TheBoxTogglesWithAClickOrSpaceAndIsDrawnOnlyWithTheStyle) {
  // Without the style a click on the box place only selects.
  Click(m_list, BoxCentre(0));
  EXPECT_FALSE(m_list.GetCheck(0));
  const QImage plain = vt::test::BackingImage(m_list);

  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  Click(m_list, BoxCentre(1));
  EXPECT_TRUE(m_list.GetCheck(1));
  Click(m_list, BoxCentre(1));
  EXPECT_FALSE(m_list.GetCheck(1));
  // The text is no box.
  CRect row;
  m_list.GetItemRect(2, &row, LVIR_BOUNDS);
  Click(m_list, CPoint(row.left + 80, row.CenterPoint().y));
  EXPECT_FALSE(m_list.GetCheck(2));
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 2);
  SendKey(m_list, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(m_list.GetCheck(2));

  // The box's frame and the tick of the checked row are drawn.
  m_list.Invalidate();
  m_list.UpdateWindow();
  const QImage image = vt::test::BackingImage(m_list);
  CRect first;
  m_list.GetItemRect(0, &first, LVIR_BOUNDS);
  const int top = first.top + (first.Height() - 13) / 2;
  EXPECT_NE(image.pixel(6, top + 6), plain.pixel(6, top + 6)) << "the box's left edge";
  CRect third;
  m_list.GetItemRect(2, &third, LVIR_BOUNDS);
  const int thirdTop = third.top + (third.Height() - 13) / 2;
  int dark = 0;
  for (int y = thirdTop + 2; y < thirdTop + 11; ++y) {
    for (int x = 6 + 2; x < 6 + 11; ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 5) << "the tick";
}

// A parent that gives its children a grey background.
class CGreyParent : public CTestWnd {
 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT) override {
    dc->SetTextColor(RGB(0, 0, 255));
    return static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
  }
};

TEST_F(ListCheckBoxesTest, AGroupBoxIsFilledWithItsParentsBrush) {
  CButton plain;
  ASSERT_TRUE(plain.Create(u"范围", WS_VISIBLE | BS_GROUPBOX, CRect(0, 0, 100, 60), &m_parent, 3));
  CGreyParent grey;
  ASSERT_TRUE(grey.Make(nullptr, CRect(0, 0, 200, 100)));
  CButton group;
  ASSERT_TRUE(group.Create(u"范围", WS_VISIBLE | BS_GROUPBOX, CRect(0, 0, 100, 60), &grey, 4));
  plain.UpdateWindow();
  group.UpdateWindow();
  EXPECT_EQ(vt::test::BackingImage(plain).pixel(50, 30), QColor::fromRgb(GetSysColor(COLOR_BTNFACE) & 0xFF,
                                                                          (GetSysColor(COLOR_BTNFACE) >> 8) & 0xFF,
                                                                          (GetSysColor(COLOR_BTNFACE) >> 16) & 0xFF)
                                                                 .rgb());
  EXPECT_EQ(vt::test::BackingImage(group).pixel(50, 30), qRgb(192, 192, 192));
}

}  // namespace
