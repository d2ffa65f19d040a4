// The folder-text reader on its own: the language it accepts, the folders it hands over
// before an error stops it, and inputs past the arena's block size.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/watchtext/FolderText.h"

namespace {

using Folder = std::pair<std::u16string, std::vector<std::u16string>>;
using Folders = std::vector<Folder>;

// The result of one run: the folders stay filled when failed is true, since a text can hand over
// complete folders before its error.
struct Outcome {
  Folders folders;
  bool failed = false;
};

// Runs the reader on one text and records what the handler received. Only a thrown CXStringT
// counts as a rejected text; any other exception leaves this function and fails the test.
Outcome Read(const std::u16string& text) {
  Outcome outcome;
  try {
    ReadFolderText(CXStringT(text), [&](const CXStringT& name, const std::vector<std::u16string_view>& codes) {
      // The codes arrive as views, so they are copied into strings that the outcome owns and can
      // keep after the call.
      outcome.folders.emplace_back(std::u16string(name.View()), std::vector<std::u16string>(codes.begin(), codes.end()));
    });
  } catch (const CXStringT& message) {
    // Every rejection must carry the same fixed message, whatever the mistake in the text.
    EXPECT_EQ(message, kFolderTextError);
    outcome.failed = true;
  }
  return outcome;
}

struct Case {
  const char* what;
  std::u16string text;
  bool fails;
  Folders folders;  // handed over, also when the text fails
};

TEST(FolderText, AcceptsExactlyTheLanguageAndHandsOverCompletedFolders) {
  // A folder counts as complete once a token arrives that cannot continue its list. In
  // "600000SH,600036SH 600015SH" the third code lacks a comma, so A is handed over with two codes
  // before the error. A trailing comma leaves the list open, so nothing is handed over. The last
  // row gives its length, 3 + 1 + 7 = 11 units, because a string built from the bare literal would
  // stop at the zero.
  const Case cases[] = {
      {"two folders", u"[<我的自选*>]\r\n600000SH,000001SZ\r\n[B]\r\n\r\n", false,
       {{u"<我的自选*>", {u"600000SH", u"000001SZ"}}, {u"B", {}}}},
      {"comma before the first code", u"[A]\r\n,600000SH", false, {{u"A", {u"600000SH"}}}},
      {"trailing comma", u"[A]\r\n600000SH,", true, {}},
      {"two commas", u"[A]\r\n,,600000SH", true, {}},
      {"codes without a comma keep the folder so far", u"[A]\r\n600000SH,600036SH 600015SH\r\n[B]", true,
       {{u"A", {u"600000SH", u"600036SH"}}}},
      {"codes run together", u"[A]\r\n600000SH600036SH", true, {{u"A", {u"600000SH"}}}},
      {"lone line feeds", u"[A]\n600000SH\n", true, {}},
      {"lone carriage return", u"[A]\r600000SH", true, {}},
      {"header untrimmed", u"[ A ]", false, {{u" A ", {}}}},
      {"empty header", u"[]\r\n600000SH", true, {}},
      {"bracket inside a header", u"[a[b]", true, {}},
      {"header across lines", u"[a\r\nb]", true, {}},
      {"unclosed header", u"[A", true, {}},
      {"lower-case letters scan as a code", u"[A]\r\n600000sh,000001sZ", false, {{u"A", {u"600000sh", u"000001sZ"}}}},
      {"unknown market letter", u"[A]\r\n600000SX", true, {}},
      {"five digits", u"[A]\r\n60000SH", true, {}},
      {"seven digits", u"[A]\r\n6000000SH", true, {}},
      {"a word outside brackets", u"[A]\r\n浦发", true, {}},
      {"header only", u"[A]", false, {{u"A", {}}}},
      {"nothing", u"", true, {}},
      {"blanks only", u" \t\r\n", true, {}},
      {"code before any header", u"600000SH\r\n[A]", true, {}},
      {"byte-order mark", u"\uFEFF[A]", true, {}},
      {"blanks between any tokens", u"\t[A]\v600000SH\f, \t000001SZ [B]", false,
       {{u"A", {u"600000SH", u"000001SZ"}}, {u"B", {}}}},
      {"a code twice stays twice", u"[A]600000SH,600000SH", false, {{u"A", {u"600000SH", u"600000SH"}}}},
      {"error in the second folder", u"[A]\r\n600000SH\r\n[B]\r\n600015SH,\r\n", true, {{u"A", {u"600000SH"}}}},
      {"header after a comma", u"[A]600000SH,[B]", true, {}},
      {"the text ends at its zero unit", std::u16string(u"[A]\0garbage", 11), false, {{u"A", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Read(c.text);
    EXPECT_EQ(outcome.failed, c.fails);
    // Compared for failing texts too, which pins down how far the reader got.
    EXPECT_EQ(outcome.folders, c.folders);
  }
}

TEST(FolderText, LongHeadersAndManyCodesPassTheArenaBlocks) {
  const std::u16string name(5000, u'名');
  std::u16string text = u"[" + name + u"]\r\n";
  std::vector<std::u16string> codes;
  for (int i = 0; i < 2000; ++i) {
    std::u16string code = u"600000SH";
    // Writes i as six digits from the right, leaving "SH" alone: 1234 gives "001234SH".
    for (int d = 5, n = i; d >= 0; --d, n /= 10) code[d] = static_cast<char16_t>(u'0' + n % 10);
    // The comma goes before each code but the first, as a trailing one would make the text fail.
    text += (i == 0 ? u"" : u",") + code;
    codes.push_back(code);
  }
  const Outcome outcome = Read(text);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.folders, (Folders{{name, codes}}));
}

// Two folders are given so that a reader which swallowed the exception and carried on would show
// up as a second call.
TEST(FolderText, WhatTheHandlerThrowsPassesThrough) {
  int calls = 0;
  EXPECT_THROW(ReadFolderText(CXStringT(u"[A][B]"),
                              [&](const CXStringT&, const std::vector<std::u16string_view>&) {
                                ++calls;
                                throw std::runtime_error("full");
                              }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
