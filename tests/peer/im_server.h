// The test peer's IM server: a UDP endpoint on 127.0.0.1 that speaks the IM
// datagram framing and envelope, acknowledges requests, records every
// datagram in both directions, sends pushes and control letters on demand,
// and can drop, duplicate, reorder or delay datagrams by rule.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The wire framing, written independently of the library: texts of up to 10
// bytes are sent inverted; longer ones get "01", a little-endian 32-bit
// checksum (bytes 1..n-1 minus byte 0, unsigned, up to a NUL) and the
// inverted text.
std::string PeerImFrame(const std::string& text);
// The text of a frame; false when a long frame's checksum does not match or
// the frame is empty.
bool PeerImUnframe(const std::string& frame, std::string* text);
int32_t PeerImChecksum(const std::string& text);

// One IM envelope as the peer reads and writes it.
struct PeerImEnvelope {
  int kind = 1;  // 1 request, 2 response
  int status = 0;
  std::string id;
  std::string transid;
  std::string from;
  std::string to;
  std::string method = "message";
  int client = 0;
  std::string route;
  std::string recroute;
  std::string contenttype;
  std::vector<std::pair<std::string, std::string>> params;

  // Parses a JSON envelope text; false when it is not an object with a
  // "request" or "response" member, or its "response" or "client" is a
  // number out of an int's range.
  bool Parse(const std::string& text);
  // Writes the envelope in the client's item order and spacing.
  std::string ToText() const;
  std::string Param(const std::string& key) const;
};

// A chat message as the IM server relays it to its receiver: content type
// "im", from the sender, with its parameters in the service's order.
struct PeerChatPush {
  std::string from;
  std::string to;
  std::string id;
  std::string fromgroup;
  std::string fromdev = "1";
  std::string fromversion = "1";
  std::string msgtype = "msg";
  std::string content;
  std::string remark;
  std::string curtime = "2026-03-01 10:00:00";
  std::string previds;
  std::string serialid;
};

// The parameters of a chat push, in the service's order.
std::vector<std::pair<std::string, std::string>> PeerChatParams(const PeerChatPush& push);

// The parameters of a group notice as the IM server pushes it to the members
// (content type "im", "to" the group): id, fromgroup, msgtype "groupnotify",
// content, curtime.
std::vector<std::pair<std::string, std::string>> PeerGroupNotifyParams(const std::string& group, const std::string& id,
                                                                       const std::string& content,
                                                                       const std::string& curtime);
// The envelope of such a push from "server", with a fixed id and transid.
PeerImEnvelope PeerGroupNotifyEnvelope(const std::string& group, const std::string& id, const std::string& content,
                                       const std::string& curtime = "2026-03-01 10:00:00");

// The parameters of the other pushes, one builder per kind, in the order the
// service writes them.
using PeerImParams = std::vector<std::pair<std::string, std::string>>;
// A conversation's read mark (content type "im"): the serial id the peer
// has read up to, and the conversation it names.
PeerImParams PeerMaxReadedParams(const std::string& to, int64_t maxid);
// A prompt (content type "prompt").
PeerImParams PeerPromptParams(const std::string& fromdev, const std::string& content, const std::string& remark = "",
                              const std::string& curtime = "2026-03-01 10:00:00", const std::string& fromversion = "1");
// A system push (content type "sys").
struct PeerSysPush {
  std::string msgtype;
  std::string content;
  std::string remark;
  std::string reason;
  std::string regsterid;
};
PeerImParams PeerSysParams(const PeerSysPush& push);
// A call signal (content type "call"): its kind and the "msg" JSON text.
PeerImParams PeerCallParams(const std::string& msgtype, const std::string& msg);
// A friend invitation (content type "invitefriend").
PeerImParams PeerInviteFriendParams(const std::string& content);

