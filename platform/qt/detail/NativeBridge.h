// Inside the layer only: what joins a native Qt widget to its control window (see
// Controls.h). The bridge filters the widget's key, input-method and focus events and
// turns them into the window's messages; the keys and characters that reach the window's
// default processing are handed back to the widget.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/qt/window/WinUser.h"
#include "platform_qt_export.h"

class CNativeCtrl;
class QKeyEvent;
class QInputMethodEvent;
class QMouseEvent;

namespace qtlayer {

class NativeBridge : public QObject {
 public:
  NativeBridge(CNativeCtrl* ctrl, QWidget* widget);
  ~NativeBridge() override;

  static NativeBridge* Of(CNativeCtrl* ctrl);
  QWidget* Widget() const { return m_widget.data(); }
  // The default processing of a key or character message.
  void DefaultKey(UINT message, WPARAM wParam);
  // Mouse buttons on `surface` (the widget or its viewport) go to the window first; with
  // `moves` the mouse moves too (the widget then hears moves without a button held).
  void WatchMouse(QWidget* surface, bool moves = false);
  // The default processing of a mouse button message.
  void DefaultMouse() { m_mousePassed = true; }
  // Runs `change` with the widget's own notifications held back (changes made by the code
  // that the control would not report).
  template <typename F>
  void Quietly(F&& change) {
    const bool was = m_quiet;
    m_quiet = true;
    change();
    m_quiet = was;
  }
  bool Quiet() const { return m_quiet; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Key(QKeyEvent* event, bool down);
  void InputMethod(QInputMethodEvent* event);
  void Forward(QEvent* event, QObject* target = nullptr);
  void Mouse(QWidget* surface, QMouseEvent* event);

  CNativeCtrl* m_ctrl;
  QPointer<QWidget> m_widget;
  bool m_forwarding = false;
  QObject* m_forwardTarget = nullptr;
  bool m_quiet = false;
  // While a Qt key event goes through the window: whether its key message and which of
  // its characters reached the default processing.
  bool m_inKey = false;
  bool m_keyPassed = false;
  std::vector<char16_t> m_chars;
  std::vector<QPointer<QWidget>> m_mouseSurfaces;
  std::vector<QPointer<QWidget>> m_moveSurfaces;
  bool m_inMouse = false;
  bool m_mousePassed = false;
};

// The native widget of a control of this layer; null for any other window. For tests.
PLATFORM_QT_EXPORT QWidget* NativeWidgetOf(HWND hwnd);

}  // namespace qtlayer
