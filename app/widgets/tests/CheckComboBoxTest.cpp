// The check combo box: item data is the check state, a click in the dropped list toggles
// the item and leaves the list open, and the field lists the checked items.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include "app/widgets/CheckComboBox.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/detail/NativeBridge.h"

namespace {

// Builds a real combo with four items inside a host window and drives it two ways: through the
// control's own calls, and through mouse events sent to the Qt list view behind it. Each test
// starts with nothing checked.
class CheckComboBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(m_host.Make(CRect(100, 100, 400, 400)));
    ASSERT_TRUE(m_combo.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 300), &m_host, 386));
    for (const char16_t* period : {u"分笔", u"分时图", u"1分钟", u"日线"}) m_combo.AddString(period);
  }
  void TearDown() override {
    m_combo.ShowDropDown(FALSE);
    m_host.DestroyWindow();
    vt::test::PumpPending();
  }
  QAbstractItemView* List() { return qobject_cast<QComboBox*>(qtlayer::NativeWidgetOf(m_combo.m_hWnd))->view(); }
  void ClickItem(int item) {
    QWidget* surface = List()->viewport();
    // visualRect answers in viewport coordinates, so the events must go to the viewport and not to
    // the view itself.
    const QPoint at = List()->visualRect(List()->model()->index(item, 0)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // Qt reports the buttons still down after the event, so a release of the only button carries
      // none.
      const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      QMouseEvent event(type, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(surface, &event);
    }
  }

  widget_test::CHostWnd m_host;
  CCheckComboBox m_combo;
};

TEST_F(CheckComboBoxTest, AClickTogglesTheItemAndTheListStaysOpen) {
  EXPECT_EQ(m_combo.SetCheck(3, TRUE), 3);
  // Four items give indexes 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(m_combo.SetCheck(4, TRUE), static_cast<int>(CB_ERR));
  EXPECT_EQ(m_combo.GetItemData(3), 1u) << "the check state is the item data";
  // Goes round SetCheck to show that GetCheck reads the item data itself.
  m_combo.SetItemData(1, 1);
  EXPECT_TRUE(m_combo.GetCheck(1));
  // Item 3 was checked before item 1, yet the text follows list order.
  EXPECT_EQ(m_combo.GetCheckedText(), CXStringT(u"分时图,日线"));

  m_combo.ShowDropDown();
  ASSERT_TRUE(m_combo.GetDroppedState());
  ClickItem(0);
  // Items 1 and 3 were checked, so these clicks leave 0 and 1.
  ClickItem(3);
  EXPECT_TRUE(m_combo.GetDroppedState());
  EXPECT_TRUE(m_combo.GetCheck(0));
  EXPECT_FALSE(m_combo.GetCheck(3));
  EXPECT_EQ(m_combo.GetCurSel(), -1) << "toggling picks nothing";
  vt::test::RenderToPng(*List()->window(), "check_combo_list");
  ClickItem(0);
  EXPECT_FALSE(m_combo.GetCheck(0));
  EXPECT_EQ(m_combo.GetCheckedText(), CXStringT(u"分时图"));
  m_combo.ShowDropDown(FALSE);
  vt::test::RenderToPng(m_host, "check_combo_field");
}

}  // namespace
