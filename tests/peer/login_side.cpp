/*
 * Installs a handler or a fixed reply for each path on the test peer and answers from state that a
 * test sets. A malformed request is not refused: a bad transaction id or field goes into the
 * failure list and the normal reply still goes out, so a test has to read Failures() afterwards.
 * The check code, red packet answers, configuration bytes and failure list share one mutex between
 * the setters and the handlers. The configuration is encrypted when it is set, kept as finished
 * bytes and served unchanged.
 */
#include "login_side.h"
#include "peer_limits.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>

#include "login_service.h"
#include "peer_json.h"

namespace {

constexpr size_t kAppCfgChunk = 117;  // the most PKCS#1 v1.5 carries in a 1024-bit block

// The buffer has one byte more than the text because EVP_EncodeBlock also writes a terminating
// NUL, which the resize drops. For 128 bytes it is 4 * 43 + 1 = 173 long and 172 characters are
// returned.
std::string Base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// The "transid" member of a JSON body, checked.
bool BodyTransIdValid(const Json::Value& body) {
  // The object test must come first: JsonCpp treats looking up a member by name in an array or a
  // string as an error. A missing member reads as an empty string.
  return body.isObject() && TPeerLoginService::ValidTransId(body["transid"].asString());
}

}  // namespace

// The handlers capture this, so the object has to outlive every request the peer may still pass to
// them.
TPeerLoginSide::TPeerLoginSide(TestPeer& peer) : peer_(peer) {
  peer_.SetHandler(kCheckCodePath, [this](const TPeerRequest& request) { return CheckCode(request); });
  peer_.SetHandler(kCheckVersionPath, [this](const TPeerRequest& request) {
    if (!BodyTransIdValid(ParsePeerJson(request.body))) Fail("checkversion.do: transid");
    Json::Value result;
    result["latest"] = "1.0.0";
    return PeerResultReply(result);
  });
  peer_.SetHandler(kSetInfoPath, [this](const TPeerRequest& request) { return SetInfo(request); });
  peer_.SetHandler(kTicketPath, [this](const TPeerRequest& request) {
    if (!BodyTransIdValid(ParsePeerJson(request.body))) Fail("getticket.do: transid");
    Json::Value result;
    result["ticket"] = "T-1";
    return PeerResultReply(result);
  });
  peer_.SetHandler(kQuestionPath, [this](const TPeerRequest& request) {
    const Json::Value body = ParsePeerJson(request.body);
    if (!BodyTransIdValid(body) || !body["redUrl"].isString() || !body["language"].isString())
      Fail("randomQuestion: body");
    Json::Value result;
    result["question"] = "1 + 1 = ?";
    result["answers"].append("2");
    result["answers"].append("3");
    return PeerResultReply(result);
  });
  peer_.SetHandler(kRedOpenPath, [this](const TPeerRequest& request) { return RedOpen(request); });
  peer_.SetHandler(kCurrencyPath, [this](const TPeerRequest& request) {
    if (!TPeerLoginService::ValidTransId(RawQuery(request.target)["transid"])) Fail("querycurrency.do: transid");
    Json::Value result;
    result["count"] = 2;
    const char* const rows[][5] = {{"1", "BTC", "http://127.0.0.1/btc.png", "#f7931a", "http://127.0.0.1/btc"},
                                   {"2", "ETH", "http://127.0.0.1/eth.png", "#627eea", "http://127.0.0.1/eth"}};
    for (const auto& row : rows) {
      Json::Value param;
      param["id"] = row[0];
      param["name"] = row[1];
      param["icon"] = row[2];
      param["color"] = row[3];
      param["url"] = row[4];
      result["params"].append(param);
    }
    return PeerResultReply(result);
  });
  // A fixed reply without a handler, so nothing in the exit notice is checked.
  peer_.SetReply(kExitPath, PeerCodeReply(1, "OK"));
  peer_.SetHandler(kAppCfgPath, [this](const TPeerRequest&) { return AppCfg(); });
}

void TPeerLoginSide::SetCheckCode(std::string code) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkCode_ = std::move(code);
}

void TPeerLoginSide::SetRedAnswer(const std::string& key, const std::string& answer, const std::string& amount) {
  std::lock_guard<std::mutex> lock(mutex_);
  redAnswers_[key] = {answer, amount};
}

// The encryption runs before SetAppCfgBytes takes the lock. When it fails, the configuration
// served so far stays in place.
bool TPeerLoginSide::SetAppCfgJson(const std::string& json, const std::string& publicKeyPem) {
  std::string bytes = MakeAppCfg(json, publicKeyPem);
  if (bytes.empty()) return false;
  SetAppCfgBytes(std::move(bytes));
  return true;
}

void TPeerLoginSide::SetAppCfgBytes(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept apart from the bytes so that an empty configuration can be served as an empty body, while
  // a cleared one gives 404.
  hasAppCfg_ = true;
  appCfg_ = std::move(bytes);
}

void TPeerLoginSide::ClearAppCfg() {
  std::lock_guard<std::mutex> lock(mutex_);
  hasAppCfg_ = false;
  appCfg_.clear();
}

