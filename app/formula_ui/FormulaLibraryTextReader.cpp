/*
 * Turns the text form of the library into a flat list of declaration nodes in one forward pass.
 * The Scanner cuts the text into tokens on demand, and the Parser holds one token of lookahead and
 * picks each grammar branch from it, without backtracking. Tokens carry positions in the source
 * text, not copies, so that text must stay alive and unchanged until parsing ends. The first error
 * throws, so a caller gets the complete list or none of it.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/formula_ui/FormulaLibraryText.h"
#include "common/XString.h"

// The position in this array becomes the token value and then the index into _Periods, so
// reordering it would switch off the wrong period.
const char16_t* const kFormulaTextPeriodWords[kFormulaTextPeriodCount] = {
    u"$IsCanFenbi", u"$IsCanFst",   u"$IsCan1Min",  u"$IsCan5Min",    u"$IsCan15Min",
    u"$IsCan30Min", u"$IsCan60Min", u"$IsCanDay",   u"$IsCanWeek",    u"$IsCanMonth",
    u"$IsCanQuarter", u"$IsCanHalfYear", u"$IsCanYear"};

const char16_t* const kFormulaTextTypeWords[5] = {u"", u"技术分析类型", u"条件选股类型", u"交易系统类型",
                                                  u"五彩K线类型"};

// The base class is initialised first and reads the text before it is moved into m_text. what()
// therefore gives UTF-8 and Text() the UTF-16 original.
CInitFormulaException::CInitFormulaException(CXStringT text)
    : std::runtime_error(ToUtf8(text)), m_text(std::move(text)) {}

namespace {

// The order matters. MatchAt computes the seven punctuation tokens as offsets from kColon, and
// Item accepts the range kDescribe to kPeriod, so a new item keyword belongs inside that range and
// other tokens outside it.
enum Tok {
  kEnd,
  kColon,
  kLBracket,
  kRBracket,
  kLess,
  kGreater,
  kLBrace,
  kRBrace,
  kTrue,
  kFalse,
  kCreateDirectory,
  kCreateFormula,
  kDescribe,
  kPassword,
  kIsMainMode,
  kIsEncrypt,
  kIsUseFul,
  kScriptBegin,
  kScriptEnd,
  kParameterBegin,
  kParameterEnd,
  kUsageBegin,
  kUsageEnd,
  kPeriod,  // value: the period index
  kTypeWord,  // value: the FORMULA_TYPE
  kName,
  kText,
  kLine,
};

struct Keyword {
  const char16_t* word;
  Tok tok;
  int value;
};

const std::vector<Keyword>& Keywords() {
  static const std::vector<Keyword> keywords = [] {
    std::vector<Keyword> list = {
        {u"$true", kTrue, 0},
        {u"$false", kFalse, 0},
        {u"$Create_Directory", kCreateDirectory, 0},
        {u"$Create_Formula", kCreateFormula, 0},
        {u"$Describe", kDescribe, 0},
        {u"$Password", kPassword, 0},
        {u"$IsMainMode", kIsMainMode, 0},
        {u"$IsEncrypt", kIsEncrypt, 0},
        {u"$IsUseFul", kIsUseFul, 0},
        {u"$ScriptBegin", kScriptBegin, 0},
        {u"$ScriptEnd", kScriptEnd, 0},
        {u"$ParameterBegin", kParameterBegin, 0},
        {u"$ParameterEnd", kParameterEnd, 0},
        {u"$UsageBegin", kUsageBegin, 0},
        {u"$UsageEnd", kUsageEnd, 0},
    };
    for (int i = 0; i < kFormulaTextPeriodCount; ++i) list.push_back({kFormulaTextPeriodWords[i], kPeriod, i});
    return list;
  }();
  return keywords;
}

// Folds ASCII letters only; other characters are compared exactly.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
bool IsCjk(char16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }
bool IsNameStart(char16_t c) {
  return c == u'%' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || IsCjk(c);
}
bool IsNamePart(char16_t c) {
  return IsNameStart(c) || c == u'&' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x0B || c == 0x0C; }
bool IsPunct(char16_t c) {
  return c == u':' || c == u'[' || c == u']' || c == u'<' || c == u'>' || c == u'{' || c == u'}';
}

// start and length cover the whole token with its marker, while textStart and textLength cover
// only the content after it. The default kEnd means end of text when Next returns it, but a run to
// skip when MatchAt reports it with a length.
struct Token {
  Tok tok = kEnd;
  int value = 0;
  size_t start = 0;
  size_t length = 0;
  // Where the text of a name, text or line lies in the source: taken out only where a
  // declaration keeps it.
  size_t textStart = 0;
  size_t textLength = 0;
};

class Scanner {
 public:
  explicit Scanner(const CXStringT& text) : m_text(text) {}
  int Line() const { return m_line; }

  std::u16string_view TextOf(const Token& token) const {
    return std::u16string_view(m_text).substr(token.textStart, token.textLength);
  }

  // At the end of the text this returns kEnd, and does so again on further calls, so the parser
  // can test for the end without consuming anything.
  Token Next() {
    for (;;) {
      if (m_pos >= m_text.size()) return Token{};
      Token token;
      const size_t length = MatchAt(m_pos, &token);
      if (length == 0) ReportUnrecognised();
      m_pos += length;
      if (token.tok == kEnd) {  // skipped: blank, line break, comment
        // Among skipped runs only a CR LF pair has length 2 and starts with CR, so blanks and
        // comments don't advance the line count.
        if (length == 2 && m_text[token.start] == u'\r') ++m_line;
        continue;
      }
      return token;
    }
  }

 private:
  const CXStringT& m_text;
  size_t m_pos = 0;
  int m_line = 1;

  // Stops at the line break without including it, so the break is scanned next as its own token
  // and the line is counted.
  size_t LineEnd(size_t from) const {
    size_t end = from;
    while (end < m_text.size() && m_text[end] != u'\r' && m_text[end] != u'\n') ++end;
    return end;
  }

  // The length of the token at `at` (0: none starts there); `token` gets it when asked.
  size_t MatchAt(size_t at, Token* token) const {
    const char16_t c = m_text[at];
    const size_t rest = m_text.size() - at;
    auto put = [&](Tok tok, size_t length, int value = 0) {
      if (token != nullptr) {
        token->tok = tok;
        token->value = value;
        token->start = at;
        token->length = length;
      }
      return length;
    };
    if (IsBlank(c)) return put(kEnd, 1);
    if (c == u'\r') return rest >= 2 && m_text[at + 1] == u'\n' ? put(kEnd, 2) : 0;
    if (c == u'/') {
      if (rest >= 3 && m_text[at + 1] == u'/' && m_text[at + 2] != u'\r' && m_text[at + 2] != u'\n') {
        return put(kEnd, LineEnd(at + 2) - at);
      }
      return 0;
    }
    if (IsPunct(c)) {
      static const char16_t punct[] = u":[]<>{}";
      // The string lists the characters in enum order: '<' is at index 3, and kColon + 3 is kLess.
      const Tok tok = static_cast<Tok>(kColon + (std::char_traits<char16_t>::find(punct, 7, c) - punct));
      return put(tok, 1);
    }
    auto text = [&](size_t from, size_t length) {
      if (token != nullptr) {
        token->textStart = from;
        token->textLength = length;
      }
    };
    if (c == u'@') {
      const size_t end = LineEnd(at);
      // Everything after the marker is kept, blanks and "//" included. "@ab" is a token of length
      // 3 with the text "ab", and a bare "@" gives an empty text.
      text(at + 1, end - at - 1);
      return put(kText, end - at);
    }
    if (c == u'-') {
      if (rest < 2 || m_text[at + 1] != u'>') return 0;
      const size_t end = LineEnd(at);
      text(at + 2, end - at - 2);
      return put(kLine, end - at);
    }
    if (c == u'$') {
      const Keyword* best = nullptr;
      size_t bestLength = 0;
      const char16_t second = rest >= 2 ? AsciiLower(m_text[at + 1]) : u'\0';
      for (const Keyword& keyword : Keywords()) {
        if (AsciiLower(keyword.word[1]) != second) continue;  // every keyword has a letter after '$'
        const size_t n = std::char_traits<char16_t>::length(keyword.word);
        // A later keyword replaces the best one only when it is longer. Nothing checks for a word
        // boundary: "$trueX" yields $true and then the name X.
        if (n <= bestLength || n > rest) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = AsciiLower(m_text[at + i]) == AsciiLower(keyword.word[i]);
        if (same) {
          best = &keyword;
          bestLength = n;
        }
      }
      return best != nullptr ? put(best->tok, bestLength, best->value) : 0;
    }
    if (IsNameStart(c)) {
      size_t end = at + 1;
      while (end < m_text.size() && IsNamePart(m_text[end])) ++end;
      const size_t length = end - at;
      // Each type word is 6 UTF-16 units long, so only a complete name of that length is compared;
      // one more digit makes it an ordinary name. A directory or formula can't be named exactly
      // like a type word, since the parser wants kName there.
      if (length == 6) {
        for (int type = 1; type <= 4; ++type) {
          if (m_text.compare(at, 6, kFormulaTextTypeWords[type]) == 0) return put(kTypeWord, 6, type);
        }
      }
      text(at, length);
      return put(kName, length);
    }
    return 0;
  }

  // Collects the bad run up to the next position where a token can start. For "#? [" at the start
  // of the text the run is "#?", because the blank matches, and the message begins 错误(1,0). The
  // second number counts units from the start of the whole text, not of the line.
  [[noreturn]] void ReportUnrecognised() const {
    size_t end = m_pos + 1;
    while (end < m_text.size() && MatchAt(end, nullptr) == 0) ++end;
    CXStringT text;
    text.Format(u"错误(%d,%d): 无法识别的符号", m_line, static_cast<int>(m_pos));
    text.append(m_text, m_pos, end - m_pos);
    throw CInitFormulaException(text);
  }
};

class Parser {
 public:
  // Loads the first token, since every parsing method expects m_token to hold the next unread one.
  explicit Parser(const CXStringT& text) : m_scanner(text) { Advance(); }

  std::vector<tag_FORMULA_TEXT_NODE_STRUCT> Run() {
    std::vector<tag_FORMULA_TEXT_NODE_STRUCT> nodes;
    // At least one declaration is required: an empty text, or one of only blanks and comments,
    // fails at the first '['.
    do {
      nodes.push_back(Declaration());
    } while (m_token.tok != kEnd);
    return nodes;
  }

 private:
  Scanner m_scanner;
  Token m_token;

  void Advance() { m_token = m_scanner.Next(); }
  [[noreturn]] void SyntaxError() const {
    CXStringT text;
    // The scanner has just passed the offending token, so its line count is that token's line.
    text.Format(u"错误(Line %d): 语法错误", m_scanner.Line());
    throw CInitFormulaException(text);
  }
  void Expect(Tok tok) {
    if (m_token.tok != tok) SyntaxError();
    Advance();
  }
  CXStringT TakeText(Tok tok) {
    if (m_token.tok != tok) SyntaxError();
    // The text must be copied before Advance overwrites m_token.
    CXStringT text(m_scanner.TextOf(m_token));
    Advance();
    return text;
  }

  tag_FORMULA_TEXT_NODE_STRUCT Declaration() {
    tag_FORMULA_TEXT_NODE_STRUCT node;
    Expect(kLBracket);
    node._ParentName = TakeText(kName);
    Expect(kRBracket);
    if (m_token.tok == kCreateDirectory) {
      Advance();
      node._Kind = 1;
      Expect(kLBracket);
      node._Name = TakeText(kName);
      Expect(kRBracket);
      // Without the colon _FormulaType stays 0, and the token already read is left for the next
      // declaration.
      if (m_token.tok == kColon) {
        Advance();
        Expect(kLess);
        if (m_token.tok != kTypeWord) SyntaxError();
        node._FormulaType = m_token.value;
        Advance();
        Expect(kGreater);
      }
      return node;
    }
    Expect(kCreateFormula);
    node._Kind = 2;
    Expect(kLess);
    node._Name = TakeText(kName);
    Expect(kGreater);
    Expect(kLBrace);
    // Empty braces are refused. If the text ends before '}', Item meets kEnd and throws, so the
    // loop can't run on.
    do {
      Item(node);
    } while (m_token.tok != kRBrace);
    Advance();
    return node;
  }

  // Needs at least one line and ends each with CR LF: "->A" and "->B" give "A\r\nB\r\n", and a
  // bare "->" gives an empty line.
  CXStringT Block(Tok end) {
    CXStringT text;
    if (m_token.tok != kLine) SyntaxError();
    while (m_token.tok == kLine) {
      text += m_scanner.TextOf(m_token);
      text += u"\r\n";
      Advance();
    }
    Expect(end);
    return text;
  }

  // The token and its value are saved first because Advance replaces them. Items may come in any
  // order, and when a text or block item is repeated the last one wins.
  void Item(tag_FORMULA_TEXT_NODE_STRUCT& node) {
    const Tok tok = m_token.tok;
    const int value = m_token.value;
    if (tok < kDescribe || tok > kPeriod || tok == kScriptEnd || tok == kParameterEnd || tok == kUsageEnd) {
      SyntaxError();
    }
    Advance();
    Expect(kColon);
    switch (tok) {
      case kIsMainMode:
      case kIsEncrypt:
      case kIsUseFul:
        Expect(kTrue);
        (tok == kIsMainMode ? node._IsMainMode : tok == kIsEncrypt ? node._IsEncrypted : node._IsUserful) = true;
        return;
      case kDescribe:
        node._Description = TakeText(kText);
        return;
      case kPassword:
        node._Password = TakeText(kText);
        return;
      // Periods start enabled, so only $false is accepted: "$IsCan30Min : $false" clears
      // _Periods[5]. The flags above start false and accept only $true.
      case kPeriod:
        Expect(kFalse);
        node._Periods[value] = false;
        return;
      case kScriptBegin:
        node._Source = Block(kScriptEnd);
        return;
      case kParameterBegin:
        node._Parameters = Block(kParameterEnd);
        return;
      case kUsageBegin:
        node._Usage = Block(kUsageEnd);
        return;
      default:
        SyntaxError();
    }
  }
};

}  // namespace

std::vector<tag_FORMULA_TEXT_NODE_STRUCT> ParseFormulaLibraryText(const CXStringT& text) {
  // The limit is inclusive and is checked before scanning starts; it also keeps the offset in
  // error messages within int range.
  if (text.size() > kMaxFormulaLibraryTextLength) {
    throw CInitFormulaException(CXStringT(u"错误: 文本太长，无法处理"));
  }
  return Parser(text).Run();
}
