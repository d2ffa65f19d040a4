// Scoped DCs and the GDI text, number, frame and geometry helpers on the recording DC.
#include <gtest/gtest.h>

#include "app/drawing/GdiText.h"
#include "app/drawing/StockDC.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

class GdiHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    m_dc.SelectObject(&SongTi_12_6_Font);
  }
  // Members are built in this order and destroyed in reverse, so the fixed metrics are in force
  // for the whole life of the DC. The expected positions below depend on them.
  vt::test::FixedFontMetricsScope m_fixed;
  CRecordingDC m_dc{300, 300};
};

TEST_F(GdiHelpersTest, BufferDcCopiesOnlyItsArea) {
  {
    CStockBufferDC buffer(m_dc.GetSafeHdc(), CRect(10, 10, 110, 60));
    BITMAP bitmap{};
    ASSERT_NE(buffer.GetCurrentBitmap(), nullptr);
    buffer.GetCurrentBitmap()->GetBitmap(&bitmap);
    // The bitmap reaches from (0, 0) to the corner of the area; the area itself is only 100 by 50.
    EXPECT_EQ(bitmap.bmWidth, 110);
    EXPECT_EQ(bitmap.bmHeight, 60);
    // The whole buffer is painted, also outside the area, so that the white pixel at (9, 9) below
    // proves that only the area was copied. The copy is made when the block ends.
    buffer.FillSolidRect(0, 0, 110, 60, 0x0000FF);
  }
  const auto blits = m_dc.Find("BitBlt");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].rect, CRect(10, 10, 110, 60));
  EXPECT_EQ(m_dc.GetPixel(10, 10), 0x0000FFu);
  EXPECT_EQ(m_dc.GetPixel(9, 9), 0xFFFFFFu);

  // Without a target it paints into its own memory and copies nothing.
  CStockBufferDC alone(nullptr, CRect(0, 0, 20, 20));
  alone.FillSolidRect(0, 0, 20, 20, 0);
}

TEST_F(GdiHelpersTest, SelectorsPutBackWhatWasSelected) {
  CFont* before = m_dc.GetCurrentFont();
  {
    // With no font nothing is selected, and the destructor must not put anything back either.
    CStockFontDC none(&m_dc, nullptr);
    EXPECT_EQ(m_dc.GetCurrentFont(), before);
    CStockFontDC font(&m_dc, &HeiTi_16_8_Font);
    CStockPenDC pen(m_dc.GetSafeHdc(), 0x00FF00);
    CStockBrushDC brush(m_dc.GetSafeHdc(), 0xFF0000);
    m_dc.Rectangle(0, 0, 10, 10);
    const auto drawn = m_dc.Find("Rectangle");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].penColor, 0x00FF00u);
    EXPECT_EQ(drawn[0].brushColor, 0xFF0000u);
    EXPECT_EQ(m_dc.GetCurrentFont(), &HeiTi_16_8_Font);
  }
  // The block has ended the selectors in reverse order, brush, pen and font, each giving back what
  // it had found.
  EXPECT_EQ(m_dc.GetCurrentFont(), before);
  EXPECT_EQ(m_dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
}

TEST_F(GdiHelpersTest, VerticalTextIsCentredInItsBand) {
  DrawVerticalText(&m_dc, u"ab", 0, 0, 20, 100);
  const auto texts = m_dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 2u);
  // Each character takes a line of 14, so two take 28 and the first starts at (100 - 28) / 2 = 36,
  // the second at 36 + 14 = 50.
  EXPECT_EQ(texts[0].rect.top, 36);
  EXPECT_EQ(texts[1].rect.top, 50);
  EXPECT_EQ(MeasureVerticalText(&m_dc, u""), CSize(0, 0));
  EXPECT_EQ(MeasureTextCharWise(&m_dc, u"a", 2), CSize(18, 42));
}