// A datagram that crossed (or was held back at) the peer.
struct PeerImDatagram {
  bool fromClient = false;
  int port = 0;       // the client's port: source or destination
  std::string frame;  // the bytes as on the wire
  std::string text;   // the unframed text; "" when not valid
  bool valid = false;
  bool dropped = false;  // dropped by a rule
  int64_t atMs = 0;      // steady milliseconds since the server started
};

// Which datagrams a rule acts on.
enum class PeerImDirection { kIn = 1, kOut = 2, kBoth = 3 };  // In: from the client
enum class PeerImMatch { kAll, kRequests, kResponses, kLetters };
enum class PeerImAction { kDrop, kDuplicate, kDelay, kReorder };

struct PeerImRule {
  PeerImDirection direction = PeerImDirection::kBoth;
  PeerImMatch match = PeerImMatch::kAll;
  PeerImAction action = PeerImAction::kDrop;
  int everyNth = 1;  // acts on every n-th matching datagram ...
  // ... or, when above 0, on each with this chance. The draw is a hash of the
  // seed, the bytes and how often the same bytes came before, so the outcome
  // for a datagram does not depend on thread timing.
  double probability = 0.0;
  int delayMs = 0;           // for kDelay
};

// How the session side answers a login envelope ("register", "login").
enum class PeerImLoginAnswer {
  kAccept,  // "t" when the key checks out, else "f"
  kRefuse,  // "f"
  kNone,    // only the acknowledgement
};

// A login envelope as the peer checked it.
struct PeerImLogin {
  PeerImEnvelope envelope;
  std::string text;
  bool keyValid = false;      // "key" = MD5 of id + from + the login salt
  bool paramsComplete = false;  // userid, name, device, method "login", language, key
};

// The session letters the client sent, as the peer counts them.
struct PeerImSessionCounts {
  int probes = 0;     // "o"
  int logins = 0;     // login envelopes
  int keepAlives = 0; // "a"
  int reports = 0;    // "r" + device type + account
  int logouts = 0;    // "R" + device type + account
};

class TestImServer {
 public:
  TestImServer();
  ~TestImServer();
  TestImServer(const TestImServer&) = delete;
  TestImServer& operator=(const TestImServer&) = delete;

  // Binds 127.0.0.1 (on a free port unless set) and starts the server thread.
  bool Start();
  // The port the next Start binds (0: a free port, the default).
  void SetPort(int port);
  void Stop();
  int Port() const { return port_; }

  // Where pushes and letters go. Learnt from each datagram the client sends;
  // a test may set it first. Only loopback ports are ever used.
  void SetClientPort(int port);
  int ClientPort();

  // Every datagram and every login is kept for Datagrams(), Logins() and
  // the counts unless this is turned off, as a long-running service does
  // (then only the number of logins is kept).
  void SetRecording(bool on);

  // ---- sessions of several accounts ----
  // The session side learns each account's port from its accepted login (the
  // envelope's "from") and forgets it at its logout letter. A push to an
  // account goes to that port and, with resends on, is sent again until
  // acknowledged; a new login of the account drops the pushes its earlier
  // session left unacknowledged (the account's history holds them).
  // Returns the push's text, or "" when the account has no session.
  // "to" is the push's receiver as the envelope names it: the account, or
  // the group of a group message.
  std::string PushTo(const std::string& account, const std::string& from, const std::string& to,
                     const std::string& contentType, const std::vector<std::pair<std::string, std::string>>& params);
  bool Online(const std::string& account);
  // The login envelope carries nothing of the account's HTTP sign-in (its
  // key is made of the envelope's own id and sender with a salt every
  // client knows), so with the guard on, a login of an account whose session
  // lives on another port is refused, unless the account has signed in
  // over HTTP since (AllowRegistration: the next login of the account is
  // that sign-in's) or the session's port has been silent for the silence
  // limit (a client goes offline itself after 90 s without an answer, and
  // sends keep-alives well within it). A login from the session's own port
  // and a first login are accepted as before.
  void SetSessionGuard(bool on);
  void AllowRegistration(const std::string& account);
  // When set, a login of an account it does not know is refused and leaves
  // nothing behind: a made-up account with a well-made key takes no session
  // (the key is anyone's to compute). Called without the server's lock.
  void SetKnownAccount(std::function<bool(const std::string& account)> known);
  void SetSessionSilence(int ms);
  // Whether such a push, with the longest id the server gives, fits a
  // datagram that a client takes in (clients drop 8,192 bytes or more).
  static bool PushFits(const std::string& from, const std::string& to, const std::string& contentType,
                       const std::vector<std::pair<std::string, std::string>>& params);
  // ---- end of sessions of several accounts ----

