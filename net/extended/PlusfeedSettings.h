// Where the extended-data client connects and how it logs in: the settings of
// ExtendedServer.txt in the program folder, section "extended_server", lines
// "key = value" (";" starts a comment): address, port, login_key, login_marker, and the TLS
// keys of the account server's setting: tls (1: the protocol inside TLS), tls_host (the
// name the certificate must carry; empty: the address) and tls_trust_file (PEM; empty: the
// system's trust). A key that is missing or does not read keeps its default. A program
// folder without the file gets one that names the simulated server ("sim"), so a fresh
// installation runs on one machine; a file that cannot be read (or is larger than any
// settings file) gives the defaults with the simulated server, never a remote default.
//
// Threading: any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/XString.h"
#include "platform/core/TlsClient.h"
#include "plusfeed_export.h"

struct tag_PLUSFEED_SETTING_STRUCT {
  // A numeric IPv4 address, or "sim" for the terminal's own simulated server.
  CXStringT Address = u"203.0.113.58";
  int32_t Port = 5588;
  // 32 upper-case letters and underscores; the server knows the same key.
  CXStringT LoginKey = u"VANTORA_EXTENDED_DATA_LOGIN_KEYS";
  // The last field of the login record, which the server checks.
  int32_t LoginMarker = 20060424;
  // The heartbeat period (not read from the file).
  int32_t HeartbeatMs = 300'000;
  bool Tls = false;
  CXStringT TlsHost;
  CXStringT TrustFile;
  std::string TrustPem;  // trusted certificates given by the program (the simulated server's)
};

inline constexpr char16_t kSimulatedServerAddress[] = u"sim";
inline constexpr char kPlusfeedSettingsFile[] = "ExtendedServer.txt";

// The settings of a text (UTF-8); the defaults for whatever it does not give.
PLUSFEED_EXPORT tag_PLUSFEED_SETTING_STRUCT ParsePlusfeedSettings(std::string_view text);
// The settings of the program folder's file; a folder without one gets the file with the
// address "sim" first, and a file that cannot be read gives the defaults with "sim".
PLUSFEED_EXPORT tag_PLUSFEED_SETTING_STRUCT LoadPlusfeedSettings();
PLUSFEED_EXPORT bool IsSimulatedServer(const tag_PLUSFEED_SETTING_STRUCT& settings);
// The TLS setting of the connection: empty (plain TCP) unless the settings ask for TLS; the
// certificate must then name tls_host, or else the address.
PLUSFEED_EXPORT SocketTlsClient PlusfeedTls(const tag_PLUSFEED_SETTING_STRUCT& settings);
