// Inside the layer only: the Qt side of a CWnd. The widget shows the window's backing
// image (and its thin non-client frame) and turns Qt events into the window's messages.
#pragma once

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/DrawRecord.h"
#include "platform/qt/window/WinUser.h"
#include "platform/qt/detail/GdiState.h"
#include "platform/qt/detail/ScrollBars.h"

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
  bool recordBuffers = false;  // the recorder takes memory DCs made from the window's DCs too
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
  bool destroying = false;  // WM_DESTROY has come
  QSize clientSize;  // as last reported by WM_SIZE
  QPoint position;   // client-area origin as last reported by WM_MOVE
  HCURSOR classCursor = nullptr;
  // SB_HORZ, SB_VERT and SB_CTL.
  ScrollState scroll[3];
  // The mouse on a non-client bar, and on a scroll-bar control's own bar.
  std::unique_ptr<BarMouse> barMouse;
  std::unique_ptr<BarMouse> controlMouse;
  bool redraw = true;  // WM_SETREDRAW
  DWORD layeredFlags = 0;
  COLORREF colorKey = 0;
  BYTE alpha = 255;
  std::optional<QRegion> windowRegion;  // window coordinates
  LONG_PTR userData = 0;
  // The rectangle a top-level window had before the layer itself made it fill the screen
  // (maximised with no window manager to do it); empty otherwise.
  QRect filledFrom;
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
  // The mouse on the non-client scroll bars; true when it was theirs.
  bool NonClientMouse(QMouseEvent* event, QEvent::Type type);
  void KeyMessage(QKeyEvent* event, bool down);

  CWnd* m_wnd;
  QMargins m_frame;
  QTimer m_hoverTimer;
};

// The layer's view of a window object's state.
struct WndAccess {
  static WndData& Of(const CWnd& wnd);
};

// WM_GETMINMAXINFO: the tracking sizes of a top-level window.
MINMAXINFO MinMaxInfo(CWnd& wnd);
// Sends WM_MOVE when the client area's origin moved since it was last reported.
void NoteMoved(CWnd& wnd);
// Brings the window's client size, backing image and WM_SIZE up to date with its widget.
void ApplyWidgetSize(CWnd* wnd, UINT type);
// A window that was shown and is hidden (itself or with a window it lies in) gives its
// backing image up; shown again, it gets a fresh one and repaints it whole (WM_PAINT with
// erasing), as a Win32 window repaints what it shows again. The pixels of every hidden
// window (closed pop-ups, the pages not shown and their panes) would otherwise stay for the
// session.
void ReleaseHiddenSurface(CWnd* wnd);
void RestoreShownSurface(CWnd* wnd);
// Asks the window for its client area (WM_NCCALCSIZE) and applies the frame it leaves;
// `notify` sends WM_SIZE when the client size changed.
void RecalcFrame(CWnd& wnd, bool notify);
// The border part of the non-client frame (scroll bars excluded), and where the standard
// bars lie in widget coordinates (empty when the style has none).
QMargins BorderFor(DWORD style, DWORD exStyle);
QRect NonClientBar(const CWnd& wnd, int bar);
// Sends WM_SETCURSOR to the window under the mouse (not while a window holds the capture).
void SendSetCursor(CWnd* wnd, int hitTest, UINT mouseMessage);
// Qt activated or deactivated a top-level window.
void NoteActivation(CWnd* wnd, bool active);
// A new extended style; leaving WS_EX_LAYERED makes the window opaque again.
void SetExStyle(CWnd& wnd, DWORD exStyle);
// Applies the layered attributes (alpha, colour key) to the widget.
void ApplyLayered(CWnd& wnd);
// Input state for GetKeyState.
void NoteKey(UINT vk, bool down, Qt::KeyboardModifiers modifiers);
void NoteModifiers(Qt::KeyboardModifiers modifiers);
// The tracking loop: gives it an input message first (true: taken), and tells it that a
// window lost the capture.
bool TrackInput(const MSG& msg);
void CaptureLeft(HWND hwnd);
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
