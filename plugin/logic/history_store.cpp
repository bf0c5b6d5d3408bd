// History storage: a history reply becomes rows of vd_message, conversation
// rows, seen flags, refreshed sender profiles, raised marks and the events
// that announce them. A reply's checks, inserts, fix-ups and conversation
// rows run in one transaction under the message insert lock, so a pushed copy
// of the same message is never stored beside it, and a mark rises only over
// messages that are committed.
#include <algorithm>
#include <utility>

#include "base/codec.h"
#include "base/json_util.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "im/push_routes.h"
#include "im/session_store.h"
#include "im/voice_call.h"
#include "logic/contact_cache.h"
#include "logic/msg_sync_manager.h"
#include "logic/user_handler.h"
#include "net/http_task_manager.h"

namespace {

// The conversation rows an inserted row may change, by account: a group
// message sent to the whole group changes the group's; a one-to-one message
// (or a group message addressed to one member) those of its two parties.
// The own account has no conversation row.
std::vector<std::string> ConversationKeys(const TMsgSyncManager::THistoryRow& row, const std::string& own) {
  std::vector<std::string> keys;
  if (IsGroupAccount(row.touser)) {
    if (row.fromgroup == row.touser) keys.push_back(row.touser);
  } else {
    for (const std::string* party : {&row.fromuser, &row.touser})
      if (!IsGroupAccount(*party) && *party != own) keys.push_back(*party);
  }
  return keys;
}

}  // namespace

bool TMsgSyncManager::OnHistoryResult(TAPIPacket& packet, const std::string& reply, int seen, int& finish) {
  THistoryReply page = ReadHistoryReply(reply);
  if (!page.object || page.code != 1 || !page.result) return false;
  finish = page.finish;
  if (page.count > 0 && !StoreHistoryMessage(packet, page, seen, touchedAccounts_)) {
    return false;  // the mark stays below what was not stored, so it is asked for again
  }
  if (page.maxid > 0 && session_.infoDb) SetLastSyncId(*session_.infoDb, packet.param1, page.maxid);
  return true;
}

