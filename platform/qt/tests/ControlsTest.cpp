// Push buttons and the report list view.
#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::Click;
using vt::test::PumpUntil;
using vt::test::SendKey;
using vt::test::SendMouse;

// Each test gets a fresh 400 × 300 parent window, and the controls under test are judged by the
// messages that parent logs.
class ControlsTest : public QtTest {
 protected:
  // The base class sets up first, before any window is made. A fatal failure here makes gtest skip
  // the test body, so a body can rely on m_parent existing.
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 400, 300)));
  }
  // Nothing in these tests clears the parent's log, so the counts add up over a test: a second
  // click is seen as size 2, not as a new 1.
  std::vector<LoggedMessage> Commands() const { return m_parent.Of(WM_COMMAND); }

  // Declared before m_parent, so the fixed metrics are in force before the window is constructed
  // and last until after it is destroyed.
  vt::test::FixedFontMetricsScope m_fixed;
  CTestWnd m_parent;
};

// Follows one button through a full click, an abandoned click and a key click, checking after each
// step how many WM_COMMAND messages the parent has received in total.
TEST_F(ControlsTest, AButtonClickedWithTheMouseOrSpaceTellsItsParent) {
  CButton button;
  ASSERT_TRUE(button.Create(u"启动接口", WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 90, 35), &m_parent, 2001));
  CXStringT caption;
  button.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"启动接口"));

  Click(button, CPoint(5, 5));
  ASSERT_EQ(Commands().size(), 1u);
  // The low word of wParam carries the control's id and the high word the notification code.
  // lParam carries the button's handle, so a parent can tell both who sent the command and why.
  EXPECT_EQ(Commands()[0].wParam, MAKEWPARAM(2001, BN_CLICKED));
  EXPECT_EQ(Commands()[0].lParam, static_cast<LPARAM>(button.m_hWnd));
  EXPECT_EQ(CWnd::GetFocus(), &button) << "a clicked button takes the focus";
  // The press may take the mouse capture, but the release has to give it back, or later mouse
  // input would keep going to this button.
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // Pressed inside and let go outside: no click.
  SendMouse(button, QEvent::MouseButtonPress, CPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  // The button is 80 wide, so x = 200 lies well outside it. The move and the release are still
  // sent to the button, as they would be to a window holding the capture.
  SendMouse(button, QEvent::MouseMove, CPoint(200, 5), Qt::NoButton, Qt::LeftButton);
  SendMouse(button, QEvent::MouseButtonRelease, CPoint(200, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Commands().size(), 1u);

  SendKey(button, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(Commands().size(), 1u) << "space clicks when it comes up";
  SendKey(button, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(Commands().size(), 2u);
}

// A button without WS_VISIBLE is still a child that can be looked up by its id, and a disabled one
// swallows the click until it is enabled again.
TEST_F(ControlsTest, AHiddenOrDisabledButtonIsThereButTakesNoClicks) {
  CButton hidden;
  ASSERT_TRUE(hidden.Create(u"关闭接口", 0, CRect(10, 10, 90, 35), &m_parent, 2002));
  EXPECT_EQ(m_parent.GetDlgItem(2002), &hidden);
  EXPECT_FALSE(hidden.IsWindowVisible());
  CButton disabled;
  ASSERT_TRUE(disabled.Create(u"x", WS_VISIBLE | WS_DISABLED, CRect(100, 10, 190, 35), &m_parent, 2003));
  EXPECT_FALSE(disabled.IsWindowEnabled());
  Click(disabled, CPoint(5, 5));
  EXPECT_TRUE(Commands().empty());
  disabled.EnableWindow(TRUE);
  Click(disabled, CPoint(5, 5));
  // The same click at the same point now counts. The log was empty before it, so the one command
  // can only come from the enabled state.
  EXPECT_EQ(Commands().size(), 1u);

  // Enabling and disabling redraw the face: grey when disabled, light when enabled.
  const auto face = [&] { return vt::test::ScreenImage(disabled).pixel(40, 12) & 0xFFFFFF; };
  // The colour is polled because the repaint need not have happened when EnableWindow returns. The
  // mask in face() drops the alpha byte of Qt's 0xAARRGGBB pixel, leaving plain RGB to compare.
  EXPECT_TRUE(PumpUntil([&] { return face() == 0xE1E1E1; }));
  disabled.EnableWindow(FALSE);
  EXPECT_TRUE(PumpUntil([&] { return face() == 0xCCCCCC; }));
}

// Checks the recorded DrawText call rather than pixels: its text, its format, its font and the
// rectangle it was given.
TEST_F(ControlsTest, AButtonDrawsItsCaptionCentredInItsFont) {
  CFont font;
  font.CreatePointFont(90, u"宋体");
  CButton button;
  ASSERT_TRUE(button.Create(u"确定", WS_VISIBLE, CRect(0, 0, 80, 24), &m_parent, 1));
  button.SetFont(&font);
  // The recorder is attached after SetFont, and UpdateWindow paints at once instead of waiting for
  // the event loop. The records are therefore complete when Find reads them.
  CWindowDrawRecorder recorder(button);
  button.Invalidate();
  button.UpdateWindow();
  const std::vector<CDrawRecord> texts = recorder.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, CXStringT(u"确定"));
  // Masking first and then comparing with the same three flags demands that all of them are set,
  // while any further format flags are left open.
  EXPECT_EQ(texts[0].format & (DT_CENTER | DT_VCENTER | DT_SINGLELINE), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(texts[0].fontFace, CXStringT(u"宋体"));
  // The rectangle is the whole 80 × 24 client area, so the centring is left to the DT_ flags and
  // is not worked into the coordinates.
  EXPECT_EQ(texts[0].rect, CRect(0, 0, 80, 24));
}

// Without alignment bits the kind of button decides: push buttons centre their caption and radio
// buttons put it left. Explicit bits override that, and BS_LEFTTEXT moves a check box's caption to
// the right, unless BS_CENTER is given too.
TEST_F(ControlsTest, ButtonsPlaceTheirCaptionByTheirAlignmentBits) {
  const struct {
    DWORD style;
    UINT alignment;
  } cases[] = {
      {BS_PUSHBUTTON, DT_CENTER},
      {BS_PUSHBUTTON | BS_LEFT, DT_LEFT},
      {BS_PUSHBUTTON | BS_RIGHT, DT_RIGHT},
      {BS_RADIOBUTTON, DT_LEFT},
      {BS_RADIOBUTTON | BS_CENTER, DT_CENTER},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT, DT_RIGHT},
      {BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_CENTER, DT_CENTER},
  };
  // The id is raised before each use, so the seven buttons get 11 to 17.
  UINT id = 10;
  for (const auto& c : cases) {
    CButton button;
    ASSERT_TRUE(button.Create(u"5日资金流向", WS_VISIBLE | c.style, CRect(0, 0, 160, 24), &m_parent, ++id));
    CWindowDrawRecorder recorder(button);
    button.Invalidate();
    button.UpdateWindow();
    const std::vector<CDrawRecord> texts = recorder.Find("DrawText");
    ASSERT_EQ(texts.size(), 1u) << c.style;
    // DT_LEFT is 0, so a left-aligned case passes when neither the centre nor the right bit is
    // set. The mask keeps the other format flags out of the comparison.
    EXPECT_EQ(texts[0].format & (DT_LEFT | DT_CENTER | DT_RIGHT), c.alignment) << c.style;
    EXPECT_EQ(button.GetButtonStyle(), c.style & BS_TYPEMASK) << "the alignment is no part of the kind";
  }
}

// Draws the same two texts in both modes, one straight on the window's DC and one on a memory DC
// made from it. The second text may show up in the records only when throughBuffers is true.
TEST_F(ControlsTest, AWindowRecorderReadsThroughBuffersOnlyWhenAsked) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &m_parent, 3));
  for (const bool throughBuffers : {false, true}) {
    // A new recorder for each pass starts with no records, so the texts of the first pass can't
    // leak into the second.
    CWindowDrawRecorder recorder(wnd, throughBuffers);
    {
      // The inner block ends the life of both DCs before the records are read. The buffer,
      // declared last, goes first.
      CClientDC dc(&wnd);
      CDC buffer;
      buffer.CreateCompatibleDC(&dc);
      dc.TextOut(0, 0, CXStringT(u"direct"));
      buffer.TextOut(0, 0, CXStringT(u"buffered"));
    }
    std::vector<CXStringT> texts;
    for (const CDrawRecord& record : recorder.Find("TextOut")) texts.push_back(record.text);
    const std::vector<CXStringT> expected =
        throughBuffers ? std::vector<CXStringT>{u"direct", u"buffered"} : std::vector<CXStringT>{u"direct"};
    EXPECT_EQ(texts, expected);
  }
  wnd.DestroyWindow();
}

