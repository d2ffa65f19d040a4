/*
 * Paints thin scroll bars and passes their commands on to what they scroll. OnPaint buffers the
 * drawing and calls DrawScrollBar, which works out the layout in m_spi and hands each part's
 * rectangle to a virtual drawing operation; the rounded gradient style supplies all six of them.
 * The DoScroll variants differ in who gets the new position: the parent window, a report control's
 * top row, or a target control. Handlers run inside these calls and can destroy the bar, so the
 * code that mirrors scroll state back checks the window handle first.
 */
#include "app/widgets/StockScrollBar.h"

#include "guicommon/dialogkit/GdiPath.h"
#include "platform/qt/report/ReportControl.h"

// ---------------------------------------------------------------- CXTPStockScrollBarBase

BOOL CXTPStockScrollBarBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPStockScrollBarBase::OnPaint() {
  CPaintDC paintDC(this);
  CXTPBufferDC dc(paintDC);
  if (dc.GetSafeHdc() == nullptr) return;  // nothing to paint
  if (m_crBackground != 0) {
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBackground);
  }
  DrawScrollBar(&dc);
}

void CXTPStockScrollBarBase::DrawScrollBar(CDC* dc) {
  m_spi.fVert = (GetStyle() & SBS_VERT) != 0;
  // A dragged thumb keeps the place the mouse gave it.
  if (!IsTracking()) CalcScrollBarInfo();
  const SCROLLBARPOSINFO& spi = m_spi;
  const CRect bar(spi.rc);
  if (bar.right <= bar.left || bar.bottom <= bar.top) return;

  // Both stay 0 when there is nothing to scroll, which makes the thumb rectangle empty below and
  // skips DrawThumb.
  int length = 0;
  int offset = 0;
  // Counts the positions the thumb can take, in 64 bits so that extreme ranges don't overflow: 0
  // to 99 with a page of 10 gives 90, while 0 to 9 with a page of 10 gives 0 and so no thumb.
  const long long room = static_cast<long long>(spi.posMax) - spi.page - spi.posMin + 1;
  if (room > 0 && IsScrollBarEnabled() && spi.cpxThumb > 0 && spi.pxThumbBottom <= spi.pxDownArrow) {
    length = spi.pxThumbBottom - spi.pxThumbTop;
    offset = spi.pxThumbTop - spi.pxUpArrow;
  }

  if (spi.fVert) {
    // The track covers the whole bar, so it must come first; buttons and thumb are painted over
    // it.
    DrawTrack(dc, bar, false);
    DrawUpArrow(dc, CRect(bar.left, bar.top, bar.right, spi.pxUpArrow));
    DrawDownArrow(dc, CRect(bar.left, spi.pxDownArrow, bar.right, bar.bottom));
    const CRect track(bar.left, spi.pxUpArrow - 1, bar.right, spi.pxDownArrow + 1);
    const CRect thumb(bar.left, spi.pxUpArrow + offset, bar.right, spi.pxUpArrow + offset + length);
    if (!track.IsRectEmpty() && !thumb.IsRectEmpty() && thumb.Height() > 0) DrawThumb(dc, thumb, false);
  } else {
    DrawTrack(dc, bar, true);
    DrawLeftArrow(dc, CRect(bar.left, bar.top, spi.pxUpArrow, bar.bottom));
    DrawRightArrow(dc, CRect(spi.pxDownArrow, bar.top, bar.right, bar.bottom));
    const CRect track(spi.pxUpArrow + 1, bar.top, spi.pxDownArrow - 1, bar.bottom);
    const CRect thumb(spi.pxUpArrow + offset, bar.top, spi.pxUpArrow + offset + length, bar.bottom);
    if (!track.IsRectEmpty() && !thumb.IsRectEmpty() && thumb.Width() > 0) DrawThumb(dc, thumb, true);
  }
}

// ---------------------------------------------------------------- CAppleStyleScrollBar

namespace {

RectF ToRectF(const CRect& r) {
  return RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.Width()),
               static_cast<float>(r.Height()));
}

