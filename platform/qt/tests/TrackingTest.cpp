// The capture-driven tracking loop: it takes the input while it runs, ends on each of its
// three causes, and keeps timers and posted messages flowing meanwhile.
#include <QTimer>

#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::SendKey;
using vt::test::SendMouse;

constexpr UINT kPosted = WM_APP + 7;

class TrackingTest : public QtTest {};

TEST_F(TrackingTest, EndsOnButtonUpEscapeOrLostCaptureWhileTimersAndPostsKeepFlowing) {
  struct Case {
    const char* name;
    TrackEnd expected;
    std::function<void(CTestWnd&)> finish;
  };
  const Case cases[] = {
      {"button up", TrackEnd::ButtonUp,
       [](CTestWnd& w) { SendMouse(w, QEvent::MouseButtonRelease, CPoint(40, 35), Qt::LeftButton, Qt::NoButton); }},
      {"escape", TrackEnd::Escape, [](CTestWnd& w) { SendKey(w, QEvent::KeyPress, Qt::Key_Escape); }},
      {"capture lost", TrackEnd::CaptureLost, [](CTestWnd&) { ReleaseCapture(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestWnd wnd;
    ASSERT_TRUE(wnd.Make(nullptr, CRect(0, 0, 100, 100)));
    int ticks = 0;
    int posted = 0;
    wnd.hook = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_TIMER) ++ticks;
      if (message == kPosted) ++posted;
      return std::nullopt;
    };
    wnd.SetTimer(1, 10);
    // The user's part, played inside the loop: a drag step and a posted message, then,
    // once the timer has fired a few times, the end.
    bool moved = false;
    bool finished = false;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (!moved) {
        moved = true;
        SendMouse(wnd, QEvent::MouseMove, CPoint(30, 25), Qt::NoButton, Qt::LeftButton);
        wnd.PostMessage(kPosted);
      } else if (!finished && ticks >= 3 && posted > 0) {
        finished = true;
        c.finish(wnd);
      }
    });
    script.start(5);
    QTimer::singleShot(5000, [] { ReleaseCapture(); });  // a stuck loop fails instead of hanging
    std::vector<MSG> seen;
    const TrackEnd why = TrackCapturedInput(wnd.m_hWnd, [&](const MSG& msg) {
      seen.push_back(msg);
      return true;
    });
    script.stop();
    wnd.KillTimer(1);

    EXPECT_EQ(why, c.expected);
    EXPECT_TRUE(finished);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(posted, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, WM_MOUSEMOVE);
    EXPECT_EQ(seen.front().lParam, MAKELPARAM(30, 25));
    EXPECT_EQ(seen.front().wParam & MK_LBUTTON, MK_LBUTTON);
    if (c.expected == TrackEnd::ButtonUp) {
      EXPECT_EQ(seen.back().message, WM_LBUTTONUP);
    }
    // What the loop took never reached the window; Escape is not given to the callback.
    EXPECT_TRUE(wnd.Of(WM_MOUSEMOVE).empty());
    EXPECT_TRUE(wnd.Of(WM_KEYDOWN).empty());
    EXPECT_EQ(GetCapture(), 0u);
  }
}

TEST_F(TrackingTest, InputTheCallbackLeavesReachesItsWindowAndDestructionEndsTheLoop) {
  auto* wnd = new CTestWnd;
  ASSERT_TRUE(wnd->Make(nullptr, CRect(0, 0, 100, 100)));
  const HWND hwnd = wnd->m_hWnd;
  bool keySeenByWindow = false;
  wnd->hook = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN && wParam == 'A') keySeenByWindow = true;
    return std::nullopt;
  };
  QTimer::singleShot(10, [&] {
    SendKey(*wnd, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    delete wnd;  // the window goes with the object: the capture is lost
  });
  const TrackEnd why = TrackCapturedInput(hwnd, [](const MSG& msg) { return msg.message != WM_KEYDOWN; });
  EXPECT_EQ(why, TrackEnd::CaptureLost);
  EXPECT_TRUE(keySeenByWindow);
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
