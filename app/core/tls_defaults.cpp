#include "core/tls_defaults.h"

#include <openssl/crypto.h>

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/first_frame_work.h"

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

// The system's authorities. Where the distribution keeps them all in one
// bundle file, that file alone is read: Qt's scan reads the certificate
// directory's files and the bundle in it, so it parses every authority twice,
// and parsing is nearly all the cost of the first request (a fifth of a
// second of CPU for the usual 140 authorities).
QList<QSslCertificate> systemAuthorities() {
  for (const char* bundle : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                             "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QLatin1String(bundle), QSsl::Pem);
    if (!authorities.isEmpty()) return authorities;
  }
  return QSslConfiguration::systemCaCertificates();
}

}  // namespace

void keepTlsLibraryUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

void applyTlsDefaults(const QString& extraCaFile) {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  tls.extraCaFile = extraCaFile;
  tls.applied = false;
}

QString tlsExtraCaFile() {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  return tls.extraCaFile;
}

void ensureTlsDefaults() {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  if (tls.applied) return;
  tls.applied = true;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> authorities = tls.reader ? tls.reader() : systemAuthorities();
  if (!tls.extraCaFile.isEmpty()) authorities += QSslCertificate::fromPath(tls.extraCaFile, QSsl::Pem);
  configuration.setCaCertificates(authorities);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QSslConfiguration::setDefaultConfiguration(configuration);
}

void readTlsDefaultsAfterFirstFrame(QQuickWindow* window) {
  // A second frame queued before the first start finds the authorities read
  // (or being read) and does nothing.
  startAfterFirstFrame(window, [] { ensureTlsDefaults(); });
}

void setSystemAuthorityReader(TlsAuthorityReader reader) {
  TlsState& tls = state();
  QMutexLocker lock(&tls.mutex);
  tls.reader = reader;
  tls.applied = false;
}

void ImWebCertificateCheck::review(QObject* error) {
  if (!error) return;
  const QUrl url = error->property("url").toUrl();
  const QString caFile = tlsExtraCaFile();
  const QList<QSslCertificate> authorities =
      caFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(caFile, QSsl::Pem);
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty() || authorities.isEmpty()) {
    QMetaObject::invokeMethod(error, "rejectCertificate");
    return;
  }
  QMetaObject::invokeMethod(error, "defer");
  auto* socket = new QSslSocket(this);
  QSslConfiguration configuration = socket->sslConfiguration();
  configuration.setCaCertificates(authorities);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket->setSslConfiguration(configuration);
  socket->setPeerVerifyName(url.host());
  // The first of handshake, failure and time-out answers; the error may be
  // gone by then (the page closed).
  auto answered = std::make_shared<bool>(false);
  auto answer = [socket, answered, pending = QPointer<QObject>(error)](const char* method) {
    if (*answered) return;
    *answered = true;
    if (pending) QMetaObject::invokeMethod(pending, method);
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
  };
  connect(socket, &QSslSocket::encrypted, this, [answer] { answer("ignoreCertificateError"); });
  connect(socket, &QAbstractSocket::errorOccurred, this, [answer] { answer("rejectCertificate"); });
  QTimer::singleShot(kWebCertificateCheckMs, socket, [answer] { answer("rejectCertificate"); });
  socket->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
}

QNetworkReply* ImNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                     QIODevice* outgoingData) {
  ensureTlsDefaults();
  return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}
