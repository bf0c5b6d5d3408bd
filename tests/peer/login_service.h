// The login side of the test peer: the three account requests of the login
// server, the user-info login and the QR-scan poll. It checks what the client
// signs (transaction ids, the signed verification code, the token headers)
// with its own OpenSSL code and answers with the accounts a test seeds. Every
// server kind of the login reply points back at the peer, on the listener
// the request came in on (HTTPS for a TLS client), the voice-call service's
// "/call/request.do" included (the group server: group_service.h).
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_peer.h"

// One account the service knows, with what its login replies carry.
struct TPeerAccount {
  std::string userId = "10001";
  std::string account = "10001@vorda.test";
  std::string phone = "13800138000";
  std::string nationCode = "86";
  std::string verifyCode = "123456";
  std::string ticket;     // accepted by regticket.do when not empty
  std::string ucUserId;   // the QR login id; accountinfo.do finds the account by it
  std::string deviceId = "device-1";
  std::string regToken = "reg-token";        // "token2" of the account reply, and of a confirmed QR scan
  std::string accountToken = "account-token";  // "token" of the account reply
  std::string accessToken = "access-token";    // "token" of the login reply
  std::string name = "Tester";
  std::string icon = "http://127.0.0.1/icon.png";
  std::string bigIcon = "http://127.0.0.1/big.png";
  std::string summary = "hello";
  int userVersion = 7;
  int champFlag = 1;
  std::string legalizeTag = "tag";
  int unJoinGroup = 0;
  int crownType = 2;
  int authType = 3;
  int allowRecommend = 0;
  int userType = 1;
  int firstReg = 0;
  int friendVersion = 5;
  std::string redUrl = "http://127.0.0.1/red";
  std::string storageIp = "127.0.0.1";
  int storagePort = 23000;
  std::string upServer;     // default: the peer's own address
  std::string downServer;   // default: the peer's own base URL
  std::string proxyServer;  // default: 127.0.0.1:3294
  std::vector<std::pair<std::string, std::string>> extraServers;  // listed after the standard kinds
};

class TPeerLoginService {
 public:
  // New groups: each gets a group account "<n>@group.vorda.test" served by
  // the peer's group server, on the port of the scheme the request came by.
  // ScriptNext scripts refusals and bad answers.
  static constexpr const char* kCreateGroupPath = "/navigation/user/creategroup.do";

  // The server kinds the login reply lists, each pointing at the peer.
  static const std::vector<std::string>& ServerKinds();

  // Registers the handlers on the peer (which must have started).
  explicit TPeerLoginService(TestPeer& peer);

  void AddAccount(TPeerAccount account);
  // Fills in the account's profile as it stands now (name, pictures,
  // summary, user version) before each login reply; without it the reply
  // carries the profile the account was added with.
  void SetProfileOf(std::function<void(TPeerAccount& account)> profileOf);
  // Issues the token of each user-info login reply (the one every later
  // request carries), and learns of the sign-in; without it the reply
  // carries the account's own accessToken.
  void SetTokenIssuer(std::function<std::string(const TPeerAccount& account)> issue);
  // Hands a new group's account to the caller of the request: false when
  // the account is held already (a group kept from an earlier run), so a
  // new group never takes it. Without it every one is free.
  using GroupAccountTaker = std::function<bool(const std::string& groupAccount, const TPeerRequest& request)>;
  void SetGroupAccountTaker(GroupAccountTaker take);
  // The next request of the path is answered with this body (for example a
  // refusal such as {"code":-8}) instead of the service's own answer.
  void ScriptNext(const std::string& path, std::string body);

  // QR poll: the first `notYetPolls` polls after this call hold `holdMs` and
  // answer code 0 ("not yet"); later ones confirm the first account that has
  // a QR id, with that id encrypted and its registration token. Without
  // `confirm` every poll holds and answers "not yet".
  void SetQRScript(int notYetPolls, int holdMs, bool confirm = true);
  // QR polls received since SetQRScript (scripted ones included).
  int QRPolls() const;

  // ---- QR polls as the program sends them ----
  // The "auid" and "device" of one poll, as sent.
  struct QRPollQuery {
    std::string auid;
    std::string device;
  };
  // The signature of the code the service texts, as its reply carries it
  // (the client's local check signs the same way).
  static std::string SignCheckCode(const std::string& code);
  // Every poll's query since SetQRScript, oldest first.
  std::vector<QRPollQuery> QRPollQueries() const;
  // Each QR id is confirmed once confirmAfterMs have passed since its first
  // poll (earlier polls hold holdMs and answer "not yet"), as a phone would
  // scan the code shown; replaces the count of SetQRScript.
  void SetQRConfirmAfter(int confirmAfterMs, int holdMs);
  // ---- end of QR polls as the program sends them ----

