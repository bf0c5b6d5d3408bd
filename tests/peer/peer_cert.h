// A self-signed certificate made at run time for the peer's TLS listener
// (and for tests that need a client certificate and key on disk).
#pragma once

#include <openssl/ssl.h>

#include <string>

class TPeerCertificate {
 public:
  // Makes a fresh P-256 key and a certificate for commonName, valid one day.
  explicit TPeerCertificate(const std::string& commonName = "127.0.0.1");
  ~TPeerCertificate();
  TPeerCertificate(const TPeerCertificate&) = delete;
  TPeerCertificate& operator=(const TPeerCertificate&) = delete;

  bool Valid() const { return key_ && cert_; }
  // A server context serving this certificate; the caller frees it. Null on failure.
  SSL_CTX* MakeServerContext() const;
  // Writes the certificate and key as PEM files; a non-empty passPhrase
  // encrypts the key (AES-256-CBC). Returns false when a file cannot be written.
  bool WritePem(const std::string& certPath, const std::string& keyPath, const std::string& passPhrase = "") const;

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};
