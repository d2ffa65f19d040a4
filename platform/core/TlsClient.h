// The client side of TLS, one path for every connection of the program that asks for it:
// TLS 1.2 at least, the peer's certificate verified against the trust anchors given (a PEM
// text, a file, or the system's store) and against the host name or IP address it must
// name. CSocket's connections use it, and so does the extended-data client's.
//
// Threading: any thread; no state of its own.
#pragma once

#include <string>

#include "platform_core_export.h"

struct ssl_ctx_st;
struct ssl_st;

// A TLS client setting. Trust: the PEM text when given, else the file, else the system's
// store. The peer's certificate must name `host` (a DNS name or an IP literal).
struct SocketTlsClient {
  std::string trustPem;
  std::string trustFile;
  std::string host;
};

// A new client context (owned by the caller: SSL_CTX_free) that verifies peers against the
// setting's trust; null when the trust cannot be loaded.
PLATFORM_CORE_EXPORT ssl_ctx_st* NewTlsClientContext(const SocketTlsClient& tls);
// Makes a connection of such a context accept only a certificate that names `host`, and
// names it to the server (SNI) when it is a DNS name. False when the name cannot be set.
PLATFORM_CORE_EXPORT bool SetTlsPeerName(ssl_st* ssl, const std::string& host);
