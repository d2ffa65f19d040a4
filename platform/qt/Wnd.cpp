/*
 * Builds CWnd windows out of Qt widgets that behave like Win32 windows. A live window joins three
 * things: a handle from CreateCoreWindow, a WndWidget on the screen, and a WndData with its
 * styles, text, backing image and pending update region. Messages arrive through Dispatch, which
 * binds the handle on the first one; WindowProc picks the handler, and an unhandled message ends
 * in DefWindowProc. Size changes run through ResizeClient, which replaces the image and sends
 * WM_SIZE, while painting is driven by the update region. Handlers may destroy the window or
 * delete the object, so the order of steps after a message is sent matters.
 */
#include "platform/qt/Wnd.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/qt/WinApp.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

using qtlayer::WndData;
using qtlayer::WndWidget;

namespace {

// Handle -> window object, for FromHandle from any thread.
std::mutex g_mapMutex;
// An entry appears with the window's first message and goes when the window is destroyed or the
// object dies. The mutex guards the table only; it does not keep a found object alive once the
// lookup has returned.
std::unordered_map<HWND, CWnd*> g_windows;

// The UI thread's capture and focus windows.
std::atomic<HWND> g_capture{0};
// Changed before WM_KILLFOCUS is sent, so a handler that asks for the focus already sees the new
// holder. Zero means that no window of the layer has it.
std::atomic<HWND> g_focus{0};
// Set while the layer moves Qt's focus itself, so the focus events it causes are not
// taken for the user's.
bool g_movingFocus = false;

// A window being created on this thread, and whether its handle was bound (it got
// WM_CREATE) — after that a failed creation has already tidied the object up.
thread_local CWnd* t_creating = nullptr;
// CreateEx saves and restores this pair, because a window's OnCreate may create further windows on
// the same thread.
thread_local bool t_creatingBound = false;

// The defaults serve a null or unregistered class name: full repaint when either dimension
// changes, and no background, so that the default erase does nothing.
struct WndClass {
  UINT style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  HBRUSH background = nullptr;
};

std::mutex g_classMutex;
// Callers must hold g_classMutex. The map is allocated once and not freed, so the name pointers
// AfxRegisterWndClass hands out stay valid until the process ends.
std::map<std::u16string, WndClass>& Classes() {
  static auto* classes = new std::map<std::u16string, WndClass>;
  return *classes;
}

// Returns a copy, so the caller can use the result after the lock is released.
WndClass ClassOf(const char16_t* name) {
  if (name == nullptr) return {};
  std::lock_guard lock(g_classMutex);
  const auto it = Classes().find(name);
  return it == Classes().end() ? WndClass{} : it->second;
}

// The thin non-client frame of a child window: borders and edges.
QMargins FrameFor(DWORD style, DWORD exStyle) {
  // Only children get a frame drawn by the layer. WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3
  // pixels on each side, so a 100 by 50 widget keeps a client area of 94 by 44.
  if ((style & WS_CHILD) == 0) return {};
  int width = 0;
  if ((style & WS_BORDER) != 0) width += 1;
  if ((exStyle & WS_EX_CLIENTEDGE) != 0) width += 2;
  if ((exStyle & WS_EX_STATICEDGE) != 0) width += 1;
  return QMargins(width, width, width, width);
}

// The window kinds are assigned, so a later match replaces an earlier one: a tool window with a
// modal frame becomes Qt::Tool. The hints are or-ed in afterwards, since an assignment following
// them would wipe them.
Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle) {
  if ((style & WS_CHILD) != 0) return Qt::Widget;
  Qt::WindowFlags flags = Qt::Window;
  if ((style & DS_MODALFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) flags = Qt::Dialog;
  if ((exStyle & WS_EX_TOOLWINDOW) != 0) flags = Qt::Tool;
  // WS_CAPTION is more than one bit in Win32 and includes WS_BORDER, hence the comparison with the
  // full mask: a popup with just WS_BORDER still counts as having no caption.
  if ((style & WS_POPUP) != 0 && (style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
  if ((exStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

QString ToQString(const CXStringT& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---------------------------------------------------------------- layer internals

namespace qtlayer {

// The reference stays good when the window is destroyed or created again, because the WndData is
// overwritten in place. It ends with the CWnd object.
WndData& WndAccess::Of(const CWnd& wnd) { return *wnd.m_data; }

// The shared pointer lets a caller keep the surface past the window's end; Dispatch then sets the
// surface's widget to null.
std::shared_ptr<WindowSurface> SurfaceOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? WndAccess::Of(*wnd).surface : nullptr;
}

// Takes the pending region and the erase flag together and leaves both clear, so an invalidation
// made after this call counts towards the next paint. For an unknown handle the caller's variables
// are left as they were.
void TakeUpdateRegion(HWND hwnd, QRegion& region, bool& erase) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (wnd == nullptr) return;
  WndData& d = WndAccess::Of(*wnd);
  region = std::exchange(d.update, QRegion());
  erase = std::exchange(d.erase, false);
}

CDrawRecordList* DrawRecorderOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? WndAccess::Of(*wnd).recorder : nullptr;
}

QWidget* WidgetOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? WndAccess::Of(*wnd).widget.data() : nullptr;
}

// Climbs from a widget, possibly a plain Qt one inside a window, to the nearest WndWidget. That
// one decides: its Wnd() is returned as it is, without looking further up.
CWnd* WndOfWidget(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (const auto* ours = dynamic_cast<const WndWidget*>(widget)) return ours->Wnd();
  }
  return nullptr;
}

}  // namespace qtlayer

// The recorder belongs to the window's state and is dropped when the window is destroyed, so a
// window created again must be given it again. An unknown handle is ignored.
void SetWindowDrawRecorder(HWND hwnd, CDrawRecordList* sink) {
  if (CWnd* wnd = CWnd::FromHandle(hwnd)) qtlayer::WndAccess::Of(*wnd).recorder = sink;
}

const char16_t* AfxRegisterWndClass(UINT classStyle, HBRUSH background) {
  char name[64];
  snprintf(name, sizeof(name), "Afx:%x:%p", classStyle, static_cast<void*>(background));
  std::u16string key;
  for (const char* c = name; *c != 0; ++c) key.push_back(static_cast<char16_t>(*c));
  std::lock_guard lock(g_classMutex);
  // The name is made of the style and the background, so registering the same pair twice finds the
  // existing entry and returns the same pointer. Map nodes do not move, which keeps that pointer
  // valid as more classes are added.
  const auto it = Classes().emplace(key, WndClass{classStyle, background}).first;
  return it->first.c_str();
}

// ---------------------------------------------------------------- CWnd

const CWnd CWnd::wndTop;
// These four objects have no window. SetWindowPos recognises them by address, so a copy of one
// would not work as a marker.
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace {
// Clears a window's state but the messages being handled, whose dispatches are still on
// the stack.
void ResetKeepingDispatches(WndData& d) {
  // Each Dispatch still on the stack will pop its own entry when it returns. Clearing the list
  // here would leave those pops without an entry to remove.
  std::vector<WndData::Current> current = std::move(d.current);
  d = WndData();
  d.current = std::move(current);
}
}  // namespace

// The alive flag is shared so that a Dispatch in progress can hold on to it and learn that its
// object was deleted by a handler.
CWnd::CWnd() : m_data(std::make_unique<WndData>()), m_alive(std::make_shared<bool>(true)) {}

// Messages sent by the destruction here reach CWnd's own handlers, since the derived part of the
// object is already gone. A derived class that needs its OnDestroy to run must destroy the window
// earlier. The handle is tested a second time because a completed destruction sets it to zero.
CWnd::~CWnd() {
  if (m_hWnd != 0 && !::DestroyWindow(m_hWnd) && m_hWnd != 0) {
    // Not this thread's window: it can no longer reach this object.
    ::SetWindowProc(m_hWnd, WNDPROC());
    std::lock_guard lock(g_mapMutex);
    g_windows.erase(m_hWnd);
    if (m_data->widget) m_data->widget->Detach();
  }
  *m_alive = false;  // last: the destruction above still dispatches to this object
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  std::lock_guard lock(g_mapMutex);
  const auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

BOOL CWnd::Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

// Makes the widget and its surface first, then the core window, whose messages already find both
// in place. It fails without effect if the object already has a window, if there is no
// QApplication, or if a child has no parent widget.
BOOL CWnd::CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* createParam) {
  if (m_hWnd != 0) return FALSE;
  if (QApplication::instance() == nullptr) return FALSE;
  const bool child = (style & WS_CHILD) != 0;
  QWidget* parentWidget = parent != nullptr ? qtlayer::WidgetOf(parent->m_hWnd) : nullptr;
  if (child && parentWidget == nullptr) return FALSE;  // a child needs a live parent

  const WndClass cls = ClassOf(className);
  // Removes what a previous window of this object left behind. Dispatches are kept because the
  // object may be creating its next window from inside a handler.
  ResetKeepingDispatches(*m_data);
  WndData& d = *m_data;
  // Visibility and the disabled state are left out until EnableWindow and ShowWindow set them at
  // the end, so OnCreate sees a hidden, enabled window. The CREATESTRUCT below still carries the
  // style as requested.
  d.style = style & ~(WS_VISIBLE | WS_DISABLED);
  d.exStyle = exStyle;
  d.id = id;
  d.classStyle = cls.style;
  d.background = cls.background;
  d.text = windowName != nullptr ? CXStringT(windowName) : CXStringT();

  auto* widget = new WndWidget(this, parentWidget, FlagsFor(style, exStyle));
  d.widget = widget;
  widget->SetFrame(FrameFor(style, exStyle));
  // A reversed rectangle gives an empty window: left 10 and right 4 make a width of 0, not -6.
  QRect geometry(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                 std::max<LONG>(0, rect.bottom - rect.top));
  // The caller counts from the parent's client area, but Qt counts from the parent widget's
  // corner. With a parent frame of 2, a child asked for at (10, 10) is put at (12, 12).
  if (child) geometry.translate(static_cast<WndWidget*>(parentWidget)->Frame().left(),
                                static_cast<WndWidget*>(parentWidget)->Frame().top());
  widget->setGeometry(geometry);
  // Qt shows a parent's children with it unless they were hidden on purpose.
  if (child) widget->hide();
  if (!child) widget->setWindowTitle(ToQString(d.text));
  d.surface = std::make_shared<qtlayer::WindowSurface>();
  d.surface->widget = widget;
  d.surface->clientOffset = QPoint(widget->Frame().left(), widget->Frame().top());
  // The client area is there already while WM_CREATE is handled, as in Win32.
  const QSize client = widget->size().shrunkBy(widget->Frame()).expandedTo(QSize(0, 0));
  d.surface->image = QImage(client, QImage::Format_RGB32);
  d.surface->image.fill(Qt::black);
  d.clientSize = client;

  // Lives on this stack frame and travels by address in a message's lParam, so OnCreate must copy
  // what it needs and not keep the pointer.
  CREATESTRUCT cs;
  cs.lpCreateParams = createParam;
  cs.hwndParent = parent != nullptr ? parent->m_hWnd : 0;
  cs.id = id;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = geometry.width();
  cs.cy = geometry.height();
  cs.style = style;
  cs.lpszName = windowName;
  cs.dwExStyle = exStyle;

  // Marks this object as the one being created, so Dispatch can record that the handle was bound.
  // The result is read before the outer creation's values are put back.
  CWnd* const outerCreating = std::exchange(t_creating, this);
  const bool outerBound = std::exchange(t_creatingBound, false);
  const HWND hwnd = ::CreateCoreWindow(
      [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) { return Dispatch(h, message, wParam, lParam); },
      cs.hwndParent, reinterpret_cast<LPARAM>(&cs));
  const bool bound = t_creatingBound;
  t_creating = outerCreating;
  t_creatingBound = outerBound;
  if (hwnd == 0) {
    // Refused by OnCreate: the window was destroyed and the object tidied up (perhaps
    // deleted by PostNcDestroy), so it is not touched again. Refused before WM_CREATE:
    // only the widget was made.
    if (!bound) {
      delete widget;
      ResetKeepingDispatches(*m_data);
    }
    return FALSE;
  }

  // As in Win32: WM_SIZE after WM_CREATE, and the whole window to paint.
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(d.clientSize.width(), d.clientSize.height()));
  // Asks about the local handle and not m_hWnd: the WM_SIZE handler may have destroyed the window
  // and deleted this object with it.
  if (!::IsWindow(hwnd)) return FALSE;
  InvalidateRect(nullptr, TRUE);
  // Disabling comes before showing, so the window does not appear enabled for a moment.
  if ((style & WS_DISABLED) != 0) EnableWindow(FALSE);
  if ((style & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return TRUE;
}

// The entry point for messages from the core window. The handle is bound on the first message,
// while CreateCoreWindow is still running, so handlers such as OnCreate can already use m_hWnd and
// be found by FromHandle.
LRESULT CWnd::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hWnd == 0) {
    m_hWnd = hwnd;
    {
      std::lock_guard lock(g_mapMutex);
      g_windows[hwnd] = this;
    }
    if (t_creating == this) t_creatingBound = true;
  }
  // A copy on the stack, because m_alive itself disappears with the object if a handler deletes
  // it.
  const std::shared_ptr<bool> alive = m_alive;
  // Messages nest when a handler sends another to the same window, so this is a stack: Default
  // reads the top entry, which belongs to the innermost handler.
  m_data->current.push_back({message, wParam, lParam});
  LRESULT result = 0;
  try {
    result = WindowProc(message, wParam, lParam);
  } catch (...) {
    // Keeps the stack balanced when a handler throws, but only if there is still an object that
    // owns it.
    if (*alive) m_data->current.pop_back();
    throw;
  }
  if (!*alive) return result;  // the handler deleted the object: nothing of it is left
  m_data->current.pop_back();
  if (message != WM_NCDESTROY) return result;

  // The window is gone: let go of everything, then hand the object to PostNcDestroy.
  WndData& d = *m_data;
  // The capture is dropped without WM_CAPTURECHANGED, since the window that would receive it has
  // just handled its last message.
  if (g_capture == hwnd) {
    if (d.widget) d.widget->releaseMouse();
    g_capture = 0;
  }
  if (g_focus == hwnd) g_focus = 0;
  {
    std::lock_guard lock(g_mapMutex);
    // From here on FromHandle no longer finds the object, before its widget and state are taken
    // apart.
    g_windows.erase(hwnd);
  }
  if (WndWidget* widget = d.widget) {
    // Detached before it is hidden, so the link to this object is already cut when hiding the
    // widget raises Qt events.
    widget->Detach();
    widget->hide();
    if (WndWidget::EventDepth() > 0) {
      widget->deleteLater();  // an event handler of this widget may still be running
    } else {
      delete widget;
    }
  }
  // Someone may still hold the surface through SurfaceOf; the null tells them that its widget is
  // gone.
  if (d.surface) d.surface->widget = nullptr;
  ResetKeepingDispatches(d);
  // With the state cleared and the handle zero the object is ready for another CreateEx, even from
  // PostNcDestroy.
  m_hWnd = 0;
  // Losing the main window ends the message loop. The pointer is cleared first, so the application
  // does not keep a window that no longer exists.
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  // An override may delete the object, so no member is touched after this call and the result
  // comes from a local variable.
  PostNcDestroy();
  return result;
}

BOOL CWnd::DestroyWindow() { return m_hWnd != 0 && ::DestroyWindow(m_hWnd); }

void CWnd::PostNcDestroy() {}

// Repeats the message being handled with its original parameters, so arguments a handler has
// changed have no effect. Called outside a message, it returns 0.
LRESULT CWnd::Default() {
  if (m_data->current.empty()) return 0;
  // Copied, not referenced: DefWindowProc can send further messages, which grow the stack and may
  // move its entries.
  const WndData::Current current = m_data->current.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

namespace {
// The coordinates are signed, as a captured mouse can be left of or above the window: a low word
// of 0xFFFB reads as -5, not 65531.
CPoint PointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }
// The low word of a key message is the repeat count and the high word the flags: 0x01500003 gives
// 3 repeats and flags 0x0150.
UINT KeyRepeat(LPARAM lParam) { return LOWORD(static_cast<uintptr_t>(lParam)); }
UINT KeyFlags(LPARAM lParam) { return HIWORD(static_cast<uintptr_t>(lParam)); }
}  // namespace

// Unpacks the parameters and calls the matching handler. Cases that return directly do not reach
// the DefWindowProc call at the end; their handlers get the default behaviour by calling Default.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY: OnNcDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_MBUTTONUP: OnMButtonUp(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_MOUSEWHEEL:
      return OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam));
    case WM_MOUSEHOVER: OnMouseHover(static_cast<UINT>(wParam), PointOf(lParam)); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), KeyRepeat(lParam), KeyFlags(lParam)); return 0;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), KeyRepeat(lParam), KeyFlags(lParam)); return 0;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wParam), KeyRepeat(lParam), KeyFlags(lParam)); return 0;
    case WM_SYSKEYUP: OnSysKeyUp(static_cast<UINT>(wParam), KeyRepeat(lParam), KeyFlags(lParam)); return 0;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), KeyRepeat(lParam), KeyFlags(lParam)); return 0;
    // wParam names the other window in the change. The handler gets null if there is none or if it
    // has no CWnd object.
    case WM_SETFOCUS: OnSetFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(static_cast<HWND>(lParam))); return 0;
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      // The result counts only when OnNotify claims the message; otherwise it is dropped and the
      // default answer is returned.
      if (OnNotify(wParam, lParam, &result)) return result;
      break;
    }
    default: break;
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WndData& d = *m_data;
  switch (message) {
    case WM_PAINT: {
      // As in MFC, opening and closing a paint DC is what answers the paint request, even when
      // there is nothing to draw.
      CPaintDC dc(this);
      return 0;
    }
    case WM_ERASEBKGND: {
      CBrush* brush = CBrush::FromHandle(d.background);
      CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
      // Zero reports that the background was not erased; filling the client area reports 1.
      if (brush == nullptr || dc == nullptr) return 0;
      CRect client;
      GetClientRect(&client);
      dc->FillRect(&client, brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent, as DefWindowProc does.
      if ((d.style & WS_CHILD) != 0) return ::SendMessage(::GetParent(m_hWnd), WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      // Keeps its own copy of the text, and null clears it. Only a top-level window has a title to
      // update; no repaint is requested, so a control that draws its text must invalidate itself.
      d.text = text != nullptr ? CXStringT(text) : CXStringT();
      if (d.widget && d.widget->isWindow()) d.widget->setWindowTitle(ToQString(d.text));
      return TRUE;
    }
    case WM_SETFONT:
      // Only the handle is stored, so the font must stay alive for as long as the window uses it.
      // The low word of lParam asks for a repaint.
      d.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam) != 0) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d.font);
    default: return 0;
  }
}