bool TMsgSyncManager::StoreHistoryMessage(TAPIPacket& packet, THistoryReply& reply, int seen,
                                          std::map<std::string, std::string>& touched) {
  if (!session_.db) return false;
  if (!reply.array) return true;
  std::vector<THistoryItem>& items = reply.items;
  BaseDBManager& db = *session_.db;
  const std::string& own = session_.account;
  singleConversation_ = !packet.param1.empty();
  if (singleConversation_) {
    ParseSingleReadId(reply.readid);
  } else {
    ParseReadIdList(reply.readid);
  }

  // Shared offers are confirmed with the service first, outside the lock.
  std::vector<char> refusedShare(items.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].msgtype != MsgTypeTable[kMsgTypeShare]) continue;
    if (IsFlashShareContent(UnescapeFourByteChars(items[i].content)) &&
        !messages_.FetchFlashShareDetail(items[i].remark))
      refusedShare[i] = 1;
  }

  std::map<std::string, int> senders;
  bool stored = false;
  {
    // From the first check to the commit no other writer of vd_message can
    // store a copy of these messages or of their offers.
    TMsgTransaction transaction(&db);
    std::vector<THistoryRow> rows;
    rows.reserve(items.size());
    std::map<std::string, TSqlStatement> transferFixups;
    std::map<std::string, TSqlStatement> noticeFixups;
    for (size_t at = 0; at < items.size(); ++at) {
      bool skip = false;
      TMsgRecord r = ParseHistoryMessage(messages_, std::move(items[at]), skip);
      r.DeriveConversation(own);
      bool drop = false;
      switch (r.msgtype) {
        case -1:
          drop = true;
          break;
        case kMsgTypeVoiceCall:
          HVoiceCall::DescribeCallContent(r.content, r.remark);
          break;
        case kMsgTypeShare:
          drop = refusedShare[at] != 0;
          break;
        case kMsgTypeTransfer:
        case kMsgTypeRed:
          messages_.UpdateRemarkByContent(r.fromuser, r.touser, r.content, r.remark, r.msgtype, r.serialid);
          drop = messages_.IsDuplicateContent(r.fromuser, r.touser, r.content, r.msgtype);
          break;
        case kMsgTypeFlashExchange:
          messages_.UpdateFlashExchangeMsgid(r.fromuser, r.touser, r.content, r.remark, r.msgid);
          drop = messages_.IsDuplicateContent(r.fromuser, r.touser, r.content, r.msgtype);
          break;
        case kMsgTypeFlashNotify:
          drop = !CheckFlashNotice(own, r.fromuser, r.remark);
          break;
        default:
          break;
      }
      if (drop) continue;
      if (!singleConversation_ && IsBlackListed(session_.blackList, r.fromuser)) continue;
      if (r.fromuser == own) {
        senders[r.touser] = 0;
      } else {
        senders[r.fromuser] = r.fromver;
      }
      if (skip) continue;

      int64_t position = 0;
      const bool seenThere = FindReadPosition(r, position) && r.msgid <= position;
      r.seeflag = seen != 0 || seenThere ? 1 : 0;
      rows.push_back({InsertHistoryRow(own, session_.deviceType, r.msgid, r.fromuser, r.fromgroup, r.device,
                                       r.fromver, r.touser, r.msgtype, r.content, r.remark, r.sendtime, r.atflag,
                                       r.seeflag, r.serialid),
                      BuildExistsQuery(r.msgid, r.fromuser, r.touser), r.msgid, r.fromuser, r.fromgroup,
                      r.touser, r.msgtype, r.content, r.sendtime, r.serialid});
      touched[r.fromuser] = r.sendtime;
      touched[r.touser] = r.sendtime;

      // Every stored copy of an offer or notice ends with one remark: the
      // one stored before this reply, else the latest of the reply.
      if (r.msgtype == kMsgTypeTransfer || r.msgtype == kMsgTypeFlashNotify) {
        const int64_t conversation = GetConversationId(r.fromuser, r.touser, "", own);
        const std::string storedRemark = FindStoredRemark(db, conversation, r.content, r.msgtype);
        const std::string remark = storedRemark.empty() ? r.remark : storedRemark;
        if (r.msgtype == kMsgTypeTransfer) {
          transferFixups[r.content] = {
              "update vd_message set remark=? where accountid=? and content=? and msgtype=? and totype=0",
              {remark, conversation, r.content, kMsgTypeTransfer}};
        } else {
          noticeFixups[r.content] = {"update vd_message set remark=? where accountid=? and content=? and totype=? "
                                     "and (msgtype=15 or msgtype=16)",
                                     {remark, conversation, r.content,
                                      r.touser.find("group") != std::string::npos ? 1 : 0}};
        }
      }
    }
    std::vector<TSqlStatement> fixups;
    for (auto* map : {&transferFixups, &noticeFixups})
      for (auto& entry : *map) fixups.push_back(std::move(entry.second));
    const bool batchStored = StoreHistoryBatch(rows, fixups);
    stored = transaction.Commit() && batchStored;
  }
  RefreshSenderDetails(session_, packet, senders);
  return stored;
}

TMsgRecord TMsgSyncManager::ParseHistoryMessage(TMsgHandler& handler, THistoryItem message, bool& skip) {
  TMsgRecord r;
  r.msgid = message.id;
  r.fromuser = std::move(message.fromuser);
  r.fromgroup = std::move(message.fromgroup);
  r.fromver = message.fromversion;
  r.device = message.fromdev;
  r.touser = std::move(message.touser);
  r.msgtype = FindMsgType(message.msgtype);
  r.content = UnescapeFourByteChars(message.content);
  r.remark = std::move(message.remark);
  r.sendtime = std::move(message.curtime);
  if (message.hasSerialid) r.serialid = message.serialid;
  // Only a text message with a remark can mention anyone.
  r.atflag = r.remark.empty() ? 0 : handler.GetAtFlag(r.msgtype, r.remark);
  if (r.msgtype == kMsgTypeGroupNotify) {
    int show = 0;
    r.content = handler.FormatGroupNotifyText(r.fromgroup, r.touser, r.content, show);
  } else if (IsRecallType(r.msgtype)) {
    std::string targetRemark;
    const int target = handler.ApplyRevoke(Atoi64Text(r.content), r.touser, r.fromuser, targetRemark,
                                           r.msgtype == kMsgTypeVdRevoke);
    if (target != 0) {
      r.content = std::to_string(target);
    } else {
      skip = true;
    }
  }
  return r;
}

