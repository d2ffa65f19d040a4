/*
 * Cuts a markup text into runs and turns its tags into font and colour styles. TokenizeMarkup
 * separates text, line breaks and tags, and replaces entities on the way. For one tag at a time,
 * CMarkupTagParser::Parse has a TagScanner split it into tokens, checks their order and then
 * changes the top style of the stack or pushes a new one. CMarkupStyle::CreateFont later makes a
 * font from such a style. The two name tables are shared by the whole process and serve the entity
 * and colour lookups.
 */
#include "app/drawing/MarkupText.h"

#include <algorithm>
#include <QColor>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>

// ---- Tables, filled on first use (the program fills them at start-up) and read-only afterwards.

const std::unordered_map<std::u16string, char16_t>& MarkupEntityNameMap() {
  // A static local is built once even when several threads arrive together, and the reference
  // handed out stays valid. Names are case-sensitive: "prime" and "Prime" are different
  // characters.
  static const std::unordered_map<std::u16string, char16_t> table = [] {
    static const struct {
      const char16_t* name;
      char16_t code;
    } entries[] = {
        {u"Alpha", 913}, {u"Beta", 914}, {u"Gamma", 915}, {u"Delta", 916}, {u"Epsilon", 917}, {u"Zeta", 918},
        {u"Eta", 919}, {u"Theta", 920}, {u"Iota", 921}, {u"Kappa", 922}, {u"Lambda", 923}, {u"Mu", 924},
        {u"Nu", 925}, {u"Xi", 926}, {u"Omicron", 927}, {u"Pi", 928}, {u"Rho", 929}, {u"Sigma", 931},
        {u"Tau", 932}, {u"Upsilon", 933}, {u"Phi", 934}, {u"Chi", 935}, {u"Psi", 936}, {u"Omega", 937},
        {u"beta", 946}, {u"gamma", 947}, {u"delta", 948}, {u"epsilon", 949}, {u"zeta", 950}, {u"eta", 951},
        {u"theta", 952}, {u"iota", 953}, {u"kappa", 954}, {u"lambda", 955}, {u"mu", 956}, {u"nu", 957},
        {u"xi", 958}, {u"omicron", 959}, {u"pi", 960}, {u"rho", 961}, {u"sigmaf", 962}, {u"sigma", 963},
        {u"tau", 964}, {u"upsilon", 965}, {u"phi", 966}, {u"chi", 967}, {u"psi", 968}, {u"omega", 969},
        {u"thetasym", 977}, {u"upsih", 978}, {u"piv", 982}, {u"bull", 8226}, {u"hellip", 8230},
        {u"prime", 8242}, {u"Prime", 8243}, {u"oline", 8254}, {u"frasl", 8260}, {u"weierp", 8472},
        {u"image", 8465}, {u"real", 8476}, {u"trade", 8482}, {u"alefsym", 8501}, {u"larr", 8592},
        {u"uarr", 8593}, {u"rarr", 8594}, {u"darr", 8595}, {u"harr", 8596}, {u"crarr", 8629}, {u"lArr", 8656},
        {u"uArr", 8657}, {u"rArr", 8658}, {u"dArr", 8659}, {u"hArr", 8660}, {u"forall", 8704}, {u"part", 8706},
        {u"exist", 8707}, {u"empty", 8709}, {u"nabla", 8711}, {u"isin", 8712}, {u"notin", 8713}, {u"ni", 8715},
        {u"prod", 8719}, {u"sum", 8721}, {u"minus", 8722}, {u"lowast", 8727}, {u"radic", 8730}, {u"prop", 8733},
        {u"infin", 8734}, {u"ang", 8736}, {u"and", 8743}, {u"or", 8744}, {u"cap", 8745}, {u"cup", 8746},
        {u"int", 8747}, {u"there4", 8756}, {u"sim", 8764}, {u"cong", 8773}, {u"asymp", 8776}, {u"ne", 8800},
        {u"equiv", 8801}, {u"le", 8804}, {u"ge", 8805}, {u"sub", 8834}, {u"sup", 8835}, {u"nsub", 8836},
        {u"sube", 8838}, {u"supe", 8839}, {u"oplus", 8853}, {u"otimes", 8855}, {u"perp", 8869}, {u"sdot", 8901},
        {u"lceil", 8968}, {u"rceil", 8969}, {u"lfloor", 8970}, {u"rfloor", 8971}, {u"loz", 9674},
        {u"spades", 9824}, {u"clubs", 9827}, {u"hearts", 9829}, {u"diams", 9830}, {u"nbsp", 160},
        {u"iexcl", 161}, {u"cent", 162}, {u"pound", 163}, {u"curren", 164}, {u"yen", 165}, {u"brvbar", 166},
        {u"sect", 167}, {u"uml", 168}, {u"copy", 169}, {u"ordf", 170}, {u"laquo", 171}, {u"not", 172},
        {u"shy", 173}, {u"reg", 174}, {u"macr", 175}, {u"deg", 176}, {u"plusmn", 177}, {u"sup2", 178},
        {u"sup3", 179}, {u"acute", 180}, {u"micro", 181},
    };
    std::unordered_map<std::u16string, char16_t> map;
    for (const auto& e : entries) map.emplace(e.name, e.code);
    return map;
  }();
  return table;
}

