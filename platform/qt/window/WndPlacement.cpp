// CWnd's attributes (styles and the frame they make, id, parent, text, font) and geometry
// (client and screen coordinates, placement, showing, enabling, and a modal box's owner).
// Apart from Wnd.cpp so that each reads at once.
#include "platform/qt/window/Wnd.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/qt/window/WndInternals.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

using qtlayer::WndData;
using qtlayer::WndWidget;

namespace {

using qtlayer::wnddetail::ActivationHeir;
using qtlayer::wnddetail::FlagsFor;
using qtlayer::wnddetail::g_active;

// Whether a window manager places the top-level windows. On X11 a manager that maximises
// announces itself on the root window (_NET_SUPPORTING_WM_CHECK); the other platforms
// (offscreen, Wayland) maximise windows themselves.
bool WindowManagerPlaces() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return true;
  static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kCheck - 1, kCheck), nullptr);
  const xcb_atom_t check = atom != nullptr ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(atom);
  if (check == XCB_ATOM_NONE) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return true;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool present = property != nullptr && xcb_get_property_value_length(property) > 0;
  free(property);
  return present;
}

}  // namespace

// ---------------------------------------------------------------- attributes

DWORD CWnd::GetStyle() const { return m_hWnd != 0 ? m_data->style : 0; }
DWORD CWnd::GetExStyle() const { return m_hWnd != 0 ? m_data->exStyle : 0; }

namespace {
// Applies a new client size: the backing image keeps what it showed, and what must be
// repainted follows the class styles (all of it with CS_HREDRAW/CS_VREDRAW on that axis).
void ResizeClient(CWnd& wnd, WndData& d, QSize client, UINT type) {
  client = client.expandedTo(QSize(0, 0));
  const QSize old = d.clientSize;
  if (old == client) return;
  if (d.surface->released) {
    // Hidden without pixels: the image is made at the size it has when the window shows.
    d.clientSize = client;
    wnd.SendMessage(WM_SIZE, type, MAKELPARAM(client.width(), client.height()));
    return;
  }
  QImage image(client, QImage::Format_RGB32);
  image.fill(Qt::black);
  // An empty client (a window sized to nothing) has no pixels to keep.
  if (!d.surface->image.isNull() && !image.isNull()) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, d.surface->image);
  }
  qtlayer::ReleasePainter(&d.surface->image);  // a DC's open painter must not outlive its image
  d.surface->image = std::move(image);
  d.clientSize = client;
  const bool redrawAll = (old.width() != client.width() && (d.classStyle & CS_HREDRAW) != 0) ||
                         (old.height() != client.height() && (d.classStyle & CS_VREDRAW) != 0);
  QRegion exposed(QRect(QPoint(0, 0), client));
  if (!redrawAll) exposed -= QRect(QPoint(0, 0), old.expandedTo(QSize(0, 0)));
  if (!exposed.isEmpty()) {
    d.update |= exposed;
    d.erase = true;
    if (d.widget) d.widget->update(exposed.translated(d.surface->clientOffset));
  }
  wnd.SendMessage(WM_SIZE, type, MAKELPARAM(client.width(), client.height()));
}
}  // namespace

