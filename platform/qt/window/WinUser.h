// Window messages, styles, virtual-key codes, notification records and the small
// records that travel with messages, with their Windows values. The messages the core
// routes itself (WM_CREATE, WM_DESTROY, WM_TIMER ...) are in platform/core/WinTypes.h.
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"
#include "platform/qt/gdi/WinGdi.h"

using DWORD_PTR = uintptr_t;
using LONG_PTR = intptr_t;
// Declared without a definition in this header, so an HACCEL can be passed around but not
// dereferenced here, and the compiler rejects it where another kind of handle is wanted.
struct HACCEL__;
using HACCEL = HACCEL__*;

// Splits the two 16-bit halves that messages pack into one parameter. For 0x000AFFFB LOWORD gives
// 0xFFFB and HIWORD gives 0x000A; bits above the low 32 are dropped. Both answers are unsigned, so
// a value that may be negative needs one of the signed readers below.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The low half is masked because a negative value would otherwise set the bits of the high half.
// MAKELPARAM(-5, 10) keeps 0xFFFB of the -5 and adds 0x000A0000, giving 0x000AFFFB; GET_X_LPARAM
// then reads -5 and GET_Y_LPARAM reads 10. Numbers outside 16 bits do not survive the trip.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<DWORD>((static_cast<DWORD>(lo) & 0xFFFF) | (static_cast<DWORD>(hi) << 16)));
}
// Goes through MAKELPARAM for the packing, then through DWORD so that a set top bit is not spread
// into the upper half of a wider WPARAM.
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(lo, hi))); }
// Signed coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp))); }
// The delta is signed: turning the wheel the other way gives a high word of 0xFF88, which is 65416
// unsigned but -120 as a short. The low word beside it holds the MK_ bits, so 0xFF880008 is one
// notch back with Ctrl held.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }

// Messages.
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
// The default handling only stores wParam as a flag of the window, and CWnd::UpdateWindow sends no
// WM_PAINT while that flag is off.
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
// wParam carries the font handle and the low word of lParam asks for a repaint; the default
// handling keeps the handle itself, which WM_GETFONT then returns.
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
// lParam points to a rectangle that the default handling shrinks in place from the whole window to
// its client area.
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// Presses in a window's frame; the layer's frames are Qt's, so only a window's own code
// sends these.
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
// This run of seven messages must stay consecutive and in the same order as the CTLCOLOR_ kinds,
// because CWnd::WindowProc gets the kind by subtraction: WM_CTLCOLORSTATIC 0x0138 minus
// WM_CTLCOLORMSGBOX 0x0132 is 6, CTLCOLOR_STATIC.
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// OnCtlColor's control kinds: the WM_CTLCOLOR* message minus WM_CTLCOLORMSGBOX.
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// lParam names the window that takes the capture, or 0 when it was simply released. The loser is
// told after the change, so GetCapture no longer answers with it.
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_KEYFIRST = WM_KEYDOWN;
// Upper end of the keyboard range for filters that test first <= message <= last. The range 0x0100
// to 0x0109 takes in WM_CHAR and the WM_SYS key messages, and stops before WM_INITDIALOG at
// 0x0110.
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE;
// The mouse range 0x0200 to 0x020E includes the wheel at 0x020A, but not WM_CAPTURECHANGED,
// WM_MOUSEHOVER or WM_MOUSELEAVE, whose numbers lie above it.
inline constexpr UINT WM_MOUSELAST = 0x020E;

