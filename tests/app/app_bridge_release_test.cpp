// Stopping the bridge while threads keep delivering: what is queued to the
// hub is freed with it, what comes later is dropped, nothing is touched after
// it is gone (ASan and LSan watch this test).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/im_ui_interface.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"

namespace {

constexpr int kNewMessageEvent = 100008;

TEST(BridgeRelease, MidBurstFreesWhatIsQueuedAndDropsWhatFollows) {
  constexpr int kThreads = 4;
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(true));
  ImUiInterface* bridge = ImUiInterface::instance();
  TDeliveryRecorder recorder;
  bridge->initInterface();

  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        const std::string text(64, static_cast<char>('a' + t));
        ui_CallBack(kNewMessageEvent, t, i, 0, text.c_str());
        ++sent;
      }
    });
  }
  ASSERT_TRUE(RunEventsUntil([&] { return recorder.of(kNewMessageEvent).size() >= 2000; }));
  bridge->releaseInterface();
  EXPECT_EQ(bridge->notifyManager(), nullptr);
  const size_t heard = recorder.deliveries().size();
  const long sentAtRelease = sent;
  // The senders go on well past the stop before they end.
  while (sent < sentAtRelease + 20000) std::this_thread::yield();
  stop = true;
  for (std::thread& sender : senders) sender.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.deliveries().size(), heard) << "nothing reaches a receiver after the stop";

  std::vector<int> last(kThreads, -1);
  for (const TDelivery& d : recorder.of(kNewMessageEvent)) {
    ASSERT_GT(d.dialogID, last[d.status]) << "thread " << d.status;
    last[d.status] = d.dialogID;
  }
  peer.Stop();
}

}  // namespace
