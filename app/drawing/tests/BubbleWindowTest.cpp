// The bubble window: created once, layered, placed with its tip at the point, kept on an
// empty text, hidden by a click; a render of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

#include "app/drawing/BubbleWindow.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(BubbleWindow, ShowsAtThePointAndKeepsItsWindow) {
  vt::test::QtApp();
  CBubbleToolTip bubble(nullptr);
  bubble.SetBorderColor(0x808080);
  bubble.SetTransparency();  // before the window exists: stored
  bubble.SetColorScheme(10);
  ASSERT_TRUE(bubble.ShowBubble(u"<b>买入信号</b>\n收盘价 &lt; <font color=red>12.30</font><bmp file=x.bmp>",
                                nullptr, 300, 200));
  const HWND hwnd = bubble.GetSafeHwnd();
  ASSERT_NE(hwnd, 0u);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(bubble.GetLayeredWindowAttributes(nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 210);
  EXPECT_TRUE(bubble.IsWindowVisible());
  EXPECT_EQ(bubble.ShownMarkup().find(u"bmp"), CXStringT::npos);
  CRect window;
  bubble.GetWindowRect(&window);
  EXPECT_EQ(bubble.Direction(), 32);
  EXPECT_EQ(window.left, 300);
  EXPECT_EQ(window.top, 200 - 16);
  vt::test::PumpPending();
  vt::test::RenderToPng(bubble, "bubble_tooltip");

  // An empty text changes nothing; a new text moves the same window.
  bubble.ShowBubble(u"", nullptr, 10, 10);
  bubble.GetWindowRect(&window);
  EXPECT_EQ(window.left, 300);
  ASSERT_TRUE(bubble.ShowBubble(u"x", nullptr, 400, 300));
  EXPECT_EQ(bubble.GetSafeHwnd(), hwnd);
  bubble.GetWindowRect(&window);
  EXPECT_EQ(window.left, 400);

  // A click hides it.
  bubble.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(30, 20));
  EXPECT_FALSE(bubble.IsWindowVisible());

  CBubbleToolTip plain(nullptr);
  ASSERT_TRUE(plain.ShowBubble(u"a", nullptr, 50, 50));
  ASSERT_TRUE(plain.GetLayeredWindowAttributes(nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 170);
}

// Pressing on the bubble's frame, or the user going to another program, hides it.
TEST(BubbleWindow, HidesOnFramePressesAndWhenTheApplicationLosesActivation) {
  vt::test::QtApp();
  CWnd chart;
  ASSERT_TRUE(chart.CreateEx(0, nullptr, u"chart", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  chart.ShowWindow(SW_SHOW);
  SetActiveWindow(chart.m_hWnd);
  CBubbleToolTip bubble(&chart);
  for (UINT press : {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN}) {
    ASSERT_TRUE(bubble.ShowBubble(u"信号", &chart, 100, 100));
    ASSERT_TRUE(bubble.IsWindowVisible());
    bubble.SendMessage(press, HTCAPTION, MAKELPARAM(100, 100));
    EXPECT_FALSE(bubble.IsWindowVisible()) << press;
  }
  ASSERT_TRUE(bubble.ShowBubble(u"信号", &chart, 100, 100));
  EXPECT_EQ(GetActiveWindow(), chart.m_hWnd) << "the bubble never takes activation";
  SetActiveWindow(0);
  EXPECT_FALSE(bubble.IsWindowVisible());
  chart.DestroyWindow();
}

// What a flag text names is never read: the bubble's document loads no resource, where a
// plain document would read the file.
TEST(BubbleWindow, TheTextDocumentLoadsNothing) {
  vt::test::QtApp();
  const std::string path = vt::test::HomeDir() + "/picture.png";
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(path)));
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  QTextDocument plain;
  ASSERT_TRUE(plain.resource(QTextDocument::ImageResource, url).isValid()) << "the test's file is readable";
  CBubbleTextDocument bubble;
  EXPECT_FALSE(bubble.resource(QTextDocument::ImageResource, url).isValid());
  bubble.setHtml(QStringLiteral("<span style=\"background-image:url(%1)\">x</span><img src=\"%1\">").arg(url.toString()));
  EXPECT_FALSE(bubble.resource(QTextDocument::ImageResource, url).isValid());
}

}  // namespace
