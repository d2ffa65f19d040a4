// CPoint, CSize and CRect: POINT, SIZE and RECT with the helpers window code uses.
// Rectangles are half-open, as in GDI: (left, top) is inside, (right, bottom) is not.
#pragma once

#include <algorithm>

#include "platform/qt/gdi/WinGdi.h"

class CSize : public SIZE {
 public:
  constexpr CSize() = default;
  constexpr CSize(int x, int y) : SIZE{x, y} {}
  constexpr CSize(const SIZE& s) : SIZE(s) {}
  friend constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

class CPoint : public POINT {
 public:
  constexpr CPoint() = default;
  constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
  constexpr CPoint(const POINT& p) : POINT(p) {}
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  CPoint operator+(const CSize& s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(const CSize& s) const { return CPoint(x - s.cx, y - s.cy); }
  CSize operator-(const POINT& p) const { return CSize(x - p.x, y - p.y); }
  friend constexpr bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
};

class CRect : public RECT {
 public:
  constexpr CRect() = default;
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}
  // The size is added to the corner to get the exclusive edges: corner (10, 20) with size 30 by 40
  // gives (10, 20, 40, 60).
  constexpr CRect(const POINT& topLeft, const SIZE& size)
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero: edges 0 and 5 give 2, while edges -3 and 0 give -1.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Inverted edges count as empty too. IsRectNull is stricter: (5, 5, 5, 9) is empty but not null.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // An empty or inverted rectangle contains no point, since no x or y can meet both bounds.
  bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
  void SetRectEmpty() { *this = CRect(); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(const POINT& p) { OffsetRect(p.x, p.y); }
  // Moves by the difference to the current corner, so the size stays: (10, 10, 30, 20) moved to
  // (0, 5) becomes (0, 5, 20, 15).
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  // Both opposite sides move, so the width grows by twice dx: 10 wide with dx 2 becomes 14 wide.
  void InflateRect(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  // Edges may cross: a width of 4 deflated by 3 becomes -2, which IsRectEmpty reports as empty,
  // but NormalizeRect would turn into a width of 2.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Both return whether the result is not empty; an empty intersection is all zero.
  bool IntersectRect(const RECT& a, const RECT& b) {
    *this = CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // Rectangles apart give crossed edges, such as left 20 and right 10 for spans 0 to 10 and 20
    // to 30; these are reset to zeros.
    if (IsRectEmpty()) SetRectEmpty();
    return !IsRectEmpty();
  }
  // An empty rectangle takes no part in the union.
  bool UnionRect(const RECT& a, const RECT& b) {
    const CRect ra(a);
    const CRect rb(b);
    if (ra.IsRectEmpty()) {
      *this = rb;
    } else if (rb.IsRectEmpty()) {
      *this = ra;
    } else {
      *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
    }
    // Reached with an empty result when both inputs are empty; the copied one may still hold
    // nonzero edges, so they are cleared.
    if (IsRectEmpty()) SetRectEmpty();
    return !IsRectEmpty();
  }

  // The pointer refers to this object itself, so writes through it change the rectangle.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  friend bool operator==(const CRect& a, const CRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};