const std::unordered_map<std::u16string, COLORREF>& MarkupColorNameMap() {
  static const std::unordered_map<std::u16string, COLORREF> table = [] {
    // The CSS colour keywords but FUCHSIA, at their CSS values.
    static const char* const cssNames =
        "LIGHTPINK PINK DARKORCHID YELLOWGREEN HOTPINK MEDIUMSPRINGGREEN CRIMSON DARKTURQUOISE ORCHID "
        "LAVENDERBLUSH MEDIUMVIOLETRED MINTCREAM PALEVIOLETRED AQUAMARINE DEEPPINK GREEN LIGHTCYAN CORNFLOWERBLUE "
        "DEEPSKYBLUE THISTLE PLUM DARKSLATEBLUE VIOLET MAGENTA STEELBLUE DODGERBLUE SLATEBLUE DARKMAGENTA "
        "MEDIUMORCHID PURPLE DARKVIOLET INDIGO MEDIUMBLUE BLUEVIOLET MEDIUMPURPLE DARKORANGE MEDIUMSLATEBLUE "
        "LAVENDER GHOSTWHITE BLUE MIDNIGHTBLUE LIGHTSEAGREEN MEDIUMTURQUOISE DARKBLUE NAVY PALETURQUOISE ROYALBLUE "
        "LIGHTSTEELBLUE LIGHTSLATEGRAY SPRINGGREEN GOLDENROD LIGHTYELLOW SLATEGRAY ALICEBLUE SEAGREEN TEAL "
        "CHOCOLATE AQUA MISTYROSE CADETBLUE LIGHTSKYBLUE SKYBLUE LIGHTBLUE POWDERBLUE AZURE CYAN DARKSLATEGRAY "
        "DARKCYAN TURQUOISE MEDIUMAQUAMARINE MEDIUMSEAGREEN HONEYDEW LIGHTGREEN PALEGREEN DARKSEAGREEN LIMEGREEN "
        "FLORALWHITE LIME FORESTGREEN DARKGREEN CHARTREUSE LAWNGREEN WHEAT GREENYELLOW DARKOLIVEGREEN OLIVEDRAB "
        "BEIGE LIGHTGOLDENRODYELLOW BURLYWOOD IVORY YELLOW OLIVE DARKKHAKI LEMONCHIFFON PERU PALEGOLDENROD KHAKI "
        "GOLD CORNSILK DARKGOLDENROD OLDLACE MOCCASIN ORANGE PAPAYAWHIP BLANCHEDALMOND NAVAJOWHITE ANTIQUEWHITE TAN "
        "BISQUE LINEN PEACHPUFF SANDYBROWN SADDLEBROWN SEASHELL SIENNA LIGHTSALMON CORAL ORANGERED DARKSALMON "
        "TOMATO SALMON LIGHTCORAL SNOW ROSYBROWN INDIANRED RED BROWN FIREBRICK DARKRED MAROON WHITE WHITESMOKE "
        "GAINSBORO LIGHTGREY SILVER DARKGRAY GRAY DIMGRAY BLACK";
    std::unordered_map<std::u16string, COLORREF> map;
    // Keys stay in upper case, which is what LookupColourName searches for; only the lookup in Qt
    // uses lower case. A name Qt doesn't know is left out instead of entering the table as black.
    for (const QString& name : QString::fromLatin1(cssNames).split(u' ', Qt::SkipEmptyParts)) {
      const QColor color = QColor::fromString(name.toLower());
      if (!color.isValid()) continue;
      map.emplace(name.toStdU16String(), RGB(color.red(), color.green(), color.blue()));
    }
    map.emplace(u"SAPPHIRE", RGB(8, 37, 103));
    map.emplace(u"ROSYRED", RGB(252, 33, 94));
    static const struct {
      const char16_t* name;
      int index;
    } system[] = {{u"WINDOW", 5},        {u"WINDOWTEXT", 8},  {u"INFOBK", 24},      {u"INFOTEXT", 23},
                  {u"ACTIVECAPTION", 2}, {u"CAPTIONTEXT", 9}, {u"INACTIVECAPTION", 3}, {u"INACTIVECAPTIONTEXT", 19},
                  {u"BTNSHADOW", 16},    {u"BTNHIGHLIGHT", 20}, {u"HIGHLIGHT", 13},  {u"HIGHLIGHTTEXT", 14},
                  {u"3DLIGHT", 22},      {u"DESKTOP", 1}};
    // System colours are read once, when the table is built, so a later change of the system
    // colours doesn't reach it.
    for (const auto& s : system) map.emplace(s.name, GetSysColor(s.index));
    return map;
  }();
  return table;
}

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Chinese characters count as letters so that a face name such as 宋体 can be a word. Digits and
// blanks don't, so a word ends at either.
bool IsWordChar(char16_t c) { return IsAsciiLetter(c) || (c >= 0x4E00 && c <= 0x9FA5); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHex(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// ---- Tokenizing.

size_t MatchTag(const CXStringT& t, size_t at) {
  // The Match functions return the length of the match at `at`, or 0 for none. A tag needs
  // something between its brackets and may not contain another "<": "<b>" gives 3, "<>" gives 0,
  // and in "a<b<i>" the first "<" stays text.
  if (t[at] != u'<') return 0;
  size_t i = at + 1;
  while (i < t.size() && t[i] != u'<' && t[i] != u'>') ++i;
  return i < t.size() && t[i] == u'>' && i > at + 1 ? i + 1 - at : 0;
}

size_t MatchNamedEntity(const CXStringT& t, size_t at) {
  if (t[at] != u'&') return 0;
  size_t i = at + 1;
  while (i < t.size() && (IsAsciiLetter(t[i]) || IsDigit(t[i]))) ++i;
  // The closing semicolon is required: "&pi;" gives 4, while "&pi" and "&;" give 0 and stay text.
  return i > at + 1 && i < t.size() && t[i] == u';' ? i + 1 - at : 0;
}

size_t MatchNumericEntity(const CXStringT& t, size_t at) {
  if (t[at] != u'&' || at + 1 >= t.size() || t[at + 1] != u'#') return 0;
  size_t i = at + 2;
  while (i < t.size() && IsDigit(t[i])) ++i;
  // Decimal digits only: "&#960;" gives 6, while "&#x3C0;" stops at the x and gives 0.
  return i > at + 2 && i < t.size() && t[i] == u';' ? i + 1 - at : 0;
}

// Appends the character of a numeric entity. 0 and values past the last code point add
// nothing, and characters beyond the first plane go in as surrogate pairs.
void AppendCodePoint(CXStringT& out, std::u16string_view digits) {
  uint32_t value = 0;
  for (char16_t c : digits) {
    value = value * 10 + static_cast<uint32_t>(c - u'0');
    // Checking after each digit keeps value small enough that the next multiplication can't wrap,
    // however many digits there are.
    if (value > 0x10FFFF) return;
  }
  // Values in the surrogate range are halves of a pair and no characters by themselves, so they
  // add nothing either.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return;
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
  } else {
    // The 20 bits left after the subtraction are split ten and ten. 128512 is 0x1F600, which
    // leaves 0xF600 and gives the pair 0xD83D, 0xDE00.
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
  }
}

// ---- Tag scanning.

enum class Tok { kLt, kGt, kEq, kKeyword, kClose, kWord, kNumber, kHex, kRgb, kUrl };

// color is filled only for kHex and kRgb; a colour given by name arrives as a kWord and is looked
// up by the parser.
struct Token {
  Tok kind;
  CXStringT text;  // keyword in lower case, or the value
  COLORREF color = 0;
};

const char16_t* const kKeywords[] = {u"b",    u"i",  u"u",  u"s",    u"big",  u"small", u"sub",  u"sup",
                                     u"a",    u"href", u"command", u"id", u"br", u"font", u"face", u"size",
                                     u"color", u"bgcolor"};

bool IsKeyword(std::u16string_view word) {
  for (const char16_t* k : kKeywords) {
    if (EqualsNoCase(word, k)) return true;
  }
  return false;
}

// The value of a quoted or bare token text: the text between equal quote marks, without
// any quote marks left inside.
CXStringT Unquote(std::u16string_view text) {
  CXStringT value;
  if (!text.empty() && (text[0] == u'\'' || text[0] == u'"')) {
    const size_t close = text.find(text[0], 1);
    value = CXStringT(text.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
  } else {
    value = CXStringT(text);
  }
  CXStringT out;
  for (char16_t c : value) {
    if (c != u'\'' && c != u'"') out.push_back(c);
  }
  return out;
}

// Reads one tag from left to right, m_at being the start of the next token. It keeps a reference
// to the text, which must outlive the scanner. Next returns nullopt both at the end and on a bad
// character, so the caller has to ask Error() afterwards.
class TagScanner {
 public:
  explicit TagScanner(const CXStringT& text) : m_t(text) {}

  // The next token; nullopt at the end; sets m_error for a character that starts none.
  std::optional<Token> Next() {
    while (m_at < m_t.size() && IsSpace(m_t[m_at])) ++m_at;
    if (m_at >= m_t.size()) return std::nullopt;
    const char16_t c = m_t[m_at];
    if (c == u'<' || c == u'>' || c == u'=') {
      ++m_at;
      return Token{c == u'<' ? Tok::kLt : c == u'>' ? Tok::kGt : Tok::kEq, CXStringT(1, c)};
    }
    // A closing name must follow the slash directly and be a keyword, and the two become one
    // kClose token: "</b>" scans as kLt, kClose "b", kGt. Anything else after a slash is an error.
    if (c == u'/') {
      size_t end = m_at + 1;
      while (end < m_t.size() && IsAsciiLetter(m_t[end])) ++end;
      const std::u16string_view word(m_t.data() + m_at + 1, end - m_at - 1);
      if (!word.empty() && IsKeyword(word)) {
        m_at = end;
        CXStringT lower;
        for (char16_t ch : word) lower.push_back(Lower(ch));
        return Token{Tok::kClose, lower};
      }
      m_error = true;
      return std::nullopt;
    }
    // The longest of the quotable tokens.
    Token best{Tok::kWord, {}};
    size_t bestLength = 0;
    auto consider = [&](Tok kind, size_t length) {
      if (length > bestLength) {
        bestLength = length;
        best.kind = kind;
      }
    };
    consider(Tok::kWord, Quoted(&TagScanner::WordBody));
    consider(Tok::kNumber, Quoted(&TagScanner::NumberBody));
    consider(Tok::kHex, Quoted(&TagScanner::HexBody));
    consider(Tok::kRgb, Quoted(&TagScanner::RgbBody));
    consider(Tok::kUrl, Quoted(&TagScanner::UrlBody));
    if (bestLength == 0) {
      m_error = true;
      return std::nullopt;
    }
    const std::u16string_view text(m_t.data() + m_at, bestLength);
    m_at += bestLength;
    // Only a bare word can be a keyword. In quotes it stays a value, so face="small" names a face
    // and doesn't upset the order of tokens.
    if (best.kind == Tok::kWord && text[0] != u'\'' && text[0] != u'"' && IsKeyword(text)) {
      CXStringT lower;
      for (char16_t ch : text) lower.push_back(Lower(ch));
      return Token{Tok::kKeyword, lower};
    }
    CXStringT value = Unquote(text);
    if (best.kind == Tok::kHex) {
      CXStringT hex;
      for (char16_t ch : value) {
        if (ch != u'#') hex.push_back(ch);
      }
      const std::string narrow(hex.begin(), hex.end());
      unsigned r = 0, g = 0, b = 0;
      // Two hex digits go to each part: "#FF8000" gives red 255, green 128 and blue 0. HexBody has
      // already made sure of the six digits.
      std::sscanf(narrow.c_str(), "%2x%2x%2x", &r, &g, &b);
      best.color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
    } else if (best.kind == Tok::kRgb) {
      const std::string narrow(value.begin(), value.end());
      int r = 0, g = 0, b = 0;
      // The first conversion skips everything up to the bracket. Numbers above 255 are not clamped
      // but cut to their low byte below, so a red of 300 becomes 44.
      std::sscanf(narrow.c_str(), "%*[^(](%d,%d,%d", &r, &g, &b);
      best.color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
    }
    best.text = value;
    return best;
  }

  bool Error() const { return m_error; }

 private:
  using Body = size_t (TagScanner::*)(size_t) const;

  // Length of the token at m_at: the body bare, or between equal quote marks with blanks
  // allowed just inside them.
  size_t Quoted(Body body) const {
    // No body can start with a quote mark, so for a quoted token this is 0 and the quoted form
    // below decides. m_at is inside the text here, because Next has checked it.
    const size_t bare = (this->*body)(m_at);
    const char16_t q = m_t[m_at];
    if (q != u'\'' && q != u'"') return bare;
    size_t i = m_at + 1;
    while (i < m_t.size() && m_t[i] == u' ') ++i;
    const size_t length = (this->*body)(i);
    if (length == 0) return 0;
    i += length;
    while (i < m_t.size() && m_t[i] == u' ') ++i;
    // The length covers quotes and blanks, as Next moves m_at by it: 12 with a blank on each side
    // and two quote marks gives 6. A missing or different closing mark gives 0.
    return i < m_t.size() && m_t[i] == q ? i + 1 - m_at : 0;
  }

  size_t WordBody(size_t at) const {
    size_t i = at;
    while (i < m_t.size() && IsWordChar(m_t[i])) ++i;
    return i - at;
  }
  size_t NumberBody(size_t at) const {
    size_t i = at;
    if (i < m_t.size() && (m_t[i] == u'+' || m_t[i] == u'-')) ++i;
    const size_t digits = i;
    while (i < m_t.size() && IsDigit(m_t[i])) ++i;
    // A sign alone is no number. The sign stays in the token, because the parser tells a relative
    // size from an absolute one by it.
    return i > digits ? i - at : 0;
  }
  size_t HexBody(size_t at) const {
    if (at >= m_t.size() || m_t[at] != u'#') return 0;
    // Exactly six digits are taken. In "#1234567" the 7 is left over as a number token of its own,
    // which makes the parser refuse the tag.
    for (size_t k = 1; k <= 6; ++k) {
      if (at + k >= m_t.size() || !IsHex(m_t[at + k])) return 0;
    }
    return 7;
  }
  size_t RgbBody(size_t at) const {
    if (at + 3 > m_t.size() || !EqualsNoCase(std::u16string_view(m_t.data() + at, 3), u"rgb")) return 0;
    size_t i = at + 3;
    if (i >= m_t.size() || m_t[i] != u'(') return 0;
    ++i;
    for (int n = 0; n < 3; ++n) {
      while (i < m_t.size() && m_t[i] == u' ') ++i;
      const size_t digits = i;
      while (i < m_t.size() && IsDigit(m_t[i])) ++i;
      if (i == digits) return 0;
      while (i < m_t.size() && m_t[i] == u' ') ++i;
      // The first two numbers must be followed by a comma and the third by the closing bracket, so
      // "rgb(1,2)" is refused at the second number.
      if (i >= m_t.size() || m_t[i] != (n < 2 ? u',' : u')')) return 0;
      ++i;
    }
    return i - at;
  }
  size_t UrlBody(size_t at) const {
    size_t i = at;
    while (i < m_t.size() && IsAsciiLetter(m_t[i])) ++i;
    // Any run of letters is taken as the scheme, as long as "://" follows and at least one more
    // character after that.
    if (i == at || m_t.compare(i, 3, u"://") != 0) return 0;
    i += 3;
    const size_t rest = i;
    while (i < m_t.size() && !IsSpace(m_t[i]) && m_t[i] != u'\'' && m_t[i] != u'"' && m_t[i] != u'<' &&
           m_t[i] != u'>' && m_t[i] != u'[' && m_t[i] != u']') {
      ++i;
    }
    return i > rest ? i - at : 0;
  }

  const CXStringT& m_t;
  size_t m_at = 0;
  bool m_error = false;
};

}  // namespace

// Size factor of a font level, with level 3 as 1.0. Above 7 it grows evenly from the last table
// value: level 7 gives 3.0 and level 14 gives 6.0. The result is above zero for every level, which
// matters because callers divide by it.
double MarkupLevelScale(int level) {
  static const double kFactors[] = {1.0, 0.625, 0.8, 1.0, 1.125, 1.5, 2.0, 3.0};
  if (level <= 0) return 1.0;
  if (level <= 7) return kFactors[level];
  return level * 3.0 / 7.0;
}

char16_t LookupMarkupEntity(const CXStringT& name) {
  const auto& table = MarkupEntityNameMap();
  const auto found = table.find(std::u16string(name.begin(), name.end()));
  // 0 can stand for an unknown name because no entry in the table has that code.
  return found == table.end() ? 0 : found->second;
}

long LookupColourName(const CXStringT& name) {
  // Quoted accepts blanks just inside the quote marks and Unquote keeps them, so a name can arrive
  // with blanks around it and is trimmed before the search.
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && name[begin] == u' ') ++begin;
  while (end > begin && name[end - 1] == u' ') --end;
  std::u16string key;
  for (size_t i = begin; i < end; ++i) {
    const char16_t c = name[i];
    key.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
  }
  const auto& table = MarkupColorNameMap();
  const auto found = table.find(key);
  // Black is colour 0 and a valid result, so a missing name is -1 and callers must test for >= 0.
  return found == table.end() ? -1 : static_cast<long>(found->second);
}

