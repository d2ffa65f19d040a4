/*
 * Cuts formula text into tokens for the parser, with the longest match winning at each position.
 * The lexical rules are built as a nondeterministic automaton over character classes and turned
 * once into a shared table that tells, for a state and a class, the next state and the rule
 * matched so far. NextToken asks Scan for one token at a time, Scan asks Match to run the table,
 * and blanks and line breaks are dropped on the way. The position is kept in the object and moves
 * past a token only when the next Scan begins, so every call between two Resets must pass the same
 * zero-terminated text.
 */
#include "formula/compiler/FormulaLexer.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "formula/compiler/CompilerException.h"
#include "formula/compiler/FormulaTokens.h"

namespace {

// ---- Character classes.

constexpr int kClassTab = 1;
// These numbers must agree with the ones MakeAsciiClasses and CharClass hand out; the rules refer
// to characters by class only.
constexpr int kClassLineFeed = 2;
constexpr int kClassVerticalTab = 3;
constexpr int kClassFormFeed = 4;
constexpr int kClassReturn = 5;
constexpr int kClassSpace = 7;
constexpr int kClassAmpersand = 11;
constexpr int kClassApostrophe = 12;
constexpr int kClassLess = 26;
constexpr int kClassGreater = 28;
constexpr int kClassUpperA = 30;
constexpr int kClassUnderscore = 60;
constexpr int kClassLowerA = 62;
constexpr int kClassLatin = 88;  // U+007B to U+00FF
// The highest class, so kClassCount must be greater than 89 or the sets and table rows would be
// too short for it.
constexpr int kClassWide = 89;   // U+0100 and above

// Characters that share a class can't be told apart by any rule. That is why '3' has class 22 to
// itself: COLOR3D and STICK3D need it, while 21 and 23 hold the other digits. Upper and lower case
// letters get separate runs, so 'C' is 30 + 2 = 32 and 'c' is 62 + 2 = 64. What no branch picks,
// from '{' to 0x7F, stays in kClassLatin.
constexpr std::array<uint8_t, 128> MakeAsciiClasses() {
  std::array<uint8_t, 128> classes{};
  for (int c = 0; c < 128; ++c) {
    int k = kClassLatin;
    if (c <= 0x08) k = 0;
    else if (c <= 0x0D) k = c - 0x08;  // tab 1, line feed 2, 3, 4, carriage return 5
    else if (c <= 0x1F) k = 6;
    else if (c == ' ') k = kClassSpace;
    else if (c == '!') k = 8;
    else if (c == '"' || c == '#' || c == '$') k = 9;
    else if (c >= '%' && c <= '/') k = 10 + (c - '%');
    else if (c <= '2' && c >= '0') k = 21;
    else if (c == '3') k = 22;
    else if (c >= '4' && c <= '9') k = 23;
    else if (c >= ':' && c <= '>') k = 24 + (c - ':');
    else if (c == '?' || c == '@') k = 29;
    else if (c >= 'A' && c <= 'Z') k = kClassUpperA + (c - 'A');
    else if (c >= '[' && c <= '`') k = 56 + (c - '[');
    else if (c >= 'a' && c <= 'z') k = kClassLowerA + (c - 'a');
    classes[c] = static_cast<uint8_t>(k);
  }
  return classes;
}
constexpr std::array<uint8_t, 128> kAsciiClasses = MakeAsciiClasses();

using ClassSet = std::bitset<CFormulaLexer::kClassCount>;

ClassSet ClassesOf(std::initializer_list<int> classes) {
  ClassSet set;
  for (int c : classes) set.set(static_cast<size_t>(c));
  return set;
}
ClassSet ClassRange(int first, int last) {
  ClassSet set;
  for (int c = first; c <= last; ++c) set.set(static_cast<size_t>(c));
  return set;
}
// The class of an ASCII character; a letter stands for both of its cases.
ClassSet CharSet(char c) {
  // Only a capital is widened to both cases, so the keyword texts must be written in capitals; a
  // small letter in them would match itself alone.
  if (c >= 'A' && c <= 'Z') return ClassesOf({kClassUpperA + (c - 'A'), kClassLowerA + (c - 'A')});
  return ClassesOf({kAsciiClasses[static_cast<uint8_t>(c)]});
}

// ---- The lexical rules.

struct KeywordRule {
  // Serves both as the token number NextToken returns and as the priority: of two rules matching
  // the same length, the lower number wins.
  int rule;
  const char* text;
  int value;  // the token value, for the tokens that carry one
};

// Keywords and operators, matched literally (letters in either case).
constexpr KeywordRule kWords[] = {
    {3, "IF", 0}, {4, "ELSE", 0}, {5, "THEN", 0}, {6, "FOR", 0}, {7, "DO", 0}, {8, "WHILE", 0},
    {9, "BREAK", 0}, {10, "LOOP", 0}, {11, "BEGIN", 0}, {12, "END", 0}, {13, "VARIABLE", 0},
    {14, "INPUT", 0}, {15, "REFLINE", 0},
    {16, ",", 0}, {17, ";", 0}, {18, ":", 0}, {19, ".", 0}, {20, "(", 0}, {21, ")", 0}, {22, "[", 0},
    {23, "]", 0}, {24, "*", 0}, {25, "/", 0}, {26, "+", 0}, {27, "-", 0}, {28, "%", 0}, {29, ":=", 0},
    {30, "=", 0}, {31, "!=", 0}, {31, "<>", 0}, {32, ">", 0}, {33, ">=", 0}, {34, "<", 0}, {35, "<=", 0},
    {36, "NOT", 0}, {37, "AND", 0}, {38, "OR", 0}, {39, "NOTITLE", 1},
    // Colours are COLORREF values, 0x00BBGGRR.
    {40, "COLORBLACK", 0x000000}, {41, "COLORBLUE", 0xFF0000}, {42, "COLORBROWN", 0x69698B},
    {43, "COLORCYAN", 0xCDCDB4}, {44, "COLORGRAY", 0xFFE2C6}, {45, "COLORGREEN", 0x00FF00},
    {46, "COLORMAGENTA", 0xF00FF0}, {47, "COLORRED", 0x0000FF}, {48, "COLORWHITE", 0xFFFFFF},
    {49, "COLORYELLOW", 0x0FB9FF},
    // Line styles; 1, the plain line, has no keyword.
    {51, "NODRAW", 0}, {52, "CROSSDOT", 2}, {53, "CYCLEDOT", 3}, {54, "POINTDOT", 4}, {55, "STICK", 5},
    {56, "LINESTICK", 6}, {57, "COLORSTICK", 7}, {58, "VOLSTICK", 8}, {59, "COLOR3D", 9}, {60, "STICK3D", 10},
};

// A rule with two spellings, such as 31 for != and <>, yields the value of its first entry. A rule
// that isn't in the table yields 0.
int WordValue(int rule) {
  for (const KeywordRule& word : kWords) {
    if (word.rule == rule) return word.value;
  }
  return 0;
}

// A nondeterministic automaton over character classes, built rule by rule.
class CNfa {
 public:
  // An edge consumes one character of its set, an epsilon link consumes none, and accept is the
  // rule completed on reaching this state, or 0.
  struct State {
    std::vector<std::pair<ClassSet, int>> edges;
    std::vector<int> epsilon;
    int accept = 0;
  };

