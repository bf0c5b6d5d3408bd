// Friends and their details: version checks, the detail pages fetched per
// mail domain, the friend list with its removed friends, remarks, the black
// list and the pinned list. Every value taken from a reply or a request body
// reaches SQL as a bound parameter.
#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/heap_region.h"
#include "base/json_util.h"
#include "base/os_base.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/detail_list_reply.h"
#include "logic/friend_list_reply.h"
#include "logic/user_detail.h"
#include "logic/user_handler.h"
#include "net/http_task_manager.h"

namespace {

// Accounts per getdetaillist.do page.
constexpr size_t kDetailPageSize = 1000;

// Bytes a user's listed text takes on the whole, for the room a fetch's
// text is given up front (a larger text grows as usual).
constexpr size_t kListedBytesPerUser = 640;

// A detail reply from this size on is read on a thread of its own while the
// next page is fetched, and that thread's heap grows by the room first.
constexpr size_t kLargeDetailReply = size_t{64} << 10;
constexpr size_t kReaderHeapRoom = size_t{16} << 20;

// The answer of a detail fetch: code 1 and a result with the number of users
// and, when there are any, their items. The text is made around the items in
// their own buffer: the text of thousands of users is large, and each copy
// of it costs fresh memory.
std::string CombinedDetailText(int count, std::string items) {
  const std::string shell =
      BuildResultJson(MakeJsonIntField("count", count) + (count != 0 ? MakeJsonKey("array") + "[]," : ""));
  if (count == 0) return shell;
  const size_t open = shell.rfind("[]") + 1;  // where the items go
  items.insert(0, shell, 0, open);
  items.append(shell, open, std::string::npos);
  return items;
}

// The user id of an account (the text before its first "@") when it is a
// decimal number.
bool AccountUserId(const std::string& account, int64_t& userid) {
  return ParseInt64Text(account.substr(0, account.find('@')), userid);
}

TSqlStatement RemarkStatement(const std::string& account, const std::string& name, const std::string& crtime) {
  return {"replace into vd_remark(account,name,crtime) values(?,?,?)", {account, name, crtime}};
}

// Appends text to a ","-separated list.
void AppendListItem(std::string& list, const std::string& text) {
  if (!list.empty()) list += ",";
  list += text;
}

}  // namespace

void TUserHandler::OnFriendVersions(TAPIPacket& packet, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  if (json.GetJsonInt(result, "count") <= 0) return;
  std::map<std::string, int> stored;  // user id -> version of the friends stored
  if (std::shared_ptr<TDBManager> db = store_.GetDBManager()) {
    TQueryResult rows;
    if (db->Exec("select userid,version from vd_contact where isfriend=1", &rows)) {
      for (int r = 0; r < rows.RowCount(); ++r) stored[rows.GetString(r, 0)] = rows.GetInt(r, 1);
    }
  }
  std::string accounts;
  const Json::Value& list = JsonMember(result, "array");
  if (list.isArray()) {
    for (const Json::Value& element : list) {
      const std::string account = json.GetJsonString(element, "account");
      const size_t at = account.find('@');
      if (at == std::string::npos) continue;
      const auto known = stored.find(account.substr(0, at));
      if (known != stored.end() && known->second >= json.GetJsonInt(element, "version")) continue;
      AppendListItem(accounts, account);
    }
  }
  if (accounts.empty()) return;

  THttpTaskManager& http = store_.HttpTaskManager();
  TAPIPacket update;
  update.tag = packet.tag;
  http.RunPostTask(update, THttpTaskManager::BuildServiceURL("/userinfo/user/updatefriend.do", "USERSERVER"),
                   WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                  MakeJsonStringField("userid", store_.Session().userId) +
                                  MakeJsonStringField("friends", accounts)));
  FetchDetailList(packet, accounts, 1);
  http.RaiseEvent(_EVENT_REPORT_FRIENDNOTIFY, 0, 0, "");
}

int TUserHandler::FetchDetailList(TAPIPacket& packet, const std::string& accounts, int isfriend,
                                  const std::function<void()>& beforeStore) {
  if (accounts.empty()) return 1;
  std::vector<std::string> list;
  SplitString(accounts, ',', list);
  THttpTaskManager& http = store_.HttpTaskManager();
  int fetched = 1;
  int total = 0;
  std::string items;
  items.reserve(list.size() * kListedBytesPerUser);
  // Each large page is read (parsed, listed) and its users stored on a
  // thread of its own while the next one is fetched, a small one here; a
  // page is read only once the one before it has been, so pages are stored
  // in order. Only the reader touches reply, items and total while it runs.
  std::string reply;
  std::unique_ptr<TBaseThread> reader;
  for (size_t first = 0; first < list.size(); first += kDetailPageSize) {
    // The page's user ids by mail domain, in page order; domains ascending.
    std::map<std::string, std::string> pageIds;
    const size_t end = std::min(list.size(), first + kDetailPageSize);
    for (size_t i = first; i < end; ++i) {
      const size_t at = list[i].find('@');
      if (at == std::string::npos) continue;
      AppendListItem(pageIds[list[i].substr(at + 1)], list[i].substr(0, at));
    }
    for (const auto& [domain, ids] : pageIds) {
      TAPIPacket page;
      page.tag = packet.tag;
      const std::string url =
          THttpTaskManager::BuildAccountURL("/userinfo/user/getdetaillist.do", "user@" + domain, "USERSERVER");
      const std::string body =
          WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("userids", ids));
      if (http.DoPost(page, url, body) != kHttpOk) {
        fetched = 0;
        continue;
      }
      reader.reset();  // joins the reader of the page before
      reply = std::move(page.result);
      const auto read = [&] {
        std::vector<TUserDetail> users = ReadDetailListReply(reply, items, total);
        if (beforeStore) beforeStore();
        StoreDetailUsers(std::move(users), isfriend);
        return 0u;
      };
      // A small page (a few users) is read here: a thread of its own would
      // cost more than its reading.
      if (reply.size() < kLargeDetailReply) {
        read();
        continue;
      }
      // The reading outlives this pass of the loop: the thread keeps a copy.
      reader = std::make_unique<TBaseThread>([read] {
        // A page of a large friend list makes megabytes of new records on
        // this thread (heap_region.h).
        GrowThreadHeap(kReaderHeapRoom);
        return read();
      });
    }
  }
  reader.reset();
  // Built once from every page: the text of thousands of users is large.
  if (!list.empty()) packet.result = CombinedDetailText(total, std::move(items));
  return fetched;
}

