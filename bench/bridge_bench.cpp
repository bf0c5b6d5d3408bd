// Deliveries per second from four threads through the bridge's callback to a
// receiver's onNotify on the GUI thread, against a bare queued
// QMetaObject::invokeMethod of one int on the same event loop. The program's
// debug lines are off, as in a production build.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 5000;
constexpr int kTotal = kThreads * kPerThread;

// Counts what reaches it and ends the loop at the last one.
class TCountingReceiver : public QObject {
 public:
  explicit TCountingReceiver(QEventLoop& loop) : loop_(loop) {}
  void onNotify(const UIMessage*) { Count(); }
  void onInt(int) { Count(); }
  int received = 0;

 private:
  void Count() {
    if (++received == kTotal) loop_.quit();
  }
  QEventLoop& loop_;
};

// Four threads each send kPerThread items while the GUI thread's loop takes
// them in; one iteration ends when the last one arrived.
void RunRound(benchmark::State& state, const std::function<void(TCountingReceiver&, int, int)>& send) {
  for (auto _ : state) {
    QEventLoop loop;
    TCountingReceiver receiver(loop);
    QObject::connect(ImUiInterface::instance()->notifyManager(), &ImNotifyManager::notify, &receiver,
                     &TCountingReceiver::onNotify);
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) send(receiver, t, i);
      });
    }
    loop.exec();
    for (std::thread& sender : senders) sender.join();
    if (receiver.received != kTotal) state.SkipWithError("lost deliveries");
  }
  state.SetItemsProcessed(state.iterations() * kTotal);
}

void BM_BridgeCallbackToOnNotify(benchmark::State& state) {
  const std::string text = "{\"code\":1,\"msg\":\"OK\",\"result\":{}}";
  RunRound(state, [&](TCountingReceiver&, int t, int i) { ui_CallBack(100008, t, i, 0, text.c_str()); });
}
BENCHMARK(BM_BridgeCallbackToOnNotify)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QueuedInvokeOfOneInt(benchmark::State& state) {
  RunRound(state, [](TCountingReceiver& receiver, int, int i) {
    QMetaObject::invokeMethod(&receiver, [&receiver, i] { receiver.onInt(i); }, Qt::QueuedConnection);
  });
}
BENCHMARK(BM_QueuedInvokeOfOneInt)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
