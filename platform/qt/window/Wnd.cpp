/*
 * Runs MFC-style window objects on Qt widgets. Creating a window makes a widget and a core window
 * whose procedure leads into Dispatch; that binds the handle at the first message, calls
 * WindowProc and, through the handlers and Default, DefWindowProc. Destruction runs the same path
 * and lets go of widget, handle and state at WM_NCDESTROY. Capture, focus, activation and cursor
 * are shared state outside the objects, changed before the windows concerned are told. Since a
 * handler may destroy its window or delete its object, the code checks again after sending a
 * message.
 */
#include "platform/qt/window/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/AppLog.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/WndInternals.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"
#include "platform/qt/detail/QtText.h"

using qtlayer::WndData;
using qtlayer::WndWidget;

// Shared with WndPlacement.cpp through WndInternals.h.
namespace qtlayer::wnddetail {

// The active window as the layer sees it, a top-level window or 0 when none is. Activate changes
// it and Dispatch clears it for a window that is gone; Qt's own idea of the active window may lag
// behind.
HWND g_active = 0;

// Picks who becomes active when a window goes. 0 means nobody, which the caller passes on as loss
// of activation: for a child window, without an owner, or when the owner's top-level window is
// being destroyed, hidden or disabled. It has to be asked while the leaving window still has its
// widget, because GetWindow answers null afterwards.
HWND ActivationHeir(const CWnd& leaving) {
  if ((leaving.GetStyle() & WS_CHILD) != 0) return 0;
  CWnd* owner = leaving.GetWindow(GW_OWNER);
  if (owner != nullptr) owner = owner->GetTopLevelParent();
  if (owner == nullptr || owner->m_hWnd == 0 || qtlayer::WndAccess::Of(*owner).destroying) return 0;
  return owner->IsWindowVisible() && owner->IsWindowEnabled() ? owner->m_hWnd : 0;
}

// The kinds replace one another, so the later test wins: a tool window with a dialog frame becomes
// Qt::Tool. The two hints are then added to whichever kind was chosen.
Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle) {
  if ((style & WS_CHILD) != 0) return Qt::Widget;
  Qt::WindowFlags flags = Qt::Window;
  if ((style & DS_MODALFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) flags = Qt::Dialog;
  if ((exStyle & WS_EX_TOOLWINDOW) != 0) flags = Qt::Tool;
  // Compared with the whole mask since WS_CAPTION is two bits. A pop-up with only WS_BORDER has
  // one of them and must still come out frameless.
  if ((style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
  if ((exStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace qtlayer::wnddetail

namespace {

// The event loop level of the innermost Dispatch running on this thread; -1 while none.
thread_local int t_dispatchLoopLevel = -1;

// Counts the event loops nested on this thread: 1 in the main loop, 2 in a modal loop run from one
// of its handlers. Dispatch compares these numbers to learn who sent a message.
int CurrentLoopLevel() {
  QThread* thread = QThread::currentThread();
  return thread != nullptr ? thread->loopLevel() : 0;
}

// Without an application object: the log and the user are told, as by the application's
// default.
LRESULT ReportLoopException(std::exception_ptr error, const MSG& msg) {
  const CXStringT what = ExceptionText(error);
  GetAppLog().Printf(u"处理窗口消息0x%04X时发生了未处理的错误：%s\r\n", static_cast<unsigned>(msg.message), what.c_str());
  CXStringT text;
  text.Format(u"程序内部错误：%s", what.c_str());
  ::MessageBox(0, text.c_str(), u"Vantora", MB_OK | MB_ICONERROR);
  return msg.message == WM_CREATE ? -1 : 0;
}

}  // namespace

namespace {

using qtlayer::wnddetail::ActivationHeir;
using qtlayer::wnddetail::FlagsFor;
using qtlayer::wnddetail::g_active;

// Handle -> window object, for FromHandle from any thread.
std::mutex g_mapMutex;
// Holds plain pointers and owns nothing. Dispatch adds an entry at a window's first message and
// takes it out at WM_NCDESTROY. The mutex covers the lookup only, so it gives no hold on the
// object a caller gets back.
std::unordered_map<HWND, CWnd*> g_windows;

// The UI thread's capture and focus windows.
std::atomic<HWND> g_capture{0};
// Changed before the focus messages go out, so a handler that asks GetFocus already sees the new
// window.
std::atomic<HWND> g_focus{0};
// Set while the layer moves Qt's focus itself, so the focus events it causes are not
// taken for the user's.
bool g_movingFocus = false;

// Whether the keyboard focus is `hwnd` or inside it (child windows, not owned pop-ups).
bool FocusWithin(HWND hwnd) {
  for (CWnd* at = CWnd::FromHandle(g_focus); at != nullptr; at = at->GetParent()) {
    if (at->m_hWnd == hwnd) return true;
    // Tested after the comparison, so `hwnd` may itself be a top-level window. For a window
    // without WS_CHILD the parent is its owner, and going on to it would count a focus in a pop-up
    // as inside the owner.
    if ((at->GetStyle() & WS_CHILD) == 0) return false;
  }
  return false;
}

// A window being created on this thread, and whether its handle was bound (it got
// WM_CREATE) — after that a failed creation has already tidied the object up.
thread_local CWnd* t_creating = nullptr;
thread_local bool t_creatingBound = false;

// The defaults serve windows created with no class name or an unregistered one: double clicks on,
// no background brush and no cursor of their own, for which the default WM_SETCURSOR handling
// shows the arrow.
struct WndClass {
  UINT style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

std::mutex g_classMutex;
// Callers must hold g_classMutex. The map is never destroyed and nothing is erased from it, which
// keeps the name pointers that AfxRegisterWndClass returns valid until the process ends.
std::map<std::u16string, WndClass>& Classes() {
  static auto* classes = new std::map<std::u16string, WndClass>;
  return *classes;
}

// Returns a copy, so the caller can use it after the lock is released. An unknown name is not an
// error and gives the defaults.
WndClass ClassOf(const char16_t* name) {
  if (name == nullptr) return {};
  std::lock_guard lock(g_classMutex);
  const auto it = Classes().find(name);
  return it == Classes().end() ? WndClass{} : it->second;
}

// The non-client frame: the thin borders and edges of a child window (Qt frames top-level
// windows itself), and the standard scroll bars of any window.
QMargins FrameFor(DWORD style, DWORD exStyle) {
  // The scroll bars come on top of the border: a child with WS_BORDER and WS_VSCROLL gets margins
  // of 1 on three sides and 1 + kScrollBarSize on the right.
  QMargins frame = qtlayer::BorderFor(style, exStyle);
  if ((style & WS_VSCROLL) != 0) frame.setRight(frame.right() + qtlayer::kScrollBarSize);
  if ((style & WS_HSCROLL) != 0) frame.setBottom(frame.bottom() + qtlayer::kScrollBarSize);
  return frame;
}

using qtlayer::ToQ;

}  // namespace

// ---------------------------------------------------------------- layer internals

namespace qtlayer {

// The widths add up: a child with WS_BORDER and WS_EX_CLIENTEDGE gets 1 + 2 = 3 pixels on each
// side.
QMargins BorderFor(DWORD style, DWORD exStyle) {
  if ((style & WS_CHILD) == 0) return {};
  int width = 0;
  if ((style & WS_BORDER) != 0) width += 1;
  if ((exStyle & WS_EX_CLIENTEDGE) != 0) width += 2;
  if ((exStyle & WS_EX_STATICEDGE) != 0) width += 1;
  return QMargins(width, width, width, width);
}

// Works out the place of a standard scroll bar in widget coordinates; an empty rectangle means
// there is no such bar. The style bit alone is not enough: the widget's actual frame must also
// have room for it.
QRect NonClientBar(const CWnd& wnd, int bar) {
  const WndData& d = WndAccess::Of(wnd);
  if (!d.widget || (bar != SB_HORZ && bar != SB_VERT)) return {};
  const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if ((d.style & flag) == 0) return {};
  // Where the frame leaves room for it: inside the border, beside the client area.
  const QMargins frame = d.widget->Frame();
  const QMargins border = BorderFor(d.style, d.exStyle);
  const QRect all = d.widget->rect();
  const QRect client = all.marginsRemoved(frame);
  // QRect::right() is the last pixel inside, hence the + 1. With a widget 200 wide, a border of 1
  // and, say, a bar of 16, the client area covers 1 to 182, the bar 183 to 198 and the border 199.
  // The bar is only as long as the client area, so with both bars the corner between them belongs
  // to neither.
  if (bar == SB_VERT) {
    if (frame.right() - border.right() < kScrollBarSize) return {};
    return QRect(client.right() + 1, client.top(), kScrollBarSize, client.height());
  }
  if (frame.bottom() - border.bottom() < kScrollBarSize) return {};
  return QRect(client.left(), client.bottom() + 1, client.width(), kScrollBarSize);
}

WndData& WndAccess::Of(const CWnd& wnd) { return *wnd.m_data; }

// The shared pointer lets a holder outlast the window; Dispatch sets the surface's widget to null
// when the window goes, so a holder has to check it.
std::shared_ptr<WindowSurface> SurfaceOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? WndAccess::Of(*wnd).surface : nullptr;
}

// Takes the pending area and clears it in one go, so what is invalidated from here on, even during
// the painting, collects for the next paint. For an unknown handle the caller's variables stay as
// they were.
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

bool DrawRecorderThroughBuffers(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr && WndAccess::Of(*wnd).recordBuffers;
}

QWidget* WidgetOf(HWND hwnd) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? WndAccess::Of(*wnd).widget.data() : nullptr;
}

// Climbs from any Qt widget to the nearest one of the layer, so a plain Qt widget placed inside a
// window is answered with that window.
CWnd* WndOfWidget(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (const auto* ours = dynamic_cast<const WndWidget*>(widget)) return ours->Wnd();
  }
  return nullptr;
}

}  // namespace qtlayer

void SetWindowDrawRecorder(HWND hwnd, CDrawRecordList* sink, bool throughBuffers) {
  if (CWnd* wnd = CWnd::FromHandle(hwnd)) {
    qtlayer::WndAccess::Of(*wnd).recorder = sink;
    // Without a sink the buffer flag is off as well, so passing null ends the recording
    // completely. The sink is kept as a plain pointer: it must outlive its use here or be taken
    // out first.
    qtlayer::WndAccess::Of(*wnd).recordBuffers = sink != nullptr && throughBuffers;
  }
}

// The name is built from the three values, so the same style, cursor and brush give the same name,
// and repeated calls do not pile up entries. The two handles are stored, not copied, and must live
// as long as windows of the class are made or painted.
const char16_t* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background) {
  char name[80];
  snprintf(name, sizeof(name), "Afx:%x:%p:%p", classStyle, static_cast<void*>(cursor),
           static_cast<void*>(background));
  std::u16string key;
  for (const char* c = name; *c != 0; ++c) key.push_back(static_cast<char16_t>(*c));
  std::lock_guard lock(g_classMutex);
  // emplace leaves an existing entry alone and returns it either way, so the pointer given out is
  // the one of the key stored in the map, not of the local string.
  const auto it = Classes().emplace(key, WndClass{classStyle, cursor, background}).first;
  return it->first.c_str();
}

// ---------------------------------------------------------------- CWnd

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace {
// Clears a window's state but the messages being handled, whose dispatches are still on
// the stack.
void ResetKeepingDispatches(WndData& d) {
  std::vector<WndData::Current> current = std::move(d.current);
  // Assigns into the existing record instead of replacing it, so references to *m_data held
  // further up the stack, as in CreateEx and Dispatch, still refer to the live record. Losing
  // `current` would leave a running Dispatch popping an entry that is not there.
  d = WndData();
  d.current = std::move(current);
}
}  // namespace

// m_alive is shared with each Dispatch running on the object. The destructor turns it false, and a
// Dispatch returning from a handler learns from its own copy whether `this` still exists.
CWnd::CWnd() : m_data(std::make_unique<WndData>()), m_alive(std::make_shared<bool>(true)) {}

CWnd::~CWnd() {
  // Destroying here sends the last messages while only the CWnd part is left, so by C++ rules
  // overrides in derived classes no longer run; a class that needs them must destroy its window
  // earlier. m_hWnd is read again after the call because WM_NCDESTROY sets it to 0.
  if (m_hWnd != 0 && !::DestroyWindow(m_hWnd) && m_hWnd != 0) {
    // Not this thread's window: it can no longer reach this object.
    ::SetWindowProc(m_hWnd, WNDPROC());
    std::lock_guard lock(g_mapMutex);
    g_windows.erase(m_hWnd);
    if (m_data->widget) m_data->widget->Detach();
  }
  *m_alive = false;  // last: the destruction above still dispatches to this object
}

// Null for 0, for windows already gone and for windows that are not CWnd objects; other code here
// relies on this instead of testing handles first.
CWnd* CWnd::FromHandle(HWND hwnd) {
  std::lock_guard lock(g_mapMutex);
  const auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

BOOL CWnd::Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* createParam) {
  // One object stands for one window at a time. After WM_NCDESTROY the handle is 0 again and the
  // object can be used for a new window.
  if (m_hWnd != 0) return FALSE;
  if (QApplication::instance() == nullptr) return FALSE;
  const bool child = (style & WS_CHILD) != 0;
  QWidget* parentWidget = parent != nullptr ? qtlayer::WidgetOf(parent->m_hWnd) : nullptr;
  if (child && parentWidget == nullptr) return FALSE;  // a child needs a live parent

  const WndClass cls = ClassOf(className);
  // Drops what an earlier window of this object left behind. The entries of messages being handled
  // stay, since the call may come from inside such a handler.
  ResetKeepingDispatches(*m_data);
  WndData& d = *m_data;
  // As in Win32, an overlapped (neither child nor pop-up) window always gets a caption.
  if ((style & (WS_CHILD | WS_POPUP)) == 0) style |= WS_CAPTION;
  // The two bits are left out because the window starts hidden and enabled; EnableWindow and
  // ShowWindow apply them at the end, once the window has its size and position.
  d.style = style & ~(WS_VISIBLE | WS_DISABLED);
  d.exStyle = exStyle;
  d.id = id;
  d.classStyle = cls.style;
  d.classCursor = cls.cursor;
  d.background = cls.background;
  // The standard bars start with Win32's ranges: 0..100 for a window's, empty for a control.
  d.scroll[SB_HORZ].info.nMax = 100;
  d.scroll[SB_VERT].info.nMax = 100;
  d.text = windowName != nullptr ? CXStringT(windowName) : CXStringT();

  auto* widget = new WndWidget(this, parentWidget, FlagsFor(style, exStyle));
  d.widget = widget;
  widget->SetFrame(FrameFor(style, exStyle));
  // A rectangle turned inside out gives an empty window, not a negative size: from (10, 10) to (5,
  // 30) it becomes 0 wide and 20 high.
  QRect geometry(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                 std::max<LONG>(0, rect.bottom - rect.top));
  // Child coordinates count from the parent's client area, Qt's from the corner of the parent
  // widget, so the parent's frame is added: at (10, 10) in a parent with a border of 1 the child's
  // widget goes to (11, 11).
  if (child) geometry.translate(static_cast<WndWidget*>(parentWidget)->Frame().left(),
                                static_cast<WndWidget*>(parentWidget)->Frame().top());
  widget->setGeometry(geometry);
  // Qt shows a parent's children with it unless they were hidden on purpose.
  if (child) widget->hide();
  if (!child) widget->setWindowTitle(ToQ(d.text));
  d.surface = std::make_shared<qtlayer::WindowSurface>();
  d.surface->widget = widget;
  d.surface->clientOffset = QPoint(widget->Frame().left(), widget->Frame().top());
  // The client area is there already while WM_CREATE is handled, as in Win32.
  const QSize client = widget->size().shrunkBy(widget->Frame()).expandedTo(QSize(0, 0));
  d.surface->image = QImage(client, QImage::Format_RGB32);
  d.surface->image.fill(Qt::black);
  d.clientSize = client;

  // Lives on the stack and goes to WM_CREATE by pointer, so it is valid only until
  // CreateCoreWindow returns. The style in it already includes the caption added above.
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

  // Saved and put back because OnCreate often creates child windows, and each of these runs
  // through here in turn. Without the restore the outer creation would misread whether its own
  // handle was bound.
  CWnd* const outerCreating = std::exchange(t_creating, this);
  const bool outerBound = std::exchange(t_creatingBound, false);
  const HWND hwnd = ::CreateCoreWindow(
      [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) { return Dispatch(h, message, wParam, lParam); },
      cs.hwndParent, reinterpret_cast<LPARAM>(&cs));
  // Read into a local before the outer values return; if creation failed, `this` may be gone and
  // only locals can be trusted to exist.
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

  // As in Win32: WM_SIZE and WM_MOVE after WM_CREATE, and the whole window to paint.
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(d.clientSize.width(), d.clientSize.height()));
  // The WM_SIZE handler may have destroyed the window and with it the object, so neither `d` nor a
  // member may be used before this test. The same holds after WM_MOVE.
  if (!::IsWindow(hwnd)) return FALSE;
  {
    // The client origin is converted to screen coordinates and, for a child, back into the
    // parent's client coordinates, so frames on either side are counted. It is stored before
    // WM_MOVE is sent, so the handler finds the new value in place.
    POINT origin{0, 0};
    if (child) {
      ClientToScreen(&origin);
      parent->ScreenToClient(&origin);
    } else {
      ClientToScreen(&origin);
    }
    d.position = QPoint(origin.x, origin.y);
    SendMessage(WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!::IsWindow(hwnd)) return FALSE;
  }
  InvalidateRect(nullptr, TRUE);
  // Disabled before shown, so the window does not appear in an enabled state first.
  if ((style & WS_DISABLED) != 0) EnableWindow(FALSE);
  if ((style & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return TRUE;
}

LRESULT CWnd::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The first message arrives before CreateCoreWindow has returned the handle, so it is bound
  // here. OnCreate can therefore use m_hWnd and be found by FromHandle.
  if (m_hWnd == 0) {
    m_hWnd = hwnd;
    {
      std::lock_guard lock(g_mapMutex);
      g_windows[hwnd] = this;
    }
    if (t_creating == this) t_creatingBound = true;
    // As in Win32 the window decides its client area before WM_CREATE.
    if (message == WM_CREATE) qtlayer::RecalcFrame(*this, false);
  }
  // A copy of the shared flag on the stack: it stays readable even when the handler deletes the
  // object, which the member would not.
  const std::shared_ptr<bool> alive = m_alive;
  if (message == WM_DESTROY) m_data->destroying = true;
  // A stack, since handlers send further messages to the same window. Default() takes the top
  // entry, so each push needs its pop on every way out where the object still exists.
  m_data->current.push_back({message, wParam, lParam});
  // A message that an event loop handed over (not one another handler of the same loop
  // sent): nothing above this call can catch what its handler throws.
  const int loopLevel = CurrentLoopLevel();
  // An example: the main loop at level 1 delivers a click, nothing is running, so it is from the
  // loop. Its handler sends a message: the level is still 1, not above 1, and an exception goes
  // back to that handler. A modal loop started there runs at level 2, and what it delivers counts
  // as from the loop again.
  const bool fromLoop = t_dispatchLoopLevel < 0 || loopLevel > t_dispatchLoopLevel;
  struct LoopLevelScope {
    int outer;
    // Done in a destructor so that the outer level comes back on the throwing path too.
    ~LoopLevelScope() { t_dispatchLoopLevel = outer; }
  } scope{std::exchange(t_dispatchLoopLevel, loopLevel)};
  LRESULT result = 0;
  try {
    result = WindowProc(message, wParam, lParam);
  } catch (...) {
    if (!fromLoop) {
      // The exception travels on to the sending handler, so the entry is popped here; the normal
      // pop below is not reached.
      if (*alive) m_data->current.pop_back();
      throw;
    }
    const MSG msg{hwnd, message, wParam, lParam};
    CWinApp* app = AfxGetApp();
    // Reporting may show a message box, which runs a nested loop in which this window can be
    // destroyed. That is why the alive test comes after it and not before.
    result = app != nullptr ? app->ProcessWndProcException(std::current_exception(), msg)
                            : ReportLoopException(std::current_exception(), msg);
  }
  if (!*alive) return result;  // the handler deleted the object: nothing of it is left
  m_data->current.pop_back();
  // The active window going: as in Win32, its owner takes the activation.
  if (message == WM_DESTROY && g_active == hwnd) ::SetActiveWindow(ActivationHeir(*this));
  // What follows runs once per window, at its last message. The shared variables are cleared while
  // the handle is still known, then the widget goes, then the state, and the object is given away
  // at the very end.
  if (message != WM_NCDESTROY) return result;

  // The window is gone: let go of everything, then hand the object to PostNcDestroy.
  WndData& d = *m_data;
  // No WM_CAPTURECHANGED is sent to a window at its last message; only a tracking loop waiting on
  // it is told, through CaptureLeft, and ends with CaptureLost.
  if (g_capture == hwnd) {
    if (d.widget) d.widget->releaseMouse();
    g_capture = 0;
    qtlayer::CaptureLeft(hwnd);
  }
  if (g_active == hwnd) g_active = 0;
  if (d.windowRegion) d.windowRegion.reset();
  if (g_focus == hwnd) g_focus = 0;
  {
    std::lock_guard lock(g_mapMutex);
    g_windows.erase(hwnd);
  }
  if (WndWidget* widget = d.widget) {
    // Cut off from the object first, because with deleteLater the widget lives on for a while
    // after the object may have been deleted.
    widget->Detach();
    widget->hide();
    if (WndWidget::EventDepth() > 0) {
      widget->deleteLater();  // an event handler of this widget may still be running
    } else {
      delete widget;
    }
  }
  // Others may still share the surface; from now on they find no widget in it.
  if (d.surface) d.surface->widget = nullptr;
  ResetKeepingDispatches(d);
  // Zeroed before PostNcDestroy so that an override may create a new window or delete the object
  // without the destructor trying to destroy the window again.
  m_hWnd = 0;
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  // An override commonly does `delete this`, so nothing of the object may be used after this call;
  // `result` is a local.
  PostNcDestroy();
  return result;
}

BOOL CWnd::DestroyWindow() { return m_hWnd != 0 && ::DestroyWindow(m_hWnd); }

void CWnd::PostNcDestroy() {}

// Repeats the message as it arrived, not as the handler changed its arguments: an OnSize that
// wants other values to take effect cannot pass them this way. Outside a message there is nothing
// to repeat and the answer is 0.
LRESULT CWnd::Default() {
  if (m_data->current.empty()) return 0;
  const WndData::Current current = m_data->current.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

namespace {
// Signed, because a window holding the capture also gets positions left of or above its client
// area: a low word of 0xFFFB means x = -5, not 65531.
CPoint PointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }
UINT KeyRepeat(LPARAM lParam) { return LOWORD(static_cast<uintptr_t>(lParam)); }
UINT KeyFlags(LPARAM lParam) { return HIWORD(static_cast<uintptr_t>(lParam)); }
}  // namespace

// Unpacks each message for its handler. The base versions of the handlers call Default and so end
// in DefWindowProc; an override that does not call its base leaves the default action out.
// Messages without a case, and commands and notifications nobody took, go to DefWindowProc
// directly.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY: OnNcDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    // Sizes are read unsigned, 0 to 65535 each, unlike the signed coordinates of WM_MOVE below.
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
    // wParam names the window on the other side of the change; the handler gets null when there is
    // none or it is not a CWnd.
    case WM_SETFOCUS: OnSetFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(static_cast<HWND>(lParam))); return 0;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_ENABLE: OnEnable(static_cast<BOOL>(wParam)); return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam), FromHandle(static_cast<HWND>(lParam)), HIWORD(wParam) != 0);
      return 0;
    case WM_ACTIVATEAPP: OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode();
    // The hit code is widened with its sign before it becomes a UINT, so a handler that casts it
    // back to int sees -2 for HTERROR.
    case WM_SETCURSOR:
      return OnSetCursor(FromHandle(static_cast<HWND>(wParam)), static_cast<UINT>(static_cast<int16_t>(LOWORD(lParam))),
                         HIWORD(lParam));
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(static_cast<HWND>(wParam)), PointOf(lParam)); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The control is asked first and may choose its own colours; only if it declines does the
      // parent's OnCtlColor decide. A window that sends the message to itself skips the first
      // step.
      CWnd* child = FromHandle(static_cast<HWND>(lParam));
      LRESULT result = 0;
      if (child != nullptr && child != this && child->OnChildNotify(message, wParam, lParam, &result)) return result;
      return reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), child,
                                                  message - WM_CTLCOLORMSGBOX));
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      LRESULT result = 0;
      CWnd* child = item != nullptr && item->CtlType != ODT_MENU ? FromHandle(item->hwndItem) : nullptr;
      if (child != nullptr && child->OnChildNotify(message, wParam, lParam, &result)) return TRUE;
      OnDrawItem(static_cast<int>(wParam), item);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      LRESULT result = 0;
      // The record carries no window handle, so the control is found by id, which needs ids that
      // are unique among the window's children.
      CWnd* child = item != nullptr && item->CtlType != ODT_MENU ? GetDlgItem(static_cast<int>(wParam)) : nullptr;
      if (child != nullptr && child->OnChildNotify(message, wParam, lParam, &result)) return TRUE;
      OnMeasureItem(static_cast<int>(wParam), item);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // lParam is 0 for the window's own bars and otherwise the handle of a control. A control of
      // its own may use the message itself through OnChildNotify; the window's handler then does
      // not run.
      CWnd* bar = lParam != 0 ? FromHandle(static_cast<HWND>(lParam)) : nullptr;
      LRESULT result = 0;
      if (bar != nullptr && bar != this && bar->OnChildNotify(message, wParam, lParam, &result)) return result;
      // Null both for a standard bar and for a control that is not a CScrollBar, so a handler
      // cannot take null as proof of a standard bar.
      auto* control = dynamic_cast<CScrollBar*>(bar);
      if (message == WM_HSCROLL) {
        OnHScroll(LOWORD(wParam), HIWORD(wParam), control);
      } else {
        OnVScroll(LOWORD(wParam), HIWORD(wParam), control);
      }
      return 0;
    }
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(wParam, lParam, &result)) return result;
      break;
    }
    default: break;
  }
  return DefWindowProc(message, wParam, lParam);
}

