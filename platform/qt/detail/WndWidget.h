// Inside the layer only: the Qt side of a CWnd. The widget shows the window's backing
// image (and its thin non-client frame) and turns Qt events into the window's messages.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/DrawRecord.h"
#include "platform/qt/WinUser.h"
#include "platform/qt/detail/GdiState.h"

class CWnd;

namespace qtlayer {

class WndWidget;

// Everything a CWnd keeps beside its handle.
struct WndData {
  QPointer<WndWidget> widget;
  std::shared_ptr<WindowSurface> surface;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT id = 0;
  UINT classStyle = 0;
  HBRUSH background = nullptr;
  CXStringT text;
  HFONT font = nullptr;
  // The update region (client coordinates) and whether it asks for erasing.
  QRegion update;
  bool erase = false;
  CDrawRecordList* recorder = nullptr;
  // Mouse tracking (TrackMouseEvent).
  DWORD trackFlags = 0;
  UINT hoverMs = 0;
  QPoint hoverAnchor;
  QPoint lastMouse;  // client coordinates of the last mouse message from Qt
  bool mouseInside = false;
  // The messages being handled, innermost last, for Default.
  struct Current {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Current> current;
  QSize clientSize;  // as last reported by WM_SIZE
};

class WndWidget : public QWidget {
 public:
  WndWidget(CWnd* wnd, QWidget* parent, Qt::WindowFlags flags);
  ~WndWidget() override;

  CWnd* Wnd() const { return m_wnd; }
  void Detach() { m_wnd = nullptr; }
  // The non-client frame around the client area (borders drawn by the widget).
  QMargins Frame() const { return m_frame; }
  void SetFrame(const QMargins& frame);
  QTimer& HoverTimer() { return m_hoverTimer; }

  // Depth of Qt events being handled by widgets of this layer on this thread: a widget is
  // not deleted under its own event handler.
  static int EventDepth();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void MouseMessage(QMouseEvent* event, UINT message);
  void KeyMessage(QKeyEvent* event, bool down);

  CWnd* m_wnd;
  QMargins m_frame;
  QTimer m_hoverTimer;
};

// The layer's view of a window object's state.
struct WndAccess {
  static WndData& Of(const CWnd& wnd);
};

// Brings the window's client size, backing image and WM_SIZE up to date with its widget.
void ApplyWidgetSize(CWnd* wnd, UINT type);
// Whether the layer itself is moving Qt's focus just now.
bool MovingFocus();
// TrackMouseEvent for a window of this layer.
BOOL Track(CWnd* wnd, DWORD flags, DWORD hoverTime);

// What a mouse message carries: the MK_ flags of the buttons and modifiers.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Delivers an input message the Win32 way: PreTranslateMessage along the parent chain,
// then the window procedure. Returns false when a PreTranslateMessage took it.
bool DeliverInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Called when a mouse message reaches a window: hover and leave tracking follow it.
void NoteMouseOver(CWnd* wnd, QPoint client);
void NoteMouseLeft(CWnd* wnd);

}  // namespace qtlayer