TEST_F(GdiHelpersTest, NumbersSplitIntoWholeAndDecimals) {
  struct Case {
    double value;
    int decimals;
    const char16_t* whole;
    const char16_t* decimalsText;
  };
  // A value that is practically whole has no decimals, as 7.0000004 shows, while 1.999 is only
  // rounded to a whole number and keeps ".00". The sign belongs to the whole part, so -0.25 must
  // give "-0" or the minus would be lost.
  const Case cases[] = {
      {12.5, 2, u"12", u".50"}, {7.0, 2, u"7", u""},     {-0.25, 2, u"-0", u".25"},
      {1.999, 2, u"2", u".00"}, {-3.456, 1, u"-3", u".5"}, {7.0000004, 2, u"7", u""},
      // Axes of volumes, amounts and OBV go past 32 bits.
      {2147483648.0, 0, u"2147483648", u""}, {1099511627776.0, 0, u"1099511627776", u""},
      {1099511627776.25, 2, u"1099511627776", u".25"}, {-2147483649.0, 0, u"-2147483649", u""},
      {-5000000000.5, 1, u"-5000000000", u".5"},
      // A small negative value that rounds to zero shows no sign.
      {-0.004, 2, u"0", u".00"}, {-0.0, 2, u"0", u""}, {-0.0004, 3, u"0", u""}, {-0.006, 2, u"-0", u".01"},
  };
  for (const Case& c : cases) {
    CXStringT whole;
    CXStringT decimals;
    SplitNumberText(whole, decimals, c.decimals, c.value);
    EXPECT_EQ(whole, c.whole) << c.value;
    EXPECT_EQ(decimals, c.decimalsText) << c.value;
  }

  m_dc.SetTextColor(0x111111);
  const HGDIOBJ plainHandle = SongTi_14_7_Font.m_hObject;
  DrawNumberWithDecimals(&m_dc, 5, 7, SongTi_14_7_Font, 0x2E46DB, 12.5);
  DrawNumberWithDecimals(&m_dc, 5, 30, SongTi_14_7_Font, 0x2E46DB, 1.25);
  EXPECT_EQ(SongTi_14_7_Font.m_hObject, plainHandle);  // the caller's font is not made again
  const auto texts = m_dc.Find("TextOut");
  // Two numbers of three pieces each: the whole part, the point and the decimals.
  ASSERT_EQ(texts.size(), 6u);
  // The whole part and the point plain, the decimals underlined after them.
  struct Piece {
    const char16_t* text;
    CPoint at;
    bool underlined;
  };
  // A digit and the point are each 7 wide in this font: "12" takes 14, so the point is at 5 + 14
  // and the decimals are at 5 + 21.
  const Piece pieces[] = {{u"12", CPoint(5, 7), false}, {u".", CPoint(5 + 14, 7), false}, {u"50", CPoint(5 + 21, 7), true}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i].text, pieces[i].text);
    EXPECT_EQ(texts[i].points[0], pieces[i].at) << i;
    EXPECT_EQ(texts[i].fontUnderline, pieces[i].underlined) << i;
    EXPECT_EQ(texts[i].textColor, 0x2E46DBu);
  }
  EXPECT_EQ(SongTi_14_7_Font.m_LogFont.lfUnderline, 0);  // switched back
  EXPECT_EQ(m_dc.GetTextColor(), 0x111111u);
  EXPECT_EQ(m_dc.GetCurrentFont(), &SongTi_12_6_Font);
}

