/*
 * Decides what happens to user-service traffic around an HTTP task. Before a task is sent,
 * InterceptDetailListRequest may take over a detail-list request and answer it through
 * FetchDetailList. After a task succeeded, HandleUserResponse maps its URL to a route and passes
 * the reply to the handler of that route. ReadServiceResult is the shared gate through which
 * handlers such as OnRecommend reach the content of a reply. Apart from references to the session
 * store and the contact cache, the object keeps nothing between calls.
 */
#include "logic/user_handler.h"

#include <json/value.h>

#include "base/json_util.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "im/session_store.h"
#include "net/http_task_manager.h"

TUserRoute TUserHandler::RouteOfUrl(const std::string& url) {
  static const struct {
    const char* text;
    TUserRoute route;
  } kRoutes[] = {
      {"/navigation/user/checkaccount.do", TUserRoute::kFriendVersions},
      {"/navigation/user/checkmobile.do", TUserRoute::kCheckMobile},
      {"/userinfo/user/getdetail.do", TUserRoute::kUserDetail},
      {"/userinfo/user/getfriend.do", TUserRoute::kFriendList},
      {"userinfo/user/removefriend.do", TUserRoute::kRemoveFriend},
      {"/navigation/user/myservices.do", TUserRoute::kMyServices},
      {"/redpacket/", TUserRoute::kRedPacketOther},
      {"/public/info/recommend.do", TUserRoute::kRecommend},
      {"/userinfo/user/setremark.do", TUserRoute::kSetRemark},
      {"/userinfo/user/setblack.do", TUserRoute::kSetBlack},
      {"/userinfo/user/settop.do", TUserRoute::kSetTop},
      {"navigation/user/searchaccount.do", TUserRoute::kSearchAccount},
      {"/info/getsysconfig.do", TUserRoute::kSysConfig},
      {"/flashexchange/pub/detail.do", TUserRoute::kFlashExchangeDetail},
  };
  for (const auto& row : kRoutes) {
    // A detail-list URL does not fall into the detail row: "getdetail.do" is not a substring of
    // "getdetaillist.do".
    if (url.find(row.text) == std::string::npos) continue;
    // Red-packet URLs share one prefix, so a second look at the same URL picks the step:
    // "/redpacket/x/create.do" gives kRedPacketCreated.
    if (row.route != TUserRoute::kRedPacketOther) return row.route;
    if (url.find("create.do") != std::string::npos) return TUserRoute::kRedPacketCreated;
    if (url.find("grad.do") != std::string::npos) return TUserRoute::kRedPacketGrabbed;
    return row.route;
  }
  return TUserRoute::kNone;
}

int TUserHandler::InterceptDetailListRequest(TAPIPacket& packet, const std::string& url, const std::string& body,
                                             int& handled) {
  if (url.find("/userinfo/user/getdetaillist.do") == std::string::npos) return 1;
  handled = 1;
  return OnDetailListRequest(packet, url, body);
}

int TUserHandler::HandleUserResponse(TAPIPacket& packet, const std::string& url, std::string reply) {
  switch (RouteOfUrl(url)) {
    case TUserRoute::kFriendVersions: OnFriendVersions(packet, reply); break;
    case TUserRoute::kFriendList: OnFriendList(packet, reply); break;
    case TUserRoute::kRemoveFriend: OnRemoveFriend(packet, reply); break;
    case TUserRoute::kMyServices: OnMyServices(packet, reply); break;
    case TUserRoute::kRedPacketCreated: OnRedPacketCreated(packet, reply); break;
    case TUserRoute::kRedPacketGrabbed: OnRedPacketGrabbed(packet, reply); break;
    case TUserRoute::kRecommend: OnRecommend(packet, reply); break;
    case TUserRoute::kSetRemark: OnSetRemark(packet, reply); break;
    case TUserRoute::kSetBlack: OnSetBlack(packet, reply); break;
    case TUserRoute::kSetTop: OnSetTop(packet, reply); break;
    // The search may send a request of its own whose failure has to become the task's result, so
    // this case returns directly while the others end in 0.
    case TUserRoute::kSearchAccount: return OnSearchAccount(packet, reply);
    case TUserRoute::kSysConfig: OnSysConfig(packet, reply); break;
    case TUserRoute::kFlashExchangeDetail: OnFlashExchangeDetail(packet, reply); break;
    case TUserRoute::kUserDetail: StoreUserDetail(reply); break;
    case TUserRoute::kCheckMobile:
    case TUserRoute::kRedPacketOther:
    case TUserRoute::kNone:
      break;
  }
  return 0;
}

int TUserHandler::OnDetailListRequest(TAPIPacket& packet, const std::string&, const std::string& body) {
  TJsonArgs args;
  args.Parse(body);
  // The fetch's return value is not used, so the event below also follows a fetch that brought
  // only some of the pages.
  FetchDetailList(packet, args.GetString("accounts"), 0);
  store_.HttpTaskManager().RaiseEvent(_EVENT_REPORT_FRIENDNOTIFY, 0, 0, "");
  return 0;
}

bool TUserHandler::ReadServiceResult(const std::string& reply, Json::Value& result) {
  const Plugin json;
  Json::Value root = json.ParseJson(reply);
  // The object test must come first: jsoncpp's operator[] with a member name fails on an array, a
  // number or a string.
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return false;
  result = std::move(root["result"]);  // a page of users is large: moved, not copied
  return true;
}
