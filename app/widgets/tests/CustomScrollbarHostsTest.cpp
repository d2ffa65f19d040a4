// Custom bars on a rich edit: the host's layout by the control's bars, the bars driving
// the control, following the control's own scrolling, and the text format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <chrono>

#include "app/widgets/CustomScrollbarHosts.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

using CRichHost = CRichEditCtrlWithCustomScrollbarTemplate<CStockRichEditCtrl>;

class CustomScrollbarHostTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }

  void Make(CRichHost& rich, const CXStringT& text) {
    ASSERT_TRUE(window.Make(CRect(0, 0, 300, 200)));
    ASSERT_TRUE(rich.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200),
                              &window, 5));
    // Owners replace the text through the selection.
    rich.m_wndCtrl.SetSel(0, -1);
    rich.m_wndCtrl.ReplaceSel(text.c_str());
    vt::test::PumpPending();
    rich.RecalcLayout();
    rich.SyncScrollbars();
  }
  static CRect PlaceOf(CWnd& child, CWnd& parent) {
    CRect rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
  }
  QTextEdit* Edit(CRichHost& rich) { return qobject_cast<QTextEdit*>(qtlayer::NativeWidgetOf(rich.m_wndCtrl.m_hWnd)); }
  static CXStringT LongText() {
    CXStringT text;
    for (int i = 0; i < 80; ++i) text += u"第一行文字 line of text\r\n";
    return text;
  }

  widget_test::CHostWnd window;
};

TEST_F(CustomScrollbarHostTest, OnlyAVerticalBarTakesTheRightOrLeftSide) {
  CRichHost rich;
  Make(rich, LongText());
  ASSERT_NE(rich.m_wndCtrl.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(rich.m_wndCtrl.GetStyle() & WS_HSCROLL, 0u);
  EXPECT_EQ(PlaceOf(rich.m_wndCtrl, rich), CRect(0, 0, 285, 200));
  EXPECT_EQ(PlaceOf(rich.m_wndVScroll, rich), CRect(285, 0, 300, 200));
  EXPECT_TRUE(PlaceOf(rich.m_wndHScroll, rich).IsRectEmpty());
  // The native bar is out of sight: the control's client area is its whole window.
  CRect client;
  rich.m_wndCtrl.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 285);
  // The bar mirrors the control.
  SCROLLINFO inner, bar;
  rich.m_wndCtrl.GetScrollInfo(SB_VERT, &inner);
  rich.m_wndVScroll.GetScrollInfo(&bar);
  EXPECT_GT(inner.nMax, static_cast<int>(inner.nPage));
  EXPECT_EQ(bar.nMax, inner.nMax);
  EXPECT_EQ(bar.nPage, inner.nPage);

  rich.m_wndCtrl.ModifyStyleEx(0, WS_EX_LEFTSCROLLBAR);
  rich.RecalcLayout();
  EXPECT_EQ(PlaceOf(rich.m_wndCtrl, rich), CRect(15, 0, 300, 200));
  EXPECT_EQ(PlaceOf(rich.m_wndVScroll, rich), CRect(0, 0, 15, 185));
}

TEST_F(CustomScrollbarHostTest, ShortTextHasNoBarAndTheControlTakesAll) {
  CRichHost rich;
  Make(rich, u"一行");
  EXPECT_EQ(rich.m_wndCtrl.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(PlaceOf(rich.m_wndCtrl, rich), CRect(0, 0, 300, 200));
  EXPECT_TRUE(PlaceOf(rich.m_wndVScroll, rich).IsRectEmpty());
}

TEST_F(CustomScrollbarHostTest, BarScrollsTheControlAndFollowsItsKeyboardScrolling) {
  CRichHost rich;
  Make(rich, LongText());
  QTextEdit* edit = Edit(rich);
  ASSERT_NE(edit, nullptr);
  // The replaced text left the control at its end; a click above the thumb pages it up.
  const int end = edit->verticalScrollBar()->value();
  ASSERT_GT(end, 0);
  vt::test::Click(rich.m_wndVScroll, CPoint(7, 20));
  EXPECT_LT(edit->verticalScrollBar()->value(), end);
  EXPECT_EQ(rich.m_wndVScroll.GetScrollPos(), edit->verticalScrollBar()->value());
  edit->verticalScrollBar()->setValue(0);
  rich.SyncScrollbars();
  vt::test::Click(rich.m_wndVScroll, CPoint(7, 195));  // down arrow
  EXPECT_GT(edit->verticalScrollBar()->value(), 0);
  EXPECT_EQ(rich.m_wndVScroll.GetScrollPos(), edit->verticalScrollBar()->value());

  // Keys scroll the control by itself; the bar catches up on the host's next look.
  const int before = rich.m_wndVScroll.GetScrollPos();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(edit, &press);
  ASSERT_GT(edit->verticalScrollBar()->value(), before);
  EXPECT_TRUE(vt::test::PumpUntil([&] { return rich.m_wndVScroll.GetScrollPos() == edit->verticalScrollBar()->value(); }));
}

TEST_F(CustomScrollbarHostTest, ReplacedTextTakesTheBoldSwitchAndTheColour) {
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold);
    CRichHost rich;
    rich.m_bBold = bold;
    rich.m_crText = 0xC0C0C0;
    Make(rich, u"涨停");
    QTextEdit* edit = Edit(rich);
    ASSERT_NE(edit, nullptr);
    QTextCursor cursor(edit->document());
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight() >= QFont::Bold, bold);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_TRUE(edit->isReadOnly());
    rich.DestroyWindow();
    window.DestroyWindow();
  }
}

}  // namespace
