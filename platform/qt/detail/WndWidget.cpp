/*
 * Turns Qt events on a widget into Win32-style messages for its CWnd and paints the window's
 * backing image with its frame and scroll bars. Mouse events are offered to the non-client bars
 * first; the rest become client messages for the capture holder or the window under the mouse.
 * Mouse, wheel, key and committed text pass through DeliverInput, where a tracking loop or
 * PreTranslateMessage can take them before the window procedure. Hover and leave tracking lives in
 * WndData, shared by NoteMouseOver, NoteMouseLeft, Track and the widget's hover timer. A handler
 * may destroy the window, which is why handles are tested again between steps.
 */
#include "platform/qt/detail/WndWidget.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/KeyMap.h"
#include "platform/qt/detail/WindowInternals.h"

namespace qtlayer {
namespace {

thread_local int t_eventDepth = 0;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The window a mouse event belongs to, the Win32 way: the capture holder, else the window
// under the mouse (Qt keeps sending a dragged mouse to the widget it was pressed in).
CWnd* MouseTarget(const WndWidget& widget, const QMouseEvent& event) {
  if (const HWND capture = ::GetCapture(); capture != 0) return CWnd::FromHandle(capture);
  if (widget.rect().contains(event.position().toPoint())) return widget.Wnd();
  return WndOfWidget(QApplication::widgetAt(event.globalPosition().toPoint()));
}

QPoint ClientPoint(const CWnd& wnd, QPoint global) {
  POINT p{global.x(), global.y()};
  wnd.ScreenToClient(&p);
  return QPoint(p.x, p.y);
}

}  // namespace

// For a release Qt has already taken the released button out of the set, as WM_LBUTTONUP expects.
// Left with Shift gives 1 + 4 = 5.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT flags = 0;
  if ((buttons & Qt::LeftButton) != 0) flags |= MK_LBUTTON;
  if ((buttons & Qt::RightButton) != 0) flags |= MK_RBUTTON;
  if ((buttons & Qt::MiddleButton) != 0) flags |= MK_MBUTTON;
  if ((modifiers & Qt::ShiftModifier) != 0) flags |= MK_SHIFT;
  if ((modifiers & Qt::ControlModifier) != 0) flags |= MK_CONTROL;
  return flags;
}

// False also when the window is gone, so a caller with more to send can stop. SendMessage runs the
// window procedure before this returns; its result is dropped.
bool DeliverInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{hwnd, message, wParam, lParam, GetTickCount()};
  if (TrackInput(msg)) return false;  // a tracking loop took it
  if (!::IsWindow(msg.hwnd)) return false;
  // The walk may edit msg, and the send below uses the edited fields rather than the parameters.
  if (CWnd::WalkPreTranslateTree(&msg)) return false;
  ::SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  return true;
}

void NoteMouseOver(CWnd* wnd, QPoint client) {
  if (wnd == nullptr || wnd->m_hWnd == 0) return;
  WndData& d = WndAccess::Of(*wnd);
  d.mouseInside = true;
  d.lastMouse = client;
  // The hover time starts again whenever the mouse leaves the hover square.
  if ((d.trackFlags & TME_HOVER) != 0 && (std::abs(client.x() - d.hoverAnchor.x()) > kHoverRectSize / 2 ||
                                          std::abs(client.y() - d.hoverAnchor.y()) > kHoverRectSize / 2)) {
    // Moves inside the square leave the timer running, so a small jitter still counts as hovering.
    d.hoverAnchor = client;
    if (d.widget) d.widget->HoverTimer().start(static_cast<int>(d.hoverMs));
  }
}

void NoteMouseLeft(CWnd* wnd) {
  if (wnd == nullptr || wnd->m_hWnd == 0) return;
  WndData& d = WndAccess::Of(*wnd);
  d.mouseInside = false;
  // A hover asked for without TME_LEAVE stays set here; its timer may still fire, but posts
  // nothing unless the mouse is back inside by then.
  if ((d.trackFlags & TME_LEAVE) == 0) return;
  d.trackFlags = 0;  // WM_MOUSELEAVE ends every kind of tracking
  if (d.widget) d.widget->HoverTimer().stop();
  ::PostMessage(wnd->m_hWnd, WM_MOUSELEAVE, 0, 0);
}

