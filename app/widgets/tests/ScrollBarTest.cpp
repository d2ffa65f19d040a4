// The thin scroll bars: layout from the scroll information, hit testing, what a bar
// paints, the mouse on a bar that drives its parent or a target control, and a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/widgets/StockScrollBar.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::SendMouse;

// Checks the bars at three levels: layout and hit testing on bare rectangles with no window,
// painting through recorded draw calls, and mouse input on real windows. In the input tests a
// click or drag becomes a scroll message to the parent or target, which works out and stores its
// own new position; the bar then shows that position, so the assertions read both sides. That is
// why the tests usually load one scroll state, built by Info with SIF_ALL, into both the scrolled
// window and the bar before using the mouse.
SCROLLINFO Info(int min, int max, UINT page, int pos) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = min;
  si.nMax = max;
  si.nPage = page;
  si.nPos = pos;
  return si;
}

// A parent that owns a vertical scroll state and moves it the way the lists do.
class CScrollParent : public CWnd {
 public:
  struct Received {
    UINT code;
    int pos;
    int ownPos;  // the parent's own position when the message arrived
  };
  std::vector<Received> received;

  bool Make(int width, int height) {
    return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0) != FALSE;
  }

 protected:
  void OnVScroll(UINT code, UINT pos, CScrollBar*) override {
    // Recorded before SetScrollPos below runs, so ownPos shows what the sender had already stored
    // in this window, not the result of this handler.
    received.push_back({code, static_cast<int>(pos), GetScrollPos(SB_VERT)});
    const int top = GetScrollPos(SB_VERT);
    // The limit is the highest reachable top position, not nMax: range 0 to 60 with a page of 20
    // gives 60 - 20 + 1 = 41.
    const int limit = GetScrollLimit(SB_VERT);
    int next = top;
    switch (code) {
      case SB_LINEUP: next = top - 1; break;
      case SB_LINEDOWN: next = top + 1; break;
      case SB_PAGEUP: next = top - 10; break;
      case SB_PAGEDOWN: next = top + 10; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: next = static_cast<int>(pos); break;
      // Other codes, SB_ENDSCROLL among them, are recorded but leave the position as it was.
      default: break;
    }
    // Steps past either end are cut to 0 or the limit: a page down from 35 asks for 45 and stores
    // 41.
    SetScrollPos(SB_VERT, std::clamp(next, 0, limit), FALSE);
  }
};

// An Apple-style bar that records which drawing operations ran.
class CRecordingBar : public CSpecialListScrollBar {
 public:
  std::vector<std::string> drawn;
  // Rectangle of the last thumb drawn. Paint does not reset it, so after a paint without a thumb
  // it still holds the older one; look in drawn first.
  CRect thumb;
  void DrawUpArrow(CDC* dc, const CRect& r) override { drawn.push_back("up"), CSpecialListScrollBar::DrawUpArrow(dc, r); }
  void DrawDownArrow(CDC* dc, const CRect& r) override {
    drawn.push_back("down"), CSpecialListScrollBar::DrawDownArrow(dc, r);
  }
  void DrawTrack(CDC* dc, const CRect& r, bool h) override {
    drawn.push_back("track"), CSpecialListScrollBar::DrawTrack(dc, r, h);
  }
  void DrawThumb(CDC* dc, const CRect& r, bool h) override {
    drawn.push_back("thumb"), thumb = r, CSpecialListScrollBar::DrawThumb(dc, r, h);
  }
  // UpdateWindow paints at once instead of waiting for the event loop, so after the call drawn
  // holds the operations of this one paint, in order.
  void Paint() {
    drawn.clear();
    Invalidate(FALSE);
    UpdateWindow();
  }
};

