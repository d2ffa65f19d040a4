// Test support for GUI tests: the application object on the offscreen platform, running
// Qt's loop until something holds, Qt input as a user would give it, modal runs driven by
// a script, renders to PNG, and the fixed font metrics. Message boxes are answered by the
// core's CMessageBoxRecorder, which replaces the Qt presenter while it lives.
//
// Everything here runs on the test's main thread, which is the UI thread.
#pragma once

#include <QEvent>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/Wnd.h"
#include "testsupport/TestSupport.h"

class QWidget;

namespace vt::test {

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

// A font description by face, height and width.
inline LOGFONT LogFont(std::u16string_view face, LONG height, LONG width = 0) {
  LOGFONT font;
  font.lfHeight = height;
  font.lfWidth = width;
  std::char_traits<char16_t>::copy(font.lfFaceName, face.data(), face.size());
  return font;
}

// The process's application object, started on first use on the calling thread, with the
// offscreen platform unless QT_QPA_PLATFORM names another. It lives until the process ends.
CWinApp& QtApp();

// Runs Qt's loop (and with it the UI queue and timers) until `condition` holds or the
// time is up; returns the condition's last answer.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kWaitDeadline);
// Handles what is pending now, without waiting for anything new.
void PumpPending();

// The window with its children as Qt draws it, saved as <build>/renders/<name>.png; the
// path, empty when it could not be written.
std::string RenderToPng(CWnd& wnd, const std::string& name);
// The same for a widget of the layer's own (a pop-up menu, a box).
std::string RenderToPng(QWidget& widget, const std::string& name);
// The same for the top-left width × height pixels of a device context (a recording DC).
std::string RenderToPng(CDC& dc, int width, int height, const std::string& name);
// What the screen shows of the window's client area now, and the window's backing image.
QImage ScreenImage(CWnd& wnd);
QImage BackingImage(CWnd& wnd);
// The window with its children as Qt draws it (what RenderToPng saves), in 32-bit RGB.
QImage RenderImage(CWnd& wnd);
QImage RenderImage(QWidget& widget);
// The distinct colours in `rect` of the image (cut to the image), and how many of its pixels
// have a colour `wanted` accepts: what a test of a picture asserts.
int CountColours(const QImage& image, const QRect& rect);
int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(COLORREF)>& wanted);
// The same over what a device context holds (a recording DC, a memory DC).
int CountPixels(CDC& dc, const CRect& rect, const std::function<bool(COLORREF)>& wanted);

// Qt input delivered to a window's widget; points are client coordinates of `wnd`.
void SendMouse(CWnd& wnd, QEvent::Type type, CPoint point, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void SendWheel(CWnd& wnd, CPoint point, int angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void SendKey(CWnd& wnd, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());
void SendInputMethodCommit(CWnd& wnd, const QString& text);
void SendLeave(CWnd& wnd);
// A click of the left button at a point (press and release).
void Click(CWnd& wnd, CPoint point);

// Runs the dialog modally and calls `script` inside its modal loop once it shows. A
// dialog the script leaves running is ended with kAbandonedDialog after `timeout`, so a
// test fails instead of hanging. Returns what DoModal returned.
inline constexpr int kAbandonedDialog = -2;
int RunModal(CDialog& dialog, const std::function<void()>& script,
             std::chrono::milliseconds timeout = kWaitDeadline);

// Measures text with CFixedFontMetrics while it lives.
class FixedFontMetricsScope {
 public:
  FixedFontMetricsScope() : m_previous(SetFontMetricsProvider(&m_fixed)) {}
  ~FixedFontMetricsScope() { SetFontMetricsProvider(m_previous); }
  FixedFontMetricsScope(const FixedFontMetricsScope&) = delete;
  FixedFontMetricsScope& operator=(const FixedFontMetricsScope&) = delete;

 private:
  CFixedFontMetrics m_fixed;
  const CFontMetricsProvider* m_previous;
};

}  // namespace vt::test