// TME_CANCEL clears just the kinds named with it: cancelling TME_LEAVE leaves a running hover
// alone. Without it the kinds are added to those already set.
BOOL Track(CWnd* wnd, DWORD flags, DWORD hoverTime) {
  WndData& d = WndAccess::Of(*wnd);
  const DWORD kinds = flags & (TME_HOVER | TME_LEAVE);
  if ((flags & TME_CANCEL) != 0) {
    d.trackFlags &= ~kinds;
    if ((kinds & TME_HOVER) != 0 && d.widget) d.widget->HoverTimer().stop();
    return TRUE;
  }
  if ((kinds & TME_LEAVE) != 0) {
    if (d.mouseInside) {
      d.trackFlags |= TME_LEAVE;
    } else {
      ::PostMessage(wnd->m_hWnd, WM_MOUSELEAVE, 0, 0);  // the mouse is not over it now
    }
  }
  if ((kinds & TME_HOVER) != 0) {
    d.trackFlags |= TME_HOVER;
    d.hoverMs = hoverTime == HOVER_DEFAULT ? kDefaultHoverTimeMs : hoverTime;
    d.hoverAnchor = d.lastMouse;
    if (d.widget) d.widget->HoverTimer().start(static_cast<int>(d.hoverMs));
  }
  return TRUE;
}

// ---------------------------------------------------------------- WndWidget

WndWidget::WndWidget(CWnd* wnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_wnd(wnd) {
  // Without this Qt reports moves only while a button is down, and hover tracking and cursor
  // changes would miss the others.
  setMouseTracking(true);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
  setFocusPolicy(Qt::NoFocus);  // focus moves only through SetFocus, as in Win32
  m_hoverTimer.setSingleShot(true);
  m_hoverTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
    if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return;
    WndData& d = WndAccess::Of(*m_wnd);
    if ((d.trackFlags & TME_HOVER) == 0 || !d.mouseInside) return;
    // One hover per request: the flag goes with the message, and the window must ask for tracking
    // again to get the next.
    d.trackFlags &= ~TME_HOVER;
    ::PostMessage(m_wnd->m_hWnd, WM_MOUSEHOVER,
                  MouseKeyFlags(QApplication::mouseButtons(), QApplication::keyboardModifiers()),
                  MAKELPARAM(d.lastMouse.x(), d.lastMouse.y()));
  });
}

WndWidget::~WndWidget() = default;

int WndWidget::EventDepth() { return t_eventDepth; }

void WndWidget::SetFrame(const QMargins& frame) { m_frame = frame; }

bool WndWidget::event(QEvent* event) {
  ++t_eventDepth;
  // A guard rather than a plain decrement, so the count also drops when a handler throws; it
  // covers QWidget::event below, which calls the handlers such as paintEvent.
  struct Leave {
    ~Leave() { --t_eventDepth; }
  } leave;
  switch (event->type()) {
    case QEvent::WindowActivate: NoteActivation(m_wnd, true); break;
    case QEvent::WindowDeactivate: NoteActivation(m_wnd, false); break;
    case QEvent::Move:
      if (m_wnd != nullptr && m_wnd->m_hWnd != 0 && isWindow()) NoteMoved(*m_wnd);
      break;
    // Sent when the widget stops (or starts) being visible, by its own hiding or showing or
    // by a window it lies in.
    case QEvent::Hide: ReleaseHiddenSurface(m_wnd); break;
    case QEvent::Show: RestoreShownSurface(m_wnd); break;
    default: break;
  }
  return QWidget::event(event);
}

// Tab and Shift+Tab are keys like any other: they reach the window as WM_KEYDOWN.
bool WndWidget::focusNextPrevChild(bool) { return false; }

