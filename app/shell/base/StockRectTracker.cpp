/*
 * Draws a rectangle with its border and handles, tells which part lies under a point, and runs the
 * mouse drag that moves or resizes it. Track hit-tests the press and passes the handle to
 * TrackHandle, which moves edges of m_rect, has AdjustRect hold the minimum size, reports through
 * OnChangedRect and shows a frame with DrawTrackerRect. m_rect may be inside out, with left beyond
 * right; handle codes then follow its own edges, and NormalizeHit turns them into the side seen on
 * screen. m_rectLast and m_sizeLast remember the drawn frame, because inverting the same pixels
 * again is what erases it.
 */
#include "app/shell/base/StockRectTracker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"

namespace {

// Where each handle sits: the edge it starts from, one handle size back from the right or
// bottom edge, and centred along the width or height.
struct HandleInfo {
  bool fromRight, fromBottom;
  int backX, backY;
  int centreX, centreY;
};
// The order must follow the hit codes, which index this table: the four corners clockwise from the
// top left, then top, right, bottom and left.
constexpr HandleInfo kHandles[8] = {
    {false, false, 0, 0, 0, 0},  {true, false, -1, 0, 0, 0}, {true, true, -1, -1, 0, 0}, {false, true, 0, -1, 0, 0},
    {false, false, 0, 0, 1, 0},  {true, false, -1, 0, 0, 1}, {false, true, 0, -1, 1, 0}, {false, false, 0, 0, 0, 1},
};

// The 8 × 8 diagonal hatch of the border, shared by every tracker of the process.
CBrush& HatchBrush() {
  static CBrush brush;
  static const bool made = [] {
    const WORD rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    CBitmap pattern;
    pattern.CreateBitmap(8, 8, 1, 1, rows);
    return brush.CreatePatternBrush(&pattern);
  }();
  (void)made;
  return brush;
}

// The frame of `rect` `size` thick, inverted.
void InvertFrame(CDC* dc, const CRect& rect, CSize size) {
  // DrawTrackerRect relies on this guard for the first frame of a drag, when there is none to
  // erase, and at the end, when there is none to draw.
  if (rect.IsRectEmpty() || size.cx <= 0 || size.cy <= 0) return;
  CBrush brush(RGB(128, 128, 128));
  CBrush* old = dc->SelectObject(&brush);
  dc->PatBlt(rect.left, rect.top, rect.Width(), size.cy, PATINVERT);
  dc->PatBlt(rect.left, rect.bottom - size.cy, rect.Width(), size.cy, PATINVERT);
  // The side strips leave out the corners, since a pixel inverted twice would return to its old
  // colour.
  dc->PatBlt(rect.left, rect.top + size.cy, size.cx, rect.Height() - 2 * size.cy, PATINVERT);
  dc->PatBlt(rect.right - size.cx, rect.top + size.cy, size.cx, rect.Height() - 2 * size.cy, PATINVERT);
  dc->SelectObject(old);
}

}  // namespace

CStockRectTracker::CStockRectTracker() { Construct(); }

CStockRectTracker::CStockRectTracker(LPCRECT rect, UINT style) {
  Construct();
  m_rect = *rect;
  m_nStyle = style;
}

void CStockRectTracker::Construct() {
  // No profile of border widths on this system: the standard width.
  m_nHandleSize = 4;
  m_sizeMin = CSize(m_nHandleSize * 2, m_nHandleSize * 2);
}

int CStockRectTracker::GetHandleSize(LPCRECT rect) const {
  const CRect r = rect != nullptr ? CRect(*rect) : m_rect;
  int size = m_nHandleSize;
  if ((m_nStyle & resizeOutside) == 0) {
    // Inside handles never take more than half the rectangle.
    const int most = std::min(std::abs(r.Width()), std::abs(r.Height()));
    // A rectangle 6 wide and 20 high gives 3 instead of 4, and one a single pixel wide still gives
    // 1.
    if (most / 2 < size) size = std::max(1, most / 2);
  }
  return size;
}

UINT CStockRectTracker::GetHandleMask() const {
  UINT mask = 0xFF;
  // A middle handle needs a side longer than three handle sizes plus 4 pixels: at size 4 a width
  // of 16 drops top and bottom, while 17 keeps them. The corners always stay.
  const int three = 3 * GetHandleSize();
  if (std::abs(m_rect.Width()) - three <= 4) mask &= ~(1u << hitTop | 1u << hitBottom);
  if (std::abs(m_rect.Height()) - three <= 4) mask &= ~(1u << hitLeft | 1u << hitRight);
  return mask;
}

