// Qt's own TLS connections (the pages' remote pictures) verify the
// server as the IM core does: against the system's certificate authorities
// plus those of a named CA file, peers verified. Reading the whole system
// store costs a tenth of the start-up, so the start records only the file:
// the authorities are read once, after the login window's first frame on a
// pool thread, or at the first request through an ImNetworkAccessManager
// (every manager of the program and of its pages) if that comes first.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QQuickWindow;

// Keeps the TLS library's tables until the process has ended. Qt's network
// threads (a page's picture reader) may still be reading certificates while
// the process exits, and the library's own clean-up at exit would free what
// they read. Call first in main, before anything uses TLS.
void keepTlsLibraryUntilExit();
// Sets the CA file added to the system's authorities (none when empty); the
// authorities are read again at the next request.
void applyTlsDefaults(const QString& extraCaFile);
// The CA file applyTlsDefaults set last.
QString tlsExtraCaFile();
// Makes Qt's default TLS configuration verify peers against the system's
// authorities plus the CA file, reading them the first time only; safe from
// any thread.
void ensureTlsDefaults();
// Runs ensureTlsDefaults on a pool thread once window has drawn its first
// frame. The reading then shares the machine with neither the start-up nor a
// sign-in (which a person begins seconds later), and the sign-in's first
// picture over TLS, the own avatar, does not wait for it.
void readTlsDefaultsAfterFirstFrame(QQuickWindow* window);
// What reads the system's authorities (the distribution's bundle file, else
// QSslConfiguration's scan, by default);
// tests count and replace it. nullptr restores the default.
using TlsAuthorityReader = QList<QSslCertificate> (*)();
void setSystemAuthorityReader(TlsAuthorityReader reader);

// Answers the web view's certificate errors. The web engine trusts only the
// system's authorities; an error is accepted only when the server of the
// page's host and port presents a chain that the CA file of applyTlsDefaults
// alone verifies for that host (a TLS handshake of its own, within
// kWebCertificateCheckMs). Every other error, and every error without a CA
// file, is rejected.
class ImWebCertificateCheck : public QObject {
  Q_OBJECT
 public:
  static constexpr int kWebCertificateCheckMs = 10000;
  using QObject::QObject;

  // error: the web engine's certificate error (its "url", and "defer",
  // "ignoreCertificateError" and "rejectCertificate"), answered once.
  Q_INVOKABLE void review(QObject* error);
};

// A network access manager whose requests set the TLS defaults up first.
class ImNetworkAccessManager : public QNetworkAccessManager {
  Q_OBJECT
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoingData = nullptr) override;
};
