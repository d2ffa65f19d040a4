/*
 * Turns the settings file into a settings record and derives the connection's TLS options from it.
 * LoadPlusfeedSettings picks the source: the file's text, the built-in text when the file does not
 * exist, or a record pointing at the simulated server when the file cannot be read.
 * ParsePlusfeedSettings starts from the record's defaults and overwrites a field only with a value
 * that passes its check, so one bad line does not spoil the others.
 */
#include "net/extended/PlusfeedSettings.h"

#include <charconv>
#include <string>
#include <vector>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "common/SettingSection.h"
#include "platform/core/Files.h"

namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

// The same text is written to disk and parsed on the first run, so that run and the next see equal
// values. Its address differs from the record's own default, which a readable file without an
// address line keeps.
constexpr char kFreshSettings[] =
    "; The extended-data server (research reports, diagnoses, earnings, DDX).\n"
    "[extended_server]\n"
    "; sim: the terminal's own simulated server on a loopback port; otherwise a numeric IPv4 address.\n"
    "address = sim\n"
    "port = 5588\n"
    "; The key the login token is sealed with, and the login record's marker; the server knows both.\n"
    "login_key = VANTORA_EXTENDED_DATA_LOGIN_KEYS\n"
    "login_marker = 20060424\n"
    "; 1: the protocol inside TLS; the server's certificate must name tls_host (or the address)\n"
    "; and be trusted by tls_trust_file (a PEM file) or by the system.\n"
    "tls = 0\n"
    "tls_host =\n"
    "tls_trust_file =\n";

// The whole text must be a number within the range, else `value` stays as it was. For the port,
// "5588x" and "70000" both leave the default, which is why callers may ignore the result.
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
  ForEachSectionValue(text, "extended_server", [&settings](const std::string& key, std::string_view value) {
    // An empty value counts as not given, so a line such as "tls_host =" cannot clear a default.
    if (value.empty()) return;
    if (key == "address") {
      settings.Address = FromUtf8(value);
    } else if (key == "port") {
      ReadInt(value, 1, 65535, settings.Port);
    } else if (key == "login_key" && IsKey(value)) {
      settings.LoginKey = FromUtf8(value);
    } else if (key == "login_marker") {
      ReadInt(value, INT32_MIN, INT32_MAX, settings.LoginMarker);
    } else if (key == "tls") {
      // The field is a bool, so the number is read into a local first; "tls = 2" keeps the current
      // value.
      int32_t tls = settings.Tls ? 1 : 0;
      if (ReadInt(value, 0, 1, tls)) settings.Tls = tls == 1;
    } else if (key == "tls_host") {
      settings.TlsHost = FromUtf8(value);
    } else if (key == "tls_trust_file") {
      settings.TrustFile = FromUtf8(value);
    }
  });
  return settings;
}

tag_PLUSFEED_SETTING_STRUCT LoadPlusfeedSettings() {
  const std::string path = ToFsPath(GetModuleDirectory() + u"/") + kPlusfeedSettingsFile;
  std::vector<uint8_t> bytes;
  if (!FileExists(path)) {
    // The size leaves out the literal's closing zero byte. A failed write is only logged, since
    // the built-in text can be parsed without the file.
    if (!ReplaceFileAtomically(path, kFreshSettings, sizeof(kFreshSettings) - 1)) {
      GetAppLog().Printf(u"扩展数据服务器设置文件无法写入\r\n");
    }
    return ParsePlusfeedSettings(kFreshSettings);
  }
  if (!ReadFileBytes(path, bytes, kMaxSettingsBytes)) {
    // The terminal's own server, as a fresh folder has: a file nobody can read names no
    // remote server to send the login to.
    GetAppLog().Printf(u"扩展数据服务器设置文件无法读取，使用默认设置\r\n");
    // Only the address is changed; the port, key and marker keep the record's defaults.
    tag_PLUSFEED_SETTING_STRUCT settings;
    settings.Address = kSimulatedServerAddress;
    return settings;
  }
  return ParsePlusfeedSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool IsSimulatedServer(const tag_PLUSFEED_SETTING_STRUCT& settings) {
  return settings.Address == kSimulatedServerAddress;
}

SocketTlsClient PlusfeedTls(const tag_PLUSFEED_SETTING_STRUCT& settings) {
  SocketTlsClient tls;
  if (!settings.Tls) return tls;
  tls.host = ToUtf8(settings.TlsHost.empty() ? settings.Address : settings.TlsHost);
  tls.trustFile = ToUtf8(settings.TrustFile);
  // Comes from the program alone: ParsePlusfeedSettings has no key that sets it.
  tls.trustPem = settings.TrustPem;
  return tls;
}
