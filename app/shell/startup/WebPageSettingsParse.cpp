/*
 * Turns settings text into the web page settings, starting from the struct's defaults and
 * replacing a field only when its key appears. A finance host must be "sim" or pass the host and
 * port check, otherwise it is logged and the earlier value stays. The shareholder address is taken
 * unchecked, and an empty one is kept as empty.
 */
#include <charconv>
#include <string>

#include "app/shell/startup/WebPageSettings.h"
#include "common/AppLog.h"
#include "common/SettingSection.h"

namespace {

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
  // The number must use up the whole port text: "80a" stops early, an empty port or one too large
  // for an int reports an error, and "0" or "65536" falls outside the range.
  return error == std::errc() && end == port.data() + port.size() && number >= 1 && number <= 65535;
}

}  // namespace

tag_WEB_PAGE_SETTING_STRUCT ParseWebPageSettings(std::string_view text) {
  tag_WEB_PAGE_SETTING_STRUCT settings;
  ForEachSectionValue(text, "web_pages", [&settings](const std::string& key, std::string_view value) {
    if (key == "finance_host" && !value.empty()) {
      if (value == "sim" || IsHostAndPort(value)) {
        settings.FinanceHost = FromUtf8(value);
      } else {
        GetAppLog().Printf(u"财务网站的主机名无效，未采用：%s\r\n", FromUtf8(value).c_str());
      }
    } else if (key == "shareholder_address") {
      settings.ShareholderAddress = FromUtf8(value);
    }
  });
  return settings;
}

