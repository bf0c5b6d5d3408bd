/*
 * Plays the server end of a UDP chat protocol on the loopback address. Run, on its own thread,
 * reads datagrams and passes them to Route, which applies the fault rules and queues copies by due
 * time; Deliver then hands each one to HandleFromClient or Transmit. Pushes and answers enter the
 * same queue through Route, so the rules cover both directions. The state is shared with calling
 * threads under mutex_, which is not recursive: methods that lock it must be entered without it,
 * while NumberPush, Track, Schedule and ForgetPort expect it held. Port 0 stands for the latest
 * local client port.
 */
#include "im_server.h"
#include "peer_limits.h"

#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Texts up to this many bytes travel without a header; PeerImFrame and PeerImUnframe must agree on
// it.
constexpr int kShortMax = 10;
// Longest time Route keeps a reordered datagram back when no other datagram of its direction
// overtakes it.
constexpr int64_t kMaxHoldMs = 200;
// Logins whose ids are kept to tell a resent login from a new one.
constexpr size_t kRecentLogins = 256;
// The IM login salt of the test deployment, shared with the client.
constexpr char kLoginSalt[] = "!!@@##$$%%((**))~~&&qmwnebrvtcyxuzilokpjhg;fdsa'z[qwpoeiru[]]mmxx";

// Flips every bit, so applying it twice gives the input back; framing and unframing share it for
// that reason.
std::string Invert(const std::string& in) {
  std::string out(in);
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

// Bytes from 128 up pass through unchanged, so UTF-8 text stays as it is. The loop variable is
// unsigned because a signed char would make those bytes negative and send them into the c < 32
// branch.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A number in [0, 1) from the seed, the bytes and an occurrence count (FNV-1a).
double Draw(uint32_t seed, const std::string& bytes, int occurrence, size_t rule) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  // Seed, occurrence and rule index all enter the hash, so two rules looking at the same datagram
  // draw separate numbers, and a repeat of the same call gives the same number.
  mix(seed);
  mix(static_cast<uint64_t>(occurrence));
  mix(rule);
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  // The shift leaves 53 bits, which a double holds exactly, so the quotient stays below 1.
  return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

// Integers are tried before isDouble because jsoncpp also reports integers as doubles; 5 must
// become "5" and not "5.000000". Null, arrays and objects give an empty string, so a missing
// member reads like an empty one.
std::string AsText(const Json::Value& v) {
  if (v.isString()) return v.asString();
  if (v.isBool()) return v.asBool() ? "1" : "0";
  if (v.isInt64()) return std::to_string(v.asInt64());
  if (v.isUInt64()) return std::to_string(v.asUInt64());
  if (v.isDouble()) return std::to_string(v.asDouble());
  return "";
}

// An int member's value into out (0 when it is no number); false for a
// number that is no int.
bool ReadInt(const Json::Value& v, int* out) {
  *out = v.isInt() ? v.asInt() : 0;
  // A missing or textual member passes as 0, while 3000000000 or 1.5 fails, since neither fits an
  // int.
  return v.isInt() || !v.isNumeric();
}

}  // namespace

// Adds up the bytes after the first and subtracts the first: "abc" gives 98 + 99 - 97 = 100, and
// "a" alone gives -97. Counting stops at the first NUL byte. The sum is unsigned so that going
// below zero wraps in a defined way before the cast.
int32_t PeerImChecksum(const std::string& text) {
  size_t n = std::min(text.size(), std::strlen(text.c_str()));
  if (n == 0) return 0;
  uint32_t sum = 0;
  for (size_t i = 1; i < n; ++i) sum += static_cast<unsigned char>(text[i]);
  sum -= static_cast<unsigned char>(text[0]);
  return static_cast<int32_t>(sum);
}

// A longer text gets six bytes in front: "01" and the checksum of the plain text, lowest byte
// first. With a checksum of 300 the four bytes are 44, 1, 0, 0. The header itself is not inverted.
std::string PeerImFrame(const std::string& text) {
  if (text.size() <= kShortMax) return Invert(text);
  uint32_t sum = static_cast<uint32_t>(PeerImChecksum(text));
  std::string frame = "01";
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((sum >> (8 * i)) & 0xFF);
  return frame + Invert(text);
}

// Reverses PeerImFrame and leaves *text untouched on failure. An empty frame is refused; a short
// one has no checksum, so it is accepted whatever it holds.
bool PeerImUnframe(const std::string& frame, std::string* text) {
  if (frame.empty()) return false;
  if (frame.size() <= kShortMax) {
    *text = Invert(frame);
    return true;
  }
  // More than ten bytes are present here, so the six header bytes can be read without a further
  // length check.
  std::string plain = Invert(frame.substr(6));
  uint32_t header = 0;
  for (int i = 0; i < 4; ++i) header |= static_cast<uint32_t>(static_cast<unsigned char>(frame[2 + i])) << (8 * i);
  if (static_cast<int32_t>(header) != PeerImChecksum(plain)) return false;
  *text = plain;
  return true;
}

