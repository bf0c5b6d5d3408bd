// The avatar cache against the test peer over HTTP and HTTPS: pictures of
// every kind, refusals, a server that holds its reply or drips it,
// certificates the program does not trust, and addresses elsewhere than the
// service's storage, which wait for a click. The peer's HTTP port stands for
// the service's storage; its HTTPS port and every other server do not, so
// their pictures are fetched as the person clicks them. Every address is
// used by one test only: the cache is one per process and remembers what it
// mapped.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <atomic>
#include <memory>

#include "core/h_global.h"
#include "core/tls_defaults.h"
#include "core/ui_core.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "peer/file_storage.h"
#include "peer/peer_cert.h"
#include "peer/test_peer.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/streaming_server.h"
#include "support/temp_dir.h"

namespace {

constexpr int kTimeoutSeconds = 3;
// Above the idle time-out, so that a silent server still meets that first.
constexpr int kDeadlineSeconds = kTimeoutSeconds + 1;
const QString kDefault = "qrc:/images/default_portrait.png";

class AvatarCacheTest : public ::testing::Test {
 protected:
  static inline TempDir folder_;
  static void SetUpTestSuite() {
    HIconImageCacheHelper::setDownloadTimeoutSeconds(kTimeoutSeconds);
    HIconImageCacheHelper::setDownloadDeadlineSeconds(kDeadlineSeconds);
    applyTlsDefaults(qEnvironmentVariable("VORDA_CA"));
    core()->Init();
    HIconImageCacheHelper::instance()->useAccountFolder(QString::fromStdString(folder_.File("account")));
  }
  static void TearDownTestSuite() { core()->Release(); }
  void SetUp() override {
    ASSERT_TRUE(peer_.Start());
    peer_pictures::Publish(peer_);
    core()->SetServerInfo("127.0.0.1", peer_.HttpPort());
  }
  void TearDown() override { peer_.Stop(); }