  // ---- QR poll of one code ----
  // Polls of this "auid" (as sent) are confirmed at once, as a phone that
  // scanned the code shown; polls of any other id hold holdMs and answer
  // "not yet". Replaces the scripts above.
  void ConfirmQRAuid(const std::string& auid, int holdMs);
  // ---- end of QR poll of one code ----

  // A phone scanning the code shown now as the account with this QR id: the
  // newest code (by its first poll) that is still being polled (within
  // kQRShownMs) and that no scan took yet. The next poll of that code is
  // confirmed as the account, once; no other code's poll is. With no code
  // shown, the scan goes to the first one shown within kQRScanLapseMs, and
  // lapses after that (a later scan replaces it). Polls not confirmed so
  // hold holdMs and answer "not yet" (SetQRScript with confirm false).
  // Returns kCodeShown when a code shown took the scan, kWaiting when it
  // waits for one, kNoAccount (nothing changes) when no account has the id.
  enum class QRScan { kNoAccount, kCodeShown, kWaiting };
  static constexpr int64_t kQRShownMs = 5000;
  static constexpr int64_t kQRScanLapseMs = 30000;
  QRScan ScanQR(const std::string& ucUserId);

  // Checks that failed (a bad signature, token or transaction id), in order.
  std::vector<std::string> Failures() const;

  // Test-deployment helpers, as the client computes them.
  // The digest of a kind (EVP_md5(), EVP_sha256(), ...) in lower-case hex.
  static std::string DigestHex(const std::string& text, const EVP_MD* kind);
  static std::string Md5Hex(const std::string& text);
  static std::string SignVerifyCode(const std::string& code);
  // The request signature of a text with the transaction salt, as messages
  // carry it in "finger" (every second hex digit, "0" as "A", "9" as "B").
  static std::string SignText(const std::string& text);
  // True when a "transid" carries the check prefix of its rest.
  static bool ValidTransId(const std::string& transid);
  // A "transid" of the rest with its check prefix.
  static std::string MakeTransId(const std::string& rest);
  // The "VD-IM-TOKEN" of a user-info login made from the account token.
  static std::string LoginToken(const std::string& accountToken);
  static std::string EncryptText(const std::string& text);

 private:
  TPeerReply Handle(const std::string& path, const TPeerRequest& request);
  TPeerReply AccountReply(const TPeerAccount& account, const TPeerRequest& request);
  TPeerReply LoginReply(const TPeerAccount& account, const TPeerRequest& request);
  TPeerReply QRPoll(const TPeerRequest& request);
  // "127.0.0.1:<port>" of the listener the request came in on.
  std::string SelfAddress(const TPeerRequest& request) const;
  void Fail(const std::string& what);
  // The scripted answer of the path, used once (under the lock).
  std::optional<TPeerReply> TakeScript(const std::string& path);
  TPeerReply CreateGroup(const TPeerRequest& request);
  int groupsCreated_ = 0;
  GroupAccountTaker takeGroupAccount_;

  TestPeer& peer_;
  mutable std::mutex mutex_;
  std::vector<TPeerAccount> accounts_;
  std::function<void(TPeerAccount&)> profileOf_;
  std::function<std::string(const TPeerAccount&)> issueToken_;
  std::map<std::string, std::string> scripted_;
  int qrNotYet_ = 1;
  int qrHoldMs_ = 1000;
  bool qrConfirm_ = true;
  int qrPolls_ = 0;
  std::vector<std::string> failures_;
  std::vector<QRPollQuery> qrQueries_;
  int qrConfirmAfterMs_ = -1;                  // below 0: confirm by count
  std::map<std::string, int64_t> qrFirstPoll_;  // auid -> steady ms of its first poll
  std::string qrConfirmedDevice_;              // device of the last confirmed poll
  std::optional<std::string> qrConfirmAuid_;   // the one id confirmed, when set
  // The codes polled within kQRShownMs, by "auid": the order of their first
  // poll, their last poll on the peer's clock, and the QR id of the account
  // a scan confirms them as (empty: none yet).
  struct QRCode {
    uint64_t order = 0;
    int64_t lastPoll = 0;
    std::string scannedAs;
    bool confirmed = false;
  };
  std::map<std::string, QRCode> qrCodes_;
  uint64_t qrCodeOrder_ = 0;
  // A scan that found no code shown, and when it came.
  struct QRPendingScan {
    std::string ucUserId;
    int64_t at = 0;
  };
  std::optional<QRPendingScan> qrPendingScan_;
  // Under the lock: forgets the codes no longer polled; hands a pending
  // scan to the code shown now, if any (one that lapsed is dropped).
  void ForgetQRCodes(int64_t now);
  void SettleQRScan(int64_t now);
};
