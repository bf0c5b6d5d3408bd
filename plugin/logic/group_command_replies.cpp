// A successful group command reply applied to the local store: the group
// rows through the group cache, the member rows, and the notice of a group
// just created.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json_util.h"
#include "base/utils.h"
#include "core/api_packet.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "logic/service_reply.h"
#include "net/http_msg.h"

namespace {

// A reply member as text, from a parsed reply or from one element of an array.
using TReadText = std::function<std::string(const char* name)>;

// The two overloads let one set of functions read a whole reply or a single array element. The
// returned reader holds a reference, so the reply or element must outlive it.
TReadText ReaderOf(const TServiceReply& reply) {
  return [&reply](const char* name) { return reply.GetString(name); };
}

TReadText ReaderOf(const Json::Value& element) {
  return [&element](const char* name) { return Plugin().GetJsonString(element, name); };
}

// The switches that replies name as the columns are named.
constexpr std::pair<const char*, int TGroupInfo::*> kBanFields[] = {
    {"banall", &TGroupInfo::banall},     {"banurl", &TGroupInfo::banurl}, {"banchat", &TGroupInfo::banchat},
    {"banchild", &TGroupInfo::banchild}, {"banmsg", &TGroupInfo::banmsg}, {"banpic", &TGroupInfo::banpic}};

// A record that writes only what is set on it.
TGroupInfo GroupRecord(const std::string& groupId) {
  TGroupInfo g;
  g.groupid = groupId;
  // Callers that want the mark written replace the -1: "remove", "grantuser" and "create" set 1,
  // and OnGetInfoReply sets 0.
  g.changed = -1;
  return g;
}

// Name, spellings, logo and parent of a group, each only when the reply has it.
void ReadNaming(TGroupInfo& g, const TReadText& read, const char* logoName) {
  // The spellings belong to the name and are taken with it, even when empty. Without a groupname
  // the old name and spellings stay together. The parent's name and logo follow parentid in the
  // same way.
  if (!read("groupname").empty()) {
    g.groupname = read("groupname");
    g.fullspell = read("fullspell");
    g.initspell = read("initspell");
  }
  if (!read(logoName).empty()) g.grouplogo = read(logoName);
  if (!read("parentid").empty()) {
    g.parentid = read("parentid");
    g.parentname = read("parentname");
    g.parentlogo = read("parentlogo");
    g.writeParentId = 1;
  }
}

// The texts shown in the group, the pinned message arriving URL-encoded.
void ReadTexts(TGroupInfo& g, const TReadText& read) {
  g.groupinfo = read("info");
  g.gboard = read("groupboard");
  g.gmsg = UrlDecode(read("topmsg"));
  // The flags mark the texts as set even when they are empty, so a reply with an empty "info" can
  // clear the stored one.
  g.writeGroupInfo = g.writeGboard = g.writeGmsg = 1;
}

// A group just joined as one reply (or one element of it) describes it.
TGroupInfo JoinedGroup(const TReadText& read, const char* screenshotName) {
  // Role, surl and title are left to the callers, because a single join and a multijoin take them
  // from different places.
  TGroupInfo g = GroupRecord(read("groupid"));
  g.entrytime = read("time");
  g.groupstate = 0;
  g.usercount = AtoiText(read("membercount"));
  g.type = AtoiText(read("type"));
  // The table pairs a reply name with a field, so "banurl" fills g.banurl. The getinfo and create
  // replies loop over it too, so a switch added to the table is handled in all three.
  // banscreenshot stays outside because its name in the reply differs: "screenshot" after a single
  // join, "banscreenshot" in a multijoin element.
  for (const auto& [name, field] : kBanFields) g.*field = AtoiText(read(name));
  g.banscreenshot = AtoiText(read(screenshotName));
  ReadTexts(g, read);
  ReadNaming(g, read, "grouplogo");
  return g;
}

}  // namespace

