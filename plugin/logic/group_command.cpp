// Group commands (request 200301): the body sent to the group server, the
// create step at the login server, the logo upload, the commands answered or
// assembled here ("msgstatus", "getjoint") and the status of each outcome.
#include <set>
#include <string>

#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "logic/service_reply.h"
#include "net/file_transfer.h"
#include "net/http_msg.h"
#include "net/http_task_manager.h"

namespace {

constexpr char kGroupPath[] = "/group/info/process.do";
constexpr char kCreateGroupPath[] = "/navigation/user/creategroup.do";

// Statuses of a command besides 0 and the POST's own.
constexpr int kLogoUploadFailed = 12;
constexpr int kReplyNotJson = 13;
constexpr int kJointPageFailed = 15;
// Negative, so it cannot be mistaken for the 0 of a refused create step or for a positive failure
// status.
constexpr int kCreateStepDone = -1;

// The value as compact JSON without the writer's trailing "\n".
std::string CompactValue(const Json::Value& value) {
  std::string text = WriteCompactJson(value);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Every member of the command as the program wrote it: its value as JSON
// (texts raw UTF-8, numbers as numbers, arrays and objects whole).
std::string CommandItems(const Json::Value& command) {
  // Items end in a comma so that pieces can be joined without a separator, as the other body parts
  // are. A command with "cmd" "join" and "type" 2 gives `"cmd": "join","type": 2,`.
  std::string items;
  // jsoncpp's getMemberNames accepts an object or null, so a command that parsed to an array or a
  // plain value must leave here.
  if (!command.isObject()) return items;
  for (const std::string& name : command.getMemberNames()) {
    items += QuoteJsonString(name) + ": " + CompactValue(command[name]) + ",";
  }
  return items;
}

// Needed for "create" alone, where the host comes from the create step and the URL is put together
// by hand. Without a session view the scheme is http.
std::string SessionScheme() {
  const TSessionView* view = GetSessionView();
  return view && view->Session().useHttps ? "https://" : "http://";
}

}  // namespace

int TGroupCmdHandler::RunGroupCommand(TAPIPacket& packet) {
  if (packet.code != _REQUEST_HTTP_GROUPCOMMAND) return 1;
  return ProcessGroupCommand(packet);
}

// Runs in a fixed order: find the URL, upload a logo, do the work that belongs before sending,
// post, then apply the reply. An early return skips everything after it, so a new command that
// needs the POST must not return from the branches in the middle.
int TGroupCmdHandler::ProcessGroupCommand(TAPIPacket& packet) {
  const Plugin json;
  const Json::Value command = json.ParseJson(WrapJsonObject(packet.param1));
  auto text = [&](const char* name) { return json.GetJsonString(command, name); };
  const std::string cmd = text("cmd");

  TCreatedGroup created;
  std::string url;
  if (cmd == "create") {
    // Has to come first: the step's groupserver is the host of the URL, and its groupid and
    // groupaccount go into the body below. With a status other than -1 nothing is posted to a
    // group server.
    const int step = RunCreateStep(created);
    if (step != kCreateStepDone) return step;
    url = SessionScheme() + created.groupserver + kGroupPath;
  } else {
    url = THttpTaskManager::BuildAccountURL(kGroupPath, text("groupid"), "GROUPSERVER");
  }

  std::string logo;
  // The upload precedes the POST because the body carries the URL of the stored file. If it fails,
  // the command is not posted at all.
  if ((cmd == "create" || cmd == "set") && !text("logopath").empty()) {
    std::string remote;
    if (TFileTransfer(manager_).UploadToStorage(packet.dialogID, text("logopath"), 1, remote) != 0) {
      return kLogoUploadFailed;
    }
    logo = THttpTaskManager::BuildHostURL(remote);
  }

  std::string body = THttpTaskManager::AppendClientInfo();
  if (cmd == "msgack") {
    // The positions are stored before the POST, so they stay in the local rows even if sending
    // fails.
    if (!StoreOwnReadPositions(command)) return 0;
  } else if (cmd == "msgstatus") {
    // False means that the member rows gave no answer; the command then goes to the server and
    // OnMsgStatusReply handles what comes back.
    if (AnswerMsgStatus(packet, command)) return 0;
  } else if (cmd == "getinfo") {
    // The groupstate sent along is the cached one, or -1 when the cache has no record of the
    // group.
    const std::optional<TGroupInfo> cached = groups_.LookupGroup(text("groupid"));
    body += MakeJsonIntField("groupstate", cached ? cached->groupstate : -1);
  } else if (cmd == "create") {
    body += MakeJsonStringField("groupid", created.groupid) + MakeJsonStringField("groupaccount", created.groupaccount);
  } else if (cmd == "getjoint") {
    // Leaves before the shared POST: RunGetJoint builds its own body for each page, and the one
    // begun here is dropped.
    return RunGetJoint(packet, url, command);
  }
  if (!logo.empty()) body += MakeJsonStringField("logo", logo);
  body += MakeJsonIntField("apiver", 1);
  body += CommandItems(command);
  if (cmd == "set" && json.HasJsonMember(command, "topmsg")) {
    // The pinned message travels once more, URL-encoded, as the last member.
    body += MakeJsonStringField("topmsg", UrlEncode(text("topmsg")));
  }

  // A status other than 0 is passed on as it is. After 0, packet.result holds the server's text,
  // which the steps below parse.
  const int posted = manager_.RunPostTask(packet, url, WrapJsonObject(body));
  if (posted != 0) return posted;
  const TServiceReply reply(packet.result);
  if (!reply.ok) return kReplyNotJson;

  // These two act on the reply whatever its code.
  if (cmd == "approve") {
    // Just the first entry of the "status" array counts. An entry with id 52 and status 1 sets
    // status 1 in the content of notice 52; an empty or absent array changes nothing.
    const Json::Value statuses =
        json.GetJsonValue(json.GetJsonValue(json.ParseJson(packet.result), "result"), "status");
    if (statuses.isArray() && statuses.size() > 0) {
      SetApprovalStatus(Atoi64Text(GetJsonIdText(statuses[0], "id")), json.GetJsonInt(statuses[0], "status"));
    }
  }
  if (cmd == "getinfo" && reply.code == -18) {
    // Records the group with groupstate 2 and role 0, the state OnGetInfoReply also gives a group
    // for a negative role. The code is not 1, so ApplyCommandReply does not run after this.
    TGroupInfo gone;
    gone.groupid = text("groupid");
    gone.groupstate = 2;
    gone.role = 0;
    gone.changed = -1;
    UpsertGroup(gone);
  }
  // A reply with another code or "cmd" still counts as a finished command: the program reads the
  // server's text in packet.result, and the local store is left as it is.
  if (reply.code != 1 || reply.GetString("cmd") != "OK") return 0;
  ApplyCommandReply(packet, cmd, command, reply, created);
  return 0;
}

int TGroupCmdHandler::RunCreateStep(TCreatedGroup& created) {
  const std::string body = WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                          MakeJsonStringField("account", session_.account));
  int error = 0;
  const std::string text = manager_.SyncPost(THttpTaskManager::BuildServiceURL(kCreateGroupPath, "LOGIN"), body, error);
  const TServiceReply reply(text);
  if (!reply.ok) return kReplyNotJson;
  if (reply.code != 1) return 0;  // refused: answered with an empty text
  created.groupid = reply.GetString("groupid");
  created.groupaccount = reply.GetString("groupaccount");
  created.groupserver = reply.GetString("groupserver");
  // Both are needed later, the server as host of the group URL and the account as key of the group
  // and member rows. A missing groupid is not checked.
  if (created.groupaccount.empty() || created.groupserver.empty()) return kReplyNotJson;
  return kCreateStepDone;
}