// The default actions, mostly following Win32. Several pass the matter on with SendMessage rather
// than a direct call, so that overrides in this window or its parents get their say.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WndData& d = *m_data;
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      return 0;
    }
    case WM_ERASEBKGND: {
      CBrush* brush = CBrush::FromHandle(d.background);
      CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
      // 0 tells the sender that nothing was erased, which is the case for a class without a
      // background brush.
      if (brush == nullptr || dc == nullptr) return 0;
      CRect client;
      GetClientRect(&client);
      dc->FillRect(&client, brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(); return 0;
    // A high word other than 0 marks a minimized window, which does not take the focus.
    case WM_ACTIVATE:
      // An activated window takes the keyboard focus unless it is already inside it (a
      // frame passes it on to its view).
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && !FocusWithin(m_hWnd)) ::SetFocus(m_hWnd);
      return 0;
    case WM_CANCELMODE:
      if (::GetCapture() != 0) ::ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent, as DefWindowProc does.
      if ((d.style & WS_CHILD) != 0) return ::SendMessage(::GetParent(m_hWnd), WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      d.text = text != nullptr ? CXStringT(text) : CXStringT();
      // Only top-level windows have a title for Qt to show; a child's text is just stored.
      if (d.widget && d.widget->isWindow()) d.widget->setWindowTitle(ToQ(d.text));
      return TRUE;
    }
    case WM_SETFONT:
      d.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam) != 0) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d.font);
    case WM_NCCALCSIZE: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return 0;
      const QMargins frame = FrameFor(d.style, d.exStyle);
      rect->left += frame.left();
      rect->top += frame.top();
      // Clamped so that a window smaller than its frame gets an empty client area: with a right
      // edge at 10, a left margin of 1 and a right margin of 17, 10 - 17 is -7 and the right edge
      // becomes 1, the same as the left.
      rect->right = std::max(rect->left, rect->right - frame.right());
      rect->bottom = std::max(rect->top, rect->bottom - frame.bottom());
      return 0;
    }
    case WM_SETREDRAW: d.redraw = wParam != 0; return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        // Sent as WM_CLOSE instead of destroying the window here, so that OnClose can ask the user
        // or refuse.
        case SC_CLOSE: ::SendMessage(m_hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SETCURSOR: {
      // The parent may set it for its children (TRUE ends the matter).
      if ((d.style & WS_CHILD) != 0) {
        // Each level asks its parent before acting, so the outermost parent decides first. A TRUE
        // from above stops the windows below from setting their class cursor over it.
        const HWND parent = ::GetParent(m_hWnd);
        if (parent != 0 && ::SendMessage(parent, WM_SETCURSOR, wParam, lParam) != 0) return TRUE;
      }
      const int hit = static_cast<int16_t>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        ::SetCursor(d.classCursor != nullptr ? d.classCursor : ::LoadCursor(nullptr, IDC_ARROW));
      } else if (hit != HTERROR) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
      }
      return FALSE;
    }
    case WM_RBUTTONUP: {
      // A right click asks for the context menu at the screen point.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(&p);
      ::SendMessage(m_hWnd, WM_CONTEXTMENU, m_hWnd, MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_KEYUP:
      // -1 in place of a position says the request came from the keyboard; OnContextMenu receives
      // it as the point (-1, -1) and has to choose a place itself.
      if (wParam == VK_APPS) ::SendMessage(m_hWnd, WM_CONTEXTMENU, m_hWnd, -1);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0) {
        ::SendMessage(m_hWnd, WM_CONTEXTMENU, m_hWnd, -1);
      }
      return 0;
    case WM_CONTEXTMENU:
      // Unhandled, it goes up to the parent, as DefWindowProc does.
      if ((d.style & WS_CHILD) != 0) return ::SendMessage(::GetParent(m_hWnd), WM_CONTEXTMENU, wParam, lParam);
      return 0;
    default: return 0;
  }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A control's notification goes back to the control first.
  if (lParam != 0) {
    // The control hears its own notification before the parent does. If it takes it, the parent's
    // command routing does not run.
    CWnd* child = FromHandle(static_cast<HWND>(lParam));
    LRESULT result = 0;
    if (child != nullptr && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &result)) return TRUE;
  }
  // Menus (0), accelerators (1) and a control's plain click (BN_CLICKED is 0) are commands.
  const UINT code = HIWORD(wParam);
  // Code 1 is an accelerator only with lParam 0; from a control the same 1 is one of its
  // notifications. Those, and other codes, are not commands and are answered FALSE, which sends
  // them on to DefWindowProc.
  if (code != 0 && !(code == 1 && lParam == 0)) return FALSE;
  return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr);
}

