// History requests of the IM service ("IMSERVER"): pages of message ids, the
// bodies of the ids not stored yet, and the login downloads of the one-to-one
// conversations and of groups. Every request runs synchronously on the
// task's thread, on the packet's worker client; replies are stored by
// OnHistoryResult.
#include <json/value.h>

#include <algorithm>
#include <set>

#include "base/codec.h"
#include "base/json_util.h"
#include "base/utils.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "logic/history_reply.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"

namespace {

constexpr char kServerKind[] = "IMSERVER";

// The decimal ids (above 0) of a ","-separated list, in its order; other
// pieces are left out.
std::vector<int64_t> ParseIdList(const std::string& ids) {
  std::vector<std::string> pieces;
  SplitString(ids, ',', pieces);
  std::vector<int64_t> out;
  for (const std::string& piece : pieces) {
    int64_t id = 0;
    // Order and duplicates are kept: "12,abc,0,15,15" gives 12, 15, 15.
    if (ParseInt64Text(TrimString(piece), id) && id > 0) out.push_back(id);
  }
  return out;
}

// The ids joined by ",".
std::string JoinIds(std::vector<int64_t>::const_iterator begin, std::vector<int64_t>::const_iterator end) {
  std::string out;
  for (auto it = begin; it != end; ++it) out += (out.empty() ? "" : ",") + std::to_string(*it);
  return out;
}

// The "msgids" of an id-list reply of code 1 with a "result" object, and its
// "maxreaded" (0 when absent). False for any other reply.
bool ReadIdListReply(const std::string& reply, std::string& msgids, int64_t* readPosition) {
  const Plugin json;
  const Json::Value root = json.ParseJson(reply);
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return false;
  const Json::Value result = json.GetJsonValue(root, "result");
  if (!result.isObject()) return false;
  // Written only for an accepted reply. Otherwise the caller's value stays as it was, so the
  // callers start it at 0.
  if (readPosition) *readPosition = TMsgSyncManager::JsonId(result, "maxreaded");
  msgids = json.GetJsonString(result, "msgids");
  return true;
}

// Where the bodies of a conversation's message ids are asked for.
std::string MidHistoryURL(const std::string& account) {
  return IsGroupAccount(account)
             ? THttpTaskManager::BuildAccountURL("/im/message/group/getmidhistory.do", account, kServerKind)
             : THttpTaskManager::BuildServiceURL("/im/message/user/getmidhistory.do", kServerKind);
}

// The stored rows of the conversation of account whose msgid lies in
// [lowest, highest], with the given column: a group's own rows, or any
// one-to-one row (a one-to-one msgid belongs to one conversation).
TSqlStatement StoredRowsQuery(const std::string& column, const std::string& account, int64_t lowest,
                              int64_t highest) {
  // Both bounds are inclusive, so equal bounds pick out a single message, which is how
  // StoredSendTime uses the query.
  if (IsGroupAccount(account))
    return {"select " + column + " from vd_message where accountid=? and msgid>=? and msgid<=? and totype=1",
            {ConversationIdOfAccount(account), lowest, highest}};
  return {"select " + column + " from vd_message where msgid>=? and msgid<=? and totype=0", {lowest, highest}};
}

// The body that asks for the bodies of ids.
std::string MidHistoryBody(const std::string& account, const std::string& ids) {
  return WrapJsonObject(MakeJsonStringField("touser", account) + MakeJsonStringField("msgids", ids));
}

}  // namespace

// Works in two steps on the same packet: FetchHistoryIds asks for a page of ids, then
// FetchMidHistory asks for the bodies that are not stored. param1 names the conversation, param2
// holds the last id and param3 the page size. The 1 passed on is the seen value for
// OnHistoryResult; the synchronisations below pass 0.
int TMsgSyncManager::GetHistoryMsg(TAPIPacket& packet) {
  const int64_t lastid = Atoi64Text(packet.param2);
  const int pagesize = AtoiText(packet.param3);
  int64_t readPosition = 0;
  bool answered = false;
  const std::string ids = FetchHistoryIds(packet, lastid, pagesize, readPosition, &answered);
  // No ids is done only when the service said so; a failed or refused id
  // request is a failure, which the task manager tries once more.
  if (ids.empty()) return answered ? kFetchDone : kFetchRequestFailed;
  return FetchMidHistory(packet, ids, 1);
}

