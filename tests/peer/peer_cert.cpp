/*
 * Builds P-256 keys and X.509 certificates with OpenSSL. NewCertificate makes the unsigned shell;
 * its caller then sets the issuer name, adds the extensions and signs last, because the signature
 * covers all the rest. The process's authority is made on first use and signs the certificates
 * that ask for it, while the others sign themselves. A step that fails leaves a null certificate
 * pointer, which later calls test before they use it.
 */
#include "peer_cert.h"

#include <arpa/inet.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

bool IsAddress(const std::string& name) {
  // Sixteen bytes hold an IPv6 address, the longer of the two kinds.
  unsigned char address[16];
  return inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
}

// The context names issuer and subject because "hash" and "keyid" are worked out from their keys;
// a self-signed certificate passes itself as both. X509_add_ext stores a copy, so the extension is
// freed here either way.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for key with the common name, valid from an hour ago for a
// day, without extensions or signature yet.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName) {
  X509* cert = X509_new();
  if (!cert) return nullptr;
  // The field counts from zero: 2 means version 3, which extensions require.
  X509_set_version(cert, 2);
  // Random serials: two certificates of one issuer never share one.
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial encodes in at most eight bytes; otherwise a leading zero
  // byte would be added to keep it positive.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  // The certificate takes its own reference to the key; the caller still owns the one it passed.
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return cert;
}

// The peer's certificate authority of this process.
struct TAuthority {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

  // cert is set only after signing succeeded, so it alone tells whether the authority is usable;
  // key may be set without it.
  TAuthority() {
    key = EVP_EC_gen("P-256");
    if (!key) return;
    X509* made = NewCertificate(key, "Vorda test peer CA");
    if (!made) return;
    X509_set_issuer_name(made, X509_get_subject_name(made));
    bool ok = AddExtension(made, made, NID_basic_constraints, "critical,CA:TRUE") &&
              AddExtension(made, made, NID_key_usage, "critical,keyCertSign,cRLSign") &&
              AddExtension(made, made, NID_subject_key_identifier, "hash") &&
              X509_sign(made, key, EVP_sha256()) > 0;
    if (!ok) {
      X509_free(made);
      return;
    }
    cert = made;
  }
};

// Made once, kept for the life of the process: certificates issued from it
// may be served until the process ends.
const TAuthority& Authority() {
  // A failed attempt is kept as well: later calls get the same authority with its null cert and do
  // not try again.
  static const TAuthority* authority = new TAuthority;
  return *authority;
}

}  // namespace

bool WritePeerAuthorityPem(const std::string& path) {
  const TAuthority& authority = Authority();
  if (!authority.cert) return false;
  FILE* file = fopen(path.c_str(), "w");
  if (!file) return false;
  bool ok = PEM_write_X509(file, authority.cert) == 1;
  // fclose comes first so that the file is closed even after a failed write; it also reports
  // buffered bytes that could not be written.
  return fclose(file) == 0 && ok;
}

// A failure leaves cert_ null and Valid() false; a key already made stays in key_ for the
// destructor.
TPeerCertificate::TPeerCertificate(const std::vector<std::string>& names, TPeerIssuer issuer) {
  if (names.empty()) return;
  key_ = EVP_EC_gen("P-256");
  if (!key_) return;
  X509* cert = NewCertificate(key_, names.front());
  if (!cert) return;
  std::string altNames;
  for (const std::string& name : names) {
    altNames += (altNames.empty() ? "" : ",") + std::string(IsAddress(name) ? "IP:" : "DNS:") + name;
  }
  X509* signer = cert;
  EVP_PKEY* signingKey = key_;
  if (issuer == TPeerIssuer::kPeerAuthority) {
    signer = Authority().cert;
    signingKey = Authority().key;
  }
  // A null signer, from an authority that could not be made, stops the chain before its name is
  // read. The authority key identifier copies the signer's subject key identifier, which a
  // self-signed certificate here does not have, so that one skips it.
  bool ok = signer && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1 &&
            AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
            AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
            AddExtension(cert, signer, NID_ext_key_usage, "serverAuth,clientAuth") &&
            AddExtension(cert, signer, NID_subject_alt_name, altNames) &&
            (signer == cert || AddExtension(cert, signer, NID_authority_key_identifier, "keyid")) &&
            X509_sign(cert, signingKey, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return;
  }
  cert_ = cert;
}

// Both calls accept null, so a half-made object is released too. The authority's key and
// certificate are not owned here.
TPeerCertificate::~TPeerCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

SSL_CTX* TPeerCertificate::MakeServerContext() const {
  if (!Valid()) return nullptr;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  // The context takes its own references, so it may outlive this object.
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
  // A null cipher writes the key unencrypted.
  const EVP_CIPHER* cipher = passPhrase.empty() ? nullptr : EVP_aes_256_cbc();
  // With no callback given, OpenSSL takes the last argument as a NUL-terminated pass phrase. The
  // trailing ok carries an earlier failure of the certificate file into the result.
  ok = PEM_write_PrivateKey(keyFile, key_, cipher, nullptr, 0, nullptr,
                            passPhrase.empty() ? nullptr : const_cast<char*>(passPhrase.c_str())) == 1 && ok;
  return fclose(keyFile) == 0 && ok;
}