// Adds a single-selection report list with three columns to the parent. m_list belongs to the
// derived fixture, so it is destroyed before the parent window of the base.
class ListTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_TRUE(m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | WS_BORDER, CRect(10, 10, 310, 160),
                              &m_parent, 2000));
    // The columns span x = 0..30, 30..180 and 180..1180. The clicks below rely on this: x = 10 is
    // in the first, 50 in the second and 250 in the third, and a row is far wider than the
    // 300-pixel list.
    m_list.InsertColumn(0, u" ", LVCFMT_LEFT, 30);
    m_list.InsertColumn(1, u" 接口名称 ", LVCFMT_LEFT, 150);
    m_list.InsertColumn(2, u"接口程序", LVCFMT_LEFT, 1000);
  }
  // Row i carries the data value 100 + i, so a row can still be recognised after insertions and
  // deletions have changed its index.
  void Fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      const int item = m_list.InsertItem(i, u"");
      m_list.SetItemText(item, 1, u"通视");
      m_list.SetItemData(item, static_cast<DWORD_PTR>(100 + i));
    }
  }
  // The middle of a row, in the list's client coordinates.
  CPoint RowPoint(int item, int x = 50) {
    CRect rect;
    // The row's rectangle supplies just the y coordinate. The caller picks x, and with it the
    // column that is hit.
    m_list.GetItemRect(item, &rect, LVIR_BOUNDS);
    return CPoint(x, rect.CenterPoint().y);
  }
  std::vector<std::pair<UINT, int>> Notes() const { return m_notified; }
  // Call this after Fill and before the input to be observed. Every WM_NOTIFY the parent gets is
  // logged, so an expected list has to name them all, in order.
  void ListenToNotifications() {
    m_parent.hook = [this](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (message == WM_NOTIFY) {
        const auto* note = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        m_notified.emplace_back(note->hdr.code, note->iItem);
        EXPECT_EQ(note->hdr.hwndFrom, m_list.m_hWnd);
        EXPECT_EQ(note->hdr.idFrom, 2000u);
      }
      // An empty result means the hook watches the message without answering it.
      return std::nullopt;
    };
  }

  CListCtrl m_list;
  std::vector<std::pair<UINT, int>> m_notified;
};

