#include "peer_cert.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

TPeerCertificate::TPeerCertificate(const std::string& commonName) {
  key_ = EVP_EC_gen("P-256");
  if (!key_) return;
  X509* cert = X509_new();
  if (!cert) return;
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key_);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert, name);
  if (X509_sign(cert, key_, EVP_sha256()) <= 0) {
    X509_free(cert);
    return;
  }
  cert_ = cert;
}

TPeerCertificate::~TPeerCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

SSL_CTX* TPeerCertificate::MakeServerContext() const {
  if (!Valid()) return nullptr;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  if (SSL_CTX_use_certificate(ctx, cert_) != 1 || SSL_CTX_use_PrivateKey(ctx, key_) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

bool TPeerCertificate::WritePem(const std::string& certPath, const std::string& keyPath,
                                const std::string& passPhrase) const {
  if (!Valid()) return false;
  FILE* certFile = fopen(certPath.c_str(), "w");
  if (!certFile) return false;
  bool ok = PEM_write_X509(certFile, cert_) == 1;
  ok = fclose(certFile) == 0 && ok;
  FILE* keyFile = fopen(keyPath.c_str(), "w");
  if (!keyFile) return false;
  const EVP_CIPHER* cipher = passPhrase.empty() ? nullptr : EVP_aes_256_cbc();
  ok = PEM_write_PrivateKey(keyFile, key_, cipher, nullptr, 0, nullptr,
                            passPhrase.empty() ? nullptr : const_cast<char*>(passPhrase.c_str())) == 1 && ok;
  return fclose(keyFile) == 0 && ok;
}
