// The splash window: made once at the picture's size, centred, and the started steps drawn
// from the bottom line up.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/shell/startup/SplashWnd.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

TEST(SplashTest, TheSplashIsMadeOnceAtThePicturesSizeAndCentred) {
  shelltest::App();
  ShowSplash();
  // This shared copy keeps the object alive after CloseSplash, so its window handle can still be
  // read at the end.
  const std::shared_ptr<CSplashWnd> splash = SplashWnd();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(splash->GetSafeHwnd(), 0u);
  EXPECT_EQ(splash->ImageWidth(), 520);
  EXPECT_EQ(splash->ImageHeight(), 320);
  CRect window;
  splash->GetWindowRect(&window);
  EXPECT_EQ(window.Width(), 520);
  EXPECT_EQ(window.Height(), 320);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of slack covers rounding: QRect's centre counts the last pixel as inside, so an
  // 800-pixel-wide screen gives 399, while a 520-pixel window spanning 140 to 660 has its centre
  // at 400.
  EXPECT_LE(std::abs(window.CenterPoint().x - screen.center().x()), 1);
  EXPECT_LE(std::abs(window.CenterPoint().y - screen.center().y()), 1);

  ShowSplash();
  EXPECT_EQ(SplashWnd(), splash) << "one splash";
  CloseSplash();
  EXPECT_EQ(SplashWnd(), nullptr);
  EXPECT_EQ(splash->GetSafeHwnd(), 0u);
}

TEST(SplashTest, StartedStepsStandFromTheBottomLineUpAndUnstartedOnesAreSkipped) {
  shelltest::App();
  ShowSplash();
  ASSERT_NE(SplashWnd(), nullptr);
  CWindowDrawRecorder recorder(*SplashWnd());
  // State 2 draws a step's text with a tick, 1 draws it with trailing dots, and 0 leaves it out,
  // so three of these five steps appear.
  const int states[] = {2, 2, 1, 0, 0};
  for (int step = 0; step < kStartupStepCount; ++step) StartupStep[step].m_nState = states[step];
  RepaintSplashSteps();
  const std::vector<CDrawRecord> texts = recorder.Find("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  const struct {
    const char16_t* text;
    int y;
  } expected[] = {{u"正在下载市场代码表 ... ...", 270}, {u"正在下载扩展资料 √", 240}, {u"正在连接资讯服务器 √", 210}};
  // The latest started step is drawn first, at 270, and each earlier one stands 30 pixels higher,
  // at 240 and then 210.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, CXStringT(expected[i].text));
    ASSERT_FALSE(texts[i].points.empty());
    EXPECT_EQ(texts[i].points[0], CPoint(40, expected[i].y));
    EXPECT_EQ(texts[i].textColor, vt::test::kBlack);
  }
  EXPECT_FALSE(vt::test::RenderToPng(*SplashWnd(), "splash_steps").empty());

  // Without steps only the picture is drawn.
  for (tag_STARTUP_STEP_STRUCT& step : StartupStep) step.m_nState = 0;
  // Drops the three texts recorded above, so the empty result speaks for the second repaint alone.
  recorder.Clear();
  RepaintSplashSteps();
  EXPECT_TRUE(recorder.Find("TextOut").empty());
  CloseSplash();
}

}  // namespace
