#include "app/drawing/SettingsText.h"

#include <boost/xpressive/xpressive_dynamic.hpp>
#include <span>
#include <string>

#include "store/news/SettingsText.h"

namespace xp = boost::xpressive;

namespace {

// Code unit for code unit, so that offsets stay those of the UTF-16 text.
std::wstring Widen(const CXStringT& text) { return std::wstring(text.begin(), text.end()); }

CXStringT Narrow(const std::wstring& text) {
  CXStringT out;
  for (wchar_t c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

// `name` as literal text of an expression: the settings text comes from a server, and a
// section or key name must never change what the expression does.
std::wstring Literal(const CXStringT& name) {
  std::wstring out;
  for (char16_t c : name) {
    if (std::wstring_view(L"\\^$.|?*+()[]{}").find(static_cast<wchar_t>(c)) != std::wstring_view::npos) {
      out.push_back(L'\\');
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

// The first match of `pattern` from `start`; the start counts as the beginning of input.
bool Search(const std::wstring& text, const std::wstring& pattern, bool ignoreCase, size_t start, size_t& matchStart,
            size_t& matchEnd, std::wstring* group1 = nullptr) {
  try {
    const xp::wsregex expression =
        xp::wsregex::compile(pattern, ignoreCase ? xp::regex_constants::icase : xp::regex_constants::ECMAScript);
    xp::wsmatch match;
    if (start > text.size()) return false;
    if (!xp::regex_search(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), match, expression)) {
      return false;
    }
    matchStart = start + static_cast<size_t>(match.position(0));
    matchEnd = matchStart + static_cast<size_t>(match.length(0));
    if (group1 != nullptr) *group1 = match.size() > 1 ? match.str(1) : std::wstring();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The headers are found by scanning the text once: the text comes from a server, and a
// backtracking search over it could take minutes (a run of blank lines is enough).

// \s of the settings text's expressions: blanks, tabs and line breaks.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}
// What ends a line for "^" and "$" ("\r\n" is one break).
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029; }
char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The end of the first "[name]" (any case, blanks inside the brackets), wherever it is.
size_t HeaderEnd(const CXStringT& text, const CXStringT& name) {
  const size_t n = text.size();
  for (size_t open = text.find(u'['); open != CXStringT::npos; open = text.find(u'[', open + 1)) {
    size_t i = open + 1;
    while (i < n && IsBlank(text[i])) ++i;
    if (n - i < name.size()) return CXStringT::npos;
    size_t k = 0;
    while (k < name.size() && FoldCase(text[i + k]) == FoldCase(name[k])) ++k;
    if (k < name.size()) continue;
    i += name.size();
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && text[i] == u']') return i + 1;
  }
  return CXStringT::npos;
}

// Whether a header begins at `open` (a "["): at least one character and a "]" before the
// line's "\r" or "\n", and after that "]" only blanks up to a line break or the text's end.
bool IsHeaderAt(const CXStringT& text, size_t open) {
  const size_t n = text.size();
  for (size_t close = open + 1; close < n && text[close] != u'\r' && text[close] != u'\n'; ++close) {
    if (close < open + 2 || text[close] != u']') continue;
    size_t i = close + 1;
    while (i < n && IsBlank(text[i]) && !IsLineBreak(text[i])) ++i;
    if (i == n || IsLineBreak(text[i])) return true;
  }
  return false;
}

// Where the next header line begins, from `from` (which counts as a line's start): the
// blank lines just before a header go with it. npos when there is none.
size_t NextHeaderLine(const CXStringT& text, size_t from) {
  const size_t n = text.size();
  for (size_t lineStart = from; lineStart < n;) {
    size_t first = lineStart;
    while (first < n && IsBlank(text[first])) ++first;
    if (first == n) return CXStringT::npos;
    if (text[first] == u'[' && IsHeaderAt(text, first)) return lineStart;
    // Every line start up to `first` leads to it: go on after the next line break.
    size_t next = first;
    while (next < n && !IsLineBreak(text[next])) ++next;
    if (next == n) return CXStringT::npos;
    lineStart = text[next] == u'\r' && next + 1 < n && text[next + 1] == u'\n' ? next + 2 : next + 1;
  }
  return CXStringT::npos;
}

}  // namespace

bool FindSettingsSection(const CXStringT& text, const CXStringT& name, CXStringT& body) {
  body.clear();
  if (name.size() > kMaxConfigKeyLength) return false;  // names are short; a long one is none
  const size_t e = HeaderEnd(text, name);
  if (e == CXStringT::npos) return false;
  size_t s = NextHeaderLine(text, e);
  if (s == CXStringT::npos) s = text.size();
  if (s < e + 1) return false;
  body = text.substr(e, s - e);
  return true;
}

CXStringT FindSettingsSection(const CXStringT& text, const CXStringT& name) {
  CXStringT body;
  FindSettingsSection(text, name, body);
  return body;
}

bool ReadSettingValue(const CXStringT& text, const CXStringT& key, const char16_t* defaultValue, CXStringT& value) {
  const std::wstring wide = Widen(text);
  size_t start = 0;
  size_t end = 0;
  std::wstring group;
  const std::wstring pattern = Literal(key) + L"\\s*=\\s*([^\\r\\n;\\s][^\\r\\n;]*[^\\r\\n;\\s]?)";
  if (key.size() <= kMaxConfigKeyLength && Search(wide, pattern, false, 0, start, end, &group)) {
    value = Narrow(group);
    return true;
  }
  value = defaultValue != nullptr ? defaultValue : u"";
  return false;
}

CXStringT ReadF10Address(const CXStringT& sectionBody) {
  CXStringT value;
  ReadSettingValue(sectionBody, u"F10_address", u"", value);
  return value;
}