// WM_ACTIVATE states (low word of wParam).
inline constexpr UINT WA_INACTIVE = 0;
// The high word of the same wParam is the minimized flag, so a test of the state has to take
// LOWORD first.
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND commands (the low four bits are the system's own).
inline constexpr UINT SC_SIZE = 0xF000;
// Mask wParam with 0xFFF0 before comparing: 0xF012 is still SC_MOVE, since 0xF012 & 0xFFF0 is
// 0xF010. CWnd::DefWindowProc does this.
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// WM_NCHITTEST answers (the low word of WM_SETCURSOR's lParam).
inline constexpr int HTERROR = -2;
// The negative answers travel in a 16-bit word, where -1 becomes 0xFFFF and HTERROR becomes
// 0xFFFE. A reader has to cast the word to int16_t before comparing, or neither value will match.
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTBORDER = 18;

// WM_GETDLGCODE answers: which keys a control wants inside a dialog.
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
// These are bits to be combined in one answer, not a list to choose from. DLGC_WANTALLKEYS and
// DLGC_WANTMESSAGE are two names for the same bit, so code cannot tell them apart.
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_WANTMESSAGE = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// What WM_GETMINMAXINFO fills in (lParam: a pointer to it).
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Scroll bars: which bar, the WM_HSCROLL/WM_VSCROLL codes (low word of wParam; the high
// word carries the position for SB_THUMBTRACK and SB_THUMBPOSITION), and SCROLLINFO.
inline constexpr int SB_HORZ = 0;
// SB_HORZ and SB_VERT also index the per-window scroll records that CWnd::CreateEx sets up, so
// these two have to stay 0 and 1.
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr UINT SB_LINEUP = 0;
// The horizontal names repeat the numbers of the vertical ones. A code alone therefore does not
// say which bar moved; that comes from the message, WM_HSCROLL or WM_VSCROLL.
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
// The position sent with this code has only 16 bits: 70000 would arrive as 70000 - 65536 = 4464.
// SCROLLINFO's nTrackPos is a full int for longer ranges.
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// fMask says which of the other fields count in a call. By the Win32 rule nMin and nMax are both
// part of the range and the page takes room at its end: for 0 to 99 with a page of 10, the largest
// position is 99 - 10 + 1 = 90.
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;
// Scroll-bar control styles.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
// ScrollWindowEx flags.
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;

// GetWindowLong fields and GetWindow relations.
inline constexpr int GWL_STYLE = -16;
// Negative indexes select fields kept by the layer. GetWindowLongPtr reads each of the five listed
// here, while SetWindowLongPtr writes all but GWLP_HWNDPARENT, for which it changes nothing and
// answers 0.
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
// Asks for the owner of a pop-up or overlapped window; for a WS_CHILD window the answer is null,
// as its parent is not an owner.
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Layered windows (SetLayeredWindowAttributes).
inline constexpr DWORD LWA_COLORKEY = 0x00000001;
// The two flags are independent: LWA_ALPHA makes the alpha value count and LWA_COLORKEY makes the
// key colour count. With neither set the window is drawn opaque, whatever values were stored.
inline constexpr DWORD LWA_ALPHA = 0x00000002;

// Standard cursors (LoadCursor with no module): the Windows resource numbers.
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
// LoadCursor finds these numbers in a fixed table in Wnd.cpp. A number added here without a row
// there makes LoadCursor answer null, and SetCursor with null hides the pointer.
inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_IBEAM = 32513;
inline constexpr UINT IDC_WAIT = 32514;
inline constexpr UINT IDC_CROSS = 32515;
inline constexpr UINT IDC_UPARROW = 32516;
inline constexpr UINT IDC_SIZENWSE = 32642;
inline constexpr UINT IDC_SIZENESW = 32643;
inline constexpr UINT IDC_SIZEWE = 32644;
inline constexpr UINT IDC_SIZENS = 32645;
inline constexpr UINT IDC_SIZEALL = 32646;
inline constexpr UINT IDC_NO = 32648;
inline constexpr UINT IDC_HAND = 32649;
inline constexpr UINT IDC_APPSTARTING = 32650;
inline constexpr UINT IDC_HELP = 32651;

// WM_SIZE kinds.
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

// Key and button state of mouse messages (wParam).
inline constexpr UINT MK_LBUTTON = 0x0001;
// State bits that are combined: dragging with the left button and Ctrl held gives 0x0001 | 0x0008
// = 0x0009, so test them with & rather than ==.
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;

// One notch of a mouse wheel.
inline constexpr int WHEEL_DELTA = 120;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The kind of a window is read from two bits, WS_POPUP and WS_CHILD. WS_OVERLAPPED is 0 and cannot
// be tested for: a window is overlapped when both bits are clear.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
// Two bits, WS_BORDER | WS_DLGFRAME. A test for != 0 would accept a window with a plain border, so
// compare (style & WS_CAPTION) with WS_CAPTION itself.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which meaning holds
// depends on the window: the boxes belong to a framed top-level window, group and tab stop to a
// control in a dialog.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
// For child windows this edge takes 2 pixels on each side of the client area, against 1 for
// WS_EX_STATICEDGE and 1 for WS_BORDER, and the widths add up. Top-level windows get none of them
// from the layer.
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
// Must be set before SetLayeredWindowAttributes, which fails without it. Clearing it through
// GWL_EXSTYLE also forgets the alpha and the flags stored so far.
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

// Class styles (AfxRegisterWndClass).
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Windows made without a registered class get this style together with the two redraw styles.
inline constexpr UINT CS_DBLCLKS = 0x0008;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
// Either this or WS_EX_DLGMODALFRAME makes the layer create a Qt dialog window instead of a plain
// one.
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
// These are numbers to compare, not bits to combine, and some have two names: SW_SHOWNORMAL is
// SW_NORMAL, SW_SHOWMAXIMIZED is SW_MAXIMIZE.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags are negative: leaving one out asks for the change. A call meant only to move a
// window needs SWP_NOSIZE and SWP_NOZORDER, or its size and stacking arguments take effect too.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// TrackMouseEvent.
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
// The system hover time and hover rectangle that HOVER_DEFAULT stands for.
inline constexpr UINT kDefaultHoverTimeMs = 400;
inline constexpr int kHoverRectSize = 4;

// TrackMouseEvent passes on the flags and the hover time and looks up hwndTrack; it fails when
// that is not a window of the layer. cbSize is filled in but not read there.
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = 0;
  DWORD dwHoverTime = HOVER_DEFAULT;
};

// What WM_CREATE carries in lParam (a pointer to it).
struct CREATESTRUCT {
  // The record and the texts it points to belong to the creating call, so a WM_CREATE handler must
  // copy what it wants to keep. lpCreateParams is the caller's own pointer, passed through unread.
  // CWnd::CreateEx gives cx and cy clamped to 0 or more, and lpszName may be null.
  void* lpCreateParams = nullptr;
  HWND hwndParent = 0;
  UINT id = 0;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  DWORD style = 0;
  const char16_t* lpszName = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Notifications (WM_NOTIFY carries a pointer to a record that starts with NMHDR).
struct NMHDR {
  // Names the control that sends the notification. CWnd::OnNotify finds the control by this handle
  // and offers it the record first, so a wrong handle here means no control hears it.
  HWND hwndFrom = 0;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
// Codes count down from zero in unsigned arithmetic, which wraps by definition: with a 32-bit
// UINT, 0u - 2u is 0xFFFFFFFE. This keeps them clear of small positive codes.
inline constexpr UINT NM_CLICK = 0u - 2u;
inline constexpr UINT NM_DBLCLK = 0u - 3u;
inline constexpr UINT NM_CUSTOMDRAW = 0u - 12u;

// Custom draw (NM_CUSTOMDRAW): the stages and the answers that ask for more.
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// Added to an item stage rather than used alone: a column about to be drawn has the stage
// CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0x00030001.
inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
inline constexpr LRESULT CDRF_DODEFAULT = 0x0000;
inline constexpr LRESULT CDRF_NEWFONT = 0x0002;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x0004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x0010;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x0020;
// The same value as CDRF_NOTIFYITEMDRAW. The stage being answered tells which is meant: at
// CDDS_PREPAINT it asks for items, at CDDS_ITEMPREPAINT for the columns of that item.
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x0020;
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_FOCUS = 0x0010;
inline constexpr UINT CDIS_HOT = 0x0040;
struct NMCUSTOMDRAW {
  // Must stay the first member: WM_NOTIFY's lParam is read as an NMHDR pointer before the code
  // shows which larger record it is.
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc;
  DWORD_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};

// Owner drawing (WM_DRAWITEM, WM_MEASUREITEM; wParam is the control id).
inline constexpr UINT ODT_MENU = 1;
// ODT_MENU is singled out by CWnd::WindowProc: a menu item has no control window behind it, so it
// goes straight to the window's own handler, and the other types are offered to the control first.
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_LISTVIEW = 102;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
// Bits that can be set together, so an item may be both selected and focused: 0x0001 | 0x0010 =
// 0x0011.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the selection field of a combo box
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = nullptr;
  RECT rcItem;
  DWORD_PTR itemData = 0;
};
// Has no window handle, unlike DRAWITEMSTRUCT, so the receiver finds the control by the id in
// wParam. The handler answers by writing itemWidth and itemHeight into the record.
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  DWORD_PTR itemData = 0;
};

// Button notification (WM_COMMAND, high word of wParam).
inline constexpr UINT BN_CLICKED = 0;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
// For Shift, Ctrl and Alt (VK_MENU) GetKeyState answers from Qt's modifier state, and for other
// codes from the list of keys seen going down.
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_LWIN = 0x5B;
inline constexpr UINT VK_RWIN = 0x5C;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_F10 = 0x79;
// The other number-pad digits follow in order: digit n is VK_NUMPAD0 + n, so 7 is 0x67.
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
// The function keys run without a gap from VK_F1, so Fn is VK_F1 + n - 1: F10 is 0x79 and F24 is
// 0x70 + 23 = 0x87.
inline constexpr UINT VK_F24 = 0x87;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
// The characters beside these codes are those of a US keyboard, unshifted and shifted. The code
// names a key, and typed text comes through WM_CHAR.
inline constexpr UINT VK_OEM_1 = 0xBA;       // ;:
inline constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
inline constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
inline constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr UINT VK_OEM_2 = 0xBF;       // /?
inline constexpr UINT VK_OEM_3 = 0xC0;       // `~
inline constexpr UINT VK_OEM_4 = 0xDB;       // [{
inline constexpr UINT VK_OEM_5 = 0xDC;       // \|
inline constexpr UINT VK_OEM_6 = 0xDD;       // ]}
inline constexpr UINT VK_OEM_7 = 0xDE;       // '"
