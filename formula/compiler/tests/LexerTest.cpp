/*
 * Checks how CFormulaLexer cuts formula source into tokens. A helper runs the lexer until the end
 * token or an error and writes each token as a short text, so a case is just a source string and
 * the list it must give. Separate tests cover line counting, very long tokens and the classes that
 * single characters fall into.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/compiler/CompilerException.h"
#include "formula/compiler/FormulaLexer.h"
#include "formula/compiler/FormulaTokens.h"
#include "formula/compiler/tests/CompilerTestSupport.h"

namespace {

using compiler_test::Utf8;

// Six upper-case digits, padded with zeros. COLORFF0000 is expected as 0000FF because the token
// value holds the first pair of digits in its lowest byte.
std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(value));
  return text;
}

// The tokens of a source as short texts, and the error that ended the scan, if any.
std::vector<std::string> Tokens(const std::u16string& source) {
  // Indexed by the token number itself, so the order must follow the token constants; the two
  // empty strings hold the places of numbers 1 and 2. The entries run from 0 to 38, so
  // TOKEN_NOTITLE must not be above 39.
  static const char* const kNames[] = {
      "END", "", "", "IF", "ELSE", "THEN", "FOR", "DO", "WHILE", "BREAK", "LOOP", "BEGIN", "ENDBLOCK",
      "VARIABLE", "INPUT", "REFLINE", ",", ";", ":", ".", "(", ")", "[", "]", "*", "/", "+", "-", "%", ":=",
      "=", "!=", ">", ">=", "<", "<=", "NOT", "AND", "OR"};
  CFormulaLexer lexer;
  lexer.Reset();
  std::vector<std::string> tokens;
  try {
    // The lexer keeps its place between calls and gets the same source pointer each time, so the
    // string must stay unchanged until the scan ends. TOKEN_END is not recorded, which is why an
    // empty source gives an empty list.
    for (int token = lexer.NextToken(source.c_str()); token != TOKEN_END; token = lexer.NextToken(source.c_str())) {
      const std::string text = lexer.TokenText() != nullptr ? Utf8(lexer.TokenText()) : "";
      if (token < TOKEN_NOTITLE) {
        tokens.push_back(kNames[token]);
      } else if (token == TOKEN_NOTITLE) {
        tokens.push_back("notitle=" + std::to_string(lexer.TokenValue()));
      } else if (IsColourToken(token)) {
        tokens.push_back("colour:" + Hex(lexer.TokenValue()));
      } else if (IsStyleToken(token)) {
        tokens.push_back("style:" + std::to_string(lexer.TokenValue()));
      } else if (token == TOKEN_LINETHICK) {
        tokens.push_back("thick:" + std::to_string(lexer.TokenValue()));
      } else if (token == TOKEN_SHIFT) {
        tokens.push_back("shift:" + std::to_string(lexer.TokenValue()));
      } else if (token == TOKEN_PRECISION) {
        tokens.push_back("prec:" + std::to_string(lexer.TokenValue()));
      } else if (token == TOKEN_NUMBER) {
        tokens.push_back("num:" + text);
      } else if (token == TOKEN_IDENTIFIER) {
        tokens.push_back("id:" + text);
      } else if (token == TOKEN_STRING) {
        tokens.push_back("str:" + text);
      } else {
        // Whatever is left is taken for a label, so a new token kind above TOKEN_NOTITLE without
        // its own branch would show up under this prefix.
        tokens.push_back("label:" + text);
      }
    }
  } catch (const CCompilerException& e) {
    // Tokens read before the error stay in the list and the scan is not resumed, so a case checks
    // both what was accepted and where it stopped.
    tokens.push_back("error " + Utf8(e.GetText()));
  }
  return tokens;
}

struct LexCase {
  std::u16string source;
  std::vector<std::string> tokens;
};

class LexerTokens : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, SplitsAsTheRulesSay) { EXPECT_EQ(Tokens(GetParam().source), GetParam().tokens); }

// Many cases sit just beside a limit. LINETHICK3 is an attribute but LINETHICK10 an identifier,
// while SHIFT takes any number of digits and stops at 2147483647. A "<" opens a label only if a
// fitting ">" follows, so a<b>c holds a label and a<b a comparison. A doubled quote does not
// escape: it ends one string and starts the next.
INSTANTIATE_TEST_SUITE_P(
    Forms, LexerTokens,
    testing::Values(
        // Keywords in any case; a longer identifier wins over a keyword.
        LexCase{u"if If iF IF", {"IF", "IF", "IF", "IF"}},
        LexCase{u"IFX IF1 IF_ IF&", {"id:IFX", "id:IF1", "id:IF_", "id:IF&"}},
        LexCase{u"begin End notitle not", {"BEGIN", "ENDBLOCK", "notitle=1", "NOT"}},
        // Colours, styles and the valued attribute keywords.
        LexCase{u"COLOR3D COLOR3D3D3D COLOR12345G COLOR0000000",
                {"style:9", "colour:3D3D3D", "id:COLOR12345G", "id:COLOR0000000"}},
        LexCase{u"COLORFF0000 colorred COLORbrown ColorStick", {"colour:0000FF", "colour:0000FF", "colour:69698B", "style:7"}},
        LexCase{u"nodraw STICK3D volstick", {"style:0", "style:10", "style:8"}},
        LexCase{u"LINETHICK10 PRECISION33 SHIFT123 SHIFT LINETHICK3 precision4",
                {"id:LINETHICK10", "id:PRECISION33", "shift:123", "id:SHIFT", "thick:3", "prec:4"}},
        LexCase{u"SHIFT99999999999", {"shift:2147483647"}},
        // Numbers.
        LexCase{u"1.5.6", {"num:1.5", ".", "num:6"}},
        LexCase{u".5 1. 1e5", {".", "num:5", "num:1.", "num:1", "id:e5"}},
        // Identifiers, labels, strings.
        LexCase{u"a&b _x 中文变量", {"id:a&b", "id:_x", "id:中文变量"}},
        LexCase{u"a<b>c", {"id:a", "label:b", "id:c"}},
        LexCase{u"a<b", {"id:a", "<", "id:b"}},
        LexCase{u"<1a&b>", {"label:1a&b"}},
        LexCase{u"'it''s' ''", {"str:it", "str:s", "str:"}},
        // Operators: <> and != are one token; two = apart are two tokens.
        LexCase{u"<> != = = := >= <=", {"!=", "!=", "=", "=", ":=", ">=", "<="}},
        LexCase{u"x:=1;", {"id:x", ":=", "num:1", ";"}},
        // Comments run to the line end; "//" at a line end is two "/".
        LexCase{u"x//comment ; y\r\nz", {"id:x", "id:z"}},
        LexCase{u"a//\r\nb", {"id:a", "/", "/", "id:b"}},
        LexCase{u"a//", {"id:a", "/", "/"}},
        LexCase{u"", {}},
        // Text no rule accepts: the whole stretch up to where a token can start again.
        LexCase{u"&a", {"error 无法识别的符号&"}},
        LexCase{u"<&a>", {"<", "error 无法识别的符号&"}},
        LexCase{u"x\ny", {"id:x", "error 无法识别的符号\n"}},
        LexCase{u"x\ry", {"id:x", "error 无法识别的符号\r"}},
        LexCase{u"'abc", {"error 无法识别的符号'"}},
        LexCase{u"#$@ x", {"error 无法识别的符号#$@"}},
        LexCase{u"!x", {"error 无法识别的符号!"}},
        LexCase{u"x{}", {"id:x", "error 无法识别的符号{}"}},
        LexCase{u"\u00e9t\u00e9", {"error 无法识别的符号\u00e9", }},
        LexCase{u"\"q\"", {"error 无法识别的符号\""}}));

TEST(Lexer, CountsCarriageReturnLineFeedPairs) {
  const std::u16string source = u"a\r\nb\r\n\r\n  c // note\r\n";
  CFormulaLexer lexer;
  lexer.Reset();
  std::vector<int> lines;
  for (int token = lexer.NextToken(source.c_str()); token != TOKEN_END; token = lexer.NextToken(source.c_str())) {
    lines.push_back(lexer.Line());
  }
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(lexer.Line(), 5);
}

// Would fail if the lexer cut a token's text at some fixed buffer size.
TEST(Lexer, KeepsTokensOfAnyLength) {
  const std::u16string name(100000, u'a');
  const std::u16string text(100000, u'z');
  EXPECT_EQ(Tokens(name + u" '" + text + u"'"), (std::vector<std::string>{"id:" + Utf8(name), "str:" + Utf8(text)}));
}

TEST(Lexer, ClassifiesCharacters) {
  struct Case {
    char16_t unit;
    int charClass;
  };
  // The samples lie mostly at the edges of ranges: "{" and U+00FF share class 88, and everything
  // sampled from U+0100 up is 89.
  for (const Case& c : {Case{u'\0', 0}, Case{u'\t', 1}, Case{u'\n', 2}, Case{u'\r', 5}, Case{u'\x1f', 6},
                        Case{u' ', 7}, Case{u'!', 8}, Case{u'$', 9}, Case{u'%', 10}, Case{u'/', 20}, Case{u'2', 21},
                        Case{u'3', 22}, Case{u'9', 23}, Case{u'>', 28}, Case{u'@', 29}, Case{u'A', 30},
                        Case{u'Z', 55}, Case{u'[', 56}, Case{u'`', 61}, Case{u'a', 62}, Case{u'z', 87},
                        Case{u'{', 88}, Case{u'\u00ff', 88}, Case{u'\u0100', 89}, Case{u'\uffff', 89}}) {
    // The unit is printed as a number, since control characters would be unreadable in a failure
    // message.
    EXPECT_EQ(CFormulaLexer::CharClass(c.unit), c.charClass) << static_cast<int>(c.unit);
  }
}

}  // namespace
