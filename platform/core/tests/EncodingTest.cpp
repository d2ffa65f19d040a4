#include <gtest/gtest.h>

#include "platform/core/Encoding.h"

namespace {

TEST(Encoding, Utf8RoundTrip) {
  const std::u16string texts[] = {
      u"", u"600000SH", u"浦发银行", u"错误信息：", u"\U0001F4C8 chart", u"a\u00e9\u4e2d\U00010000z",
  };
  for (const auto& text : texts) EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"中"), "\xE4\xB8\xAD");
}

TEST(Encoding, MalformedUtf8AndUtf16BecomeReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xE4\xB8", u"a\uFFFD"},                // cut off at the end
      {"\xE4\xB8" "a", u"\uFFFDa"},              // cut off before an ASCII byte
      {"\xC0\xAF", u"\uFFFD"},                   // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD"},               // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},           // above U+10FFFF
      {"\x80x", u"\uFFFDx"},                     // a stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;

  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(u"x" + std::u16string(1, char16_t(0xDC00)) + u"y"), "x\xEF\xBF\xBDy");
}

TEST(Encoding, GbkRoundTripOfTheCodePage936) {
  std::string gbk;
  ASSERT_TRUE(Utf16ToGbk(u"中国平安 600000SH", gbk));
  EXPECT_EQ(gbk, "\xD6\xD0\xB9\xFA\xC6\xBD\xB0\xB2 600000SH");
  std::u16string wide;
  ASSERT_TRUE(GbkToUtf16(gbk, wide));
  EXPECT_EQ(wide, u"中国平安 600000SH");

  // Code page 936 has the euro sign at 0x80, which plain GB2312 lacks.
  ASSERT_TRUE(GbkToUtf16("\x80", wide));
  EXPECT_EQ(wide, u"\u20AC");
}

TEST(Encoding, GbkConversionsReportWhatHadNoForm) {
  std::u16string wide;
  EXPECT_FALSE(GbkToUtf16("a\xFF" "b", wide));
  EXPECT_EQ(wide, u"a\uFFFDb");
  EXPECT_FALSE(GbkToUtf16("ab\xD6", wide));  // a lead byte cut off at the end
  EXPECT_EQ(wide, u"ab\uFFFD");

  std::string gbk;
  EXPECT_FALSE(Utf16ToGbk(u"a\U0001F4C8b", gbk));  // one character, two code units
  EXPECT_EQ(gbk, "a?b");
  EXPECT_FALSE(Utf16ToGbk(u"x" + std::u16string(1, char16_t(0xD800)), gbk));
  EXPECT_EQ(gbk, "x?");

  EXPECT_TRUE(Utf16ToGbk(u"", gbk));
  EXPECT_EQ(gbk, "");
}

TEST(Encoding, LongTextsCrossTheConversionBuffer) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i) text += u"股";
  std::string gbk;
  ASSERT_TRUE(Utf16ToGbk(text, gbk));
  EXPECT_EQ(gbk.size(), 6000u);
  std::u16string back;
  ASSERT_TRUE(GbkToUtf16(gbk, back));
  EXPECT_EQ(back, text);
}

}  // namespace