  CNfa() { NewState(); }  // state 0: the start

  int NewState() {
    m_states.emplace_back();
    return static_cast<int>(m_states.size()) - 1;
  }
  // The new state is made before m_states is indexed, because growing the vector may move the
  // states and would leave an earlier reference dangling.
  int Then(int from, const ClassSet& set) {
    const int to = NewState();
    m_states[static_cast<size_t>(from)].edges.emplace_back(set, to);
    return to;
  }
  // One or more: the first character leads to a new state, which then loops on itself.
  int Plus(int from, const ClassSet& set) {
    const int to = Then(from, set);
    m_states[static_cast<size_t>(to)].edges.emplace_back(set, to);
    return to;
  }
  // Zero or more: the loop sits on a state of its own behind an epsilon link, so `from` gains no
  // loop that other paths through it would share.
  int Star(int from, const ClassSet& set) {
    const int to = NewState();
    m_states[static_cast<size_t>(from)].epsilon.push_back(to);
    m_states[static_cast<size_t>(to)].edges.emplace_back(set, to);
    return to;
  }
  int Word(int from, const char* text) {
    for (; *text != '\0'; ++text) from = Then(from, CharSet(*text));
    return from;
  }
  void Accept(int state, int rule) { m_states[static_cast<size_t>(state)].accept = rule; }
  // Replaces the start's links instead of adding to them, so it is called once, when all entries
  // are known.
  void LinkStart(const std::vector<int>& entries) { m_states[0].epsilon = entries; }