TEST_F(GdiHelpersTest, WrapsTextToAWidth) {
  CXStringT text = u"W";
  CXStringT line;
  // The line is taken off the front of the text, so the text is empty afterwards. A character too
  // wide must still be taken, or a loop over the rest would never end.
  EXPECT_TRUE(SplitLineToWidth(&m_dc, 3, text, line));  // one character wider than the width
  EXPECT_EQ(line, u"W");
  EXPECT_TRUE(text.empty());

  std::vector<CXStringT> lines;
  WrapTextToWidth(&m_dc, 1, u"x", lines);
  EXPECT_EQ(lines, std::vector<CXStringT>{u"x"});
  // Narrow characters are 6 wide, so four of them fill the width of 24 exactly; a line that just
  // fits is not broken.
  WrapTextToWidth(&m_dc, 24, u"abcdefghij", lines);
  EXPECT_EQ(lines, (std::vector<CXStringT>{u"abcd", u"efgh", u"ij"}));
  WrapTextToWidth(&m_dc, 24, u"均线ab多空指标", lines);  // wide characters are 12
  // "ab多" is 6 + 6 + 12 = 24, so narrow and wide characters share a full line.
  EXPECT_EQ(lines, (std::vector<CXStringT>{u"均线", u"ab多", u"空指", u"标"}));
  // A character wider than the line goes alone, a surrogate pair whole.
  WrapTextToWidth(&m_dc, 5, u"\U0001F600a\U00020000", lines);
  EXPECT_EQ(lines, (std::vector<CXStringT>{u"\U0001F600", u"a", u"\U00020000"}));

  // The result is the y below the last line, where a caller can go on drawing: the third line
  // starts at 36 and the result is 50.
  const int below = DrawWrappedText(&m_dc, CRect(0, 10, 24, 200), u"abcdefghij");
  const auto texts = m_dc.Find("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].points[0].y, 10);
  EXPECT_EQ(texts[1].points[0].y, 24);
  EXPECT_EQ(texts[2].points[0].y, 36);
  EXPECT_EQ(below, 50);
  // The DC keeps its records until they are cleared, and the loop below must not see the lines
  // drawn above.
  m_dc.Clear();

  // The lead indents every line of the body, drawn or not.
  DrawPrefixedParagraph(&m_dc, CRect(0, 0, 36, 100), u"ab", u"abcdefgh", false, nullptr, 0xFF);
  // The lead "ab" is two narrow characters of 6, hence the indent of 12.
  for (const CDrawRecord& r : m_dc.Find("TextOut")) EXPECT_EQ(r.points[0].x, 12);
}

TEST_F(GdiHelpersTest, FramesSkipBlackSidesButTheLeft) {
  DrawRectSides(&m_dc, CRect(0, 0, 10, 10), 0, 0, 0xFF, -1);
  const auto lines = m_dc.Find("LineTo");
  // Of the two black sides only the left one is drawn, 0xFF gives the second line, and the side
  // with -1 is left out.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].penColor, 0u);
  // LineTo does not paint its end point, so the line goes to 11 to cover the pixel at 10.
  EXPECT_EQ(lines[0].points[1], CPoint(0, 11));
  EXPECT_EQ(lines[1].penColor, 0xFFu);
  EXPECT_EQ(m_dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
  m_dc.Clear();
  DrawBevelFrame(&m_dc, CRect(0, 0, 20, 20), true);
  EXPECT_EQ(m_dc.Find("LineTo").size(), 8u);
}

TEST_F(GdiHelpersTest, ArrowsFillRed) {
  FillArrowShape(&m_dc, 4, 50, 50);
  EXPECT_EQ(m_dc.GetPixel(52, 51), 0x0000FFu);  // shaft
  EXPECT_EQ(m_dc.GetPixel(52, 54), 0x0000FFu);  // head
  EXPECT_EQ(m_dc.GetPixel(60, 60), 0xFFFFFFu);
  m_dc.Clear();
  FillArrowShape(&m_dc, 7, 50, 50);
  // A kind without a shape draws nothing at all.
  EXPECT_TRUE(m_dc.Records().empty());
}

TEST(SegmentCrossing, CrossingPointsAndParallels) {
  CPoint p;
  EXPECT_TRUE(IntersectLines(0, 0, 10, 10, 0, 10, 10, 0, p));
  EXPECT_EQ(p, CPoint(5, 5));
  EXPECT_FALSE(IntersectLines(0, 0, 10, 0, 0, 5, 10, 5, p));
  // Parallel lines set the point to (0, 0); it does not keep the (5, 5) of the call before.
  EXPECT_EQ(p, CPoint(0, 0));
  // These are not parallel: their lines meet at (5, 5), but that is beyond the end of the first
  // segment at (1, 1).
  EXPECT_FALSE(SegmentsIntersect(0, 0, 1, 1, 5, 5, 6, 7));
  // Large coordinates do not wrap.
  EXPECT_TRUE(SegmentsIntersect(-100000, -100000, 100000, 100000, -100000, 100000, 100000, -100000));
}

}  // namespace
