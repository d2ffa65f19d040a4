#include "platform/qt/detail/NativeBridge.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/qt/controls/Controls.h"
#include "platform/qt/detail/KeyMap.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

namespace qtlayer {

NativeBridge::NativeBridge(CNativeCtrl* ctrl, QWidget* widget) : m_ctrl(ctrl), m_widget(widget) {
  widget->installEventFilter(this);
  // The host sees what the widget leaves unaccepted while the bridge hands it an event.
  if (QWidget* host = widget->parentWidget()) host->installEventFilter(this);
}

NativeBridge::~NativeBridge() = default;

void NativeBridge::Forward(QEvent* event, QObject* target) {
  if (!m_widget) return;
  const bool was = m_forwarding;
  m_forwarding = true;
  // Straight to the widget: an event it ignores must not travel on to the host window,
  // which would make a message of it again.
  if (target == nullptr) {
    static_cast<QObject*>(m_widget.data())->event(event);
  } else {
    // Through the application, so that a view's own viewport filter sees it.
    QObject* const outer = m_forwardTarget;
    m_forwardTarget = target;
    QCoreApplication::sendEvent(target, event);
    m_forwardTarget = outer;
  }
  m_forwarding = was;
}

void NativeBridge::DefaultKey(UINT message, WPARAM wParam) {
  if (m_inKey) {
    if (message == WM_CHAR || message == WM_SYSCHAR) {
      m_chars.push_back(static_cast<char16_t>(wParam));
    } else {
      m_keyPassed = true;
    }
    return;
  }
  // A character the code sent: typed into the widget as if from the keyboard.
  if (message == WM_CHAR) {
    const QString text(QChar(static_cast<char16_t>(wParam)));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    Forward(&press);
  }
}

void NativeBridge::WatchMouse(QWidget* surface, bool moves) {
  surface->installEventFilter(this);
  m_mouseSurfaces.emplace_back(surface);
  if (moves) {
    surface->setMouseTracking(true);
    m_moveSurfaces.emplace_back(surface);
  }
}

bool NativeBridge::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool input = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
                     type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress || type == QEvent::KeyRelease;
  // An event handed on that the widget did not accept travels up its parents: it was
  // already the window's message, so it stops here.
  if (m_forwarding) return input && m_forwardTarget != nullptr && watched != m_forwardTarget;
  if (m_ctrl->m_hWnd == 0) return false;
  if (type == QEvent::MouseMove) {
    for (const QPointer<QWidget>& surface : m_moveSurfaces) {
      if (surface.data() == watched) {
        Mouse(surface.data(), static_cast<QMouseEvent*>(event));
        return true;
      }
    }
    return false;
  }
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
    for (const QPointer<QWidget>& surface : m_mouseSurfaces) {
      if (surface.data() == watched) {
        Mouse(surface.data(), static_cast<QMouseEvent*>(event));
        return true;
      }
    }
    return false;
  }
  if (watched != m_widget.data()) return false;
  switch (event->type()) {
    case QEvent::KeyPress: Key(static_cast<QKeyEvent*>(event), true); return true;
    case QEvent::KeyRelease: Key(static_cast<QKeyEvent*>(event), false); return true;
    case QEvent::InputMethod: InputMethod(static_cast<QInputMethodEvent*>(event)); return true;
    case QEvent::FocusIn:
      // The user focused the widget (a click): the layer's focus follows.
      if (!MovingFocus() && ::GetFocus() != m_ctrl->m_hWnd) ::SetFocus(m_ctrl->m_hWnd);
      return false;
    case QEvent::FocusOut:
      if (!MovingFocus() && ::GetFocus() == m_ctrl->m_hWnd &&
          WndOfWidget(QApplication::focusWidget()) == nullptr) {
        ::SetFocus(0);
      }
      return false;
    default: return false;
  }
}

