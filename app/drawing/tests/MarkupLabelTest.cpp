// The markup label: lines, shared bottoms, centring and drawing.
#include <gtest/gtest.h>

#include "app/drawing/MarkupLabel.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

class MarkupLabelTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  vt::test::FixedFontMetricsScope m_fixed;
};

TEST_F(MarkupLabelTest, DiagnosisLineIsBoldUnderlinedColouredAndCentred) {
  CMarkupLabel label(u"宋体", 10.0);
  label.SetText(u"综合得分<font color=yellow><b><u>8.5分</u></b></font>，打败了<font color=yellow><b><u>85%</u></b></font>的股票");
  const CRect area(0, 0, 400, 40);
  RECT layout{};
  label.Layout(area, layout);
  CRecordingDC dc(400, 40);
  label.DrawCentered(&dc);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].text, u"综合得分");
  EXPECT_EQ(texts[0].textColor, 0xFFFFFFu);
  EXPECT_EQ(texts[1].text, u"8.5分");
  EXPECT_EQ(texts[1].textColor, static_cast<COLORREF>(RGB(255, 255, 0)));
  EXPECT_EQ(texts[1].fontWeight, 700);
  EXPECT_EQ(texts[2].fontWeight, 400);
  EXPECT_EQ(texts[3].text, u"85%");
  // One line, centred: as much room on the left as on the right, all on one bottom.
  const int left = texts.front().rect.left;
  const int right = texts.back().rect.right;
  EXPECT_LE(std::abs(left - (400 - right)), 1);
  for (const CDrawRecord& r : texts) EXPECT_EQ(r.rect.bottom, texts[0].rect.bottom);
  for (size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i].rect.left, texts[i - 1].rect.right);
  // The underline lives in the run's font.
  bool underlined = false;
  for (const CMarkupRun& run : label.Runs()) underlined |= run.text == u"85%" && run.style.underline;
  EXPECT_TRUE(underlined);
}

TEST_F(MarkupLabelTest, LinesBreakOnlyWhereAsked) {
  CMarkupLabel label(u"宋体", 9.0);
  label.SetText(u"");
  RECT layout{};
  label.Layout(CRect(10, 10, 110, 60), layout);
  EXPECT_EQ(CRect(layout), CRect(10, 60, 10, 60));

  label.SetText(u"ab<font size=5>CD</font>\r\n\r\nxy");
  label.Layout(CRect(0, 0, 200, 100), layout);
  CRecordingDC dc(200, 100);
  label.DrawCentered(&dc);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].rect.bottom, texts[1].rect.bottom);  // different sizes, one bottom
  EXPECT_GT(texts[1].rect.Height(), texts[0].rect.Height());
  EXPECT_EQ(texts[0].rect.left, texts[2].rect.left);  // each line starts at the left edge
  // The empty line between them is only the spacing high: 2 below the first line's runs,
  // 4 for the break, 2 above the last line's runs.
  EXPECT_EQ(texts[2].rect.top - texts[0].rect.bottom, 8);

  // A line wider than the label is not wrapped; centring moves it past the left edge.
  label.SetText(u"a very long line that does not fit");
  label.Layout(CRect(50, 0, 100, 20), layout);
  EXPECT_GT(CRect(layout).Width(), 50);
  CRecordingDC narrow(200, 20);
  label.DrawCentered(&narrow);
  ASSERT_EQ(narrow.Find("DrawText").size(), 1u);
  EXPECT_LT(narrow.Find("DrawText")[0].rect.left, 50);
}

}  // namespace
