// The bases of the program's own windows.
//
// CStockWndBase paints flicker-free: WM_PAINT draws through an off-screen bitmap the size
// of the paint DC's clip box into the one drawing virtual, OnDraw, and background erasing
// is swallowed unless a switch asks for it. CGraphWndBase is the base of the windows that
// live in a template page (charts, side panels, lists of the quote pages): it knows its
// page through its parent chain, reports mouse moves to the dispatch centre, turns the
// wheel into the page-up and page-down short-cuts once it has been clicked, and refreshes
// when its page becomes the active one.
//
// Every operation that needs the window does nothing when the object has no live window.
// UI thread only. The window objects belong to whoever made them (members, locals or the
// heap); their windows go as CWnd says.
#pragma once

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/window/RuntimeClass.h"
#include "platform/qt/window/Wnd.h"

class CTemplatePageManagerFrame;

// What a window of a template page asks of its page. The shell's page frames answer it,
// so that these bases need not know them.
class CTemplatePageHost {
 public:
  virtual CTemplatePageManagerFrame* GetPageFrame() = 0;
  // KLINE_MODE of the page: 1 K-line, 2 intraday.
  virtual int GetKLineMode() const = 0;
  // Whether the page is the active (shown) page.
  virtual bool IsActivePage() const = 0;

 protected:
  ~CTemplatePageHost() = default;
};

class CStockWndBase : public CWnd {
  DECLARE_DYNAMIC(CStockWndBase)

 public:
  CStockWndBase() = default;

  bool m_bRepositionBarsOnSize = false;  // WM_SIZE lays out the control bars
  bool m_bTrackMouseHover = false;       // every mouse move asks for WM_MOUSEHOVER
  bool m_bTrackMouseLeave = false;       // every mouse move asks for WM_MOUSELEAVE
  bool m_bDefaultPaint = false;          // WM_PAINT goes to the default handling, not OnDraw
  bool m_bDefaultEraseBkgnd = false;     // WM_ERASEBKGND goes to the default handling
  bool m_bNoScrollBars = true;           // WM_NCCALCSIZE strips WS_HSCROLL and WS_VSCROLL

  // A hidden child with an empty title and an empty rectangle, of the program's window
  // class (double clicks, redraw on resize, arrow cursor, black background).
  BOOL Create(CWnd* parent, UINT id);
  // The same hidden child, under the name the board windows and dialogs call it by.
  BOOL CreateChildHidden(CWnd* parent, UINT id) { return Create(parent, id); }
  // Makes `child` a shown child of `parent` at an empty rectangle, of a class with the
  // arrow cursor and no background brush. For windows that embed another window whole.
  static BOOL CreateChildShown(CWnd* child, CWnd* parent, UINT id = 99);
  // The program's window class: CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, arrow, black brush.
  static const char16_t* StockWndClass();

  // Makes the window layered with black (COLORREF 0) as its see-through colour key.
  void SetColorKeyTransparent();
  // Text in one line centred over the client area, transparent, in `color`; the font stays
  // selected.
  void DrawCenteredText(CDC* dc, const CXStringT& text, CFont* font, COLORREF color);
  // Draws `rect` now, outside WM_PAINT, through a buffer over a client DC. Only for a
  // live, visible window.
  void PaintWindowNow(const RECT& rect);
  void InvalidateWindow();
  void InvalidateWindowRect(const RECT& rect);
  // Moves without resizing or changing the Z order.
  void MoveWindowTo(int x, int y, bool repaint);
  int GetWindowControlId() const;
  void SetWindowControlId(int id);
  // Lays out the control bars among the children over the client area; the child with
  // id 0xE900 takes what is left.
  void RepositionControlBars();

  // Draws the whole client area. In WM_PAINT the DC is an off-screen one whose origin is
  // the painted region's top-left corner, so client coordinates work as they are.
  virtual void OnDraw(CDC* dc) = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  // TrackMouseEvent by the two switches (nothing when both are off).
  void TrackMouse();
};

// TrackMouseEvent for `hwnd` with TME_HOVER and/or TME_LEAVE and a hover time of 1 ms;
// nothing when neither is asked for. Shared by the windows and buttons that track.
void TrackStockMouse(HWND hwnd, bool hover, bool leave);

// Wheel turns counted in whole notches (WHEEL_DELTA). Touchpads and fine wheels send
// parts of a notch: they add up until they make whole ones and the rest waits for the next
// turn; a turn the other way starts again from nothing.
class CWheelNotches {
 public:
  // The steps this turn completes, `perNotch` for each notch: positive away from the user.
  int Add(int delta, int perNotch = 1);

 private:
  int m_rest = 0;  // scaled by perNotch, short of a whole step
};

class CGraphWndBase : public CStockWndBase {
  DECLARE_DYNAMIC(CGraphWndBase)

 public:
  CGraphWndBase() = default;

  int m_nPageID = -1;             // the UI template page the window belongs to
  bool m_bWheelShortCut = true;   // the wheel gives page-up and page-down short-cuts
  CPoint m_ptLastMouse{0, 0};     // last screen point reported to the dispatch centre
  bool m_bForceKLineMode = false; // GetPageKLineMode answers 1 inside any page
  CGraphWndBase* m_pClicked = nullptr;  // the window itself after its first left click
  bool m_bMainGraphicWnd = false; // set by main chart windows: a page holds one at most
  bool IsMainGraphicWnd() const { return m_bMainGraphicWnd; }

  // Stores the page id, then creates the window as CStockWndBase::Create does.
  BOOL Create(CWnd* parent, int pageId, UINT id);
  // The nearest ancestor that is a template page frame, or null.
  CTemplatePageManagerFrame* GetTemplatePageManagerFrame() const;

  // The preferred pane size; {-1, -1}: no preference.
  virtual CSize GetDefaultSize();
  // KLINE_MODE of the page: 0 outside any page, 1 when forced, else the page's (1 K-line,
  // 2 intraday).
  virtual int GetPageKLineMode();
  // Called when the window's page becomes the active page.
  virtual void OnTemplatePageActive();
  // Whether the window lies in a template page that is the active (shown) page.
  bool IsInActivePage() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnDestroy() override;

 private:
  CTemplatePageHost* GetTemplatePageHost() const;

  CWheelNotches m_wheel;
};

// A client DC that puts back, when it ends, the font it replaced first and the text
// colour, background colour and background mode it found.
class CGdiTextClientDC : public CClientDC {
 public:
  explicit CGdiTextClientDC(CWnd* wnd);
  ~CGdiTextClientDC() override;

  using CDC::SelectObject;
  CFont* SelectObject(CFont* font);

 private:
  CFont* m_pOldFont = nullptr;
  COLORREF m_crOldText = 0;
  COLORREF m_crOldBack = 0;
  int m_nOldBkMode = 0;
};

// The window's client rectangle; empty for a null pointer or a window that is gone.
CRect GetSafeClientRect(const CWnd* wnd);
