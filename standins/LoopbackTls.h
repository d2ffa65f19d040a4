// The self-made key and certificate of a stand-in that speaks TLS on 127.0.0.1: what a
// client given its certificate (PEM) trusts, and nothing else does.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>

// Owns the key and the certificate and frees both, so copying is disabled: two owners would free
// them twice. Make is meant to run once per object, before Pem or a server context; when it fails,
// whatever it had created is still released by the destructor.
struct CLoopbackCredentials {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~CLoopbackCredentials() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  CLoopbackCredentials() = default;
  CLoopbackCredentials(const CLoopbackCredentials&) = delete;
  CLoopbackCredentials& operator=(const CLoopbackCredentials&) = delete;
  bool Make() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (key == nullptr || cert == nullptr) return false;
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr) & 0x7FFFFFFF));
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 365);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients check an IP address against this extension, so the common name alone would not do.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    if (san == nullptr) return false;
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers all the fields set above.
    return X509_sign(cert, key, EVP_sha256()) > 0;
  }
  std::string Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The string copies the bytes while the BIO still owns them; `data` dangles after BIO_free.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
  }
};

// A server context over the credentials (TLS 1.2 at least, no session tickets); null when
// it cannot be made.
inline SSL_CTX* NewLoopbackServerContext(const CLoopbackCredentials& credentials) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr || SSL_CTX_use_certificate(ctx, credentials.cert) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, credentials.key) != 1) {
    // Freeing a null context is allowed, so one branch serves all three failures.
    SSL_CTX_free(ctx);
    ERR_clear_error();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_num_tickets(ctx, 0);
  return ctx;
}