  const std::vector<State>& States() const { return m_states; }

 private:
  std::vector<State> m_states;
};

// Rule numbers matter more than the order of building. "IF" fits both rule 3 and the identifier
// rule 65 and becomes the keyword, while "IFX" fits only 65 at its full length and is a name.
CNfa BuildRules() {
  const ClassSet digit = ClassRange(21, 23);
  const ClassSet hexDigit = digit | ClassRange(kClassUpperA, kClassUpperA + 5) | ClassRange(kClassLowerA, kClassLowerA + 5);
  const ClassSet letter = ClassRange(kClassUpperA, kClassUpperA + 25) | ClassRange(kClassLowerA, kClassLowerA + 25);
  // Units from U+0100 up count as letters, which lets names be written in Chinese. Units from
  // U+0080 to U+00FF don't, and can appear only in strings and comments.
  const ClassSet nameStart = letter | ClassesOf({kClassUnderscore, kClassWide});
  // An ampersand may stand inside a name but not begin one.
  const ClassSet nameChar = nameStart | digit | ClassesOf({kClassAmpersand});
  // Unlike a name, a label may begin with a digit, as in <1>.
  const ClassSet labelStart = nameStart | digit;
  ClassSet notLineEnd = ClassRange(0, CFormulaLexer::kClassCount - 1);
  notLineEnd.reset(kClassLineFeed).reset(kClassReturn);
  ClassSet stringChar = notLineEnd;
  stringChar.reset(kClassApostrophe);

  // Every rule hangs off the start state through an entry of its own.
  CNfa nfa;
  std::vector<int> entries;
  auto rule = [&]() {
    const int entry = nfa.NewState();
    entries.push_back(entry);
    return entry;
  };

  // 1: a blank, or "//" and one or more characters up to the line end.
  nfa.Accept(nfa.Then(rule(), ClassesOf({kClassTab, kClassVerticalTab, kClassFormFeed, kClassSpace})), 1);
  nfa.Accept(nfa.Plus(nfa.Word(rule(), "//"), notLineEnd), 1);
  // 2: carriage return and line feed.
  nfa.Accept(nfa.Then(nfa.Then(rule(), ClassesOf({kClassReturn})), ClassesOf({kClassLineFeed})), 2);
  // Keywords, operators, colour and style keywords.
  for (const KeywordRule& word : kWords) nfa.Accept(nfa.Word(rule(), word.text), word.rule);
  // 50: COLOR and six hexadecimal digits.
  {
    // Exactly six digits are needed: "COLORFF8000" is a colour, but with one digit more or fewer
    // the whole word falls to the identifier rule.
    int s = nfa.Word(rule(), "COLOR");
    for (int i = 0; i < 6; ++i) s = nfa.Then(s, hexDigit);
    nfa.Accept(s, 50);
  }
  // 61 to 63: LINETHICK and a digit, SHIFT and digits, PRECISION and a digit.
  nfa.Accept(nfa.Then(nfa.Word(rule(), "LINETHICK"), digit), 61);
  nfa.Accept(nfa.Plus(nfa.Word(rule(), "SHIFT"), digit), 62);
  nfa.Accept(nfa.Then(nfa.Word(rule(), "PRECISION"), digit), 63);
  // 64: digits, optionally a full stop and more digits.
  {
    const int whole = nfa.Plus(rule(), digit);
    // The state is accepted and also extended, so "12", "12." and "12.5" are each one number. A
    // number can't begin with the full stop.
    nfa.Accept(whole, 64);
    nfa.Accept(nfa.Star(nfa.Then(whole, CharSet('.')), digit), 64);
  }
  // 65: identifiers.
  nfa.Accept(nfa.Star(nfa.Then(rule(), nameStart), nameChar), 65);
  // 66: a string between apostrophes on one line.
  nfa.Accept(nfa.Then(nfa.Star(nfa.Then(rule(), ClassesOf({kClassApostrophe})), stringChar),
                      ClassesOf({kClassApostrophe})),
             66);
  // 67: a label between angle brackets.
  nfa.Accept(nfa.Then(nfa.Star(nfa.Then(nfa.Then(rule(), ClassesOf({kClassLess})), labelStart), nameChar),
                      ClassesOf({kClassGreater})),
             67);

  nfa.LinkStart(entries);
  return nfa;
}

// The deterministic table: one cell per (state, class).
class CLexerTable {
 public:
  // The rule belongs to the state being entered, so Match learns from a single cell both where to
  // go and whether a token could end there. The narrow types bound the table: rules up to 255,
  // states up to 65535.
  struct Cell {
    uint16_t next;
    uint8_t rule;
  };