// Fills the fields from JSON text. They are set as parsing goes on, so after a false return some
// may already have changed and the envelope must not be used.
bool PeerImEnvelope::Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // The reader throws on nesting deeper than its limit: such a text is no
  // envelope like any other that does not parse.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!root.isObject()) return false;
  // A text with both members counts as a request; the value of "request" is not looked at.
  if (root.isMember("request")) {
    kind = 1;
  } else if (root.isMember("response")) {
    kind = 2;
    if (!ReadInt(root["response"], &status)) return false;
  } else {
    return false;
  }
  id = AsText(root["id"]);
  transid = AsText(root["transid"]);
  from = AsText(root["from"]);
  to = AsText(root["to"]);
  method = AsText(root["method"]);
  if (!ReadInt(root["client"], &client)) return false;
  route = AsText(root["route"]);
  recroute = AsText(root["recroute"]);
  contenttype = AsText(root["contenttype"]);
  // Old entries go first so that an envelope can be parsed into again. jsoncpp lists member names
  // in sorted order, so params end up sorted by name and not in the order of the text.
  params.clear();
  if (root["params"].isObject())
    for (const auto& name : root["params"].getMemberNames()) params.emplace_back(name, AsText(root["params"][name]));
  return true;
}

// Written by hand to keep the member order and spacing fixed. Empty optional fields and a client
// of 0 are left out, which Parse reads back as the same empty values. Even the opening member is
// longer than ten bytes, so an envelope is framed with a checksum.
std::string PeerImEnvelope::ToText() const {
  std::string t = kind == 1 ? "{\"request\": 1" : "{\"response\": " + std::to_string(status);
  t += ",\"id\": " + Quote(id) + ",\"transid\": " + Quote(transid) + ",\"from\": " + Quote(from);
  if (client != 0) t += ",\"client\": " + std::to_string(client);
  if (!to.empty()) t += ",\"to\": " + Quote(to);
  t += ",\"method\": " + Quote(method);
  if (!route.empty()) t += ",\"route\": " + Quote(route);
  if (!recroute.empty()) t += ",\"recroute\": " + Quote(recroute);
  if (!contenttype.empty()) t += ",\"contenttype\": " + Quote(contenttype);
  if (!params.empty()) {
    t += ",\"params\": {";
    for (size_t i = 0; i < params.size(); ++i)
      t += (i ? "," : "") + Quote(params[i].first) + ": " + Quote(params[i].second);
    t += "}";
  }
  return t + "}";
}

// The first match wins, and a missing key looks the same as an empty value; callers that must tell
// them apart search params themselves, as AnswerSession does.
std::string PeerImEnvelope::Param(const std::string& key) const {
  for (const auto& p : params)
    if (p.first == key) return p.second;
  return "";
}

TestImServer::TestImServer() = default;

// The thread has to be joined before its std::thread member is destroyed, or the program would
// terminate.
TestImServer::~TestImServer() { Stop(); }

// Milliseconds since Start, from the steady clock, so a change of the system time does not disturb
// due times or session silence.
int64_t TestImServer::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() - startMs_;
}

// Opens the socket, starts a fresh clock and session table, then launches the thread. Calling it
// while running changes nothing and returns true; a socket or bind failure returns false with fd_
// back at -1.
bool TestImServer::Start() {
  if (running_) return true;
  // Non-blocking, because Run reads until recvfrom fails and would otherwise hang after the last
  // waiting datagram.
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(wantedPort_));
  socklen_t len = sizeof addr;
  int buf = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  // With a wanted port of 0 the kernel picks a free one, so the real port is taken from
  // getsockname.
  port_ = ntohs(addr.sin_port);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // NowMs subtracts startMs_, so it has to be zero for this one call to return the raw clock value
  // that becomes the new origin.
  startMs_ = 0;
  startMs_ = NowMs();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A started server knows no session: each client logs in again, and the
    // times sessions were heard at belong to the last run's clock.
    sessions_.clear();
    heard_.clear();
    startStamp_ = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  }
  // Set before the thread starts, since Run leaves its loop as soon as it sees false.
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The exchange lets a single caller do the shutdown; later calls return at once. Not to be called
// from a callback on the server's thread, which would then try to join itself.
void TestImServer::Stop() {
  if (!running_.exchange(false)) return;
  Wake();
  // The descriptors are closed after the join, so Run cannot poll or read a number that has been
  // closed or reused.
  thread_.join();
  close(fd_);
  close(wakeFd_);
  fd_ = wakeFd_ = -1;
}

// Makes poll in Run return early, so that newly queued datagrams do not wait for its timeout.
// Several wakes before one read add up in the eventfd counter and cost a single round.
void TestImServer::Wake() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

void TestImServer::SetClientPort(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  clientPort_ = port;
}

