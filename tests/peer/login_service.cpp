/*
 * Answers the client's account requests from accounts kept in memory: ticket, phone and QR
 * sign-in, account info, login and group creation. Sign-in replies hand out tokens, and later
 * requests must carry a salted MD5 of them, which Handle computes again and compares. A QR poll
 * first settles which code is confirmed, then returns the encrypted user id and remembers the
 * polling device for the account-info check. Scripted bodies can replace a reply once, and broken
 * client rules are collected as failures. One mutex guards this state; the private helpers do not
 * lock, so their callers must hold it.
 */
#include "login_service.h"
#include "peer_limits.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "login_side.h"
#include "peer_json.h"

namespace {

// The test deployment's values, as the client's test build has them.
constexpr char kTransactionSalt[] = "73051948206617395028461730592846";
constexpr char kCheckPrefixSalt[] = "40718263905172648301957264813057";
constexpr char kVerifyCodeSalt[] = "61937508249130576402813957462018";
constexpr char kAccountInfoSalt[] = "58204719365028174639201857364092";
constexpr char kLoginTokenSalt[] = "70315928460172839456102938475610";
// EncryptText steps the state before taking each key byte, so the seed itself yields none. The
// arithmetic relies on uint64_t wrapping modulo 2^64.
constexpr uint64_t kStringKeySeed = 0x5e3a91c4d7026b8fULL;
constexpr uint64_t kStringKeyMultiplier = 6364136223846793005ULL;
constexpr uint64_t kStringKeyIncrement = 1442695040888963407ULL;

}  // namespace

// LoginReply lists these kinds in this order, each with the peer's own address, ahead of an
// account's extra servers.
const std::vector<std::string>& TPeerLoginService::ServerKinds() {
  static const std::vector<std::string> kinds = {"LOGIN",      "USERSERVER", "IMSERVER",  "GROUPSERVER",
                                                 "PUBSERVER", "UPSERVER",   "DOWNSERVER", "voice_call",
                                                 "REDSERVER", "FRIENDSERVER", "SPEECHSERVER", "WEBSERVER"};
  return kinds;
}

// EVP_Digest sets the length, so the result has two lowercase digits per byte, high half first: 32
// digits for MD5.
std::string TPeerLoginService::DigestHex(const std::string& text, const EVP_MD* kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, kind, nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string TPeerLoginService::Md5Hex(const std::string& text) { return DigestHex(text, EVP_md5()); }

namespace {

// Every second hex digit of a digest, "0" written "A" and "9" written "B".
std::string SampleDigest(const std::string& digest) {
  std::string sign;
  // Only even positions are read, so "9c04" gives "BA". The capitals cannot be confused with the
  // lowercase hex digits a and b.
  for (size_t i = 0; i < digest.size(); i += 2) sign += digest[i] == '0' ? 'A' : digest[i] == '9' ? 'B' : digest[i];
  return sign;
}

// A nation code as typed ("+86") and as stored ("86") name the same country.
std::string WithoutPlus(const std::string& code) { return code.rfind('+', 0) == 0 ? code.substr(1) : code; }

}  // namespace

// The client sends this signature in place of the typed code; Handle signs the account's code the
// same way and compares the two.
std::string TPeerLoginService::SignVerifyCode(const std::string& code) {
  return SampleDigest(Md5Hex(code + kVerifyCodeSalt));
}

std::string TPeerLoginService::SignText(const std::string& text) {
  return SampleDigest(Md5Hex(text + kTransactionSalt));
}

// At least one character must follow the two-digit prefix. Only the prefix is checked, so a
// transid used twice still passes.
bool TPeerLoginService::ValidTransId(const std::string& transid) {
  return transid.size() >= 3 && transid.substr(0, 2) == MakeTransId(transid.substr(2)).substr(0, 2);
}

// The prefix is the first byte, in hex, of the MD5 of the rest plus the salt, which lets the
// receiver recompute it from the transid alone.
std::string TPeerLoginService::MakeTransId(const std::string& rest) {
  return Md5Hex(rest + kTransactionSalt).substr(0, 2) + rest;
}

// AccountReply hands out the account token as "token"; the login request must then carry this
// digest of it in its VD-IM-TOKEN header.
std::string TPeerLoginService::LoginToken(const std::string& accountToken) {
  return Md5Hex(accountToken + kLoginTokenSalt);
}

// Pads the text, encrypts it with AES-128 in ECB mode under a generated fixed key, encodes it as
// base64 and puts two check digits in front. Nothing random goes in, so equal texts give equal
// results.
std::string TPeerLoginService::EncryptText(const std::string& text) {
  unsigned char key[16];
  uint64_t state = kStringKeySeed;
  for (unsigned char& byte : key) {
    state = state * kStringKeyMultiplier + kStringKeyIncrement;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<unsigned char>(state >> 56);
  }
  std::string data = text;
  // PKCS#7 padding: 5 bytes of text get 11 bytes of value 11, and a text of exactly 16 bytes gets
  // a whole extra block of 16s, so the padding can always be recognised.
  const size_t pad = 16 - text.size() % 16;
  data.append(pad, static_cast<char>(pad));
  std::string cipher(data.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int written = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
  // The data is already padded to whole blocks. With OpenSSL's padding off, the single update
  // writes all of the cipher text and no final call is needed.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&cipher[0]), &written,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  EVP_CIPHER_CTX_free(ctx);
  // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 16 cipher bytes need 24
  // characters plus 1. The returned length leaves the NUL out, and the resize cuts it off.
  std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&base64[0]),
                                reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()));
  base64.resize(static_cast<size_t>(n));
  // The check digits cover the base64 text, not the plain text, so a reader can check them before
  // decrypting.
  return Md5Hex(base64 + kCheckPrefixSalt).substr(0, 2) + base64;
}

