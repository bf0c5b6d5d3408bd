// Qt's own TLS connections (avatars, the pages' remote pictures) verify the
// server as the IM core does: against the system's certificate authorities
// plus those of a named CA file, peers verified. Reading the whole system
// store costs a tenth of the start-up, so the start records only the file:
// the authorities are read once, when the first request goes through an
// ImNetworkAccessManager (every manager of the program and of its pages).
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QString>

// Keeps the TLS library's tables until the process has ended. Qt's network
// threads (a page's picture reader) may still be reading certificates while
// the process exits, and the library's own clean-up at exit would free what
// they read. Call first in main, before anything uses TLS.
void keepTlsLibraryUntilExit();
// Sets the CA file added to the system's authorities (none when empty); the
// authorities are read again at the next request.
void applyTlsDefaults(const QString& extraCaFile);
// Makes Qt's default TLS configuration verify peers against the system's
// authorities plus the CA file, reading them the first time only; safe from
// any thread.
void ensureTlsDefaults();
// What reads the system's authorities (QSslConfiguration's, by default);
// tests count and replace it. nullptr restores the default.
using TlsAuthorityReader = QList<QSslCertificate> (*)();
void setSystemAuthorityReader(TlsAuthorityReader reader);

// A network access manager whose requests set the TLS defaults up first.
class ImNetworkAccessManager : public QNetworkAccessManager {
  Q_OBJECT
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* outgoingData = nullptr) override;
};