  // Requests from the client are answered with a response (status 1) unless
  // this is turned off. Acknowledgements and session answers go to the port
  // the datagram came from.
  void SetAutoAck(bool on);
  // Called on the server thread with every valid text from the client, after
  // the acknowledgement; may call the Send methods.
  void SetOnText(std::function<void(const std::string& text)> onText);

  // The session side, off until turned on: "o" probes from loopback are
  // answered with "o" to their own port, login envelopes are checked and
  // answered as set here (after their acknowledgement), "a" and "r"
  // keep-alives are answered with "a" from the port of an accepted login and
  // with "f" from any other. Silent: nothing at all goes back,
  // acknowledgements included, until turned off; the test's own sends still
  // go.
  void SetSessionSide(bool on);
  void SetLoginAnswer(PeerImLoginAnswer answer);
  void SetSilent(bool silent);
  std::vector<PeerImLogin> Logins();
  PeerImSessionCounts SessionCounts();
  // The "key" a login envelope must carry.
  static std::string LoginKey(const std::string& id, const std::string& from);

  void AddRule(const PeerImRule& rule);
  void ClearRules();
  void SetSeed(uint32_t seed);

  // A push: a request with method "message", a fresh id from "server", the
  // given receiver, content type and parameters. Returns its text.
  std::string SendPush(const std::string& to, const std::string& contentType,
                       const std::vector<std::pair<std::string, std::string>>& params);
  // The same from a sender of the test's choosing.
  std::string SendPush(const std::string& from, const std::string& to, const std::string& contentType,
                       const std::vector<std::pair<std::string, std::string>>& params);
  // A chat message push; returns its text.
  std::string SendChatPush(const PeerChatPush& push);
  // A chat message as the service would relay it next: a fresh "id", the
  // next "serialid" of its conversation, and "fromgroup" = to for a group.
  PeerChatPush NextChat(const std::string& from, const std::string& to, const std::string& msgtype,
                        const std::string& content);

  // Server resends: a push (a request the peer sent) that the client has
  // not acknowledged within intervalMs is sent again, same text, until it
  // is; 0 (the default) never resends. Applies to pushes sent from now on.
  // A push to an account's session (PushTo) is sent peer_limits::kPushSends
  // times at most: then the session is taken for gone and its other pushes
  // dropped, the account is offline until it logs in again, and its
  // history holds the messages.
  void SetPushResend(int intervalMs);
  // Pushes sent with resends on that the client has not acknowledged yet.
  size_t UnackedPushes();
  // How many times the peer has sent a push again.
  size_t PushResends();
  // Datagrams from the client that were neither a valid letter nor an
  // envelope: not acknowledged, not answered, only counted.
  size_t BadDatagrams();
  // A group notice push (PeerGroupNotifyParams); returns its text.
  std::string SendGroupNotify(const std::string& group, const std::string& id, const std::string& content,
                              const std::string& curtime = "2026-03-01 10:00:00");
  void SendEnvelope(const PeerImEnvelope& envelope);
  // A text framed as on the wire (letters such as "t" and "f" included).
  void SendText(const std::string& text);
  // Raw bytes, unframed: for broken or oversized datagrams.
  void SendRaw(const std::string& bytes);

