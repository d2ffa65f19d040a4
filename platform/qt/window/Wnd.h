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
// the window is visible, its redrawing is on (WM_SETREDRAW) and it has an update region
// (Invalidate ...); DCs draw into the image, and the widget only shows it.
//
// Scrolling: every window keeps SCROLLINFO for SB_HORZ and SB_VERT with the Win32 rules
// (the page is at most the range, the position lies in min .. max - page + 1). With
// WS_HSCROLL/WS_VSCROLL the standard bars take room from the client area (WM_NCCALCSIZE
// decides) and are drawn in the non-client area; SetScrollInfo shows a bar when its range
// allows scrolling and hides it when not (SIF_DISABLENOSCROLL keeps it, disabled). The
// mouse on a bar gives WM_HSCROLL/WM_VSCROLL: line and page codes with auto-repeat while
// the button stays down, SB_THUMBTRACK while the thumb is dragged, then SB_THUMBPOSITION,
// and SB_ENDSCROLL when the button goes up. The window procedure moves the position.
//
// Input loops: input reaches windows from Qt events, never through the core queue, so a
// loop that waits for input with GetMessage (a tracker, a drag) never sees it. Every such
// loop uses TrackCapturedInput below instead; posted messages, timers and data messages
// keep flowing while it runs.
//
// Commands: WM_COMMAND from a menu, an accelerator or a control first goes back to the
// control that sent it (OnChildNotify: notification reflection, as are WM_NOTIFY,
// WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM and the scroll messages of a scroll-bar
// control), then OnCmdMsg routes it: a frame offers it to its active view, then to its own
// command map, then to the application. A command map holds ids and id ranges in the order
// they were added; the first entry that holds the id wins.
//
// Thread: a window and its object are used on the thread that created it (the UI
// thread). Other threads talk to it with PostMessage and SendMessage through its handle.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/XString.h"
#include "platform/core/Messages.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform/qt/window/WinUser.h"
#include "platform_qt_export.h"

namespace qtlayer {
struct WndData;
struct WndAccess;
}  // namespace qtlayer

class CCmdTarget;
class CScrollBar;

// What a command-UI update sets for one command id (menu item, toolbar button): filled by
// the update handlers of the command map, then applied by the menu or bar that asked.
class PLATFORM_QT_EXPORT CCmdUI {
 public:
  UINT m_nID = 0;
  // What the handlers set (each only when a handler set it).
  std::optional<bool> m_enabled;
  std::optional<int> m_checked;  // 0 unchecked, 1 checked, 2 indeterminate
  std::optional<CXStringT> m_text;

  void Enable(BOOL on = TRUE) { m_enabled = on != FALSE; }
  void SetCheck(int check = 1) { m_checked = check; }
  void SetRadio(BOOL on = TRUE) { m_checked = on ? 1 : 0; }
  void SetText(const char16_t* text) { m_text = CXStringT(text != nullptr ? text : u""); }
  // Routes the update through `target` (OnCmdMsg with CN_UPDATE_COMMAND_UI). Without an
  // update handler the item is enabled when a command handler takes the id, and, when
  // `disableIfNoHandler`, disabled when none does (MFC's automatic menu enabling).
  void DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// OnCmdMsg codes.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// Something that takes commands: a command map of ids and ranges, searched in the order
// the entries were added (the first entry holding the id wins), as MFC's message maps are.
class PLATFORM_QT_EXPORT CCmdTarget {
 public:
  CCmdTarget();
  virtual ~CCmdTarget();
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Runs the handler for `id`: code CN_COMMAND runs the command handler (extra unused),
  // CN_UPDATE_COMMAND_UI the update handler (extra: the CCmdUI). When `extra` is null for
  // CN_COMMAND and `probe` is set, only asks whether a handler exists. True when handled.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false);

  // ON_COMMAND, ON_COMMAND_RANGE, ON_UPDATE_COMMAND_UI, ON_UPDATE_COMMAND_UI_RANGE: a class
  // fills its map in its constructor; the application's may be filled by its owner.
  void MapCommand(UINT id, std::function<void()> handler);
  void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
  void MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
  void MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