int TestImServer::ClientPort() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientPort_;
}

void TestImServer::SetAutoAck(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  autoAck_ = on;
}

// The callback runs on the server's thread for each decoded text from a client. HandleFromClient
// calls a copy without holding mutex_, so it may call back into the server.
void TestImServer::SetOnText(std::function<void(const std::string&)> onText) {
  std::lock_guard<std::mutex> lock(mutex_);
  onText_ = std::move(onText);
}

// ruleCounts_ runs parallel to rules_: entry i counts the matches of rule i, so both must grow and
// shrink together.
void TestImServer::AddRule(const PeerImRule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(rule);
  ruleCounts_.push_back(0);
}

void TestImServer::ClearRules() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
  ruleCounts_.clear();
}

void TestImServer::SetSeed(uint32_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  seed_ = seed;
}

std::string TestImServer::SendPush(const std::string& to, const std::string& contentType,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
  return SendPush("server", to, contentType, params);
}

std::vector<std::pair<std::string, std::string>> PeerChatParams(const PeerChatPush& push) {
  return {{"id", push.id},           {"fromgroup", push.fromgroup}, {"fromdev", push.fromdev},
          {"fromversion", push.fromversion}, {"msgtype", push.msgtype},     {"content", push.content},
          {"remark", push.remark},   {"curtime", push.curtime},     {"previds", push.previds},
          {"serialid", push.serialid}};
}

std::string TestImServer::SendChatPush(const PeerChatPush& push) {
  return SendPush(push.from, push.to, "im", PeerChatParams(push));
}

PeerImParams PeerMaxReadedParams(const std::string& to, int64_t maxid) {
  return {{"msgtype", "maxreaded"}, {"maxid", std::to_string(maxid)}, {"to", to}};
}

PeerImParams PeerPromptParams(const std::string& fromdev, const std::string& content, const std::string& remark,
                              const std::string& curtime, const std::string& fromversion) {
  return {{"fromdev", fromdev}, {"fromversion", fromversion}, {"content", content}, {"remark", remark},
          {"curtime", curtime}};
}

PeerImParams PeerSysParams(const PeerSysPush& push) {
  return {{"msgtype", push.msgtype},
          {"content", push.content},
          {"remark", push.remark},
          {"reason", push.reason},
          {"regsterid", push.regsterid}};
}

PeerImParams PeerCallParams(const std::string& msgtype, const std::string& msg) {
  return {{"msgtype", msgtype}, {"msg", msg}};
}

PeerImParams PeerInviteFriendParams(const std::string& content) { return {{"content", content}}; }

// Fills a chat push without sending it. Ids come from the counter that NumberPush also uses, so
// they rise but may skip numbers; serial ids count up by one within each conversation.
PeerChatPush TestImServer::NextChat(const std::string& from, const std::string& to, const std::string& msgtype,
                                    const std::string& content) {
  const bool group = to.find("group.") != std::string::npos;
  // A conversation between two accounts is the same from either side.
  const std::string conversation = group ? to : std::min(from, to) + "|" + std::max(from, to);
  PeerChatPush push;
  push.from = from;
  push.to = to;
  push.fromgroup = group ? to : "";
  push.msgtype = msgtype;
  push.content = content;
  std::lock_guard<std::mutex> lock(mutex_);
  push.id = std::to_string(100000 + nextId_++);
  push.serialid = std::to_string(++serials_[conversation]);
  return push;
}

// Takes effect for pushes sent afterwards: Track stores nothing while the interval is zero or
// negative.
void TestImServer::SetPushResend(int intervalMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  resendMs_ = intervalMs;
}

size_t TestImServer::UnackedPushes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return unacked_.size();
}

size_t TestImServer::BadDatagrams() {
  std::lock_guard<std::mutex> lock(mutex_);
  return badDatagrams_;
}

size_t TestImServer::PushResends() {
  std::lock_guard<std::mutex> lock(mutex_);
  return resends_;
}

// Runs once per round of Run. It collects due pushes under the lock and routes them after
// releasing it, because Route locks mutex_ itself.
void TestImServer::ResendDue() {
  std::vector<std::pair<std::string, int>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = NowMs();
    std::set<std::pair<std::string, int>> gone;  // sessions given up: account, port
    for (auto it = unacked_.begin(); it != unacked_.end();) {
      Unacked& push = it->second;
      if (push.dueMs > now) {
        ++it;
        continue;
      }
      // Giving up applies to pushes sent to a named account through PushTo. Those from SendPush
      // carry an empty account and are repeated until the client acknowledges them.
      if (!push.account.empty() && push.sends >= peer_limits::kPushSends) {
        gone.emplace(push.account, push.port);
        it = unacked_.erase(it);
        changed_.notify_all();
        continue;
      }
      due.emplace_back(push.frame, push.port);
      push.dueMs = now + resendMs_;
      ++push.sends;
      ++resends_;
      ++it;
    }
    for (const auto& [account, port] : gone) {
      auto session = sessions_.find(account);
      // The session ends only if it still sits at the port that stayed quiet; an account that has
      // since logged in from another port keeps its new one.
      if (session != sessions_.end() && session->second == port) {
        ForgetPort(port, account);
        sessions_.erase(session);
      }
      // The other pushes waiting for the same account and port go too, even if they have sends
      // left, since their receiver has been given up.
      for (auto it = unacked_.begin(); it != unacked_.end();)
        it = it->second.account == account && it->second.port == port ? unacked_.erase(it) : std::next(it);
    }
  }
  for (const auto& [frame, port] : due) Route(false, frame, port);
}

