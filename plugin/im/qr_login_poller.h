// Waits for a QR-code login to be confirmed on the phone: polls the server's
// scan result on a thread of its own for up to 300 seconds, keeps the
// registration token that comes with a confirmation and raises event 100015
// (status 0 with the decrypted QR login id, or status 1 when time ran out).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/os_base.h"
#include "core/packet_sink.h"

class TConnectionAbort;
class TSessionStore;

class TQRLoginPoller {
 public:
  static constexpr int64_t kWindowMs = 300000;  // how long one run polls
  static constexpr int64_t kMinPollMs = 1000;   // a failed poll takes at least this long

  // notify hands event 100015 to the host's callback directly.
  TQRLoginPoller(TSessionStore& engine, TPacketSink notify);
  // Stops the run and joins the polling thread.
  ~TQRLoginPoller();
  TQRLoginPoller(const TQRLoginPoller&) = delete;
  TQRLoginPoller& operator=(const TQRLoginPoller&) = delete;

  // Starts a run on the URL unless one is under way (then nothing changes).
  // Returns 1.
  int Start(std::string url);
  // Ends the run at once: no event follows once Stop returns, and a new Start
  // opens a fresh window. A poll under way is aborted (its connection is shut
  // down); the polling thread then takes up the next Start's run or ends.
  void Stop();
  bool IsRunning() const;

 private:
  // The polling thread's body: the current run, then every run started
  // meanwhile; it ends when no run is left. One thread serves all runs.
  void Loop();
  // Polls for run `generation` until its window runs out or it is stopped.
  void Run(uint64_t generation, const std::string& url);
  // One GET of the URL. True when the scan was confirmed: the registration
  // token is then kept (and saved as "REGTOKEN") and 100015 raised with the
  // decrypted content, unless the run was stopped meanwhile.
  bool Poll(const std::string& url, uint64_t generation);
  // The synchronous GET under an abort handle that Stop fires: the reply
  // body, or "" on any failure or when the run is no longer current.
  std::string Fetch(const std::string& url, uint64_t generation);
  bool IsCurrent(uint64_t generation) const;
  // Raises 100015 and ends the run, only while the run is still current.
  // Checked under the callback mutex, so a Stop that has returned is never
  // followed by the event.
  bool FinishRun(uint64_t generation, int status, const std::string& text);

  TSessionStore& engine_;
  TPacketSink notify_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // cuts the pause between polls short
  uint64_t generation_ = 0;       // bumped by every Start and Stop
  bool running_ = false;
  std::string url_;                     // the current run's URL
  bool threadActive_ = false;           // thread_ will take up a new run
  TConnectionAbort* abort_ = nullptr;   // the poll under way, for Stop to abort
  std::unique_ptr<TBaseThread> thread_;
};