TSqlStatement TMsgSyncManager::InsertHistoryRow(const std::string& ownAccount, int ownDevice, int64_t msgid,
                                                const std::string& fromuser, const std::string& fromgroup,
                                                int device, int fromver, const std::string& touser, int msgtype,
                                                const std::string& content, const std::string& remark,
                                                const std::string& sendtime, int atflag, int seeflag,
                                                int64_t serialid) {
  const bool own = fromuser == ownAccount;
  return {"insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,"
          "remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
          "select ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?",
          {msgid, GetConversationId(fromuser, touser, fromgroup, ownAccount), msgtype, fromuser, fromgroup, fromver,
           device, touser, IsGroupAccount(touser) ? 1 : 0, content, remark, std::string(), std::string(),
           own ? 1 : 0, 1, own && device == ownDevice ? 1 : 0, seeflag, atflag, sendtime, serialid}};
}

TSqlStatement TMsgSyncManager::BuildExistsQuery(int64_t msgid, const std::string&, const std::string& touser) {
  if (IsGroupAccount(touser)) return {"select id from vd_message where msgid=? and touser=?", {msgid, touser}};
  return {"select id from vd_message where msgid=? and totype=?", {msgid, 0}};
}

// The check, then the insert: one insert guarded by a subquery on its own
// table would copy its row through a temporary table each time. The rows of
// the check are only counted.
bool TMsgSyncManager::StoreUnlessStored(BaseDBManager& db, const THistoryRow& row, bool& stored) {
  stored = false;
  if (!db.ExecRows(row.exists, [&stored](const TRowView&) { stored = true; })) return false;
  if (!stored && row.fromuser == session_.account &&
      messages_.AdoptSentCopy(row.msgid, row.touser, row.msgtype, row.content, row.sendtime, row.serialid) > 0)
    stored = true;
  return stored || db.Exec(row.insert);
}

bool TMsgSyncManager::StoreHistoryBatch(const std::vector<THistoryRow>& rows,
                                        const std::vector<TSqlStatement>& fixups) {
  if (!session_.db) return false;
  BaseDBManager& db = *session_.db;
  TMsgTransaction transaction(&db);
  bool ok = true;
  // The newest row each conversation got in this batch, with its msgid.
  std::map<std::string, std::pair<int, int64_t>> newest;
  for (const THistoryRow& row : rows) {
    // The check, then the insert: two prepared statements that a run of
    // rows reuses, with the new row's id from the connection (the
    // transaction holds the database for this thread throughout).
    bool stored = false;
    if (!StoreUnlessStored(db, row, stored)) {
      ok = false;  // reported by the database layer; the other rows go on
      continue;
    }
    if (stored) continue;  // a copy is stored
    const int rowId = static_cast<int>(db.LastInsertRowId());
    for (const std::string& key : ConversationKeys(row, session_.account)) {
      auto& entry = newest[key];
      if (rowId > entry.first) entry = {rowId, row.msgid};
    }
  }
  for (const TSqlStatement& fixup : fixups)
    if (!db.Exec(fixup)) ok = false;
  for (const auto& [key, row] : newest) {
    TMsgRecord record;
    if (!LoadMessageRecord(db, session_.account, row.first, record)) {
      ok = false;
      continue;
    }
    record.msgid = row.second;
    record.maxreadsid = ReadMarkOf(record);
    messages_.UpsertConversation(record);
  }
  return transaction.Commit() && ok;
}

