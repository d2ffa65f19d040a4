#include "platform/qt/window/HostedWidget.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPointer>

#include "platform/qt/detail/KeyMap.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

namespace {

// Watches the hosted widget and everything inside it (a browser view makes its surface
// widgets late), and the host for the keys the hosted widget hands back up.
class HostedWidgetFilter : public QObject {
 public:
  HostedWidgetFilter(CWnd& wnd, QWidget* host, QWidget* widget)
      : QObject(widget), m_hwnd(wnd.m_hWnd), m_host(host), m_widget(widget) {
    host->installEventFilter(this);
    Watch(widget);
  }
  ~HostedWidgetFilter() override {
    if (m_host) m_host->removeEventFilter(this);
  }

  void Fit() {
    if (!m_host || !m_widget) return;
    const auto* host = static_cast<const qtlayer::WndWidget*>(m_host.data());
    m_widget->setGeometry(m_host->rect().marginsRemoved(host->Frame()));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == m_host.data()) {
      if (type == QEvent::Resize) Fit();
      // A key the hosted widget left unhandled and handed to its parent: it has been
      // through the walk already and is not the window's own input.
      if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const bool handedUp = m_lastReceiver && IsLastKey(static_cast<const QKeyEvent*>(event));
        m_lastKey = nullptr;  // its way up ends here
        if (handedUp || Inside(QApplication::focusWidget())) {
          event->accept();
          return true;
        }
      }
      return false;
    }
    switch (type) {
      case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) Watch(child);
        return false;
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return Key(watched, static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
      case QEvent::FocusIn:
        if (!qtlayer::MovingFocus() && ::IsWindow(m_hwnd) && ::GetFocus() != m_hwnd) ::SetFocus(m_hwnd);
        return false;
      default: return false;
    }
  }

 private:
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  bool Inside(const QWidget* widget) const {
    return widget != nullptr && m_widget && (widget == m_widget.data() || m_widget->isAncestorOf(widget));
  }

  // Whether the event is the one walked last, on its way up. The toolkit makes each key
  // event in the same place, so a later key often has the address of the last: it is a new
  // one when its time or its key differs.
  bool IsLastKey(const QKeyEvent* event) const {
    return event == m_lastKey && event->key() == m_lastKeyCode && event->type() == m_lastType &&
           event->timestamp() == m_lastTime;
  }

  // True when the walk took the key. A key event that a child left unhandled travels up
  // to its parents, which see it again: it is walked once, where it arrived first. One that
  // arrives where the last one did is a new key, whatever its address.
  bool Key(QObject* watched, QKeyEvent* event, bool down) {
    auto* receiver = static_cast<QWidget*>(watched);
    if (m_lastReceiver && receiver != m_lastReceiver.data() && receiver->isAncestorOf(m_lastReceiver.data()) &&
        IsLastKey(event)) {
      return false;
    }
    m_lastKey = event;
    m_lastReceiver = receiver;
    m_lastKeyCode = event->key();
    m_lastType = event->type();
    m_lastTime = event->timestamp();
    if (!::IsWindow(m_hwnd)) return false;
    const UINT vk = qtlayer::VirtualKeyOf(*event);
    if (vk == 0) return false;
    qtlayer::NoteKey(vk, down, event->modifiers());
    const bool system = (event->modifiers() & Qt::AltModifier) != 0 || vk == VK_MENU || vk == VK_F1 + 9;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    MSG msg{m_hwnd, message, vk, qtlayer::KeyMessageLParam(*event, down), GetTickCount()};
    if (qtlayer::TrackInput(msg) || CWnd::WalkPreTranslateTree(&msg)) {
      event->accept();
      return true;
    }
    return false;
  }

  HWND m_hwnd;
  QPointer<QWidget> m_host;
  QPointer<QWidget> m_widget;
  // The key event walked last and where it arrived.
  const QKeyEvent* m_lastKey = nullptr;
  QPointer<QWidget> m_lastReceiver;
  int m_lastKeyCode = 0;
  QEvent::Type m_lastType = QEvent::None;
  quint64 m_lastTime = 0;
};

}  // namespace

BOOL HostQtWidget(CWnd& wnd, QWidget* widget) {
  if (widget == nullptr) return FALSE;
  QWidget* host = wnd.m_hWnd != 0 && ::IsWindow(wnd.m_hWnd) ? qtlayer::WidgetOf(wnd.m_hWnd) : nullptr;
  if (host == nullptr) {
    delete widget;
    return FALSE;
  }
  widget->setParent(host);
  auto* filter = new HostedWidgetFilter(wnd, host, widget);
  host->setFocusProxy(widget);
  filter->Fit();
  widget->show();
  return TRUE;
}