  QString url(bool tls, const std::string& name) const {
    return QString::fromStdString((tls ? peer_.HttpsBase() : peer_.HttpBase()) + peer_pictures::kFolder + name);
  }
  // What cacheFinished said about the address (waits for it).
  QString finished(const QString& source) {
    QString result;
    const bool seen = RunEventsUntil([&] {
      for (const QList<QVariant>& call : finished_)
        if (call.at(0).toString() == source) result = call.at(1).toString();
      return !result.isEmpty();
    });
    EXPECT_TRUE(seen) << source.toStdString();
    return result;
  }
  int finishedCount(const QString& source) const {
    int count = 0;
    for (const QList<QVariant>& call : finished_) count += call.at(0).toString() == source;
    return count;
  }
  size_t requestsOf(const std::string& name) const {
    size_t count = 0;
    for (const TPeerRequest& request : peer_.Requests()) count += request.path == peer_pictures::kFolder + name;
    return count;
  }
  // Asks for the slow address, then for a picture of the peer's: the slow
  // one gets the default portrait and no file, the other loads after it.
  void expectGivenUpAndTheNextLoads(const QString& slow, const std::string& nextName) {
    peer_pictures::PublishHeld(peer_, nextName, 0, peer_pictures::Png(2, 1, 5, 5, 5));
    const QString next = url(false, nextName);
    cache_->fetchAsked(slow);
    cache_->cacheUrl(next);
    EXPECT_EQ(finished(slow), kDefault);
    EXPECT_TRUE(QUrl(finished(next)).isLocalFile());
    EXPECT_FALSE(QFile::exists(cache_->hashName(slow)));
  }
  static QByteArray bytesAt(const QString& fileUrl) {
    QFile file(QUrl(fileUrl).toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  HIconImageCacheHelper* cache_ = HIconImageCacheHelper::instance();
  QSignalSpy finished_{cache_, &HIconImageCacheHelper::cacheFinished};
  TestPeer peer_;
};

TEST_F(AvatarCacheTest, PicturesOfEveryKindAreStoredAndRemembered) {
  const struct {
    const char* name;
    QSize size;          // of the stored picture, when Qt re-encodes it
    std::string bytes;   // as received, when Qt cannot write the kind
  } cases[] = {
      {"sample.png", QSize(2, 2), ""},
      {"sample.jpg", QSize(4, 3), ""},
      {"sample.gif", {}, peer_pictures::Gif()},
      {"sample.svg", {}, peer_pictures::Svg()},
  };
  for (bool tls : {false, true}) {
    for (const auto& c : cases) {
      const QString source = url(tls, c.name);
      SCOPED_TRACE(source.toStdString());
      if (tls) cache_->fetchAsked(source);
      EXPECT_EQ(cache_->cacheUrl(source), kDefault);
      const QString result = finished(source);
      ASSERT_TRUE(QUrl(result).isLocalFile()) << result.toStdString();
      EXPECT_EQ(QUrl(result).toLocalFile(), cache_->hashName(source));
      if (c.bytes.empty())
        EXPECT_EQ(QImage(QUrl(result).toLocalFile()).size(), c.size);
      else
        EXPECT_EQ(bytesAt(result).toStdString(), c.bytes);
      EXPECT_EQ(cache_->cacheUrl(source), result);
    }
  }
}

TEST_F(AvatarCacheTest, WhatIsNoPictureGetsTheDefaultPortraitAndNoFile) {
  const QString sources[] = {url(false, "nopicture.png"), url(true, "missing.png"), url(false, "notes.txt")};
  for (const QString& source : sources) {
    SCOPED_TRACE(source.toStdString());
    if (source.startsWith("https:")) cache_->fetchAsked(source);
    cache_->cacheUrl(source);
    EXPECT_EQ(finished(source), kDefault);
    EXPECT_FALSE(QFile::exists(cache_->hashName(source)));
    EXPECT_EQ(cache_->cacheUrl(source), kDefault);
  }
  EXPECT_EQ(requestsOf("notes.txt"), 0u);
}

// Only web addresses are fetched, even on a click: an avatar address from
// another person naming a local file, a resource, inline data or another
// protocol gets the default portrait and stores nothing, though each names
// a real picture.
TEST_F(AvatarCacheTest, AddressesOtherThanHttpAndHttpsAreNotFetched) {
  TempDir dir;
  const QString local = QString::fromStdString(dir.File("local.png"));
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(local));
  const std::string png = peer_pictures::Png(2, 2, 0, 0, 255);
  const QString sources[] = {
      QUrl::fromLocalFile(local).toString(),
      "FILE://" + local,
      "data:image/png;base64," + QByteArray::fromStdString(png).toBase64(),
      "qrc:/images/logo.png",
      QString("ftp://127.0.0.1:%1%2sample.png").arg(peer_.HttpPort()).arg(peer_pictures::kFolder),
  };
  for (const QString& source : sources) {
    SCOPED_TRACE(source.left(60).toStdString());
    EXPECT_EQ(cache_->cacheUrl(source), kDefault);
    cache_->fetchAsked(source);
    EXPECT_EQ(finished(source), kDefault);
    EXPECT_FALSE(QFile::exists(cache_->hashName(source)));
  }
  EXPECT_EQ(requestsOf("sample.png"), 0u);
}

// A picture is read up to its bound, avatar and card picture alike, however
// its body is framed: a longer announced length is refused before its
// body, and a longer body, chunked (one chunk of the whole) or running to
// the close, is cut off as it comes. Of the quarter GiB the server offers,
// what the sockets took stays near the bound; the default portrait stands
// (for a card, its own picture) and no file is kept.
TEST_F(AvatarCacheTest, PicturesAboveTheBoundAreNotReadWhole) {
  constexpr qint64 kOffered = qint64(256) << 20;
  constexpr qint64 kMostTaken = qint64(16) << 20;  // the bound and the sockets' buffers
  static_assert(HIconImageCacheHelper::kMaxPictureBytes < kMostTaken / 2, "a few MiB");
  const struct {
    const char* what;
    TStreamingServer::Framing framing;
    bool card;
  } cases[] = {
      {"avatar, announced", TStreamingServer::kAnnounced, false},
      {"avatar, chunked", TStreamingServer::kChunked, false},
      {"avatar, until the close", TStreamingServer::kUntilClose, false},
      {"card, announced", TStreamingServer::kAnnounced, true},
      {"card, chunked", TStreamingServer::kChunked, true},
      {"card, until the close", TStreamingServer::kUntilClose, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TStreamingServer server;
    ASSERT_TRUE(server.Start());
    server.Serve(c.framing, kOffered);
    const QString source = server.Url(QString("/big%1.png").arg(++n));
    cache_->fetchAsked(source);
    if (c.card)
      EXPECT_EQ(cache_->cachedPicture(source), "");
    else
      EXPECT_EQ(cache_->cacheUrl(source), kDefault);
    EXPECT_EQ(finished(source), kDefault);
    EXPECT_TRUE(RunEventsUntil([&] { return server.AllEnded(); })) << "the connection is closed";
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_LT(server.BodySent(), kMostTaken) << server.BodySent();
    EXPECT_FALSE(QFile::exists(cache_->hashName(source)));
    if (c.card) {
      EXPECT_EQ(cache_->cachedPicture(source), "");
    }
  }
}

TEST_F(AvatarCacheTest, FilesAlreadyCachedAndTheDefaultPortraitNeedNoDownload) {
  const QString source = url(false, "already.png");
  // The cache makes its folder with its first download; alone, this case has none yet.
  ASSERT_TRUE(QDir().mkpath(cache_->cacheFolder()));
  QFile file(cache_->hashName(source));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(peer_pictures::Png(1, 1, 1, 2, 3)));
  file.close();
  EXPECT_EQ(cache_->cacheUrl(source), HGlobal::localPathToUrl(file.fileName()));
  EXPECT_EQ(cache_->cacheUrl(kDefault), kDefault);
  EXPECT_EQ(peer_.RequestCount(), 0u);
  EXPECT_EQ(finished_.size(), 0);
}

TEST_F(AvatarCacheTest, AddressesDifferingInTheirQueryGetTheirOwnFiles) {
  const QString a = url(false, "sample.png") + "?v=1";
  const QString b = url(false, "sample.png") + "?v=2";
  EXPECT_NE(cache_->hashName(a), cache_->hashName(b));
  EXPECT_TRUE(cache_->hashName(a).endsWith(".png?v=1"));
}

// A refusal lets the next address go at once; the refused one is asked
// again after a pause, and stored when the server gives in.
TEST_F(AvatarCacheTest, RefusedTwiceThenServed) {
  auto requests = std::make_shared<std::atomic<int>>(0);
  peer_pictures::PublishRefused(peer_, "refused2.png", 2, peer_pictures::Png(3, 3, 9, 9, 9), requests);
  const QString refused = url(true, "refused2.png");
  peer_pictures::PublishHeld(peer_, "after-refusal.png", 0, peer_pictures::Png(2, 1, 5, 5, 5));
  const QString other = url(true, "after-refusal.png");
  cache_->fetchAsked(refused);
  cache_->fetchAsked(other);
  const QString result = finished(refused);
  EXPECT_TRUE(QUrl(result).isLocalFile());
  EXPECT_EQ(QImage(QUrl(result).toLocalFile()).size(), QSize(3, 3));
  EXPECT_EQ(requests->load(), 3);
  EXPECT_EQ(finishedCount(refused), 1);
  // The other address was served before the refused one was asked again.
  const std::vector<TPeerRequest> log = peer_.Requests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].path, std::string(peer_pictures::kFolder) + "refused2.png");
  EXPECT_EQ(log[1].path, std::string(peer_pictures::kFolder) + "after-refusal.png");
  EXPECT_TRUE(QUrl(finished(other)).isLocalFile());
}