// FALSE means not handled, which makes WindowProc go on to DefWindowProc.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
// DefWindowProc has no case for WM_CREATE and answers 0, which lets the creation continue. An
// override returns -1 to refuse it, as in Win32.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a message to its target window and then to each parent in turn until one takes it. The
// walk ends after the top-level window, so the owner of a dialog is not asked; a handle without a
// CWnd also ends it.
BOOL CWnd::WalkPreTranslateTree(MSG* msg) {
  if (msg == nullptr) return FALSE;
  for (HWND hwnd = msg->hwnd; hwnd != 0;) {
    CWnd* wnd = FromHandle(hwnd);
    // Read before the call: a handler may destroy the window.
    const bool topLevel = wnd == nullptr || (wnd->GetStyle() & WS_CHILD) == 0;
    const HWND parent = ::GetParent(hwnd);
    if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
    if (topLevel) break;
    hwnd = parent;
  }
  return FALSE;
}

// ---------------------------------------------------------------- attributes

DWORD CWnd::GetStyle() const { return m_hWnd != 0 ? m_data->style : 0; }
DWORD CWnd::GetExStyle() const { return m_hWnd != 0 ? m_data->exStyle : 0; }

namespace {
// Applies a new client size: the backing image keeps what it showed, and what must be
// repainted follows the class styles (all of it with CS_HREDRAW/CS_VREDRAW on that axis).
void ResizeClient(CWnd& wnd, WndData& d, QSize client, UINT type) {
  client = client.expandedTo(QSize(0, 0));
  const QSize old = d.clientSize;
  // An unchanged size sends no WM_SIZE, so callers can report a size again without the handler
  // seeing it twice.
  if (old == client) return;
  QImage image(client, QImage::Format_RGB32);
  image.fill(Qt::black);
  if (!d.surface->image.isNull()) {
    QPainter painter(&image);
    // Copies the old pixels as they are instead of blending them with the black fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, d.surface->image);
  }
  qtlayer::ReleasePainter(&d.surface->image);  // a DC's open painter must not outlive its image
  d.surface->image = std::move(image);
  d.clientSize = client;
  // Growing from 100x50 to 120x50 with CS_HREDRAW repaints the whole client area; without it only
  // the new strip from x = 100 to 119. Shrinking without the class styles exposes nothing, so no
  // paint is requested.
  const bool redrawAll = (old.width() != client.width() && (d.classStyle & CS_HREDRAW) != 0) ||
                         (old.height() != client.height() && (d.classStyle & CS_VREDRAW) != 0);
  QRegion exposed(QRect(QPoint(0, 0), client));
  if (!redrawAll) exposed -= QRect(QPoint(0, 0), old.expandedTo(QSize(0, 0)));
  if (!exposed.isEmpty()) {
    d.update |= exposed;
    d.erase = true;
    if (d.widget) d.widget->update(exposed.translated(d.surface->clientOffset));
  }
  // Sent last, when image, size and update region agree. The handler may resize again or destroy
  // the window, so the state is not used after it.
  wnd.SendMessage(WM_SIZE, type, MAKELPARAM(client.width(), client.height()));
}
}  // namespace

