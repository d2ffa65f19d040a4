/*
 * Provides drawing helpers that restore what they selected, and turns mouse input on a scroll bar
 * into scroll commands. A layout computed from the bar's rectangle and scroll information is kept
 * in m_spi; painting, hit testing and dragging all read it, so it must be fresh before a press is
 * tested. A press sets m_spi.ht, moves and timer ticks act on it, and release or loss of capture
 * clears it. The control at the end supplies the window side: rectangle, timer, capture and
 * painting.
 */
#include "app/widgets/XTPScrollBar.h"

#include <algorithm>

// ---------------------------------------------------------------- CXTPBufferDC

CXTPBufferDC::CXTPBufferDC(HDC target, const RECT& rect) : m_target(target), m_rect(rect) { Make(); }

CXTPBufferDC::CXTPBufferDC(CPaintDC& paintDC) : m_target(paintDC.GetSafeHdc()), m_rect(paintDC.m_ps.rcPaint) {
  Make();
}

// On any failure m_hDC is left null, and the destructor takes that as the sign that there is
// nothing to copy or free.
void CXTPBufferDC::Make() {
  CDC* target = CDC::FromHandle(m_target);
  if (target == nullptr || m_rect.IsRectEmpty()) return;
  if (!CreateCompatibleDC(target)) return;
  if (!m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) {
    DeleteDC();
    return;
  }
  // The previous bitmap is kept because GDI does not delete a bitmap that is still selected into a
  // DC.
  m_oldBitmap = SelectObject(&m_bitmap);
  // The buffer speaks the target's coordinates.
  SetWindowOrg(m_rect.left, m_rect.top);
}

// Source and target take the same coordinates because of the window origin set in Make: for a
// rectangle starting at (50, 20), the buffer's first pixel is logical (50, 20). The copy must come
// before the old bitmap is selected back, and that before the DC and the bitmap are deleted.
CXTPBufferDC::~CXTPBufferDC() {
  if (m_hDC == nullptr) return;
  if (CDC* target = CDC::FromHandle(m_target)) {
    target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
  }
  if (m_oldBitmap != nullptr) SelectObject(m_oldBitmap);
  DeleteDC();
  m_bitmap.DeleteObject();
}

// Only the target handle is dropped. The buffer can still be drawn on, and the destructor still
// frees it.
void CXTPBufferDC::Discard() { m_target = nullptr; }

CDC* CXTPBufferDC::GetDestDC() const { return CDC::FromHandle(m_target); }

// ---------------------------------------------------------------- CXTPPenDC

CXTPPenDC::CXTPPenDC(HDC hdc, COLORREF color) : m_hdc(hdc) {
  m_pen.CreatePen(PS_SOLID, 1, color);
  if (CDC* dc = CDC::FromHandle(hdc)) m_oldPen = dc->SelectObject(&m_pen);
}

// The body runs before the members are destroyed, so m_pen is out of the DC by the time it is
// deleted.
CXTPPenDC::~CXTPPenDC() {
  if (CDC* dc = CDC::FromHandle(m_hdc); dc != nullptr && m_oldPen != nullptr) dc->SelectObject(m_oldPen);
}

// ---------------------------------------------------------------- CXTPScrollBase

namespace {

// The highest position the range allows.
int LimitOf(const SCROLLINFO& si) { return si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0); }

// Computes a * b / c, rounding halves away from zero, for a positive c: 7 * 3 / 2 gives 11 and -7
// * 3 / 2 gives -11. The product is 64 bits wide, so a large range times a pixel length does not
// overflow.
int MulDivRounded(long long a, long long b, long long c) {
  if (c == 0) return 0;
  const long long product = a * b;
  return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

}  // namespace

