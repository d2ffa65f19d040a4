// Where the account server is and how it is spoken to: AccountServer.txt in the program
// folder (UTF-8), section "account_server", "key = value" lines up to a ";". A program
// folder without the file gets one with every key at its default; missing keys and a file
// that cannot be read give the defaults:
//   address = sim            the simulated server the program starts itself, or a host
//   port = 8181
//   tls = 0                  1: the protocol inside TLS, the peer's certificate verified
//   tls_host =               the name the certificate must carry (empty: the address)
//   tls_trust_file =         PEM file of the trusted certificates (empty: the system's)
//   soft_marker =            the two markers of the login (empty: the brand profile's)
//   version_marker =
//   connect_timeout_ms = 15000
//   reply_timeout_ms = 10000  how long a reply may take once its first byte is there
//   login_timeout_ms = 15000  how long the login's answer may take, from when it is sent
//
// Threading: none.
#pragma once

#include <cstdint>
#include <string>

#include "common/XString.h"
#include "wirebridge_export.h"

struct WIREBRIDGE_EXPORT tag_ACCOUNT_ENDPOINT_STRUCT {
  CXStringT m_strAddress = CXStringT(u"sim");
  uint16_t m_nPort = 8181;
  bool m_bTls = false;
  CXStringT m_strTlsHost;
  CXStringT m_strTrustFile;
  std::string m_TrustPem;  // trusted certificates given by the program (the simulated server's)
  CXStringT m_strSoftMarker;
  CXStringT m_strVersionMarker;
  int32_t m_nConnectTimeoutMs = 15000;
  int32_t m_nReplyTimeoutMs = 10000;
  int32_t m_nLoginTimeoutMs = 15000;

  // Whether the address asks for the simulated server.
  bool IsSimulated() const;
};

inline constexpr char16_t kAccountEndpointFileName[] = u"AccountServer.txt";

// The setting from its text; values out of range keep their defaults.
WIREBRIDGE_EXPORT tag_ACCOUNT_ENDPOINT_STRUCT ParseAccountEndpoint(const CXStringT& text);
// The program folder's AccountServer.txt (written first when there is none), or the
// defaults.
WIREBRIDGE_EXPORT tag_ACCOUNT_ENDPOINT_STRUCT LoadAccountEndpoint();
