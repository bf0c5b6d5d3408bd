// The user service's side of the HTTP workers: user commands, the detail-list
// request the client serves itself, and the replies of user-service URLs,
// whose content is stored (account database, contact cache, session) or
// rewritten before the host receives the answer. A handler is made on the
// stack of the thread that has the work, for one call, and owns nothing.
#pragma once

#include <string>

class TAPIPacket;
class TContactCache;
class THttpTaskManager;
class TSessionStore;
namespace Json {
class Value;
}

// The handler a successful reply goes to: the first user-service path the
// URL contains, tested in the order of the enumerators (substring tests on
// the whole URL, query included).
enum class TUserRoute {
  kNone,                 // no user-service path: the reply is left alone
  kFriendVersions,       // "/navigation/user/checkaccount.do"
  kCheckMobile,          // "/navigation/user/checkmobile.do": nothing is done
  kUserDetail,           // "/userinfo/user/getdetail.do"
  kFriendList,           // "/userinfo/user/getfriend.do"
  kRemoveFriend,         // "userinfo/user/removefriend.do"
  kMyServices,           // "/navigation/user/myservices.do"
  kRedPacketCreated,     // "/redpacket/" and "create.do"
  kRedPacketGrabbed,     // "/redpacket/" and "grad.do" without "create.do"
  kRedPacketOther,       // "/redpacket/" with neither: nothing is done
  kRecommend,            // "/public/info/recommend.do"
  kSetRemark,            // "/userinfo/user/setremark.do"
  kSetBlack,             // "/userinfo/user/setblack.do"
  kSetTop,               // "/userinfo/user/settop.do"
  kSearchAccount,        // "navigation/user/searchaccount.do"
  kSysConfig,            // "/info/getsysconfig.do"
  kFlashExchangeDetail,  // "/flashexchange/pub/detail.do"
};

class TUserHandler {
 public:
  // Works through the engine's session store (session, account databases,
  // HTTP task manager) and its contact cache.
  TUserHandler(TSessionStore& store, TContactCache& contacts) : store_(store), contacts_(contacts) {}

  // Request 200302: the packet's first argument is a JSON object whose "cmd"
  // selects the command. Returns the status to deliver; 12 for a command the
  // client does not run.
  int RunUserCommand(TAPIPacket& packet);

  // ---- Around every GET and POST task ----

  // The route of a reply to this URL.
  static TUserRoute RouteOfUrl(const std::string& url);
  // Asked before a GET or POST task is sent (body "" for a GET). A URL holding
  // "/userinfo/user/getdetaillist.do" is served here: `handled` becomes 1 and
  // OnDetailListRequest's result (0) is returned. Otherwise `handled` is left
  // alone and 1 is returned.
  int InterceptDetailListRequest(TAPIPacket& packet, const std::string& url, const std::string& body, int& handled);
  // Called after a GET or POST task succeeded, before delivery: runs the
  // handler of the URL's route. The reply is the handler's own copy, so a
  // handler that rewrites the packet's result still reads the reply as
  // received.
  void HandleUserResponse(TAPIPacket& packet, const std::string& url, std::string reply);

  // ---- Friend versions and detail fetch ----

  // Refreshes the friends whose version in a checkaccount.do reply is newer.
  void OnFriendVersions(TAPIPacket& packet, const std::string& reply);
  // Serves an intercepted detail-list request: fetches the "accounts" of the
  // body, then raises event 100010. Returns 0.
  int OnDetailListRequest(TAPIPacket& packet, const std::string& url, const std::string& body);
  // Fetches and stores the details of the ","-separated accounts and writes
  // the combined detail text into the packet's result. Returns 1 when the
  // list is empty or every page got a reply, 0 otherwise.
  int FetchDetailList(TAPIPacket& packet, const std::string& accounts, int isfriend);

  // ---- Friend list, remarks, black list and pins ----

  void OnFriendList(TAPIPacket& packet, const std::string& reply);
  void OnRemoveFriend(TAPIPacket& packet, const std::string& reply);
  void OnSetRemark(TAPIPacket& packet, const std::string& reply);
  void OnSetBlack(TAPIPacket& packet, const std::string& reply);
  void OnSetTop(TAPIPacket& packet, const std::string& reply);

  // ---- Account search ----

  void OnSearchAccount(TAPIPacket& packet, const std::string& reply);

  // ---- Red packets and flash-exchange offers ----

  // A created red packet: recorded in vd_redlist as the own one, not yet
  // grabbed, under the "redtext" of its "gradurl". Nothing is written for a
  // reply that is not JSON or whose "code" is not 1, an empty key, or an own
  // user id that is not a decimal number.
  void OnRedPacketCreated(TAPIPacket& packet, const std::string& reply);
  // A grabbed red packet: its row is replaced with the creator ("cruserid"),
  // state, completion and amount. Nothing is written under the conditions of
  // OnRedPacketCreated, nor when "cruserid" is not a decimal number.
  void OnRedPacketGrabbed(TAPIPacket& packet, const std::string& reply);
  // The state of another user's flash-exchange offer: written as "status"
  // into the JSON remark of every message of types 15 and 16 of the offer's
  // conversation that carries the offer key. Nothing changes for the own
  // offers, a state of 0, a missing remark or one that is not a JSON object.
  void OnFlashExchangeDetail(TAPIPacket& packet, const std::string& reply);

  // ---- Services, recommendations and system configuration ----

  // Replaces the first "@mobile" of the reply with the login phone (JSON
  // escaped, "" when none was given) in the packet's result.
  void OnMyServices(TAPIPacket& packet, const std::string& reply);
  // Answers with the recommended groups the user is not in and the users who
  // are not friends, and their counts. A reply that is not JSON or whose
  // "code" is not 1 is left as it came.
  void OnRecommend(TAPIPacket& packet, const std::string& reply);
  // Keeps the value of the first "APPLE_AUDIT_INFO" parameter as the
  // session's audit text; without one it stays as it was.
  void OnSysConfig(TAPIPacket& packet, const std::string& reply);

  // Stores the user a "/userinfo/user/getdetail.do" reply describes: the row
  // of vd_contact and the contact-cache record are replaced (a cached friend
  // stays a friend), and for the own account the engine's own profile too.
  // A reply that is not JSON, has a "code" other than 1, or a "userid" that
  // is empty or not a decimal number stores nothing.
  void StoreUserDetail(const std::string& reply);

 private:
  // The "result" member (null when missing) of a reply that is JSON with
  // "code" 1; false for any other reply.
  static bool ReadServiceResult(const std::string& reply, Json::Value& result);

  TSessionStore& store_;
  TContactCache& contacts_;
};