 private:
  struct Entry {
    UINT first;
    UINT last;
    bool update;
    std::function<void(UINT)> command;
    std::function<void(CCmdUI*)> updater;
  };
  std::vector<Entry> m_commandMap;
};

class PLATFORM_QT_EXPORT CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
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
  // coordinates, owned by `parent` when there is one; an overlapped one (neither WS_CHILD
  // nor WS_POPUP) gets WS_CAPTION, and a top-level window without the whole of WS_CAPTION
  // has no system frame (also when a style change takes it away). WM_CREATE comes first (-1 from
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
  // Centres a top-level window over its owner (or `alternate`), else over the screen; as
  // MFC's, it keeps a top-level window on the screen.
  void CenterWindow(CWnd* alternate = nullptr);
  // Returns whether the window was visible before.
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;  // this window and all its parents are shown
  // Whether a top-level window is maximised or minimised now (false for a child).
  BOOL IsZoomed() const;
  BOOL IsIconic() const;
  // Returns whether the window was disabled before. Disabling an enabled window first
  // sends it WM_CANCELMODE, whose default handling releases the mouse capture.
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  // The window with that relation (GW_CHILD: first child; GW_HWNDFIRST/LAST/NEXT/PREV
  // among siblings in creation order; GW_OWNER: a top-level window's owner); null when none.
  CWnd* GetWindow(UINT relation) const;
  // Moves the window under another parent (null: top-level); returns the old parent.
  CWnd* SetParent(CWnd* parent);
  // WS_EX_LAYERED windows only: LWA_ALPHA makes the whole window `alpha`/255 opaque,
  // LWA_COLORKEY leaves out the pixels of colour `key`.
  BOOL SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags);
  BOOL GetLayeredWindowAttributes(COLORREF* key, BYTE* alpha, DWORD* flags) const;
  // The window takes over the region (window coordinates; null: none) and deletes it
  // when it is replaced or the window goes. Mouse and painting stay inside it.
  int SetWindowRgn(HRGN region, BOOL redraw);
  // Copies the window region into `region` (an existing region); ERROR when there is none.
  int GetWindowRgn(HRGN region) const;

  // Scroll state of SB_HORZ / SB_VERT (see the top of this file). SetScrollInfo returns the
  // new position, SetScrollPos the old one.
  int SetScrollInfo(int bar, LPCSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  // The highest position: max - max(page - 1, 0).
  int GetScrollLimit(int bar) const;
  void ShowScrollBar(UINT bar, BOOL show = TRUE);
  // Moves the client area's pixels by (dx, dy) within `rect` (null: the client area, and
  // the children move too), clipped to `clip`; what is uncovered joins the update region.
  void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr);

  void Invalidate(BOOL erase = TRUE);
  // Null: the whole client area.
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  // Copies the update region (client coordinates) into `region`, which must exist; gives
  // NULLREGION, SIMPLEREGION or COMPLEXREGION, ERROR without a window. Erasing happens in
  // WM_PAINT here, so `erase` changes nothing.
  int GetUpdateRgn(CRgn* region, BOOL erase = FALSE);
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
  // A notification this window sent to its parent comes back here first (reflection);
  // true with *result keeps it from the parent.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Runs the command map: this window's own.
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;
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
  virtual void OnShowWindow(BOOL show, UINT status);
  // Client-area origin: in the parent's client coordinates, on the screen for top-level.
  virtual void OnMove(int x, int y);
  virtual void OnEnable(BOOL enable);
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
  virtual void OnActivateApp(BOOL active, DWORD threadId);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  // The default: SC_CLOSE closes (WM_CLOSE), SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE show.
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual UINT OnGetDlgCode();
  // The default asks the parent first (TRUE there ends it), then sets the class cursor
  // in the client area and the arrow elsewhere.
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  // `point` in screen coordinates; (-1, -1) when it came from the keyboard. The default
  // passes it to the parent.
  virtual void OnContextMenu(CWnd* wnd, CPoint point);
  // The brush to paint a child control's background with; null: the default.
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
  virtual void OnMeasureItem(int id, MEASUREITEMSTRUCT* item);
  // `bar` is the scroll-bar control that sent it, null for the window's own bars.
  virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);

 private:
  friend struct qtlayer::WndAccess;
  // What the core calls: keeps the message for Default and tidies up after WM_NCDESTROY.
  LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<qtlayer::WndData> m_data;
  // False once the object is destroyed: a handler may delete it (PostNcDestroy) while
  // outer dispatches of its messages are still on the stack.
  std::shared_ptr<bool> m_alive;
};

// A window class for CreateEx: class styles (CS_DBLCLKS, CS_HREDRAW, CS_VREDRAW), the
// cursor WM_SETCURSOR shows in the client area (null: the arrow) and the brush
// WM_ERASEBKGND fills with by default (none: no fill). The name stays valid for the life
// of the process; the same arguments give the same name.
PLATFORM_QT_EXPORT const char16_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                                       HBRUSH background = nullptr);

// A scroll-bar control (SBS_HORZ or SBS_VERT): its own SB_CTL scroll state, drawn as a
// standard bar over its client area. Mouse actions become scroll commands through
// DoScroll, which by default sends WM_HSCROLL/WM_VSCROLL (lParam: this bar) to the parent;
// the parent's handler decides the new position.
class PLATFORM_QT_EXPORT CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
  int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw); }
  void GetScrollRange(int* minPos, int* maxPos) const { CWnd::GetScrollRange(SB_CTL, minPos, maxPos); }
  int GetScrollLimit() const { return CWnd::GetScrollLimit(SB_CTL); }
  BOOL IsVertical() const { return (GetStyle() & SBS_VERT) != 0; }

 protected:
  // Where a mouse action's scroll command goes.
  virtual void DoScroll(UINT code, int pos);
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
};

