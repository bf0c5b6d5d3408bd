// What a fake service counts of its paths so that a test can act at a chosen
// moment of a client's run: the requests received and the answers built per
// path, and one request per path that can be held until the test releases
// it (the kill tests kill their child there).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

class TPeerRequestGate {
 public:
  // Releases every held request for good: a service ends.
  void End();

  // Counts a request of the path and gives its number, from 1.
  int Count(const std::string& path);
  // When the n-th request of the path is the one to hold: marks it arrived
  // and waits until it is released or the gate ends.
  void WaitIfHeld(const std::string& path, int n);
  // Counts an answer built for the path.
  void Answered(const std::string& path);

  // The n-th request of the path (counted from 1) waits in WaitIfHeld.
  void Hold(const std::string& path, int n);
  // True once the held request of the path has arrived, within timeout.
  bool WaitHeld(const std::string& path, std::chrono::milliseconds timeout);
  // True once the path has at least `answers` answers or its held request has
  // arrived, within timeout: a watcher sleeps until either happens.
  bool WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout);
  void Release(const std::string& path);

  int RequestCount(const std::string& path) const;
  int AnsweredCount(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> requests_;
  std::map<std::string, int> answered_;
  std::map<std::string, int> holds_;  // path -> request number to hold
  std::set<std::string> arrived_;
  std::set<std::string> released_;
  bool ending_ = false;
};