TPeerLoginService::TPeerLoginService(TestPeer& peer) : peer_(peer) {
  for (const char* path : {"/navigation/user/regticket.do", "/navigation/user/register.do",
                           "/navigation/user/accountinfo.do", "/userinfo/user/login.do",
                           "/navigation/qrcode/getuserinfo.do"}) {
    // Each handler keeps its own copy of the path, since Handle chooses the checks by it. The
    // handlers also hold `this`, so the service must outlive their use by the peer.
    const std::string route = path;
    peer_.SetHandler(route, [this, route](const TPeerRequest& request) { return Handle(route, request); });
  }
  peer_.SetHandler(kCreateGroupPath, [this](const TPeerRequest& request) { return CreateGroup(request); });
  // The voice-call service takes every command (the peer records the bodies).
  peer_.SetReply("/call/request.do", PeerCodeReply(1, "OK"));
}

// Order matters: Handle answers for the first account that matches, and a QR confirmation without
// a scan takes the first one with a ucUserId.
void TPeerLoginService::AddAccount(TPeerAccount account) {
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_.push_back(std::move(account));
}

// Handle calls this with mutex_ held, on a copy of the account and before the token issuer. It
// must not call back into this service, or it would deadlock.
void TPeerLoginService::SetProfileOf(std::function<void(TPeerAccount& account)> profileOf) {
  std::lock_guard<std::mutex> lock(mutex_);
  profileOf_ = std::move(profileOf);
}

// The issued token replaces accessToken in that one login reply only; the stored account keeps its
// own. It too runs with mutex_ held.
void TPeerLoginService::SetTokenIssuer(std::function<std::string(const TPeerAccount& account)> issue) {
  std::lock_guard<std::mutex> lock(mutex_);
  issueToken_ = std::move(issue);
}

// The taker returns false for a group account that is already in use, and CreateGroup then offers
// it the next number. It runs with mutex_ held.
void TPeerLoginService::SetGroupAccountTaker(GroupAccountTaker take) {
  std::lock_guard<std::mutex> lock(mutex_);
  takeGroupAccount_ = std::move(take);
}

// One body is kept per path: setting another before the first is used replaces it.
void TPeerLoginService::ScriptNext(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_[path] = std::move(body);
}

// With notYetPolls at 2, polls 1 and 2 are held and the third confirms. The timed and single-code
// modes are cleared here because QRPoll lets them override this count.
void TPeerLoginService::SetQRScript(int notYetPolls, int holdMs, bool confirm) {
  std::lock_guard<std::mutex> lock(mutex_);
  qrNotYet_ = notYetPolls;
  qrHoldMs_ = holdMs;
  qrConfirm_ = confirm;
  qrPolls_ = 0;
  qrQueries_.clear();
  qrConfirmAfterMs_ = -1;
  qrConfirmAuid_.reset();
}

int TPeerLoginService::QRPolls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return qrPolls_;
}

std::vector<std::string> TPeerLoginService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

// Only records the failure; whether the request is also refused is up to the caller. Needs mutex_
// held.
void TPeerLoginService::Fail(const std::string& what) { PeerKeepRecord(failures_, what); }

