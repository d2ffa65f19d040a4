// Scrolling: the SCROLLINFO rules, the standard bars that come and go with the range, the
// mouse on a bar (line, page, thumb, auto-repeat), the scroll-bar control, ScrollWindow,
// and the list view on its own bars.
#include "platform/qt/controls/ListCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpPending;
using vt::test::PumpUntil;
using vt::test::SendMouse;

// Drives windows through their scroll calls and synthetic mouse events, then checks the outcome
// from two sides: the scroll state read back through the window, and the messages that CTestWnd
// logged on the way. Info builds the state to set and Codes reduces logged messages to their
// scroll codes. CScrolledWnd turns codes into positions, which the mouse tests need because a bar
// click reports a code and the window's handler does the moving. CTestScrollBar can swallow its
// own notifications before the parent's handler sees them. Steps within a test build on each
// other, so the log is cleared and the position reset where a later check needs a known start.
class ScrollTest : public QtTest {};

// With the default mask, SetScrollInfo takes range, page and position in one call, so the position
// is limited by the new range and page rather than by the previous ones.
SCROLLINFO Info(int minPos, int maxPos, UINT page, int pos, UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS) {
  SCROLLINFO info;
  info.fMask = mask;
  info.nMin = minPos;
  info.nMax = maxPos;
  info.nPage = page;
  info.nPos = pos;
  return info;
}

// The scroll codes a window received, in order.
std::vector<UINT> Codes(const CTestWnd& wnd, UINT message) {
  std::vector<UINT> codes;
  // The low word of wParam holds the code; for thumb messages the high word holds a position,
  // which is dropped here.
  for (const LoggedMessage& m : wnd.Of(message)) codes.push_back(LOWORD(m.wParam));
  return codes;
}

TEST_F(ScrollTest, PageAndPositionKeepTheWin32Bounds) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100), 0, nullptr, WS_VSCROLL));
  // The want fields hold what the window should report after limiting the input. For the first row
  // the limit is 100 - 10 + 1 = 91, so a requested 95 becomes 91. In the third row 0..9 has ten
  // positions, the page of 20 shrinks to 10, and the limit falls to 9 - 10 + 1 = 0.
  struct Case {
    int minPos, maxPos;
    UINT page;
    int pos;
    UINT wantPage;
    int wantPos, wantLimit;
  };
  const Case cases[] = {
      {0, 100, 10, 95, 10, 91, 91},    // the position stops at max - page + 1
      {0, 100, 0, 150, 0, 100, 100},   // without a page, at max
      {0, 9, 20, 5, 10, 0, 0},         // the page is at most the range
      {10, 20, 5, 0, 5, 10, 16},       // and the position at least min
      {-50, 50, 1, -80, 1, -50, 50},
  };
  for (const Case& c : cases) {
    SCROLLINFO in = Info(c.minPos, c.maxPos, c.page, c.pos);
    // SetScrollInfo returns the position after limiting, not the one asked for. The cases share
    // one window, so the state of the last one is still in place after the loop.
    const int returned = wnd.SetScrollInfo(SB_VERT, &in);
    SCROLLINFO out;
    ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &out));
    EXPECT_EQ(out.nPage, c.wantPage) << c.maxPos << "/" << c.page;
    EXPECT_EQ(out.nPos, c.wantPos) << c.maxPos << "/" << c.page;
    EXPECT_EQ(out.nTrackPos, c.wantPos);
    EXPECT_EQ(returned, c.wantPos);
    EXPECT_EQ(wnd.GetScrollLimit(SB_VERT), c.wantLimit);
  }
  // SetScrollPos returns the previous position, here the -50 left by the last case.
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 30), -50);
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 30);
  int minPos = 0, maxPos = 0;
  // Changing only the range must also limit the position again: 30 lies beyond the new maximum and
  // ends at 8.
  wnd.SetScrollRange(SB_VERT, 5, 8);
  wnd.GetScrollRange(SB_VERT, &minPos, &maxPos);
  EXPECT_EQ(minPos, 5);
  EXPECT_EQ(maxPos, 8);
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 8);
}