void qtlayer::ApplyWidgetSize(CWnd* wnd, UINT type) {
  if (wnd == nullptr || wnd->m_hWnd == 0 || !WndAccess::Of(*wnd).widget) return;
  WndData& d = WndAccess::Of(*wnd);
  // Works from the size the widget really has, not the one requested, so limits that Qt applies
  // are respected.
  ResizeClient(*wnd, d, d.widget->size().shrunkBy(d.widget->Frame()), type);
}

namespace {
BOOL ChangeStyles(CWnd& wnd, WndData& d, DWORD style, DWORD exStyle) {
  d.style = style;
  d.exStyle = exStyle;
  if (d.widget) {
    const QMargins frame = FrameFor(style, exStyle);
    // Of the style bits, only those that change the frame have an effect here. The outer size
    // stays, so the client area gives way: adding WS_EX_CLIENTEDGE to a borderless 100x50 child
    // leaves 96x46.
    if (frame != d.widget->Frame()) {
      d.widget->SetFrame(frame);
      // Must come before ApplyWidgetSize, which uses this offset to turn the exposed area into
      // widget coordinates.
      d.surface->clientOffset = QPoint(frame.left(), frame.top());
      qtlayer::ApplyWidgetSize(&wnd, SIZE_RESTORED);
      d.widget->update();
    }
  }
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  if (m_hWnd == 0) return FALSE;
  const DWORD visibility = WS_VISIBLE | WS_DISABLED;  // those change through their own calls
  // Adding WS_VISIBLE here does not show the window: both bits are masked out and the present ones
  // put back on the next line. A bit named in both remove and add ends up set.
  const DWORD style = ((m_data->style & ~remove) | add) & ~visibility;
  return ChangeStyles(*this, *m_data, style | (m_data->style & visibility), m_data->exStyle);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  if (m_hWnd == 0) return FALSE;
  return ChangeStyles(*this, *m_data, m_data->style, (m_data->exStyle & ~remove) | add);
}

int CWnd::GetDlgCtrlID() const { return m_hWnd != 0 ? static_cast<int>(m_data->id) : 0; }

int CWnd::SetDlgCtrlID(int id) {
  if (m_hWnd == 0) return 0;
  return static_cast<int>(std::exchange(m_data->id, static_cast<UINT>(id)));
}

CWnd* CWnd::GetParent() const { return m_hWnd != 0 ? FromHandle(::GetParent(m_hWnd)) : nullptr; }

CWnd* CWnd::GetTopLevelParent() const {
  if (m_hWnd == 0) return nullptr;
  // Starts at the window itself, so a window without WS_CHILD is its own top-level parent.
  const CWnd* wnd = this;
  while (wnd != nullptr && (wnd->GetStyle() & WS_CHILD) != 0) wnd = wnd->GetParent();
  return const_cast<CWnd*>(wnd);
}

// Searches direct children only. Owned top-level windows are Qt children too, which is why
// WS_CHILD is tested. If several children share an id, the first in Qt's child order is returned.
CWnd* CWnd::GetDlgItem(int id) const {
  if (m_hWnd == 0 || !m_data->widget) return nullptr;
  for (QObject* object : m_data->widget->children()) {
    const auto* child = dynamic_cast<const WndWidget*>(object);
    if (child != nullptr && child->Wnd() != nullptr && child->Wnd()->GetDlgCtrlID() == id &&
        (child->Wnd()->GetStyle() & WS_CHILD) != 0) {
      return child->Wnd();
    }
  }
  return nullptr;
}

void CWnd::SetWindowText(const char16_t* text) {
  // Goes through a message so that a control can react to its new text; GetWindowText, in
  // contrast, reads the stored text directly.
  if (m_hWnd != 0) SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u""));
}