// Row indexes are positions, not identities: an insertion at 0 pushes every row down by one, and
// deleting that row brings them back. Texts and data travel with their row.
TEST_F(ListTest, ItemsKeepTextsDataAndMoveWithInsertions) {
  Fill(3);
  EXPECT_EQ(m_list.GetItemCount(), 3);
  EXPECT_EQ(m_list.GetColumnCount(), 3);
  EXPECT_EQ(m_list.GetItemText(1, 1), CXStringT(u"通视"));
  EXPECT_EQ(m_list.GetItemText(1, 2), CXStringT()) << "a column never set is empty";
  EXPECT_EQ(m_list.GetItemData(2), 102u);
  // There are three rows, 0 to 2, so asking for index 99 gives 3. The returned index, not the
  // requested one, is what later calls must use.
  EXPECT_EQ(m_list.InsertItem(99, u"last"), 3) << "past the end appends";
  EXPECT_EQ(m_list.InsertItem(0, u"first"), 0);
  // The row with data 100 was at 0 and is now at 1, behind the new "first".
  EXPECT_EQ(m_list.GetItemData(1), 100u);
  // Row 7 and column 3 don't exist. A write out of range returns FALSE, and reading the data of
  // row -1 gives 0.
  EXPECT_FALSE(m_list.SetItemText(7, 0, u"x"));
  EXPECT_FALSE(m_list.SetItemText(0, 3, u"x"));
  EXPECT_EQ(m_list.GetItemData(-1), 0u);
  EXPECT_TRUE(m_list.DeleteItem(0));
  EXPECT_EQ(m_list.GetItemData(0), 100u);
}

