// 500 avatars (48 x 48 PNG pictures at the storage's published paths of the
// test peer, over HTTP and over HTTPS) through the avatar cache: asked for
// as a scrolling page asks (at most 100 waiting), each downloaded on the
// cache's thread, decoded, re-encoded and stored in the cache folder. The
// reference, in the same run: a bare QNetworkAccessManager on this thread
// that GETs the same kind of addresses one after another and writes each
// body to a file. Every round uses new addresses (the cache remembers what
// it stored). It runs itself again through the program tests' isolation
// script, so the cache folder is a folder of its own.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <vector>

#include "isolated_run.h"
#include "core/tls_defaults.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "peer/file_storage.h"
#include "peer/peer_cert.h"
#include "peer/test_peer.h"

namespace {

constexpr int kAvatars = 500;
constexpr int kWaitingAtMost = 100;

// The peer answering every path with the same picture.
TestPeer& Peer() {
  static TestPeer peer;
  static const bool started = [] {
    const std::string picture = peer_pictures::Png(48, 48, 0x4a, 0x90, 0xd9);
    peer.SetFallbackHandler([picture](const TPeerRequest&) {
      TPeerReply reply;
      reply.contentType = "image/png";
      reply.body = picture;
      return reply;
    });
    return peer.Start();
  }();
  if (!started) abort();
  return peer;
}

// The 500 addresses of a new round on the listener of the scheme.
QStringList RoundAddresses(bool tls) {
  static int round = 0;
  ++round;
  const std::string base = (tls ? Peer().HttpsBase() : Peer().HttpBase()) + peer_pictures::kFolder;
  QStringList addresses;
  for (int i = 0; i < kAvatars; ++i)
    addresses << QString::fromStdString(base + "r" + std::to_string(round) + "_" + std::to_string(i) + ".png");
  return addresses;
}

// The addresses of the next round on the listener the benchmark's argument
// names, made outside the timing.
QStringList NextRound(benchmark::State& state) {
  state.PauseTiming();
  const QStringList addresses = RoundAddresses(state.range(0) != 0);
  Peer().ClearRequests();
  state.ResumeTiming();
  return addresses;
}

void BM_AvatarCache(benchmark::State& state) {
  HIconImageCacheHelper* cache = HIconImageCacheHelper::instance();
  int stored = 0;
  for (auto _ : state) {
    const QStringList addresses = NextRound(state);
    int asked = 0;
    int finished = 0;
    QEventLoop loop;
    const QMetaObject::Connection connection =
        QObject::connect(cache, &HIconImageCacheHelper::cacheFinished, [&](const QString&, const QString& result) {
          stored += QUrl(result).isLocalFile();
          if (++finished == kAvatars) loop.quit();
          if (asked < kAvatars) cache->cacheUrl(addresses.at(asked++));
        });
    while (asked < kWaitingAtMost) cache->cacheUrl(addresses.at(asked++));
    loop.exec();
    QObject::disconnect(connection);
  }
  if (stored != kAvatars * static_cast<int>(state.iterations())) state.SkipWithError("an avatar was not stored");
  state.SetItemsProcessed(state.iterations() * kAvatars);
}
BENCHMARK(BM_AvatarCache)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareGetAndWrite(benchmark::State& state) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/bare/";
  QDir().mkpath(folder);
  QNetworkAccessManager manager;
  int written = 0;
  for (auto _ : state) {
    const QStringList addresses = NextRound(state);
    for (int i = 0; i < kAvatars; ++i) {
      std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(addresses.at(i)))));
      QEventLoop loop;
      QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
      loop.exec();
      QFile file(folder + QString::number(i) + ".png");
      if (reply->error() == QNetworkReply::NoError && file.open(QIODevice::WriteOnly) &&
          file.write(reply->readAll()) > 0)
        ++written;
    }
  }
  if (written != kAvatars * static_cast<int>(state.iterations())) state.SkipWithError("a body was not written");
  state.SetItemsProcessed(state.iterations() * kAvatars);
}
BENCHMARK(BM_BareGetAndWrite)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QGuiApplication app(argc, argv);
  // The peer's certificate authority, trusted as the program trusts VORDA_CA.
  const QString authority = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/peer-ca.pem";
  QDir().mkpath(QFileInfo(authority).path());
  if (!WritePeerAuthorityPem(authority.toStdString())) return 1;
  // Read now, so the bare reference manager trusts it too.
  applyTlsDefaults(authority);
  ensureTlsDefaults();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
