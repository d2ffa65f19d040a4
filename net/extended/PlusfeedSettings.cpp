#include "net/extended/PlusfeedSettings.h"

#include <charconv>
#include <string>
#include <vector>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"

namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

constexpr char kFreshSettings[] =
    "; The extended-data server (research reports, diagnoses, earnings, DDX).\n"
    "[extended_server]\n"
    "; sim: the terminal's own simulated server on a loopback port; otherwise a numeric IPv4 address.\n"
    "address = sim\n"
    "port = 5588\n"
    "; The key the login token is sealed with, and the login record's marker; the server knows both.\n"
    "login_key = VANTORA_EXTENDED_DATA_LOGIN_KEYS\n"
    "login_marker = 20060424\n";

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

bool ReadInt(std::string_view text, int32_t low, int32_t high, int32_t& value) {
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < low || number > high) return false;
  value = number;
  return true;
}

// The login key: upper-case letters and underscores only.
bool IsKey(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    if (!(c >= 'A' && c <= 'Z') && c != '_') return false;
  }
  return true;
}

}  // namespace

tag_PLUSFEED_SETTING_STRUCT ParsePlusfeedSettings(std::string_view text) {
  tag_PLUSFEED_SETTING_STRUCT settings;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      inSection = line.back() == ']' && Lower(Trim(line.substr(1, line.size() - 2))) == "extended_server";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (value.empty()) continue;
    if (key == "address") {
      settings.Address = FromUtf8(value);
    } else if (key == "port") {
      ReadInt(value, 1, 65535, settings.Port);
    } else if (key == "login_key" && IsKey(value)) {
      settings.LoginKey = FromUtf8(value);
    } else if (key == "login_marker") {
      ReadInt(value, INT32_MIN, INT32_MAX, settings.LoginMarker);
    }
  }
  return settings;
}

tag_PLUSFEED_SETTING_STRUCT LoadPlusfeedSettings() {
  const std::string path = ToFsPath(GetModuleDirectory() + u"/") + kPlusfeedSettingsFile;
  std::vector<uint8_t> bytes;
  if (!FileExists(path)) {
    if (!ReplaceFileAtomically(path, kFreshSettings, sizeof(kFreshSettings) - 1)) {
      GetAppLog().Printf(u"扩展数据服务器设置文件无法写入\r\n");
    }
    return ParsePlusfeedSettings(kFreshSettings);
  }
  if (!ReadFileBytes(path, bytes) || bytes.size() > kMaxSettingsBytes) {
    GetAppLog().Printf(u"扩展数据服务器设置文件无法读取，使用默认设置\r\n");
    return {};
  }
  return ParsePlusfeedSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool IsSimulatedServer(const tag_PLUSFEED_SETTING_STRUCT& settings) {
  return settings.Address == kSimulatedServerAddress;
}