MINMAXINFO qtlayer::MinMaxInfo(CWnd& wnd) {
  MINMAXINFO info;
  QSize screen(1 << 14, 1 << 14);
  const WndData& d = WndAccess::Of(wnd);
  if (d.widget && d.widget->screen() != nullptr) screen = d.widget->screen()->availableGeometry().size();
  info.ptMaxSize = POINT{screen.width(), screen.height()};
  info.ptMinTrackSize = POINT{0, 0};
  info.ptMaxTrackSize = POINT{1 << 14, 1 << 14};
  wnd.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

void qtlayer::NoteMoved(CWnd& wnd) {
  WndData& d = WndAccess::Of(wnd);
  if (wnd.m_hWnd == 0 || !d.widget) return;
  POINT origin{0, 0};
  wnd.ClientToScreen(&origin);
  if ((d.style & WS_CHILD) != 0) {
    if (CWnd* parent = wnd.GetParent()) parent->ScreenToClient(&origin);
  }
  const QPoint at(origin.x, origin.y);
  if (at == d.position) return;
  d.position = at;
  wnd.SendMessage(WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
}

void qtlayer::ApplyWidgetSize(CWnd* wnd, UINT type) {
  if (wnd == nullptr || wnd->m_hWnd == 0 || !WndAccess::Of(*wnd).widget) return;
  WndData& d = WndAccess::Of(*wnd);
  ResizeClient(*wnd, d, d.widget->size().shrunkBy(d.widget->Frame()), type);
}

void qtlayer::ReleaseHiddenSurface(CWnd* wnd) {
  if (wnd == nullptr || wnd->m_hWnd == 0) return;
  WndData& d = WndAccess::Of(*wnd);
  if (!d.surface || d.surface->released || d.surface->image.isNull()) return;
  qtlayer::ReleasePainter(&d.surface->image);  // a DC's open painter must not outlive its image
  d.surface->image = QImage();
  d.surface->released = true;
}

void qtlayer::RestoreShownSurface(CWnd* wnd) {
  if (wnd == nullptr || wnd->m_hWnd == 0) return;
  WndData& d = WndAccess::Of(*wnd);
  if (!d.surface || !d.surface->released) return;
  d.surface->released = false;
  d.surface->image = QImage(d.clientSize, QImage::Format_RGB32);
  d.surface->image.fill(Qt::black);
  const QRect all(QPoint(0, 0), d.clientSize);
  if (all.isEmpty()) return;
  d.update |= all;
  d.erase = true;
  if (d.widget) d.widget->update(all.translated(d.surface->clientOffset));
}

void qtlayer::RecalcFrame(CWnd& wnd, bool notify) {
  if (wnd.m_hWnd == 0) return;
  WndData& d = WndAccess::Of(wnd);
  WndWidget* widget = d.widget;
  if (widget == nullptr) return;
  // A top-level window that loses (or regains) its caption loses (or regains) the
  // system's frame: the frameless main window draws its caption on its menu bar.
  if (notify && widget->isWindow()) {
    const bool frameless = FlagsFor(d.style, d.exStyle).testFlag(Qt::FramelessWindowHint);
    if (frameless != widget->windowFlags().testFlag(Qt::FramelessWindowHint)) {
      const bool shown = widget->isVisible();
      const QRect geometry = widget->geometry();
      widget->setWindowFlag(Qt::FramelessWindowHint, frameless);
      widget->setGeometry(geometry);
      if (shown) widget->show();
    }
  }
  const QRect outer(QPoint(0, 0), widget->size());
  RECT rect{0, 0, outer.width(), outer.height()};
  ::SendMessage(wnd.m_hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
  if (wnd.m_hWnd == 0 || !d.widget) return;
  const QMargins frame(std::clamp<int>(rect.left, 0, outer.width()), std::clamp<int>(rect.top, 0, outer.height()),
                       std::clamp<int>(outer.width() - rect.right, 0, outer.width()),
                       std::clamp<int>(outer.height() - rect.bottom, 0, outer.height()));
  if (frame == widget->Frame()) return;
  widget->SetFrame(frame);
  d.surface->clientOffset = QPoint(frame.left(), frame.top());
  widget->update();
  if (notify) {
    ApplyWidgetSize(&wnd, SIZE_RESTORED);
    return;
  }
  // Before WM_CREATE: the client area changes without WM_SIZE, which follows creation.
  const QSize client = widget->size().shrunkBy(frame).expandedTo(QSize(0, 0));
  d.surface->released = false;
  d.surface->image = QImage(client, QImage::Format_RGB32);
  d.surface->image.fill(Qt::black);
  d.clientSize = client;
}

namespace {
BOOL ChangeStyles(CWnd& wnd, WndData& d, DWORD style, DWORD exStyle) {
  d.style = style;
  qtlayer::SetExStyle(wnd, exStyle);
  qtlayer::RecalcFrame(wnd, true);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  if (m_hWnd == 0) return FALSE;
  const DWORD visibility = WS_VISIBLE | WS_DISABLED;  // those change through their own calls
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
  const CWnd* wnd = this;
  while (wnd != nullptr && (wnd->GetStyle() & WS_CHILD) != 0) wnd = wnd->GetParent();
  return const_cast<CWnd*>(wnd);
}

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
  const QRect r = widget->isWindow() ? widget->frameGeometry()
                                     : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::ClientToScreen(LPPOINT point) const {
  if (point == nullptr || m_hWnd == 0 || !m_data->widget) return;
  const QPoint p = m_data->widget->mapToGlobal(m_data->surface->clientOffset + QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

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
  WndWidget* widget = d.widget;
  if (widget == nullptr) return;
  if (size && widget->isWindow()) {
    // A top-level window keeps within the tracking sizes its procedure gives.
    MINMAXINFO info = qtlayer::MinMaxInfo(wnd);
    if (wnd.m_hWnd == 0 || !d.widget) return;
    size = QSize(std::clamp<int>(size->width(), info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x)),
                 std::clamp<int>(size->height(), info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y)));
  }
  if (position) {
    QPoint at = *position;
    if (!widget->isWindow()) {
      if (const auto* parent = dynamic_cast<const WndWidget*>(widget->parentWidget())) {
        at += QPoint(parent->Frame().left(), parent->Frame().top());
      }
    }
    widget->move(at);
  }
  if (size) {
    widget->resize(size->expandedTo(QSize(0, 0)));
    qtlayer::ApplyWidgetSize(&wnd, SIZE_RESTORED);
  }
  if (position && wnd.m_hWnd != 0) qtlayer::NoteMoved(wnd);
}
}  // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (m_hWnd == 0) return;
  Place(*this, *m_data, QPoint(x, y), QSize(width, height));
  if (repaint && m_hWnd != 0) Invalidate();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect != nullptr) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (m_hWnd == 0 || !m_data->widget) return FALSE;
  WndWidget* widget = m_data->widget;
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
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
      }
      m_data->exStyle = topMost ? (m_data->exStyle | WS_EX_TOPMOST) : (m_data->exStyle & ~WS_EX_TOPMOST);
      widget->raise();
    } else if (QWidget* sibling = qtlayer::WidgetOf(insertAfter->m_hWnd)) {
      widget->stackUnder(sibling);
    }
  }
  std::optional<QPoint> position;
  std::optional<QSize> size;
  if ((flags & SWP_NOMOVE) == 0) position = QPoint(x, y);
  if ((flags & SWP_NOSIZE) == 0) size = QSize(cx, cy);
  Place(*this, *m_data, position, size);
  if (m_hWnd == 0) return TRUE;
  if ((flags & SWP_FRAMECHANGED) != 0) qtlayer::RecalcFrame(*this, true);
  if (m_hWnd == 0) return TRUE;
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow((flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate) {
  if (m_hWnd == 0 || !m_data->widget) return;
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
  QPoint at(area.left() + (area.width() - mine.Width()) / 2, area.top() + (area.height() - mine.Height()) / 2);
  // As MFC does, a top-level window stays on the screen (the work area of the screen its
  // centre falls on), even when what it is centred over reaches the screen's edge.
  const QScreen* screen = QGuiApplication::screenAt(area.center());
  if (screen == nullptr) screen = m_data->widget->screen();
  if ((GetStyle() & WS_CHILD) == 0 && screen != nullptr) {
    const QRect work = screen->availableGeometry();
    at.setX(std::max(work.left(), std::min(at.x(), work.left() + work.width() - mine.Width())));
    at.setY(std::max(work.top(), std::min(at.y(), work.top() + work.height() - mine.Height())));
  }
  if ((GetStyle() & WS_CHILD) != 0) {
    POINT p{at.x(), at.y()};
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&p);
    at = QPoint(p.x, p.y);
  }
  SetWindowPos(nullptr, at.x(), at.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ShowWindow(int command) {
  if (m_hWnd == 0 || !m_data->widget) return FALSE;
  const BOOL wasVisible = (m_data->style & WS_VISIBLE) != 0;
  const HWND self = m_hWnd;
  // WM_SHOWWINDOW comes before the change, when there is one.
  if ((command == SW_HIDE) == (wasVisible != FALSE)) {
    SendMessage(WM_SHOWWINDOW, command != SW_HIDE, 0);
    if (!::IsWindow(self) || !m_data->widget) return wasVisible;
  }
  WndWidget* widget = m_data->widget;
  if (command == SW_HIDE) {
    m_data->style &= ~WS_VISIBLE;
    widget->hide();
    if (g_active == self) ::SetActiveWindow(ActivationHeir(*this));
    return wasVisible;
  }
  m_data->style |= WS_VISIBLE;
  widget->setAttribute(Qt::WA_ShowWithoutActivating, command == SW_SHOWNA || command == SW_SHOWNOACTIVATE);
  if (widget->isWindow()) {
    switch (command) {
      case SW_SHOWMAXIMIZED: {
        const QRect before = widget->geometry();
        widget->showMaximized();
        // With no window manager the window keeps its size: it takes the screen's
        // available area itself, and gives it back on restoring.
        QScreen* screen = widget->screen();
        if (screen != nullptr && m_data->filledFrom.isEmpty() && !WindowManagerPlaces()) {
          m_data->filledFrom = before;
          widget->setGeometry(screen->availableGeometry());
        }
        break;
      }
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED: widget->showMinimized(); break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
        widget->showNormal();
        if (!m_data->filledFrom.isEmpty()) {
          widget->setGeometry(m_data->filledFrom);
          m_data->filledFrom = QRect();
        }
        break;
      default: widget->show(); break;
    }
    // A maximised or restored window reports its new size at once, as in Win32.
    qtlayer::ApplyWidgetSize(this, widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED);
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_MINIMIZE &&
                          command != SW_SHOWMINIMIZED;
    if (activate && ::IsWindow(self)) ::SetActiveWindow(self);
  } else {
    widget->show();
  }
  return wasVisible;
}

BOOL CWnd::IsZoomed() const {
  return m_hWnd != 0 && m_data->widget && m_data->widget->isWindow() &&
         (m_data->widget->isMaximized() || !m_data->filledFrom.isEmpty());
}

BOOL CWnd::IsIconic() const {
  return m_hWnd != 0 && m_data->widget && m_data->widget->isWindow() && m_data->widget->isMinimized();
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd != 0 && m_data->widget && m_data->widget->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
  if (m_hWnd == 0) return FALSE;
  const BOOL wasDisabled = (m_data->style & WS_DISABLED) != 0;
  // A window being disabled first hears WM_CANCELMODE, whose default handling takes the
  // mouse capture back: a modal dialog that disables its owner then gets the mouse, even
  // when the control that started it still held the capture.
  if (!enable && !wasDisabled) {
    SendMessage(WM_CANCELMODE, 0, 0);
    if (m_hWnd == 0) return FALSE;
  }
  m_data->style = enable ? (m_data->style & ~WS_DISABLED) : (m_data->style | WS_DISABLED);
  if (m_data->widget) {
    m_data->widget->setEnabled(enable != FALSE);
    // Win32 disables the window alone: the pop-ups it owns (Qt children that are windows,
    // such as the modal dialog that disabled it) keep their input, unless disabled themselves.
    if (!enable) {
      for (QWidget* child : m_data->widget->findChildren<QWidget*>()) {
        if (child->isWindow() && !child->testAttribute(Qt::WA_ForceDisabled)) child->setEnabled(true);
      }
    }
  }
  if (wasDisabled == (enable != FALSE)) SendMessage(WM_ENABLE, enable != FALSE, 0);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd != 0 && (m_data->style & WS_DISABLED) == 0; }

qtlayer::ModalOwnerScope::ModalOwnerScope(HWND owner) {
  CWnd* wnd = CWnd::FromHandle(owner);
  if (wnd != nullptr) wnd = wnd->GetTopLevelParent();
  if (wnd == nullptr || !wnd->IsWindowEnabled()) return;
  m_disabled = wnd->m_hWnd;
  // The control that has the keyboard; disabling the window takes it away.
  CWnd* focus = CWnd::FromHandle(::GetFocus());
  if (focus != nullptr && (focus == wnd || focus->GetTopLevelParent() == wnd)) m_focus = focus->m_hWnd;
  wnd->EnableWindow(FALSE);
}

qtlayer::ModalOwnerScope::~ModalOwnerScope() {
  CWnd* wnd = CWnd::FromHandle(m_disabled);
  if (wnd == nullptr) return;
  wnd->EnableWindow(TRUE);
  // The box has gone: its owner is the active window again, as in Win32.
  if (g_active == 0 && wnd->IsWindowVisible()) ::SetActiveWindow(m_disabled);
  // A box whose window had the keyboard leaves it nowhere when it goes (with no window manager
  // to hand it on): the owner still counted as active takes it back.
  if (g_active == m_disabled && wnd->IsWindowVisible() && QApplication::activeWindow() == nullptr) {
    if (QWidget* widget = qtlayer::WidgetOf(m_disabled)) widget->activateWindow();
  }
  // ... and the control that had the keyboard has it again, as a dialog's activation gives it
  // back in Win32: typing goes on where it was.
  CWnd* focus = CWnd::FromHandle(m_focus);
  if (focus != nullptr && focus->IsWindowVisible() && focus->IsWindowEnabled() && ::GetActiveWindow() == m_disabled) {
    focus->SetFocus();
  }
}