TEST_F(AvatarCacheTest, AlwaysRefusedGivesUpAfterSevenRequests) {
  auto requests = std::make_shared<std::atomic<int>>(0);
  peer_pictures::PublishRefused(peer_, "refused.png", 1000, "", requests);
  const QString refused = url(false, "refused.png");
  cache_->cacheUrl(refused);
  EXPECT_EQ(finished(refused), kDefault);
  EXPECT_EQ(requests->load(), HIconImageCacheHelper::kMaxRequests);
  EXPECT_EQ(finishedCount(refused), 1);
  EXPECT_EQ(cache_->cacheUrl(refused), kDefault);
}

// A server that never answers costs one time-out, not every later avatar.
TEST_F(AvatarCacheTest, HeldReplyTimesOutAndTheNextAddressStillLoads) {
  peer_pictures::PublishHeld(peer_, "held.png", (kTimeoutSeconds + 5) * 1000, peer_pictures::Png(1, 1, 0, 0, 0));
  expectGivenUpAndTheNextLoads(url(false, "held.png"), "after-held.png");
}

// Nor does a server that drips its body a byte at a time, well within every
// idle time-out: the download ends at its deadline, keeps nothing, closes
// the connection, and the next address loads.
TEST_F(AvatarCacheTest, DrippingServerIsGivenUpAtTheDeadlineAndTheNextAddressStillLoads) {
  constexpr int kDripMs = 500;
  constexpr qint64 kBody = 64;  // 32 s of dripping
  TStreamingServer dripping;
  ASSERT_TRUE(dripping.Start());
  dripping.Serve(TStreamingServer::kAnnounced, kBody, kDripMs);
  const QString slow = dripping.Url("/dripping.png");
  expectGivenUpAndTheNextLoads(slow, "after-drip.png");
  EXPECT_TRUE(RunEventsUntil([&] { return dripping.AllEnded(); })) << "the dripping connection is closed";
  EXPECT_LT(dripping.BodySent(), kBody);
  EXPECT_FALSE(QFile::exists(cache_->hashName(slow) + ".part"));
}