// Everything in the layout is rebuilt except ht and fVert, which are inputs here. Example: a
// vertical bar 12 wide and 224 high, range 0 to 99, page 10, position 45. The arrows end at 12 and
// start at 212, leaving a track of 200; the thumb is 200 * 10 / 100 = 20 long. The highest
// position is 90, so the thumb starts at 12 + 45 * 180 / 90 = 102 and ends at 122.
void CXTPScrollBase::CalcScrollBarInfo(const RECT& rect, SCROLLBARPOSINFO* info, const SCROLLINFO& si) const {
  SCROLLBARPOSINFO& spi = *info;
  const int ht = spi.ht;
  const BOOL vertical = spi.fVert;
  spi = SCROLLBARPOSINFO{};
  spi.ht = ht;
  spi.fVert = vertical;
  spi.rc = rect;
  spi.posMin = si.nMin;
  spi.posMax = si.nMax;
  spi.page = static_cast<int>(si.nPage);
  spi.pos = si.nPos;
  if (vertical) {
    spi.pxTop = rect.top;
    spi.pxBottom = rect.bottom;
    spi.pxLeft = rect.left;
    spi.pxRight = rect.right;
  } else {
    spi.pxTop = rect.left;
    spi.pxBottom = rect.right;
    spi.pxLeft = rect.top;
    spi.pxRight = rect.bottom;
  }
  const int length = std::max(spi.pxBottom - spi.pxTop, 0);
  const int thickness = std::max(spi.pxRight - spi.pxLeft, 0);
  // Square arrow buttons, or two halves of a bar too short for them.
  const int arrow = std::min(thickness, length / 2);
  spi.pxUpArrow = spi.pxTop + arrow;
  spi.pxDownArrow = spi.pxBottom - arrow;
  spi.pxThumbTop = spi.pxUpArrow;
  spi.pxThumbBottom = spi.pxUpArrow;

  const int track = spi.pxDownArrow - spi.pxUpArrow;
  const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
  const int limit = LimitOf(si);
  // A thumb only where the range lets it move.
  if (limit <= si.nMin || range <= 0 || track <= 0) return;
  // Without a page size there is no proportion to show, so the thumb is as long as the bar is
  // thick.
  int thumb = si.nPage == 0 ? thickness : static_cast<int>(static_cast<long long>(track) * si.nPage / range);
  thumb = std::max(thumb, kMinThumb);
  if (thumb > track) return;  // no room for a thumb
  spi.cpxThumb = thumb;
  // Only the drawn thumb is held inside the range; spi.pos keeps the position as it was reported.
  const int pos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, limit));
  const int span = limit - si.nMin;
  spi.pxThumbTop = spi.pxUpArrow + (span > 0 ? MulDivRounded(pos - si.nMin, track - thumb, span) : 0);
  spi.pxThumbBottom = spi.pxThumbTop + thumb;
}

void CXTPScrollBase::CalcScrollBarInfo() {
  SCROLLINFO si;
  GetScrollBarInfo(&si);
  const CRect rect = GetScrollBarRect();
  CalcScrollBarInfo(rect, &m_spi, si);
  // A disabled bar keeps its arrow layout but loses the thumb, which makes HasThumb false.
  if (!IsScrollBarEnabled()) {
    m_spi.cpxThumb = 0;
    m_spi.pxThumbTop = m_spi.pxThumbBottom = m_spi.pxUpArrow;
  }
}

bool CXTPScrollBase::HasThumb() const { return m_spi.cpxThumb > 0 && m_spi.pxThumbBottom <= m_spi.pxDownArrow; }

// Each part includes its first pixel and excludes its last edge. In the example layout, 11 is the
// first arrow, 12 the page area, 102 the thumb, 122 the page area after it and 212 the second
// arrow. The arrows are tested before the thumb, so they also answer on a bar without one.
int CXTPScrollBase::HitTestScrollBar(POINT point) const {
  if (!CRect(m_spi.rc).PtInRect(point)) return HTSCROLLNONE;
  const int at = Along(point);
  if (at < m_spi.pxUpArrow) return HTSCROLLUP;
  if (at >= m_spi.pxDownArrow) return HTSCROLLDOWN;
  if (!HasThumb()) return HTSCROLLNONE;
  if (at < m_spi.pxThumbTop) return HTSCROLLUPPAGE;
  if (at >= m_spi.pxThumbBottom) return HTSCROLLDOWNPAGE;
  return HTSCROLLTHUMB;
}

// The inverse of the thumb placement in CalcScrollBarInfo: with 180 free pixels and 90 positions,
// a thumb at 102 gives 90 * 90 / 180 = 45.
int CXTPScrollBase::PositionFromThumb(int thumbTop) const {
  const int free = m_spi.pxDownArrow - m_spi.pxUpArrow - m_spi.cpxThumb;
  SCROLLINFO si;
  GetScrollBarInfo(&si);
  const int span = LimitOf(si) - si.nMin;
  if (free <= 0 || span <= 0) return si.nMin;
  return si.nMin + MulDivRounded(thumbTop - m_spi.pxUpArrow, span, free);
}