bool TMsgSyncManager::FindReadPosition(const TMsgRecord& record, int64_t& position) const {
  if (singleConversation_ || record.totype == 1) {
    position = readId_;
    return true;
  }
  auto it = readIds_.find(GetConversationId(record.fromuser, record.touser, "", session_.account));
  if (it == readIds_.end()) return false;
  position = it->second;
  return true;
}

int64_t TMsgSyncManager::ReadMarkOf(const TMsgRecord& record) const {
  int64_t position = 0;
  if (!FindReadPosition(record, position)) return -1;
  return ReadMarkAt(record, position);
}

int64_t TMsgSyncManager::ReadMarkAt(const TMsgRecord& record, int64_t position) const {
  if (position <= 0) return -1;
  int64_t mark = -1;
  const auto read = [&mark](const TRowView& row) { mark = row.GetInt64(0); };
  const bool ok =
      record.totype == 1
          ? session_.db->ExecRows({"select serialid from vd_message where touser=? and totype=1 and msgid>0 "
                                   "and msgid<=? order by msgid desc LIMIT 1",
                                   {record.touser, position}},
                                  read)
          : session_.db->ExecRows({"select serialid from vd_message where accountid=? and totype=0 and "
                                   "msgid>0 and msgid<=? order by msgid desc LIMIT 1",
                                   {record.accountid, position}},
                                  read);
  return ok ? mark : -1;
}

namespace {

// The row of vd_message that `tail` picks (a condition with the values of its
// marks) as the 16-member JSON text of a history announcement, with its row
// id; "" when there is none. Integers are read as stored.
std::string RowJsonWhere(BaseDBManager& db, const std::string& tail, TSqlArgs args, int& rowId) {
  std::string text;
  db.ExecRows({"select id,accountid,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,"
               "sendflag,atflag,sendtime,serialid from vd_message " + tail,
               std::move(args)},
              [&](const TRowView& row) {
                int c = 0;
                rowId = row.GetInt(c++);
                std::string items = MakeJsonIntField("id", rowId);
                items += MakeJsonInt64Field("accountid", row.GetInt64(c++));
                items += MakeJsonInt64Field("msgid", row.GetInt64(c++));
                items += MakeJsonIntField("msgtype", row.GetInt(c++));
                items += MakeJsonStringField("fromuser", row.GetString(c++));
                items += MakeJsonStringField("fromgroup", row.GetString(c++));
                items += MakeJsonIntField("fromver", row.GetInt(c++));
                items += MakeJsonIntField("device", row.GetInt(c++));
                items += MakeJsonStringField("touser", row.GetString(c++));
                items += MakeJsonIntField("totype", row.GetInt(c++));
                items += MakeJsonStringField("content", row.GetString(c++));
                items += MakeJsonStringField("remark", row.GetString(c++));
                items += MakeJsonIntField("sendflag", row.GetInt(c++));
                items += MakeJsonIntField("atflag", row.GetInt(c++));
                items += MakeJsonStringField("sendtime", row.GetString(c++));
                items += MakeJsonInt64Field("serialid", row.GetInt64(c++));
                text = WrapJsonObject(items);
              });
  return text;
}

}  // namespace

void TMsgSyncManager::AnnounceHistory(const std::map<std::string, std::string>& accounts) {
  if (!session_.db || !SessionIsCurrent()) return;
  BaseDBManager& db = *session_.db;
  // Every account's last row is read in one transaction, which locks the
  // file once rather than at each read; the events follow in order.
  struct TAnnouncement {
    const std::string* account;
    int rowId;
    std::string text;
  };
  std::vector<TAnnouncement> announcements;
  {
    TDBTransaction transaction(&db);
    for (const auto& entry : accounts) {
      if (entry.first == session_.account) continue;
      TAnnouncement announcement{&entry.first, 0, {}};
      announcement.text = RowJsonWhere(db, "where id=(select msgid from vd_messagenew where account=?)",
                                       {entry.first}, announcement.rowId);
      announcements.push_back(std::move(announcement));
    }
  }
  for (TAnnouncement& announcement : announcements) {
    if (!announcement.text.empty())
      manager_.RaiseEvent(_EVENT_COME_IMMESSAGE, 1, announcement.rowId, std::move(announcement.text));
    manager_.RaiseEvent(_EVENT_COME_HISTORYIM, 0, 0, *announcement.account);
  }
}

