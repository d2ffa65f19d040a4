// CWnd: an MFC-shaped window, a handle in the core window table plus a Qt widget that is
// never shown to the code above this layer.
//
// Ownership: a CWnd object belongs to whoever made it (a member, a local, or the heap).
// The window (handle and widget) lives from Create until DestroyWindow, which happens when
// the code calls it, when the parent is destroyed (children go first, as in Win32), when
// WM_CLOSE reaches the default handling, or when the CWnd object is destroyed while its
// window still lives. The last message a window gets is WM_NCDESTROY; after it the layer
// lets go of the widget and calls PostNcDestroy, which does nothing here: a class whose
// objects live on the heap and should die with their window overrides it with
// `delete this` (MFC's pattern). Nothing may touch the object after PostNcDestroy.
//
// Messages reach WindowProc, which calls the typed virtual handlers below (OnPaint,
// OnSize, OnLButtonDown ...); a handler's base version does the default processing
// (Default). Qt input becomes Win32 messages: mouse messages with MK_ flags in client
// coordinates (or to the window holding the capture), wheel deltas in units of 120 with
// screen coordinates, keys as VK codes, WM_CHAR per UTF-16 unit of typed or committed
// input-method text. Before a window sees an input message, PreTranslateMessage of the
// window and then of each parent up to the top-level window may take it; the main
// thread's queue is drained the same way.
//
// Painting: each window keeps a backing image of its client area. WM_PAINT comes when
// the window is visible and has an update region (Invalidate ...); DCs draw into the
// image, and the widget only shows it. The scroll-bar styles draw nothing here.
//
// Thread: a window and its object are used on the thread that created it (the UI
// thread). Other threads talk to it with PostMessage and SendMessage through its handle.
#pragma once

#include <memory>

#include "common/XString.h"
#include "platform/core/Messages.h"
#include "platform/qt/Dc.h"
#include "platform/qt/Geometry.h"
#include "platform/qt/WinUser.h"
#include "platform_qt_export.h"

namespace qtlayer {
struct WndData;
struct WndAccess;
}  // namespace qtlayer

class PLATFORM_QT_EXPORT CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // The window object of a live handle made by this layer; null otherwise.
  static CWnd* FromHandle(HWND hwnd);

  // Makes the window. `className` is null (CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, no
  // background brush) or a name from AfxRegisterWndClass. A child (WS_CHILD) needs a
  // parent and takes client coordinates of it; any other window is top-level, in screen
  // coordinates, owned by `parent` when there is one. WM_CREATE comes first (-1 from
  // OnCreate fails the creation and destroys the window), then WM_SIZE; the window is
  // shown when the style has WS_VISIBLE. Not virtual, so that each class may offer its
  // own Create without hiding these.
  BOOL CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style,
                const RECT& rect, CWnd* parent, UINT id, void* createParam = nullptr);
  BOOL Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect,
              CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // The frame-related bits (WS_BORDER, WS_EX_CLIENTEDGE, WS_EX_STATICEDGE) change the
  // client area at once.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);  // returns the previous id
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  // The first child (direct, in creation order) with the control id; null when none.
  CWnd* GetDlgItem(int id) const;

  void SetWindowText(const char16_t* text);
  void GetWindowText(CXStringT& text) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;

  void GetClientRect(LPRECT rect) const;
  // The window's rectangle with its frame, in screen coordinates.
  void GetWindowRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  // Flags SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER, SWP_NOREDRAW, SWP_NOACTIVATE,
  // SWP_FRAMECHANGED, SWP_SHOWWINDOW, SWP_HIDEWINDOW; `insertAfter` is &wndTop,
  // &wndBottom, &wndTopMost, &wndNoTopMost or a sibling to go behind.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;
  // Centres a top-level window over its owner (or `alternate`), else over the screen.
  void CenterWindow(CWnd* alternate = nullptr);
  // Returns whether the window was visible before.
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;  // this window and all its parents are shown
  // Returns whether the window was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;

  void Invalidate(BOOL erase = TRUE);
  // Null: the whole client area.
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  // Sends WM_PAINT now when the window is visible and has an update region.
  void UpdateWindow();

  // Each returns the window that had the focus or capture before (null when none).
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();

  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // A chance to take a message before it is dispatched to its window; true means taken.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers the message to PreTranslateMessage of its window and then of each parent up to
  // the top-level window; true when one of them took it.
  static BOOL WalkPreTranslateTree(MSG* msg);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default processing: WM_PAINT validates, WM_ERASEBKGND fills with the class
  // brush, WM_CLOSE destroys the window, WM_MOUSEWHEEL goes to the parent, WM_SETTEXT,
  // WM_SETFONT and WM_GETFONT keep the text and font.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default processing of the message being handled.
  LRESULT Default();
  // Called after WM_NCDESTROY, when the window is gone.
  virtual void PostNcDestroy();

  // WM_COMMAND and WM_NOTIFY; true when handled (for WM_NOTIFY with *result the answer).
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

  virtual int OnCreate(LPCREATESTRUCT createStruct);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnRButtonDown(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnRButtonDblClk(UINT flags, CPoint point);
  virtual void OnMButtonDown(UINT flags, CPoint point);
  virtual void OnMButtonUp(UINT flags, CPoint point);
  // `point` is in screen coordinates, `delta` in units of WHEEL_DELTA (120) per notch.
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnMouseHover(UINT flags, CPoint point);
  virtual void OnMouseLeave();
  virtual void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags);
  virtual void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags);
  virtual void OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags);
  virtual void OnSysKeyUp(UINT nChar, UINT repeatCount, UINT flags);
  virtual void OnChar(UINT nChar, UINT repeatCount, UINT flags);
  virtual void OnSetFocus(CWnd* oldWnd);
  virtual void OnKillFocus(CWnd* newWnd);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnClose();
  virtual void OnCaptureChanged(CWnd* wnd);

 private:
  friend struct qtlayer::WndAccess;
  // What the core calls: keeps the message for Default and tidies up after WM_NCDESTROY.
  LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<qtlayer::WndData> m_data;
  // False once the object is destroyed: a handler may delete it (PostNcDestroy) while
  // outer dispatches of its messages are still on the stack.
  std::shared_ptr<bool> m_alive;
};

// A window class for CreateEx: class styles (CS_DBLCLKS, CS_HREDRAW, CS_VREDRAW) and the
// brush WM_ERASEBKGND fills with by default (none: no fill). The name stays valid for the
// life of the process; the same arguments give the same name.
PLATFORM_QT_EXPORT const char16_t* AfxRegisterWndClass(UINT classStyle, HBRUSH background = nullptr);

// Win32-style calls on handles (UI thread). Capture and focus belong to windows of this
// layer; SetCapture and SetFocus return the previous holder (0 when none). The window
// losing the capture gets WM_CAPTURECHANGED (lParam: the new holder).
PLATFORM_QT_EXPORT HWND SetCapture(HWND hwnd);
PLATFORM_QT_EXPORT BOOL ReleaseCapture();
PLATFORM_QT_EXPORT HWND GetCapture();
PLATFORM_QT_EXPORT HWND SetFocus(HWND hwnd);
PLATFORM_QT_EXPORT HWND GetFocus();
// TME_LEAVE: WM_MOUSELEAVE is posted once when the mouse leaves the window (at once when
// it is not over it). TME_HOVER: WM_MOUSEHOVER is posted once when the mouse rests within
// a 4-pixel square for the hover time (HOVER_DEFAULT: 400 ms). Either message ends all
// tracking of the window; TME_CANCEL ends the given kinds.
PLATFORM_QT_EXPORT BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
