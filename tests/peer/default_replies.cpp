/*
 * Registers stateless fallback handlers on the test peer, path by path, from the constructor.
 * History paths share one empty page, item lookups share one "not found", and group commands go
 * through a dispatcher that picks the reply by the "cmd" in the request body. The handlers keep
 * nothing of the TPeerDefaultReplies object, so it may be destroyed once constructed.
 */
#include "default_replies.h"

#include <string>

#include "peer_json.h"

namespace {

// A history page with nothing in it, the last one.
TPeerReply EmptyHistory(const TPeerRequest&) {
  Json::Value result;
  result["maxid"] = 0;
  result["count"] = 0;
  result["finish"] = 1;
  result["readid"] = "";
  result["array"] = Json::Value(Json::arrayValue);
  return PeerResultReply(result);
}

// Takes the request only to fit the handler signature; GroupProcess also calls it for commands it
// does not list.
TPeerReply NotFound(const TPeerRequest&) { return PeerCodeReply(0, "not found"); }

// The group server's commands: empty last pages for the lists, "not found"
// for a single group or an unknown command.
TPeerReply GroupProcess(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  // A body that is not a JSON object gives an empty command, which matches neither list below and
  // so ends in "not found".
  const std::string cmd = body.isObject() ? body.get("cmd", "").asString() : std::string();
  Json::Value result;
  result["cmd"] = "OK";
  // Shared by both list replies: an "endid" of 0 marks the last page, so a paging client stops
  // after one request.
  result["endid"] = 0;
  if (cmd == "getupdate") {
    result["endtable"] = 0;
    result["group"] = Json::Value(Json::arrayValue);
    return PeerResultReply(result);
  }
  if (cmd == "getapproval") {
    result["lastid"] = 0;
    result["lasttime"] = "";
    result["approval"] = Json::Value(Json::arrayValue);
    return PeerResultReply(result);
  }
  return NotFound(request);
}

}  // namespace

TPeerDefaultReplies::TPeerDefaultReplies(TestPeer& peer) {
  // One handler can serve all five paths because its reply does not depend on the request.
  for (const char* path : {"/im/message/user/gethistory.do", "/im/message/group/gethistory.do",
                           "/im/message/user/getmidhistory.do", "/im/message/group/getmidhistory.do",
                           "/im/message/group/getlasthistory.do"})
    peer.SetDefaultHandler(path, EmptyHistory);
  peer.SetDefaultHandler("/im/message/user/getreaded.do", [](const TPeerRequest&) {
    Json::Value result;
    result["groupids"] = "";
    result["userids"] = "";
    return PeerResultReply(result);
  });
  peer.SetDefaultHandler("/im/message/group/getmsgid.do", [](const TPeerRequest&) {
    Json::Value result;
    result["groupids"] = "";
    return PeerResultReply(result);
  });
  peer.SetDefaultHandler("/group/info/process.do", GroupProcess);
  peer.SetDefaultHandler("/userinfo/user/getfriend.do", NotFound);
  peer.SetDefaultHandler("/userinfo/user/getdetail.do", NotFound);
  peer.SetDefaultHandler("/userinfo/user/getdetaillist.do", NotFound);
  peer.SetDefaultHandler("/flashexchange/pub/sharedetail.do", NotFound);
}
