// The network check worker on a thread of its own: what the probe answers
// becomes its result, and its two checks never run at the same time.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "desktop/h_check_network_connection.h"

namespace {

// Answers each ping from a table by host; counts pings running at once.
class ProbeTable : public HSystemServices {
 public:
  qint64 now() override { return 1700000000; }
  int run(const QString& program, const QStringList& arguments, int) override {
    const int running = ++running_;
    int seen = maxRunning.load();
    while (running > seen && !maxRunning.compare_exchange_weak(seen, running)) {
    }
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
    ++runs;
    --running_;
    if (program != "ping") return -1;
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
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    QSignalSpy ready(worker, &HCheckNetworkConnectionWorker::resultReady);
    QSignalSpy hard(worker, &HCheckNetworkConnectionWorker::resultCheckHardConnectionReady);
    QMetaObject::invokeMethod(worker, "doWork", Qt::QueuedConnection);
    QMetaObject::invokeMethod(worker, "doWorkCheckHardConnection", Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hard.size() == 1; }, 60000));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.at(0).at(0).toBool(), c.online);
    EXPECT_EQ(hard.at(0).at(0).toBool(), c.online);
    thread.quit();
    thread.wait();
  }
}

TEST_F(NetworkWorkerTest, ChecksFromTwoThreadsNeverOverlap) {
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
  EXPECT_EQ(probes_->runs, 2 * kRounds);
  EXPECT_EQ(probes_->maxRunning, 1);
}

}  // namespace