std::vector<std::pair<std::string, std::string>> PeerGroupNotifyParams(const std::string& group, const std::string& id,
                                                                       const std::string& content,
                                                                       const std::string& curtime) {
  return {{"id", id}, {"fromgroup", group}, {"msgtype", "groupnotify"}, {"content", content}, {"curtime", curtime}};
}

// Uses fixed ids where a sent push would be numbered, so equal arguments give an equal envelope
// and no counter moves.
PeerImEnvelope PeerGroupNotifyEnvelope(const std::string& group, const std::string& id, const std::string& content,
                                       const std::string& curtime) {
  PeerImEnvelope e;
  e.id = "s0@peer";
  e.transid = "pt0";
  e.from = "server";
  e.to = group;
  e.contenttype = "im";
  e.params = PeerGroupNotifyParams(group, id, content, curtime);
  return e;
}

std::string TestImServer::SendGroupNotify(const std::string& group, const std::string& id, const std::string& content,
                                          const std::string& curtime) {
  return SendPush(group, "im", PeerGroupNotifyParams(group, id, content, curtime));
}

// Sends to the current client port without needing a session, and returns the exact text that was
// framed.
std::string TestImServer::SendPush(const std::string& from, const std::string& to, const std::string& contentType,
                                   const std::vector<std::pair<std::string, std::string>>& params) {
  PeerImEnvelope e;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    NumberPush(e);
  }
  e.from = from;
  e.to = to;
  e.contenttype = contentType;
  e.params = params;
  std::string text = e.ToText();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tracked before it is sent; otherwise an acknowledgement could arrive first, find nothing to
    // erase, and leave the push to be resent.
    Track(e.id, PeerImFrame(text), 0, "");
  }
  SendText(text);
  return text;
}

// A client remembers the ids of the pushes it took in, across a login
// again: the server's start time in the id keeps those of a restarted
// server apart from the ones before.
void TestImServer::NumberPush(PeerImEnvelope& e) {
  // Needs mutex_ held. For n = 7 and a start stamp of 5 the id is "s7.5@peer" and the transid
  // "pt7".
  const int n = nextId_++;
  e.id = "s" + std::to_string(n) + "." + std::to_string(startStamp_) + "@peer";
  e.transid = "pt" + std::to_string(n);
}

// Needs mutex_ held. The stored frame is resent byte for byte, so the client sees the same id
// again; the first resend is due one full interval from now.
void TestImServer::Track(const std::string& id, const std::string& frame, int port, const std::string& account) {
  if (resendMs_ > 0) unacked_[id] = {frame, NowMs() + resendMs_, port, account};
}

// Sends to the port of the account's session and returns the text, or an empty string when the
// account has no session. The port is fixed here, so resends go to the same one until the push is
// acknowledged, given up or dropped by a login from elsewhere.
std::string TestImServer::PushTo(const std::string& account, const std::string& from, const std::string& to,
                                 const std::string& contentType,
                                 const std::vector<std::pair<std::string, std::string>>& params) {
  PeerImEnvelope e;
  int port = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto session = sessions_.find(account);
    if (session == sessions_.end()) return "";
    port = session->second;
    NumberPush(e);
  }
  e.from = from;
  e.to = to;
  e.contenttype = contentType;
  e.params = params;
  const std::string text = e.ToText();
  const std::string frame = PeerImFrame(text);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Track(e.id, frame, port, account);
  }
  Route(false, frame, port);
  Wake();
  return text;
}

// Measures a push before it is sent. Using the largest values for counter and start stamp makes
// the ids as long as they can get, so a yes holds whatever number the push receives. The limit
// covers the whole frame, header included.
bool TestImServer::PushFits(const std::string& from, const std::string& to, const std::string& contentType,
                            const std::vector<std::pair<std::string, std::string>>& params) {
  constexpr size_t kClientDatagramMax = 8191;
  PeerImEnvelope e;
  e.id = "s" + std::to_string(INT32_MAX) + "." + std::to_string(INT64_MAX) + "@peer";
  e.transid = "pt" + std::to_string(INT32_MAX);
  e.from = from;
  e.to = to;
  e.contenttype = contentType;
  e.params = params;
  return PeerImFrame(e.ToText()).size() <= kClientDatagramMax;
}

