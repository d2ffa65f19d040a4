/*
 * Cuts formula source, keyword text and parameter text into tokens. The recognisers look at one
 * position and answer a length and a kind; the shared stepper turns those answers into a sequence
 * of tokens and plain runs. The test for a whole keyword is built on that stepper, while the
 * splitter for the parameter form walks its rows by itself and shares just the case-blind word
 * comparison. The caller's scanner is the sole state between steps, so a scan begins with a
 * cleared scanner and goes on over the same text.
 */
#include "app/formula_ui/FormulaTokens.h"

#include <array>
#include <string_view>

namespace {

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsBlankOrTab(char16_t ch) { return ch == u' ' || ch == u'\t'; }
// Units outside a to z pass unchanged, so Chinese text or full-width letters cannot equal an ASCII
// letter of a keyword.
char16_t UpperAscii(char16_t ch) { return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch; }

// A name's characters: letters, "_", "`", U+007B to U+00FE and every unit from U+0100 up
// (Chinese included).
bool IsNameChar(char16_t ch) {
  return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_' || ch == u'`' ||
         (ch >= 0x7B && ch <= 0xFE) || ch >= 0x100;
}
bool IsNameOrDigit(char16_t ch) { return IsNameChar(ch) || IsDigit(ch); }

bool IsOperatorChar(char16_t ch) {
  // "!" and the double quote are absent because neither is an operator by itself: MatchSyntaxToken
  // takes "!" just before "=", and a quote just as the start of a string.
  return std::u16string_view(u"%()*+,-./:;<=>[]").find(ch) != std::u16string_view::npos;
}

int SkipName(const char16_t* text, int length, int pos) {
  while (pos < length && IsNameOrDigit(text[pos])) ++pos;
  return pos;
}

// A name and what may follow it: dotted parts (one dot: a reference; more: only the start
// of a call) and blanks before "(" (a call).
tag_TOKEN_MATCH MatchNameFamily(const char16_t* text, int length, int pos) {
  // Traced on "A.B.C(": A is kName, the dot kOneDot, B kDottedName with best at 3 units, the
  // second dot kMoreDots, C kLongName with best unchanged, and "(" makes it a call of 6 units.
  // Without the "(" the answer stays "A.B", and the next step starts at the second dot.
  enum State { kName, kOneDot, kDottedName, kMoreDots, kLongName, kBlanks };
  int at = SkipName(text, length, pos + 1);
  // The shortest valid reading is stored first and replaced when a longer one is complete. Leaving
  // the loop at an unfit character therefore falls back to the last complete form: "MA  +" answers
  // the 2 units of the name, without the blanks.
  tag_TOKEN_MATCH best{at - pos, kSyntaxName};
  State state = kName;
  while (at < length) {
    const char16_t ch = text[at];
    if (state == kOneDot || state == kMoreDots) {
      // A part after a dot must begin with a name character, not a digit: "A.1" gives the name A,
      // then an operator and a number.
      if (!IsNameChar(ch)) break;
      at = SkipName(text, length, at + 1);
      if (state == kOneDot) {
        state = kDottedName;
        best = {at - pos, kSyntaxDotted};
      } else {
        state = kLongName;
      }
      continue;
    }
    if (ch == u'(') {
      best = {at + 1 - pos, kSyntaxCall};
      break;
    }
    if (IsBlankOrTab(ch)) {
      // After blanks, just more blanks or "(" can go on; a dot there ends the match, as line
      // breaks do in any state.
      state = kBlanks;
      ++at;
      continue;
    }
    if (ch == u'.' && state != kBlanks) {
      state = state == kName ? kOneDot : kMoreDots;
      ++at;
      continue;
    }
    break;
  }
  return best;
}

// Digits, then groups of "." and digits.
tag_TOKEN_MATCH MatchNumber(const char16_t* text, int length, int pos) {
  int at = pos;
  while (at < length && IsDigit(text[at])) ++at;
  // A dot belongs to the number when a digit follows it. "1.2.3" is one number of 5 units, while
  // "1." is the number 1 and then an operator.
  while (at + 1 < length && text[at] == u'.' && IsDigit(text[at + 1])) {
    at += 2;
    while (at < length && IsDigit(text[at])) ++at;
  }
  return {at - pos, kSyntaxNumber};
}

// A double quote up to the last double quote before the line ends; none when unclosed.
tag_TOKEN_MATCH MatchString(const char16_t* text, int length, int pos) {
  // Stays at length 0 until a closing quote is met, and moves on with each later one: "a" + "b" is
  // one string of 9 units. An unclosed quote becomes plain text, and the scan goes on with the
  // character after it.
  tag_TOKEN_MATCH best;
  for (int at = pos + 1; at < length && text[at] != u'\r' && text[at] != u'\n'; ++at) {
    if (text[at] == u'"') best = {at + 1 - pos, kSyntaxString};
  }
  return best;
}

// The words in these tables must be upper case, because Spells raises the letters of the text but
// compares the table's word as it stands.
constexpr std::u16string_view kFlowWords[] = {u"BEGIN", u"BREAK", u"DO",   u"ELSE", u"END",
                                              u"FOR",   u"IF",    u"LOOP", u"THEN", u"WHILE"};
constexpr std::u16string_view kColourWords[] = {u"COLORBLACK",   u"COLORBLUE",  u"COLORBROWN", u"COLORCYAN",
                                                u"COLORFREEDOM", u"COLORGRAY",  u"COLORGREEN", u"COLORMAGENTA",
                                                u"COLORRED",     u"COLORWHITE", u"COLORYELLOW"};
constexpr std::u16string_view kLogicWords[] = {u"AND", u"NOT", u"OR"};
constexpr std::u16string_view kStyleWords[] = {u"COLOR3D",  u"COLORSTICK", u"CROSSDOT", u"CYCLEDOT",
                                               u"LINESTICK", u"NODRAW",    u"NOTITLE",  u"POINTDOT",
                                               u"STICK",    u"STICK3D",    u"VOLSTICK"};
// Kept apart from the other tables because the digits after these words belong to the token.
constexpr std::u16string_view kDigitWords[] = {u"LINETHICK", u"PRECISION"};
constexpr std::u16string_view kDeclarationWords[] = {u"INPUT", u"REFLINE", u"VARIABLE"};

bool IsHexDigit(char16_t ch) {
  const char16_t upper = UpperAscii(ch);
  return IsDigit(ch) || (upper >= u'A' && upper <= u'F');
}

// Whether text[pos, pos + word length) spells `word` (upper case) in either case.
bool Spells(const char16_t* text, int length, int pos, std::u16string_view word) {
  // The length is tested before a character is read, so a word that would run past the end is
  // simply no match. The caller must pass a pos of 0 or more.
  if (pos + static_cast<int>(word.size()) > length) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (UpperAscii(text[pos + static_cast<int>(i)]) != word[i]) return false;
  }
  return true;
}

// Lets several tables compete for one position through the shared best match. The strict
// comparison makes a longer word win whatever its place in a table, so STICK3D (7) replaces STICK
// (5), and on equal length the earlier find stays.
template <size_t N>
void TakeLongestWord(const char16_t* text, int length, int pos, const std::u16string_view (&words)[N], int kind,
                     tag_TOKEN_MATCH& best) {
  for (std::u16string_view word : words) {
    if (static_cast<int>(word.size()) > best.length && Spells(text, length, pos, word)) {
      best = {static_cast<int>(word.size()), kind};
    }
  }
}

}  // namespace

int ScanNextToken(tag_TOKEN_SCANNER_STRUCT& scanner, const char16_t* text, int length, TokenRecogniser recognise) {
  // Steps over what the last step reported, be it a token or a plain run. Traced with
  // MatchSyntaxToken on "  MA": the first step answers -1 with a plain run of 2 at 0, the second
  // starts at 0 + 0 + 2 and answers the name of length 2, the third starts at 4 and answers 0.
  const int start = scanner.nTokenStart + scanner.nTokenLength + scanner.nPlainLength;
  scanner.nTokenStart = start;
  scanner.nTokenLength = 0;
  scanner.nTokenKind = 0;
  scanner.nPlainStart = start;
  scanner.nPlainLength = 0;
  int skipped = 0;
  for (; start + skipped < length; ++skipped) {
    // A recogniser must not pair a nonzero length with kind 0 or -1, since callers read those
    // answers as the end and a plain run.
    const tag_TOKEN_MATCH match = recognise(text, length, start + skipped);
    if (match.length == 0) continue;
    if (skipped > 0) break;
    scanner.nTokenLength = match.length;
    scanner.nTokenKind = match.kind;
    return match.kind;
  }
  // At the end both lengths are 0, so further calls stay at the same place and answer 0 again.
  if (skipped == 0) return 0;
  // The characters before the token (or before the end) match nothing; the token is found
  // again by the next step, which starts after them.
  scanner.nPlainLength = skipped;
  return -1;
}

// The classes do not overlap, so the order of the tests has no effect on the answer.
int GetSyntaxCharClass(char16_t ch) {
  if (IsNameChar(ch)) return 1;
  if (IsDigit(ch)) return 2;
  if (ch == u' ') return 3;
  if (ch == u'\t') return 4;
  if (IsOperatorChar(ch) || ch == u'!' || ch == u'"') return 5;
  if (ch == u'\r' || ch == u'\n') return 6;
  return 0;
}

tag_TOKEN_MATCH MatchSyntaxToken(const char16_t* text, int length, int pos) {
  if (pos < 0 || pos >= length) return {};
  const char16_t ch = text[pos];
  // At the last character a NUL stands in for the next one. It equals none of the second
  // characters tested below, so a final "<" or "/" is a plain operator.
  const char16_t next = pos + 1 < length ? text[pos + 1] : u'\0';
  if (ch == u'\t') return {1, kSyntaxTab};
  if (IsNameChar(ch)) return MatchNameFamily(text, length, pos);
  if (IsDigit(ch)) return MatchNumber(text, length, pos);
  switch (ch) {
    case u'"': return MatchString(text, length, pos);
    case u'/':
      if (next == u'/') {
        int at = pos + 2;
        while (at < length && text[at] != u'\r' && text[at] != u'\n') ++at;
        // The line end stays outside the comment, and the next step reports it as a plain run.
        return {at - pos, kSyntaxComment};
      }
      return {1, kSyntaxOperator};
    case u'<':
      if (next == u'=') return {2, kSyntaxOperator};
      // "<MA5>" is one token of 5 units. When the name is not followed directly by ">", as in "<MA
      // +", just the "<" is taken and the name is matched by the next step.
      if (IsNameOrDigit(next)) {
        const int at = SkipName(text, length, pos + 2);
        if (at < length && text[at] == u'>') return {at + 1 - pos, kSyntaxBracketed};
      }
      return {1, kSyntaxOperator};
    case u'>':
    case u':':
      return {next == u'=' ? 2 : 1, kSyntaxOperator};
    case u'!':
      if (next == u'=') return {2, kSyntaxOperator};
      return {};
    default: break;
  }
  if (IsOperatorChar(ch)) return {1, kSyntaxOperator};
  return {};
}

int GetKeywordCharClass(char16_t ch) {
  const char16_t upper = UpperAscii(ch);
  if (upper >= u'A' && upper <= u'Z') return upper;
  if (IsDigit(ch)) return ch;
  if (ch == u'\t') return 1;
  return 0;
}

tag_TOKEN_MATCH ScanKeywordToken(const char16_t* text, int length, int pos) {
  if (pos < 0 || pos >= length) return {};
  if (text[pos] == u'\t') return {1, 1};
  tag_TOKEN_MATCH best;
  // Because best passes through the tables, a longer word of a later one takes over: NOTITLE first
  // matches NOT (3, kind 4) and then becomes kind 5 with length 7.
  TakeLongestWord(text, length, pos, kFlowWords, 2, best);
  TakeLongestWord(text, length, pos, kColourWords, 3, best);
  TakeLongestWord(text, length, pos, kLogicWords, 4, best);
  TakeLongestWord(text, length, pos, kStyleWords, 5, best);
  TakeLongestWord(text, length, pos, kDeclarationWords, 7, best);
  for (std::u16string_view word : kDigitWords) {
    if (!Spells(text, length, pos, word)) continue;
    // The digits may be missing: PRECISION alone is 9 units, PRECISION2 is 10.
    int at = pos + static_cast<int>(word.size());
    while (at < length && IsDigit(text[at])) ++at;
    if (at - pos > best.length) best = {at - pos, 6};
  }
  // "COLOR" and exactly six hexadecimal digits; a seventh makes it no colour.
  constexpr std::u16string_view kColour = u"COLOR";
  if (Spells(text, length, pos, kColour) && pos + 11 <= length) {
    bool hex = true;
    for (int i = 0; i < 6 && hex; ++i) hex = IsHexDigit(text[pos + 5 + i]);
    if (hex && best.length < 11) best = {11, 3};
  }
  return best;
}

// Passes over tabs and plain runs. Both move the scanner forward by at least one unit, so the loop
// ends at a keyword or at the end of the text.
int NextKeywordToken(tag_TOKEN_SCANNER_STRUCT& scanner, const char16_t* text, int length) {
  for (;;) {
    const int kind = ScanNextToken(scanner, text, length, &ScanKeywordToken);
    if (kind != 1 && kind != -1) return kind;
  }
}

// The start is checked first because substr throws when it lies past the end, while a count that
// is too large is cut there. The recogniser accepts a keyword inside a longer word, so the token
// must also fill the whole trimmed word: " if " passes, "ENDX" yields END with 3 of 4 units and
// fails, and "XEND" fails because its token starts at 1.
bool IsFormulaKeyword(const CXStringT& text, int start, int count) {
  if (start < 0 || count <= 0 || start >= static_cast<int>(text.size())) return false;
  CXStringT word(text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
  word.Trim();
  tag_TOKEN_SCANNER_STRUCT scanner;
  const int kind = NextKeywordToken(scanner, word.data(), static_cast<int>(word.size()));
  return kind >= 2 && scanner.nTokenStart == 0 && scanner.nTokenLength == static_cast<int>(word.size());
}

int GetParamCharClass(char16_t ch) {
  // Narrower than the name characters of the source syntax: of the units above ASCII, just U+4E00
  // to U+9FA5 count here.
  if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_' || (ch >= 0x4E00 && ch <= 0x9FA5)) {
    return 1;
  }
  if (IsDigit(ch)) return 2;
  if (ch == u'<') return 3;
  if (ch == u'>') return 4;
  if (ch == u'\t') return 5;
  return 0;
}

tag_TOKEN_MATCH ScanParamToken(const char16_t* text, int length, int pos) {
  if (pos < 0 || pos >= length) return {};
  if (text[pos] == u'\t') return {1, 1};
  constexpr std::u16string_view kParam = u"PARAM<";
  if (!Spells(text, length, pos, kParam)) return {};
  int at = pos + static_cast<int>(kParam.size());
  // The name needs a first character that is no digit, then takes letters and digits up to ">".
  // "Param<N1>" is a token of 9 units; "param<1N>", "param<>" and a name with a space match
  // nothing.
  if (at >= length || GetParamCharClass(text[at]) != 1) return {};
  ++at;
  while (at < length && (GetParamCharClass(text[at]) == 1 || GetParamCharClass(text[at]) == 2)) ++at;
  if (at < length && text[at] == u'>') return {at + 1 - pos, 2};
  return {};
}

std::vector<std::vector<tag_PARAM_TEXT_ITEM>> SplitParameterText(const CXStringT& text) {
  std::vector<CXStringT> rows;
  size_t from = 0;
  // Cuts at CR LF pairs and keeps the empty rows between them: "A", two pairs and "B" make three
  // rows, the middle one without items. A lone CR or LF stays in the text of its row.
  for (size_t pair = text.find(u"\r\n"); pair != CXStringT::npos; pair = text.find(u"\r\n", from)) {
    rows.emplace_back(text.substr(from, pair - from));
    from = pair + 2;
  }
  if (from < text.size()) rows.emplace_back(text.substr(from));

  constexpr std::u16string_view kMarker = u"PARAM<";
  std::vector<std::vector<tag_PARAM_TEXT_ITEM>> lines;
  for (const CXStringT& row : rows) {
    std::vector<tag_PARAM_TEXT_ITEM> line;
    CXStringT label;
    const int length = static_cast<int>(row.size());
    size_t at = 0;
    while (at < row.size()) {
      // The closing ">" is searched for when a marker starts here, and within this row. "N:
      // param<Days>, x" becomes the label "N: ", the marker "Days" and the label ", x". Unlike
      // ScanParamToken this accepts any name, so "param<>" is a marker with an empty one.
      const size_t close = Spells(row.data(), length, static_cast<int>(at), kMarker)
                               ? row.find(u'>', at + kMarker.size())
                               : CXStringT::npos;
      if (close == CXStringT::npos) {
        label.push_back(row[at++]);
        continue;
      }
      if (!label.empty()) line.push_back({std::move(label), false});
      // A moved-from string has an unspecified value, so it is emptied before the next label is
      // collected in it.
      label.clear();
      const size_t name = at + kMarker.size();
      line.push_back({CXStringT(row.substr(name, close - name)), true});
      at = close + 1;
    }
    if (!label.empty()) line.push_back({std::move(label), false});
    lines.push_back(std::move(line));
  }
  return lines;
}