  CLexerTable() { Build(BuildRules()); }

  // One past the last real state. It has no row in m_cells, so At must not be called with it.
  uint16_t DeadState() const { return m_dead; }
  const Cell& At(int state, int charClass) const {
    return m_cells[static_cast<size_t>(state) * CFormulaLexer::kClassCount + static_cast<size_t>(charClass)];
  }

 private:
  void Build(const CNfa& nfa);

  std::vector<Cell> m_cells;
  uint16_t m_dead = 0;
};

// Subset construction: each table state stands for the set of automaton states that can be active
// at once. Sets are numbered as they are discovered, and the cells are filled in a second pass
// when all numbers are known.
void CLexerTable::Build(const CNfa& nfa) {
  const auto& states = nfa.States();
  auto closure = [&states](std::vector<int> set) {
    std::vector<bool> seen(states.size());
    std::vector<int> work = set;
    for (int s : set) seen[static_cast<size_t>(s)] = true;
    while (!work.empty()) {
      const int s = work.back();
      work.pop_back();
      for (int t : states[static_cast<size_t>(s)].epsilon) {
        if (!seen[static_cast<size_t>(t)]) {
          seen[static_cast<size_t>(t)] = true;
          set.push_back(t);
          work.push_back(t);
        }
      }
    }
    // Sorting gives equal sets the same vector, without which the map would take them for
    // different states.
    std::sort(set.begin(), set.end());
    return set;
  };
  auto acceptOf = [&states](const std::vector<int>& set) {
    int best = 0;
    for (int s : set) {
      const int rule = states[static_cast<size_t>(s)].accept;
      // Settles ties in favour of the lowest rule number, which puts keywords ahead of
      // identifiers.
      if (rule != 0 && (best == 0 || rule < best)) best = rule;
    }
    return best;
  };

  std::map<std::vector<int>, int> ids;
  std::vector<std::vector<int>> sets;
  // The start set must be entered first, because Match begins in state 0.
  sets.push_back(closure({0}));
  ids.emplace(sets.back(), 0);
  std::vector<std::array<int, CFormulaLexer::kClassCount>> next;
  // The list grows while it is walked, so the loop goes by index and reads the size anew; it ends
  // when no set leads to an unseen one.
  for (size_t d = 0; d < sets.size(); ++d) {
    std::array<int, CFormulaLexer::kClassCount> row{};
    for (int c = 0; c < CFormulaLexer::kClassCount; ++c) {
      std::vector<int> move;
      for (int s : sets[d]) {
        for (const auto& [set, to] : states[static_cast<size_t>(s)].edges) {
          if (set.test(static_cast<size_t>(c))) move.push_back(to);
        }
      }
      if (move.empty()) {
        // A placeholder, since the dead state's number is the final count of sets.
        row[static_cast<size_t>(c)] = -1;
        continue;
      }
      std::sort(move.begin(), move.end());
      move.erase(std::unique(move.begin(), move.end()), move.end());
      std::vector<int> target = closure(std::move(move));
      // The candidate number is the index the set will get if it is new; otherwise the entry
      // already there supplies the number. The map keeps its own copy of the key, so the set can
      // be moved into the list afterwards.
      auto [it, added] = ids.emplace(target, static_cast<int>(sets.size()));
      if (added) sets.push_back(std::move(target));
      row[static_cast<size_t>(c)] = it->second;
    }
    next.push_back(row);
  }

  m_dead = static_cast<uint16_t>(sets.size());
  m_cells.resize(sets.size() * CFormulaLexer::kClassCount);
  for (size_t d = 0; d < sets.size(); ++d) {
    for (int c = 0; c < CFormulaLexer::kClassCount; ++c) {
      const int to = next[d][static_cast<size_t>(c)];
      Cell& cell = m_cells[d * CFormulaLexer::kClassCount + static_cast<size_t>(c)];
      cell.next = to < 0 ? m_dead : static_cast<uint16_t>(to);
      cell.rule = to < 0 ? 0 : static_cast<uint8_t>(acceptOf(sets[static_cast<size_t>(to)]));
    }
  }
}

// Built on first use; read-only afterwards.
const CLexerTable& LexerTable() {
  // The language guarantees that a local static is initialised once, even when several threads
  // arrive together.
  static const CLexerTable table;
  return table;
}

// Valid for hexadecimal digits only; any other character would give a meaningless number. Its
// caller relies on rule 50 having checked them.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return c - u'a' + 10;
}

}  // namespace