// Works the big and small counts into level and size before making the font, and stores both back
// in the style. The counts are not cleared, so a second call scales again: size 10 at level 3 with
// one big becomes 11.25 at level 4, then 15 at level 5. Call it once for each copy of a style.
std::shared_ptr<CFont> CMarkupStyle::CreateFont(CDC* dc) {
  // An unmatched </big> or </small> can take a count below zero; here that means none.
  if (bigCount < 0) bigCount = 0;
  if (smallCount < 0) smallCount = 0;
  int newLevel = level + bigCount - smallCount;
  if (newLevel < 1) newLevel = 1;
  // The old level's factor is divided out first, so this line has to run before level is
  // overwritten.
  size = size * MarkupLevelScale(newLevel) / MarkupLevelScale(level);
  level = newLevel;
  const int dpi = dc != nullptr ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  LOGFONT logFont{};
  // A negative height asks for the character height without internal leading. 12 points at 96 dpi
  // give -16.
  logFont.lfHeight = -static_cast<LONG>(std::trunc(dpi * size / 72.0));
  logFont.lfWeight = bold ? 700 : 400;
  logFont.lfItalic = italic ? 1 : 0;
  logFont.lfUnderline = underline ? 1 : 0;
  logFont.lfStrikeOut = strikeOut ? 1 : 0;
  logFont.lfCharSet = 134;  // GB2312_CHARSET
  // A long face name is cut to leave room for the terminating zero, which comes from the zeroed
  // LOGFONT.
  for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) logFont.lfFaceName[i] = face[i];
  auto font = std::make_shared<CFont>();
  font->CreateFontIndirect(&logFont);
  return font;
}

