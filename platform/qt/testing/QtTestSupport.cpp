/*
 * Lets tests run and inspect windows without a user: it starts the application, pumps events,
 * sends made-up input and captures what was drawn. Input goes straight to the widget behind a CWnd
 * through sendEvent, so its handlers have run by the time a Send function returns; work they post
 * needs PumpPending or PumpUntil. Mouse and wheel points are client coordinates and are shifted by
 * the surface's client offset on the way to the widget. Captures come as PNG files or as images
 * whose pixels and colours can be counted.
 */
#include "platform/qt/testing/QtTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/qt/detail/WindowInternals.h"

namespace vt::test {
namespace {

QWidget* WidgetOf(CWnd& wnd) { return qtlayer::WidgetOf(wnd.GetSafeHwnd()); }

QPoint ClientOffset(CWnd& wnd) {
  const auto surface = qtlayer::SurfaceOf(wnd.GetSafeHwnd());
  return surface ? surface->clientOffset : QPoint();
}

// A window without a widget swallows the event silently, so a test sees no effect rather than an
// error.
void Send(CWnd& wnd, QEvent& event) {
  if (QWidget* widget = WidgetOf(wnd)) QApplication::sendEvent(widget, &event);
}

}  // namespace

CWinApp& QtApp() {
  // The initialiser runs once, on the first call; later calls get the same application.
  static CWinApp* app = [] {
    // A test binary may start an application of its own kind first; that one is the
    // process's application then.
    if (CWinApp* started = AfxGetApp()) return started;
    // The final 0 keeps a value already set in the environment, so a run can choose another
    // platform. It has to be set before Qt starts, as the platform is picked then.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because Qt's application object goes on using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "vantora-test";
    static char* argv[] = {name, nullptr};
    auto* started = new CWinApp(u"Vantora");
    started->InitApplication(argc, argv);
    return started;
  }();
  return *app;
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QtApp();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A short timer bounds each wait, so that the condition is looked at again even when
  // nothing arrives.
  QTimer tick;
  tick.start(5);
  while (!condition()) {
    // The condition gets a last look at the deadline, so something that came true during the final
    // wait still counts. A slow event handler can carry the call past the timeout.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Handles what is waiting and does not wait for more. The second Qt pass picks up events raised by
// the application's own messages.
void PumpPending() {
  QtApp();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QtApp().PumpMessages();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string RenderToPng(CWnd& wnd, const std::string& name) {
  QWidget* widget = WidgetOf(wnd);
  if (widget == nullptr) return {};
  return RenderToPng(*widget, name);
}

// Returns the path of the written file, or an empty string when the directory or the file could
// not be written.
std::string RenderToPng(QWidget& widget, const std::string& name) {
  const QString dir = QStringLiteral(VT_RENDER_DIR);
  if (!QDir().mkpath(dir)) return {};
  const QString path = dir + "/" + QString::fromStdString(name) + ".png";
  return widget.grab().save(path, "PNG") ? path.toStdString() : std::string();
}

std::string RenderToPng(CDC& dc, int width, int height, const std::string& name) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = dc.GetPixel(x, y);
      // The channels are regrouped because COLORREF has red in its lowest byte and QRgb has blue
      // there.
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  }
  const QString dir = QStringLiteral(VT_RENDER_DIR);
  if (!QDir().mkpath(dir)) return {};
  const QString path = dir + "/" + QString::fromStdString(name) + ".png";
  return image.save(path, "PNG") ? path.toStdString() : std::string();
}

QImage ScreenImage(CWnd& wnd) {
  QWidget* widget = WidgetOf(wnd);
  if (widget == nullptr || widget->screen() == nullptr) return {};
  CRect client;
  wnd.GetClientRect(&client);
  // grabWindow counts from the corner of the top-level window, so the client origin is mapped
  // there first.
  const QPoint at = widget->mapTo(widget->window(), ClientOffset(wnd));
  return widget->screen()
      ->grabWindow(widget->window()->winId(), at.x(), at.y(), client.Width(), client.Height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Takes the surface's picture as it stands, without causing a repaint, unlike RenderImage.
QImage BackingImage(CWnd& wnd) {
  const auto surface = qtlayer::SurfaceOf(wnd.GetSafeHwnd());
  return surface ? surface->image : QImage();
}

QImage RenderImage(CWnd& wnd) {
  QWidget* widget = WidgetOf(wnd);
  return widget != nullptr ? RenderImage(*widget) : QImage();
}

// grab has the widget paint itself afresh, so the result does not depend on what the screen shows.
QImage RenderImage(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int CountColours(const QImage& image, const QRect& rect) {
  // Keeps the reads inside the image; a rectangle wholly outside it gives 0.
  const QRect cut = rect.intersected(image.rect());
  std::set<QRgb> colours;
  for (int y = cut.top(); y <= cut.bottom(); ++y) {
    // The mask drops the alpha byte, so pixels that differ only in alpha count as one colour.
    for (int x = cut.left(); x <= cut.right(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFFu);
  }
  return static_cast<int>(colours.size());
}

int CountPixels(CDC& dc, const CRect& rect, const std::function<bool(COLORREF)>& wanted) {
  int count = 0;
  // Right and bottom are exclusive in a CRect but inclusive in a QRect, hence the different loop
  // ends in the image version.
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += wanted(dc.GetPixel(x, y)) ? 1 : 0;
  }
  return count;
}

int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(COLORREF)>& wanted) {
  const QRect cut = rect.intersected(image.rect());
  int count = 0;
  for (int y = cut.top(); y <= cut.bottom(); ++y) {
    for (int x = cut.left(); x <= cut.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Converted to COLORREF so that the same test function serves both versions.
      count += wanted(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel))) ? 1 : 0;
    }
  }
  return count;
}

void SendMouse(CWnd& wnd, QEvent::Type type, CPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers) {
  QWidget* widget = WidgetOf(wnd);
  if (widget == nullptr) return;
  const QPointF local = QPointF(point.x, point.y) + ClientOffset(wnd);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

void SendWheel(CWnd& wnd, CPoint point, int angleDelta, Qt::KeyboardModifiers modifiers) {
  QWidget* widget = WidgetOf(wnd);
  if (widget == nullptr) return;
  const QPointF local = QPointF(point.x, point.y) + ClientOffset(wnd);
  // The delta is in eighths of a degree, 120 being one notch of a usual wheel, and is vertical
  // only.
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, angleDelta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

void SendKey(CWnd& wnd, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(type, key, modifiers, text);
  Send(wnd, event);
}

// Delivers the text as an input method does once composing is finished, with no key events.
void SendInputMethodCommit(CWnd& wnd, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  Send(wnd, event);
}

void SendLeave(CWnd& wnd) {
  QEvent event(QEvent::Leave);
  Send(wnd, event);
}

void Click(CWnd& wnd, CPoint point) {
  SendMouse(wnd, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
  // Qt lists the buttons still held after the event, so a release names the left button but holds
  // none.
  SendMouse(wnd, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

// DoModal blocks, so the script is queued beforehand and runs from inside the dialog's own event
// loop. The result is what the dialog ended with, or kAbandonedDialog when it was still up at the
// timeout.
int RunModal(CDialog& dialog, const std::function<void()>& script, std::chrono::milliseconds timeout) {
  QtApp();
  // The script may only run while this call is under way.
  auto running = std::make_shared<bool>(true);
  std::function<void()> start;
  start = [&, running] {
    // A queued copy of start can outlive this call. The flag is held by value and tested first, as
    // the other captures are references that are dead by then.
    if (!*running) return;
    if (!dialog.IsWindowVisible()) {  // not up yet: look again with the next turn
      QTimer::singleShot(0, start);
      return;
    }
    script();
    // The timeout counts from the end of the script, not from the opening of the dialog.
    if (!PumpUntil([&] { return !dialog.IsWindowVisible(); }, timeout)) dialog.EndDialog(kAbandonedDialog);
  };
  QTimer::singleShot(0, start);
  const int result = dialog.DoModal();
  *running = false;
  return result;
}

}  // namespace vt::test
