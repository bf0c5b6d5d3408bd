// What the peer's listeners allow any caller, in one place: the sizes and
// deadlines of an HTTP request (the front checks them, and the HTTP engine
// behind it is set up with the same ones), the connections served at once,
// and how much of what callers send is kept in records. Also the slots that
// hold the connections of one listener, each served on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peer_limits {

// One line of a request's header block, its line end included: the longest
// the HTTP engine reads (its CPPHTTPLIB_HEADER_MAX_LENGTH), so the front
// refuses with 431 what the engine would refuse.
constexpr size_t kHeaderLine = 8192;
// A whole header block.
constexpr size_t kHeaderBlock = 64 * 1024;
// The longest request body of the demo service (a test peer has no limit
// unless set), and the longest upload the file storage takes.
constexpr size_t kBody = 50 * 1024 * 1024 - 1;
// A TLS handshake must end within this.
constexpr int kHandshakeMs = 10000;
// A header block, once begun, must end within this.
constexpr int kHeaderMs = 2000;
// A request must be whole within this from its first byte, whatever pace
// its bytes keep.
constexpr int kRequestMs = 30000;
// A connection with nothing to do, or whose transfer moves no byte for this
// long, is closed.
constexpr int kIdleMs = 5000;
// A request part-way in is never the one refused to make room for others
// until it is this old: a client may send a header block and its body a
// moment apart.
constexpr int kReceivingGraceMs = 2000;

// Connections one listener serves at once; further ones wait in its listen
// queue, or take the slot of the connection idle longest.
constexpr size_t kSlots = 256;
// Of those, the ones part-way through a request: past this, one is refused:
// of those older than kReceivingGraceMs the one nearest to being ended
// anyway (the longest without a byte for its kIdleMs, or the oldest for its
// kRequestMs), else the oldest. Slow senders cannot hold every slot, and
// fast ones cannot push out a request that has just begun.
constexpr size_t kReceivingSlots = 64;

// Connections each front keeps open to the engine, reused request after
// request; the engine has a worker for every one of them (two fronts, plain
// and TLS, share it), so none waits for a worker. A connection unused for
// kEngineIdleMs is closed, well before the engine would close it.
constexpr size_t kEngineConnections = 8;
constexpr size_t kEngineWorkers = 2 * kEngineConnections;
constexpr int kEngineIdleMs = 2000;
constexpr int kEngineKeepAliveSeconds = 5;

// The file storage: an upload is read as its bytes come and must be whole
// within kUploadMs of its first byte; the bytes of uploads part-way in, on
// all connections together, and the bytes of the files it keeps, are
// bounded (its protocol says nothing of who uploads, so no bound is per
// caller). Past either bound an upload is refused.
constexpr int kUploadMs = 60000;
constexpr size_t kUploadsInFlight = 2 * (kBody + 1);
constexpr size_t kStoredFiles = 1024 * 1024 * 1024;

// An IM push that its session has not acknowledged after this many sends
// is given up, and the session taken for gone: the account's history holds
// the message for its next sign-in.
constexpr int kPushSends = 10;

// A record of something a caller sent (a failure noted by a service) keeps
// this many bytes of it, and a list of such records this many entries.
constexpr size_t kRecordBytes = 256;
constexpr size_t kRecords = 1000;

}  // namespace peer_limits

// Milliseconds of the peer's clock: the steady clock, unless a test holds it.
int64_t PeerNowMs();

// While an instance lives, the peer's clock stands still, and moves only by
// Advance; afterwards it goes on from where it stood. For tests of the
// listeners' deadlines, one instance at a time.
class TPeerClockHold {
 public:
  TPeerClockHold();
  ~TPeerClockHold();
  TPeerClockHold(const TPeerClockHold&) = delete;
  TPeerClockHold& operator=(const TPeerClockHold&) = delete;
  void Advance(int64_t ms);
};

// Appends text, cut to peer_limits::kRecordBytes, to records unless they hold
// peer_limits::kRecords already.
void PeerKeepRecord(std::vector<std::string>& records, const std::string& text);

// The threads serving the connections of one listener: at most
// peer_limits::kSlots at once, each joined once it ends (not when the
// listener stops), and a connection whose thread cannot start is closed.
// Each slot tells what its connection is doing, so the slots taken by idle
// connections and by requests that arrive slowly stay bounded.
class TPeerSlots {
 public:
  struct Slot;

  TPeerSlots() = default;
  ~TPeerSlots() { Stop(); }
  TPeerSlots(const TPeerSlots&) = delete;
  TPeerSlots& operator=(const TPeerSlots&) = delete;

  // Joins the threads that ended; true when a connection may start. When
  // every slot is taken, the connection idle longest with no bytes waiting
  // is ended to make room (it sees its client close; the new one gets the
  // slot once it goes); with none such, new connections wait in the listen
  // queue until one ends.
  bool Room();
  // Serves fd on a thread of its own; the slot closes fd once serve returns.
  // False (fd closed) when no thread can start.
  bool Start(int fd, std::function<void(Slot&)> serve);
  // Ends every connection's reading and joins every thread.
  void Stop();

  // The serving thread tells what its connection does: bytes of a request
  // arrived (the first begin it; past kReceivingSlots such requests, the
  // slowest is ended), it waits for nothing from the client (idle), or it
  // works on a request it has whole.
  void Received(Slot& slot, size_t bytes);
  void Idle(Slot& slot);
  void Busy(Slot& slot);
  // The request part-way in the slot was ended to free a slot.
  static bool Evicted(const Slot& slot);

 private:
  void Evict(Slot& slot);

  std::mutex mutex_;
  std::list<std::shared_ptr<Slot>> slots_;
};
