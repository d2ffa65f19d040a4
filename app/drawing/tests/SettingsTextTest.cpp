// LZMA unpacking of received buffers and the settings-text lookups.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "app/drawing/SettingsText.h"
#include "platform/core/Encoding.h"
#include "store/tests/LzmaPack.h"
#include "testsupport/TestSupport.h"

namespace {

std::string ReadLogBytes() {
  std::ifstream in(vt::test::HomeDir() + "/AppLog.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DrawingUnpackLzma, UnpacksAndKeepsTheBufferOnErrors) {
  std::vector<uint8_t> input(3000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i % 251);
  const store_test::LzmaPacked packed = store_test::PackLzma(input, false);

  CByteArchive empty;
  EXPECT_FALSE(UnpackLzma(empty, packed.properties.data(), 10));
  EXPECT_TRUE(ReadLogBytes().empty());

  CByteArchive corrupt;
  std::vector<uint8_t> broken = packed.stream;
  broken[0] = 0x55;  // the range coder's first byte must be zero
  corrupt.Assign(broken.data(), static_cast<uint32_t>(broken.size()));
  EXPECT_FALSE(UnpackLzma(corrupt, packed.properties.data(), 3000));
  EXPECT_EQ(corrupt.Size(), broken.size());
  EXPECT_FALSE(ReadLogBytes().empty());

  // A record that states 4 GiB, with a stream that would end well: refused, kept.
  const store_test::LzmaPacked marked = store_test::PackLzma(input, true);
  CByteArchive forged;
  forged.Assign(marked.stream.data(), static_cast<uint32_t>(marked.stream.size()));
  EXPECT_FALSE(UnpackLzma(forged, marked.properties.data(), 0xFFFFFFFFu));
  EXPECT_EQ(forged.Size(), marked.stream.size());

  CByteArchive ar;
  ar.Assign(packed.stream.data(), static_cast<uint32_t>(packed.stream.size()));
  ASSERT_TRUE(UnpackLzma(ar, packed.properties.data(), 3000));
  ASSERT_EQ(ar.Size(), 3000u);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), ar.Data()));
  EXPECT_FALSE(ar.IsStoring());
}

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
  const auto begin = std::chrono::steady_clock::now();
  CXStringT body;
  ASSERT_TRUE(FindSettingsSection(text, u"F10_setup", body));
  EXPECT_EQ(ReadF10Address(body), u"abc");
  EXPECT_FALSE(FindSettingsSection(text, u"Missing", body));
  text += u"[Next]\r\n";
  ASSERT_TRUE(FindSettingsSection(text, u"F10_setup", body));
  EXPECT_EQ(body, u"\r\nF10_address=abc\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

}  // namespace