TPeerReply TPeerLoginService::Handle(const std::string& path, const TPeerRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool qrPoll = path == "/navigation/qrcode/getuserinfo.do";
  // Counted before the script is looked up, so polls answered by a scripted body count too.
  if (qrPoll) ++qrPolls_;
  // A script skips every check below, so such a request records no failure.
  if (std::optional<TPeerReply> scripted = TakeScript(path)) return *scripted;
  if (qrPoll) return QRPoll(request);
  const Json::Value body = ParsePeerJson(request.body);
  const std::string transid = body["transid"].asString();
  // A bad transid or bad client items are recorded but the request is still answered, unlike a
  // wrong signature or token, which also gets a negative code.
  if (!ValidTransId(transid)) Fail(path + ": bad transid " + transid);
  const bool accountRequest = path.rfind("/navigation/", 0) == 0;
  if (accountRequest && (body["system"].asString() != "WINDOWS" || body["libver"].asString() != "202")) {
    Fail(path + ": bad client items");
  }
  const std::string token = PeerHeader(request, "VD-IM-TOKEN");

  for (const TPeerAccount& account : accounts_) {
    if (path == "/navigation/user/regticket.do") {
      // Json gives "" for an absent item, so without the empty check a request lacking a ticket
      // would match an account that has none.
      if (account.ticket.empty() || body["ticket"].asString() != account.ticket) continue;
      if (body["deviceid"].asString() != account.deviceId) Fail(path + ": device id");
      return AccountReply(account, request);
    }
    if (path == "/navigation/user/register.do") {
      if (body["mobile"].asString() != account.phone ||
          WithoutPlus(body["nationcode"].asString()) != WithoutPlus(account.nationCode))
        continue;
      if (body["verifycode"].asString() != SignVerifyCode(account.verifyCode)) {
        Fail(path + ": verification code signature");
        return PeerCodeReply(-8, "wrong verification code");
      }
      return AccountReply(account, request);
    }
    if (path == "/navigation/user/accountinfo.do") {
      if (account.ucUserId.empty() || body["ucuserid"].asString() != account.ucUserId) continue;
      // After a QR confirmation the client signs with the device that polled, which need not be
      // the account's configured one.
      const std::string device = qrConfirmedDevice_.empty() ? account.deviceId : qrConfirmedDevice_;
      if (token != Md5Hex(account.regToken + kAccountInfoSalt + device)) {
        Fail(path + ": account-info token");
        return PeerCodeReply(-12, "bad token");
      }
      return AccountReply(account, request);
    }
    if (path == "/userinfo/user/login.do") {
      if (body["userid"].asString() != account.userId || body["account"].asString() != account.account) continue;
      if (token != LoginToken(account.accountToken)) {
        Fail(path + ": login token");
        return PeerCodeReply(-12, "bad token");
      }
      // The hooks change a copy, so neither a looked-up profile nor an issued token stays in
      // accounts_.
      TPeerAccount current = account;
      if (profileOf_) profileOf_(current);
      if (issueToken_) current.accessToken = issueToken_(current);
      return LoginReply(current, request);
    }
  }
  return PeerCodeReply(0, "unknown account");
}

// Removes the body as it hands it out, so the next request to the path is answered normally again.
// Needs mutex_ held.
std::optional<TPeerReply> TPeerLoginService::TakeScript(const std::string& path) {
  auto scripted = scripted_.find(path);
  if (scripted == scripted_.end()) return std::nullopt;
  TPeerReply reply;
  reply.body = std::move(scripted->second);
  scripted_.erase(scripted);
  return reply;
}

TPeerReply TPeerLoginService::CreateGroup(const TPeerRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Json::Value body = ParsePeerJson(request.body);
  if (!ValidTransId(body["transid"].asString())) Fail(std::string(kCreateGroupPath) + ": bad transid");
  if (body["account"].asString().empty()) Fail(std::string(kCreateGroupPath) + ": no account");
  // Here the script comes after the checks, so failures are recorded even for a scripted reply,
  // but no group number is used up.
  if (std::optional<TPeerReply> scripted = TakeScript(kCreateGroupPath)) return *scripted;
  // The count starts over with each run: ids of groups kept from earlier
  // runs are passed over, or a new group would take a kept one's place.
  int n = 900 + ++groupsCreated_;
  const auto account = [](int number) { return std::to_string(number) + "@group.vorda.test"; };
  while (takeGroupAccount_ && !takeGroupAccount_(account(n), request)) n = 900 + ++groupsCreated_;
  const int port = request.scheme == "https" ? peer_.HttpsPort() : peer_.HttpPort();
  Json::Value result;
  result["groupid"] = std::to_string(n);
  result["groupaccount"] = account(n);
  result["groupserver"] = "127.0.0.1:" + std::to_string(port);
  return PeerResultReply(result);
}

