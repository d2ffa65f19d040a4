// Cell painters and data boxes on the recording DC; the number forms as tables.
#include <gtest/gtest.h>

#include <functional>

#include "guicommon/Panecommon.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

// GoogleTest builds a new fixture for each test, so one test's recorded draws cannot show up in
// the next. Within a test the records pile up in m_dc until Only clears them.
class CellPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  vt::test::FixedFontMetricsScope m_fixed;
  CRecordingDC m_dc{300, 300};
  const CRect m_cell{0, 0, 100, 20};

  // Takes the one text draw made since the last Clear and empties the recorder, so the next case
  // counts from zero. The result of Find is held by value, so it outlives the Clear. A wrong count
  // is only a non-fatal failure; with no draw at all an empty record is returned instead of
  // indexing an empty list.
  CDrawRecord Only() {
    auto texts = m_dc.Find("DrawText");
    EXPECT_EQ(texts.size(), 1u);
    m_dc.Clear();
    return texts.empty() ? CDrawRecord{} : texts[0];
  }
};

// A value that is whole loses its decimals, so 1234567.0 with 2 decimals gives "1,234,567", while
// 0.5 gives "0.50". The test is on the value and not on the rounded text: 12345.999 rounds up to
// "12,346.00" and keeps its zeros.
TEST(ContributionValueToStr, GroupsThousands) {
  struct Case {
    double value;
    int decimals;
    const char16_t* text;
  };
  const Case cases[] = {
      {1234567.0, 2, u"1,234,567"},     {1234567.891, 2, u"1,234,567.89"}, {0.5, 2, u"0.50"},
      {1234.6, 0, u"1,235"},            {12345.999, 2, u"12,346.00"},      {999999.5, 2, u"999,999.50"},
      {-1234.56, 2, u"-1,234.56"},      {-123456.0, 2, u"-123,456"},       {-0.25, 2, u"-0.25"},
      {123.0, 2, u"123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContributionValueToStr(c.value, c.decimals), c.text) << c.value;
  }
  // These calls pass integers and no decimal count. With -100000 the sign must not count as a
  // digit, or six digits would give a comma right after the minus.
  EXPECT_EQ(ContributionValueToStr(1000), u"1,000");
  EXPECT_EQ(ContributionValueToStr(100), u"100");
  EXPECT_EQ(ContributionValueToStr(-100000), u"-100,000");
  EXPECT_EQ(ContributionValueToStr(-1234), u"-1,234");
  // The smallest int64_t has no positive counterpart, so a formatter that negates the value first
  // would overflow on it. It is spelled as a subtraction because 9223372036854775808 alone does
  // not fit a signed 64-bit literal.
  EXPECT_EQ(ContributionValueToStr(int64_t{-9223372036854775807 - 1}), u"-9,223,372,036,854,775,808");
}

TEST_F(CellPainterTest, NumberFormsAndColours) {
  CAutoFont& font = SongTi_12_6_Font;
  const int f = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
  // The colour in force before the draws. "float zero" expects it in its record, so that "--" is
  // drawn without a colour of its own, whereas "int" draws its "--" in the colour passed in.
  const COLORREF before = 0x123456;
  m_dc.SetTextColor(before);
  struct Case {
    const char* what;
    std::function<void()> draw;
    const char16_t* text;
    COLORREF color;
  };
  // Prices compare with a tolerance: 10.0000005f is stored as about 10.00000095, the next float
  // above 10, and still counts as equal to 10.00. Amounts of 999,999.5 and 1,000,000 are written
  // in full, while 123456789 is divided by 10000 to 12345.6789 and cut, not rounded, to 12,345万.
  const Case cases[] = {
      {"float equal", [&] { DrawFloatPrice(&m_dc, m_cell, 10.00, 10.0000005f, f, font); }, u"10.00", EqualTextColor},
      {"float zero", [&] { DrawFloatPrice(&m_dc, m_cell, 0.0000005, 1.0f, f, font); }, u"--", before},
      {"float below ref", [&] { DrawFloatPrice(&m_dc, m_cell, 9.5, 10.0f, f, font); }, u"9.50", FallTextColor},
      {"float1 a above b", [&] { DrawFloatPrice1(&m_dc, m_cell, 3.0, 2.0f, 1.0f, f, font); }, u"3.00", RaiseTextColor},
      {"float2", [&] { DrawFloatPrice2(&m_dc, m_cell, 3.14159, 3, 0xFF, f, font); }, u"3.142", 0xFF},
      {"float3", [&] { DrawFloatPrice3(&m_dc, m_cell, 11.0, 10.0f, 1, f, font); }, u"11.0", RaiseTextColor},
      {"percent up", [&] { DrawPercentPrice(&m_dc, m_cell, 1.234f, f, font); }, u"+1.23%", RaiseTextColor},
      {"percent down", [&] { DrawPercentPrice(&m_dc, m_cell, -1.234f, f, font); }, u"-1.23%", FallTextColor},
      {"zhangdie", [&] { DrawZhangdiePrice(&m_dc, m_cell, 0.5f, f, font); }, u"+0.50", RaiseTextColor},
      {"pe quarter", [&] { DrawShiYingLv(&m_dc, m_cell, 15.5, 3, f, font); }, u"15.50③", 0xFFFFFF},
      {"pe no quarter", [&] { DrawShiYingLv(&m_dc, m_cell, 15.5, 0, f, font); }, u"15.50", 0xFFFFFF},
      {"int", [&] { DrawIntPrice(&m_dc, m_cell, 0.0, 0xAB, f, font); }, u"--", 0xAB},
      {"weicha", [&] { DrawWeichaPrice(&m_dc, m_cell, -12.0, f, font); }, u"-12", FallTextColor},
      {"sfw negative", [&] { DrawSFWPrice(&m_dc, m_cell, -1234.56, 2, 0xCC, f, font); }, u"-1,234.56", 0xCC},
      {"amount wan", [&] { DrawAmountPrice(&m_dc, m_cell, 123456789.0, 2, 0xDD, f, font); }, u"12,345万", 0xDD},
      {"amount full", [&] { DrawAmountPrice(&m_dc, m_cell, 999999.5, 2, 0xDD, f, font); }, u"999,999.50", 0xDD},
      {"amount million", [&] { DrawAmountPrice(&m_dc, m_cell, 1000000.0, 2, 0xDD, f, font); }, u"1,000,000", 0xDD},
      // Past 2^31 ten-thousands the count no longer wraps.
      {"amount huge", [&] { DrawAmountPrice(&m_dc, m_cell, 3e13, 2, 0xDD, f, font); }, u"3,000,000,000万", 0xDD},
  };
  for (const Case& c : cases) {
    c.draw();
    const CDrawRecord record = Only();
    EXPECT_EQ(record.text, c.text) << c.what;
    EXPECT_EQ(record.textColor, c.color) << c.what;
    EXPECT_EQ(record.format, static_cast<UINT>(f)) << c.what;
    EXPECT_EQ(record.fontHeight, 12) << c.what;
    // Font and colour are given back.
    EXPECT_EQ(m_dc.GetTextColor(), before) << c.what;
    // Compares the address of the selected font object, so a painter that left the caller's font
    // selected would fail here even if the text were right.
    EXPECT_NE(m_dc.GetCurrentFont(), &font) << c.what;
  }
}

// Rows are 20 high from the box's top at 100, so row i starts at 100 + 20 * i: 100, 120, 140 and
// 160. The bottom of 180 is just filled by four rows.
TEST_F(CellPainterTest, DataBoxDrawsRowsFromTheTop) {
  BoxTextInfoVector lines(4);
  MakeAmountTypeDataForDraw(lines[0], u"成交额", 123456789.0, 2, 0x00FFFF);
  MakePercentTypeDataForDraw(lines[1], u"涨幅", 1.234);
  MakeFloatTypeDataForDraw(lines[2], u"", 0.0, 10.0);
  lines[3].strCaption = u"标题";  // type 9: caption only
  DrawDataBox(&m_dc, CRect(10, 100, 200, 180), lines, 20);

  const auto texts = m_dc.Find("DrawText");
  // Rows 0 and 1 record a caption and a value, rows 2 and 3 one text, which makes 2 + 2 + 1 + 1 =
  // 6. Records 0 and 1 thus belong to row 0, 2 and 3 to row 1, 4 to row 2 and 5 to row 3. This is
  // an ASSERT because the lines below index up to 5.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].text, u"成交额");
  EXPECT_EQ(texts[0].textColor, 0xDEDDDCu);
  EXPECT_EQ(texts[0].format, static_cast<UINT>(DT_VCENTER | DT_SINGLELINE));
  EXPECT_EQ(texts[0].fontHeight, 16);
  EXPECT_EQ(texts[1].text, u"12,345万");
  // The value gets the whole row as its rectangle, not just the space right of the caption.
  EXPECT_EQ(texts[1].rect, CRect(10, 100, 200, 120));
  EXPECT_EQ(texts[1].fontWeight, 700);
  EXPECT_EQ(texts[3].text, u"+1.23%");
  EXPECT_EQ(texts[3].textColor, RaiseTextColor);
  EXPECT_EQ(texts[3].rect.top, 120);
  EXPECT_EQ(texts[4].text, u"--");  // empty caption: the value alone
  EXPECT_EQ(texts[4].rect.top, 140);
  EXPECT_EQ(texts[5].text, u"标题");
  EXPECT_EQ(texts[5].rect.top, 160);
  // The box leaves the caption colour and font selected.
  EXPECT_EQ(m_dc.GetTextColor(), 0xDEDDDCu);
  EXPECT_EQ(m_dc.GetCurrentFont(), &SongTi_16_8_Font);
}

}  // namespace
