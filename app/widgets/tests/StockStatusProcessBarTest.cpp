// The status-bar progress bar: its percentage text and colours, the frame over the bar, the
// fixed tooltip, and the stop question on a double click.
#include <gtest/gtest.h>

#include "app/widgets/StockStatusProcessBar.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpUntil;

class CProbedStatusBar : public CStockStatusProcessBar {
 public:
  using CStockStatusProcessBar::Draw;
};

class StatusProgressTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(frame.Make(nullptr, CRect(0, 0, 400, 60)));
    // Created as the main frame creates it: visible, smooth, empty, id 0.
    ASSERT_TRUE(bar.Create(0x50000001, CRect(), &frame, 0));
    bar.MoveWindow(10, 10, 200, 20);
    bar.SendMessage(PBM_SETRANGE32, 0, 200);
    bar.SetPos(0);
    bar.SetStep(1);
  }
  void TearDown() override {
    bar.GetTooltip().Pop();
    vt::test::QtApp().m_pMainWnd = nullptr;
    QtTest::TearDown();
  }
  CTestWnd frame;
  CProbedStatusBar bar;
};

TEST_F(StatusProgressTest, FiftyOfTwoHundredReadsTwentyFivePercentInTwoColoursInsideAFrame) {
  bar.SetPos(50);
  EXPECT_EQ(bar.GetProgress().GetText(), u"25%");

  CRecordingDC dc(200, 20);
  bar.Draw(&dc, CRect(0, 0, 200, 20), TRUE);
  const auto fills = dc.Find("FillSolidRect");
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.front().rect, CRect(0, 0, 200, 20));
  EXPECT_EQ(fills.front().color, 0u);  // black background
  // The filled part ends at a quarter of the bar and starts blue.
  int filledRight = 0;
  for (size_t i = 1; i < fills.size(); ++i) filledRight = std::max(filledRight, static_cast<int>(fills[i].rect.right));
  EXPECT_EQ(filledRight, 50);
  EXPECT_EQ(fills[1].color, 0xFF0000u);
  // The text twice, each clipped to its part: blue over the bar, light grey beside it.
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, u"25%");
  EXPECT_EQ(texts[0].textColor, 0xFF0000u);
  EXPECT_EQ(texts[1].textColor, 0xB4B4B4u);
  EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
  // The 3-D frame comes last: black top and left, white bottom and right.
  ASSERT_EQ(dc.Records().back().op, "Draw3dRect");
  EXPECT_EQ(dc.Records().back().rect, CRect(0, 0, 200, 20));
  EXPECT_EQ(dc.Records().back().color, 0u);
  EXPECT_EQ(dc.Records().back().color2, 0xFFFFFFu);

  // The window paints the same through its buffer.
  bar.UpdateWindow();
  const QImage image = vt::test::BackingImage(bar);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(199, 19), QColor(255, 255, 255));
  const QColor start = image.pixelColor(2, 10);  // the ramp starts blue
  EXPECT_GT(start.blue(), 240);
  EXPECT_LT(start.red(), 10);
  EXPECT_EQ(image.pixelColor(150, 3), QColor(0, 0, 0));   // the empty part
  vt::test::RenderToPng(bar, "status_progress_bar_25");
}

TEST_F(StatusProgressTest, TextFollowsTheRangeAndTheTooltipStaysFixed) {
  struct Case {
    int lower, upper, pos;
    const char16_t* text;
  };
  for (const Case& c : {Case{0, 100, 0, u"0%"}, Case{0, 100, 100, u"100%"}, Case{0, 3, 1, u"33%"},
                        Case{0, 0, 0, u"0%"}, Case{100, 300, 150, u"25%"}}) {
    bar.SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
    bar.SetPos(c.pos);
    EXPECT_EQ(bar.GetProgress().GetText(), c.text) << c.lower << ".." << c.upper << " at " << c.pos;
    EXPECT_EQ(bar.GetTooltipText(), u"鼠标双击进度条,可以终止正在进行中的任务!");
  }

  // Hovering the bar shows the tip.
  CToolTipCtrl& tip = bar.GetTooltip();
  ASSERT_TRUE(::IsWindow(tip.m_hWnd));
  EXPECT_EQ(tip.GetToolCount(), 1);
  tip.SetDelayTime(TTDT_INITIAL, 0);
  vt::test::SendMouse(bar, QEvent::MouseMove, CPoint(20, 10));
  ASSERT_TRUE(PumpUntil([&] { return !tip.GetShownText().empty(); }));
  EXPECT_EQ(tip.GetShownText(), u"鼠标双击进度条,可以终止正在进行中的任务!");
}

TEST_F(StatusProgressTest, DoubleClickAsksAndOnlyOkSendsTheStopMessage) {
  CTestWnd main;
  ASSERT_TRUE(main.Make(nullptr, CRect(0, 0, 100, 100)));
  vt::test::QtApp().m_pMainWnd = &main;
  CMessageBoxRecorder boxes;

  boxes.QueueAnswer(IDCANCEL);
  vt::test::SendMouse(bar, QEvent::MouseButtonDblClick, CPoint(20, 10), Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], u"是否停止搜股？");
  EXPECT_EQ(boxes.Requests()[0].type & MB_TYPEMASK, MB_OKCANCEL);
  EXPECT_TRUE(main.Of(CStockStatusProcessBar::kStopSearchMessage).empty());

  boxes.QueueAnswer(IDOK);
  vt::test::SendMouse(bar, QEvent::MouseButtonDblClick, CPoint(20, 10), Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(boxes.Texts().size(), 2u);
  const auto stops = main.Of(CStockStatusProcessBar::kStopSearchMessage);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].wParam, 0u);
  EXPECT_EQ(stops[0].lParam, 0);
}

}  // namespace
