// Qt's own TLS connections (avatars, web pages) verify the server as the
// library does: the system's authorities plus the CA file VORDA_CA names.
// The system's authorities are read at the first request, not at start. The
// web engine's certificate errors are accepted only for a server that CA
// file vouches for.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QSslConfiguration>
#include <QUrl>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/tls_defaults.h"
#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "peer/peer_cert.h"
#include "peer/test_peer.h"

namespace {

// The error of a GET of the peer's dump-report path, its content errors
// (the path wants a POST) counted as a verified connection.
QNetworkReply::NetworkError GetFromPeer(QNetworkAccessManager& network, TBridgePeer& peer) {
  std::unique_ptr<QNetworkReply> reply(network.get(
      QNetworkRequest(QUrl(QString::fromStdString(peer.http().HttpsBase()) + TBridgePeer::kDumpReportPath))));
  if (!RunEventsUntil([&] { return reply->isFinished(); })) return QNetworkReply::TimeoutError;
  const QNetworkReply::NetworkError error = reply->error();
  return error == QNetworkReply::ContentNotFoundError || error == QNetworkReply::ContentOperationNotPermittedError
             ? QNetworkReply::NoError
             : error;
}

TEST(QtTls, VerifiesThePeerAgainstTheSystemAndTheNamedAuthority) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(true));
  const struct {
    const char* what;
    QString caFile;
    QNetworkReply::NetworkError error;
  } cases[] = {
      {"the peer's authority named", qEnvironmentVariable("VORDA_CA"), QNetworkReply::NoError},
      {"system authorities only", QString(), QNetworkReply::SslHandshakeFailedError},
  };
  for (const auto& c : cases) {
    applyTlsDefaults(c.caFile);
    ImNetworkAccessManager network;
    EXPECT_EQ(GetFromPeer(network, peer), c.error) << c.what;
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer) << c.what;
  }
  peer.Stop();
}

std::atomic<int> g_storeReads{0};

// A system store that holds the peer's authority, counting its reads.
QList<QSslCertificate> StoreWithThePeer() {
  ++g_storeReads;
  return QSslCertificate::fromPath(qEnvironmentVariable("VORDA_CA"), QSsl::Pem);
}

TEST(QtTls, ReadsTheSystemStoreOnceAtTheFirstRequest) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(true));
  setSystemAuthorityReader(StoreWithThePeer);
  g_storeReads = 0;
  applyTlsDefaults(QString());
  // The start's steps: the pages' engine and the program's managers exist,
  // nothing has been requested.
  QQmlEngine engine;
  prepareQmlEngine(engine, nullptr, nullptr, nullptr);
  ASSERT_NE(engine.networkAccessManagerFactory(), nullptr);
  std::unique_ptr<QNetworkAccessManager> pagesNetwork(engine.networkAccessManagerFactory()->create(nullptr));
  EXPECT_EQ(g_storeReads, 0);

  // The first request verifies the peer against the store alone.
  EXPECT_EQ(GetFromPeer(*pagesNetwork, peer), QNetworkReply::NoError);
  EXPECT_EQ(g_storeReads, 1);
  ImNetworkAccessManager other;
  EXPECT_EQ(GetFromPeer(other, peer), QNetworkReply::NoError);
  EXPECT_EQ(g_storeReads, 1);

  setSystemAuthorityReader(nullptr);
  peer.Stop();
}

// The web engine's certificate error as the check sees it.
class FakeCertificateError : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl url MEMBER url CONSTANT)

 public:
  QUrl url;
  bool deferred = false;
  QStringList answers;

  Q_INVOKABLE void defer() { deferred = true; }
  Q_INVOKABLE void ignoreCertificateError() { answers << "accepted"; }
  Q_INVOKABLE void rejectCertificate() { answers << "rejected"; }
};

TEST(WebCertificates, AnErrorIsAcceptedOnlyForAChainTheCaFileVouchesForTheHost) {
  const QString peerCa = qEnvironmentVariable("VORDA_CA");
  const struct {
    const char* what;
    std::vector<std::string> names;
    TPeerIssuer issuer;
    QString caFile;
    const char* scheme;
    const char* answer;
  } cases[] = {
      {"the peer's CA, for the host", {"127.0.0.1"}, TPeerIssuer::kPeerAuthority, peerCa, "https", "accepted"},
      {"self-signed for the host", {"127.0.0.1"}, TPeerIssuer::kSelf, peerCa, "https", "rejected"},
      {"the peer's CA, for another host", {"service.example"}, TPeerIssuer::kPeerAuthority, peerCa, "https",
       "rejected"},
      {"no CA file", {"127.0.0.1"}, TPeerIssuer::kPeerAuthority, QString(), "https", "rejected"},
      {"not a TLS page", {"127.0.0.1"}, TPeerIssuer::kPeerAuthority, peerCa, "http", "rejected"},
  };
  for (const auto& c : cases) {
    TestPeer peer;
    peer.ServeCertificate(std::make_unique<TPeerCertificate>(c.names, c.issuer));
    ASSERT_TRUE(peer.Start()) << c.what;
    applyTlsDefaults(c.caFile);
    ImWebCertificateCheck check;
    FakeCertificateError error;
    error.url = QUrl(QString("%1://127.0.0.1:%2/page").arg(c.scheme).arg(peer.HttpsPort()));
    check.review(&error);
    ASSERT_TRUE(RunEventsUntil([&] { return !error.answers.isEmpty(); })) << c.what;
    EXPECT_EQ(error.answers, QStringList{c.answer}) << c.what;
  }
  // A server that is not there: rejected, not left waiting.
  applyTlsDefaults(peerCa);
  ImWebCertificateCheck check;
  FakeCertificateError error;
  TestPeer closed;
  ASSERT_TRUE(closed.Start());
  error.url = QUrl(QString("https://127.0.0.1:%1/").arg(closed.HttpsPort()));
  closed.Stop();
  check.review(&error);
  EXPECT_TRUE(error.deferred);
  ASSERT_TRUE(RunEventsUntil([&] { return !error.answers.isEmpty(); }));
  EXPECT_EQ(error.answers, QStringList{"rejected"});
}

}  // namespace

#include "app_tls_test.moc"
