// Qt's own TLS connections (avatars, web pages) verify the server as the
// library does: the system's authorities plus the CA file VORDA_CA names.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <memory>

#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"

namespace {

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
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer) << c.what;
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(
        QString::fromStdString(peer.http().HttpsBase()) + TBridgePeer::kDumpReportPath))));
    ASSERT_TRUE(RunEventsUntil([&] { return reply->isFinished(); })) << c.what;
    const QNetworkReply::NetworkError error =
        reply->error() == QNetworkReply::ContentNotFoundError || reply->error() == QNetworkReply::ContentOperationNotPermittedError
            ? QNetworkReply::NoError
            : reply->error();
    EXPECT_EQ(error, c.error) << c.what << ": " << reply->errorString().toStdString();
  }
  peer.Stop();
}

}  // namespace