CRect CStockRectTracker::GetHandleRect(int handle) const {
  CRect r = m_rect;
  r.NormalizeRect();
  if ((m_nStyle & (solidLine | dottedLine)) != 0) r.InflateRect(1, 1);
  handle = NormalizeHit(handle);
  const int size = GetHandleSize();
  // For a square from 10 to 50 without a line and with handles of size 4, r becomes 7 to 53: the
  // top-left handle covers 7 to 11, and the top one starts at 7 + (46 - 4) / 2 = 28.
  if ((m_nStyle & resizeOutside) != 0) r.InflateRect(size - 1, size - 1);
  const HandleInfo& info = kHandles[std::clamp(handle, 0, 7)];
  CRect out;
  out.left = (info.fromRight ? r.right : r.left) + size * info.backX + info.centreX * (r.Width() - size) / 2;
  out.top = (info.fromBottom ? r.bottom : r.top) + size * info.backY + info.centreY * (r.Height() - size) / 2;
  out.right = out.left + size;
  out.bottom = out.top + size;
  return out;
}

void CStockRectTracker::GetTrueRect(LPRECT rect) const {
  CRect r = m_rect;
  r.NormalizeRect();
  int inflate = (m_nStyle & (resizeOutside | hatchedBorder)) != 0 ? GetHandleSize() - 1 : 0;
  // The wider margin counts, not the sum: size 4 with a hatched border and a line gives 3.
  if ((m_nStyle & (solidLine | dottedLine)) != 0) inflate = std::max(inflate, 1);
  r.InflateRect(inflate, inflate);
  *rect = r;
}

void CStockRectTracker::Draw(CDC* dc) const {
  const int saved = dc->SaveDC();
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  CRect rect = m_rect;
  rect.NormalizeRect();
  if ((m_nStyle & (solidLine | dottedLine)) != 0) {
    CPen pen((m_nStyle & dottedLine) != 0 ? PS_DOT : PS_SOLID, 1, m_clrFrame);
    CPen* oldPen = (m_nStyle & hatchInside) != 0 ? static_cast<CPen*>(dc->SelectStockObject(NULL_PEN)) : dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    const int oldRop = dc->SetROP2(R2_COPYPEN);
    CRect outline = rect;
    outline.InflateRect(1, 1);  // the border lies one pixel outside
    dc->Rectangle(&outline);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
  }
  if ((m_nStyle & hatchInside) != 0) {
    CPen pen(PS_SOLID, 1, m_clrFrame);
    CBrush brush(m_clrInside);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->Rectangle(rect.left + 1, rect.top + 1, rect.right, rect.bottom);
    dc->SetBkMode(oldMode);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  if ((m_nStyle & hatchedBorder) != 0) {
    CBrush* oldBrush = dc->SelectObject(&HatchBrush());
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    CRect outer;
    GetTrueRect(&outer);
    // The top and bottom strips run the full outer width and the side strips only the height of
    // rect, so each corner is painted once.
    dc->PatBlt(outer.left, outer.top, outer.Width(), rect.top - outer.top, PATCOPY);
    dc->PatBlt(outer.left, rect.bottom, outer.Width(), outer.bottom - rect.bottom, PATCOPY);
    dc->PatBlt(outer.left, rect.top, rect.left - outer.left, rect.Height(), PATCOPY);
    dc->PatBlt(rect.right, rect.top, outer.right - rect.right, rect.Height(), PATCOPY);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldBrush);
  }
  if ((m_nStyle & (resizeInside | resizeOutside)) != 0) {
    const UINT mask = GetHandleMask();
    for (int i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) != 0) dc->FillSolidRect(GetHandleRect(i), m_clrHandle);
    }
  }
  dc->RestoreDC(saved);
}

int CStockRectTracker::NormalizeHit(int handle) const {
  if (handle == hitMiddle || handle == hitNothing) return handle;
  if (m_rect.Width() < 0) {
    static constexpr int kFlipX[8] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight, hitTop, hitLeft, hitBottom, hitRight};
    handle = kFlipX[handle];
  }
  // Both mirrorings can apply: hitTopLeft of a rectangle turned over both ways becomes
  // hitTopRight, then hitBottomRight.
  if (m_rect.Height() < 0) {
    static constexpr int kFlipY[8] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft, hitBottom, hitRight, hitTop, hitLeft};
    handle = kFlipY[handle];
  }
  return handle;
}

