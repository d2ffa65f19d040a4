// Labels: background, text and foreground in that order, horizontal and vertical.
#include <gtest/gtest.h>

#include "app/widgets/StockStatic.h"
#include "platform/qt/testing/RecordingDC.h"
#include "platform/qt/tests/TestWindow.h"

using vt::test::FixedFontMetricsScope;

namespace {

class StaticTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 200, 100)));
  }
  // Declared before parent, so the fixed metrics are in force before the window is made.
  FixedFontMetricsScope metrics;
  CTestWnd parent;
};

TEST_F(StaticTest, CreationKeepsTheTextAndLeavesTheLabelHidden) {
  CStockGradientStatic label;
  ASSERT_TRUE(label.Create(u"涨停", CRect(10, 10, 90, 30), &parent, 5));
  EXPECT_EQ(label.m_strText, u"涨停");
  EXPECT_EQ(label.GetDlgCtrlID(), 5);
  // Whoever creates a label has to show it; creation alone leaves WS_VISIBLE off.
  EXPECT_EQ(label.GetStyle() & WS_VISIBLE, 0u);
  CRect client;
  label.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 80, 20));
}

TEST_F(StaticTest, HorizontalLabelDrawsGradientThenOneLineOfTextThenFrame) {
  CStockGradientStatic label;
  // Eleven full-width characters need 132 pixels even at 12 each, so they cannot fit in the 80 of
  // the label.
  ASSERT_TRUE(label.Create(u"一段比标签宽得多的文字", CRect(0, 0, 80, 20), &parent, 5));
  label.SetFont(u"宋体", 6, 12);
  CRecordingDC dc(80, 20);
  label.OnDraw(&dc);
  const auto& records = dc.Records();
  // The exact count comes first because the records are then read by index. Their order is the
  // painting order: a gradient drawn later would cover the text.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].op, "FillPath");
  // A COLORREF keeps red in the low byte, so 0x140AFF is red FF, green 0A, blue 14, and the bytes
  // swap places in ARGB.
  EXPECT_EQ(records[0].color, 0xFFFF0A14u);  // 0x140AFF as an opaque ARGB
  EXPECT_EQ(records[0].color2, 0xFF000000u);
  EXPECT_EQ(records[1].op, "DrawText");
  EXPECT_EQ(records[1].format, DT_CENTER | DT_VCENTER | DT_SINGLELINE) << "clipped to one line, never wrapped";
  EXPECT_EQ(records[1].textColor, 0xFFFFFFu);
  EXPECT_EQ(records[1].fontFace, u"宋体");
  EXPECT_EQ(records[1].bkMode, TRANSPARENT);
  EXPECT_EQ(records[2].op, "Rectangle");
  EXPECT_EQ(records[2].rect, CRect(0, 0, 80, 20));
  EXPECT_EQ(records[2].penColor, 0x0000FFu);
  EXPECT_EQ(records[2].brushStyle, static_cast<UINT>(BS_NULL)) << "a frame, the inside untouched";
  // The gradient runs left to right: red at the left edge, near black at the right.
  EXPECT_GT(GetRValue(dc.GetPixel(1, 10)), 240);
  // The frame covers columns 0 and 79 in full red, so the samples are taken one pixel inside, at 1
  // and 78.
  EXPECT_LT(GetRValue(dc.GetPixel(78, 10)), 16);
}

TEST_F(StaticTest, EmptyLabelDrawsOnlyBackgroundAndForeground) {
  CStockGradientStatic label;
  ASSERT_TRUE(label.Create(u"", CRect(0, 0, 40, 20), &parent, 5));
  CRecordingDC dc(40, 20);
  label.OnDraw(&dc);
  // Both text calls are checked, so an empty string may not be drawn by either route.
  EXPECT_TRUE(dc.Find("DrawText").empty());
  EXPECT_TRUE(dc.Find("TextOut").empty());
  EXPECT_EQ(dc.Find("FillPath").size(), 1u);
  EXPECT_EQ(dc.Find("Rectangle").size(), 1u);
}

TEST_F(StaticTest, VerticalLabelStacksItsTextAndRunsItsGradientDown) {
  CStockGradientStatic label;
  ASSERT_TRUE(label.Create(u"上证", CRect(0, 0, 20, 60), &parent, 5));
  // Set after creation, so the direction must be read when the label is painted.
  label.m_bVertical = true;
  CRecordingDC dc(20, 60);
  label.OnDraw(&dc);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 2u) << "one character a line";
  EXPECT_EQ(texts[0].text, u"上");
  EXPECT_EQ(texts[1].text, u"证");
  EXPECT_GT(texts[1].rect.top, texts[0].rect.top);
  EXPECT_GT(GetRValue(dc.GetPixel(10, 1)), 240);  // inside the frame
  EXPECT_LT(GetRValue(dc.GetPixel(10, 58)), 16);
  // At x = 18 of 20 a gradient running left to right would be nearly black, so a bright red in the
  // top row shows that it runs down.
  EXPECT_GT(GetRValue(dc.GetPixel(18, 1)), 200) << "not left to right";
}

}  // namespace
