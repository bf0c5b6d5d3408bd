// The user service's side of the HTTP workers: user commands, the detail-list
// request the client serves itself, and the replies of user-service URLs,
// whose content is stored (account database, contact cache, session) or
// rewritten before the host receives the answer. A handler is made on the
// stack of the thread that has the work, for one call, and owns nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "logic/user_detail.h"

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

  // ---- Own profile ----

  // Request 200302: the packet's first argument is a JSON object whose "cmd"
  // selects the command; only "modify" is run. Returns the status to
  // deliver: ModifyMyProfile's, or 12 for any other command (nothing sent).
  int RunUserCommand(TAPIPacket& packet);
  // Uploads the new avatars ("logo", "biglogo": local paths), posts the
  // command to the user service and stores the profile of its reply (saved
  // values, the session's own profile; a new name goes to the group service
  // too). Returns 0 when stored; 11 when an upload failed (nothing posted);
  // the transport's result when the post failed; 4 for a reply that is not
  // JSON, has no "result", or a "code" of 0 or none; any other code the
  // service sent but 1. The packet's result is the last reply received.
  int ModifyMyProfile(TAPIPacket& packet);
  // Fetches the own details (getdetail.do, synchronously) and stores a reply
  // as StoreUserDetail does. An empty reply is dropped.
  void RefreshMyDetail();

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
  // received. Returns the task's result: 0, or the failure of the request
  // the account search made in the task's place.
  int HandleUserResponse(TAPIPacket& packet, const std::string& url, std::string reply);

  // ---- Friend versions and detail fetch ----

  // Refreshes the friends of a checkaccount.do reply whose version is newer
  // than the stored friend's, or who are not stored as friends: tells the
  // service (updatefriend.do), fetches their details as friends, then
  // raises event 100010. Nothing is sent for a reply that lists none.
  void OnFriendVersions(TAPIPacket& packet, const std::string& reply);
  // Serves an intercepted detail-list request: fetches the "accounts" of the
  // body, then raises event 100010. Returns 0.
  int OnDetailListRequest(TAPIPacket& packet, const std::string& url, const std::string& body);
  // Fetches and stores the details of the ","-separated accounts (those
  // without "@" are skipped): one getdetaillist.do post per page of 1000 and
  // mail domain, on the packet's worker client and never intercepted. The
  // packet's result becomes the combined detail text after every page. The
  // users are stored as friends when isfriend is 1 (a cached friend stays
  // one). Returns 1 when the list is empty or every post got a reply, 0
  // otherwise; the text then holds what did arrive. Pages are stored on a
  // thread of their own, which this one waits for: the caller must not hold
  // the account database's mutex. That thread calls beforeStore, when given,
  // after it has read a page and before it stores it (a wait for writes that
  // must come first).
  int FetchDetailList(TAPIPacket& packet, const std::string& accounts, int isfriend,
                      const std::function<void()>& beforeStore = nullptr);
  // Stores the users of one getdetaillist.do reply: each element is counted
  // and appended to items (styled JSON, "," between items); it is written to
  // vd_contact and the cache unless the cache holds it already with the same
  // friend mark and at least its version, or its "userid" is not a decimal
  // number. The rows go in one transaction; the cache takes only the users
  // whose rows are committed. A reply that is not JSON, not code 1 or counts
  // none adds nothing.
  void StoreDetailList(const std::string& reply, int isfriend, std::string& items, int& count);
  // The second half of StoreDetailList, after ReadDetailListReply: writes
  // the users read as StoreDetailList says.
  void StoreDetailUsers(std::vector<TUserDetail> users, int isfriend);

  // ---- Friend list, remarks, black list and pins ----

  // A getfriend.do reply: the black and pinned lists, the remarks, the kept
  // friends' details (the answer becomes their combined detail text) and,
  // when every detail page arrived, the list's version ("FRIENDVER"). Friends
  // marked "deleted" become non-friends and lose their one-to-one
  // conversation rows; event 100031 names those the cache held as friends.
  void OnFriendList(TAPIPacket& packet, const std::string& reply);
  // The friend named by the request body's "account" is no friend any more
  // (vd_contact and the cache), whatever the reply's code.
  void OnRemoveFriend(TAPIPacket& packet, const std::string& reply);
  // The request body's "friend" and "name" become a vd_remark row, whatever
  // the reply's code.
  void OnSetRemark(TAPIPacket& packet, const std::string& reply);
  // The "result"."users" of a successful reply become the black list or the
  // pinned list ("" when missing).
  void OnSetBlack(TAPIPacket& packet, const std::string& reply);
  void OnSetTop(TAPIPacket& packet, const std::string& reply);

  // ---- Account search ----

  // When a successful reply names an account, fetches its details on the
  // same packet (getdetail.do, stored by its route), so the answer is that
  // reply. Returns 0, or the fetch's failure.
  int OnSearchAccount(TAPIPacket& packet, const std::string& reply);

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
  // stays a friend; the record only once the row is written), and for the
  // own account the engine's own profile too. A reply that is not JSON, has a "code" other than 1, or a "userid" that
  // is empty or not a decimal number stores nothing.
  void StoreUserDetail(const std::string& reply);

 private:
  // The "result" member (null when missing) of a reply that is JSON with
  // "code" 1; false for any other reply.
  static bool ReadServiceResult(const std::string& reply, Json::Value& result);
  // The getdetail.do URL of the user service and a request body for the
  // account: "transid", "account" and the number "isfriend".
  static std::string DetailURL();
  static std::string DetailRequestBody(const std::string& account, int isfriend);
  // Uploads a new avatar picture: true with url "" when path is empty, or
  // with the picture's download URL; false when the upload failed.
  bool UploadAvatar(int dialogID, const std::string& path, std::string& url);

  TSessionStore& store_;
  TContactCache& contacts_;
};