// The position sent is the current one, not yet moved; the line or page step is left to whoever
// handles the command.
void CXTPScrollBase::Command(int part) {
  SCROLLINFO si;
  GetScrollBarInfo(&si);
  switch (part) {
    case HTSCROLLUP: DoScroll(SB_LINEUP, si.nPos); break;
    case HTSCROLLDOWN: DoScroll(SB_LINEDOWN, si.nPos); break;
    case HTSCROLLUPPAGE: DoScroll(SB_PAGEUP, si.nPos); break;
    case HTSCROLLDOWNPAGE: DoScroll(SB_PAGEDOWN, si.nPos); break;
    default: break;
  }
}

bool CXTPScrollBase::PerformMouseDown(POINT point) {
  if (IsPressed() || !IsScrollBarEnabled()) return false;
  CalcScrollBarInfo();
  const int part = HitTestScrollBar(point);
  if (part == HTSCROLLNONE) return false;
  m_spi.ht = part;
  m_ptMouse = point;
  if (part == HTSCROLLTHUMB) {
    m_bTrackingThumb = true;
    // Keeps the thumb from jumping to the mouse: pressed at 110 with the thumb at 102, the grab is
    // -8, so moving to 130 puts the thumb at 122.
    m_nGrab = m_spi.pxThumbTop - Along(point);
    m_nTrackPos = m_spi.pos;
    RedrawScrollBar();
    return true;
  }
  Command(part);
  StartRepeat(kRepeatDelayMs);
  RedrawScrollBar();
  return true;
}

void CXTPScrollBase::PerformMouseMove(POINT point) {
  // Stored even without a drag, since PerformRepeat tests the latest mouse point.
  m_ptMouse = point;
  if (!m_bTrackingThumb) return;
  // The thumb follows the mouse inside the track; the position follows the thumb.
  const int top = std::clamp(Along(point) + m_nGrab, m_spi.pxUpArrow, m_spi.pxDownArrow - m_spi.cpxThumb);
  if (top != m_spi.pxThumbTop) {
    m_spi.pxThumbTop = top;
    m_spi.pxThumbBottom = top + m_spi.cpxThumb;
    RedrawScrollBar();
  }
  const int pos = PositionFromThumb(top);
  // Several pixels can stand for one position, so a command goes out only when the position
  // changes.
  if (pos == m_nTrackPos) return;
  m_nTrackPos = pos;
  DoScroll(SB_THUMBTRACK, pos);
}

void CXTPScrollBase::PerformRepeat() {
  // A tick can still arrive after the press has ended; it then just stops the timer.
  if (!IsPressed() || m_bTrackingThumb) {
    StopRepeat();
    return;
  }
  StartRepeat(kRepeatMs);
  // A held arrow repeats while the mouse stays on it, a held page click until the thumb
  // reaches the mouse.
  const int part = m_spi.ht;
  // The last command may have moved the thumb, so the layout is renewed before the test. With the
  // mouse at 150 and pages of 10, the example thumb goes from 102 to 122 to 142; it then covers
  // the mouse and paging pauses. The timer runs on, so repeating resumes if the mouse meets the
  // same part again.
  CalcScrollBarInfo();
  m_spi.ht = part;
  if (HitTestScrollBar(m_ptMouse) == part) Command(part);
}

void CXTPScrollBase::PerformMouseUp(POINT point) {
  if (!IsPressed()) return;
  StopRepeat();
  if (m_bTrackingThumb) {
    // The release point counts as a last move, so the final position matches where the mouse was
    // let go.
    PerformMouseMove(point);
    m_bTrackingThumb = false;
    m_spi.ht = HTSCROLLNONE;
    DoScroll(SB_THUMBPOSITION, m_nTrackPos);
  } else {
    m_spi.ht = HTSCROLLNONE;
  }
  DoScroll(SB_ENDSCROLL, 0);
  RedrawScrollBar();
}

// The press state is cleared before the command goes out, so a nested call returns at the first
// test and SB_ENDSCROLL is not sent twice. Positions already sent while dragging are not taken
// back.
void CXTPScrollBase::CancelTracking() {
  if (!IsPressed()) return;
  StopRepeat();
  m_bTrackingThumb = false;
  m_spi.ht = HTSCROLLNONE;
  DoScroll(SB_ENDSCROLL, 0);
  RedrawScrollBar();
}