bool TestImServer::Online(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.count(account) > 0;
}

// Start reads this value, so a running server keeps its port until it is stopped and started
// again.
void TestImServer::SetPort(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  wantedPort_ = port;
}

// Governs both the datagram records and the stored logins. The counters behind FromClientCount and
// SessionCounts().logins go on while it is off.
void TestImServer::SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = on;
}

void TestImServer::SendEnvelope(const PeerImEnvelope& envelope) { SendText(envelope.ToText()); }

void TestImServer::SendText(const std::string& text) { SendRaw(PeerImFrame(text)); }

// The bytes are not framed here, so a caller can send a malformed frame; the rules apply to it all
// the same.
void TestImServer::SendRaw(const std::string& bytes) {
  Route(false, bytes);
  Wake();
}

// The direction is a bit mask: 1 for datagrams from the client, 2 for those to it, so a value of 3
// covers both. A kAll rule also matches frames that do not decode; the other kinds need a valid
// one.
bool TestImServer::Matches(const PeerImRule& rule, bool fromClient, const std::string& text, bool valid) {
  int dir = fromClient ? 1 : 2;
  if ((static_cast<int>(rule.direction) & dir) == 0) return false;
  if (rule.match == PeerImMatch::kAll) return true;
  if (!valid) return false;
  if (rule.match == PeerImMatch::kLetters) return text.size() < 10 && text[0] != '{';
  PeerImEnvelope e;
  if (!e.Parse(text)) return false;
  // Both sides are compared as booleans: kRequests needs kind 1, and the remaining match kind
  // needs a response.
  return (rule.match == PeerImMatch::kRequests) == (e.kind == 1);
}

// Applies the rules (drop wins over everything; duplicates, delays and
// reordering combine) and queues the datagram's copies by due time.
void TestImServer::Route(bool fromClient, const std::string& frame, int port, bool loopback) {
  std::string text;
  bool valid = PeerImUnframe(frame, &text);
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts how often this exact frame has passed in this direction. Feeding that into Draw makes
  // the choice depend on the frame's own history and not on how other traffic happens to be
  // interleaved.
  const int occurrence = rules_.empty() ? 0 : seen_[std::string(fromClient ? "i" : "o") + frame]++;
  bool drop = false, reorder = false;
  int copies = 1;
  int64_t delay = 0;
  for (size_t i = 0; i < rules_.size(); ++i) {
    const PeerImRule& rule = rules_[i];
    if (!Matches(rule, fromClient, text, valid)) continue;
    bool selected;
    if (rule.probability > 0) {
      selected = Draw(seed_, frame, occurrence, i) < rule.probability;
    } else {
      // The count rises for matching datagrams only: with everyNth at 3, the third, sixth and
      // ninth match are selected. Zero or less is raised to 1, which selects each match and avoids
      // a division by zero.
      selected = ++ruleCounts_[i] % std::max(1, rule.everyNth) == 0;
    }
    if (!selected) continue;
    switch (rule.action) {
      case PeerImAction::kDrop: drop = true; break;
      case PeerImAction::kDuplicate: copies = 2; break;
      // Delays of several rules add up, 30 and 50 ms making 80, while duplication stays at two
      // copies however many rules ask for it.
      case PeerImAction::kDelay: delay += rule.delayMs; break;
      case PeerImAction::kReorder: reorder = true; break;
    }
  }
  int64_t now = NowMs();
  if (drop) {
    // Filled in here and not through Record, which would lock mutex_ a second time. A dropped
    // client datagram still counts as one from the client.
    PeerImDatagram d;
    d.fromClient = fromClient;
    d.frame = frame;
    d.text = valid ? text : "";
    d.valid = valid;
    d.dropped = true;
    d.atMs = now;
    d.port = fromClient ? port : port > 0 ? port : clientPort_;
    fromClient_ += fromClient;
    if (recording_) records_.push_back(std::move(d));
    changed_.notify_all();
    return;
  }
  if (reorder) {
    held_.push_back({now + kMaxHoldMs, fromClient, frame, port, loopback});
    return;
  }
  for (int c = 0; c < copies; ++c) Schedule({now + delay, fromClient, frame, port, loopback});
  // Held datagrams of this direction now follow the one that overtook them.
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->fromClient == fromClient) {
      // They take the due time of the datagram just queued, and Schedule places equal times behind
      // it: A held and B passing are delivered as B, A.
      Schedule({now + delay, fromClient, it->frame, it->port, it->loopback});
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
}

// Needs mutex_ held. Keeps pending_ sorted with the earliest first, which Run relies on when it
// looks only at the front. Inserting before the first later entry keeps equal due times in arrival
// order, so undelayed traffic is not reordered.
void TestImServer::Schedule(const Pending& p) {
  auto at = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& q) { return q.dueMs > p.dueMs; });
  pending_.insert(at, p);
}