std::string TPeerLoginSide::AppCfgBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appCfg_;
}

std::vector<std::string> TPeerLoginSide::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

// Takes the mutex itself, and std::mutex is not recursive, so a caller must not hold it already.
void TPeerLoginSide::Fail(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  PeerKeepRecord(failures_, what);
}

std::map<std::string, std::string> TPeerLoginSide::RawQuery(const std::string& target) {
  std::map<std::string, std::string> items;
  const size_t question = target.find('?');
  if (question == std::string::npos) return items;
  const std::string query = target.substr(question + 1);
  size_t at = 0;
  // With "?a=1&b&a=2" the result is a -> "1" and b -> "": an item without "=" gets an empty value,
  // and emplace keeps the first of two equal names. The loop also runs with at equal to the size,
  // where the item is empty and is skipped.
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string item = query.substr(at, end - at);
    const size_t equals = item.find('=');
    if (!item.empty()) items.emplace(item.substr(0, equals), equals == std::string::npos ? "" : item.substr(equals + 1));
    at = end + 1;
  }
  return items;
}

// Returns an empty string when the file cannot be opened, holds no public key, or a chunk fails to
// encrypt. With a 1024-bit key, 300 bytes of JSON become chunks of 117, 117 and 66 bytes, so 384
// bytes of cipher, 512 characters of Base64, and 576 with the 64 hex digits of the digest in
// front.
std::string TPeerLoginSide::MakeAppCfg(const std::string& json, const std::string& publicKeyPem) {
  FILE* file = std::fopen(publicKeyPem.c_str(), "r");
  if (!file) return "";
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_PUBKEY(file, nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
  std::fclose(file);
  if (!key) return "";
  std::string cipher;
  for (size_t at = 0; at < json.size(); at += kAppCfgChunk) {
    const std::string chunk = json.substr(at, kAppCfgChunk);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
    std::string block(static_cast<size_t>(EVP_PKEY_get_size(key.get())), '\0');
    // Goes in as the room in the block and comes back as the bytes written, which is why the block
    // is resized afterwards.
    size_t length = block.size();
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(&block[0]), &length,
                         reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()) != 1)
      return "";
    block.resize(length);
    cipher += block;
  }
  const std::string text = Base64(cipher);
  // The digest covers the Base64 text, not the cipher bytes, so a reader can check it before
  // decoding anything.
  return TPeerLoginService::DigestHex(text, EVP_sha256()) + text;
}

// The target is read as sent: a nation code "+86" stays "+86" (a form
// decoder would make the "+" a blank).
TPeerReply TPeerLoginSide::CheckCode(const TPeerRequest& request) {
  // A copy that is not const, since operator[] adds an empty entry for a missing name; an absent
  // item therefore fails the same checks as an empty one.
  std::map<std::string, std::string> query = RawQuery(request.target);
  if (query["mobile"].empty() || query["chkcode"] != "LOGIN" || query["nationcode"].empty())
    Fail("sendcheckcode.do: query " + request.target);
  if (!TPeerLoginService::ValidTransId(query["transid"])) Fail("sendcheckcode.do: transid");
  std::string code;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied out so that the signing runs without the lock.
    code = checkCode_;
  }
  Json::Value result;
  result["verifycode"] = TPeerLoginService::SignCheckCode(code);
  return PeerResultReply(result);
}

TPeerReply TPeerLoginSide::SetInfo(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  if (!BodyTransIdValid(body)) Fail("setinfo.do: transid");
  if (body.isObject()) {
    for (const std::string& name : body.getMemberNames()) {
      // "devicetype" has to be a JSON integer and every other member a string, so a "devicetype"
      // sent as "3" is recorded as a failure. Members that are absent are not missed here, apart
      // from the transaction id checked above.
      const bool number = name == "devicetype";
      if (number ? !body[name].isInt() : !body[name].isString()) Fail("setinfo.do: type of " + name);
    }
  }
  Json::Value result;
  result["saved"] = 1;
  return PeerResultReply(result);
}

TPeerReply TPeerLoginSide::RedOpen(const TPeerRequest& request) {
  std::map<std::string, std::string> query = RawQuery(request.target);
  std::lock_guard<std::mutex> lock(mutex_);
  auto red = redAnswers_.find(query["redtext"]);
  // An unknown key and a wrong answer get the same reply, and neither counts as a failure. Both
  // values are compared as sent, so percent escapes in the query are not resolved before the
  // comparison.
  if (red == redAnswers_.end() || red->second.first != query["answer"]) return PeerCodeReply(0, "wrong answer");
  Json::Value result;
  result["amount"] = red->second.second;
  return PeerResultReply(result);
}

TPeerReply TPeerLoginSide::AppCfg() const {
  std::lock_guard<std::mutex> lock(mutex_);
  TPeerReply reply;
  reply.contentType = "application/octet-stream";
  if (!hasAppCfg_) {
    reply.status = 404;
    reply.body = "no such object";
    return reply;
  }
  reply.body = appCfg_;
  return reply;
}
