// The pieces of the command-bar tool kit that the program's own controls stand on: a
// buffer DC and a pen selector, and the scroll-bar control with its logic interface
// (layout of arrows and thumb from the scroll information, hit testing, arrow and page
// clicks with auto-repeat, thumb drags). Subclasses paint the bar and decide where its
// scroll commands go. UI thread only.
#pragma once

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/window/Wnd.h"

// EnableScrollBar arrow flags.
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// A memory DC over a rectangle of a target DC, in the target's logical coordinates; what
// was drawn goes to the target (through its clipping) when the object ends.
class CXTPBufferDC : public CDC {
 public:
  CXTPBufferDC(HDC target, const RECT& rect);
  // Over the area being painted.
  explicit CXTPBufferDC(CPaintDC& paintDC);
  ~CXTPBufferDC() override;
  // Drops what was drawn: nothing is copied at the end.
  void Discard();
  CDC* GetDestDC() const;

 private:
  void Make();

  HDC m_target;
  CRect m_rect;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
};

// Selects a one-pixel solid pen of a colour and puts the previous pen back at the end.
class CXTPPenDC {
 public:
  CXTPPenDC(HDC hdc, COLORREF color);
  ~CXTPPenDC();
  CXTPPenDC(const CXTPPenDC&) = delete;
  CXTPPenDC& operator=(const CXTPPenDC&) = delete;

 private:
  HDC m_hdc;
  CPen m_pen;
  CPen* m_oldPen = nullptr;
};

// The scroll-bar logic. Positions along the bar run from pxTop to pxBottom (a horizontal
// bar swaps its axes into these fields, as the system's own bars do); pxLeft and pxRight
// are the bar's sides across it.
class CXTPScrollBase {
 public:
  struct SCROLLBARPOSINFO {
    int posMin = 0;
    int posMax = 0;
    int page = 0;
    int pos = 0;
    int pxTop = 0;
    int pxBottom = 0;
    int pxLeft = 0;
    int pxRight = 0;
    int cpxThumb = 0;
    int pxUpArrow = 0;    // end of the first arrow button
    int pxDownArrow = 0;  // start of the second arrow button
    int pxThumbTop = 0;
    int pxThumbBottom = 0;
    BOOL fVert = TRUE;
    int ht = 0;  // the element of the bar being pressed (HTSCROLL*), 0 for none
    RECT rc{};   // the whole bar, client coordinates
  };

  // Parts of a bar.
  static constexpr int HTSCROLLNONE = 0;
  static constexpr int HTSCROLLUP = 1;
  static constexpr int HTSCROLLDOWN = 2;
  static constexpr int HTSCROLLUPPAGE = 3;
  static constexpr int HTSCROLLDOWNPAGE = 4;
  static constexpr int HTSCROLLTHUMB = 5;

  // The shortest thumb, so that it stays big enough to grab.
  static constexpr int kMinThumb = 8;
  // Auto-repeat of a held arrow or page click: the first repeat, then each next one.
  static constexpr UINT kRepeatDelayMs = 300;
  static constexpr UINT kRepeatMs = 50;
  static constexpr UINT_PTR kRepeatTimer = 23345;

  CXTPScrollBase() = default;
  virtual ~CXTPScrollBase() = default;
  CXTPScrollBase(const CXTPScrollBase&) = delete;
  CXTPScrollBase& operator=(const CXTPScrollBase&) = delete;

  // The scroll-command hook: a mouse action on the bar produced `cmd` (SB_LINEUP ...
  // SB_ENDSCROLL) with the position it leads to.
  virtual void DoScroll(UINT cmd, int pos) = 0;

  // Fills `info` from the bar rectangle and the scroll information.
  void CalcScrollBarInfo(const RECT& rect, SCROLLBARPOSINFO* info, const SCROLLINFO& si) const;
  // Recomputes m_spi from the bar's own rectangle and scroll information.
  void CalcScrollBarInfo();
  int HitTestScrollBar(POINT point) const;
  // Whether a thumb drag is running (the layout then follows the mouse).
  bool IsTracking() const { return m_bTrackingThumb; }
  // Whether the range lets the thumb move and the bar is enabled.
  bool HasThumb() const;

  SCROLLBARPOSINFO m_spi;

 protected:
  virtual CRect GetScrollBarRect() const = 0;
  virtual void GetScrollBarInfo(SCROLLINFO* si) const = 0;
  virtual BOOL IsScrollBarEnabled() const = 0;
  virtual void RedrawScrollBar() = 0;
  virtual void StartRepeat(UINT elapseMs) = 0;
  virtual void StopRepeat() = 0;

  // The mouse, in client coordinates of the bar. A press answers whether it started an
  // action (the caller then takes the capture).
  bool PerformMouseDown(POINT point);
  void PerformMouseMove(POINT point);
  void PerformMouseUp(POINT point);
  void PerformRepeat();
  // Ends an action without its final command but SB_ENDSCROLL (the capture went away).
  void CancelTracking();
  bool IsPressed() const { return m_spi.ht != HTSCROLLNONE; }

 private:
  int PositionFromThumb(int thumbTop) const;
  int Along(POINT point) const { return m_spi.fVert ? point.y : point.x; }
  void Command(int part);

  bool m_bTrackingThumb = false;
  int m_nGrab = 0;       // thumb start minus the press point, along the bar
  int m_nTrackPos = 0;   // position the dragged thumb stands for
  POINT m_ptMouse{};
};

// The scroll-bar control of the tool kit: a CScrollBar whose SB_CTL information drives
// the layout above; mouse actions go to DoScroll, whose base sends WM_HSCROLL/WM_VSCROLL
// to the parent. Subclasses paint it.
class CXTPCommandBarScrollBarCtrl : public CScrollBar, public CXTPScrollBase {
 public:
  CXTPCommandBarScrollBarCtrl() = default;
  ~CXTPCommandBarScrollBarCtrl() override = default;

  // The tool kit's hook: the notification to the parent.
  void DoScroll(UINT cmd, int pos) override;
  // ESB_ENABLE_BOTH or ESB_DISABLE_BOTH (either single flag disables the bar's actions as
  // well, as the thin bars have no per-arrow look).
  BOOL EnableScrollBar(UINT arrowFlags = ESB_ENABLE_BOTH);
  UINT GetDisabledArrows() const { return m_nDisabledArrows; }

 protected:
  CRect GetScrollBarRect() const override;
  void GetScrollBarInfo(SCROLLINFO* si) const override;
  BOOL IsScrollBarEnabled() const override;
  void RedrawScrollBar() override;
  void StartRepeat(UINT elapseMs) override;
  void StopRepeat() override;

  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
  void OnTimer(UINT_PTR id) override;

 private:
  UINT m_nDisabledArrows = ESB_ENABLE_BOTH;
};
