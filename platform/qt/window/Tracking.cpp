// The capture-driven tracking loop: a nested Qt loop that takes the input of the layer's
// windows while a tracker or a drag runs.
#include <QEventLoop>
#include <vector>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WndWidget.h"

namespace {

struct Tracking {
  HWND hwnd = 0;
  const std::function<bool(const MSG&)>* onInput = nullptr;
  QEventLoop* loop = nullptr;
  bool ended = false;
  TrackEnd why = TrackEnd::CaptureLost;
};

// Running loops, innermost last; only the innermost takes input.
thread_local std::vector<Tracking*> t_tracking;

void End(Tracking& t, TrackEnd why) {
  if (t.ended) return;
  t.ended = true;
  t.why = why;
  if (t.loop != nullptr) t.loop->exit(0);
}

bool IsButtonUp(UINT message) {
  return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

}  // namespace

namespace qtlayer {

bool TrackInput(const MSG& msg) {
  if (t_tracking.empty()) return false;
  Tracking& t = *t_tracking.back();
  if (t.ended) return false;
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
    End(t, TrackEnd::Escape);
    return true;
  }
  const bool consumed = (*t.onInput)(msg);
  if (IsButtonUp(msg.message)) End(t, TrackEnd::ButtonUp);
  return consumed;
}

void CaptureLeft(HWND hwnd) {
  for (Tracking* t : t_tracking) {
    if (t->hwnd == hwnd) End(*t, TrackEnd::CaptureLost);
  }
}

}  // namespace qtlayer

TrackEnd TrackCapturedInput(HWND hwnd, const std::function<bool(const MSG&)>& onInput) {
  if (!::IsWindow(hwnd) || CWnd::FromHandle(hwnd) == nullptr || !onInput) return TrackEnd::CaptureLost;
  if (::GetCapture() != hwnd) ::SetCapture(hwnd);
  if (::GetCapture() != hwnd) return TrackEnd::CaptureLost;
  Tracking t;
  t.hwnd = hwnd;
  t.onInput = &onInput;
  QEventLoop loop;
  t.loop = &loop;
  t_tracking.push_back(&t);
  loop.exec(QEventLoop::AllEvents);
  t_tracking.erase(std::find(t_tracking.begin(), t_tracking.end(), &t));
  // The window keeps no capture after its loop (a lost capture is someone else's now).
  if (t.why != TrackEnd::CaptureLost && ::GetCapture() == hwnd) ::ReleaseCapture();
  return t.why;
}
