/*
 * Reads the web page settings, turns the address "sim" into a loopback page server, and hands the
 * resulting endpoints to the information windows. The server sits in a function-local static: the
 * settings download or the page configuration starts it, whichever needs it first, and the other
 * reuses it. The placeholder lookup never starts it and moves an address only after
 * ConfigureWebPages has set the flag it tests.
 */
#include "app/shell/startup/WebPageSettings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/info/f10/StockHtmlWnd.h"
#include "app/shell/startup/SettingsDownload.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "standins/webpages/WebPageServer.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Both written to a new file and parsed directly, so the first run and later runs read the same
// text. The writer passes sizeof less one to keep the closing NUL out of the file.
constexpr char kFreshSettings[] =
    "; The web pages of the information windows.\n"
    "[web_pages]\n"
    "; The finance data site of 主营收入 and 收益一览: host or host:port, reached over http.\n"
    "; sim: the terminal's own page server on a loopback port.\n"
    "finance_host = sim\n"
    "; The shareholder page of 股东分析, %s taking the stock's six-digit code (http or https).\n"
    "; sim: the terminal's own page server; empty: the built-in address.\n"
    "shareholder_address = sim\n";

bool IsSim(const CXStringT& value) { return value == kSimulatedWebAddress; }

std::unique_ptr<webpages::CWebPageServer>& SimulatedServer() {
  static std::unique_ptr<webpages::CWebPageServer> server;
  return server;
}

// Whether the simulated server answers the placeholder addresses (the web pages name "sim").
bool g_servePlaceholders = false;

// Changes ASCII letters only, byte for byte, so the length stays the same and an offset found in
// the lowered copy also fits the original text. ResolvePlaceholderAddress relies on that.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// "scheme://host" of an http or https address, lower case; empty for anything else.
CXStringT WebOriginOf(const CXStringT& address) {
  const std::string text = Lower(ToUtf8(address));
  for (const char* scheme : {"http://", "https://"}) {
    if (!text.starts_with(scheme)) continue;
    const size_t start = std::char_traits<char>::length(scheme);
    std::string host = text.substr(start, text.find_first_of("/?#", start) - start);
    // User information goes before the port is cut, because it may hold a colon itself:
    // "u:p@Host:8080" becomes "host", while cutting at the first colon first would leave "u".
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    host = host.substr(0, host.find(':'));
    return host.empty() ? CXStringT() : FromUtf8(std::string(scheme) + host);
  }
  return CXStringT();
}

}  // namespace

tag_WEB_PAGE_SETTING_STRUCT LoadWebPageSettings() {
  const std::string path = ToFsPath(GetModuleDirectory() + u"/") + kWebPagesSettingsFile;
  if (!FileExists(path)) {
    if (!ReplaceFileAtomically(path, kFreshSettings, sizeof(kFreshSettings) - 1)) {
      GetAppLog().Printf(u"网页设置文件无法写入\r\n");
    }
    // Parsed from the constant, not read back, so the session runs on "sim" even when the file
    // could not be written.
    return ParseWebPageSettings(kFreshSettings);
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxSettingsBytes)) {
    GetAppLog().Printf(u"网页设置文件无法读取，使用默认设置\r\n");
    // A file that exists but cannot be read gives the struct's defaults, not the fresh text, so it
    // does not switch the pages to the simulated server.
    return {};
  }
  return ParseWebPageSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

webpages::CWebPageServer* EnsureSimulatedWebServer() {
  std::unique_ptr<webpages::CWebPageServer>& server = SimulatedServer();
  if (server) return server.get();
  webpages::tag_WEB_PAGE_SERVER_OPTIONS_STRUCT options;
  options.SettingsText = ReadInstalledSettingsText();
  auto started = std::make_unique<webpages::CWebPageServer>(options);
  if (!started->Start()) {
    GetAppLog().Printf(u"模拟网页服务器未能启动\r\n");
    return nullptr;
  }
  GetAppLog().Printf(u"网页：本机模拟网页服务器，端口 %d\r\n", static_cast<int>(started->Port()));
  // Moved into the holder only after Start succeeded; after a failure the holder stays empty and
  // the next caller tries again.
  server = std::move(started);
  return server.get();
}

