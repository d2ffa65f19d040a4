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

}  // namespace

bool FindSettingsSection(const CXStringT& text, const CXStringT& name, CXStringT& body) {
  body.clear();
  if (name.size() > kMaxConfigKeyLength) return false;  // names are short; a long one is none
  const std::wstring wide = Widen(text);
  size_t start = 0;
  size_t e = 0;
  if (!Search(wide, L"\\[\\s*" + Literal(name) + L"\\s*\\]", true, 0, start, e)) return false;
  size_t s = wide.size();
  size_t nextEnd = 0;
  size_t nextStart = 0;
  if (Search(wide, L"^[\\s]*\\[[^\\r\\n]+\\][\\s]*$", false, e, nextStart, nextEnd)) s = nextStart;
  if (s < e + 1 || s > wide.size()) return false;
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