// Deleting column 0 shifts widths and texts together: the 150-wide column becomes 0, and the text
// set in column 2 is then found in column 1. Item data belongs to the row and stays.
TEST_F(ListTest, ADeletedColumnTakesItsTextsAndTheLaterColumnsMoveLeft) {
  Fill(2);
  m_list.SetItemText(0, 2, u"Twinfeed.drv");
  EXPECT_FALSE(m_list.DeleteColumn(3));
  EXPECT_FALSE(m_list.DeleteColumn(-1));
  EXPECT_TRUE(m_list.DeleteColumn(0));
  EXPECT_EQ(m_list.GetColumnCount(), 2);
  EXPECT_EQ(m_list.GetColumnWidth(0), 150);
  EXPECT_EQ(m_list.GetItemText(0, 0), CXStringT(u"通视"));
  EXPECT_EQ(m_list.GetItemText(0, 1), CXStringT(u"Twinfeed.drv"));
  EXPECT_EQ(m_list.GetItemText(1, 1), CXStringT());
  EXPECT_EQ(m_list.GetItemData(1), 101u);
  // The dummy-column step of a list whose first column is to be centred.
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(10, 170, 310, 290), &m_parent, 2001));
  list.InsertColumn(0, u"dummy", LVCFMT_LEFT, 10);
  list.InsertColumn(1, u"函数分类", LVCFMT_CENTER, 100);
  // After the deletion the centred column has index 0 and keeps its width of 100, so text inserted
  // for a new item lands in it.
  EXPECT_TRUE(list.DeleteColumn(0));
  list.InsertItem(0, u"全部函数");
  EXPECT_EQ(list.GetColumnCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 0), CXStringT(u"全部函数"));
  EXPECT_EQ(list.GetColumnWidth(0), 100);
}

// Selection, focus and selection mark are set and read through separate calls here, and changing
// one must not silently change another.
TEST_F(ListTest, SelectionFocusAndTheMarkAreSeparateStates) {
  Fill(4);
  EXPECT_EQ(m_list.GetSelectionMark(), -1);
  EXPECT_EQ(m_list.GetFirstSelectedItemPosition(), nullptr);
  // Select the third row without focusing it, as an opening dialog does.
  m_list.SetSelectionMark(2);
  // The second argument is the new state and the third says which bits to touch. The focus bit is
  // in the mask but not in the state, so it is explicitly cleared for row 2.
  m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(m_list.GetSelectionMark(), 2);
  EXPECT_EQ(m_list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
  // Single selection: selecting another row clears the first.
  m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(m_list.GetSelectedCount(), 1);
  EXPECT_EQ(m_list.GetSelectionMark(), 2) << "the mark is the code's to move";
  POSITION position = m_list.GetFirstSelectedItemPosition();
  ASSERT_NE(position, nullptr);
  // GetNextSelectedItem returns the row at the position and moves the position on. It becomes null
  // after the last selected row, which ends a caller's loop.
  EXPECT_EQ(m_list.GetNextSelectedItem(position), 0);
  EXPECT_EQ(position, nullptr);
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_FOCUSED), 0);

  // Index -1 addresses all rows at once, and state 0 under the LVIS_SELECTED mask clears the
  // selection everywhere.
  m_list.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(m_list.GetSelectedCount(), 0);
  EXPECT_TRUE(m_list.DeleteItem(2));
  EXPECT_EQ(m_list.GetSelectionMark(), -1) << "the marked row went";

  m_list.SetCheck(1);
  EXPECT_TRUE(m_list.GetCheck(1));
  EXPECT_FALSE(m_list.GetCheck(0));
  m_list.SetCheck(1, FALSE);
  EXPECT_FALSE(m_list.GetCheck(1));
}

