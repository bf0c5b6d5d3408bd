// The requests the program sends around its login, as the test peer answers
// them: the SMS verification code, the version check, the client
// information, the web ticket, the incentive red packet's question and its
// answer page, the currency quotations, the exit notice, and the remote
// configuration "app.cfg" on the object-storage host (HTTPS). Replies follow
// the service's envelope {"code", "msg", "result"}; what a request gets
// wrong is recorded as a failure.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "test_peer.h"

class TPeerLoginSide {
 public:
  static constexpr const char* kCheckCodePath = "/navigation/user/sendcheckcode.do";
  static constexpr const char* kCheckVersionPath = "/public/info/checkversion.do";
  static constexpr const char* kSetInfoPath = "/userinfo/user/setinfo.do";
  static constexpr const char* kTicketPath = "/userinfo/user/getticket.do";
  static constexpr const char* kQuestionPath = "/redquestion/randomQuestion";
  static constexpr const char* kRedOpenPath = "/redquestion/open.do";
  static constexpr const char* kCurrencyPath = "/public/info/querycurrency.do";
  static constexpr const char* kExitPath = "/userinfo/user/exit.do";
  static constexpr const char* kAppCfgPath = "/bit/app.cfg";

  // Registers the handlers on the peer (which must have started).
  explicit TPeerLoginSide(TestPeer& peer);

  // The verification code the service texts (its signature,
  // TPeerLoginService::SignCheckCode, is the reply's "verifycode");
  // "123456" unless set.
  void SetCheckCode(std::string code);
  // The answer that opens the red packet of a key, and the amount it holds.
  void SetRedAnswer(const std::string& key, const std::string& answer, const std::string& amount);
  // "app.cfg" as the service makes it from a JSON text: the text in 117-byte
  // chunks, each encrypted (PKCS#1 v1.5) under the public key in the PEM
  // file, Base64, and the SHA-256 of that Base64 in front. False when the
  // key cannot be read.
  bool SetAppCfgJson(const std::string& json, const std::string& publicKeyPem);
  // Serves these bytes as they are; ClearAppCfg makes the path answer 404.
  void SetAppCfgBytes(std::string bytes);
  void ClearAppCfg();
  std::string AppCfgBytes() const;

  // Checks that failed, in order.
  std::vector<std::string> Failures() const;

  // The query items of a request target, split on "&" and "=" and left
  // exactly as sent (no decoding).
  static std::map<std::string, std::string> RawQuery(const std::string& target);
  static std::string MakeAppCfg(const std::string& json, const std::string& publicKeyPem);

 private:
  TPeerReply CheckCode(const TPeerRequest& request);
  TPeerReply SetInfo(const TPeerRequest& request);
  TPeerReply RedOpen(const TPeerRequest& request);
  TPeerReply AppCfg() const;
  void Fail(const std::string& what);

  TestPeer& peer_;
  mutable std::mutex mutex_;
  std::string checkCode_ = "123456";
  std::map<std::string, std::pair<std::string, std::string>> redAnswers_;
  bool hasAppCfg_ = false;
  std::string appCfg_;
  std::vector<std::string> failures_;
};