void TestImServer::Record(bool fromClient, const std::string& frame, bool dropped, int port) {
  PeerImDatagram d;
  d.fromClient = fromClient;
  d.port = port;
  d.frame = frame;
  d.valid = PeerImUnframe(frame, &d.text);
  d.dropped = dropped;
  d.atMs = NowMs();
  std::lock_guard<std::mutex> lock(mutex_);
  fromClient_ += fromClient;
  if (recording_) records_.push_back(std::move(d));
  changed_.notify_all();
}

// Port 0 is resolved here, at the moment of sending, so a push queued before the client changed
// ports goes to the newest one. If no client has been heard yet, the datagram is recorded as
// dropped.
void TestImServer::Transmit(const std::string& frame, int toPort) {
  int port = toPort > 0 ? toPort : ClientPort();
  if (port <= 0) {
    Record(false, frame, true, port);
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  Record(false, frame, false, port);
}

// Runs on the server's thread for each delivered copy, without mutex_ held: record it, settle a
// push or acknowledge a request, then answer the session part and call the callback.
void TestImServer::HandleFromClient(const std::string& frame, int port, bool loopback) {
  Record(true, frame, false, port);
  std::string text;
  PeerImEnvelope e;
  const bool valid = PeerImUnframe(frame, &text);
  const bool envelope = valid && text.size() > kShortMax && e.Parse(text);
  if (!valid || (text.size() > kShortMax && !envelope)) {
    // Neither a letter nor an envelope: no acknowledgement, no answer.
    std::lock_guard<std::mutex> lock(mutex_);
    ++badDatagrams_;
    changed_.notify_all();
    // Only an undecodable frame stops here. A longer text that is no envelope goes on, since
    // AnswerSession takes logouts of any length.
    if (!valid) return;
  }
  bool autoAck;
  std::function<void(const std::string&)> onText;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    autoAck = autoAck_ && !silent_;
    onText = onText_;
  }
  if (envelope && e.kind == 2) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A response whose id is that of a waiting push acknowledges it, whatever its status. The
    // notification wakes a WaitFor that watches UnackedPushes.
    if (unacked_.erase(e.id)) changed_.notify_all();
  }
  if (autoAck && envelope && e.kind == 1) {
    // The acknowledgement repeats id and transid so the client can pair it with its request, and
    // the request's recroute comes back as route. It passes through Route, so the rules can lose
    // or delay it too.
    PeerImEnvelope ack;
    ack.kind = 2;
    ack.status = 1;
    ack.id = e.id;
    ack.transid = e.transid;
    ack.from = e.from;
    ack.to = e.to;
    ack.method = e.method;
    ack.route = e.recroute;
    Route(false, PeerImFrame(ack.ToText()), loopback ? port : 0);
  }
  // Comes after the acknowledgement, so a login's acknowledgement is queued ahead of its "t" or
  // "f".
  AnswerSession(text, port, loopback);
  if (onText) onText(text);
}

