// Plays the program's side of the boundary: a facade subclass whose callback
// records every answer and event, and whose GetIPAddress answers like the
// program's. Header-only so both the static-linked tests and the tests of the
// exported library can use it.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/api_interface.h"

struct HostEvent {
  int method;
  int status;
  int dialogID;
  int timer;
  std::string text;
};

class TestHost : public TAPIInterface {
 public:
  TestHost() { current() = this; }
  ~TestHost() override {
    Release();
    current() = nullptr;
  }

  // Init and the recording callback, without Run: requests wait in the queue.
  void InitRecording() {
    Init();
    SetCallBack(&TestHost::Callback);
  }
  // Init, the recording callback and Run, in the program's order.
  void Start() {
    InitRecording();
    Run();
  }

  // Index 0: the first non-loopback IPv4 address; anything else: "".
  const char* GetIPAddress(int index) override {
    ipText_.clear();
    if (index != 0) return ipText_.c_str();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return ipText_.c_str();
    for (ifaddrs* it = list; it && ipText_.empty(); it = it->ifa_next) {
      if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_LOOPBACK)) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
      ipText_ = text;
    }
    freeifaddrs(list);
    return ipText_.c_str();
  }

  std::vector<HostEvent> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  // Events with this method code.
  std::vector<HostEvent> EventsOf(int method) {
    std::vector<HostEvent> out;
    for (auto& e : Events())
      if (e.method == method) out.push_back(e);
    return out;
  }

  // Waits up to `timeout` real time until pred(events) holds.
  bool WaitFor(const std::function<bool(const std::vector<HostEvent>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(events_); });
  }

  bool WaitForCount(int method, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitFor(
        [&](const std::vector<HostEvent>& events) {
          size_t n = 0;
          for (auto& e : events) n += e.method == method;
          return n >= count;
        },
        timeout);
  }

  // Waits for the answer with this code and dialog id; method -1 when none
  // came in time (the test is failed then).
  HostEvent AnswerOf(int method, int dialogID, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    HostEvent found{-1, -1, -1, -1, ""};
    bool seen = WaitFor(
        [&](const std::vector<HostEvent>& events) {
          for (auto& e : events)
            if (e.method == method && e.dialogID == dialogID) {
              found = e;
              return true;
            }
          return false;
        },
        timeout);
    EXPECT_TRUE(seen) << "no answer " << method << " for dialog " << dialogID;
    return found;
  }

  // The most deliveries ever seen running at the same time.
  int MaxConcurrentDeliveries() const { return maxInside_.load(); }

  // Runs after each event is recorded, on the delivering thread and inside
  // the facade's callback (the library delivers nothing else meanwhile).
  // Setting another (or none) waits for a run under way.
  void SetEventHook(std::function<void(const HostEvent&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex_);
    hook_ = std::move(hook);
  }

 private:
  static TestHost*& current() {
    static TestHost* host = nullptr;
    return host;
  }

  static void Callback(int method, int status, int dialogID, int timer, const char* text) {
    TestHost* host = current();
    if (!host) return;
    int inside = ++host->inside_;
    int seen = host->maxInside_.load();
    while (inside > seen && !host->maxInside_.compare_exchange_weak(seen, inside)) {
    }
    const HostEvent event{method, status, dialogID, timer, text};
    {
      std::lock_guard<std::mutex> lock(host->mutex_);
      host->events_.push_back(event);
    }
    host->changed_.notify_all();
    {
      std::lock_guard<std::mutex> lock(host->hookMutex_);
      if (host->hook_) host->hook_(event);
    }
    --host->inside_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HostEvent> events_;
  std::atomic<int> inside_{0};
  std::atomic<int> maxInside_{0};
  std::mutex hookMutex_;
  std::function<void(const HostEvent&)> hook_;
  std::string ipText_;
};
