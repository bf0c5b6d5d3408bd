// The HTTP login that precedes the IM session: an account request on the
// login server (by ticket, by phone and verification code, or by a scanned QR
// code), then the user-info login. Together they fill the engine's account,
// token, own profile and server-kind addresses, and the saved values.
#pragma once

#include <string>

class TConnectionAbort;
class TSessionStore;

// Result codes of both requests.
enum THttpLoginResult {
  kLoginOk = 0,
  kLoginRefused = 1,        // login.do: code -5
  kLoginFailed = 3,         // any other failure
  kLoginNoReply = 4,        // the exchange got no reply
  kLoginCodeMinus8 = 5,     // account request: code -8
  kLoginCodeMinus10 = 6,    // account request: code -10
  kLoginCodeMinus12 = 7,    // account request: code -12
  kLoginUserMinus10 = 8,    // login.do: code -10
};

// Made on the caller's stack for one register attempt: GetLoginInfo, then
// Login only when it returned kLoginOk. Both block for their HTTP exchange,
// which the exit flag ends, and so does abort (when given) from another
// thread at any stage (a call ended so answers kLoginNoReply or kLoginFailed).
class THttpLogin {
 public:
  explicit THttpLogin(TSessionStore& engine, TConnectionAbort* abort = nullptr);

  // The account request. On success keeps the login token for Login, sets
  // the own user id and account, the HTTP server and the "domainlist"
  // addresses, and saves "REGSTATE", "USERID", "ACCOUNT", "HTTPSERVER" (and
  // "REGTOKEN", "ucuserid" when the reply has them). Nothing is stored on failure.
  int GetLoginInfo();
  // The user-info login, at the "USERSERVER" address; when that gives no
  // reply, once more at the SetServerInfo server. On success stores the
  // token, the own profile, the upload, download and proxy servers, every
  // "servers" address (kept as a type-4 saved value), the file-storage
  // address and the login summary.
  // A "token" holding a control byte fails (kLoginFailed) and stores nothing.
  int Login();
  // The whole request text: fixed login headers, the token line when the
  // token is not empty, Host and Content-Length, the empty line, the body;
  // "" when the URL's path is no request target (RequestTarget).
  static std::string BuildLoginPost(std::string url, std::string body, std::string token);

  const std::string& LoginToken() const { return loginToken_; }

 private:
  TSessionStore& engine_;
  TConnectionAbort* abort_;
  std::string loginToken_;
};

// What the last successful logins left for the other parts of the library,
// one copy per process, read and written under a lock.
struct TLoginResults {
  std::string summary;  // text of event 100004
  std::string storageHost;  // file-storage tracker address ("storageip")
  int storagePort = 0;      // 0 until a login names one
  int friendVersion = 0;
};
TLoginResults GetLoginResults();

// The registration token a confirmed QR scan delivered ("" until then).
std::string GetRegistrationToken();
void SetRegistrationToken(std::string token);