void NativeBridge::Key(QKeyEvent* event, bool down) {
  event->accept();
  const HWND hwnd = m_ctrl->m_hWnd;
  const UINT vk = VirtualKeyOf(*event);
  NoteKey(vk, down, event->modifiers());
  const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
  const bool system = alt || vk == VK_MENU || vk == VK_F1 + 9;
  const LPARAM lParam = KeyMessageLParam(*event, down);
  const QString text = down ? event->text() : QString();

  // A key may destroy its own control (Escape closing the dialog around it), and the
  // bridge with it: nothing of the bridge is touched once it is gone.
  const QPointer<NativeBridge> self(this);
  const bool outer = m_inKey;
  m_inKey = true;
  m_keyPassed = false;
  m_chars.clear();
  bool delivered = true;
  if (vk != 0) {
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    delivered = DeliverInput(hwnd, message, vk, lParam);
    if (!self) return;
  } else {
    m_keyPassed = true;  // no key message for it: only its characters decide
  }
  std::size_t charsSent = 0;
  if (delivered) {
    for (const QChar c : text) {
      if (c.unicode() == 0x7F && event->key() == Qt::Key_Delete) continue;
      if (!::IsWindow(hwnd)) break;
      ++charsSent;
      DeliverInput(hwnd, alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), lParam);
      if (!self) return;
    }
  }
  const bool keyPassed = m_keyPassed;
  const std::vector<char16_t> chars = m_chars;
  m_inKey = outer;
  if (!delivered || !::IsWindow(hwnd) || !m_widget) return;

  const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                         (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (printable) {
    // What the window let through, changed or not, is what the widget types.
    if (!keyPassed || chars.empty()) return;
    const QString typed = QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size()));
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), typed, event->isAutoRepeat());
    Forward(&changed);
    return;
  }
  // Editing and navigation keys (Backspace, Ctrl+C, arrows ...) act when neither their key
  // message nor their characters were swallowed.
  if (!keyPassed || chars.size() != charsSent) return;
  Forward(event);
}

void NativeBridge::Mouse(QWidget* surface, QMouseEvent* event) {
  UINT message = 0;
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool release = event->type() == QEvent::MouseButtonRelease;
  if (event->type() == QEvent::MouseMove) {
    message = WM_MOUSEMOVE;
  } else {
    switch (event->button()) {
      case Qt::LeftButton: message = press ? WM_LBUTTONDOWN : (release ? WM_LBUTTONUP : WM_LBUTTONDBLCLK); break;
      case Qt::RightButton: message = press ? WM_RBUTTONDOWN : (release ? WM_RBUTTONUP : WM_RBUTTONDBLCLK); break;
      case Qt::MiddleButton: message = press ? WM_MBUTTONDOWN : (release ? WM_MBUTTONUP : WM_MBUTTONDBLCLK); break;
      default: Forward(event, surface); return;
    }
  }
  const HWND hwnd = m_ctrl->m_hWnd;
  POINT p{0, 0};
  const QPoint global = event->globalPosition().toPoint();
  p = POINT{global.x(), global.y()};
  m_ctrl->ScreenToClient(&p);
  NoteModifiers(event->modifiers());
  const QPointer<NativeBridge> self(this);  // a click may destroy the control
  const bool outer = m_inMouse;
  m_inMouse = true;
  m_mousePassed = false;
  DeliverInput(hwnd, message, MouseKeyFlags(event->buttons(), event->modifiers()), MAKELPARAM(p.x, p.y));
  if (!self) return;
  const bool passed = m_mousePassed;
  m_inMouse = outer;
  if (!passed || !::IsWindow(hwnd) || !m_widget) return;
  Forward(event, surface);
  if (::IsWindow(hwnd)) m_ctrl->AfterMouse(message);
}

void NativeBridge::InputMethod(QInputMethodEvent* event) {
  event->accept();
  const HWND hwnd = m_ctrl->m_hWnd;
  const QPointer<NativeBridge> self(this);
  const bool outer = m_inKey;
  m_inKey = true;
  m_chars.clear();
  for (const QChar c : event->commitString()) {
    if (!::IsWindow(hwnd)) break;
    DeliverInput(hwnd, WM_CHAR, c.unicode(), 1);
    if (!self) return;
  }
  const std::vector<char16_t> chars = m_chars;
  m_inKey = outer;
  if (!::IsWindow(hwnd) || !m_widget) return;
  // The composition shows as the input method draws it; what is committed is what the
  // window let through.
  QInputMethodEvent changed(event->preeditString(), event->attributes());
  changed.setCommitString(QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size())),
                          event->replacementStart(), event->replacementLength());
  Forward(&changed);
}

NativeBridge* NativeBridge::Of(CNativeCtrl* ctrl) { return ctrl != nullptr ? ctrl->m_bridge.get() : nullptr; }

QWidget* NativeWidgetOf(HWND hwnd) {
  NativeBridge* bridge = NativeBridge::Of(dynamic_cast<CNativeCtrl*>(CWnd::FromHandle(hwnd)));
  return bridge != nullptr ? bridge->Widget() : nullptr;
}

}  // namespace qtlayer