// A bar declared in a test body is destroyed before TearDown, while the parent member lives until
// after it, so the parent outlives its bar and the pending events are pumped in between.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }

  // A 12 × 200 vertical bar at the right of a parent with rows 0 .. 60 and a page of 20.
  void MakeBar(CXTPCommandBarScrollBarCtrl& bar) {
    // A failed ASSERT here leaves only MakeBar, not the calling test, which then goes on with a
    // bar that may have no window.
    ASSERT_TRUE(parent.Make(212, 200));
    SCROLLINFO si = Info(0, 60, 20, 0);
    parent.SetScrollInfo(SB_VERT, &si, FALSE);
    ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(200, 0, 212, 200), &parent, 9696));
    bar.SetScrollInfo(&si, FALSE);
  }

  CScrollParent parent;
};

TEST_F(ScrollBarTest, LayoutPlacesArrowsAndAProportionalThumb) {
  CSpecialListScrollBar bar;
  SCROLLINFO si = Info(0, 60, 20, 0);
  CXTPScrollBase::SCROLLBARPOSINFO spi;
  // Track 176 pixels between two 12-pixel arrows; the page is 20 of 61 positions.
  bar.CalcScrollBarInfo(CRect(0, 0, 12, 200), &spi, si);
  EXPECT_EQ(spi.pxUpArrow, 12);
  EXPECT_EQ(spi.pxDownArrow, 188);
  // 3520 / 61 is 57.7, cut to 57 by integer division; the other 119 track pixels are the thumb's
  // travel.
  EXPECT_EQ(spi.cpxThumb, 176 * 20 / 61);
  EXPECT_EQ(spi.pxThumbTop, 12);
  // At the highest position (41) the thumb touches the second arrow.
  si.nPos = 41;
  bar.CalcScrollBarInfo(CRect(0, 0, 12, 200), &spi, si);
  EXPECT_EQ(spi.pxThumbBottom, 188);
  // A horizontal bar measures along x.
  spi.fVert = FALSE;
  bar.CalcScrollBarInfo(CRect(0, 0, 300, 12), &spi, si);
  EXPECT_EQ(spi.pxUpArrow, 12);
  EXPECT_EQ(spi.pxDownArrow, 288);
  // si still holds position 41, so the thumb again ends at the second arrow, now at 300 - 12.
  EXPECT_EQ(spi.pxThumbBottom, 288);
  // No thumb when the range does not scroll, and a short bar shares itself between arrows.
  spi.fVert = TRUE;
  // Two ways of having nothing to scroll: 20 positions that all fit in a page of 20, and an empty
  // range with page 0.
  for (const SCROLLINFO& idle : {Info(0, 19, 20, 0), Info(0, 0, 0, 0)}) {
    bar.CalcScrollBarInfo(CRect(0, 0, 12, 200), &spi, idle);
    EXPECT_EQ(spi.cpxThumb, 0);
  }
  si = Info(0, 60, 20, 0);
  // A length of 20 cannot hold two 12-pixel arrows, so each gets 20 / 2 = 10 and both edges meet
  // at 10, leaving no track.
  bar.CalcScrollBarInfo(CRect(0, 0, 12, 20), &spi, si);
  EXPECT_EQ(spi.pxUpArrow, 10);
  EXPECT_EQ(spi.pxDownArrow, 10);
  EXPECT_EQ(spi.cpxThumb, 0);
}

