// Named fonts, colours and caption tables as the rest of the system indexes them.
#include <gtest/gtest.h>

#include <cstdio>

#include "guicommon/Panecommon.h"

namespace {

TEST(PanecommonGlobals, FontsCarryTheirRecords) {
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfHeight, 16);
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfWidth, 8);
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfWeight, 700);
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfQuality, 2);
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfPitchAndFamily, 0x12);
  EXPECT_EQ(SongTi_16_8_Font_Bold.m_LogFont.lfCharSet, 1);
  EXPECT_EQ(std::u16string(SmallFont_10_10.m_LogFont.lfFaceName), u"Small Fonts");
  EXPECT_EQ(KaiTi_14_7_Font.m_LogFont.lfWeight, 400);
  // m_LogFont is the record kept in the wrapper, while GetLogFont fills a separate one. Checking
  // both catches a font whose object was made from other values than its record.
  LOGFONT made{};
  ASSERT_GT(HeiTi_20_10_Font.GetLogFont(&made), 0);
  EXPECT_EQ(std::u16string(made.lfFaceName), u"黑体");
  EXPECT_EQ(made.lfHeight, 20);

  CAutoFont defaults;
  EXPECT_EQ(std::u16string(defaults.m_LogFont.lfFaceName), u"Times New Roman");
  // In a LOGFONT a negative height asks for the character height and a positive one for the cell
  // height, so -12 and 12 are different sizes.
  EXPECT_EQ(defaults.m_LogFont.lfHeight, -12);
  // A face longer than the field is cut to 31 characters and stays terminated.
  CAutoFont longFace(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
  EXPECT_EQ(std::u16string(longFace.m_LogFont.lfFaceName).size(), 31u);

  EXPECT_EQ(StockObjectFont_By_SYSTEM_FONT.m_hObject, GetStockObject(SYSTEM_FONT));
  // The wrappers of stock fonts and the icon title font hold a handle but leave their record
  // blank, so code must not take a size or face from m_LogFont here.
  EXPECT_EQ(StockObjectFont_By_SYSTEM_FONT.m_LogFont.lfHeight, 0);
  EXPECT_EQ(StockObjectFont_By_SYSTEM_FIXED_FONT.m_hObject, GetStockObject(SYSTEM_FIXED_FONT));
  EXPECT_NE(IconTitleFont.m_hObject, nullptr);
  EXPECT_EQ(IconTitleFont.m_LogFont.lfFaceName[0], 0);
}

TEST(PanecommonGlobals, TablesKeepTheirOrderAndSpelling) {
  EXPECT_EQ(std::u16string(kTypeName[12]), u"年线");
  EXPECT_EQ(std::u16string(StockTypeName[15]), u"深证A股（中小企业）");
  // This table spells the type with half-width brackets and StockTypeName with full-width ones, so
  // a text from one does not match the other.
  EXPECT_EQ(std::u16string(StockTypeUsefully[2]), u"深证A股(中小企业)");
  EXPECT_EQ(std::u16string(StockTypeName[28]), u"创业板");
  EXPECT_EQ(std::u16string(TradyPolicyNameArray[0]), u"   卖 出   ");
  // The padding is part of the text: 3 spaces, two characters with a space between, 3 spaces make
  // 9.
  EXPECT_EQ(std::u16string(TradyPolicyNameArray[0]).size(), 9u);
  EXPECT_EQ(std::u16string(CwQuarterDispStr[3]), u"④");
  // Two columns share a caption, so a column must be identified by its index.
  EXPECT_EQ(std::u16string(YjbbColumnName[6]), std::u16string(YjbbColumnName[3]));
  EXPECT_EQ(std::u16string(UpchinaSdfxReportNameArray[6]), u"   目标涨幅排名   ");
  // A COLORREF is laid out as 0x00BBGGRR, so this is red 0xDB, green 0x46, blue 0x2E.
  EXPECT_EQ(RaiseTextColor, 0x2E46DBu);
  EXPECT_EQ(FallTextColor, 0x50FF50u);
}

// The formats take a double even where no decimals are shown, as 3.0 giving 第3季度报 proves; an int
// argument would not match them.
TEST(PanecommonGlobals, FinanceFormatsGiveTheirDisplayTexts) {
  CXStringT text;
  text.Format(DUV_Finance_Field_Info[36].lpszFormat, 12.5);
  EXPECT_EQ(text, u"12.50%");
  text.Format(DUV_Finance_Field_Info[0].lpszFormat, 3.0);
  EXPECT_EQ(text, u"第3季度报");
  EXPECT_EQ(std::u16string(DUV_Finance_Field_Info[44].lpszCaption), u"股东人数");
}

}  // namespace