// ---------------------------------------------------------------- CXTPCommandBarScrollBarCtrl

void CXTPCommandBarScrollBarCtrl::DoScroll(UINT cmd, int pos) { CScrollBar::DoScroll(cmd, pos); }

BOOL CXTPCommandBarScrollBarCtrl::EnableScrollBar(UINT arrowFlags) {
  if (m_nDisabledArrows == arrowFlags) return FALSE;
  m_nDisabledArrows = arrowFlags;
  if (m_hWnd != 0) Invalidate(FALSE);
  return TRUE;
}

CRect CXTPCommandBarScrollBarCtrl::GetScrollBarRect() const {
  CRect rect;
  if (m_hWnd != 0) GetClientRect(&rect);
  return rect;
}

// Without a window the zeroed structure stands: minimum and maximum are equal, so the layout gets
// no thumb.
void CXTPCommandBarScrollBarCtrl::GetScrollBarInfo(SCROLLINFO* si) const {
  *si = SCROLLINFO{};
  if (m_hWnd != 0) CScrollBar::GetScrollInfo(si, SIF_ALL);
}

BOOL CXTPCommandBarScrollBarCtrl::IsScrollBarEnabled() const {
  return m_hWnd != 0 && IsWindowEnabled() && m_nDisabledArrows == ESB_ENABLE_BOTH;
}

void CXTPCommandBarScrollBarCtrl::RedrawScrollBar() {
  if (m_hWnd != 0) Invalidate(FALSE);
}

// Setting a timer under an id already in use replaces it, which is how the first long delay turns
// into the short interval.
void CXTPCommandBarScrollBarCtrl::StartRepeat(UINT elapseMs) {
  if (m_hWnd != 0) SetTimer(kRepeatTimer, elapseMs);
}

void CXTPCommandBarScrollBarCtrl::StopRepeat() {
  if (m_hWnd != 0) KillTimer(kRepeatTimer);
}

void CXTPCommandBarScrollBarCtrl::OnPaint() {
  // A plain flat bar; the program's bars paint their own.
  CPaintDC dc(this);
  m_spi.fVert = IsVertical();
  // During a drag the thumb stays where the mouse put it; a new layout would snap it to the pixel
  // of the nearest position.
  if (!IsTracking()) CalcScrollBarInfo();
  const CRect bar(m_spi.rc);
  dc.FillSolidRect(&bar, RGB(240, 240, 240));
  if (!HasThumb()) return;
  const CRect thumb = m_spi.fVert ? CRect(bar.left + 1, m_spi.pxThumbTop, bar.right - 1, m_spi.pxThumbBottom)
                                  : CRect(m_spi.pxThumbTop, bar.top + 1, m_spi.pxThumbBottom, bar.bottom - 1);
  dc.FillSolidRect(&thumb, RGB(205, 205, 205));
}

void CXTPCommandBarScrollBarCtrl::OnLButtonDown(UINT, CPoint point) {
  m_spi.fVert = IsVertical();
  // The press sends a scroll command, and its handler may destroy this window, so the handle is
  // copied first and checked before the capture is taken.
  const HWND self = m_hWnd;
  if (PerformMouseDown(point) && ::IsWindow(self) && ::GetCapture() != self) SetCapture();
}

// The second of two quick presses arrives as a double click; treating it as a press lets fast
// clicking scroll each time.
void CXTPCommandBarScrollBarCtrl::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CXTPCommandBarScrollBarCtrl::OnMouseMove(UINT, CPoint point) { PerformMouseMove(point); }

void CXTPCommandBarScrollBarCtrl::OnLButtonUp(UINT, CPoint point) {
  const HWND self = m_hWnd;
  // The release must be handled before the capture is let go. The other way round,
  // OnCaptureChanged would cancel the drag first and SB_THUMBPOSITION would not be sent.
  PerformMouseUp(point);
  if (::IsWindow(self) && ::GetCapture() == self) ::ReleaseCapture();
}

void CXTPCommandBarScrollBarCtrl::OnCaptureChanged(CWnd*) { CancelTracking(); }

void CXTPCommandBarScrollBarCtrl::OnTimer(UINT_PTR id) {
  if (id == kRepeatTimer) {
    PerformRepeat();
    return;
  }
  CScrollBar::OnTimer(id);
}