// Without LVS_SINGLESEL, selecting row 2 leaves row 0 selected. The walk returns the rows in
// ascending order and then nulls the position.
TEST_F(ListTest, AMultipleSelectionListSelectsSeveral) {
  CListCtrl multi;
  ASSERT_TRUE(multi.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 170, 300, 290), &m_parent, 2100));
  multi.InsertColumn(0, u"a", LVCFMT_LEFT, 100);
  for (int i = 0; i < 3; ++i) multi.InsertItem(i, u"x");
  multi.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  multi.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(multi.GetSelectedCount(), 2);
  POSITION position = multi.GetFirstSelectedItemPosition();
  EXPECT_EQ(multi.GetNextSelectedItem(position), 0);
  EXPECT_EQ(multi.GetNextSelectedItem(position), 2);
  EXPECT_EQ(position, nullptr);
}

TEST_F(ListTest, ClicksSelectTheRowAndTellTheParent) {
  Fill(3);
  ListenToNotifications();
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  Click(m_list, RowPoint(1, 250));  // in the third column: full-row selection takes it
  EXPECT_EQ(m_list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(m_list.GetSelectionMark(), 1);
  EXPECT_EQ(CWnd::GetFocus(), &m_list);

  // The double-click event is sent without a plain click before it, so row 2 adds just NM_DBLCLK
  // to the expected list. It still moves the selection and the mark.
  SendMouse(m_list, QEvent::MouseButtonDblClick, RowPoint(2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(m_list, QEvent::MouseButtonRelease, RowPoint(2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(m_list.GetSelectionMark(), 2);
  const std::vector<std::pair<UINT, int>> expected = {{NM_CLICK, 1}, {NM_DBLCLK, 2}};
  EXPECT_EQ(Notes(), expected);

  // Below the rows: nothing selected, the double click still told, with no item.
  SendMouse(m_list, QEvent::MouseButtonDblClick, CPoint(50, 130), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Notes().back(), std::make_pair(NM_DBLCLK, -1));
  // Row 2 stays selected from before, so the count is still 1 after the double click on the empty
  // area.
  EXPECT_EQ(m_list.GetSelectedCount(), 1);

  // Without full-row selection only the first column's label is the item.
  m_list.SetExtendedStyle(0);
  // x = 250 is in the third column and misses, while x = 10 lies inside the 30-wide first column
  // and hits row 0.
  EXPECT_EQ(m_list.HitTest(RowPoint(0, 250)), -1);
  EXPECT_EQ(m_list.HitTest(RowPoint(0, 10)), 0);
}

// No button is pressed. The selection follows the resting mouse with a delay, so the test pumps
// events until row 1 is selected.
TEST_F(ListTest, HotTrackingSelectsTheRowTheMouseRestsOn) {
  Fill(3);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
  SendMouse(m_list, QEvent::MouseMove, RowPoint(1));
  ASSERT_TRUE(PumpUntil([&] { return m_list.GetItemState(1, LVIS_SELECTED) != 0; }));
  EXPECT_EQ(m_list.GetSelectionMark(), 1);
  EXPECT_EQ(m_list.GetSelectedCount(), 1);
}

TEST_F(ListTest, KeysMoveTheSelectionAndScrollIt) {
  Fill(30);
  const int perPage = m_list.GetCountPerPage();
  // The test needs a page of more than two rows, yet fewer than the 30 filled in, or the End key
  // would have nothing to scroll.
  ASSERT_GT(perPage, 2);
  ASSERT_LT(perPage, 30);
  m_list.SetFocus();
  SendKey(m_list, QEvent::KeyPress, Qt::Key_Down);
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), 0);
  SendKey(m_list, QEvent::KeyPress, Qt::Key_End);
  EXPECT_EQ(m_list.GetNextItem(-1, LVNI_SELECTED), 29);
  EXPECT_EQ(m_list.GetSelectedCount(), 1);
  // The last row sits at the bottom of the page. With ten rows to a page, the top index would be
  // 20, showing rows 20 to 29.
  EXPECT_EQ(m_list.GetTopIndex(), 30 - perPage);
  SendKey(m_list, QEvent::KeyPress, Qt::Key_Home);
  EXPECT_EQ(m_list.GetTopIndex(), 0);

  EXPECT_TRUE(m_list.EnsureVisible(20, FALSE));
  // Scrolling down stops as soon as row 20 is the last one shown: with ten rows a page, the top is
  // 11. Scrolling up to row 3 makes it the first one shown instead.
  EXPECT_EQ(m_list.GetTopIndex(), 20 - perPage + 1);
  EXPECT_TRUE(m_list.EnsureVisible(3, FALSE));
  EXPECT_EQ(m_list.GetTopIndex(), 3);
  EXPECT_FALSE(m_list.EnsureVisible(30, FALSE));
  vt::test::SendWheel(m_list, CPoint(50, 50), -WHEEL_DELTA);
  EXPECT_EQ(m_list.GetTopIndex(), 6) << "three rows a notch";
}

TEST_F(ListTest, TheSelectedRowIsHighlightedAcrossTheRowWithFullRowSelection) {
  Fill(2);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // A Windows list normally shows its selection in the highlight colour while it has the focus, so
  // the focus is set before the recorded paint.
  m_list.SetFocus();
  CWindowDrawRecorder recorder(m_list);
  m_list.Invalidate();
  m_list.UpdateWindow();
  CRect row;
  m_list.GetItemRect(1, &row, LVIR_BOUNDS);
  const std::vector<CDrawRecord> fills = recorder.Find("FillSolidRect");
  const auto highlight = std::find_if(fills.begin(), fills.end(), [](const CDrawRecord& r) {
    return r.color == GetSysColor(COLOR_HIGHLIGHT);
  });
  ASSERT_NE(highlight, fills.end());
  // The fill has to match the full bounds of the row, across all three columns, and not just the
  // first label.
  EXPECT_EQ(highlight->rect, row);
  const std::vector<CDrawRecord> texts = recorder.Find("DrawText");
  // Both rows have the same name text, so the top edge is what picks out the selected row's.
  const auto name = std::find_if(texts.begin(), texts.end(), [&](const CDrawRecord& r) {
    return r.text == CXStringT(u"通视") && r.rect.top == row.top;
  });
  ASSERT_NE(name, texts.end());
  EXPECT_EQ(name->textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

}  // namespace

// Owner drawing and custom draw: what the terminal's owner-drawn lists and buttons rely on.
namespace {

class OwnerDrawTest : public QtTest {};

// The parent steers the painting by its return values: one row takes new colours, one is skipped
// and one asks for a further call per column. The stages logged and the pixels painted then have
// to agree with those answers.
TEST_F(OwnerDrawTest, AListAsksForCustomDrawPerItemAndSubItemAndUsesTheColoursGiven) {
  vt::test::FixedFontMetricsScope metrics;
  CTestWnd parent;
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    if (draw->nmcd.hdr.code != NM_CUSTOMDRAW) return std::nullopt;
    // For the sub-item stage, too, dwItemSpec is the row. The column is in iSubItem, which is why
    // the expected list ends with two equal entries for row 2.
    stages.emplace_back(draw->nmcd.dwDrawStage, draw->nmcd.dwItemSpec);
    switch (draw->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT:
        if (draw->nmcd.dwItemSpec == 1) return CDRF_SKIPDEFAULT;  // drawn by the parent
        if (draw->nmcd.dwItemSpec == 2) return CDRF_NOTIFYSUBITEMDRAW;
        draw->clrText = RGB(255, 0, 0);
        draw->clrTextBk = RGB(0, 0, 64);
        return CDRF_DODEFAULT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (draw->iSubItem == 1) draw->clrTextBk = RGB(0, 96, 0);
        return CDRF_DODEFAULT;
      default: return CDRF_DODEFAULT;
    }
  };
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 120)));
  CListCtrl list;
  // Without a header the two 60-wide columns and three rows are all there is to paint.
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 200, 120), &parent, 7));
  list.InsertColumn(0, u"a", LVCFMT_LEFT, 60);
  list.InsertColumn(1, u"b", LVCFMT_LEFT, 60);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"x");
  CDrawRecordList records;
  SetWindowDrawRecorder(list.m_hWnd, &records);
  list.Invalidate();
  list.UpdateWindow();
  // Taking the recorder off by passing null keeps any later painting from being written to the
  // local records.
  SetWindowDrawRecorder(list.m_hWnd, nullptr);
  const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {
      {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, 0}, {CDDS_ITEMPREPAINT, 1}, {CDDS_ITEMPREPAINT, 2},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2}, {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2}};
  // Six stages: one for the list, one for each of three rows, and two for row 2's columns. Row 1
  // answered CDRF_SKIPDEFAULT and row 0 CDRF_DODEFAULT, so neither gets sub-item calls.
  EXPECT_EQ(stages, expected);
  const QImage image = vt::test::BackingImage(list);
  CRect r0, r2;
  list.GetItemRect(0, &r0, LVIR_BOUNDS);
  list.GetItemRect(2, &r2, LVIR_BOUNDS);
  // x = 100 is in the second column, so the colour given for the row reaches past the first. Image
  // pixels are compared with qRgb, since Qt orders the channels differently from the COLORREF made
  // by RGB.
  EXPECT_EQ(image.pixel(100, r0.top + 1), qRgb(0, 0, 64)) << "item 0's background";
  EXPECT_EQ(image.pixel(90, r2.top + 1), qRgb(0, 96, 0)) << "item 2's second column";
  EXPECT_EQ(image.pixel(2, r2.top + 1), qRgb(255, 255, 255)) << "item 2's first column left as it was";
  bool redText = false;
  for (const CDrawRecord& record : records) {
    if (record.op == "DrawText" && record.textColor == RGB(255, 0, 0)) redText = true;
  }
  EXPECT_TRUE(redText);
}

