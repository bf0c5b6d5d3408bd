// The login replies: the account request's reply and the user-info login's
// reply, the two pieces of the input, each served over loopback as the body
// of a 200 reply to the HTTP login. The session gives out only loopback
// addresses, so no server a reply names is ever reached. Properties: the
// result is one of the login's codes; a refused or failed step stores
// nothing; a successful account step keeps a login token and saves what it
// set; a successful login stores one token, free of control bytes, and what
// it saved agrees with the session.
#include <string>
#include <vector>

#include "base/json_util.h"
#include "im/http_login.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

TLoopbackReply HttpReply(const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body,
          HttpRequestComplete};
}

int SavedCount(InfoDBManager& info) { return info.QueryInt("select count(*) from vd_saveinfo", -1); }

bool IsHex32(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TLoopbackServer& server = TLoopbackServer::Get();
  static TFuzzSession session(server.Port());
  session.Reset();
  // The account request by phone and code, by ticket, or by a scanned QR
  // code, as the input's length falls.
  const size_t variant = size % 3;
  session.UpdateSession([variant](TEngineSession& s) {
    s.loginPhone = variant == 2 ? "" : "13800000000";
    s.loginNationCode = "86";
    s.loginVerifyCode = "123456";
    s.loginTicket = variant == 1 ? "ticket-1" : "";
  });
  SetRegistrationToken(variant == 2 ? "reg-token" : "");
  std::vector<std::string> pieces = SplitPieces(data, size);
  pieces.resize(2);
  server.SetReplies({HttpReply(pieces[0]), HttpReply(pieces[1])});
  InfoDBManager& info = *session.GetInfoDBManager();

  THttpLogin login(session);
  const int account = login.GetLoginInfo();
  FUZZ_CHECK(account >= kLoginOk && account <= kLoginUserMinus10);
  if (account != kLoginOk) {
    FUZZ_CHECK(SavedCount(info) == 0 && session.StoredServers().empty());
    FUZZ_CHECK(session.Stored().userId == "0" && session.Stored().account.empty());
    server.SetReplies({});
    return 0;
  }
  FUZZ_CHECK(IsHex32(login.LoginToken()));
  const TEngineSession afterAccount = session.Stored();
  FUZZ_CHECK(info.GetSaveInfo(1, "REGSTATE") == "1");
  FUZZ_CHECK(info.GetSaveInfo(1, "USERID") == std::string(afterAccount.userId.c_str()));
  FUZZ_CHECK(info.GetSaveInfo(1, "ACCOUNT") == std::string(afterAccount.account.c_str()));
  const int savedBefore = SavedCount(info);

  const int result = login.Login();
  FUZZ_CHECK(result >= kLoginOk && result <= kLoginUserMinus10);
  const TEngineSession s = session.Stored();
  if (result != kLoginOk) {
    FUZZ_CHECK(session.TokensStored() == 0 && SavedCount(info) == savedBefore);
    FUZZ_CHECK(info.GetSaveInfo(1, "LOGINSTATE").empty());
  } else {
    FUZZ_CHECK(session.TokensStored() == 1);
    for (unsigned char c : s.token) FUZZ_CHECK(c >= 0x20);
    FUZZ_CHECK(info.GetSaveInfo(1, "LOGINSTATE") == "1");
    FUZZ_CHECK(info.GetSaveInfo(1, "NAME") == std::string(s.name.c_str()));
    FUZZ_CHECK(info.GetSaveInfo(1, "VERSION") == std::to_string(s.version));
    FUZZ_CHECK(info.GetSaveInfo(1, "PROXYSERVER") == std::string(s.proxyHost.c_str()));
    const std::string summary = GetLoginResults().summary;
    FUZZ_CHECK(Plugin().ParseJson(summary).isObject());
  }
  server.SetReplies({});
  return 0;
}