// "msgids" maps group ids to message ids: {"g1": 120, "g2": 98} sets the own position to 120 in g1
// and to 98 in g2, both with the same time.
bool TGroupCmdHandler::StoreOwnReadPositions(const Json::Value& command) {
  const Plugin json;
  const Json::Value positions = json.GetJsonValue(command, "msgids");
  // An empty object passes: nothing is stored, but the command is still sent.
  if (!positions.isObject()) return false;
  const int64_t now = NowMilliseconds();
  for (const std::string& groupId : positions.getMemberNames()) {
    // The role stays unset, so an existing row keeps the role it has.
    TGroupMember m;
    m.groupid = groupId;
    m.account = session_.account;
    m.msgid = Atoi64Text(GetJsonIdText(positions, groupId));
    m.msgtime = now;
    UpsertMember(m);
  }
  return true;
}

bool TGroupCmdHandler::AnswerMsgStatus(TAPIPacket& packet, const Json::Value& command) {
  const Plugin json;
  const std::string transid = MakeJsonStringField("transid", json.GetJsonString(command, "transid"));
  const int64_t msgid = Atoi64Text(GetJsonIdText(command, "msgid"));
  std::string users;
  int unread = 0;
  // The count comes before the check of msgid, so a failed query or a group that is too large is
  // answered with GROUP_ERR_RESOURCE even for a msgid of 0 or below.
  const int readers = CountGroupReaders(json.GetJsonString(command, "groupid"), msgid, users, unread);
  if (readers < 0) {
    packet.result = BuildResultJson(MakeJsonStringField("cmd", "GROUP_ERR_RESOURCE") + transid);
    return true;
  }
  // Only a message the server numbers (msgid above 0) is counted here.
  if (msgid <= 0) return false;
  packet.result = BuildResultJson(MakeJsonStringField("cmd", "OK") + transid + MakeJsonIntField("read", readers) +
                                  MakeJsonIntField("unread", unread) + MakeJsonStringField("user", users));
  return true;
}