// Called after the reply was found to have code 1 and "cmd" "OK", so the branches need not check
// for success again. A command without a branch here leaves the store unchanged.
void TGroupCmdHandler::ApplyCommandReply(TAPIPacket& packet, const std::string& cmd, const Json::Value& command,
                                         const TServiceReply& reply, const TCreatedGroup& created) {
  // Taken from the command. The join commands use the id in the reply instead, and "create" uses
  // the account from the create step.
  const std::string groupId = Plugin().GetJsonString(command, "groupid");
  if (cmd == "leave") {
    TGroupInfo g = GroupRecord(groupId);
    // The group record is kept with groupstate 1 and role 0, while the own member row is deleted,
    // which is what role 0 means to UpsertMember.
    g.groupstate = 1;
    g.role = 0;
    UpsertGroup(g);
    TGroupMember own;
    own.groupid = groupId;
    own.account = session_.account;
    own.role = 0;
    UpsertMember(own);
  } else if (cmd == "join" || cmd == "getbycode" || cmd == "joinurl") {
    OnJoinReply(reply, command);
  } else if (cmd == "multijoin") {
    OnMultiJoinReply(packet.result);
  } else if (cmd == "getinfo") {
    OnGetInfoReply(groupId, reply, packet.result);
  } else if (cmd == "getversion") {
    OnGetVersionReply(packet.result);
  } else if (cmd == "msgstatus") {
    OnMsgStatusReply(packet, command, reply);
  } else if (cmd == "remove") {
    TGroupInfo g = GroupRecord(groupId);
    g.usercount = reply.GetInt("membercount");
    // Sets the mark that the next successful getinfo reply resets to 0.
    g.changed = 1;
    UpsertGroup(g);
  } else if (cmd == "grantuser") {
    TGroupInfo g = GroupRecord(groupId);
    g.changed = 1;
    // The command's own list names the new owner; its last entry wins.
    const std::vector<std::string> owners = MemberValues(packet.param1, "owner", false);
    // With no "owner" entries craccount stays unset, and just the changed mark is written.
    if (!owners.empty()) g.craccount = owners.back();
    UpsertGroup(g);
  } else if (cmd == "set") {
    OnSetReply(packet, command, reply);
  } else if (cmd == "create") {
    OnCreateReply(command, reply, created);
  }
}

// What the reply says is a fallback for when FindGroup does not find the group. If it does,
// neither the group record nor the own member row is written here.
void TGroupCmdHandler::OnJoinReply(const TServiceReply& reply, const Json::Value& command) {
  const std::string groupId = reply.GetString("groupid");
  // A group the server describes in full is taken from there.
  if (groups_.FindGroup(groupId, 0)) return;
  const TReadText read = ReaderOf(reply);
  TGroupInfo g = JoinedGroup(read, "screenshot");
  // The record takes its role from the reply, while the member row below takes role and nick from
  // the command.
  g.role = reply.GetInt("role");
  g.surl = reply.GetString("surl");
  g.title = reply.GetInt("title");
  UpsertGroup(g);
  const Plugin json;
  TGroupMember own;
  own.groupid = groupId;
  own.entrytime = reply.GetString("time");
  own.nick = json.GetJsonString(command, "nick");
  own.role = json.GetJsonInt(command, "role");  // 0 when absent: no row
  own.account = session_.account;
  UpsertMember(own);
}

// The reply holds one "surl" and one "title" for all groups and an array "group" with the rest, so
// the two are read once and copied into every record stored.
void TGroupCmdHandler::OnMultiJoinReply(const std::string& text) {
  const Plugin json;
  const Json::Value result = json.GetJsonValue(json.ParseJson(text), "result");
  const std::string surl = json.GetJsonString(result, "surl");
  const int title = json.GetJsonInt(result, "title");
  for (const Json::Value& element : json.GetJsonValue(result, "group")) {
    const std::string groupId = json.GetJsonString(element, "groupid");
    // Skips this group alone; the remaining elements are still handled.
    if (groups_.FindGroup(groupId, 0)) continue;
    TGroupInfo g = JoinedGroup(ReaderOf(element), "banscreenshot");
    // Role 3, plain member, is fixed here for both the record and the own row; the element's own
    // role is not read.
    g.role = 3;
    g.surl = surl;
    g.title = title;
    UpsertGroup(g);
    TGroupMember own;
    own.groupid = groupId;
    own.entrytime = json.GetJsonString(element, "time");
    own.role = 3;
    own.account = session_.account;
    UpsertMember(own);
  }
}

