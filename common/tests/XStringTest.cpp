// CXStringT's own members: Format keeps the text when there is nothing to put in its
// place, Trim removes only U+0020, Left clamps, and the GBK conversions.
#include <gtest/gtest.h>

#include <string>

#include "common/XString.h"

namespace {

std::u16string Str(const CXStringT& text) { return std::u16string(text.View()); }

TEST(XString, FormatReplacesTheText) {
  CXStringT text(u"old text that is longer");
  const CXStringT code(u"600000SH");
  EXPECT_EQ(&text.Format(u"%s %d %.2f", code, 42, 1.5), &text);
  EXPECT_EQ(Str(text), u"600000SH 42 1.50");

  CXStringA narrow;
  narrow.Format("%S=%d", u"中", 1);
  EXPECT_EQ(std::string(narrow), "\xD6\xD0=1");
}

TEST(XString, FormatWithoutResultLeavesTheText) {
  CXStringT text(u"kept");
  text.Format(u"");
  EXPECT_EQ(Str(text), u"kept");
  text.Format(u"%s", u"");
  EXPECT_EQ(Str(text), u"kept");
  text.Format(u"%d");  // too few arguments
  EXPECT_EQ(Str(text), u"kept");
  text.Format(u"%s", 5);  // a number for a text
  EXPECT_EQ(Str(text), u"kept");
  text.FormatV(nullptr, {});
  EXPECT_EQ(Str(text), u"kept");
}

TEST(XString, TrimRemovesOnlySpaces) {
  const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"  a b  ", u"a b"},
      {u"\ta b\t", u"\ta b\t"},
      {u" \ta\t ", u"\ta\t"},
      {u"\u3000x\u3000", u"\u3000x\u3000"},  // the ideographic space stays
      {u"   ", u""},
      {u"", u""},
      {u"x", u"x"},
  };
  for (const auto& c : cases) {
    CXStringT text(c.text);
    EXPECT_EQ(Str(text.Trim()), c.expected);
  }
}

TEST(XString, LeftClampsToTheLength) {
  const CXStringT ab(u"ab");
  EXPECT_EQ(Str(ab.Left(3)), u"ab");
  EXPECT_EQ(Str(ab.Left(2)), u"ab");
  EXPECT_EQ(Str(ab.Left(1)), u"a");
  EXPECT_EQ(Str(ab.Left(0)), u"");
  EXPECT_EQ(Str(ab.Left(CXStringT::npos)), u"ab");

  // The result of concatenation assigns to a CXStringT.
  CXStringT joined;
  joined = ab + u"cd";
  EXPECT_EQ(Str(joined.Left(3)), u"abc");
}

TEST(XString, FromMultiByteConvertsGbk) {
  CXStringT text(u"old");
  EXPECT_EQ(Str(text.FromMultiByte("\xD6\xD0\xCE\xC4 SH")), u"中文 SH");
  EXPECT_EQ(Str(text.FromMultiByte("ok\xFF")), u"");  // not GBK
  text = u"old";
  EXPECT_EQ(Str(text.FromMultiByte(nullptr)), u"");
}

TEST(XString, AssignWideConvertsToGbk) {
  CXStringA text("old");
  EXPECT_EQ(std::string(text.AssignWide(u"中文 SH")), "\xD6\xD0\xCE\xC4 SH");
  EXPECT_EQ(std::string(text.AssignWide(u"a\u0E01b")), "a?b");  // Thai has no GBK form
  EXPECT_EQ(std::string(text.AssignWide(nullptr)), "");
}

}  // namespace