// Builds the shared table now, so that the first token doesn't bear the cost.
CFormulaLexer::CFormulaLexer() { LexerTable(); }

// Must run before a new text is scanned, or the old position would be applied to it. Token texts
// live in the arena cleared here, so they must not be used afterwards.
void CFormulaLexer::Reset() {
  m_tokenStart = 0;
  m_tokenLength = 0;
  m_rule = 0;
  m_errorStart = 0;
  m_skippedLength = 0;
  m_line = 1;
  m_tokenText = nullptr;
  m_tokenValue = 0;
  m_textArena.Clear();
}

int CFormulaLexer::CharClass(char16_t unit) {
  if (unit < 0x80) return kAsciiClasses[unit];
  return unit <= 0xFF ? kClassLatin : kClassWide;
}

// Runs on until the dead state or the text's end, remembering the last place where a rule was
// complete. For "<A+" it notes rule 34 at length 1, goes on through "<A" hoping for a label, fails
// at '+', and returns 34 with length 1. A result of 0 means that no token begins here.
int CFormulaLexer::Match(const char16_t* source, size_t at, size_t& length) const {
  const CLexerTable& table = LexerTable();
  int state = 0;
  int rule = 0;
  length = 0;
  for (size_t k = 0; source[at + k] != u'\0'; ++k) {
    const CLexerTable::Cell& cell = table.At(state, CharClass(source[at + k]));
    if (cell.next == table.DeadState()) break;
    if (cell.rule != 0) {
      rule = cell.rule;
      length = k + 1;
    }
    state = cell.next;
  }
  return rule;
}

// Returns the rule number, 0 at the end of the text, or -1 when no token begins here.
int CFormulaLexer::Scan(const char16_t* source) {
  // Steps over the previous token, or over the run passed over after a failure. At the end of the
  // text both lengths are 0, so further calls stay on the terminator.
  m_tokenStart += m_tokenLength + m_skippedLength;
  m_tokenLength = 0;
  m_skippedLength = 0;
  m_rule = 0;
  m_errorStart = m_tokenStart;
  if (source[m_tokenStart] == u'\0') return 0;

  size_t length = 0;
  const int rule = Match(source, m_tokenStart, length);
  if (rule == 0) {
    // Pass over characters until a token can start again (or the text ends).
    size_t at = m_tokenStart + 1;
    while (source[at] != u'\0' && Match(source, at, length) == 0) ++at;
    // For "$$A" the run is the two characters before 'A'. The token length stays 0, so this length
    // alone carries the next Scan past them.
    m_skippedLength = at - m_tokenStart;
    return -1;
  }
  m_tokenLength = length;
  m_rule = rule;
  return rule;
}