TPeerReply TPeerLoginService::AccountReply(const TPeerAccount& account, const TPeerRequest& request) {
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
  result["userid"] = account.userId;
  result["ucuserid"] = account.ucUserId;
  result["account"] = account.account;
  result["server"] = SelfAddress(request);
  result["token"] = account.accountToken;
  result["token2"] = account.regToken;
  Json::Value domain;
  // An account without '@' makes find return npos, and npos + 1 wraps to 0, so the whole name
  // becomes the domain.
  domain["domain"] = account.account.substr(account.account.find('@') + 1);
  domain["address"] = "127.0.0.1";
  result["domainlist"].append(domain);
  return PeerJsonReply(value);
}

TPeerReply TPeerLoginService::LoginReply(const TPeerAccount& account, const TPeerRequest& request) {
  const std::string self = SelfAddress(request);
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
  result["token"] = account.accessToken;
  result["name"] = account.name;
  result["icon"] = account.icon;
  result["bigicon"] = account.bigIcon;
  result["summary"] = account.summary;
  result["storageip"] = account.storageIp;
  result["storageport"] = account.storagePort;
  result["upserver"] = account.upServer.empty() ? self : account.upServer;
  result["downserver"] =
      !account.downServer.empty() ? account.downServer : request.scheme == "https" ? peer_.HttpsBase() : peer_.HttpBase();
  result["proxyserver"] = account.proxyServer.empty() ? "127.0.0.1:3294" : account.proxyServer;
  result["legalizetag"] = account.legalizeTag;
  result["firstreg"] = account.firstReg;
  result["userversion"] = account.userVersion;
  result["friendversion"] = account.friendVersion;
  result["usertype"] = account.userType;
  result["champflag"] = account.champFlag;
  result["unjoingroup"] = account.unJoinGroup;
  result["crowntype"] = account.crownType;
  result["authtype"] = account.authType;
  result["allowrecommand"] = account.allowRecommend;
  result["redurl"] = account.redUrl;
  std::vector<std::pair<std::string, std::string>> servers;
  for (const std::string& kind : ServerKinds()) servers.emplace_back(kind, self);
  // Extras are appended, not merged: one named like a built-in kind becomes a second entry after
  // it.
  servers.insert(servers.end(), account.extraServers.begin(), account.extraServers.end());
  for (const auto& entry : servers) {
    Json::Value server;
    server["name"] = entry.first;
    server["addr"] = entry.second;
    result["servers"].append(server);
  }
  return PeerJsonReply(value);
}

// The modes are tried in rising priority: the poll count, then the time since the code's first
// poll, then the single confirmed code, and last a scan, which overrides them all.
TPeerReply TPeerLoginService::QRPoll(const TPeerRequest& request) {
  std::map<std::string, std::string> query = TPeerLoginSide::RawQuery(request.target);
  qrQueries_.push_back({query["auid"], query["device"]});
  bool notYet = qrPolls_ <= qrNotYet_ || !qrConfirm_;
  if (qrConfirmAfterMs_ >= 0) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // emplace keeps the time of the code's first poll. With a limit of 3000 ms, a poll 2000 ms
    // after the first is held and one 3000 ms after it confirms.
    const int64_t first = qrFirstPoll_.emplace(query["auid"], now).first->second;
    notYet = now - first < qrConfirmAfterMs_;
  }
  if (qrConfirmAuid_) notYet = query["auid"] != *qrConfirmAuid_;
  const int64_t now = PeerNowMs();
  // Codes no longer polled go first, so they neither fill the table nor receive a scan.
  ForgetQRCodes(now);
  // A caller polling ever new codes keeps a bounded number: the one polled
  // least recently goes first.
  constexpr size_t kKeptQRCodes = 64;
  if (!qrCodes_.count(query["auid"]) && qrCodes_.size() >= kKeptQRCodes) {
    qrCodes_.erase(std::min_element(qrCodes_.begin(), qrCodes_.end(), [](const auto& a, const auto& b) {
      return a.second.lastPoll < b.second.lastPoll;
    }));
  }
  // A code already known keeps its entry and its order; only its last poll time is renewed.
  auto [code, added] = qrCodes_.try_emplace(query["auid"]);
  if (added) code->second.order = ++qrCodeOrder_;
  code->second.lastPoll = now;
  SettleQRScan(now);  // a scan waiting for a code shown takes this one
  std::optional<std::string> scanAs;
  // Taking the scan out of the entry lets it confirm one poll only; later polls of the code follow
  // the modes again.
  if (!code->second.scannedAs.empty()) scanAs = std::exchange(code->second.scannedAs, std::string());
  if (scanAs) notYet = false;
  if (notYet) {
    TPeerReply reply = PeerCodeReply(0, "not yet");
    // The wait is passed on in the reply instead of slept here, where it would hold mutex_ and
    // block other requests.
    reply.delayMs = qrHoldMs_;
    return reply;
  }
  for (const TPeerAccount& account : accounts_) {
    // With a scan only the scanning account may confirm; otherwise the first account with a
    // ucUserId does.
    if (account.ucUserId.empty() || (scanAs && account.ucUserId != *scanAs)) continue;
    Json::Value value;
    value["code"] = 1;
    value["result"]["content"] = EncryptText(account.ucUserId);
    value["result"]["token"] = account.regToken;
    // Handle needs this device to check the account-info request that follows.
    qrConfirmedDevice_ = query["device"];
    code->second.confirmed = true;
    return PeerJsonReply(value);
  }
  return PeerCodeReply(0, "no account to confirm");
}

