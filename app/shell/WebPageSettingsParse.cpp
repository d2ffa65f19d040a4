/*
 * Parses INI-like text into the web page settings in one pass over its lines. Entries count only
 * inside the web_pages section, and a later accepted value replaces an earlier one. A malformed
 * host is logged and leaves the setting as it was.
 */
#include <charconv>
#include <string>

#include "app/shell/WebPageSettings.h"
#include "common/AppLog.h"

namespace {

// Carriage return is in the set because lines are split at the line feed, which leaves one behind
// in CRLF text. The result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A host name or address of letters, digits, dots and dashes, with an optional port 1 to
// 65535.
bool IsHostAndPort(std::string_view text) {
  const size_t colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  if (colon == std::string_view::npos) return true;
  const std::string_view port = text.substr(colon + 1);
  int number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // The parse must consume the whole port: "80x", an empty port, "0" and "70000" are all refused.
  return error == std::errc() && end == port.data() + port.size() && number >= 1 && number <= 65535;
}

}  // namespace

tag_WEB_PAGE_SETTING_STRUCT ParseWebPageSettings(std::string_view text) {
  tag_WEB_PAGE_SETTING_STRUCT settings;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The cut at ';' comes first, so a value cannot contain one.
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      // A lone "[" fails the test for ']' first, so the length minus 2 cannot wrap below zero.
      inSection = line.back() == ']' && Lower(Trim(line.substr(1, line.size() - 2))) == "web_pages";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (key == "finance_host" && !value.empty()) {
      if (value == "sim" || IsHostAndPort(value)) {
        settings.FinanceHost = FromUtf8(value);
      } else {
        GetAppLog().Printf(u"财务网站的主机名无效，未采用：%s\r\n", FromUtf8(value).c_str());
      }
    } else if (key == "shareholder_address") {
      settings.ShareholderAddress = FromUtf8(value);
    }
  }
  return settings;
}