void TUserHandler::StoreDetailList(const std::string& reply, int isfriend, std::string& items, int& count) {
  StoreDetailUsers(ReadDetailListReply(reply, items, count), isfriend);
}

void TUserHandler::StoreDetailUsers(std::vector<TUserDetail> users, int isfriend) {
  if (users.empty()) return;
  const std::string now = NowText();
  std::vector<std::pair<TContactInfo, TSqlStatement>> rows;
  rows.reserve(users.size());
  for (TUserDetail& user : users) {
    // A cached friend is never demoted by a fetch.
    const auto cached = contacts_.GetContact(user.account);
    const int stored = cached && cached->isfriend != 0 ? 1 : isfriend;
    if (cached && cached->isfriend == stored && cached->version >= user.version) continue;
    rows.emplace_back(ContactRecord(user, stored), ContactRowStatement(user, stored, now));
  }
  if (rows.empty()) return;
  // The cache takes a user only once the user's row is committed, so it never
  // claims a version the table lacks.
  std::shared_ptr<TDBManager> db = store_.GetDBManager();
  std::vector<TContactInfo> stored;
  stored.reserve(rows.size());
  TDBTransaction writes(db.get());
  for (auto& [record, statement] : rows) {
    if (!db || db->Exec(statement)) stored.push_back(std::move(record));
  }
  if (db && !writes.Commit()) return;
  for (TContactInfo& record : stored) contacts_.Insert(std::move(record));
}

void TUserHandler::OnFriendList(TAPIPacket& packet, const std::string& reply) {
  TFriendListReply list = ReadFriendListReply(reply);
  if (!list.ok) return;
  store_.SetBlackList(std::move(list.black));
  store_.SetTop(std::move(list.top));
  std::shared_ptr<TDBManager> db = store_.GetDBManager();

  if (db && !list.remarks.empty()) {
    const std::string now = NowText();
    std::vector<TSqlStatement> rows;
    rows.reserve(list.remarks.size());
    for (const auto& [account, name] : list.remarks) rows.push_back(RemarkStatement(account, name, now));
    db->ExecListBatch(rows);
  }

  std::string kept;
  std::vector<std::string> removed;
  for (auto& [account, deleted] : list.friends) {
    if (deleted)
      removed.push_back(std::move(account));
    else
      AppendListItem(kept, account);
  }
  if (FetchDetailList(packet, kept, 1) == 1) {
    if (std::shared_ptr<InfoDBManager> info = store_.GetInfoDBManager())
      info->SetSaveInfoInt(1, "FRIENDVER", list.version);
  }

  std::string announced;
  std::vector<TSqlStatement> unfriend;
  std::vector<TSqlStatement> conversations;
  for (const std::string& account : removed) {
    if (const auto cached = contacts_.FindFriend(account)) AppendListItem(announced, cached->account);
    contacts_.ClearFriend(account);
    int64_t userid = 0;
    if (!AccountUserId(account, userid)) continue;
    unfriend.push_back({"update vd_contact set isfriend=0 where userid=?", {userid}});
    conversations.push_back({"delete from vd_messagenew where totype=0 and accountid=?", {userid}});
  }
  if (db && !unfriend.empty()) {
    unfriend.insert(unfriend.end(), conversations.begin(), conversations.end());
    db->ExecListBatch(unfriend);
  }
  if (!announced.empty()) store_.HttpTaskManager().RaiseEvent(_EVENT_REPORT_DELETEFRIEND, 0, 0, announced);
}

void TUserHandler::OnRemoveFriend(TAPIPacket& packet, const std::string&) {
  const Plugin json;
  const std::string account = json.GetJsonString(json.ParseJson(packet.param2), "account");
  if (account.empty()) return;
  int64_t userid = 0;
  std::shared_ptr<TDBManager> db = store_.GetDBManager();
  if (db && AccountUserId(account, userid))
    db->Exec(TSqlStatement{"update vd_contact set isfriend=0 where userid=?", {userid}});
  contacts_.ClearFriend(account);
}

void TUserHandler::OnSetRemark(TAPIPacket& packet, const std::string&) {
  const Plugin json;
  const Json::Value body = json.ParseJson(packet.param2);
  if (!body.isObject()) return;
  if (std::shared_ptr<TDBManager> db = store_.GetDBManager())
    db->Exec(RemarkStatement(json.GetJsonString(body, "friend"), json.GetJsonString(body, "name"), NowText()));
}

void TUserHandler::OnSetBlack(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (ReadServiceResult(reply, result)) store_.SetBlackList(Plugin().GetJsonString(result, "users"));
}

void TUserHandler::OnSetTop(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (ReadServiceResult(reply, result)) store_.SetTop(Plugin().GetJsonString(result, "users"));
}