// Counts its DrawItem calls and keeps the last item state, so the test can see that the request
// came back to the button's own class.
class COwnButton : public CButton {
 public:
  int drawn = 0;
  UINT lastState = 0;

 protected:
  void DrawItem(DRAWITEMSTRUCT* item) override {
    ++drawn;
    lastState = item->itemState;
  }
};

// Both buttons send WM_DRAWITEM to the parent, which logs it. For the subclass the request also
// ends in its DrawItem override, with the disabled style turned into ODS_DISABLED.
TEST_F(OwnerDrawTest, AnOwnerDrawnButtonIsDrawnByItsParentOrReflectedToItsOwnClass) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 100)));
  CButton plain;
  ASSERT_TRUE(plain.Create(u"", WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 20), &parent, 11));
  COwnButton own;
  ASSERT_TRUE(own.Create(u"", WS_VISIBLE | BS_OWNERDRAW | WS_DISABLED, CRect(60, 0, 110, 20), &parent, 12));
  plain.UpdateWindow();
  own.UpdateWindow();
  const auto draws = parent.Of(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 2u) << "both pass through the parent";
  EXPECT_EQ(draws[0].wParam, 11u);
  EXPECT_EQ(own.drawn, 1) << "the subclass draws its own";
  EXPECT_EQ(own.lastState & ODS_DISABLED, ODS_DISABLED);
}

}  // namespace