// An empty id list ends in kFetchNoIds whether the request failed or the service had no ids, since
// FetchSpecifiedIds returns the same empty text for both.
int TMsgSyncManager::GetSpecialHistoryMsg(TAPIPacket& packet) {
  const std::string ids = FetchSpecifiedIds(packet);
  if (ids.empty()) return kFetchNoIds;
  return FetchMidHistory(packet, ids, 1);
}

// A failed request and an empty reply both come back as an empty text, so callers need only one
// test.
std::string TMsgSyncManager::GetReply(TAPIPacket& packet, const std::string& url) {
  return manager_.RunGetTask(packet, url) == 0 ? packet.result : std::string();
}

// Returns an empty text both for a failure and for a page without ids; answered is what tells them
// apart, true only once a reply of code 1 with a "result" object was read. For a one-to-one
// conversation the URL is built from the own account and the other side goes into "touser".
std::string TMsgSyncManager::FetchHistoryIds(TAPIPacket& packet, int64_t lastid, int pagesize,
                                             int64_t& readPosition, bool* answered) {
  if (answered) *answered = false;
  const std::string& account = packet.param1;
  std::string url = IsGroupAccount(account)
                        ? THttpTaskManager::BuildServiceURL("/im/message/group/gethistoryid.do", kServerKind)
                        : THttpTaskManager::BuildAccountURL("/im/message/user/gethistoryid.do", session_.account,
                                                            kServerKind);
  url += "?lastid=" + std::to_string(lastid) + "&pagesize=" + std::to_string(pagesize);
  if (!account.empty()) url += "&touser=" + account;
  std::string msgids;
  if (!ReadIdListReply(GetReply(packet, url), msgids, &readPosition)) return "";
  if (answered) *answered = true;
  return msgids;
}

// param1 is the group's account, while param2 is itself a JSON text that carries the user account,
// the last id and the page size. The reply's read position is not wanted here, hence the nullptr.
std::string TMsgSyncManager::FetchSpecifiedIds(TAPIPacket& packet) {
  TJsonArgs args;
  args.Parse(packet.param2);
  const std::string body = WrapJsonObject(
      THttpTaskManager::AppendClientInfo() + MakeJsonStringField("groupaccount", packet.param1) +
      MakeJsonStringField("useraccount", args.GetString("useraccount")) +
      MakeJsonIntField("lastid", args.GetInt("lastid")) + MakeJsonIntField("pagesize", args.GetInt("pagesize")));
  const std::string url = THttpTaskManager::BuildServiceURL("/im/message/user/getspecifiedhistory.do", kServerKind);
  if (manager_.RunPostTask(packet, url, body) != 0) return "";
  std::string msgids;
  if (!ReadIdListReply(packet.result, msgids, nullptr)) return "";
  return msgids;
}

// Looks up the whole span from the lowest to the highest id with one query and then drops the ids
// found. Rows in the span that were not asked about do no harm, as the set is only searched: for
// "7,3,9" with 3 and 5 stored the result is "7,9", in the order given.
std::string TMsgSyncManager::FilterStoredIds(const std::string& ids, const std::string& account) {
  const std::vector<int64_t> list = ParseIdList(ids);
  if (list.empty()) return "";
  const auto [lowest, highest] = std::minmax_element(list.begin(), list.end());
  TQueryResult rows;
  // Without a database or after a failed query, stored stays empty and each id counts as missing:
  // bodies may be fetched again, but none is skipped.
  const bool looked = session_.db && session_.db->Exec(StoredRowsQuery("msgid", account, *lowest, *highest), &rows);
  std::set<int64_t> stored;
  if (looked)
    for (int i = 0; i < rows.RowCount(); ++i) stored.insert(rows.GetInt64(i, 0));
  std::vector<int64_t> missing;
  for (int64_t id : list)
    if (!stored.count(id)) missing.push_back(id);
  return JoinIds(missing.begin(), missing.end());
}