// The id comes from the record, not from wParam. FALSE means the control left `result` undecided,
// and WindowProc then falls back to the default.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return FALSE;
  CWnd* child = FromHandle(header->hwndFrom);
  return child != nullptr && child != this && child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL CWnd::OnCmdMsg(UINT id, int code, void* extra, bool probe) { return CCmdTarget::OnCmdMsg(id, code, extra, probe); }
// From here to OnVScroll each base handler ignores its arguments and calls Default, which takes
// the message from the dispatch stack. Called outside a message they therefore do nothing.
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
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT*) { Default(); }
void CWnd::OnMeasureItem(int, MEASUREITEMSTRUCT*) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Goes from the message's window upwards and stops at the first one that takes it. The walk ends
// at a window without WS_CHILD, so an owner is not offered the keys of its pop-up, and at a handle
// with no CWnd. A thread message with no window is not offered to anyone.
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

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
  if (m_hWnd == 0) return;
  WndData& d = *m_data;
  const QRect client(QPoint(0, 0), d.clientSize.expandedTo(QSize(0, 0)));
  // A RECT ends just outside its last pixel, a QRect on it, hence the - 1. From 10 to 20 covers
  // pixels 10 to 19, and reversed, from 20 to 10, normalized() brings it to the same pixels. The
  // result is then cut to the client area.
  const QRect area = rect == nullptr ? client
                                     : QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                                           .normalized() &
                                           client;
  if (area.isEmpty()) return;
  d.update |= area;
  // Stays set until the area is painted or fully validated: one request with erase is not undone
  // by a later one without it.
  d.erase = d.erase || erase != FALSE;
  // The update area is kept in client coordinates, Qt counts from the widget's corner, so the
  // offset of the client area is added here only.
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
  // The erase request belongs to the whole pending area, so it may go only when nothing of the
  // area is left.
  if (d.update.isEmpty()) d.erase = false;
}