TEST_F(ScrollBarTest, HitTestNamesEachPart) {
  CSpecialListScrollBar bar;
  // The layout goes straight into the bar's own m_spi, which HitTestScrollBar reads, so no window
  // has to be created.
  bar.CalcScrollBarInfo(CRect(0, 0, 12, 200), &bar.m_spi, Info(0, 60, 20, 20));
  // The thumb edges are taken from the layout, so this test checks the borders between parts
  // without depending on how the thumb position is rounded.
  const int top = bar.m_spi.pxThumbTop, bottom = bar.m_spi.pxThumbBottom;
  const struct {
    int y;
    int part;
  } cases[] = {{0, CXTPScrollBase::HTSCROLLUP},       {11, CXTPScrollBase::HTSCROLLUP},
               {12, CXTPScrollBase::HTSCROLLUPPAGE},  {top - 1, CXTPScrollBase::HTSCROLLUPPAGE},
               {top, CXTPScrollBase::HTSCROLLTHUMB},  {bottom - 1, CXTPScrollBase::HTSCROLLTHUMB},
               {bottom, CXTPScrollBase::HTSCROLLDOWNPAGE}, {187, CXTPScrollBase::HTSCROLLDOWNPAGE},
               {188, CXTPScrollBase::HTSCROLLDOWN},   {199, CXTPScrollBase::HTSCROLLDOWN},
               {200, CXTPScrollBase::HTSCROLLNONE}};
  // Each part owns its first pixel and not its end: 11 is still the arrow and 12 the page area,
  // 187 the page area and 188 the second arrow.
  for (const auto& c : cases) EXPECT_EQ(bar.HitTestScrollBar(CPoint(5, c.y)), c.part) << "y = " << c.y;
  // The same holds across the bar: with a width of 12 the last x inside is 11.
  EXPECT_EQ(bar.HitTestScrollBar(CPoint(12, 100)), CXTPScrollBase::HTSCROLLNONE);
}

TEST_F(ScrollBarTest, BarWithoutRoomOrDisabledDrawsNoThumb) {
  CRecordingBar bar;
  MakeBar(bar);
  bar.Paint();
  EXPECT_EQ(bar.drawn, (std::vector<std::string>{"track", "up", "down", "thumb"}));
  EXPECT_EQ(bar.thumb, CRect(0, 12, 12, 12 + 176 * 20 / 61));

  bar.EnableScrollBar(ESB_DISABLE_BOTH);
  bar.Paint();
  EXPECT_EQ(bar.drawn, (std::vector<std::string>{"track", "up", "down"}));
  // Each cause is undone before the next is set, so every missing thumb has a single cause: the
  // bar's arrows disabled, the window disabled, then a range of 11 positions smaller than the
  // page.
  bar.EnableScrollBar(ESB_ENABLE_BOTH);
  bar.EnableWindow(FALSE);
  bar.Paint();
  EXPECT_EQ(bar.drawn, (std::vector<std::string>{"track", "up", "down"}));
  bar.EnableWindow(TRUE);
  SCROLLINFO si = Info(0, 10, 20, 0);
  bar.SetScrollInfo(&si, FALSE);
  bar.Paint();
  EXPECT_EQ(bar.drawn, (std::vector<std::string>{"track", "up", "down"}));
}

TEST_F(ScrollBarTest, ArrowAndPageClicksScrollTheParentAndTheBarMirrorsIt) {
  CSpecialListScrollBar bar;
  MakeBar(bar);
  vt::test::Click(bar, CPoint(5, 195));  // down arrow
  ASSERT_GE(parent.received.size(), 1u);
  EXPECT_EQ(parent.received.front().code, SB_LINEDOWN);
  // The release ends the scroll with its own message, so the command is looked for at the front of
  // the list and not at the back.
  EXPECT_EQ(parent.received.back().code, SB_ENDSCROLL);
  EXPECT_EQ(parent.GetScrollPos(SB_VERT), 1);
  EXPECT_EQ(bar.GetScrollPos(), 1);

  // Without this clear, front() would still be the line command of the first click.
  parent.received.clear();
  vt::test::Click(bar, CPoint(5, 150));  // the track below the thumb
  EXPECT_EQ(parent.received.front().code, SB_PAGEDOWN);
  // The parent's page step is 10, so 1 becomes 11; the up arrow then takes it to 10.
  EXPECT_EQ(bar.GetScrollPos(), 11);
  vt::test::Click(bar, CPoint(5, 3));  // up arrow
  EXPECT_EQ(bar.GetScrollPos(), 10);
  // A disabled bar does nothing.
  parent.received.clear();
  bar.EnableScrollBar(ESB_DISABLE_BOTH);
  vt::test::Click(bar, CPoint(5, 195));
  EXPECT_TRUE(parent.received.empty());
}