// Asks for the missing bodies batch by batch and stops at the first batch that fails; the batches
// before it have already gone through OnHistoryResult. When all ids are stored the loop does not
// run and the result is kFetchDone without a request.
int TMsgSyncManager::FetchMidHistory(TAPIPacket& packet, const std::string& ids, int seen) {
  if (ids.empty()) return kFetchNoIds;
  const std::string account = packet.param1;
  const std::vector<int64_t> missing = ParseIdList(FilterStoredIds(ids, account));
  const std::string url = MidHistoryURL(account);
  for (size_t first = 0; first < missing.size(); first += kBodyBatch) {
    const auto begin = missing.begin() + static_cast<std::ptrdiff_t>(first);
    // The last batch may be shorter: were kBodyBatch 4, ten ids would go out as 4, 4 and 2.
    const auto end = missing.begin() + static_cast<std::ptrdiff_t>(std::min(first + kBodyBatch, missing.size()));
    if (manager_.RunPostTask(packet, url, MidHistoryBody(account, JoinIds(begin, end))) != 0)
      return kFetchRequestFailed;
    // A copy: storing may ask for profiles with the same packet.
    const std::string reply = packet.result;
    if (reply.empty()) return kFetchEmptyReply;
    // OnHistoryResult needs somewhere to put it, but the loop is bounded by the ids and does not
    // look at it.
    int finish = 0;
    if (!OnHistoryResult(packet, reply, seen, finish)) return kFetchNotStored;
  }
  return kFetchDone;
}

// An empty text means the time is unknown: no row, no database or a failed query.
std::string TMsgSyncManager::StoredSendTime(int64_t msgid, const std::string& account) {
  TQueryResult rows;
  if (!session_.db || !session_.db->Exec(StoredRowsQuery("sendtime", account, msgid, msgid), &rows)) return "";
  return rows.RowCount() > 0 ? rows.GetString(0, 0) : std::string();
}

// Walks back through the conversation page by page, from the newest, and offers the own messages
// that are not stored to AdoptSentCopy. False means a request failed or was refused, so the search
// is incomplete. True means only that the look-back ended: found() was satisfied, the messages got
// older than since, the ids ran out or the page limit was reached.
bool TMsgSyncManager::AdoptSentCopies(TAPIPacket& packet, const std::string& since,
                                      const std::function<bool()>& found) {
  const std::string account = packet.param1;
  int64_t below = -1;
  for (int page = 0; page < kResendLookBackPages; ++page) {
    int64_t readPosition = 0;
    bool answered = false;
    const std::vector<int64_t> ids =
        ParseIdList(FetchHistoryIds(packet, below, kResendPageSize, readPosition, &answered));
    if (!answered) return false;
    if (ids.empty()) return true;
    // Becomes the lastid of the next request: after a page of 90, 85, 88 the next one is asked for
    // with 85.
    below = *std::min_element(ids.begin(), ids.end());
    // The page's oldest message tells whether an older page can hold the copy.
    std::string oldestTime = StoredSendTime(below, account);
    const std::string missing = FilterStoredIds(JoinIds(ids.begin(), ids.end()), account);
    if (!missing.empty()) {
      if (manager_.RunPostTask(packet, MidHistoryURL(account), MidHistoryBody(account, missing)) != 0) return false;
      const THistoryReply reply = ReadHistoryReply(packet.result);
      if (!reply.object || reply.code != 1) return false;
      for (const THistoryItem& item : reply.items) {
        // Comes before the sender check, because the oldest message of the page may be from
        // somebody else and its time still decides whether to go on.
        if (item.id == below) oldestTime = item.curtime;
        if (item.fromuser != session_.account) continue;
        messages_.AdoptSentCopy(item.id, item.touser, FindMsgType(item.msgtype), UnescapeFourByteChars(item.content),
                                item.curtime, item.serialid);
      }
    }
    // The times are compared as texts, which gives their order in time only while both share one
    // layout with the largest unit first. An unknown time does not end the search, nor does one
    // equal to since.
    if (found() || (!oldestTime.empty() && oldestTime < since)) return true;
  }
  return true;
}

// Takes a single page with lastid -1 and does not go on to older ones. Returns 0 in each case, so
// a failed download is not reported to the caller.
int TMsgSyncManager::SyncUserHistoryFirst(TAPIPacket& packet) {
  const std::string reply =
      GetReply(packet, THttpTaskManager::BuildServiceURL("/im/message/user/gethistory.do?lastid=-1", kServerKind));
  if (reply.empty()) return 0;
  int finish = 0;
  OnHistoryResult(packet, reply, 0, finish);
  AnnounceHistory(touchedAccounts_);
  return 0;
}