int CStockRectTracker::HitTest(CPoint point) const {
  CRect outer;
  GetTrueRect(&outer);
  outer.NormalizeRect();
  if (!outer.PtInRect(point)) return hitNothing;
  if ((m_nStyle & (resizeInside | resizeOutside)) != 0) {
    const UINT mask = GetHandleMask();
    // Handles are tried before the middle because inside handles overlap it, and corners come
    // first where handles overlap each other.
    for (int i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) != 0 && GetHandleRect(i).PtInRect(point)) return i;
    }
  }
  CRect inside = m_rect;
  inside.NormalizeRect();
  if ((m_nStyle & (dottedLine | solidLine)) != 0) inside.InflateRect(1, 1);
  return inside.PtInRect(point) ? hitMiddle : hitNothing;
}

BOOL CStockRectTracker::SetCursor(CWnd* wnd, UINT hitTest) const {
  if (hitTest != HTCLIENT || wnd == nullptr) return FALSE;
  CPoint point;
  ::GetCursorPos(&point);
  wnd->ScreenToClient(&point);
  // In a rectangle inverted one way the diagonal arrow has to turn, so the code is mapped to the
  // corner seen on screen.
  const int hit = NormalizeHit(HitTest(point));
  if (hit == hitNothing) return FALSE;
  static constexpr UINT kCursors[9] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                       IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
  ::SetCursor(::LoadCursor(nullptr, kCursors[hit]));
  return TRUE;
}

BOOL CStockRectTracker::Track(CWnd* wnd, CPoint point, BOOL allowInvert, CWnd* clipTo) {
  const int hit = HitTest(point);
  if (hit == hitNothing) return FALSE;
  // TrackHandle does not set this itself, so a direct call to it runs with the value already
  // there.
  m_bAllowInvert = allowInvert;
  return TrackHandle(hit, wnd, point, clipTo);
}

BOOL CStockRectTracker::TrackHandle(int handle, CWnd* wnd, CPoint point, CWnd* clipTo) {
  if (wnd == nullptr || !::IsWindow(wnd->GetSafeHwnd())) return FALSE;
  const HWND holder = ::GetCapture();
  if (holder != 0 && holder != wnd->GetSafeHwnd()) return FALSE;
  const CRect saved = m_rect;
  const int width = m_rect.Width(), height = m_rect.Height();
  // Which edges move with the mouse, and how far the press lay from them.
  const int h = NormalizeHit(handle);
  const bool moveLeft = h == hitTopLeft || h == hitBottomLeft || h == hitLeft || h == hitMiddle;
  const bool moveRight = h == hitTopRight || h == hitBottomRight || h == hitRight;
  const bool moveTop = h == hitTopLeft || h == hitTopRight || h == hitTop || h == hitMiddle;
  const bool moveBottom = h == hitBottomLeft || h == hitBottomRight || h == hitBottom;
  // A handle names an edge as it shows on screen; find that edge on m_rect. A move drags
  // the rectangle by its top-left corner.
  auto& xEdge = h == hitMiddle || moveLeft == (m_rect.left <= m_rect.right) ? m_rect.left : m_rect.right;
  // Both references stay bound to the same field during the drag, so an edge that crosses the
  // opposite one keeps following the mouse.
  auto& yEdge = h == hitMiddle || moveTop == (m_rect.top <= m_rect.bottom) ? m_rect.top : m_rect.bottom;
  const bool movesX = moveLeft || moveRight, movesY = moveTop || moveBottom;
  // The offset stops the edge from jumping to the cursor: an edge at 100 pressed at 103 gives 3,
  // and a mouse at 120 then puts the edge at 117.
  const int dx = point.x - xEdge, dy = point.y - yEdge;
  bool moved = false, cancelled = false;
  CClientDC dc(clipTo != nullptr ? clipTo : wnd);
  m_rectLast.SetRectEmpty();
  m_sizeLast = CSize(0, 0);
  m_bErase = m_bFinalErase = FALSE;
  const TrackEnd end = TrackCapturedInput(wnd->GetSafeHwnd(), [&](const MSG& msg) {
    switch (msg.message) {
      case WM_RBUTTONDOWN:
        cancelled = true;
        ::ReleaseCapture();
        return true;
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        // The cast to short keeps the sign, since a captured mouse left of or above the window
        // reports negative coordinates, such as 0xFFF6 for -10.
        const CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
        const CRect old = m_rect;
        if (movesX) xEdge = at.x - dx;
        if (movesY) yEdge = at.y - dy;
        if (h == hitMiddle) {
          m_rect.right = m_rect.left + width;
          m_rect.bottom = m_rect.top + height;
        }
        AdjustRect(handle, &m_rect);
        // Either button coming up ends the tracking and keeps the rectangle.
        m_bFinalErase = msg.message != WM_MOUSEMOVE;
        if (old != m_rect || m_bFinalErase) {
          // During a move this call leaves the screen alone, as m_bErase is set without a final
          // erase; the old frame goes in the later call that draws the new one. On button up it
          // removes the frame for good.
          if (moved) {
            m_bErase = TRUE;
            DrawTrackerRect(&old, clipTo, &dc, wnd);
          }
          OnChangedRect(old);
          // Only a move that changed the rectangle counts; a press and release without one
          // restores the saved rectangle below.
          if (msg.message == WM_MOUSEMOVE) moved = true;
        }
        if (!m_bFinalErase && old != m_rect) {
          m_bErase = FALSE;
          DrawTrackerRect(&m_rect, clipTo, &dc, wnd);
        }
        return true;
      }
      default: return true;
    }
  });
  // Escape, a right-button press or a lost capture cancel; a button coming up keeps the rectangle.
  const bool keep = end == TrackEnd::ButtonUp && !cancelled;
  // An end without a button coming up leaves the frame on the surface, so it is erased here.
  if (moved && !m_bFinalErase) {
    m_bErase = m_bFinalErase = TRUE;
    DrawTrackerRect(&m_rect, clipTo, &dc, wnd);
  }
  if (!keep || !moved) m_rect = saved;
  m_bErase = m_bFinalErase = FALSE;
  return saved != m_rect ? TRUE : FALSE;
}

