#include "core/tls_defaults.h"

#include <openssl/crypto.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>

namespace {

struct TlsState {
  QMutex mutex;
  QString extraCaFile;
  bool applied = false;
  TlsAuthorityReader reader = nullptr;
};

// Never destroyed: a network thread may still be in ensureTlsDefaults while
// the process runs its exit handlers.
TlsState& state() {
  static TlsState* tls = new TlsState;
  return *tls;
}

}  // namespace

void keepTlsLibraryUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

void applyTlsDefaults(const QString& extraCaFile) {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  tls.extraCaFile = extraCaFile;
  tls.applied = false;
}

void ensureTlsDefaults() {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  if (tls.applied) return;
  tls.applied = true;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> authorities = tls.reader ? tls.reader() : QSslConfiguration::systemCaCertificates();
  if (!tls.extraCaFile.isEmpty()) authorities += QSslCertificate::fromPath(tls.extraCaFile, QSsl::Pem);
  configuration.setCaCertificates(authorities);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QSslConfiguration::setDefaultConfiguration(configuration);
}

void setSystemAuthorityReader(TlsAuthorityReader reader) {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  tls.reader = reader;
  tls.applied = false;
}

QNetworkReply* ImNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                     QIODevice* outgoingData) {
  ensureTlsDefaults();
  return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}