int CWnd::GetUpdateRgn(CRgn* region, BOOL) {
  if (m_hWnd == 0 || region == nullptr) return ERROR;
  const QRegion& update = m_data->update;
  // Emptied first, since the pieces are added to whatever the caller's region holds. Each piece
  // gets + 1 on the right and bottom to return to edges outside the last pixel.
  region->SetRectRgn(0, 0, 0, 0);
  for (const QRect& rect : update) {
    CRgn piece;
    piece.CreateRectRgn(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    region->CombineRgn(region, &piece, RGN_OR);
  }
  if (update.isEmpty()) return NULLREGION;
  return update.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void CWnd::UpdateWindow() {
  // Paints at once by sending WM_PAINT, and only if something is pending; with redraw switched off
  // or the window hidden the area stays for later.
  if (m_hWnd != 0 && IsWindowVisible() && m_data->redraw && !m_data->update.isEmpty()) SendMessage(WM_PAINT);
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
  // Taken over before anybody is told, so that handlers asking GetCapture see the new owner.
  // Capturing again with the same window is no change and sends nothing.
  const HWND previous = g_capture.exchange(hwnd);
  if (previous == hwnd) return previous;
  if (QWidget* old = qtlayer::WidgetOf(previous)) old->releaseMouse();
  // Qt sends the mouse to the grabbing widget also outside it; a hidden widget cannot grab.
  if (widget->isVisible()) widget->grabMouse();
  if (previous != 0) {
    // Tracking loops of the old window are ended before its WM_CAPTURECHANGED handler runs, so the
    // loop already counts as over when the handler looks.
    qtlayer::CaptureLeft(previous);
    ::SendMessage(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  }
  return previous;
}

BOOL ReleaseCapture() {
  // Cleared first: a handler that calls ReleaseCapture again while hearing of the loss finds 0 and
  // returns without a second message.
  const HWND previous = g_capture.exchange(0);
  if (previous == 0) return TRUE;
  if (QWidget* old = qtlayer::WidgetOf(previous)) old->releaseMouse();
  qtlayer::CaptureLeft(previous);
  ::SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return g_capture; }

// The order is: record the new focus, tell the old window, move Qt's focus, tell the new window. 0
// takes the focus away without giving it to anyone. The return value is the previous window, or 0
// also when `hwnd` is not a live window.
HWND SetFocus(HWND hwnd) {
  QWidget* widget = qtlayer::WidgetOf(hwnd);
  if (hwnd != 0 && widget == nullptr) return 0;
  const HWND previous = g_focus.exchange(hwnd);
  if (previous == hwnd) return previous;
  if (previous != 0) ::SendMessage(previous, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
  if (hwnd == 0 || g_focus != hwnd) return previous;  // the kill-focus handler moved it on
  // Set only around setFocus, which makes Qt send focus events at once; through MovingFocus the
  // layer can tell them from the user's and avoid reporting the change twice.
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
  if (wnd == nullptr) return FALSE;
  return qtlayer::Track(wnd, track->dwFlags, track->dwHoverTime);
}

// ---------------------------------------------------------------- relations and fields

namespace {
// The layer's child windows of a widget, bottom of the stack first.
std::vector<CWnd*> ChildrenOf(const QWidget* widget) {
  std::vector<CWnd*> children;
  if (widget == nullptr) return children;
  for (QObject* object : widget->children()) {
    const auto* child = dynamic_cast<const WndWidget*>(object);
    // Leaves out owned pop-ups, which are Qt children too but windows of their own, plain Qt
    // widgets, and windows whose object or handle is already gone.
    if (child != nullptr && !child->isWindow() && child->Wnd() != nullptr && child->Wnd()->m_hWnd != 0) {
      children.push_back(child->Wnd());
    }
  }
  return children;
}
}  // namespace

CWnd* CWnd::GetWindow(UINT relation) const {
  if (m_hWnd == 0 || !m_data->widget) return nullptr;
  if (relation == GW_CHILD) {
    const std::vector<CWnd*> children = ChildrenOf(m_data->widget);
    return children.empty() ? nullptr : children.front();
  }
  if (relation == GW_OWNER) return (m_data->style & WS_CHILD) != 0 ? nullptr : GetParent();
  // Top-level windows are not linked to one another here: first and last are the window itself,
  // and there is no next or previous.
  if ((m_data->style & WS_CHILD) == 0) return relation == GW_HWNDFIRST || relation == GW_HWNDLAST ? const_cast<CWnd*>(this) : nullptr;
  const std::vector<CWnd*> siblings = ChildrenOf(m_data->widget->parentWidget());
  const auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 != siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT relation) {
  const CWnd* wnd = CWnd::FromHandle(hwnd);
  const CWnd* found = wnd != nullptr ? wnd->GetWindow(relation) : nullptr;
  return found != nullptr ? found->m_hWnd : 0;
}

namespace {
// Visits a child, then everything inside it, before the next sibling. FALSE from the callback
// passes up through all levels and ends the whole walk.
BOOL EnumInto(const QWidget* widget, const std::function<BOOL(HWND)>& proc) {
  for (CWnd* child : ChildrenOf(widget)) {
    const HWND hwnd = child->m_hWnd;
    if (!proc(hwnd)) return FALSE;
    if (!::IsWindow(hwnd)) continue;  // the callback destroyed it
    if (!EnumInto(qtlayer::WidgetOf(hwnd), proc)) return FALSE;
  }
  return TRUE;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& proc) {
  QWidget* widget = qtlayer::WidgetOf(parent);
  if (widget == nullptr || !proc) return FALSE;
  EnumInto(widget, proc);
  // TRUE even when the callback stopped the walk early; FALSE is kept for a bad window or an empty
  // callback.
  return TRUE;
}

CWnd* CWnd::SetParent(CWnd* parent) {
  if (m_hWnd == 0 || !m_data->widget) return nullptr;
  CWnd* old = GetParent();
  QWidget* parentWidget = parent != nullptr ? qtlayer::WidgetOf(parent->m_hWnd) : nullptr;
  if (parent != nullptr && parentWidget == nullptr) return nullptr;
  // The core's parent is changed first, because it can refuse; then nothing on the Qt side has
  // moved yet. Null is both the answer to a failure and that of a window that had no parent.
  if (!::SetCoreParent(m_hWnd, parent != nullptr ? parent->m_hWnd : 0)) return nullptr;
  WndWidget* widget = m_data->widget;
  const bool visible = (m_data->style & WS_VISIBLE) != 0;
  // The position stays the same numbers, now in the new parent's client coordinates.
  const QPoint at = widget->isWindow() ? widget->pos()
                                       : widget->pos() - [&] {
                                           const auto* p = dynamic_cast<const WndWidget*>(widget->parentWidget());
                                           return p != nullptr ? QPoint(p->Frame().left(), p->Frame().top()) : QPoint();
                                         }();
  // The widget's position includes the parent's frame, so the old frame was subtracted above and
  // the new one is added here: 11 under a border of 1 is 10, and becomes 12 under a border of 2.
  // Without a parent, or without WS_CHILD, the widget becomes a window of its own.
  if ((m_data->style & WS_CHILD) != 0 && parentWidget != nullptr) {
    widget->setParent(parentWidget);
    const auto* p = dynamic_cast<const WndWidget*>(parentWidget);
    widget->move(at + (p != nullptr ? QPoint(p->Frame().left(), p->Frame().top()) : QPoint()));
  } else {
    widget->setParent(parentWidget, widget->windowFlags() | Qt::Window);
    widget->move(at);
  }
  if (visible) widget->show();  // Qt hides a widget it moves to another parent
  return old;
}

HWND SetParent(HWND child, HWND parent) {
  CWnd* wnd = CWnd::FromHandle(child);
  if (wnd == nullptr) return 0;
  CWnd* old = wnd->SetParent(CWnd::FromHandle(parent));
  return old != nullptr ? old->m_hWnd : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (wnd == nullptr) return 0;
  const WndData& d = qtlayer::WndAccess::Of(*wnd);
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(d.style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(d.exStyle);
    case GWL_ID: return static_cast<LONG_PTR>(d.id);
    case GWLP_USERDATA: return d.userData;
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(::GetParent(hwnd));
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  if (wnd == nullptr) return 0;
  WndData& d = qtlayer::WndAccess::Of(*wnd);
  const LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      const DWORD style = static_cast<DWORD>(value);
      const DWORD keep = WS_VISIBLE | WS_DISABLED;
      // The visible and disabled bits keep their old values at first, so the comparisons below
      // still see a difference and let EnableWindow and ShowWindow do the work. If WS_VISIBLE is
      // set and the new style lacks it, the XOR finds the bit and the window is hidden; writing
      // the bit directly would leave the widget on screen.
      d.style = (style & ~keep) | (d.style & keep);
      if (((style ^ d.style) & WS_DISABLED) != 0) wnd->EnableWindow((style & WS_DISABLED) == 0);
      if (((style ^ d.style) & WS_VISIBLE) != 0) wnd->ShowWindow((style & WS_VISIBLE) != 0 ? SW_SHOWNA : SW_HIDE);
      break;
    }
    case GWL_EXSTYLE: qtlayer::SetExStyle(*wnd, static_cast<DWORD>(value)); break;
    case GWL_ID: d.id = static_cast<UINT>(value); break;
    case GWLP_USERDATA: d.userData = value; break;
    // Nothing is changed for a field that cannot be set, and 0 is also what a field that held 0
    // returns, so the answer alone does not show a failure.
    default: return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  // Styles and ids are widened through DWORD so that a style with WS_POPUP, negative as a LONG,
  // stays 0x80000000. User data keeps its sign.
  const LONG_PTR wide = index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_ID
                            ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                            : static_cast<LONG_PTR>(value);
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, wide));
}

// ---------------------------------------------------------------- layered windows, regions

void qtlayer::SetExStyle(CWnd& wnd, DWORD exStyle) {
  WndData& d = WndAccess::Of(wnd);
  // Read before the new style is stored. Turning the style on draws nothing differently yet; that
  // waits for SetLayeredWindowAttributes.
  const bool wasLayered = (d.exStyle & WS_EX_LAYERED) != 0;
  d.exStyle = exStyle;
  if (wasLayered && (exStyle & WS_EX_LAYERED) == 0) {
    // No longer layered: opaque again.
    d.layeredFlags = 0;
    d.alpha = 255;
    ApplyLayered(wnd);
  }
}

void qtlayer::ApplyLayered(CWnd& wnd) {
  WndData& d = WndAccess::Of(wnd);
  WndWidget* widget = d.widget;
  if (widget == nullptr) return;
  // A window is see-through with a key colour, or with an alpha other than 255; LWA_ALPHA with 255
  // is as opaque as no flag at all.
  const bool see = (d.layeredFlags & LWA_COLORKEY) != 0 || ((d.layeredFlags & LWA_ALPHA) != 0 && d.alpha != 255);
  if (widget->isWindow()) {
    // Qt takes opacity from 0 to 1, so an alpha of 128 becomes 128 / 255, about 0.5. This works
    // for whole windows only, which is why a child goes the other way.
    widget->setWindowOpacity((d.layeredFlags & LWA_ALPHA) != 0 ? d.alpha / 255.0 : 1.0);
    widget->setAttribute(Qt::WA_TranslucentBackground, (d.layeredFlags & LWA_COLORKEY) != 0);
  } else {
    // A child that lets its parent show through: Qt paints the parent below it first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent, !see);
  }
  widget->update();
}

BOOL CWnd::SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags) {
  if (m_hWnd == 0 || (m_data->exStyle & WS_EX_LAYERED) == 0) return FALSE;
  // A COLORREF has its colour in the low three bytes; the top byte is dropped so that later
  // comparisons are of colours alone.
  m_data->colorKey = key & 0xFFFFFF;
  m_data->alpha = alpha;
  m_data->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY);
  qtlayer::ApplyLayered(*this);
  return TRUE;
}

BOOL CWnd::GetLayeredWindowAttributes(COLORREF* key, BYTE* alpha, DWORD* flags) const {
  if (m_hWnd == 0 || (m_data->exStyle & WS_EX_LAYERED) == 0) return FALSE;
  if (key != nullptr) *key = m_data->colorKey;
  if (alpha != nullptr) *alpha = m_data->alpha;
  if (flags != nullptr) *flags = m_data->layeredFlags;
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr && wnd->SetLayeredWindowAttributes(key, alpha, flags);
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
  if (m_hWnd == 0 || !m_data->widget) return 0;
  std::optional<QRegion> shape;
  if (region != nullptr) {
    // The shape is copied out before the handle is deleted. If the handle is not a region the
    // function returns 0 without deleting it, and the caller still owns it. A null region removes
    // the shape.
    const qtlayer::GdiPtr data = qtlayer::Lookup(region);
    if (!data || data->kind != qtlayer::GdiKind::Region) return 0;
    shape = data->region;
    // The window owns the region from now on and deletes it, as in Win32.
    ::DeleteObject(region);
  }
  m_data->windowRegion = shape;
  if (shape) {
    m_data->widget->setMask(*shape);
  } else {
    m_data->widget->clearMask();
  }
  if (redraw) m_data->widget->update();
  return 1;
}

// Writes into a region the caller has already created and returns its complexity; ERROR means the
// window has no shape of its own or the handle is not a region.
int CWnd::GetWindowRgn(HRGN region) const {
  if (m_hWnd == 0 || !m_data->windowRegion) return ERROR;
  const qtlayer::GdiPtr data = qtlayer::Lookup(region);
  if (!data || data->kind != qtlayer::GdiKind::Region) return ERROR;
  data->region = *m_data->windowRegion;
  if (data->region.isEmpty()) return NULLREGION;
  return data->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd != nullptr ? wnd->SetWindowRgn(region, redraw) : 0;
}

// ---------------------------------------------------------------- activation

HWND GetActiveWindow() { return g_active; }

namespace {
// The windows of this thread that are not child windows (pop-ups included), in handle
// order: as in Win32, each hears when the application gains or loses activation.
std::vector<HWND> TopLevelWindowsOfThisThread() {
  std::vector<HWND> windows;
  const DWORD thread = GetCurrentThreadId();
  {
    // Held only while collecting. The messages are sent after it is released, because handlers
    // call FromHandle, which locks the same mutex and would wait for ever.
    std::lock_guard lock(g_mapMutex);
    for (const auto& [hwnd, wnd] : g_windows) {
      if (wnd != nullptr && (wnd->GetStyle() & WS_CHILD) == 0 && GetWindowThreadId(hwnd) == thread) {
        windows.push_back(hwnd);
      }
    }
  }
  // The map has no order of its own; sorting makes the order of the messages the same from one run
  // to the next.
  std::sort(windows.begin(), windows.end());
  return windows;
}

void SendActivateApp(bool active) {
  const DWORD thread = GetCurrentThreadId();
  for (HWND window : TopLevelWindowsOfThisThread()) {
    // The handles are a snapshot, and an earlier window's handler may have destroyed a later one.
    if (::IsWindow(window)) ::SendMessage(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, thread);
  }
}

// Makes a window the active one and tells both; `fromQt` when Qt reported it, so that Qt
// is not asked again (its activation events arrive later than the requests).
HWND Activate(HWND hwnd, bool fromQt) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  // Activation belongs to top-level windows, so asking for a child activates the window it sits
  // in. An unknown handle or 0 means that no window is to be active.
  if (wnd != nullptr) wnd = wnd->GetTopLevelParent();
  const HWND target = wnd != nullptr ? wnd->m_hWnd : 0;
  const HWND previous = g_active;
  if (target == previous) return previous;
  // Set before the messages, so a handler can ask for the active window or activate another. The
  // test of g_active further down notices the latter and leaves the newer choice alone.
  g_active = target;
  if (previous != 0 && ::IsWindow(previous)) {
    ::SendMessage(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), static_cast<LPARAM>(target));
    // Going from none to one or back is a change for the whole application. On loss the window
    // hears WM_ACTIVATE before WM_ACTIVATEAPP, on gain after it.
    if (target == 0) SendActivateApp(false);
  }
  if (target != 0 && g_active == target) {
    if (previous == 0) SendActivateApp(true);
    ::SendMessage(target, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), static_cast<LPARAM>(previous));
    QWidget* widget = qtlayer::WidgetOf(target);
    if (!fromQt && widget != nullptr && widget->isVisible()) widget->activateWindow();
  }
  return previous;
}
}  // namespace