// Follows the server's "endid" from page to page. If the replies carry endid 40, 75 and 0, the
// requests ask for fromid 0, 40 and 75, and the groups of all three pages are joined into one
// reply.
int TGroupCmdHandler::RunGetJoint(TAPIPacket& packet, const std::string& url, const Json::Value& command) {
  const Plugin json;
  const std::string userId = json.GetJsonString(command, "userid");
  if (userId.empty()) return kJointPageFailed;
  // The body is written from scratch, so of the command's members just "transid" and "userid" are
  // passed on, under the cmd "getupdate".
  const std::string pageItems = THttpTaskManager::AppendClientInfo() +
                                MakeJsonStringField("transid", json.GetJsonString(command, "transid")) +
                                MakeJsonStringField("cmd", "getupdate") + MakeJsonStringField("userid", userId);
  std::string groups;
  int pages = 0;
  std::set<int64_t> asked;
  for (int64_t fromid = 0;;) {
    asked.insert(fromid);
    // Pages are posted with a copy of the packet, so packet.result is not touched until the joined
    // reply is ready.
    TAPIPacket page = packet;
    page.result.clear();
    const int posted =
        manager_.RunPostTask(page, url, WrapJsonObject(pageItems + MakeJsonInt64Field("fromid", fromid)));
    // A failed POST ends the loop with what came; with nothing come, the
    // command failed and says how.
    if (posted != 0) {
      if (pages == 0) return posted;
      break;
    }
    const Json::Value result = json.GetJsonValue(json.ParseJson(page.result), "result");
    // Stricter than a failed POST: a page without an object "result" fails the whole command, and
    // groups from earlier pages are dropped.
    if (!result.isObject()) return kJointPageFailed;
    ++pages;
    for (const Json::Value& element : json.GetJsonValue(result, "group")) {
      std::string item;
      for (const char* name : {"groupid", "groupname", "logo", "info"}) {
        item += MakeJsonStringField(name, json.GetJsonString(element, name));
      }
      item += MakeJsonIntField("title", json.GetJsonInt(element, "title")) +
              MakeJsonIntField("membercount", json.GetJsonInt(element, "membercount"));
      groups += WrapJsonObject(item) + ",";
    }
    fromid = Atoi64Text(GetJsonIdText(result, "endid"));
    // A position asked for already would repeat the same pages for ever.
    if (fromid == 0 || asked.count(fromid) > 0) break;
  }
  // Drops the comma after the last element, since the array is closed by hand below. With no
  // groups the reply carries an empty array.
  if (!groups.empty()) groups.pop_back();
  packet.result = BuildResultJson(MakeJsonStringField("cmd", "OK") +
                                  MakeJsonStringField("transid", json.GetJsonString(command, "transid")) +
                                  MakeJsonKey("group") + "[" + groups + "],");
  return 0;
}