// Works in two steps: WM_PAINT lets the window bring its backing image up to date, then the image
// is copied to the widget. With redraw off or an empty update region the image is shown as it
// stands.
void WndWidget::paintEvent(QPaintEvent* event) {
  if (m_wnd != nullptr && m_wnd->m_hWnd != 0 && WndAccess::Of(*m_wnd).redraw &&
      !WndAccess::Of(*m_wnd).update.isEmpty()) {
    // What the window draws inside this event's region shows below, in this paint.
    const std::shared_ptr<WindowSurface> surface = WndAccess::Of(*m_wnd).surface;
    // The region is shifted from widget to client coordinates: with a client offset of (2, 2),
    // widget point (10, 10) becomes (8, 8). The previous value is put back afterwards because
    // paints can nest, and the local shared_ptr keeps the surface alive if the WM_PAINT handler
    // destroys the window.
    std::optional<QRegion> outer = std::exchange(surface->showing, event->region().translated(-surface->clientOffset));
    ::SendMessage(m_wnd->m_hWnd, WM_PAINT, 0, 0);
    surface->showing = std::move(outer);
  }
  QPainter painter(this);
  painter.setClipRegion(event->region());
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return;
  const WndData& d = WndAccess::Of(*m_wnd);
  // A layered window: its constant alpha, and its colour-key pixels left out.
  if ((d.layeredFlags & LWA_ALPHA) != 0 && !isWindow()) painter.setOpacity(d.alpha / 255.0);
  if ((d.layeredFlags & LWA_COLORKEY) != 0) {
    QImage keyed = d.surface->image.convertToFormat(QImage::Format_ARGB32);
    // COLORREF keeps red in the low byte and QRgb keeps it in bits 16 to 23, so the key is
    // rebuilt: RGB(255, 0, 0) is 0x0000FF and becomes 0xFFFF0000.
    const QRgb key = qRgb(GetRValue(d.colorKey), GetGValue(d.colorKey), GetBValue(d.colorKey));
    for (int y = 0; y < keyed.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
      for (int x = 0; x < keyed.width(); ++x) {
        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
      }
    }
    // A top-level widget must have its pixels replaced, alpha included, for the holes to open; in
    // a child, blending leaves what is already there showing through them.
    if (isWindow()) painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(m_frame.left(), m_frame.top()), keyed);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    painter.drawImage(QPoint(m_frame.left(), m_frame.top()), d.surface->image);
  }
  if (m_frame.isNull()) return;
  // The standard scroll bars, and the size box where both meet.
  const QRect vbar = NonClientBar(*m_wnd, SB_VERT);
  const QRect hbar = NonClientBar(*m_wnd, SB_HORZ);
  const bool enabled = (d.style & WS_DISABLED) == 0;
  const auto pressed = [&](bool vertical) {
    return d.barMouse && d.barMouse->Vertical() == vertical ? d.barMouse->Pressed() : BarPart::None;
  };
  if (!vbar.isEmpty()) PaintBar(painter, vbar, true, d.scroll[SB_VERT], enabled, pressed(true));
  if (!hbar.isEmpty()) PaintBar(painter, hbar, false, d.scroll[SB_HORZ], enabled, pressed(false));
  if (!vbar.isEmpty() && !hbar.isEmpty()) {
    painter.fillRect(QRect(vbar.left(), hbar.top(), vbar.width(), hbar.height()), ToQColor(GetSysColor(COLOR_BTNFACE)));
  }
  // The non-client frame: a border, a sunken client edge, a static edge, outside in.
  QRect r = rect();
  // The top and left lines stop one pixel short, so the second colour owns the top-right and
  // bottom-left corners. Shrinking r afterwards puts the next edge inside this one.
  const auto edge = [&](COLORREF topLeft, COLORREF bottomRight) {
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), ToQColor(topLeft));
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), ToQColor(topLeft));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToQColor(bottomRight));
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ToQColor(bottomRight));
    r.adjust(1, 1, -1, -1);
  };
  if ((d.style & WS_BORDER) != 0) edge(RGB(100, 100, 100), RGB(100, 100, 100));
  if ((d.exStyle & WS_EX_CLIENTEDGE) != 0) {
    edge(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    edge(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  if ((d.exStyle & WS_EX_STATICEDGE) != 0) edge(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void WndWidget::resizeEvent(QResizeEvent*) {
  if (m_wnd == nullptr) return;
  ApplyWidgetSize(m_wnd, isMaximized() ? SIZE_MAXIMIZED : (isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED));
}

// True keeps the event from becoming a client message. An active bar comes first, then a capture
// holder, which gets the mouse even over a bar, and only then the bar under the point.
bool WndWidget::NonClientMouse(QMouseEvent* event, QEvent::Type type) {
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return false;
  WndData& d = WndAccess::Of(*m_wnd);
  const QPoint p = event->position().toPoint();
  if (d.barMouse && d.barMouse->Active()) {
    // A bar holds the mouse from press to release.
    if (type == QEvent::MouseMove) {
      d.barMouse->Move(p);
    } else if (type == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
      d.barMouse->Release(p);
    }
    update();
    return true;
  }
  if (::GetCapture() != 0) return false;
  int bar = -1;
  if (NonClientBar(*m_wnd, SB_VERT).contains(p)) bar = SB_VERT;
  if (NonClientBar(*m_wnd, SB_HORZ).contains(p)) bar = SB_HORZ;
  if (bar < 0) return false;
  if (type == QEvent::MouseMove) {
    NoteModifiers(event->modifiers());
    SendSetCursor(m_wnd, bar == SB_VERT ? HTVSCROLL : HTHSCROLL, WM_MOUSEMOVE);
    return true;
  }
  // A double click counts as a press, so quick clicks on an arrow each scroll. Other buttons and
  // stray releases are swallowed.
  if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || event->button() != Qt::LeftButton) {
    return true;
  }
  const HWND hwnd = m_wnd->m_hWnd;
  CWnd* wnd = m_wnd;
  const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  // The callbacks hold the handle, not this widget, and look the window up on each call, so they
  // find nothing once it is destroyed. The position fills the high word of wParam and keeps 16
  // bits: 70000 arrives as 4464, while ScrollState holds the full value.
  d.barMouse = std::make_unique<BarMouse>(
      [hwnd, message](UINT code, int pos) { ::SendMessage(hwnd, message, MAKEWPARAM(code, pos), 0); },
      [hwnd, bar]() -> ScrollState* {
        CWnd* w = CWnd::FromHandle(hwnd);
        return w != nullptr ? &WndAccess::Of(*w).scroll[bar] : nullptr;
      },
      [hwnd, bar] {
        CWnd* w = CWnd::FromHandle(hwnd);
        return w != nullptr ? NonClientBar(*w, bar) : QRect();
      },
      bar == SB_VERT);
  d.barMouse->Press(p, wnd->IsWindowEnabled() != FALSE);
  if (::IsWindow(hwnd)) update();
  return true;
}

void WndWidget::MouseMessage(QMouseEvent* event, UINT message) {
  // An ignored mouse event would go on to the parent widget and be reported twice.
  event->accept();
  if (m_wnd == nullptr) return;
  NoteModifiers(event->modifiers());
  CWnd* target = MouseTarget(*this, *event);
  if (target == nullptr || target->m_hWnd == 0) return;
  const QPoint client = ClientPoint(*target, event->globalPosition().toPoint());
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
    SendSetCursor(target, HTCLIENT, message);
    if (target->m_hWnd == 0) return;
  }
  // A class without CS_DBLCLKS sees a second press, not a double click.
  if ((message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK) &&
      (WndAccess::Of(*target).classStyle & CS_DBLCLKS) == 0) {
    // Each double-click code lies two above its button-down code: WM_LBUTTONDBLCLK 0x0203 becomes
    // WM_LBUTTONDOWN 0x0201.
    message -= 2;
  }
  const HWND hwnd = target->m_hWnd;
  // Done before delivery, so a handler that asks for tracking finds mouseInside and lastMouse
  // current.
  NoteMouseOver(target, client);
  DeliverInput(hwnd, message, MouseKeyFlags(event->buttons(), event->modifiers()),
               MAKELPARAM(client.x(), client.y()));
}

namespace {
UINT ButtonMessage(Qt::MouseButton button, UINT left, UINT right, UINT middle) {
  switch (button) {
    case Qt::LeftButton: return left;
    case Qt::RightButton: return right;
    case Qt::MiddleButton: return middle;
    default: return 0;
  }
}
}  // namespace

void WndWidget::mousePressEvent(QMouseEvent* event) {
  if (NonClientMouse(event, QEvent::MouseButtonPress)) return;
  if (const UINT message = ButtonMessage(event->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN)) {
    MouseMessage(event, message);
  }
}

void WndWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (NonClientMouse(event, QEvent::MouseButtonRelease)) return;
  if (const UINT message = ButtonMessage(event->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP)) {
    MouseMessage(event, message);
  }
}

void WndWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (NonClientMouse(event, QEvent::MouseButtonDblClick)) return;
  if (const UINT message = ButtonMessage(event->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK)) {
    MouseMessage(event, message);
  }
}

