// The demo service under load: 50 hosts (child processes, the library being
// one per process), each sending 100 texts, 20 to each of five others, while the
// IM server loses a tenth of the datagrams both ways. Every text is stored
// once by its addressee, the conversation's texts in the order sent, and no
// push is left unacknowledged. The rate end to end is set against the same
// sends answered by a service that relays nothing. Built only without
// sanitizers; bounded by its deadlines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_harness.h"
#include "demo_service.h"
#include "message_service.h"
#include "support/temp_dir.h"

namespace {

using namespace demo_harness;

constexpr int kHosts = 50;
constexpr int kPeers = 5;
constexpr int kTexts = 20;  // to each peer
constexpr auto kDeadline = std::chrono::minutes(10);

// Host h writes to hosts h+1 .. h+kPeers (wrapping).
int PeerOf(int h, int p) { return (h + 1 + p) % kHosts; }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(DemoLoad, FiftyHostsWithLossGetEveryTextOnceAndInOrder) {
  TempDir dir;
  TPeerDemo service;
  TPeerDemoOptions options;
  options.accounts = kHosts;
  options.showcase = false;
  options.pushResendMs = 500;
  ASSERT_TRUE(service.Start(options));
  const std::vector<TPeerAccount> accounts = TPeerDemo::Accounts(kHosts);

  std::vector<std::unique_ptr<TDemoChild>> hosts;
  for (int h = 0; h < kHosts; ++h)
    hosts.push_back(std::make_unique<TDemoChild>(service.http.HttpPort(), dir.File("h" + std::to_string(h) + ".db"),
                                                 accounts[h].phone));
  for (int h = 0; h < kHosts; ++h) ASSERT_TRUE(hosts[h]->SignedIn()) << "host " << h;

  PeerImRule loss;
  loss.direction = PeerImDirection::kBoth;
  loss.probability = 0.10;
  service.im.AddRule(loss);

  // Every host queues its texts to each peer.
  auto sendAll = [&](const std::string& prefix) {
    for (int h = 0; h < kHosts; ++h)
      for (int p = 0; p < kPeers; ++p)
        hosts[h]->Call("sendmany " + accounts[PeerOf(h, p)].account + " " + std::to_string(kTexts) + " " + prefix);
  };
  const size_t total = static_cast<size_t>(kHosts) * kPeers * kTexts;
  const auto start = std::chrono::steady_clock::now();
  sendAll("t");
  for (int h = 0; h < kHosts; ++h)
    ASSERT_TRUE(hosts[h]->WaitCount(kMessage, kPeers * kTexts, std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline)))
        << "host " << h << " got " << hosts[h]->EventsOf(kMessage).size();
  const double relayed = Seconds(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(service.im.WaitFor([&] { return service.im.UnackedPushes() == 0; }, 60000)) << "unacknowledged pushes";

  int outOfArrivalOrder = 0;
  int arrivals = 0;  // announcements whose sender and serial id were read
  for (int h = 0; h < kHosts; ++h) {
    std::map<std::string, int> lastSerial;  // by sender
    for (int p = 0; p < kPeers; ++p) {
      const int from = (h - 1 - p + kHosts) % kHosts;
      const auto rows = hosts[h]->Query("select content, serialid, msgid from vd_message where fromuser='" +
                                        accounts[from].account + "' and totype=0 order by serialid");
      ASSERT_EQ(rows.size(), static_cast<size_t>(kTexts)) << "host " << h << " from " << from;
      for (int i = 0; i < kTexts; ++i) {
        EXPECT_EQ(rows[i][0], "t" + std::to_string(i)) << "host " << h << " from " << from;
        EXPECT_EQ(rows[i][1], std::to_string(i + 1));
      }
    }
    for (const TEvent& e : hosts[h]->EventsOf(kMessage)) {
      const std::string serialKey = "\"serialid\": ";
      const std::string fromKey = "\"fromuser\": \"";
      const size_t at = e.text.find(serialKey);
      const size_t from = e.text.find(fromKey);
      if (at == std::string::npos || from == std::string::npos) continue;
      const size_t name = from + fromKey.size();
      const std::string sender = e.text.substr(name, e.text.find('"', name) - name);
      const int serial = std::atoi(e.text.c_str() + at + serialKey.size());
      ++arrivals;
      outOfArrivalOrder += serial < lastSerial[sender];
      lastSerial[sender] = std::max(lastSerial[sender], serial);
    }
  }

  EXPECT_EQ(static_cast<size_t>(arrivals), total) << "every announcement names its sender and serial id";

  // The same sends, answered without relay.
  service.im.ClearRules();
  TPeerMessageService plain(service.http, "");
  std::vector<size_t> before;
  for (int h = 0; h < kHosts; ++h) before.push_back(hosts[h]->EventsOf(kSend).size());
  const auto plainStart = std::chrono::steady_clock::now();
  sendAll("p");
  for (int h = 0; h < kHosts; ++h)
    ASSERT_TRUE(hosts[h]->WaitCount(kSend, before[h] + kPeers * kTexts,
                                    std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline)));
  const double answered = Seconds(std::chrono::steady_clock::now() - plainStart);
  std::printf("%zu texts: relayed and stored by the addressees in %.1f s (%.0f texts/s, 10%% loss both ways), "
              "answered without relay in %.1f s (%.0f texts/s); ratio %.2f; of %d announcements read, %d arrived "
              "after a later one of their conversation; %zu pushes sent again\n",
              total, relayed, total / relayed, answered, total / answered, answered / relayed, arrivals,
              outOfArrivalOrder, service.im.PushResends());
  for (auto& host : hosts) host->Quit();
}

}  // namespace