void CWnd::GetWindowText(CXStringT& text) const { text = m_hWnd != 0 ? m_data->text : CXStringT(); }

int CWnd::GetWindowTextLength() const { return m_hWnd != 0 ? static_cast<int>(m_data->text.size()) : 0; }

void CWnd::SetFont(CFont* font, BOOL redraw) {
  if (m_hWnd != 0) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->m_hObject : nullptr), redraw);
  }
}

CFont* CWnd::GetFont() const {
  if (m_hWnd == 0) return nullptr;
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

// ---------------------------------------------------------------- geometry

void CWnd::GetClientRect(LPRECT rect) const {
  if (rect == nullptr) return;
  *rect = RECT{};
  if (m_hWnd != 0) *rect = RECT{0, 0, m_data->clientSize.width(), m_data->clientSize.height()};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (rect == nullptr) return;
  *rect = RECT{};
  if (m_hWnd == 0 || !m_data->widget) return;
  const QWidget* widget = m_data->widget;
  // A top-level window includes the frame drawn by the system, a child its own borders. The right
  // and bottom edges are built from width and height because RECT excludes them and QRect::right()
  // does not: left 10 and width 5 give 15 here, where right() is 14.
  const QRect r = widget->isWindow() ? widget->frameGeometry()
                                     : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::ClientToScreen(LPPOINT point) const {
  if (point == nullptr || m_hWnd == 0 || !m_data->widget) return;
  // Qt maps from the widget's corner, so the frame is added first: with a 2 pixel border, client
  // point (0, 0) is widget point (2, 2). ScreenToClient takes the same offset off again.
  const QPoint p = m_data->widget->mapToGlobal(m_data->surface->clientOffset + QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

// Moves both corners by the same mapping, so the size is kept. Without a window the rectangle is
// left unchanged.
void CWnd::ClientToScreen(LPRECT rect) const {
  if (rect == nullptr) return;
  POINT topLeft{rect->left, rect->top};
  POINT bottomRight{rect->right, rect->bottom};
  ClientToScreen(&topLeft);
  ClientToScreen(&bottomRight);
  *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ScreenToClient(LPPOINT point) const {
  if (point == nullptr || m_hWnd == 0 || !m_data->widget) return;
  const QPoint p = m_data->widget->mapFromGlobal(QPoint(point->x, point->y)) - m_data->surface->clientOffset;
  *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT rect) const {
  if (rect == nullptr) return;
  POINT topLeft{rect->left, rect->top};
  POINT bottomRight{rect->right, rect->bottom};
  ScreenToClient(&topLeft);
  ScreenToClient(&bottomRight);
  *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

namespace {
// Places a window: a child in its parent's client coordinates, a top-level window on the
// screen. Size changes come back as WM_SIZE before this returns.
void Place(CWnd& wnd, WndData& d, std::optional<QPoint> position, std::optional<QSize> size) {
  // A missing position or size means that this part stays as it is.
  WndWidget* widget = d.widget;
  if (widget == nullptr) return;
  if (position) {
    QPoint at = *position;
    if (!widget->isWindow()) {
      if (const auto* parent = dynamic_cast<const WndWidget*>(widget->parentWidget())) {
        // The same shift by the parent's frame as in CreateEx, so creating and moving a child use
        // the same coordinates.
        at += QPoint(parent->Frame().left(), parent->Frame().top());
      }
    }
    widget->move(at);
  }
  if (size) {
    widget->resize(size->expandedTo(QSize(0, 0)));
    // Qt holds back the resize event of a hidden widget until it is shown, so the new size is
    // applied here directly.
    qtlayer::ApplyWidgetSize(&wnd, SIZE_RESTORED);
  }
}
}  // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (m_hWnd == 0) return;
  Place(*this, *m_data, QPoint(x, y), QSize(width, height));
  // The handle is tested again because the WM_SIZE sent by Place may have led to the window's
  // destruction.
  if (repaint && m_hWnd != 0) Invalidate();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect != nullptr) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Works in a fixed order: stacking, then position and size, then showing or hiding. A new window
// position is thus in place before the window appears.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (m_hWnd == 0 || !m_data->widget) return FALSE;
  WndWidget* widget = m_data->widget;
  // A null insertAfter leaves the stacking order alone, as SWP_NOZORDER does.
  if ((flags & SWP_NOZORDER) == 0 && insertAfter != nullptr) {
    if (insertAfter == &wndTop) {
      widget->raise();
    } else if (insertAfter == &wndBottom) {
      widget->lower();
    } else if (insertAfter == &wndTopMost || insertAfter == &wndNoTopMost) {
      const bool topMost = insertAfter == &wndTopMost;
      if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created) &&
          widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topMost) {
        const bool shown = widget->isVisible();
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);  // hides the window
        if (shown) widget->show();
      } else if (widget->isWindow()) {
        // Either there is no native window yet, and the flag is simply remembered for when it is
        // made, or the flag already has this value.
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
      }
      // Recorded here too, so that GetExStyle agrees with what the widget does.
      m_data->exStyle = topMost ? (m_data->exStyle | WS_EX_TOPMOST) : (m_data->exStyle & ~WS_EX_TOPMOST);
      widget->raise();
    } else if (QWidget* sibling = qtlayer::WidgetOf(insertAfter->m_hWnd)) {
      // insertAfter is the window that ends up directly above this one, which is what stackUnder
      // does for widgets with the same parent.
      widget->stackUnder(sibling);
    }
  }
  std::optional<QPoint> position;
  std::optional<QSize> size;
  if ((flags & SWP_NOMOVE) == 0) position = QPoint(x, y);
  if ((flags & SWP_NOSIZE) == 0) size = QSize(cx, cy);
  Place(*this, *m_data, position, size);
  // A WM_SIZE handler destroyed the window; the placing itself was done, so this still counts as
  // success.
  if (m_hWnd == 0) return TRUE;
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow((flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate) {
  if (m_hWnd == 0 || !m_data->widget) return;
  // The area to centre on is the alternate window, else the parent. If that one is missing or
  // hidden, the screen's available area is used.
  CWnd* over = alternate != nullptr ? alternate : GetParent();
  QRect area;
  if (over != nullptr && over->IsWindowVisible()) {
    CRect r;
    over->GetWindowRect(&r);
    area = QRect(r.left, r.top, r.Width(), r.Height());
  } else if (const QScreen* screen = m_data->widget->screen()) {
    area = screen->availableGeometry();
  }
  CRect mine;
  GetWindowRect(&mine);
  // In an area of 1000x800 at the origin, a 400x300 window goes to (300, 250). A window larger
  // than the area sticks out equally on both sides, with a negative offset.
  QPoint at(area.left() + (area.width() - mine.Width()) / 2, area.top() + (area.height() - mine.Height()) / 2);
  // The position so far is in screen coordinates, but SetWindowPos expects a child's position in
  // its parent's client area.
  if ((GetStyle() & WS_CHILD) != 0) {
    POINT p{at.x(), at.y()};
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&p);
    at = QPoint(p.x, p.y);
  }
  SetWindowPos(nullptr, at.x(), at.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ShowWindow(int command) {
  if (m_hWnd == 0 || !m_data->widget) return FALSE;
  WndWidget* widget = m_data->widget;
  // Taken from the window's own style bit. A child shown inside a hidden parent therefore counts
  // as visible here, while IsWindowVisible asks Qt and says no.
  const BOOL wasVisible = (m_data->style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    m_data->style &= ~WS_VISIBLE;
    widget->hide();
    return wasVisible;
  }
  m_data->style |= WS_VISIBLE;
  // Set on each showing, so that an earlier SW_SHOWNA does not keep a later SW_SHOW from
  // activating the window.
  widget->setAttribute(Qt::WA_ShowWithoutActivating, command == SW_SHOWNA || command == SW_SHOWNOACTIVATE);
  if (widget->isWindow()) {
    switch (command) {
      case SW_SHOWMAXIMIZED: widget->showMaximized(); break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED: widget->showMinimized(); break;
      case SW_RESTORE:
      case SW_SHOWNORMAL: widget->showNormal(); break;
      default: widget->show(); break;
    }
    // A maximised or restored window reports its new size at once, as in Win32.
    qtlayer::ApplyWidgetSize(this, widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED);
  } else {
    widget->show();
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd != 0 && m_data->widget && m_data->widget->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
  if (m_hWnd == 0) return FALSE;
  // The return value tells whether the window was disabled before, not whether the call succeeded.
  const BOOL wasDisabled = (m_data->style & WS_DISABLED) != 0;
  m_data->style = enable ? (m_data->style & ~WS_DISABLED) : (m_data->style | WS_DISABLED);
  if (m_data->widget) m_data->widget->setEnabled(enable != FALSE);
  return wasDisabled;
}

// Looks at the window's own flag only, so a child of a disabled parent can still report that it is
// enabled.
BOOL CWnd::IsWindowEnabled() const { return m_hWnd != 0 && (m_data->style & WS_DISABLED) == 0; }

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
  if (m_hWnd == 0) return;
  WndData& d = *m_data;
  const QRect client(QPoint(0, 0), d.clientSize.expandedTo(QSize(0, 0)));
  // RECT excludes its right and bottom edges and QRect's corners include them, hence the -1: {0,
  // 0, 10, 10} becomes corners (0, 0) and (9, 9). Reversed edges are put in order, and the part
  // outside the client area is cut off.
  const QRect area = rect == nullptr ? client
                                     : QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                                           .normalized() &
                                           client;
  if (area.isEmpty()) return;
  d.update |= area;
  // One request to erase holds for the whole pending region; a later call with FALSE does not take
  // it back.
  d.erase = d.erase || erase != FALSE;
  if (d.widget) d.widget->update(area.translated(d.surface->clientOffset));
}

void CWnd::ValidateRect(LPCRECT rect) {
  if (m_hWnd == 0) return;
  WndData& d = *m_data;
  if (rect == nullptr) {
    d.update = QRegion();
  } else {
    d.update -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  }
  // With nothing left to paint the erase request lapses too, so it does not carry over to a later
  // invalidation that did not ask for it.
  if (d.update.isEmpty()) d.erase = false;
}

void CWnd::UpdateWindow() {
  // Paints at once instead of waiting for Qt's next paint event, but only if the window can be
  // seen and has something pending.
  if (m_hWnd != 0 && IsWindowVisible() && !m_data->update.isEmpty()) SendMessage(WM_PAINT);
}

// ---------------------------------------------------------------- input state

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) { return ::SetTimer(m_hWnd, id, elapseMs); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

HWND SetCapture(HWND hwnd) {
  QWidget* widget = qtlayer::WidgetOf(hwnd);
  if (widget == nullptr) return 0;
  // The new holder is recorded before the old one is told, so GetCapture already names it when
  // WM_CAPTURECHANGED is handled. An unknown handle has returned above and leaves the capture
  // untouched.
  const HWND previous = g_capture.exchange(hwnd);
  if (previous == hwnd) return previous;
  if (QWidget* old = qtlayer::WidgetOf(previous)) old->releaseMouse();
  // Qt sends the mouse to the grabbing widget also outside it; a hidden widget cannot grab.
  if (widget->isVisible()) widget->grabMouse();
  if (previous != 0) ::SendMessage(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  // Cleared before the message is sent, so a handler that calls ReleaseCapture again finds nothing
  // to release and causes no second notice.
  const HWND previous = g_capture.exchange(0);
  if (previous == 0) return TRUE;
  if (QWidget* old = qtlayer::WidgetOf(previous)) old->releaseMouse();
  ::SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return g_capture; }

// Moves the focus in a fixed order: the old window hears WM_KILLFOCUS, Qt's focus follows, then
// the new window hears WM_SETFOCUS. Zero takes the focus away without giving it to another window;
// an unknown handle changes nothing.
HWND SetFocus(HWND hwnd) {
  QWidget* widget = qtlayer::WidgetOf(hwnd);
  if (hwnd != 0 && widget == nullptr) return 0;
  const HWND previous = g_focus.exchange(hwnd);
  if (previous == hwnd) return previous;
  if (previous != 0) ::SendMessage(previous, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
  if (hwnd == 0 || g_focus != hwnd) return previous;  // the kill-focus handler moved it on
  g_movingFocus = true;
  widget->setFocus(Qt::OtherFocusReason);
  g_movingFocus = false;
  ::SendMessage(hwnd, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return g_focus; }

bool qtlayer::MovingFocus() { return g_movingFocus; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (track == nullptr) return FALSE;
  CWnd* wnd = CWnd::FromHandle(track->hwndTrack);
  // Only a window with a CWnd object can be tracked, since the hover and leave tracking is started
  // on that object.
  if (wnd == nullptr) return FALSE;
  return qtlayer::Track(wnd, track->dwFlags, track->dwHoverTime);
}