TEST_F(AvatarCacheTest, CertificateOutsideTheTrustedAuthoritiesGetsTheDefault) {
  peer_.Stop();
  peer_.ServeCertificate(std::make_unique<TPeerCertificate>(std::vector<std::string>{"127.0.0.1"}, TPeerIssuer::kSelf));
  ASSERT_TRUE(peer_.Start());
  peer_pictures::PublishHeld(peer_, "untrusted.png", 0, peer_pictures::Png(2, 1, 5, 5, 5));
  const QString source = url(true, "untrusted.png");
  cache_->fetchAsked(source);
  EXPECT_EQ(finished(source), kDefault);
  EXPECT_EQ(finishedCount(source), 1);
  EXPECT_EQ(peer_.RequestCount(), 0u);
  EXPECT_FALSE(QFile::exists(cache_->hashName(source)));
}

// Avatars and card pictures are fetched unasked only from the service's
// storage: an address on another loopback host, another port of this one,
// another spelling of the service's host (a name, the decimal number) or an
// upper-case scheme elsewhere gets the default portrait (a card: its own
// stand-in) and no request until the person clicks it.
TEST_F(AvatarCacheTest, PicturesElsewhereThanTheServiceStorageWaitForAClick) {
  TStreamingServer otherHost, otherPort;
  ASSERT_TRUE(otherHost.Start("127.0.0.2"));
  ASSERT_TRUE(otherPort.Start());
  otherHost.Serve(TStreamingServer::kAnnounced, 3000);
  otherPort.Serve(TStreamingServer::kAnnounced, 3000);
  const QString port = QString::number(peer_.HttpPort());
  const QString folder = peer_pictures::kFolder;
  for (const char* name : {"by-name.png", "by-number.png", "by-name-card.png", "by-number-card.png"})
    peer_pictures::PublishHeld(peer_, name, 0, peer_pictures::Png(2, 2, 1, 2, 3));
  const struct {
    QString address;
    bool card;
  } cases[] = {
      {otherHost.Url("/avatar.png"), false},
      {otherHost.Url("/card.png"), true},
      {otherPort.Url("/avatar.png"), false},
      {otherPort.Url("/card.png"), true},
      {otherPort.Url("/upper.png").replace("http://", "HTTP://"), false},
      {otherPort.Url("/upper-card.png").replace("http://", "HTTP://"), true},
      {"http://localhost:" + port + folder + "by-name.png", false},
      {"http://localhost:" + port + folder + "by-name-card.png", true},
      {"http://2130706433:" + port + folder + "by-number.png", false},
      {"http://2130706433:" + port + folder + "by-number-card.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    if (c.card)
      EXPECT_EQ(cache_->cachedPicture(c.address), "");
    else
      EXPECT_EQ(cache_->cacheUrl(c.address), kDefault);
  }
  // A picture of the service's storage asked for after them is fetched;
  // once it has landed, a fetch of any of them would have been made.
  peer_pictures::PublishHeld(peer_, "service.png", 0, peer_pictures::Png(2, 2, 4, 5, 6));
  const QString service = url(false, "service.png");
  EXPECT_EQ(cache_->cacheUrl(service), kDefault);
  EXPECT_TRUE(QUrl(finished(service)).isLocalFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    EXPECT_EQ(c.card ? cache_->cachedPicture(c.address) : cache_->cacheUrl(c.address), c.card ? "" : kDefault);
  }
  EXPECT_EQ(otherHost.Requests(), 0);
  EXPECT_EQ(otherPort.Requests(), 0);
  EXPECT_EQ(requestsOf("by-name.png") + requestsOf("by-number.png") + requestsOf("by-name-card.png") +
                requestsOf("by-number-card.png"),
            0u);
  EXPECT_EQ(finished_.size(), 1);

  // A click fetches each kind.
  const QString byNumber = cases[8].address;
  cache_->fetchAsked(byNumber);
  EXPECT_TRUE(QUrl(finished(byNumber)).isLocalFile());
  EXPECT_EQ(requestsOf("by-number.png"), 1u);
  cache_->fetchAsked(cases[1].address);
  EXPECT_EQ(finished(cases[1].address), kDefault) << "filler bytes are no picture";
  EXPECT_EQ(otherHost.Requests(), 1);
}

}  // namespace