// The role in the reply decides how much is stored. Above 0 the full description is taken;
// otherwise just version, naming, logo, role and state are. Name, spellings and logo are copied
// without the check for empty values that ReadNaming makes.
void TGroupCmdHandler::OnGetInfoReply(const std::string& groupId, const TServiceReply& reply, const std::string& text) {
  TGroupInfo g = GroupRecord(groupId);
  g.version = reply.GetInt("version");
  g.groupname = reply.GetString("groupname");
  g.fullspell = reply.GetString("fullspell");
  g.initspell = reply.GetString("initspell");
  g.grouplogo = reply.GetString("logo");
  g.role = reply.GetInt("role");
  // Clears the mark set to 1 by "remove", "grantuser" and "create", now that the record has been
  // read from the server.
  g.changed = 0;
  if (g.role > 0) {
    const TReadText read = ReaderOf(reply);
    g.groupstate = 0;
    ReadTexts(g, read);
    g.userversion = reply.GetInt("userversion");
    g.usercount = reply.GetInt("membercount");
    // The parent's id is written when the reply has one, but its name and logo are copied either
    // way, unlike in ReadNaming. That is why ReadNaming is not used here.
    if (!read("parentid").empty()) {
      g.parentid = read("parentid");
      g.writeParentId = 1;
    }
    g.parentname = read("parentname");
    g.parentlogo = read("parentlogo");
    g.path = read("path");
    g.type = reply.GetInt("type");
    for (const auto& [name, field] : kBanFields) g.*field = reply.GetInt(name);
    g.banscreenshot = reply.GetInt("banscreenshot");
    g.banuser = reply.GetInt("banuser");
    g.surl = read("surl");
    g.title = reply.GetInt("title");
    g.maxmember = reply.GetInt("maxmember");
    // Works on the raw reply text and must run before UpsertGroup, since it adds to the record
    // that is about to be stored.
    TGroupCache::ReadOwnerAndAdmins(g, text);
  } else {
    // Role 0 gives state 1, the same as after "leave"; a negative role such as -1 gives state 2,
    // the same as for reply code -18.
    g.groupstate = g.role == 0 ? 1 : 2;
  }
  UpsertGroup(g);
}

// Brings the groups listed in the reply in line with it. An element with role 2 gets state 0 and
// an own row with role 2; one with role 0 gets state 1 and its own row is deleted. Groups that are
// not listed are not touched.
void TGroupCmdHandler::OnGetVersionReply(const std::string& text) {
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  if (root.isNull()) return;
  for (const Json::Value& element : json.GetJsonValue(json.GetJsonValue(root, "result"), "group")) {
    const int role = json.GetJsonInt(element, "role");
    TGroupInfo g = GroupRecord(json.GetJsonString(element, "groupid"));
    g.usercount = json.GetJsonInt(element, "membercount");
    g.groupstate = role <= 0 ? 1 : 0;
    UpsertGroup(g);
    TGroupMember own;
    own.groupid = g.groupid;
    own.role = role;
    own.nick = json.GetJsonString(element, "nick");
    own.account = session_.account;
    UpsertMember(own);
  }
}

// Reached when AnswerMsgStatus left the command to the server, which is the case for a msgid of 0
// or below. The positions received go into the member rows, and the result is rewritten with the
// same members as the local answer, so the program sees one form for both.
void TGroupCmdHandler::OnMsgStatusReply(TAPIPacket& packet, const Json::Value& command, const TServiceReply& reply) {
  const Plugin json;
  const Json::Value positions = json.GetJsonValue(json.GetJsonValue(json.ParseJson(packet.result), "result"), "msgids");
  // Without an object "msgids" the server's text remains the result and no row changes.
  if (!positions.isObject()) return;
  const std::string users = StoreReadPositions(json.GetJsonString(command, "groupid"), positions);
  packet.result = BuildResultJson(
      MakeJsonStringField("cmd", "OK") + MakeJsonStringField("transid", json.GetJsonString(command, "transid")) +
      MakeJsonIntField("read", reply.GetInt("read")) + MakeJsonIntField("unread", reply.GetInt("unread")) +
      MakeJsonStringField("user", users));
}

