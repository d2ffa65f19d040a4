// The settings-text lookups.
#include <gtest/gtest.h>

#include "app/drawing/SettingsText.h"
#include "platform/core/Encoding.h"

namespace {

TEST(SettingsText, FindsSectionsAndValues) {
  const CXStringT text =
      u"[General]\r\nF10_address=wrong\r\n[ f10_SETUP ]\r\nF10_address=abc\r\n\r\n[Next]\r\nx=1\r\n";
  CXStringT body;
  ASSERT_TRUE(FindSettingsSection(text, u"F10_setup", body));
  EXPECT_EQ(body, u"\r\nF10_address=abc\r\n");  // the blank line goes with the next header
  EXPECT_EQ(ReadF10Address(body), u"abc");

  // The last section runs to the end of the text.
  EXPECT_EQ(FindSettingsSection(text, u"Next"), u"\r\nx=1\r\n");
  // A header directly followed by another has no body.
  EXPECT_FALSE(FindSettingsSection(u"[A]\r\n[B]\r\nk=v", u"A", body));
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(FindSettingsSection(text, u"Missing", body));

  struct Case {
    const char16_t* text;
    const char16_t* value;
    bool found;
  };
  const Case cases[] = {
      {u"F10_address = http://f10.example/  ; comment\r\n", u"http://f10.example/  ", true},
      {u"F10_address=\r\n  abc", u"abc", true},  // blanks around "=" cross lines
      {u"MyF10_address=x", u"x", true},          // not anchored
      {u"other=1\r\n", u"", false},
  };
  for (const Case& c : cases) {
    CXStringT value;
    EXPECT_EQ(ReadSettingValue(c.text, u"F10_address", u"", value), c.found) << value.size();
    EXPECT_EQ(value, c.value);
  }
  CXStringT value;
  EXPECT_FALSE(ReadSettingValue(u"", u"k", u"default", value));
  EXPECT_EQ(value, u"default");

  // Names and keys from callers are text, not expressions; overlong ones are never found.
  EXPECT_FALSE(ReadSettingValue(u"axb=1", u"a.b", u"", value));
  EXPECT_TRUE(ReadSettingValue(u"a.b=1", u"a.b", u"", value));
  EXPECT_FALSE(FindSettingsSection(u"[ab]\r\nk=v", u"a|b", body));
  EXPECT_FALSE(ReadSettingValue(CXStringT(100, u'k') + u"=1", CXStringT(100, u'k'), u"", value));
}

// Headers are lines of their own: "\r\n" is one break, and a form feed breaks a line too.
TEST(SettingsText, HeaderLinesEndAtALineBreak) {
  struct Case {
    const char16_t* text;
    const char16_t* body;  // null: no section
  };
  const Case cases[] = {
      {u"[A]\r\nk=v\r\n[B]", u"\r\nk=v\r\n"},
      {u"[A]\nk=v\n  \n\t[B]  \nx", u"\nk=v\n"},       // blank lines go with the next header
      {u"[A]\r\nk=v [B]\r\nw=1", u"\r\nk=v [B]\r\nw=1"},  // not at a line's start
      {u"[A]\r\nk=v\r\n[B] x\r\n[C]", u"\r\nk=v\r\n[B] x\r\n"},
      {u"[A]\r\nk=v\r\n[]\r\n[C]", u"\r\nk=v\r\n[]\r\n"},  // an empty bracket is no header
      {u"[A]\r\nk=v\r\n[B]\fw=1", u"\r\nk=v\r\n"},
      {u"[ a ]k=v\r\n[B]\r", u"k=v\r\n"},
      {u"[A]", nullptr},
      {u"[A]\r\n[B]", nullptr},
  };
  for (const Case& c : cases) {
    CXStringT body;
    EXPECT_EQ(FindSettingsSection(c.text, u"a", body), c.body != nullptr) << Utf16ToUtf8(c.text);
    EXPECT_EQ(body, c.body != nullptr ? CXStringT(c.body) : CXStringT()) << Utf16ToUtf8(c.text);
  }
}

// The downloaded text may be a megabyte of blank lines: the lookup scans it once (a
// backtracking search took minutes over it).
TEST(SettingsText, AMegabyteOfBlankLinesIsScannedOnce) {
  CXStringT text = u"[F10_setup]\r\nF10_address=abc\r\n";
  while (text.size() < 1024 * 1024 / 2) text += u"\r\n";
  CXStringT body;
  ASSERT_TRUE(FindSettingsSection(text, u"F10_setup", body));
  EXPECT_EQ(ReadF10Address(body), u"abc");
  EXPECT_FALSE(FindSettingsSection(text, u"Missing", body));
  text += u"[Next]\r\n";
  ASSERT_TRUE(FindSettingsSection(text, u"F10_setup", body));
  EXPECT_EQ(body, u"\r\nF10_address=abc\r\n");
}

}  // namespace