// ---- QR polls as the program sends them ----
std::string TPeerLoginService::SignCheckCode(const std::string& code) {
  static const char kCheckCodeSalt[] = "28460193757102846593017462850193";
  return SampleDigest(Md5Hex(code + kCheckCodeSalt));
}

std::vector<TPeerLoginService::QRPollQuery> TPeerLoginService::QRPollQueries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return qrQueries_;
}

void TPeerLoginService::SetQRConfirmAfter(int confirmAfterMs, int holdMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each code's time runs from its first poll after this call. 0 confirms at once, and a negative
  // value leaves the decision to the poll count.
  qrConfirmAfterMs_ = confirmAfterMs;
  qrHoldMs_ = holdMs;
  qrConfirm_ = true;
  qrFirstPoll_.clear();
  qrConfirmAuid_.reset();
}

// A TLS client is never pointed at the plain listener, nor the reverse.
std::string TPeerLoginService::SelfAddress(const TPeerRequest& request) const {
  return "127.0.0.1:" + std::to_string(request.scheme == "https" ? peer_.HttpsPort() : peer_.HttpPort());
}
// ---- end of QR polls as the program sends them ----

TPeerLoginService::QRScan TPeerLoginService::ScanQR(const std::string& ucUserId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ucUserId.empty() || std::none_of(accounts_.begin(), accounts_.end(),
                                       [&](const TPeerAccount& a) { return a.ucUserId == ucUserId; }))
    return QRScan::kNoAccount;
  const int64_t now = PeerNowMs();
  ForgetQRCodes(now);
  // A new scan replaces one still waiting.
  qrPendingScan_ = QRPendingScan{ucUserId, now};
  SettleQRScan(now);
  // SettleQRScan clears the pending scan when a code takes it, so one still set means no code was
  // free.
  return qrPendingScan_ ? QRScan::kWaiting : QRScan::kCodeShown;
}

void TPeerLoginService::ForgetQRCodes(int64_t now) {
  for (auto it = qrCodes_.begin(); it != qrCodes_.end();)
    it = now - it->second.lastPoll > kQRShownMs ? qrCodes_.erase(it) : std::next(it);
}

// Called on both a scan and a poll, so it does not matter which comes first. Needs mutex_ held.
void TPeerLoginService::SettleQRScan(int64_t now) {
  if (!qrPendingScan_) return;
  if (now - qrPendingScan_->at > kQRScanLapseMs) {
    qrPendingScan_.reset();
    return;
  }
  QRCode* shown = nullptr;
  // Picks the code that appeared last, passing over those already confirmed or already holding a
  // scan.
  for (auto& [auid, code] : qrCodes_)
    if (!code.confirmed && code.scannedAs.empty() && (!shown || code.order > shown->order)) shown = &code;
  if (!shown) return;
  shown->scannedAs = std::move(qrPendingScan_->ucUserId);
  qrPendingScan_.reset();
}

// ---- QR poll of one code ----
void TPeerLoginService::ConfirmQRAuid(const std::string& auid, int holdMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Confirms polls of this code at once and holds those of other codes, unless a scan reaches
  // them, until SetQRScript or SetQRConfirmAfter clears it.
  qrConfirmAuid_ = auid;
  qrHoldMs_ = holdMs;
  qrConfirm_ = true;
  qrConfirmAfterMs_ = -1;
}
// ---- end of QR poll of one code ----