TEST_F(ScrollBarTest, HeldArrowRepeats) {
  CSpecialListScrollBar bar;
  MakeBar(bar);
  SendMouse(bar, QEvent::MouseButtonPress, CPoint(5, 195), Qt::LeftButton, Qt::LeftButton);
  // The press is not released yet. One step would give position 1, so reaching 3 proves that the
  // held button repeats.
  EXPECT_TRUE(vt::test::PumpUntil([&] { return parent.GetScrollPos(SB_VERT) >= 3; }));
  SendMouse(bar, QEvent::MouseButtonRelease, CPoint(5, 195), Qt::LeftButton, Qt::NoButton);
  const int after = parent.GetScrollPos(SB_VERT);
  // A condition that stays false keeps the event loop running for the whole 150 ms, time in which
  // a repeat still active after the release could move the position.
  vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(parent.GetScrollPos(SB_VERT), after);
  EXPECT_EQ(bar.GetScrollPos(), after);
}

TEST_F(ScrollBarTest, DraggedThumbFollowsTheMouseAndTheParentTracksIt) {
  CRecordingBar bar;
  MakeBar(bar);
  bar.Paint();
  const CRect start = bar.thumb;
  // The grab point is 5 pixels into the thumb and the move adds 40 to it, so the offset cancels
  // out and the thumb travels exactly 40.
  SendMouse(bar, QEvent::MouseButtonPress, CPoint(5, start.top + 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, CPoint(5, start.top + 5 + 40), Qt::NoButton, Qt::LeftButton);
  ASSERT_FALSE(parent.received.empty());
  const auto track = parent.received.back();
  EXPECT_EQ(track.code, SB_THUMBTRACK);
  // The parent's own position was set before the message came, and equals it.
  EXPECT_EQ(track.ownPos, track.pos);
  // Travel to position, rounded to nearest by adding half the divisor: 40 of 119 pixels over 41
  // steps is 1640 / 119 = 13.8, and (1640 + 59) / 119 gives 14.
  EXPECT_EQ(track.pos, (40 * 41 + (176 - 57) / 2) / (176 - 57));
  SCROLLINFO barInfo, parentInfo;
  bar.GetScrollInfo(&barInfo);
  parent.GetScrollInfo(SB_VERT, &parentInfo);
  EXPECT_EQ(barInfo.nPos, parentInfo.nPos);
  EXPECT_EQ(barInfo.nMax, parentInfo.nMax);
  EXPECT_EQ(barInfo.nPage, parentInfo.nPage);
  // While dragging, the painted thumb is where the mouse put it.
  bar.Paint();
  EXPECT_EQ(bar.thumb.top, start.top + 40);
  // Beyond the end the thumb stops at the last position.
  SendMouse(bar, QEvent::MouseMove, CPoint(5, 400), Qt::NoButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, CPoint(5, 400), Qt::LeftButton, Qt::NoButton);
  ASSERT_GE(parent.received.size(), 2u);
  // The release sends two messages, the final position and then the end of the scroll, hence the
  // entry before the last.
  EXPECT_EQ(parent.received[parent.received.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(parent.received[parent.received.size() - 2].pos, 41);
  EXPECT_EQ(parent.received.back().code, SB_ENDSCROLL);
  EXPECT_EQ(bar.GetScrollPos(), 41);
  EXPECT_FALSE(bar.IsTracking());
}

TEST_F(ScrollBarTest, TargetDrivingBarScrollsItsTargetAndCopiesItsState) {
  CScrollParent host;
  ASSERT_TRUE(host.Make(300, 200));
  // Declared before the bar, so it is destroyed after it and the address put in m_pTarget stays
  // valid for the bar's whole life.
  CScrollParent target;
  ASSERT_TRUE(target.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 285, 200), &host, 197));
  SCROLLINFO si = Info(0, 60, 20, 5);
  target.SetScrollInfo(SB_VERT, &si, FALSE);
  CScrollBarForAnyCtrl bar;
  ASSERT_TRUE(bar.Create(SBS_VERT | WS_VISIBLE, CRect(285, 0, 300, 200), &host, 199));
  // Without a target the host hears the command and the bar clears itself.
  bar.SetScrollInfo(&si, FALSE);
  vt::test::Click(bar, CPoint(5, 195));
  EXPECT_EQ(host.received.front().code, SB_LINEDOWN);
  SCROLLINFO cleared;
  bar.GetScrollInfo(&cleared);
  EXPECT_EQ(cleared.nMax, 0);
  EXPECT_EQ(target.GetScrollPos(SB_VERT), 5);

  bar.m_pTarget = &target;
  // The click without a target emptied the bar's range, so the state has to be loaded again before
  // the next click.
  bar.SetScrollInfo(&si, FALSE);
  vt::test::Click(bar, CPoint(5, 195));
  EXPECT_EQ(target.received.front().code, SB_LINEDOWN);
  EXPECT_EQ(target.GetScrollPos(SB_VERT), 6);
  // The target moved itself from 5 to 6 and the bar shows the copy.
  EXPECT_EQ(bar.GetScrollPos(), 6);
}

TEST_F(ScrollBarTest, TheThumbTakesItsOwnGradientAndTheTrackTheButtons) {
  CSpecialListScrollBar plain;
  CSpecialList2ScrollBar dark;
  struct Case {
    const char* what;
    CAppleStyleScrollBar* bar;
    std::pair<COLORREF, COLORREF> thumb, track;  // first and last colour of the gradient
  };
  const Case cases[] = {
      {"default colours", &plain, {0xFF000000, 0xFFFF6464}, {0xFF646464, 0xFF000000}},
      {"the dark bar", &dark, {0xFF000000, 0xFF3C3C3C}, {0xFF323232, 0xFF000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingDC dc(40, 200);
    c.bar->DrawTrack(&dc, CRect(0, 0, 12, 200), false);
    c.bar->DrawThumb(&dc, CRect(0, 40, 12, 100), false);
    // Each draw call fills one path, so the call order fixes the indexes: 0 is the track, 1 the
    // thumb.
    const auto fills = dc.Find("FillPath");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(std::make_pair(fills[0].color, fills[0].color2), c.track);
    EXPECT_EQ(std::make_pair(fills[1].color, fills[1].color2), c.thumb);
  }
}

TEST_F(ScrollBarTest, RenderOfTheAppleStyleBars) {
  CWnd panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 220), nullptr, 0));
  CSpecialListScrollBar vertical;
  ASSERT_TRUE(vertical.Create(SBS_VERT | WS_VISIBLE, CRect(10, 10, 22, 210), &panel, 1));
  SCROLLINFO si = Info(0, 60, 20, 15);
  vertical.SetScrollInfo(&si, FALSE);
  CSpecialList2ScrollBar dark;
  ASSERT_TRUE(dark.Create(SBS_VERT | WS_VISIBLE, CRect(40, 10, 55, 210), &panel, 2));
  dark.SetScrollInfo(&si, FALSE);
  CSpecialListScrollBar horizontal;
  ASSERT_TRUE(horizontal.Create(SBS_HORZ | WS_VISIBLE, CRect(70, 10, 230, 25), &panel, 3));
  horizontal.SetScrollInfo(&si, FALSE);
  // This bar is given no scroll information, so the picture also shows one in its initial state.
  CSpecialListScrollBar idle;
  ASSERT_TRUE(idle.Create(SBS_HORZ | WS_VISIBLE, CRect(70, 40, 230, 55), &panel, 4));
  vt::test::PumpPending();
  // Only the existence of a picture is checked, not its pixels; a change in looks has to be judged
  // by eye.
  EXPECT_FALSE(vt::test::RenderToPng(panel, "custom_scroll_bars").empty());
}

}  // namespace
