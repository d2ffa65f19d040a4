// The program's thin scroll bars: a base that turns painting into six drawing operations,
// the one drawing style used everywhere (rounded gradient shapes, white glyphs, grip
// lines), and the bars that bind it to what it scrolls: its parent window or a target
// control. UI thread only.
#pragma once

#include "app/widgets/XTPScrollBar.h"
#include "platform/qt/gdi/GdiPlus.h"

class CXTPStockScrollBarBase : public CXTPCommandBarScrollBarCtrl {
 public:
  CXTPStockScrollBarBase() = default;
  ~CXTPStockScrollBarBase() override = default;

  // When not 0, the whole client area is filled with it before the bar is drawn.
  COLORREF m_crBackground = 0;

  virtual void DrawLeftArrow(CDC* dc, const CRect& rect) = 0;
  virtual void DrawRightArrow(CDC* dc, const CRect& rect) = 0;
  virtual void DrawUpArrow(CDC* dc, const CRect& rect) = 0;
  virtual void DrawDownArrow(CDC* dc, const CRect& rect) = 0;
  virtual void DrawThumb(CDC* dc, const CRect& rect, bool horizontal) = 0;
  // The background of the whole bar.
  virtual void DrawTrack(CDC* dc, const CRect& rect, bool horizontal) = 0;

  // Draws the bar into `dc` as WM_PAINT does (without the background fill).
  void DrawScrollBar(CDC* dc);

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
};

class CAppleStyleScrollBar : public CXTPStockScrollBarBase {
 public:
  CAppleStyleScrollBar() = default;
  ~CAppleStyleScrollBar() override = default;

  float m_fRadius = 6.0f;
  // The arrow buttons' gradient, which the track behind the thumb shares.
  Gdiplus::ARGB m_clrButtonFrom = 0xFF646464;
  Gdiplus::ARGB m_clrButtonTo = 0xFF000000;
  // The thumb's own gradient: the one colour pair that sets the thumb apart from the rest.
  Gdiplus::ARGB m_clrTrackFrom = 0xFF000000;
  Gdiplus::ARGB m_clrTrackTo = 0xFFFF6464;
  Gdiplus::ARGB m_clrOutline = 0xFF545454;
  Gdiplus::ARGB m_clrGlyph = 0xFFFFFFFF;

  void DrawLeftArrow(CDC* dc, const CRect& rect) override;
  void DrawRightArrow(CDC* dc, const CRect& rect) override;
  void DrawUpArrow(CDC* dc, const CRect& rect) override;
  void DrawDownArrow(CDC* dc, const CRect& rect) override;
  void DrawThumb(CDC* dc, const CRect& rect, bool horizontal) override;
  void DrawTrack(CDC* dc, const CRect& rect, bool horizontal) override;

 protected:
  // The hook of the bars that drive their parent: the parent's WM_VSCROLL/WM_HSCROLL
  // handler owns the position, and the bar ends with exactly the parent's scroll
  // information of its orientation.
  void ScrollParentAndMirror(UINT cmd, int pos);
};

// The bar of the special list.
class CSpecialListScrollBar : public CAppleStyleScrollBar {
 public:
  void DoScroll(UINT cmd, int pos) override { ScrollParentAndMirror(cmd, pos); }
};

// The bars of the special list 2: darker buttons and track.
class CSpecialList2ScrollBar : public CAppleStyleScrollBar {
 public:
  CSpecialList2ScrollBar();
  void DoScroll(UINT cmd, int pos) override { ScrollParentAndMirror(cmd, pos); }
};

// The bars of the text editor.
class CSimpleEditCtrlScrollBar : public CAppleStyleScrollBar {
 public:
  void DoScroll(UINT cmd, int pos) override { ScrollParentAndMirror(cmd, pos); }
};

// The bar of the quote lists (a child of their report control, which keeps its vertical
// state in this bar): a thumb drag first moves the list, then the list handles the command
// as its own bar's and sets this bar's state itself.
class CStockListCtrlScrollBar : public CAppleStyleScrollBar {
 public:
  void DoScroll(UINT cmd, int pos) override;
};

// A bar beside a control that it scrolls by messages (the host windows below).
class CScrollBarForAnyCtrl : public CAppleStyleScrollBar {
 public:
  // The control it scrolls; not owned, null until the host sets it.
  CWnd* m_pTarget = nullptr;

  void DoScroll(UINT cmd, int pos) override;

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;
};