std::string TMsgSyncManager::BuildRowJson(BaseDBManager& db, int rowId) {
  int found = 0;
  return RowJsonWhere(db, "where id=?", {int64_t{rowId}}, found);
}

std::string TMsgSyncManager::SendersToRefresh(const TContactCache* contacts, const std::string& ownAccount,
                                              const std::map<std::string, int>& senders) {
  std::string list;
  for (const auto& [account, version] : senders) {
    if (account.find("group") != std::string::npos || account == ownAccount) continue;
    if (contacts) {
      const auto cached = contacts->GetContact(account);
      if (cached && cached->version >= version) continue;
    }
    list += (list.empty() ? "" : ",") + account;
  }
  return list;
}

int TMsgSyncManager::RefreshSenderDetails(const TMsgSession& session, TAPIPacket& packet,
                                          const std::map<std::string, int>& senders,
                                          const std::function<void()>& beforeStore) {
  if (!session.contacts) return 1;
  const std::string list = SendersToRefresh(session.contacts, session.account, senders);
  // Profiles are stored in the engine's database: not once it is another's.
  if (list.empty() || !session.store || session.store->GetDBManager().get() != session.db.get()) return 1;
  TUserHandler(*session.store, *session.contacts).FetchDetailList(packet, list, 0, beforeStore);
  return 1;
}

void TMsgSyncManager::ParseSingleReadId(const std::string& readid) {
  const size_t bar = readid.find('|');
  if (bar != std::string::npos) readId_ = Atoi64Text(readid.substr(bar + 1));
}

void TMsgSyncManager::ParseReadIdList(const std::string& readid) {
  std::vector<std::string> pairs;
  SplitString(readid, ',', pairs);
  for (const std::string& pair : pairs) {
    const size_t bar = pair.find('|');
    if (bar == std::string::npos) continue;
    readIds_[Atoi64Text(pair.substr(0, bar))] = Atoi64Text(pair.substr(bar + 1));
  }
}

// Last group history: the same checked inserts as a history page, then every
// listed conversation's row moved to its newest stored row. A conversation
// without a stored row leaves every row of the reply as it was.
bool TMsgSyncManager::StoreLastHistory(const std::vector<TMsgRecord>& records) {
  if (!session_.db) return false;
  BaseDBManager& db = *session_.db;
  TMsgTransaction transaction(&db);
  bool ok = true;
  for (const TMsgRecord& r : records) {
    const THistoryRow row{InsertHistoryRow(session_.account, session_.deviceType, r.msgid, r.fromuser, r.fromgroup,
                                           r.device, r.fromver, r.touser, r.msgtype, r.content, r.remark, r.sendtime,
                                           r.atflag, 1, r.serialid),
                          BuildExistsQuery(r.msgid, r.fromuser, r.touser),
                          r.msgid,
                          r.fromuser,
                          r.fromgroup,
                          r.touser,
                          r.msgtype,
                          r.content,
                          r.sendtime,
                          r.serialid};
    bool stored = false;
    if (!StoreUnlessStored(db, row, stored)) {
      ok = false;  // reported by the database layer
    }
  }
  std::vector<TMsgRecord> rows;
  for (const TMsgRecord& r : records) {
    TMsgRecord row;
    const bool found =
        r.totype == 1
            ? LoadNewestMessageRecord(db, session_.account, "accountid=? and fromgroup=? and totype=1",
                                      {r.accountid, r.fromgroup}, row)
            : LoadNewestMessageRecord(db, session_.account, "accountid=? and totype=0", {r.accountid}, row);
    if (!found) {
      rows.clear();
      break;
    }
    auto position = readIds_.find(row.accountid);
    row.maxreadsid = position == readIds_.end() ? -1 : ReadMarkAt(row, position->second);
    rows.push_back(std::move(row));
  }
  for (const TMsgRecord& row : rows) messages_.UpsertConversation(row);
  return transaction.Commit() && ok;
}