HWND SetActiveWindow(HWND hwnd) { return Activate(hwnd, false); }

void qtlayer::NoteActivation(CWnd* wnd, bool active) {
  if (wnd == nullptr || wnd->m_hWnd == 0) return;
  if (active) {
    // Qt's report of an activation that the layer asked for itself finds g_active already set and
    // is ignored.
    if (g_active != wnd->m_hWnd) Activate(wnd->m_hWnd, true);
  } else if (g_active == wnd->m_hWnd && WndOfWidget(QApplication::activeWindow()) == nullptr) {
    Activate(0, true);  // the application lost activation
  }
}

// ---------------------------------------------------------------- cursors and key state

struct HCURSOR__ {
  // Completes the type that WinUser.h only declares: an HCURSOR is a pointer to such a record,
  // which SetCursor reads the Qt shape from.
  UINT id;
  Qt::CursorShape shape;
};

namespace {
// The handles LoadCursor gives out point into this table, so they stay valid for the whole run,
// need no release and can be compared: the same id gives the same pointer.
HCURSOR__ g_cursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},      {IDC_IBEAM, Qt::IBeamCursor},         {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},      {IDC_UPARROW, Qt::UpArrowCursor},     {IDC_SIZENWSE, Qt::SizeFDiagCursor},
    {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},    {IDC_SIZENS, Qt::SizeVerCursor},
    {IDC_SIZEALL, Qt::SizeAllCursor},  {IDC_NO, Qt::ForbiddenCursor},        {IDC_HAND, Qt::PointingHandCursor},
    {IDC_APPSTARTING, Qt::BusyCursor}, {IDC_HELP, Qt::WhatsThisCursor},
};
HCURSOR g_cursor = nullptr;
// The window whose WM_SETCURSOR is being handled: where SetCursor shows its cursor.
HWND g_cursorWindow = 0;