const webpages::CWebPageServer* GetSimulatedWebServer() { return SimulatedServer().get(); }

void StopSimulatedWebServer() { SimulatedServer().reset(); }

CXStringT LoadProgramSettingsText() {
  tag_SETTINGS_SOURCE_STRUCT source = ReadSettingsSource();
  if (!IsSim(source.m_strAddress)) return LoadSettingsText(source);
  const webpages::CWebPageServer* server = EnsureSimulatedWebServer();
  if (server == nullptr) {
    source.m_strAddress.clear();  // the installed copy, as without an address
    return LoadSettingsText(source);
  }
  source.m_strAddress = server->Origin() + u"/NewsSettings.txt";
  // The origin is added without its port, since WebOriginOf cuts it.
  source.m_AllowedOrigins.push_back(WebOriginOf(server->Origin()));
  return LoadSettingsText(source);
}

void ConfigureWebPages() {
  const tag_WEB_PAGE_SETTING_STRUCT settings = LoadWebPageSettings();
  tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints;
  endpoints.AllowedOrigins = ReadSettingsSource().m_AllowedOrigins;
  // One "sim" of the two is enough to start the server and to have placeholder addresses answered.
  const bool sim = IsSim(settings.FinanceHost) || IsSim(settings.ShareholderAddress);
  const webpages::CWebPageServer* server = sim ? EnsureSimulatedWebServer() : nullptr;
  g_servePlaceholders = sim;

  CXStringT shareholder = settings.ShareholderAddress;
  // With no server, "sim" becomes empty, which skips the setter below and leaves the shareholder
  // address as it was.
  if (IsSim(shareholder)) shareholder = server != nullptr ? server->ShareholderTemplate() : CXStringT();
  if (!shareholder.empty()) {
    CVersionControler::SetGDJZDAddress(shareholder);
    // A configured host: its pages may be shown over http too.
    if (const CXStringT origin = WebOriginOf(shareholder); origin.starts_with(u"http:")) {
      endpoints.AllowedOrigins.push_back(origin);
    }
  }
  // When "sim" is named but the server did not start, FinanceHost is not assigned and keeps what
  // the endpoints struct was made with.
  if (IsSim(settings.FinanceHost)) {
    if (server != nullptr) endpoints.FinanceHost = server->Origin().substr(7);  // after "http://"
  } else {
    endpoints.FinanceHost = settings.FinanceHost;
  }
  SetWebPageEndpoints(std::move(endpoints));
}

CXStringT ResolvePlaceholderAddress(const CXStringT& address) {
  const webpages::CWebPageServer* server = GetSimulatedWebServer();
  if (!g_servePlaceholders || server == nullptr) return address;
  const std::string text = ToUtf8(address);
  // The lowered copy serves the comparisons only; the path and query are cut from the original
  // text and keep their case.
  const std::string lower = Lower(text);
  for (const char* scheme : {"http://", "https://"}) {
    if (!lower.starts_with(scheme)) continue;
    const size_t start = std::char_traits<char>::length(scheme);
    // With no path, query or fragment the search gives npos, which min turns into the text's
    // length, so the authority runs to the end.
    const size_t end = std::min(lower.find_first_of("/?#", start), lower.size());
    const std::string authority = lower.substr(start, end - start);
    const std::string host = authority.substr(0, authority.find(':'));
    // An address with user information is left alone: its host is not what it seems.
    if (authority.find('@') != std::string::npos || !host.ends_with(".example")) return address;
    const std::string rest = text.substr(end);
    // The origin has no closing slash, so one is put in when the rest does not bring it: for
    // "news.example?id=5" the rest "?id=5" becomes "/?id=5", and an empty rest becomes "/".
    return server->Origin() + FromUtf8(rest.empty() || rest[0] != '/' ? "/" + rest : rest);
  }
  return address;
}