// ARGB keeps red in bits 16 to 23 and COLORREF in the low byte, so the channels are swapped and
// alpha is dropped: 0xFFFF6464 becomes 0x6464FF.
COLORREF ToColorRef(Gdiplus::ARGB argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

constexpr COLORREF kGripShadow = 0x6B6561;

using ButtonShape = GraphicsPath& (*)(GraphicsPath&, float, const RectF&);

// Gradient fill of the button shape, the glyph, then the outline.
void DrawButton(CDC* dc, const CAppleStyleScrollBar& bar, const CRect& rect, ButtonShape shape, int mode, int kind,
                const RectF& glyph) {
  const RectF area = ToRectF(rect);
  CGdiPath path;
  // One path serves fill and outline; the outline comes last so that the fill can't cover it.
  shape(path, bar.m_fRadius, area);
  FillPathWithLinearGradient(dc, path, area, bar.m_clrButtonFrom, bar.m_clrButtonTo, mode);
  CGdiPath arrow;
  arrow.MakeArrow(glyph, kind);
  FillPathSolid(dc, arrow, bar.m_clrGlyph, true);
  DrawPathOutline(dc, path, bar.m_clrOutline, true, 0);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

}  // namespace

void CAppleStyleScrollBar::DrawLeftArrow(CDC* dc, const CRect& rect) {
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  // Mode 1 is GDI+'s vertical gradient, across the thickness of a horizontal bar. In a button from
  // 0 to 16 both ways the centre is 8, so the glyph spans x 3 to 7 and y 4 to 12.
  DrawButton(dc, *this, rect, MakeLeftButtonPath, 1, 1,
             RectF(static_cast<float>(cx - 5), static_cast<float>(cy - 4), 4, 8));
}

void CAppleStyleScrollBar::DrawRightArrow(CDC* dc, const CRect& rect) {
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  DrawButton(dc, *this, rect, MakeRightButtonPath, 1, 2,
             RectF(static_cast<float>(cx + 1), static_cast<float>(cy - 4), 4, 8));
}

void CAppleStyleScrollBar::DrawUpArrow(CDC* dc, const CRect& rect) {
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  DrawButton(dc, *this, rect, MakeUpButtonPath, 0, 3,
             RectF(static_cast<float>(cx - 4), static_cast<float>(cy - 7), 8, 4));
}

void CAppleStyleScrollBar::DrawDownArrow(CDC* dc, const CRect& rect) {
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  DrawButton(dc, *this, rect, MakeDownButtonPath, 0, 4,
             RectF(static_cast<float>(cx - 4), static_cast<float>(cy + 1), 8, 4));
}

void CAppleStyleScrollBar::DrawTrack(CDC* dc, const CRect& rect, bool horizontal) {
  const RectF area = ToRectF(rect);
  CGdiPath path;
  MakeRoundRectPath(path, m_fRadius, area);
  FillPathWithLinearGradient(dc, path, area, m_clrButtonFrom, m_clrButtonTo, horizontal ? 1 : 0);
  DrawPathOutline(dc, path, m_clrOutline, true, 0);
}

void CAppleStyleScrollBar::DrawThumb(CDC* dc, const CRect& rect, bool horizontal) {
  // The thumb reaches past its computed ends, 4 pixels each way when horizontal: 40 to 80 is drawn
  // as 36 to 84.
  const CRect shape = horizontal ? CRect(rect.left - 4, rect.top, rect.right + 4, rect.bottom)
                                 : CRect(rect.left, rect.top - 3, rect.right, rect.bottom + 3);
  CGdiPath path;
  MakeRoundRectPath(path, m_fRadius, ToRectF(shape));
  FillPathWithLinearGradient(dc, path, ToRectF(rect), m_clrTrackFrom, m_clrTrackTo, horizontal ? 1 : 0);

  // Grip lines: light ones in the glyph colour, then their shadows.
  const int mx = (rect.left + rect.right) / 2 - 1;
  const int cy = (rect.top + rect.bottom) / 2;
  CPen light;
  light.CreatePen(PS_SOLID, 1, ToColorRef(m_clrGlyph));
  CPen shadow;
  shadow.CreatePen(PS_SOLID, 0, kGripShadow);
  CPen* old = dc->SelectObject(&light);
  if (horizontal) {
    // Each shadow lies one pixel right of and below its light line. For a thumb from 40 to 80, mx
    // is 59: light at 57, 59 and 61, shadows at 58, 60 and 62.
    for (int x : {mx, mx - 2, mx + 2}) Line(dc, x, cy - 3, x, cy + 3);
    dc->SelectObject(&shadow);
    for (int x : {mx - 1, mx + 1, mx + 3}) Line(dc, x, cy - 2, x, cy + 4);
  } else {
    for (int y : {cy, cy - 2, cy + 2}) Line(dc, mx - 3, y, mx + 3, y);
    dc->SelectObject(&shadow);
    for (int y : {cy - 1, cy + 1, cy + 3}) Line(dc, mx - 2, y, mx + 4, y);
  }
  // A pen must leave the device context before its object goes at the end of the function.
  if (old != nullptr) dc->SelectObject(old);

  DrawPathOutline(dc, path, m_clrOutline, true, 0);
}

void CAppleStyleScrollBar::ScrollParentAndMirror(UINT cmd, int pos) {
  const HWND self = m_hWnd;
  CWnd* parent = GetParent();
  const int orientation = IsVertical() ? SB_VERT : SB_HORZ;
  // The parent gets the full position first, since a scroll message has only 16 bits for it.
  if (cmd == SB_THUMBTRACK && parent != nullptr) parent->SetScrollPos(orientation, pos, TRUE);
  CXTPCommandBarScrollBarCtrl::DoScroll(cmd, pos);
  // The parent may have taken the bar away while it handled the command.
  if (!::IsWindow(self) || (parent = GetParent()) == nullptr) return;
  SCROLLINFO si;
  if (parent->GetScrollInfo(orientation, &si, SIF_ALL)) SetScrollInfo(&si, TRUE);
}

// ---------------------------------------------------------------- the bar family

CSpecialList2ScrollBar::CSpecialList2ScrollBar() {
  m_clrButtonFrom = 0xFF323232;
  m_clrButtonTo = 0xFF000000;
  m_clrTrackFrom = 0xFF000000;
  m_clrTrackTo = 0xFF3C3C3C;
  m_clrOutline = 0xFF545454;
  m_clrGlyph = 0xFFFFFFFF;
}

void CStockListCtrlScrollBar::DoScroll(UINT cmd, int pos) {
  auto* owner = dynamic_cast<CXTPReportControl*>(GetParent());
  if (cmd == SB_THUMBTRACK && owner != nullptr) owner->SetTopRow(pos);
  CXTPCommandBarScrollBarCtrl::DoScroll(cmd, pos);
}

void CScrollBarForAnyCtrl::DoScroll(UINT cmd, int pos) {
  const HWND self = m_hWnd;
  const UINT message = IsVertical() ? WM_VSCROLL : WM_HSCROLL;
  const int orientation = IsVertical() ? SB_VERT : SB_HORZ;
  if (cmd == SB_THUMBTRACK && m_pTarget != nullptr && ::IsWindow(m_pTarget->m_hWnd)) {
    // The message cuts the position to 16 bits, 70000 arriving as 4464, so the target's own scroll
    // position is set in full beforehand.
    m_pTarget->SetScrollPos(orientation, pos, TRUE);
    m_pTarget->SendMessage(message, MAKEWPARAM(SB_THUMBTRACK, pos), static_cast<LPARAM>(self));
  }
  CXTPCommandBarScrollBarCtrl::DoScroll(cmd, pos);
  if (!::IsWindow(self)) return;
  const bool target = m_pTarget != nullptr && ::IsWindow(m_pTarget->m_hWnd);
  if (target) m_pTarget->SendMessage(message, MAKEWPARAM(cmd, pos), static_cast<LPARAM>(self));
  if (!::IsWindow(self)) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  // Without a live target, or with one that reports no scroll information, the bar gets a fresh
  // SCROLLINFO instead of old numbers.
  if (!target || !m_pTarget->GetScrollInfo(orientation, &si, SIF_ALL)) {
    si = SCROLLINFO{};
    si.fMask = SIF_ALL;
  }
  SetScrollInfo(&si, TRUE);
}

void CScrollBarForAnyCtrl::OnMouseMove(UINT flags, CPoint point) {
  // Windows drops a leave request once it has been delivered, so each move asks again.
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  track.dwHoverTime = 1;
  ::TrackMouseEvent(&track);
  CAppleStyleScrollBar::OnMouseMove(flags, point);
}