// The expected login key: MD5 over id, account and salt, as 32 lower-case hex digits. The id is
// part of it, so each login id needs a key of its own.
std::string TestImServer::LoginKey(const std::string& id, const std::string& from) {
  std::string input = id + from + kLoginSalt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), digest, &len, EVP_md5(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

// Handles probes, keep-alives, logouts and logins; other texts change nothing beyond the time
// their port was last heard. Settings are copied under the lock first, because Route and the
// account callback are called without it.
void TestImServer::AnswerSession(const std::string& text, int port, bool loopback) {
  bool silent;
  PeerImLoginAnswer answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sessionSide_) return;
    silent = silent_;
    answer = loginAnswer_;
    auto heard = heard_.find(port);
    // Any text from a port with a session counts as a sign of life, not just keep-alives, and it
    // counts while the server is silent too. Ports without an entry are not added here.
    if (loopback && heard != heard_.end()) heard->second = NowMs();
  }
  if (text == "o") {
    // A probe is answered on the port it came from; other sources are never
    // written to.
    if (!silent && loopback && port > 0) Route(false, PeerImFrame("o"), port);
    return;
  }
  const int answerPort = loopback ? port : 0;
  if (text == "a" || (text.size() > 1 && text[0] == 'r' && text[1] >= '0' && text[1] <= '9')) {
    if (silent) return;
    // A keep-alive from a port without a session (one this server never
    // accepted, or one from before its restart) is told that the session is
    // no longer valid, so the client logs in again.
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      known = loopback && std::any_of(sessions_.begin(), sessions_.end(),
                                      [port](const auto& session) { return session.second == port; });
    }
    Route(false, PeerImFrame(known ? "a" : "f"), answerPort);
    return;
  }
  if (text.size() > 1 && text[0] == 'R' && text[1] >= '0' && text[1] <= '9') {
    std::lock_guard<std::mutex> lock(mutex_);
    // The account starts at the third character: "R1alice" logs out alice. It must come from the
    // port that holds the session, and it gets no answer.
    auto session = sessions_.find(text.substr(2));
    if (session != sessions_.end() && session->second == port) {
      // Has to precede the erase, which would invalidate session->first.
      ForgetPort(port, session->first);
      sessions_.erase(session);
    }
    return;
  }
  PeerImEnvelope e;
  if (text.size() <= kShortMax || !e.Parse(text) || e.kind != 1 || e.method != "register") return;
  PeerImLogin login;
  login.envelope = e;
  login.text = text;
  login.keyValid = !e.Param("key").empty() && e.Param("key") == LoginKey(e.id, e.from);
  // Six parameters, with "method" and the five names below all present, leave no room for an extra
  // one. Their values may be empty here, apart from "method"; the key is checked above.
  login.paramsComplete = e.params.size() == 6 && e.Param("method") == "login";
  for (const char* key : {"userid", "name", "device", "language", "key"})
    if (std::none_of(e.params.begin(), e.params.end(), [&](const auto& p) { return p.first == key; }))
      login.paramsComplete = false;
  // Worked out before login is moved into logins_ below.
  bool accept = answer == PeerImLoginAnswer::kAccept && login.keyValid && login.paramsComplete;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A resent login (same envelope id) was acknowledged again; it is not a
    // new login and gets no second answer. The ids of the latest logins are
    // kept to tell, and the logins themselves only while recording.
    if (std::find(recentLogins_.begin(), recentLogins_.end(), e.id) != recentLogins_.end()) return;
    if (e.id.size() <= peer_limits::kRecordBytes) recentLogins_.push_back(e.id);
    if (recentLogins_.size() > kRecentLogins) recentLogins_.pop_front();
    ++loginCount_;
    if (recording_) logins_.push_back(std::move(login));
    changed_.notify_all();
  }
  // Checked after the login was counted and its id kept, so a silent server still reports logins,
  // and a resend of one it left unanswered stays unanswered.
  if (silent || answer == PeerImLoginAnswer::kNone) return;
  std::function<bool(const std::string&)> known;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    known = knownAccount_;
  }
  // Called with mutex_ released, so the callback may use the server. Without a callback, any
  // account passes.
  if (accept && known && !known(e.from)) accept = false;
  if (accept && loopback && port > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto session = sessions_.find(e.from);
    const bool elsewhere = session != sessions_.end() && session->second != port;
    // Refuses to move a session while its old port was heard recently. With a silence of 3000 ms
    // and the port last heard at 10000, a login from another port fails at 12000 and succeeds at
    // 13000. AllowRegistration lifts this for one login.
    if (sessionGuard_ && elsewhere && registrable_.count(e.from) == 0 &&
        NowMs() - heard_[session->second] < sessionSilenceMs_) {
      accept = false;
    } else {
      registrable_.erase(e.from);
      // Must run before the assignment below, which changes session->second to the new port.
      if (elsewhere) ForgetPort(session->second, e.from);
      sessions_[e.from] = port;
      heard_[port] = NowMs();
      // Pushes still waiting for the old port are dropped, since the account now answers from the
      // new one.
      for (auto it = unacked_.begin(); it != unacked_.end();)
        it = it->second.account == e.from && it->second.port != port ? unacked_.erase(it) : std::next(it);
    }
  }
  Route(false, PeerImFrame(accept ? "t" : "f"), answerPort);
}

// Needs mutex_ held, with the leaving account still in sessions_. Several accounts may share a
// port, so its last-heard time stays while another of them uses it.
void TestImServer::ForgetPort(int port, const std::string& leaving) {
  if (std::none_of(sessions_.begin(), sessions_.end(),
                   [&](const auto& session) { return session.second == port && session.first != leaving; }))
    heard_.erase(port);
}

void TestImServer::SetSessionGuard(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessionGuard_ = on;
}

// The permission is used up by the account's next accepted login, whether or not the session guard
// had to be lifted for it.
void TestImServer::AllowRegistration(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  registrable_.insert(account);
}

void TestImServer::SetKnownAccount(std::function<bool(const std::string&)> known) {
  std::lock_guard<std::mutex> lock(mutex_);
  knownAccount_ = std::move(known);
}

void TestImServer::SetSessionSilence(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessionSilenceMs_ = ms;
}

// While off, probes, keep-alives and logins are neither answered nor counted as session traffic;
// automatic acknowledgements and the text callback still work.
void TestImServer::SetSessionSide(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessionSide_ = on;
}

// kAccept still requires a valid key, complete parameters and a known account; kNone sends
// nothing, and any other value refuses with "f".
void TestImServer::SetLoginAnswer(PeerImLoginAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginAnswer_ = answer;
}

// Stops acknowledgements and session answers. Datagrams are still recorded, logouts and push
// acknowledgements still take effect, and pushes still go out.
void TestImServer::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = silent;
}

