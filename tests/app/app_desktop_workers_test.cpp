// The network check worker on a thread of its own: what the probe answers
// becomes its result, and its two checks never run at the same time.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QHostAddress>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "desktop/h_check_network_connection.h"
#include "desktop/im_audio_player_manager.h"

namespace {

// Answers each ping from a table by host; counts pings running at once.
class ProbeTable : public HSystemServices {
 public:
  qint64 now() override { return 1700000000; }
  int run(const QString& program, const QStringList& arguments, int) override {
    const int running = ++running_;
    int seen = maxRunning.load();
    // Raises the recorded maximum: a failed exchange reloads seen, and the loop ends once another
    // thread has stored at least as much. With running 2 and seen 1, it stores 2.
    while (running > seen && !maxRunning.compare_exchange_weak(seen, running)) {
    }
    // Keeps the ping open for a while, so that a second check on another thread would be counted
    // as running at once.
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
    ++runs;
    --running_;
    if (program != "ping") return -1;
    // The host is the last argument; one that is not in the table answers -1, so pinging a wrong
    // host fails the online case.
    return exitCodes.value(arguments.last(), -1);
  }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return false; }

  QHash<QString, int> exitCodes;
  std::atomic<int> maxRunning{0};
  std::atomic<int> runs{0};

 private:
  std::atomic<int> running_{0};
};

class NetworkWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto table = std::make_unique<ProbeTable>();
    // Borrowed: the table is moved into HGlobal on the next line, and the tests keep this pointer
    // to set exit codes and read counts.
    probes_ = table.get();
    HGlobal::instance()->setSystemServices(std::move(table));
  }

  ProbeTable* probes_ = nullptr;
};

TEST_F(NetworkWorkerTest, ResultsFollowTheProbeHostsAnswer) {
  const struct {
    const char* host;
    int exitCode;
    bool online;
  } cases[] = {{"probe.up", 0, true}, {"probe.down", 1, false}, {"probe.silent", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    HConfig::instance()->setValueInGroup("PingHost", QString(), c.host);
    probes_->exitCodes = {{c.host, c.exitCode}};
    QThread thread;
    auto* worker = new HCheckNetworkConnectionWorker;
    worker->moveToThread(&thread);
    // The worker has no parent to delete it, so its deletion is tied to the end of its thread; it
    // must not be touched after quit.
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    QSignalSpy ready(worker, &HCheckNetworkConnectionWorker::resultReady);
    QSignalSpy hard(worker, &HCheckNetworkConnectionWorker::resultCheckHardConnectionReady);
    // Queued calls run one after the other in the worker's thread, so once the second result is
    // in, the first must be there too.
    QMetaObject::invokeMethod(worker, "doWork", Qt::QueuedConnection);
    QMetaObject::invokeMethod(worker, "doWorkCheckHardConnection", Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hard.size() == 1; }, 60000));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.at(0).at(0).toBool(), c.online);
    EXPECT_EQ(hard.at(0).at(0).toBool(), c.online);
    thread.quit();
    // A QThread must not be destroyed while it runs, and thread goes out of scope here.
    thread.wait();
  }
}

TEST_F(NetworkWorkerTest, ChecksFromTwoThreadsNeverOverlap) {
  // Called directly from two threads, with no event loop to order the calls, so only the worker
  // itself can keep them apart.
  HCheckNetworkConnectionWorker worker;
  constexpr int kRounds = 300;
  std::thread first([&] {
    for (int i = 0; i < kRounds; ++i) worker.doWork();
  });
  std::thread second([&] {
    for (int i = 0; i < kRounds; ++i) worker.doWorkCheckHardConnection();
  });
  first.join();
  second.join();
  // Each check pings once: 300 and 300 make 600 runs.
  EXPECT_EQ(probes_->runs, 2 * kRounds);
  EXPECT_EQ(probes_->maxRunning, 1);
}

TEST(AudioPlayerTest, PlayerStatesAndErrorsBecomeSignals) {
  ImAudioPlayerManager manager;
  QSignalSpy stopped(&manager, &ImAudioPlayerManager::audioPlayerStoped);
  QSignalSpy errors(&manager, &ImAudioPlayerManager::audioPlayerError);
  const struct {
    QMediaPlayer::State state;
    int stoppedSignals;
  } cases[] = {{QMediaPlayer::StoppedState, 1}, {QMediaPlayer::PlayingState, 0}, {QMediaPlayer::PausedState, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    stopped.clear();
    manager.stateChanged(c.state);
    EXPECT_EQ(stopped.size(), c.stoppedSignals);
    // The slot is called by hand; the player itself has not moved, so the signal follows from the
    // state passed in.
    EXPECT_EQ(manager.player()->state(), QMediaPlayer::StoppedState);
  }
  EXPECT_EQ(errors.size(), 0);
  // A null proximity reading (no sensor here) leaves the last value.
  manager.onReadingChanged();
  EXPECT_FALSE(manager.isClose());

  manager.play("/nonexistent/voice.amr");
  ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() > 0; }, 20000));
  EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromUtf8("音频文件解析失败无法播放"));
}

// Run also in a network namespace of its own, where only the loopback
// interface exists (VORDA_LOOPBACK_ONLY set).
TEST(LocalAddressesTest, IPv4AddressesOtherThanLoopback) {
  HNetWorkUtils utils;
  const QStringList ips = utils.localIps();
  // The machine's addresses are not known beforehand, so only their kind is checked; an empty list
  // passes too and joins to an empty string.
  for (const QString& ip : ips) {
    EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
    EXPECT_NE(ip, "127.0.0.1");
  }
  EXPECT_EQ(utils.localIpString(), ips.join(","));
  if (qEnvironmentVariableIsSet("VORDA_LOOPBACK_ONLY")) EXPECT_EQ(utils.localIpString(), "");
}

}  // namespace