// A main or child frame: commands go to its active view first, then to its own map, then
// to the application; its accelerator table is tried on each key before the key's window
// sees it. The keyboard focus given to the frame goes on to its active view.
class PLATFORM_QT_EXPORT CFrameWnd : public CWnd {
 public:
  CWnd* GetActiveView() const { return m_activeView; }
  void SetActiveView(CWnd* view) { m_activeView = view; }
  HACCEL m_hAccelTable = nullptr;  // not owned
  // MFC's automatic menu enabling: a command item of a menu this frame owns, whose
  // command has neither a command handler nor an update handler on the frame's route, is
  // shown disabled (system commands, 0xF000 and up, excepted).
  BOOL m_bAutoMenuEnable = TRUE;
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnDestroy() override;
  void OnSetFocus(CWnd* oldWnd) override;

 private:
  CWnd* m_activeView = nullptr;
};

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

// Why TrackCapturedInput ended.
enum class TrackEnd { ButtonUp, Escape, CaptureLost };
// The layer's tracking loop, for every loop that waits for input (trackers, drags): the
// window takes the capture and a nested loop runs in which `onInput` sees each input
// message first (mouse messages in the window's client coordinates, keys); answering true
// keeps the message from its window. The loop ends after a button-up message has been
// given to `onInput`, on Escape (which is taken), or when the window loses the capture
// (ReleaseCapture, another window's SetCapture, its destruction). The capture is released
// at the end when the window still holds it. Posted messages, timers and data messages are
// handled meanwhile. UI thread only.
PLATFORM_QT_EXPORT TrackEnd TrackCapturedInput(HWND hwnd, const std::function<bool(const MSG&)>& onInput);

// Relations and fields of windows of this layer (UI thread).
PLATFORM_QT_EXPORT HWND GetWindow(HWND hwnd, UINT relation);
// Calls `proc` for every descendant in depth-first creation order until it answers FALSE.
PLATFORM_QT_EXPORT BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& proc);
PLATFORM_QT_EXPORT HWND SetParent(HWND child, HWND parent);
// GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWLP_USERDATA, GWLP_HWNDPARENT (read only); setting returns
// the old value. Styles set this way change the frame only after SWP_FRAMECHANGED, as in
// Win32; WS_VISIBLE and WS_DISABLED go through ShowWindow and EnableWindow.
PLATFORM_QT_EXPORT LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
PLATFORM_QT_EXPORT LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
PLATFORM_QT_EXPORT LONG GetWindowLong(HWND hwnd, int index);
PLATFORM_QT_EXPORT LONG SetWindowLong(HWND hwnd, int index, LONG value);
PLATFORM_QT_EXPORT BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
PLATFORM_QT_EXPORT int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// The active top-level window of this layer; WM_ACTIVATE (and WM_ACTIVATEAPP when the
// application gains or loses activation) go to both windows.
PLATFORM_QT_EXPORT HWND GetActiveWindow();
PLATFORM_QT_EXPORT HWND SetActiveWindow(HWND hwnd);
// Standard cursors (IDC_ARROW ...); `module` must be null. SetCursor shows it over the
// window under the mouse and returns the previous one.
PLATFORM_QT_EXPORT HCURSOR LoadCursor(void* module, UINT id);
PLATFORM_QT_EXPORT HCURSOR SetCursor(HCURSOR cursor);
PLATFORM_QT_EXPORT HCURSOR GetCursor();
// Whether a key is down (bit 0x8000) as the input the layer has handled says; the modifier
// keys follow the last input event.
PLATFORM_QT_EXPORT short GetKeyState(int vk);
// Where the mouse is, in screen coordinates.
PLATFORM_QT_EXPORT BOOL GetCursorPos(LPPOINT point);

// The sizes of the standard scroll bars: SM_CXVSCROLL (width of a vertical bar),
// SM_CYHSCROLL (height of a horizontal one), and their arrow lengths SM_CYVSCROLL and
// SM_CXHSCROLL. 0 for any other index.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
PLATFORM_QT_EXPORT int GetSystemMetrics(int index);

// Accelerator tables: each entry maps a key (a VK code with FVIRTKEY, else a character)
// with its modifiers to a command id. TranslateAccelerator sends WM_COMMAND
// (MAKEWPARAM(cmd, 1), 0) to `hwnd` for a WM_KEYDOWN or WM_SYSKEYDOWN that matches.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};
PLATFORM_QT_EXPORT HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
PLATFORM_QT_EXPORT BOOL DestroyAcceleratorTable(HACCEL table);
PLATFORM_QT_EXPORT int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);