// Each round reads the mark from the info database again, so the loop moves on only through what
// storing the last page wrote there: with the mark raised from 100 to 150, the next request has
// lastid 150. Whatever ends the loop, the accounts touched so far are still announced.
int TMsgSyncManager::SyncUserHistory(TAPIPacket& packet) {
  const std::string base = THttpTaskManager::BuildServiceURL("/im/message/user/gethistory.do", kServerKind);
  while (session_.infoDb) {
    const int64_t mark = GetLastSyncId(*session_.infoDb, "");
    const std::string reply = GetReply(packet, base + "?lastid=" + std::to_string(mark));
    if (reply.empty()) break;
    int finish = 0;
    // finish is filled in by the call on the left, so the two tests cannot change places.
    if (!OnHistoryResult(packet, reply, 0, finish) || finish != 0) break;
    // A page that did not raise the mark would be asked for again forever.
    if (GetLastSyncId(*session_.infoDb, "") <= mark) break;
  }
  AnnounceHistory(touchedAccounts_);
  return 0;
}

// Gets the messages themselves in one request, with a page size of 100, instead of going through
// ids as SyncGroupHistory does.
int TMsgSyncManager::SyncGroupHistoryFirst(TAPIPacket& packet) {
  const std::string& group = packet.param1;
  const std::string reply = GetReply(
      packet, THttpTaskManager::BuildServiceURL("/im/message/group/gethistory.do?lastid=-1&pagesize=100", kServerKind) +
                  "&touser=" + group);
  if (reply.empty()) return 0;
  int finish = 0;
  OnHistoryResult(packet, reply, 0, finish);
  AnnounceHistory({{group, std::string()}});
  return 0;
}

// Fetches ids first, so that only bodies not yet stored are downloaded. The result of
// FetchMidHistory is not looked at: after a partial download the read position is still applied
// and the group still announced.
int TMsgSyncManager::SyncGroupHistory(TAPIPacket& packet) {
  const std::string group = packet.param1;
  int64_t readPosition = 0;
  const std::string ids = FetchHistoryIds(packet, -1, 100, readPosition);
  if (ids.empty()) return 0;
  FetchMidHistory(packet, ids, 0);
  // Has to follow the storing: the new messages go in with seen 0, and the read position can only
  // reach rows that are already there.
  if (readPosition > 0 && session_.db) ExecSeeFlagUpdate(*session_.db, group, "msgid", readPosition);
  AnnounceHistory({{group, std::string()}});
  return 0;
}

// account selects the rows to look up, but the two requests take the conversation from
// packet.param1, so both must name the same one. Nothing is requested when previds holds no valid
// id, the look-up fails or all named messages are stored.
int TMsgSyncManager::FetchMissingMessages(TAPIPacket& packet, const std::string& account, const std::string& previds) {
  const std::vector<int64_t> list = ParseIdList(previds);
  // A set, because the sizes are compared below: an id named twice would otherwise make the stored
  // ones look too few.
  const std::set<int64_t> named(list.begin(), list.end());
  if (named.empty() || !session_.db) return 0;
  TSqlStatement query{"select msgid from vd_message where accountid=? and totype=? and msgid in (",
                      {ConversationIdOfAccount(account), account.find("group") != std::string::npos ? 1 : 0}};
  for (int64_t id : named) {
    // The first two arguments are the conversation and the totype, so a size of 2 means that no id
    // has been added yet and no comma is due.
    query.sql += query.args.size() > 2 ? ",?" : "?";
    query.args.emplace_back(id);
  }
  query.sql += ")";
  TQueryResult rows;
  if (!session_.db->Exec(query, &rows)) return 0;
  std::set<int64_t> stored;
  for (int i = 0; i < rows.RowCount(); ++i) stored.insert(rows.GetInt64(i, 0));
  // The query returns named ids only, so equal sizes mean that none is missing: "7,8,8" names two
  // ids, and with just 7 stored, 1 against 2 leads to the download.
  if (stored.size() >= named.size()) return 0;
  // The conversation's newest page, which holds the missing ones.
  int64_t readPosition = 0;
  const std::string ids = FetchHistoryIds(packet, -1, 100, readPosition);
  if (!ids.empty()) {
    FetchMidHistory(packet, ids, 0);
    AnnounceHistory(touchedAccounts_);
  }
  return 0;
}