TEST_F(ScrollTest, TheStandardBarComesAndGoesWithTheRangeAndTakesItsRoomFromTheClientArea) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 80)));
  SCROLLINFO probe;
  EXPECT_FALSE(wnd.GetScrollInfo(SB_VERT, &probe)) << "no bar yet";
  const auto clientWidth = [&] {
    CRect r;
    wnd.GetClientRect(&r);
    return r.Width();
  };
  // 100 positions against a page of 10 leave something to scroll, so the style bit appears and the
  // client area narrows by the bar's width.
  SCROLLINFO scrollable = Info(0, 99, 10, 0);
  wnd.SetScrollInfo(SB_VERT, &scrollable);
  EXPECT_NE(wnd.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(clientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  ASSERT_FALSE(wnd.Of(WM_SIZE).empty());
  // The low word of lParam in WM_SIZE is the new client width, so the window is told of the room
  // it lost to the bar.
  EXPECT_EQ(LOWORD(wnd.Of(WM_SIZE).back().lParam), 100 - GetSystemMetrics(SM_CXVSCROLL));

  // Six positions fit in a page of 10, which leaves nothing to scroll and takes the bar away.
  SCROLLINFO idle = Info(0, 5, 10, 0);
  wnd.SetScrollInfo(SB_VERT, &idle);
  EXPECT_EQ(wnd.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(clientWidth(), 100);
  EXPECT_TRUE(wnd.GetScrollInfo(SB_VERT, &probe)) << "the state stays once set";

  // The same range with this flag keeps the bar in place, so the client area gives up its width
  // again although nothing can scroll.
  idle.fMask |= SIF_DISABLENOSCROLL;
  wnd.SetScrollInfo(SB_VERT, &idle);
  EXPECT_NE(wnd.GetStyle() & WS_VSCROLL, 0u) << "kept, disabled";
  EXPECT_EQ(clientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ScrollTest, AWindowThatDropsTheBarStylesInNcCalcSizeKeepsItsWholeClientArea) {
  CTestWnd wnd;
  // The hook is set before Make because the size calculation already runs during creation, and the
  // first width check follows directly after it.
  wnd.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCCALCSIZE) {
      SetWindowLong(wnd.m_hWnd, GWL_STYLE, static_cast<LONG>(wnd.GetStyle() & ~(WS_HSCROLL | WS_VSCROLL)));
    }
    return std::nullopt;
  };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 80), 0, nullptr, WS_VSCROLL));
  CRect client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 100);
  SCROLLINFO in = Info(0, 99, 10, 20);
  wnd.SetScrollInfo(SB_VERT, &in);
  wnd.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 100);
  SCROLLINFO out;
  ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &out));
  EXPECT_EQ(out.nPos, 20) << "the scroll state is kept without a bar to show it";
}

// A window that scrolls like the terminal's lists: its handler moves the position.
class CScrolledWnd : public CTestWnd {
 protected:
  // Positions are not limited here; the handler relies on SetScrollPos for that, so a line up at 0
  // asks for -1 and stays at 0. The page step of 10 matches the page that the mouse test sets.
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
    int at = GetScrollPos(SB_VERT);
    switch (code) {
      case SB_LINEDOWN: ++at; break;
      case SB_LINEUP: --at; break;
      case SB_PAGEDOWN: at += 10; break;
      case SB_PAGEUP: at -= 10; break;
      case SB_THUMBPOSITION: at = static_cast<int>(pos); break;
      // SB_THUMBTRACK and SB_ENDSCROLL end up here and do not move the position, which is why nPos
      // stays put while the thumb is dragged.
      default: return CTestWnd::OnVScroll(code, pos, bar);
    }
    SetScrollPos(SB_VERT, at);
  }
};