Qt::KeyboardModifiers g_modifiers;
// Filled and emptied by NoteKey. Shift, Ctrl and Alt are not looked up here but in g_modifiers.
std::vector<UINT> g_keysDown;
}  // namespace

HCURSOR LoadCursor(void* module, UINT id) {
  if (module != nullptr) return nullptr;
  for (HCURSOR__& cursor : g_cursors) {
    if (cursor.id == id) return &cursor;
  }
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  // Remembered even when there is no widget to show it on, as when it is called outside a cursor
  // message with no capture. Null is a valid cursor and means a hidden pointer.
  const HCURSOR previous = std::exchange(g_cursor, cursor);
  // Qt keeps a cursor per widget; the top-level widget under the mouse shows it.
  QWidget* widget = qtlayer::WidgetOf(g_cursorWindow != 0 ? g_cursorWindow : ::GetCapture());
  if (widget != nullptr) {
    if (cursor == nullptr) {
      widget->setCursor(Qt::BlankCursor);
    } else {
      widget->setCursor(cursor->shape);
    }
  }
  return previous;
}

HCURSOR GetCursor() { return g_cursor; }

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  const QPoint p = QCursor::pos();
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

void qtlayer::SendSetCursor(CWnd* wnd, int hitTest, UINT mouseMessage) {
  // While a window holds the capture nobody is asked for a cursor, as in Win32; the capturing
  // window sets its own, which SetCursor then shows on its widget.
  if (wnd == nullptr || wnd->m_hWnd == 0 || ::GetCapture() != 0) return;
  // Stays on the window under the mouse while the question climbs to its parents, so a cursor set
  // by a parent's handler still appears on the child. The outer value is restored for a cursor
  // message sent from within another.
  const HWND outer = std::exchange(g_cursorWindow, wnd->m_hWnd);
  ::SendMessage(wnd->m_hWnd, WM_SETCURSOR, wnd->m_hWnd, MAKELPARAM(hitTest, mouseMessage));
  g_cursorWindow = outer;
}

void qtlayer::NoteKey(UINT vk, bool down, Qt::KeyboardModifiers modifiers) {
  g_modifiers = modifiers;
  // A key is held at most once in the list: auto-repeat reports it down many times, and the single
  // release must be enough to take it out.
  const auto it = std::find(g_keysDown.begin(), g_keysDown.end(), vk);
  if (down && it == g_keysDown.end()) g_keysDown.push_back(vk);
  if (!down && it != g_keysDown.end()) g_keysDown.erase(it);
}

void qtlayer::NoteModifiers(Qt::KeyboardModifiers modifiers) { g_modifiers = modifiers; }

// The high bit says the key is down, so the short is 0x8000, which is negative, or 0. Test it with
// & 0x8000 or < 0. The state is the one last noted from Qt's events, not read from the keyboard at
// the time of the call.
short GetKeyState(int vk) {
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = (g_modifiers & Qt::ShiftModifier) != 0; break;
    case VK_CONTROL: down = (g_modifiers & Qt::ControlModifier) != 0; break;
    case VK_MENU: down = (g_modifiers & Qt::AltModifier) != 0; break;
    default: down = std::find(g_keysDown.begin(), g_keysDown.end(), static_cast<UINT>(vk)) != g_keysDown.end(); break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}