const char16_t* CFormulaLexer::CopyText(const char16_t* text, size_t length) {
  // Adding one for the terminator would wrap to 0 at this length.
  if (length == SIZE_MAX) throw std::bad_alloc();
  char16_t* copy = m_textArena.AllocChars(length + 1);
  if (length > 0) std::memcpy(copy, text, length * sizeof(char16_t));
  copy[length] = u'\0';
  return copy;
}

// Returns a rule number as the token, or TOKEN_END. m_tokenText and m_tokenValue are set only for
// tokens that carry them and otherwise keep what an earlier token left, so read them according to
// the token returned.
int CFormulaLexer::NextToken(const char16_t* source) {
  for (;;) {
    const int rule = Scan(source);
    if (rule == 0) return TOKEN_END;
    if (rule < 0) {
      // The message quotes the whole unrecognised run, not just its first character.
      throw CCompilerException::Plain(u"无法识别的符号%s", CXStringT(std::u16string_view(source + m_errorStart, m_skippedLength)));
    }
    const char16_t* lexeme = source + m_tokenStart;
    switch (rule) {
      case TOKEN_BLANK:
        continue;
      case TOKEN_NEWLINE:
        // Stops at the top of the range, because overflowing a signed int is undefined.
        if (m_line < INT_MAX) ++m_line;
        continue;
      case TOKEN_COLORHEX: {
        // COLOR rr gg bb, red first.
        const char16_t* hex = lexeme + 5;
        int colour = 0;
        // The first pair lands in the low byte, as COLORREF wants. "COLORFF8000" gives 0xFF, then
        // 0x80 shifted by 8, then 0, which makes 0x0080FF.
        for (int i = 0; i < 3; ++i) colour |= (HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1])) << (8 * i);
        m_tokenValue = colour;
        return rule;
      }
      case TOKEN_LINETHICK:
      case TOKEN_PRECISION:
        // The rule allows a single digit, so the last character is the whole value: LINETHICK3
        // gives 3.
        m_tokenValue = lexeme[m_tokenLength - 1] - u'0';
        return rule;
      case TOKEN_SHIFT: {
        // The digits after SHIFT; a value past the int range stays at its top.
        long long value = 0;
        // Capping at each step keeps the product within long long however many digits follow;
        // SHIFT12 goes through 1 to 12.
        for (size_t i = 5; i < m_tokenLength; ++i) value = std::min<long long>(value * 10 + (lexeme[i] - u'0'), INT_MAX);
        m_tokenValue = static_cast<int>(value);
        return rule;
      }
      case TOKEN_NUMBER:
      case TOKEN_IDENTIFIER:
        // The text is kept as typed, with its case unchanged and a number not yet converted.
        m_tokenText = CopyText(lexeme, m_tokenLength);
        return rule;
      case TOKEN_STRING: {
        // Cut at the first apostrophe after the opening one.
        size_t end = 1;
        while (lexeme[end] != u'\'') ++end;
        // For 'ab' with its apostrophes, end is 3, so the token is 4 long and its text is the 2
        // characters between.
        m_tokenLength = end + 1;
        m_tokenText = CopyText(lexeme + 1, end - 1);
        return rule;
      }
      case TOKEN_LABEL:
        // Drops the angle brackets: "<A1>" is 4 long and yields "A1".
        m_tokenText = CopyText(lexeme + 1, m_tokenLength - 2);
        return rule;
      default:
        // The remaining tokens carry no value. NODRAW's 0 is a real value and has to be stored
        // like the others.
        if (rule == TOKEN_NOTITLE || IsColourToken(rule) || IsStyleToken(rule)) m_tokenValue = WordValue(rule);
        return rule;
    }
  }
}
