// The receive road of the IM transport: a TIMClient with a small key ring fed
// datagrams on its receive handler and processed one by one, as its threads
// would. Each piece of the input is one event: "F" + text (the text framed),
// "S" + text (the text sent reliably by our side), "=" (the previous datagram
// again), or anything else as raw datagram bytes. Every outcome is checked
// against a model of the transport: what is queued, what is acknowledged and
// how, which texts reach the dispatcher (a key is never dispatched twice while
// the ring remembers it) and how repeated requests are answered.
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "im/im_packet.h"
#include "im/im_server.h"
#include "support/envelope_checks.h"
#include "support/fuzz_support.h"

namespace {

constexpr int kRingSize = 4;
const TIMAddress kServer{"127.0.0.1", 9};

// The key ring as the transport must behave: the last kRingSize new keys, and
// the status stored for each.
class TRingModel {
 public:
  bool Has(const std::string& key) const { return statuses_.count(key) != 0; }
  int Status(const std::string& key) const { return statuses_.at(key); }
  void Remember(const std::string& key) {
    if (keys_.size() == kRingSize) {
      statuses_.erase(keys_.front());
      keys_.pop_front();
    }
    keys_.push_back(key);
    statuses_[key] = 0;
  }
  void SetStatus(const std::string& key, int status) {
    if (Has(key)) statuses_[key] = status;
  }

 private:
  std::deque<std::string> keys_;
  std::map<std::string, int> statuses_;
};

struct TRecorder {
  std::vector<std::string> sent;
  std::vector<std::string> dispatched;
};

// The processing thread's part for one queued text, against the model.
void CheckProcessing(TIMClient& client, TRecorder& rec, TRingModel& ring, const std::string& text) {
  rec.sent.clear();
  rec.dispatched.clear();
  client.ProcessRecv(text);
  bool expectDispatch = true;
  std::string expectAnswer;
  if (text.size() > static_cast<size_t>(kShortFrameMax)) {
    int status = 0;
    const int kind = TIMClient::GetMessageKind(text, &status);
    const std::string key = TIMClient::GetMessageKey(text);
    if (kind == 0 || key.empty()) {
      expectDispatch = false;
    } else if (ring.Has(key)) {
      expectDispatch = false;
      if (kind == TIMPacket::kRequest) expectAnswer = MakeRepeatAnswer(text, ring.Status(key));
    } else {
      ring.Remember(key);
    }
  }
  FUZZ_CHECK(rec.dispatched.size() == (expectDispatch ? 1u : 0u));
  if (expectDispatch) FUZZ_CHECK(rec.dispatched[0] == text);
  if (expectAnswer.empty()) {
    FUZZ_CHECK(rec.sent.empty());
  } else {
    FUZZ_CHECK(rec.sent.size() == 1 && rec.sent[0] == expectAnswer);
  }
}

// The receive thread's part for one datagram, then the processing.
void Receive(TIMClient& client, TRecorder& rec, TRingModel& ring, const std::string& datagram) {
  rec.sent.clear();
  client.IM_CallBack(datagram.data(), static_cast<int>(datagram.size()));
  const std::vector<std::string> acks = rec.sent;

  std::vector<char> plain(datagram.size() + 1);
  const bool accepted = datagram.size() < static_cast<size_t>(kIMDatagramLimit) &&
                        DecodeIMPacket(datagram.data(), static_cast<int>(datagram.size()), plain.data()) > 0;
  std::string queued;
  FUZZ_CHECK(client.PopReceived(&queued) == accepted);
  std::string spare;
  FUZZ_CHECK(!client.PopReceived(&spare));
  if (!accepted) {
    FUZZ_CHECK(acks.empty());
    return;
  }
  FUZZ_CHECK(queued == std::string(plain.data()));
  TIMPacket received;
  const bool acknowledged = datagram.size() > static_cast<size_t>(kShortFrameMax) && received.Parse(queued);
  FUZZ_CHECK(acks.size() == (acknowledged ? 1u : 0u));
  if (acknowledged) CheckAckOf(acks[0], received);
  CheckProcessing(client, rec, ring, queued);
}

// Our own reliable send: a response stores its status as the answer to
// repeats of a remembered request.
void SendOwn(TIMClient& client, TRecorder& rec, TRingModel& ring, const std::string& text) {
  client.SendReliable(text, kServer.host, kServer.port);
  if (text.empty() || text[0] != '{' || text.size() + kFrameHeaderSize >= static_cast<size_t>(kIMDatagramLimit))
    return;
  int status = 0;
  if (TIMClient::GetMessageKind(text, &status) == TIMPacket::kResponse)
    ring.SetStatus(TIMClient::GetMessageKey(text), status);
  rec.sent.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRecorder rec;
  TRingModel ring;
  TIMClient client([&rec](const std::string& text, const std::string&, int) { rec.dispatched.push_back(text); },
                   [] { return kServer; });
  client.SetKeyRingSize(kRingSize);
  client.SetResendPoolSize(8);
  client.SetLogCallBack([&rec](const std::string& text, const std::string&, int, int received) {
    if (!received) rec.sent.push_back(text);
    return 1;
  });
  // The threads are stopped at once: this thread plays them, one step at a
  // time, and no socket is ever handed over, so nothing leaves the process.
  client.Start(1);
  client.Stop();

  std::string previous;
  for (const std::string& piece : SplitPieces(data, size)) {
    const char mode = piece.empty() ? '\0' : piece[0];
    const std::string rest = piece.empty() ? piece : piece.substr(1);
    std::string datagram;
    if (mode == 'F') {
      std::vector<char> frame(rest.size() + kFrameHeaderSize + 1);
      datagram.assign(frame.data(), EncodeIMPacket(rest.data(), static_cast<int>(rest.size()), frame.data()));
    } else if (mode == 'S') {
      SendOwn(client, rec, ring, rest);
      continue;
    } else if (mode == '=') {
      datagram = previous;
    } else {
      datagram = piece;
    }
    Receive(client, rec, ring, datagram);
    previous = datagram;
  }
  return 0;
}