void CStockRectTracker::DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd) {
  CRect r = *rect;
  r.NormalizeRect();
  // When clipTo is given, dc belongs to it, so the rectangle goes from wnd's client coordinates
  // through the screen to clipTo's.
  if (clipTo != nullptr && wnd != nullptr) {
    wnd->ClientToScreen(&r);
    clipTo->ScreenToClient(&r);
  }
  CSize size(0, 0);
  if (!m_bFinalErase) {
    if ((m_nStyle & hatchedBorder) != 0) {
      size.cx = size.cy = std::max(1, GetHandleSize(&r) - 1);
      r.InflateRect(size.cx, size.cy);
    } else {
      size = CSize(1, 1);
    }
  }
  if (m_bFinalErase || !m_bErase) {
    InvertFrame(dc, m_rectLast, m_sizeLast);
    InvertFrame(dc, r, size);
    m_rectLast = r;
    m_sizeLast = size;
  }
}

void CStockRectTracker::AdjustRect(int handle, LPRECT rect) {
  if (handle == hitMiddle || rect == nullptr) return;
  // The handle is read by the orientation of m_rect, so rect must be turned the same way round;
  // TrackHandle passes m_rect itself.
  const int h = NormalizeHit(handle);
  const bool left = h == hitTopLeft || h == hitBottomLeft || h == hitLeft;
  const bool top = h == hitTopLeft || h == hitTopRight || h == hitTop;
  // The moving edge stays at least the minimum size from the fixed one, on its own side
  // (or on either side when the rectangle may turn inside out).
  auto keep = [this](LONG& moving, LONG fixed, int size, int side) {
    // side is -1 when the lower edge moves. With the right edge fixed at 50 and a minimum of 8, a
    // left edge at 45 gives extent 5 and goes to 42; at 53 it goes to 58 if inverting is allowed
    // and to 42 if not.
    const int extent = static_cast<int>(moving - fixed) * side;
    if ((m_bAllowInvert ? std::abs(extent) : extent) >= size) return;
    const int direction = m_bAllowInvert && extent < 0 ? -1 : 1;
    moving = fixed + side * direction * size;
  };
  if (h != hitTop && h != hitBottom) {
    const bool movesLow = left == (rect->left <= rect->right);
    keep(movesLow ? rect->left : rect->right, movesLow ? rect->right : rect->left, m_sizeMin.cx, movesLow ? -1 : 1);
  }
  if (h != hitLeft && h != hitRight) {
    const bool movesLow = top == (rect->top <= rect->bottom);
    keep(movesLow ? rect->top : rect->bottom, movesLow ? rect->bottom : rect->top, m_sizeMin.cy, movesLow ? -1 : 1);
  }
}

// Does nothing by itself; TrackHandle calls it with the old rectangle once m_rect holds the new
// one, and at button up even if nothing changed.
void CStockRectTracker::OnChangedRect(const CRect&) {}