std::vector<PeerImLogin> TestImServer::Logins() {
  std::lock_guard<std::mutex> lock(mutex_);
  return logins_;
}

// Probes, keep-alives, reports and logouts are counted from the records, so they need recording on
// and restart after ClearRecords. Logins come from their own counter, which neither affects and
// which leaves out resends. ReceivedTexts locks mutex_ itself, so the lock is taken after it.
PeerImSessionCounts TestImServer::SessionCounts() {
  PeerImSessionCounts counts;
  for (const auto& t : ReceivedTexts()) {
    if (t == "o") ++counts.probes;
    else if (t == "a") ++counts.keepAlives;
    else if (t.size() > 1 && t[0] == 'r' && t[1] >= '0' && t[1] <= '9') ++counts.reports;
    else if (t.size() > 1 && t[0] == 'R' && t[1] >= '0' && t[1] <= '9') ++counts.logouts;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  counts.logins = static_cast<int>(loginCount_);
  return counts;
}

void TestImServer::Deliver(const Pending& p) {
  if (p.fromClient)
    HandleFromClient(p.frame, p.port, p.loopback);
  else
    Transmit(p.frame, p.port);
}

// One round waits for input or the next due time, moves waiting datagrams into the queue, adds due
// resends, then delivers everything that is due.
void TestImServer::Run() {
  // Larger than any UDP payload, so no datagram is cut short.
  std::vector<char> buf(65536);
  while (running_) {
    int timeout = 50;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      int64_t now = NowMs();
      if (!pending_.empty()) timeout = static_cast<int>(std::max<int64_t>(0, pending_.front().dueMs - now));
      for (const auto& h : held_) timeout = static_cast<int>(std::min<int64_t>(timeout, std::max<int64_t>(0, h.dueMs - now)));
      // The 50 ms cap bounds how late a resend can start. With the front of the queue due in 120
      // ms and a held datagram due in 30, poll waits 30.
      timeout = std::min(timeout, 50);
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
      // Reading resets the eventfd counter; left set, it would make each later poll return at
      // once.
      uint64_t v;
      (void)!read(wakeFd_, &v, sizeof v);
    }
    if (fds[0].revents & POLLIN) {
      for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Fails once the socket is empty. A datagram of zero bytes gives n == 0 and is still
        // routed, to be counted as bad.
        if (n < 0) break;
        int port = ntohs(from.sin_port);
        bool loopback = from.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        // The latest local sender becomes the target for port 0; other hosts do not change it.
        if (loopback) SetClientPort(port);
        Route(true, std::string(buf.data(), static_cast<size_t>(n)), port, loopback);
      }
    }
    ResendDue();
    for (;;) {
      // Taken one at a time with the lock released during delivery, as handling a datagram queues
      // answers through Route. Answers already due go out in this same loop.
      Pending p;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        int64_t now = NowMs();
        // A held datagram that nothing overtook goes out on its own.
        for (auto it = held_.begin(); it != held_.end();) {
          if (it->dueMs <= now) {
            Schedule({now, it->fromClient, it->frame, it->port, it->loopback});
            it = held_.erase(it);
          } else {
            ++it;
          }
        }
        if (pending_.empty() || pending_.front().dueMs > now) break;
        p = std::move(pending_.front());
        pending_.pop_front();
        // Raised under the same lock as the removal, so Undelivered does not report zero while
        // this datagram is still being handled.
        ++delivering_;
      }
      Deliver(p);
      std::lock_guard<std::mutex> lock(mutex_);
      --delivering_;
      changed_.notify_all();
    }
  }
}

std::vector<PeerImDatagram> TestImServer::Datagrams() {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

size_t TestImServer::RecordCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

size_t TestImServer::FromClientCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return fromClient_;
}

// Counts queued, held and in-progress datagrams. Data still in the socket buffer and pushes
// waiting for an acknowledgement are not included.
size_t TestImServer::Undelivered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size() + held_.size() + static_cast<size_t>(delivering_);
}

// Texts in the order they were handled. A datagram doubled by a rule appears twice, because each
// delivered copy is recorded.
std::vector<std::string> TestImServer::ReceivedTexts() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& d : records_)
    if (d.fromClient && d.valid && !d.dropped) texts.push_back(d.text);
  return texts;
}

// The predicate works on a copy of the texts with mutex_ released, so it may call the server.
int TestImServer::CountReceived(const std::function<bool(const std::string&)>& pred) {
  int n = 0;
  for (const auto& t : ReceivedTexts())
    if (pred(t)) ++n;
  return n;
}

// Stored logins, the login count and the bad-datagram and resend counters are kept.
void TestImServer::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  fromClient_ = 0;
}

// Tests the predicate at least once, even with a timeout of 0, and without mutex_ held, so it can
// call the locking getters.
bool TestImServer::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    // The short wait covers a change that is notified between the test and this line, and state
    // that changes without a notification; a missed signal costs about 5 ms.
    changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}