void WndWidget::mouseMoveEvent(QMouseEvent* event) {
  if (NonClientMouse(event, QEvent::MouseMove)) return;
  MouseMessage(event, WM_MOUSEMOVE);
}

// The wheel goes to this widget's window without regard to capture, and its point stays in screen
// coordinates, as WM_MOUSEWHEEL carries it.
void WndWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return;
  // Qt's angle delta is in eighths of a degree: 120 per notch, as Windows counts.
  const int delta = std::clamp(event->angleDelta().y(), -32768, 32767);
  if (delta == 0) return;
  const QPoint global = event->globalPosition().toPoint();
  DeliverInput(m_wnd->m_hWnd, WM_MOUSEWHEEL,
               MAKEWPARAM(static_cast<int>(MouseKeyFlags(event->buttons(), event->modifiers())), delta),
               MAKELPARAM(global.x(), global.y()));
}

// One Qt key event can become a key message and then one character message per UTF-16 unit of its
// text, so a character outside the basic plane arrives as two.
void WndWidget::KeyMessage(QKeyEvent* event, bool down) {
  event->accept();
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return;
  const HWND hwnd = m_wnd->m_hWnd;
  const UINT vk = VirtualKeyOf(*event);
  // Recorded before delivery so that GetKeyState in a handler already sees this key.
  NoteKey(vk, down, event->modifiers());
  const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
  const bool system = alt || vk == VK_MENU || vk == VK_F1 + 9;  // Alt combinations and F10
  const LPARAM lParam = KeyMessageLParam(*event, down);
  if (vk != 0) {
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // A key that PreTranslateMessage took makes no character either.
    if (!DeliverInput(hwnd, message, vk, lParam)) return;
  }
  if (!down) return;
  const QString text = event->text();
  for (const QChar c : text) {
    if (c.unicode() == 0x7F && event->key() == Qt::Key_Delete) continue;  // Delete types nothing
    // The key message or an earlier character may have closed the window.
    if (!::IsWindow(hwnd)) return;
    DeliverInput(hwnd, alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), lParam);
  }
}

