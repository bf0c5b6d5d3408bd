#include "peer_limits.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <utility>

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The held clock's time, or -1 while it runs; and what the running clock
// adds to the steady clock, so that it goes on from a hold.
std::atomic<int64_t> g_heldMs{-1};
std::atomic<int64_t> g_offsetMs{0};

}  // namespace

int64_t PeerNowMs() {
  const int64_t held = g_heldMs.load();
  return held >= 0 ? held : SteadyMs() + g_offsetMs.load();
}

TPeerClockHold::TPeerClockHold() { g_heldMs = PeerNowMs(); }

TPeerClockHold::~TPeerClockHold() {
  g_offsetMs = g_heldMs.load() - SteadyMs();
  g_heldMs = -1;
}

void TPeerClockHold::Advance(int64_t ms) { g_heldMs += ms; }

void PeerKeepRecord(std::vector<std::string>& records, const std::string& text) {
  if (records.size() < peer_limits::kRecords) records.push_back(text.substr(0, peer_limits::kRecordBytes));
}

struct TPeerSlots::Slot {
  enum class State { kIdle, kReceiving, kBusy };

  std::thread thread;
  int fd = -1;  // -1 once closed; under the mutex
  std::atomic<bool> done{false};
  std::atomic<bool> evicted{false};
  // What the connection does, since when, and when the request it receives
  // last got a byte; under the mutex.
  State state = State::kIdle;
  int64_t since = PeerNowMs();
  int64_t lastByte = since;
};

bool TPeerSlots::Room() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = slots_.begin(); it != slots_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
  if (slots_.size() < peer_limits::kSlots) return true;
  Slot* idlest = nullptr;
  for (const auto& slot : slots_) {
    if (slot->evicted) return false;  // a slot is being freed already
    // A connection whose client has sent bytes is not idle, however long its
    // thread takes to read them (a new one not yet served, on a slow
    // machine): it is never ended unanswered to make room.
    int waiting = 0;
    if (slot->state == Slot::State::kIdle && (!idlest || slot->since < idlest->since) && slot->fd >= 0 &&
        ioctl(slot->fd, FIONREAD, &waiting) == 0 && waiting == 0)
      idlest = slot.get();
  }
  if (idlest) Evict(*idlest);
  return false;
}

bool TPeerSlots::Start(int fd, std::function<void(Slot&)> serve) {
  auto slot = std::make_shared<Slot>();
  slot->fd = fd;
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    slot->thread = std::thread([this, slot, serve = std::move(serve)] {
      serve(*slot);
      int fd;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        fd = std::exchange(slot->fd, -1);
        slot->done = true;
      }
      close(fd);
    });
  } catch (const std::system_error&) {
    close(fd);
    return false;
  }
  slots_.push_back(std::move(slot));
  return true;
}

void TPeerSlots::Stop() {
  std::list<std::shared_ptr<Slot>> slots;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& slot : slots_)
      if (slot->fd >= 0) shutdown(slot->fd, SHUT_RDWR);
    slots.swap(slots_);
  }
  for (const auto& slot : slots) slot->thread.join();
}

void TPeerSlots::Received(Slot& slot, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = PeerNowMs();
  if (slot.state != Slot::State::kReceiving) {
    slot.state = Slot::State::kReceiving;
    slot.since = slot.lastByte = now;
  }
  if (bytes > 0) slot.lastByte = now;
  size_t receiving = 0;
  // The request nearest to being ended anyway: one past its grace before
  // any within it; of those past it, by the share of its allowance used, in
  // kRequestMs units: of its time without a byte or of its whole time,
  // whichever is more used; of those within it, the oldest.
  Slot* nearest = nullptr;
  std::pair<bool, int64_t> nearestKey;
  for (const auto& other : slots_) {
    if (other->state != Slot::State::kReceiving || other->evicted) continue;
    ++receiving;
    const int64_t age = now - other->since;
    const bool pastGrace = age >= peer_limits::kReceivingGraceMs;
    const int64_t quiet = (now - other->lastByte) * peer_limits::kRequestMs / peer_limits::kIdleMs;
    const std::pair<bool, int64_t> key(pastGrace, pastGrace ? std::max(quiet, age) : age);
    if (!nearest || key > nearestKey) {
      nearest = other.get();
      nearestKey = key;
    }
  }
  if (receiving > peer_limits::kReceivingSlots) Evict(*nearest);
}

void TPeerSlots::Idle(Slot& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot.state == Slot::State::kIdle) return;
  slot.state = Slot::State::kIdle;
  slot.since = PeerNowMs();
}

void TPeerSlots::Busy(Slot& slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  slot.state = Slot::State::kBusy;
}

bool TPeerSlots::Evicted(const Slot& slot) { return slot.evicted; }

// Under the mutex: its reading ends, which wakes the thread serving it.
void TPeerSlots::Evict(Slot& slot) {
  slot.evicted = true;
  if (slot.fd >= 0) shutdown(slot.fd, SHUT_RD);
}