TEST_F(ScrollTest, TheMouseOnABarGivesLinePageAndThumbCodesWithAutoRepeat) {
  CScrolledWnd wnd;
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100), 0, nullptr, WS_VSCROLL));
  SCROLLINFO in = Info(0, 99, 10, 0);
  wnd.SetScrollInfo(SB_VERT, &in);
  // The bar lies right of the client area: arrows of 17 pixels at both ends.
  const int x = 100 - GetSystemMetrics(SM_CXVSCROLL) + 8;
  // Points are in client coordinates, with x beyond the client width. The lower arrow covers rows
  // 83 to 99, so 92 is inside it.
  const CPoint downArrow(x, 92);

  // A click on the down arrow: one line, then the end of scrolling.
  SendMouse(wnd, QEvent::MouseButtonPress, downArrow, Qt::LeftButton, Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, downArrow, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Codes(wnd, WM_VSCROLL), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(wnd.Of(WM_VSCROLL)[0].lParam, 0) << "a window's own bar names no control";
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 1);
  EXPECT_TRUE(wnd.Of(WM_LBUTTONDOWN).empty()) << "the bar is not the client area";

  // Held down, the arrow repeats.
  wnd.log.clear();
  SendMouse(wnd, QEvent::MouseButtonPress, downArrow, Qt::LeftButton, Qt::LeftButton);
  // Nothing but the timer-driven repeat can add messages after the single press, so the wait has
  // to pump events until four have arrived.
  ASSERT_TRUE(PumpUntil([&] { return wnd.Of(WM_VSCROLL).size() >= 4; }));
  SendMouse(wnd, QEvent::MouseButtonRelease, downArrow, Qt::LeftButton, Qt::NoButton);
  const std::vector<UINT> held = Codes(wnd, WM_VSCROLL);
  // The last entry is left out because the release adds SB_ENDSCROLL after the repeated lines.
  EXPECT_TRUE(std::all_of(held.begin(), held.end() - 1, [](UINT c) { return c == SB_LINEDOWN; }));
  EXPECT_EQ(held.back(), SB_ENDSCROLL);

  // A click in the track below the thumb pages.
  wnd.SetScrollPos(SB_VERT, 0);
  wnd.log.clear();
  // With the position at 0 the thumb covers rows 17 to 24, so row 60 is in the track below it and
  // above the arrow. Releasing at once keeps this to a single page.
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(x, 60), Qt::LeftButton, Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(x, 60), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Codes(wnd, WM_VSCROLL), (std::vector<UINT>{SB_PAGEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 10);

  // Dragging the thumb: track positions while the position waits, then the final one.
  wnd.SetScrollPos(SB_VERT, 0);
  wnd.log.clear();
  // Track 17..82 (66 pixels), thumb 66 * 10 / 100 = 6, at least 8 pixels: 58 pixels of travel.
  SendMouse(wnd, QEvent::MouseButtonPress, CPoint(x, 20), Qt::LeftButton, Qt::LeftButton);
  // The press at row 20 grabbed the thumb, and moving to 49 shifts it by 29 pixels: 29 * 90 / 58 =
  // 45. The 90 is the scroll limit, 99 - 10 + 1.
  SendMouse(wnd, QEvent::MouseMove, CPoint(x, 49), Qt::NoButton, Qt::LeftButton);
  SCROLLINFO during;
  ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &during));
  EXPECT_EQ(during.nTrackPos, 45);  // 29 of 58 pixels of 90 positions
  EXPECT_EQ(during.nPos, 0);
  // Row 200 is far below the window, yet the drag goes on and the thumb stops at the end of its
  // travel, giving position 90.
  SendMouse(wnd, QEvent::MouseMove, CPoint(x, 200), Qt::NoButton, Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, CPoint(x, 200), Qt::LeftButton, Qt::NoButton);
  const auto msgs = wnd.Of(WM_VSCROLL);
  // The press on the thumb sends nothing by itself: the two moves give one track message each, and
  // the release gives the final position and the end code.
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].wParam, MAKEWPARAM(SB_THUMBTRACK, 45));
  EXPECT_EQ(msgs[1].wParam, MAKEWPARAM(SB_THUMBTRACK, 90));
  EXPECT_EQ(msgs[2].wParam, MAKEWPARAM(SB_THUMBPOSITION, 90));
  EXPECT_EQ(LOWORD(msgs[3].wParam), SB_ENDSCROLL);
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 90);
  vt::test::RenderToPng(wnd, "scroll_nonclient_bar");
}

// A control that can answer its own notifications. Returning TRUE from OnChildNotify marks the
// message as handled, so the parent's OnVScroll is skipped; FALSE leaves it to the parent. While
// takeOwn is off nothing is recorded in reflected.
class CTestScrollBar : public CScrollBar {
 public:
  bool takeOwn = false;
  std::vector<UINT> reflected;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != WM_VSCROLL || !takeOwn) return FALSE;
    reflected.push_back(LOWORD(wParam));
    *result = 0;
    return TRUE;
  }
};