  std::vector<PeerImDatagram> Datagrams();
  size_t RecordCount();
  // Datagrams from the client taken in since Start or ClearRecords, dropped
  // ones included.
  size_t FromClientCount();
  // Datagrams routed and not yet delivered: queued, delayed, held back or
  // being delivered. 0 once everything taken in is answered and sent on.
  size_t Undelivered();
  // Valid texts that the client sent and that no rule dropped, in order.
  std::vector<std::string> ReceivedTexts();
  // How many delivered client texts satisfy pred.
  int CountReceived(const std::function<bool(const std::string&)>& pred);
  void ClearRecords();
  // Waits (real time) until pred holds over the records; false on time-out.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

 private:
  struct Pending {
    int64_t dueMs;
    bool fromClient;
    std::string frame;
    int port;  // the client's source port of a datagram from it; for one
               // to it, the port it goes to (0: the client port)
    bool loopback = true;  // a datagram from the client came from 127.0.0.1
  };

  void Run();
  void Wake();
  int64_t NowMs() const;
  // Applies the rules to one datagram and schedules its copies.
  void Route(bool fromClient, const std::string& frame, int port = 0, bool loopback = true);
  // Queues a datagram by due time, after those due no later; mutex_ held.
  void Schedule(const Pending& p);
  bool Matches(const PeerImRule& rule, bool fromClient, const std::string& text, bool valid);
  void Deliver(const Pending& p);
  void HandleFromClient(const std::string& frame, int port, bool loopback);
  // The session side's answer to one text from the client.
  void AnswerSession(const std::string& text, int port, bool loopback);
  // The session port stops being heard for when no account but `leaving`
  // has its session there (mutex_ held).
  void ForgetPort(int port, const std::string& leaving);
  void Transmit(const std::string& frame, int port);
  void Record(bool fromClient, const std::string& frame, bool dropped, int port);
  // Sends again every tracked push whose time has come.
  void ResendDue();

  // A push waiting for its acknowledgement.
  struct Unacked {
    std::string frame;
    int64_t dueMs;
    int port = 0;          // 0: the client port
    std::string account;   // the session's account of a push to one
    int sends = 1;
  };
  // Gives a push its envelope id and transid (mutex_ held).
  void NumberPush(PeerImEnvelope& e);
  // Registers a push for resending (mutex_ held).
  void Track(const std::string& id, const std::string& frame, int port, const std::string& account);

  int fd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  int wantedPort_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
  int64_t startMs_ = 0;
  int64_t startStamp_ = 0;  // wall-clock microseconds of the start

  std::mutex mutex_;
  std::condition_variable changed_;
  int clientPort_ = 0;
  bool autoAck_ = true;
  std::function<void(const std::string&)> onText_;
  std::vector<PeerImRule> rules_;
  std::vector<int> ruleCounts_;
  uint32_t seed_ = 12345;
  std::map<std::string, int> seen_;  // occurrences of each frame, per direction
  std::deque<Pending> pending_;  // ordered by due time
  std::vector<Pending> held_;    // reordered: released after the next datagram
  int delivering_ = 0;           // taken from pending_, Deliver not yet done
  size_t fromClient_ = 0;        // records from the client
  std::vector<PeerImDatagram> records_;
  int nextId_ = 1;
  PeerImLoginAnswer loginAnswer_ = PeerImLoginAnswer::kAccept;
  bool sessionSide_ = false;
  bool silent_ = false;
  std::vector<PeerImLogin> logins_;  // while recording
  std::deque<std::string> recentLogins_;  // ids of the latest logins
  size_t loginCount_ = 0;
  std::map<std::string, int> serials_;  // next serial id per conversation
  int resendMs_ = 0;
  std::map<std::string, Unacked> unacked_;  // by envelope id
  size_t resends_ = 0;
  size_t badDatagrams_ = 0;
  bool recording_ = true;
  std::map<std::string, int> sessions_;  // account -> port of its session
  bool sessionGuard_ = false;
  std::function<bool(const std::string&)> knownAccount_;
  std::set<std::string> registrable_;  // accounts signed in since their session began
  int sessionSilenceMs_ = 90000;
  std::map<int, int64_t> heard_;  // session port -> when it was last heard from
};
