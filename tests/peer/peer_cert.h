// Certificates made at run time for the peer's TLS listener (and for tests
// that need a client certificate and key on disk). The peer has its own
// certificate authority, one per process: a client that trusts it (the
// library reads its file through VORDA_CA) verifies the peer as it would the
// real service.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <vector>

// Who signs a certificate.
enum class TPeerIssuer {
  kPeerAuthority,  // the process's peer CA
  kSelf,           // nobody trusts it
};

// Writes the certificate of the process's peer CA (made on first use, valid
// one day) as a PEM file. Returns false when the file cannot be written.
bool WritePeerAuthorityPem(const std::string& path);

class TPeerCertificate {
 public:
  // Makes a fresh P-256 key and a certificate valid one day whose subject
  // alternative names are `names` (IP entries for addresses, DNS entries for
  // the others; the first name is also the common name).
  explicit TPeerCertificate(const std::vector<std::string>& names = {"127.0.0.1", "localhost"},
                            TPeerIssuer issuer = TPeerIssuer::kPeerAuthority);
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