void WndWidget::keyPressEvent(QKeyEvent* event) { KeyMessage(event, true); }
void WndWidget::keyReleaseEvent(QKeyEvent* event) { KeyMessage(event, false); }

void WndWidget::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0) return;
  const HWND hwnd = m_wnd->m_hWnd;
  // Committed text arrives as characters, one WM_CHAR per UTF-16 unit as a Unicode window
  // gets them; the composition itself stays with the input method.
  for (const QChar c : event->commitString()) {
    if (!::IsWindow(hwnd)) return;
    DeliverInput(hwnd, WM_CHAR, c.unicode(), 1);
  }
}

QVariant WndWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(query);
}

void WndWidget::focusInEvent(QFocusEvent*) {
  // Qt can move the focus by itself, for example on activation; this passes it on to SetFocus.
  // MovingFocus keeps a move started by the layer from coming back here.
  if (m_wnd != nullptr && m_wnd->m_hWnd != 0 && !MovingFocus() && ::GetFocus() != m_wnd->m_hWnd) {
    ::SetFocus(m_wnd->m_hWnd);
  }
}

void WndWidget::focusOutEvent(QFocusEvent*) {
  // Nothing is done unless this window still holds the Win32 focus; when another window of the
  // layer takes over, its own focusInEvent reports it.
  if (m_wnd == nullptr || m_wnd->m_hWnd == 0 || MovingFocus() || ::GetFocus() != m_wnd->m_hWnd) return;
  // Focus that went to nothing of this layer (another application, no window) leaves no
  // focus window behind, as when a Windows application is deactivated.
  if (WndOfWidget(QApplication::focusWidget()) == nullptr) ::SetFocus(0);
}

void WndWidget::leaveEvent(QEvent*) { NoteMouseLeft(m_wnd); }

void WndWidget::closeEvent(QCloseEvent* event) {
  // The close box asks through the system command; WM_CLOSE decides (the default
  // destroys the window).
  event->ignore();
  if (m_wnd != nullptr && m_wnd->m_hWnd != 0) ::SendMessage(m_wnd->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace qtlayer
