/*
 * Each migration leaves at once when its flag reads "1"; otherwise it reads its source whole into
 * memory, queues bound statements in a TStatementBatch and sets the flag once Flush reports
 * success. The batch commits in chunks and the flag lives in the companion database, so a run can
 * stop with part of its rows written. The migrations bear a repeat: they upsert, skip existing
 * keys, or pick only rows that still hold NULL or 0.
 */
#include "db/migrations.h"

#include <cerrno>
#include <cstdlib>

#include "db/db_manager.h"
#include "db/save_info_file.h"
#include "db/conversation_id.h"

// These texts are stored keys: changing one makes its migration run again on databases already
// migrated.
const char kFlagSaveInfo[] = "UPDATESAVEINFOONCE";
const char kFlagSaveInfoFromFile[] = "UPDATESAVEINFOFROMLOCALFILEONCE";
const char kFlagConversationInfo[] = "UPDATEMESSAGENEWINFOONCE";
const char kFlagConversationIds[] = "INITACCCOUNTID";

namespace {

constexpr int kFlagType = 1;

// GetSaveInfo gives "" for a failed read too, so the migration then runs again rather than being
// skipped.
bool HasRun(BaseDBManager& infoDb, const char* flag) {
  return infoDb.GetSaveInfo(kFlagType, flag) == "1";
}

void MarkRun(BaseDBManager& infoDb, const char* flag) { infoDb.SetSaveInfo(kFlagType, flag, "1"); }

// Reads a whole text as a decimal integer (optional sign, digits only, within
// 64 bits). These are the texts that, put into SQL unquoted, formed a number.
bool ParseWholeInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  // strtoll alone would read "12ab" as 12, so the characters are checked first.
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
  }
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // reject a good number.
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

}  // namespace

void MigrateSaveInfo(BaseDBManager& accountDb, BaseDBManager& infoDb) {
  if (HasRun(infoDb, kFlagSaveInfo)) return;
  TQueryResult rows;
  if (!accountDb.Exec("select * from vd_saveinfo", &rows)) return;
  TStatementBatch batch(infoDb);
  for (int r = 0; r < rows.RowCount(); ++r) {
    // Positions 0, 1 and 2 are Type, Key and Content, the order in which vd_saveinfo is created.
    batch.Add(SaveInfoUpsert(rows.GetInt(r, 0), rows.GetString(r, 1), rows.GetString(r, 2)));
  }
  if (batch.Flush()) MarkRun(infoDb, kFlagSaveInfo);
}

void MigrateSaveInfoFromFile(BaseDBManager& infoDb, const TSaveInfoFile* file) {
  if (!file || HasRun(infoDb, kFlagSaveInfoFromFile)) return;
  TStatementBatch batch(infoDb);
  for (const auto& entry : file->Entries()) {
    // Only the last "_" separates the type: "last_sync_3" is key "last_sync" of type 3.
    const size_t cut = entry.first.rfind('_');
    if (cut == std::string::npos) continue;
    int64_t type = 0;
    if (!ParseWholeInteger(entry.first.substr(cut + 1), type)) continue;
    // An entry the database holds already keeps the database's value.
    batch.Add({"insert or ignore into vd_saveinfo(type,key,content) values(?,?,?)",
               {type, entry.first.substr(0, cut), entry.second}});
  }
  if (batch.Flush()) MarkRun(infoDb, kFlagSaveInfoFromFile);
}

void MigrateConversationInfo(BaseDBManager& accountDb, BaseDBManager& infoDb) {
  if (HasRun(infoDb, kFlagConversationInfo)) return;
  TQueryResult rows;
  // vd_messagenew.msgid refers to vd_message.id, the local row id; the message's own msgid goes
  // into lastid.
  if (!accountDb.Exec("select a.id,a.msgid,a.fromuser,a.fromgroup,a.fromver,a.device,a.touser,"
                      "a.totype,a.remark,a.localpath,a.fileurl,a.sendflag,a.sendstate,"
                      "a.localsend,a.atflag,a.cancelflag from vd_message a,vd_messagenew b "
                      "where b.msgid=a.id and b.touser is null",
                      &rows)) {
    return;
  }
  TStatementBatch batch(accountDb);
  for (int r = 0; r < rows.RowCount(); ++r) {
    // The values follow the placeholders, not the select: touser (column 6) is bound before device
    // (column 5). A NULL touser is written back as "", so the row no longer matches the select.
    batch.Add({"update vd_messagenew set lastid=?,fromuser=?,fromgroup=?,fromver=?,touser=?,"
               "device=?,totype=?,remark=?,localpath=?,fileurl=?,sendflag=?,sendstate=?,"
               "localsend=?,atflag=?,cancelflag=? where msgid=?",
               {rows.GetInt64(r, 1), rows.GetString(r, 2), rows.GetString(r, 3),
                rows.GetInt64(r, 4), rows.GetString(r, 6), rows.GetInt64(r, 5),
                rows.GetInt64(r, 7), rows.GetString(r, 8), rows.GetString(r, 9),
                rows.GetString(r, 10), rows.GetInt64(r, 11), rows.GetInt64(r, 12),
                rows.GetInt64(r, 13), rows.GetInt64(r, 14), rows.GetInt64(r, 15),
                rows.GetInt64(r, 0)}});
  }
  if (batch.Flush()) MarkRun(infoDb, kFlagConversationInfo);
}

void MigrateConversationIds(BaseDBManager& accountDb, BaseDBManager& infoDb,
                            const std::string& ownAccount) {
  if (HasRun(infoDb, kFlagConversationIds)) return;
  TQueryResult conversations;
  TQueryResult messages;
  if (!accountDb.Exec("select account from vd_messagenew where accountid=0", &conversations) ||
      !accountDb.Exec("select id,fromuser,fromgroup,touser from vd_message where accountid=0",
                      &messages)) {
    return;
  }
  TStatementBatch batch(accountDb);
  for (int r = 0; r < conversations.RowCount(); ++r) {
    const std::string account = conversations.GetString(r, 0);
    int64_t id = 0;
    // An account whose part before "@" is not a number keeps accountid 0.
    if (!ParseWholeInteger(account.substr(0, account.find('@')), id)) continue;
    batch.Add({"update vd_messagenew set accountid=? where account=?", {id, account}});
  }
  for (int r = 0; r < messages.RowCount(); ++r) {
    // The select returns fromgroup before touser, but the call takes touser first.
    const int64_t id = GetConversationId(messages.GetString(r, 1), messages.GetString(r, 3),
                                         messages.GetString(r, 2), ownAccount);
    if (id == 0) continue;  // the row holds 0 already
    batch.Add({"update vd_message set accountid=? where id=?", {id, messages.GetInt64(r, 0)}});
  }
  // Rows left at 0 do not hold back the flag, so they are not tried again.
  if (batch.Flush()) MarkRun(infoDb, kFlagConversationIds);
}
