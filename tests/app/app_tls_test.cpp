// Qt's own TLS connections (avatars, web pages) verify the server as the
// library does: the system's authorities plus the CA file VORDA_CA names.
// The system's authorities are read at the first request, not at start.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QSslConfiguration>
#include <atomic>
#include <memory>

#include "core/tls_defaults.h"
#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"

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

}  // namespace
