/*
 * Builds an OpenSSL client context whose trust comes from one source only, then ties a connection
 * made from it to a host. The context checks the certificate chain alone, so SetTlsPeerName must
 * run before the handshake for the name to be checked too.
 */
#include "platform/core/TlsClient.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

bool LoadTrust(SSL_CTX* ctx, const SocketTlsClient& tls) {
  if (!tls.trustPem.empty()) {
    BIO* bio = BIO_new_mem_buf(tls.trustPem.data(), static_cast<int>(tls.trustPem.size()));
    if (bio == nullptr) return false;
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
      if (X509_STORE_add_cert(store, cert) == 1) ++added;
      X509_free(cert);
    }
    BIO_free(bio);
    // The loop ends when PEM_read_bio_X509 finds no further certificate, which itself queues an
    // error; left there, it could mislead a later SSL_get_error on this thread.
    ERR_clear_error();
    return added > 0;
  }
  if (!tls.trustFile.empty()) return SSL_CTX_load_verify_locations(ctx, tls.trustFile.c_str(), nullptr) == 1;
  return SSL_CTX_set_default_verify_paths(ctx) == 1;
}

}  // namespace

ssl_ctx_st* NewTlsClientContext(const SocketTlsClient& tls) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (!LoadTrust(ctx, tls)) {
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return nullptr;
  }
  return ctx;
}

bool SetTlsPeerName(ssl_st* ssl, const std::string& host) {
  if (ssl == nullptr || host.empty()) return false;
  in_addr literal{};
  // An IPv4 literal is matched against the certificate's IP entries and returns here, because SNI
  // carries only DNS names.
  if (inet_pton(AF_INET, host.c_str(), &literal) == 1) {
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  if (SSL_set1_host(ssl, host.c_str()) != 1) return false;
  SSL_set_tlsext_host_name(ssl, host.c_str());
  return true;
}