void CMarkupStyleStack::PopFont() {
  // The base style is never removed, so a surplus </font> does nothing and Top() still has a style
  // to return.
  if (m_styles.size() <= 1) return;
  const CMarkupStyle removed = m_styles.back();
  m_styles.pop_back();
  CMarkupStyle& top = m_styles.back();
  // Only face, size, level and colours go back to the outer font. The other switches carry over,
  // because tags may overlap: in <font size=5><b>x</font>y</b> the y is still bold.
  top.bold = removed.bold;
  top.italic = removed.italic;
  top.underline = removed.underline;
  top.strikeOut = removed.strikeOut;
  top.bigCount = removed.bigCount;
  top.smallCount = removed.smallCount;
}

// Plain characters collect in `unmatched`, while characters made from entities and tabs collect in
// `pending`, which always comes before `unmatched` in the text. "a&pi;b" gives two text runs: "a"
// is flushed when the entity is met, then "π" waits in pending and goes out together with "b".
std::vector<CMarkupRun> TokenizeMarkup(const CXStringT& text) {
  std::vector<CMarkupRun> runs;
  CXStringT pending;
  CXStringT unmatched;
  auto add = [&](int kind, const CXStringT& runText) {
    CMarkupRun run;
    run.kind = kind;
    run.text = runText;
    runs.push_back(std::move(run));
  };
  auto flushPending = [&] {
    if (!pending.empty()) add(CMarkupRun::kText, pending);
    pending.clear();
  };
  auto flushUnmatched = [&] {
    if (unmatched.empty()) return;
    add(CMarkupRun::kText, pending + unmatched);
    pending.clear();
    unmatched.clear();
  };
  size_t at = 0;
  while (at < text.size()) {
    const size_t tag = MatchTag(text, at);
    const size_t tab = text[at] == u'\t' ? 1 : 0;
    const size_t crlf = text.compare(at, 2, u"\r\n") == 0 ? 2 : 0;
    const size_t named = MatchNamedEntity(text, at);
    const size_t numeric = MatchNumericEntity(text, at);
    // At most one of the five lengths is above zero, since each form begins differently, so the
    // comparisons with `longest` below pick out the form that matched.
    const size_t longest = std::max({tag, tab, crlf, named, numeric});
    if (longest == 0) {
      // A lone "\r" or "\n" matches nothing and stays in the text; only the pair makes a line
      // break.
      unmatched.push_back(text[at++]);
      continue;
    }
    flushUnmatched();
    const CXStringT piece = text.substr(at, longest);
    at += longest;
    if (longest == tag) {
      // Text still waiting must become a run before the tag does, or it would take the style the
      // tag sets.
      flushPending();
      // Only these exact spellings become breaks here. Others, such as "<BR>", go out as tags, and
      // Parse marks them through lineBreak.
      if (piece == u"<br>" || piece == u"</br>") {
        add(CMarkupRun::kLineBreak, u"\r\n");
      } else {
        add(CMarkupRun::kTag, piece);
      }
    } else if (longest == tab) {
      pending += u"    ";
    } else if (longest == crlf) {
      flushPending();
      add(CMarkupRun::kLineBreak, u"\r\n");
    } else if (longest == named) {
      const char16_t c = LookupMarkupEntity(piece.substr(1, piece.size() - 2));
      if (c != 0) {
        pending.push_back(c);
      } else {
        // An unknown entity is shown as it was written.
        pending += piece;
      }
    } else {
      // Drops the "&#" in front and the ";" behind: "&#960;" has 6 characters, so 3 are taken from
      // position 2.
      AppendCodePoint(pending, std::u16string_view(piece).substr(2, piece.size() - 3));
    }
  }
  flushUnmatched();
  flushPending();
  return runs;
}