TEST_F(ScrollTest, AScrollBarControlTellsItsParentAndCanTakeItsOwnNotifications) {
  CScrolledWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 100, 120)));
  CTestScrollBar bar;
  ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(80, 0, 96, 120), &parent, 9696));
  SCROLLINFO empty;
  ASSERT_TRUE(bar.GetScrollInfo(&empty));
  EXPECT_EQ(empty.nMax, 0) << "a control starts with an empty range";
  SCROLLINFO in = Info(0, 49, 10, 5);
  bar.SetScrollInfo(&in);
  EXPECT_EQ(bar.GetScrollPos(), 5);
  EXPECT_EQ(parent.GetStyle() & WS_VSCROLL, 0u) << "the control's state is its own";

  // The control is 120 pixels high, so row 115 falls on its lower arrow.
  SendMouse(bar, QEvent::MouseButtonPress, CPoint(8, 115), Qt::LeftButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, CPoint(8, 115), Qt::LeftButton, Qt::NoButton);
  const auto sent = parent.Of(WM_VSCROLL);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(LOWORD(sent[0].wParam), SB_LINEDOWN);
  // The control's handle in lParam lets a parent tell it from its own bar, for which lParam is 0.
  EXPECT_EQ(sent[0].lParam, static_cast<LPARAM>(bar.m_hWnd));
  // Releasing the button must also give up the mouse capture, or later mouse input would still go
  // to the bar.
  EXPECT_EQ(GetCapture(), 0u);

  bar.takeOwn = true;
  parent.log.clear();
  // The first click ran the parent's handler on the parent's own position, so the value is saved
  // here and compared rather than assumed.
  const int parentPos = parent.GetScrollPos(SB_VERT);
  SendMouse(bar, QEvent::MouseButtonPress, CPoint(8, 115), Qt::LeftButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, CPoint(8, 115), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(bar.reflected, (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(parent.GetScrollPos(SB_VERT), parentPos) << "the parent's handler did not run";
  EXPECT_TRUE(parent.Of(WM_VSCROLL).empty() == false) << "the message itself reached the parent";
}

TEST_F(ScrollTest, ScrollWindowMovesPixelsAndChildrenAndAsksForTheUncoveredStrip) {
  CTestWnd wnd;
  std::vector<CRect> painted;
  wnd.paint = [&](CDC& dc) {
    dc.FillSolidRect(CRect(0, 0, 100, 50), RGB(255, 0, 0));
    dc.FillSolidRect(CRect(0, 50, 100, 100), RGB(0, 0, 255));
  };
  ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
  CTestWnd child;
  ASSERT_TRUE(child.Make(&wnd, CRect(10, 60, 30, 70), 1));
  // The first paint must be done before scrolling, so that there are pixels to move and no earlier
  // repaint is mixed in with the strip.
  ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
  // From here on the handler draws nothing and just records the rectangle to repaint. The colours
  // checked below can therefore come only from moved pixels.
  wnd.paint = [&](CDC& dc) { painted.push_back(CRect(static_cast<CPaintDC&>(dc).m_ps.rcPaint)); };
  wnd.ScrollWindow(0, -20);
  const QImage image = vt::test::BackingImage(wnd);
  // The red and blue halves met at row 50 and now meet at row 30: row 25 shows the old row 45.
  // Column 5 lies left of the child, which starts at 10.
  EXPECT_EQ(image.pixel(5, 25), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(5, 35), qRgb(0, 0, 255)) << "row 55 moved up to 35";
  CRect placed;
  child.GetWindowRect(&placed);
  wnd.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(10, 40, 30, 50));
  // Moving up by 20 uncovers rows 80 to 99, and a single paint limited to that strip is expected.
  wnd.UpdateWindow();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], CRect(0, 80, 100, 100));
}

TEST_F(ScrollTest, TheListViewScrollsWithItsOwnBars) {
  CTestWnd parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 240, 200)));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 150), &parent, 1));
  list.InsertColumn(0, u"代码", LVCFMT_LEFT, 120);
  list.InsertColumn(1, u"名称", LVCFMT_LEFT, 120);
  for (int i = 0; i < 50; ++i) list.InsertItem(i, u"600000");
  EXPECT_NE(list.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_NE(list.GetStyle() & WS_HSCROLL, 0u) << "240 pixels of columns in less";
  // Read after both bars have appeared, since the horizontal one takes height away from the rows.
  const int perPage = list.GetCountPerPage();
  ASSERT_GT(perPage, 0);
  SCROLLINFO info;
  ASSERT_TRUE(list.GetScrollInfo(SB_VERT, &info));
  // The vertical bar counts rows, not pixels: 50 items give 0..49, and the page is the number of
  // rows that fit.
  EXPECT_EQ(info.nMax, 49);
  EXPECT_EQ(info.nPage, static_cast<UINT>(perPage));
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0));
  EXPECT_EQ(list.GetTopIndex(), perPage);
  EXPECT_EQ(list.GetScrollPos(SB_VERT), perPage);
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0));
  // The last top row is the scroll limit, 49 - perPage + 1, which leaves the final page full.
  EXPECT_EQ(list.GetTopIndex(), 50 - perPage);
  list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0));
  EXPECT_EQ(list.GetTopIndex(), 50 - perPage) << "not past the end";
  // Row 3 is above the visible rows, so the list scrolls up just far enough to make it the top
  // one.
  list.EnsureVisible(3, FALSE);
  EXPECT_EQ(list.GetScrollPos(SB_VERT), 3);
  list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0));
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), list.GetScrollLimit(SB_HORZ));
  list.DeleteAllItems();
  EXPECT_EQ(list.GetStyle() & WS_VSCROLL, 0u) << "nothing left to scroll";
  for (int i = 0; i < 50; ++i) list.InsertItem(i, u"000001");
  PumpPending();
  vt::test::RenderToPng(parent, "scroll_list_view");
}

}  // namespace