// Writes just the fields that the command carried. Their values come from the command, except the
// spellings and the logo URL, which are taken from the reply.
void TGroupCmdHandler::OnSetReply(TAPIPacket& packet, const Json::Value& command, const TServiceReply& reply) {
  const Plugin json;
  auto has = [&](const char* name) { return json.HasJsonMember(command, name) == 1; };
  auto text = [&](const char* name) { return json.GetJsonString(command, name); };
  TGroupInfo g = GroupRecord(text("groupid"));
  if (has("groupname")) {
    g.groupname = text("groupname");
    g.fullspell = reply.GetString("fullspell");
    g.initspell = reply.GetString("initspell");
  }
  if (has("type")) g.type = json.GetJsonInt(command, "type");
  if (has("info")) {
    g.groupinfo = text("info");
    // Set because the command has the member, whatever its value: an "info" of "" is a wish to
    // clear the text, not a missing field.
    g.writeGroupInfo = 1;
  }
  if (has("groupboard")) {
    g.gboard = text("groupboard");
    g.writeGboard = 1;
  }
  if (has("topmsg")) {
    // Stored and answered as the program wrote it, not as it travelled.
    g.gmsg = text("topmsg");
    g.writeGmsg = 1;
    packet.result = BuildResultJson(MakeJsonStringField("cmd", "OK") + MakeJsonStringField("transid", text("transid")) +
                                    MakeJsonStringField("groupid", g.groupid) + MakeJsonStringField("topmsg", g.gmsg));
  }
  // The command holds the path of the file that was uploaded; the address to store is the one in
  // the reply.
  if (has("logopath")) g.grouplogo = reply.GetString("logo");
  UpsertGroup(g);
}

// Joins three sources: the key comes from the create step, name, info and nick from the command,
// and the rest from the reply or from fixed values for a new group. The own account becomes the
// creator with role 1.
void TGroupCmdHandler::OnCreateReply(const Json::Value& command, const TServiceReply& reply,
                                     const TCreatedGroup& created) {
  const Plugin json;
  const std::string groupName = json.GetJsonString(command, "groupname");
  TGroupInfo g = GroupRecord(created.groupaccount);
  g.craccount = session_.account;
  g.entrytime = reply.GetString("time");
  g.groupinfo = json.GetJsonString(command, "info");
  g.grouplogo = reply.GetString("logo");
  g.groupname = groupName;
  g.maxmember = reply.GetInt("maxmember");
  g.role = 1;
  g.groupstate = 0;
  g.surl = reply.GetString("surl");
  // The zeros are set one by one because GroupRecord leaves unset fields unwritten.
  for (const auto& entry : kBanFields) g.*entry.second = 0;
  g.banscreenshot = g.banuser = g.title = g.type = 0;
  g.parentid = reply.GetString("parentid");
  // The parent id is marked for writing just when the reply names a parent.
  g.writeParentId = g.parentid.empty() ? 0 : 1;
  g.parentname = reply.GetString("parentname");
  g.parentlogo = reply.GetString("parentlogo");
  g.path = reply.GetString("path");
  g.usercount = reply.GetInt("membercount");
  g.userversion = 0;
  g.version = reply.GetInt("version");
  g.changed = 1;
  UpsertGroup(g);

  TGroupMember own;
  own.groupid = created.groupaccount;
  own.entrytime = reply.GetString("time");
  own.nick = json.GetJsonString(command, "nick");
  own.role = 1;
  own.account = session_.account;
  UpsertMember(own);

  // Comes last so that the group and the own member row are stored before event 100008 tells the
  // program of the new group. If the "create" push was handled first, its notice is already there
  // and this call adds none.
  AddCreateNotice(reply.GetString("groupid"), groupName, reply.GetString("userid"), OwnName(), reply.GetString("logo"),
                  reply.GetString("time"), reply.GetString("parentid"), reply.GetInt("type"), reply.GetString("surl"));
}