// Applies one tag to the stack and returns whether it was understood. The stack is touched only
// after every check has passed, so a refused tag changes nothing.
bool CMarkupTagParser::Parse(const CXStringT& tag, CMarkupStyleStack& stack) {
  TagScanner scanner(tag);
  std::vector<Token> tokens;
  while (auto token = scanner.Next()) tokens.push_back(*token);
  // The size is tested before front() and back(), which need a token to exist; the shortest valid
  // tag has three.
  if (scanner.Error() || tokens.size() < 3 || tokens.front().kind != Tok::kLt || tokens.back().kind != Tok::kGt) {
    return false;
  }
  const Token& head = tokens[1];
  const size_t last = tokens.size() - 1;  // the ">"
  CMarkupStyle& top = stack.Top();
  if (head.kind == Tok::kClose) {
    if (last != 2) return false;
    const CXStringT& k = head.text;
    // A closing tag switches its property off without looking for the opening one. The names
    // accepted in the last test change no style.
    if (k == u"b") top.bold = false;
    else if (k == u"i") top.italic = false;
    else if (k == u"u") top.underline = false;
    else if (k == u"s") top.strikeOut = false;
    else if (k == u"big") --top.bigCount;
    else if (k == u"small") --top.smallCount;
    else if (k == u"br") {
      // The flag travels on a pushed copy of the current style. CMarkupLabel::SetText copies it
      // into this tag's run and then clears it on the stack, so later text doesn't break too.
      CMarkupStyle copy = top;
      copy.lineBreak = true;
      stack.Push(copy);
    } else if (k == u"font") stack.PopFont();
    else if (k != u"sub" && k != u"sup" && k != u"a" && k != u"command") return false;
    return true;
  }
  if (head.kind != Tok::kKeyword) return false;
  const CXStringT& k = head.text;
  // These tags take no attributes, so exactly three tokens are allowed. sub and sup are accepted
  // but change nothing.
  if (k == u"b" || k == u"i" || k == u"u" || k == u"s" || k == u"big" || k == u"small" || k == u"sub" ||
      k == u"sup" || k == u"br") {
    if (last != 2) return false;
    if (k == u"b") top.bold = true;
    else if (k == u"i") top.italic = true;
    else if (k == u"u") top.underline = true;
    else if (k == u"s") top.strikeOut = true;
    else if (k == u"big") ++top.bigCount;
    else if (k == u"small") ++top.smallCount;
    else if (k == u"br") {
      CMarkupStyle copy = top;
      copy.lineBreak = true;
      stack.Push(copy);
    }
    return true;
  }
  if (k == u"a") {
    // Only the form is checked; the address is not kept and the style doesn't change. Testing last
    // first makes sure that tokens 2 to 4 exist.
    return last == 5 && tokens[2].kind == Tok::kKeyword && tokens[2].text == u"href" && tokens[3].kind == Tok::kEq &&
           tokens[4].kind == Tok::kUrl;
  }
  if (k == u"command") {
    return last == 5 && tokens[2].kind == Tok::kKeyword && tokens[2].text == u"id" && tokens[3].kind == Tok::kEq &&
           tokens[4].kind == Tok::kNumber;
  }
  if (k != u"font") return false;
  // Attributes: name "=" value, at least one; the last of each counts.
  std::optional<CXStringT> face;
  std::optional<CXStringT> size;
  std::optional<COLORREF> color;
  std::optional<COLORREF> background;
  size_t i = 2;
  if (i == last) return false;
  while (i < last) {
    // Attributes come in threes. This bound lets tokens[i + 2] be the ">" at the furthest, and the
    // test below refuses that as a value, as in <font color=>.
    if (i + 2 >= last + 1 || tokens[i].kind != Tok::kKeyword || tokens[i + 1].kind != Tok::kEq) return false;
    const CXStringT& name = tokens[i].text;
    const Token& value = tokens[i + 2];
    if (i + 2 >= last) return false;
    auto colourOf = [&](std::optional<COLORREF>& target) {
      if (value.kind == Tok::kHex || value.kind == Tok::kRgb) {
        target = value.color;
        return true;
      }
      if (value.kind != Tok::kWord) return false;
      const long named = LookupColourName(value.text);
      // An unknown colour name doesn't spoil the tag: the target stays as it was and the other
      // attributes still count.
      if (named >= 0) target = static_cast<COLORREF>(named);
      return true;
    };
    if (name == u"face") {
      if (value.kind != Tok::kWord) return false;
      face = value.text;
    } else if (name == u"size") {
      if (value.kind != Tok::kNumber) return false;
      size = value.text;
    } else if (name == u"color") {
      if (!colourOf(color)) return false;
    } else if (name == u"bgcolor") {
      if (!colourOf(background)) return false;
    } else {
      return false;
    }
    i += 3;
  }
  // The new style starts from the current one, so attributes that aren't given are inherited from
  // the surrounding text.
  CMarkupStyle copy = top;
  copy.lineBreak = false;
  if (face) copy.face = *face;
  if (size) {
    const std::string narrow(size->begin(), size->end());
    const bool relative = !narrow.empty() && (narrow[0] == '+' || narrow[0] == '-');
    // strtol saturates where atoi would overflow; a size beyond a thousand levels is no font.
    int level = static_cast<int>(std::clamp(std::strtol(narrow.c_str(), nullptr, 10), -1000L, 1000L));
    // A signed size counts from the current level: "+1" at level 3 gives 4, "4" gives 4 from
    // anywhere.
    if (relative) level += copy.level;
    if (level < 1) level = 1;
    // Scaled by the ratio of the two factors, as copy.size already includes the old level: size 10
    // at level 3 becomes 15 at level 5.
    copy.size = copy.size * MarkupLevelScale(level) / MarkupLevelScale(copy.level);
    copy.level = level;
    // An explicit size replaces big and small from outside; otherwise CreateFont would shift the
    // new level by them again.
    copy.bigCount = 0;
    copy.smallCount = 0;
  }
  if (color) copy.textColor = *color;
  if (background) {
    // A separate flag is needed because every colour value, black included, is a possible
    // background.
    copy.hasBackground = true;
    copy.backColor = *background;
  }
  if (face || size || color || background) stack.Push(copy);
  return true;
}
