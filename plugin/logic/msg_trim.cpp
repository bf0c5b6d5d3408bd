// Trimming: group conversations are cut down to their newest 100 stored
// rows; the messages can be fetched again as history.
#include <string>

#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "logic/msg_sync_manager.h"

namespace {

constexpr int kKeptRows = 100;
constexpr int64_t kPauseUntouchedMs = 50;
constexpr int64_t kPauseMs = 300;

// The order of a group's rows `r`, oldest first. Row ids say nothing about
// age (a page fetched by scrolling back is stored after newer messages), so
// server rows go by their message id, and a local row without one (unsent,
// failed, a local notice) right after the newest server row sent at or
// before its send time, local rows among themselves by send time. The one
// parameter is the group's conversation id.
constexpr char kOldestFirst[] =
    "case when r.msgid>0 then r.msgid else coalesce((select max(s.msgid) from vd_message s where "
    "s.accountid=? and s.totype=1 and s.msgid>0 and s.sendtime<=r.sendtime),0) end,"
    "r.msgid<=0,r.sendtime,r.id";

}  // namespace

void TMsgSyncManager::TrimGroupMessages(const TMsgSession& session, const std::function<bool(int64_t)>& pause,
                                        const std::function<std::string()>& openChat) {
  if (!session.db) return;
  BaseDBManager& db = *session.db;
  TQueryResult groups;
  if (!db.Exec("select groupid from vd_group  where groupstate=0", &groups)) return;
  for (int r = 0; r < groups.RowCount(); ++r) {
    const std::string group = groups.GetString(r, 0);
    const std::string open = openChat ? openChat() : session.openChat;
    if (!group.empty() && group != open && group != session.account &&
        group.find("group") != std::string::npos) {
      const int64_t conversation = ConversationIdOfAccount(group);
      // Only the group's own rows: a one-to-one conversation with the same
      // number shares the conversation id.
      const int rows =
          db.QueryInt("select count(*) from vd_message where accountid=? and totype=1", 0, {conversation});
      if (rows <= kKeptRows) {
        if (!pause(kPauseUntouchedMs)) return;
        continue;
      }
      db.Exec(TSqlStatement{std::string("delete from vd_message where id in (select id from vd_message r where "
                                        "accountid=? and totype=1 and deleted=0 order by ") +
                                kOldestFirst + " LIMIT ?)",
                            {conversation, conversation, int64_t{rows - kKeptRows}}});
    }
    if (!pause(kPauseMs)) return;
  }
}
