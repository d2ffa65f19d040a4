// The printf engine over type-captured arguments: Windows wide printf rules, with a
// mismatched or incomplete format refused instead of reading garbage.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/FormatArgs.h"
#include "platform/core/Encoding.h"

namespace {

// "中文" in GBK.
constexpr const char* kGbkChinese = "\xD6\xD0\xCE\xC4";

template <class CharT>
struct FormatCase {
  const CharT* format;
  std::vector<FormatArg> args;
  const CharT* expected;  // null: the format is invalid
};

template <class CharT>
void RunCases(const std::vector<FormatCase<CharT>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format #" << (&c - cases.data()));
    std::basic_string<CharT> out(4, CharT('~'));  // replaced in every case
    const int count = FormatTextImpl(c.format, FormatArgList(c.args), out);
    if (c.expected == nullptr) {
      EXPECT_EQ(count, -1);
      EXPECT_TRUE(out.empty());
    } else {
      EXPECT_EQ(out, std::basic_string<CharT>(c.expected));
      EXPECT_EQ(count, static_cast<int>(out.size()));
    }
  }
}

TEST(FormatText, WideConversions) {
  const auto int64Max = std::numeric_limits<int64_t>::max();
  const auto uint64Max = std::numeric_limits<uint64_t>::max();
  RunCases<char16_t>({
      {u"%s|%d|%.2f|%I64d", {u"600000SH", 42, 3.14159, int64_t{123456789012}}, u"600000SH|42|3.14|123456789012"},
      {u"%lf|%f|%.0f", {2.5, 1.0f, 0.4}, u"2.500000|1.000000|0"},
      {u"%8.3f|%-8.1f|%+.1f|%e|%G", {3.14159, 2.26, 5, 12345.678, 1e20}, u"   3.142|2.3     |+5.0|1.234568e+04|1E+20"},
      {u"%5d|%-5d|%05d|%+d|% d|%.3d", {42, 42, 42, 42, 42, 7}, u"   42|42   |00042|+42| 42|007"},
      {u"%*d|%-*d|%*d|%.*d", {5, 42, 4, 7, -4, 7, -1, 5}, u"   42|7   |7   |5"},
      {u"%I64d|%I64u|%lld|%I64x", {int64Max, uint64Max, int64_t{-1}, int64_t{-1}},
       u"9223372036854775807|18446744073709551615|-1|ffffffffffffffff"},
      // Plain and l-sized integers are 32 bits wide, as a Windows int and long.
      {u"%x|%X|%u|%d|%ld|%I32d", {-1, -255, -1, int64_t{0x100000005}, int64_t{0xFFFFFFFF}, uint64_t{0x80000000}},
       u"ffffffff|FFFFFF01|4294967295|5|-1|-2147483648"},
      {u"%hd|%hhu|%hhd|%#x|%#o|%zu", {70000, 300, 200, 255, 8, size_t{7}}, u"4464|44|-56|0xff|010|7"},
      {u"%5s|%-5s|%05s|%.*s|%4s", {u"ab", u"ab", u"ab", 2, u"abcdef", u"中"}, u"   ab|ab   |000ab|ab|   中"},
      {u"%c%c%C%hc%lc|%3c", {u'中', 'a', 'B', 'c', u'文', u'x'}, u"中aBc文|  x"},
      {u"%S|%hs|%ls|%ws|%.3S", {kGbkChinese, "x", u"y", u"z", kGbkChinese}, u"中文|x|y|z|中"},
      {u"%s|%S|%.3s|%s", {static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr),
                          static_cast<const char16_t*>(nullptr), nullptr},
       u"(null)|(null)|(nu|(null)"},
      {u"%p", {reinterpret_cast<const void*>(uintptr_t{0x1234})}, u"0000000000001234"},
      {u"100%% 价格%.2f元", {12.5}, u"100% 价格12.50元"},
      // A view is read to its length only, and a counted text stops at a zero as a
      // Windows caller's buffer would.
      {u"[%s][%s]", {std::u16string_view(u"abcdef", 3), std::u16string(u"ab\0cd", 5)}, u"[abc][ab]"},
      {u"no conversions", {}, u"no conversions"},
      {u"%s", {u""}, u""},
  });
}

TEST(FormatText, InvalidFormatsAreRefused) {
  RunCases<char16_t>({
      {u"%s", {5}, nullptr},                // a number for a text
      {u"%d", {u"x"}, nullptr},             // a text for a number
      {u"%f", {u"x"}, nullptr},
      {u"%c", {u"x"}, nullptr},
      {u"%c", {1.5}, nullptr},
      {u"%s", {"narrow"}, nullptr},         // %s of a wide format takes a wide text
      {u"%S", {u"wide"}, nullptr},
      {u"%s", {reinterpret_cast<const void*>(uintptr_t{0x10})}, nullptr},
      {u"%d %d", {1}, nullptr},             // too few arguments
      {u"%*d", {u"x", 1}, nullptr},
      {u"%n", {nullptr}, nullptr},
      {u"%k", {1}, nullptr},
      {u"%Ld", {1}, nullptr},
      {u"%1$d", {1}, nullptr},
      {u"abc%", {}, nullptr},               // the format ends inside a conversion
      {u"%5", {1}, nullptr},
      {u"%99999999999d", {1}, nullptr},     // a width beyond an int
  });
}

TEST(FormatText, NarrowFormatSwapsTextWidths) {
  RunCases<char>({
      {"%s|%S|%ls|%hs|%d|%.2f", {"abc", u"中文", u"w", "n", -7, 1.337}, "abc|\xD6\xD0\xCE\xC4|w|n|-7|1.34"},
      {"%c%C|%.3S|%5S", {'a', u'中', u"中文", u"中"}, "a\xD6\xD0|\xD6\xD0|   \xD6\xD0"},
      {"%s", {u"wide"}, nullptr},
      {"%C", {"x"}, nullptr},
  });
}

TEST(FormatText, NullFormatIsInvalid) {
  std::u16string out = u"kept";
  EXPECT_EQ(FormatTextImpl(static_cast<const char16_t*>(nullptr), {}, out), -1);
}

}  // namespace
