/*
 * Turns a small INI-style text file beside the program into the settings for reaching the account
 * server. Loading creates the file if it is absent, reads it up to a size cap, converts it from
 * UTF-8 and hands the text to the parser. The parser starts from a struct full of defaults and
 * overwrites only what it recognises, so a bad line costs that one setting and not the rest.
 * Nothing is cached here: a second load reads the file again.
 */
#include "net/account/AccountEndpoint.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/ProgramFolder.h"

namespace {

// Far more than any setting needs; a larger file is not read.
constexpr size_t kMaxEndpointFileBytes = 64 * 1024;

// What a program folder without the file gets: the simulated server, and every key with
// its default, so that a user finds what can be set.
constexpr char kFreshEndpointText[] =
    "; Where the account server is and how it is spoken to.\n"
    "[account_server]\n"
    "; \"sim\": the simulated server that the program starts on a free loopback port. Else the\n"
    "; server's address (an IPv4 address or a host name).\n"
    "address = sim\n"
    "port = 8181\n"
    "; 1: the protocol inside TLS; the server's certificate must name tls_host (or the address)\n"
    "; and be trusted by tls_trust_file (a PEM file) or by the system.\n"
    "tls = 0\n"
    "tls_host =\n"
    "tls_trust_file =\n"
    "; The markers the login names the client with; empty: the program's own.\n"
    "soft_marker =\n"
    "version_marker =\n"
    "connect_timeout_ms = 15000\n"
    "reply_timeout_ms = 10000\n"
    "; How long the answer to a login may take, counted from when the login is sent.\n"
    "login_timeout_ms = 15000\n";

// Returns a view into the caller's text, which must outlive it. Stripping \r matters because lines
// are split at \n only, and a file with Windows line ends would otherwise keep a \r at the end of
// its values.
std::u16string_view Trimmed(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t\r");
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t\r") - first + 1);
}

// A whole decimal number within [low, high], else `fallback`.
int64_t Number(std::u16string_view text, int64_t low, int64_t high, int64_t fallback) {
  const std::string ascii = Utf16ToUtf8(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // from_chars stops at the first character that is not a digit, so "8181x" yields 8181 with `end`
  // before the x; the comparison with the text's end rejects it. Empty text and numbers too long
  // for 64 bits come back as errors.
  if (error != std::errc() || end != ascii.data() + ascii.size() || value < low || value > high) return fallback;
  return value;
}

}  // namespace

// The match is exact and case-sensitive: "SIM" counts as a host name.
bool tag_ACCOUNT_ENDPOINT_STRUCT::IsSimulated() const { return m_strAddress == u"sim"; }

tag_ACCOUNT_ENDPOINT_STRUCT ParseAccountEndpoint(const CXStringT& text) {
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint;
  bool inSection = false;
  std::u16string_view rest = text.View();
  while (!rest.empty()) {
    const size_t end = rest.find(u'\n');
    std::u16string_view line = Trimmed(rest.substr(0, end));
    // The last line may have no \n. Without this test npos + 1 would wrap to 0, `rest` would stay
    // the same and the loop would not end.
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    if (!line.empty() && line.front() == u'[') {
      // The whole trimmed line is compared, so another section's header ends this one and its keys
      // are skipped.
      inSection = line == std::u16string_view(u"[account_server]");
      continue;
    }
    line = line.substr(0, line.find(u';'));
    const size_t equals = line.find(u'=');
    // The split is at the first "=", so a value may itself contain one; a ";" may not occur in a
    // value, since the line was cut there.
    if (!inSection || equals == std::u16string_view::npos) continue;
    const std::u16string_view key = Trimmed(line.substr(0, equals));
    const std::u16string_view value = Trimmed(line.substr(equals + 1));
    if (key == u"address") {
      // An empty address keeps the default, unlike the texts below, for which empty is a meaning
      // of its own.
      if (!value.empty()) endpoint.m_strAddress = CXStringT(value);
    } else if (key == u"port") {
      // The fallback is the value held so far: "port = 70000" leaves 8181, or what an earlier port
      // line set. The limits also make the cast to 16 bits lossless.
      endpoint.m_nPort = static_cast<uint16_t>(Number(value, 1, 65535, endpoint.m_nPort));
    } else if (key == u"tls") {
      endpoint.m_bTls = Number(value, 0, 1, endpoint.m_bTls ? 1 : 0) == 1;
    } else if (key == u"tls_host") {
      endpoint.m_strTlsHost = CXStringT(value);
    } else if (key == u"tls_trust_file") {
      endpoint.m_strTrustFile = CXStringT(value);
    } else if (key == u"soft_marker") {
      endpoint.m_strSoftMarker = CXStringT(value);
    } else if (key == u"version_marker") {
      endpoint.m_strVersionMarker = CXStringT(value);
    } else if (key == u"connect_timeout_ms") {
      endpoint.m_nConnectTimeoutMs = static_cast<int32_t>(Number(value, 100, 600000, endpoint.m_nConnectTimeoutMs));
    } else if (key == u"reply_timeout_ms") {
      endpoint.m_nReplyTimeoutMs = static_cast<int32_t>(Number(value, 100, 600000, endpoint.m_nReplyTimeoutMs));
    } else if (key == u"login_timeout_ms") {
      endpoint.m_nLoginTimeoutMs = static_cast<int32_t>(Number(value, 100, 600000, endpoint.m_nLoginTimeoutMs));
    }
  }
  return endpoint;
}

tag_ACCOUNT_ENDPOINT_STRUCT LoadAccountEndpoint() {
  const std::string path = GetModuleDirectoryPath() + "/" + Utf16ToUtf8(kAccountEndpointFileName);
  // The size leaves out the literal's terminating zero. The outcome of the write is not looked at,
  // as a failed read below gives the same defaults.
  if (!FileExists(path)) ReplaceFileAtomically(path, kFreshEndpointText, sizeof(kFreshEndpointText) - 1);
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, kMaxEndpointFileBytes)) return tag_ACCOUNT_ENDPOINT_STRUCT();
  return ParseAccountEndpoint(CXStringT(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))));
}
