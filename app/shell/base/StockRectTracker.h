// The rectangle tracker of the chart windows: a selection or resize frame with eight handles,
// drawn in the program's colours, tracked with the mouse until a left or right button comes
// up (Escape or a right-button press cancel and restore the rectangle).
// UI thread only.
#pragma once

#include "platform/qt/window/Wnd.h"

class CStockRectTracker {
 public:
  enum StyleFlags { solidLine = 1, dottedLine = 2, hatchedBorder = 4, resizeInside = 8, resizeOutside = 16, hatchInside = 32 };
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8
  };

  CStockRectTracker();
  CStockRectTracker(LPCRECT rect, UINT style);
  virtual ~CStockRectTracker() = default;

  void Draw(CDC* dc) const;
  // The rectangle with everything drawn outside it (handles outside, hatched border).
  void GetTrueRect(LPRECT rect) const;
  // Sets the tracking cursor for the point under the mouse; only for the client area.
  BOOL SetCursor(CWnd* wnd, UINT hitTest) const;
  // −1 outside, 0-7 a handle, 8 inside.
  int HitTest(CPoint point) const;
  // A hit on an inverted rectangle as the handle it looks like.
  int NormalizeHit(int handle) const;
  // Tracks the handle under `point` (or moves the whole rectangle from inside); answers
  // whether the rectangle changed.
  BOOL Track(CWnd* wnd, CPoint point, BOOL allowInvert = FALSE, CWnd* clipTo = nullptr);

  virtual void DrawTrackerRect(LPCRECT rect, CWnd* clipTo, CDC* dc, CWnd* wnd);
  // Keeps the minimum size while a handle moves.
  virtual void AdjustRect(int handle, LPRECT rect);
  virtual void OnChangedRect(const CRect& rectOld);
  virtual UINT GetHandleMask() const;
  virtual int GetHandleSize(LPCRECT rect = nullptr) const;

  UINT m_nStyle = 0;
  CRect m_rect;
  CSize m_sizeMin;
  int m_nHandleSize = 4;
  COLORREF m_clrFrame = RGB(100, 100, 100);
  COLORREF m_clrHandle = RGB(255, 255, 255);
  COLORREF m_clrInside = RGB(255, 255, 100);

  // Where handle `handle` lies for the current rectangle.
  CRect GetHandleRect(int handle) const;

 protected:
  BOOL m_bAllowInvert = FALSE;
  CRect m_rectLast;
  CSize m_sizeLast;
  BOOL m_bErase = FALSE;
  BOOL m_bFinalErase = FALSE;

 private:
  void Construct();
  BOOL TrackHandle(int handle, CWnd* wnd, CPoint point, CWnd* clipTo);
};
