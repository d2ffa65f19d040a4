// Maximising a top-level window on an X display with no window manager, where nothing else
// would give the window the screen: the layer does it, and restoring gives the rectangle
// back. The binary runs on a display of its own (Xvfb) through the xcb platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <string>

#include "platform/qt/testing/QtTestSupport.h"

namespace {

// Xvfb on a free display number, which it writes once it takes connections; it ends with
// this process.
bool StartOwnDisplay() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string number;
  pollfd ready{pipeFds[0], POLLIN, 0};
  char ch = 0;
  while (poll(&ready, 1, 30000) > 0 && read(pipeFds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(pipeFds[0]);
  if (number.empty()) return false;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

class MaximiseWithoutWindowManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(StartOwnDisplay()) << "no Xvfb display";
    vt::test::QtApp();
  }
};

CRect Rect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

TEST_F(MaximiseWithoutWindowManagerTest, TheWindowTakesTheAvailableScreenAndRestoringGivesItsRectangleBack) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const CRect screen = Rect(QGuiApplication::primaryScreen()->availableGeometry());
  const CRect normal(10, 20, 650, 500);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_OVERLAPPEDWINDOW, normal, nullptr, 0));
  frame.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  CRect rect;
  frame.GetWindowRect(&rect);
  EXPECT_EQ(rect, normal);
  EXPECT_FALSE(frame.IsZoomed());

  // ShowWindow, then the system command as the caption buttons send it.
  for (const bool command : {false, true}) {
    if (command) {
      frame.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else {
      frame.ShowWindow(SW_SHOWMAXIMIZED);
    }
    vt::test::PumpPending();
    EXPECT_TRUE(frame.IsZoomed());
    frame.GetWindowRect(&rect);
    EXPECT_EQ(rect, screen);
    // Asked again, it stays maximised and still restores to its own rectangle.
    frame.ShowWindow(SW_MAXIMIZE);
    if (command) {
      frame.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else {
      frame.ShowWindow(SW_RESTORE);
    }
    vt::test::PumpPending();
    EXPECT_FALSE(frame.IsZoomed());
    frame.GetWindowRect(&rect);
    EXPECT_EQ(rect, normal);
  }
  frame.DestroyWindow();
}

}  // namespace
