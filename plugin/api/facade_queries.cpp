// Facade methods that read the account database for the host: the query
// handle family, the mention flags of group conversations, and the lookups
// answered from the contact and group caches. They run on the caller's thread.
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "api/query_handles.h"
#include "api/string_pool.h"
#include "core/plugin_state.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"

namespace {

// The account database; null before Init, after Release or before SetDatabase.
std::shared_ptr<TDBManager> AccountDatabase() {
  TEngineUse engine;
  // The shared pointer outlives the engine use that ends here, so a database replaced by
  // SetDatabase meanwhile stays alive until the caller's statement is done with it.
  return engine ? engine->GetDBManager() : nullptr;
}

// One field of a cached user by GetUserInfo's type; "" for another type.
std::string ContactField(const TContactInfo& contact, int type) {
  // The numbers are what the host passes, so they cannot be reordered. Number fields come back as
  // decimal text: an isfriend of 1 under type 8 gives "1".
  switch (type) {
    case 0: return contact.name;
    case 1: return contact.summary;
    case 2: return contact.logo;
    case 3: return contact.biglogo;
    case 4: return std::to_string(contact.champflag);
    case 5: return contact.legalizetag;
    case 6: return std::to_string(contact.crowntype);
    case 7: return std::to_string(contact.authtype);
    case 8: return std::to_string(contact.isfriend);
    default: return "";
  }
}

// The group cache's text for `read`, pooled; the empty text without an engine.
template <class F>
const char* GroupText(F&& read) {
  TEngineUse engine;
  return engine ? PoolText(read(engine->GroupCache())) : EmptyText();
}

}  // namespace

long TAPIInterface::DBSelectSql(const char* sql) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  if (!db) return 0;
  // The rows belong to this call until Add moves them into the handle table; when the statement
  // fails they are freed on return and the host gets 0. A handle that was given out keeps its rows
  // until DBRelease.
  auto rows = std::make_unique<TQueryResult>();
  if (!db->Exec(ArgText(sql), rows.get())) return 0;
  return QueryHandles().Add(std::move(rows));
}

long TAPIInterface::DBSelectSql(const char* sql, const char* const* texts, int count) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  // A null `texts` is accepted only with a count of 0.
  if (!db || count < 0 || (count > 0 && !texts)) return 0;
  TSqlStatement statement{ArgText(sql), {}};
  // Each value is bound to a ? in order, texts[0] to the first, and never becomes part of the SQL.
  // All are bound as text, which matters where SQLite converts nothing: length(name)=? with "5"
  // does not match a name of five characters.
  for (int i = 0; i < count; ++i) statement.args.emplace_back(ArgText(texts[i]));
  auto rows = std::make_unique<TQueryResult>();
  if (!db->Exec(statement, rows.get())) return 0;
  return QueryHandles().Add(std::move(rows));
}

int TAPIInterface::DBGetRecordCount(long handle) {
  // Holding the rows through a shared pointer keeps them alive for this read even if another
  // thread releases the handle. An unknown handle gives 0, the same as a result without rows.
  std::shared_ptr<const TQueryResult> rows = QueryHandles().Find(handle);
  return rows ? rows->RowCount() : 0;
}

int TAPIInterface::DBGetFieldCount(long handle) {
  std::shared_ptr<const TQueryResult> rows = QueryHandles().Find(handle);
  return rows ? rows->ColumnCount() : 0;
}

int TAPIInterface::DBGetIntValue(long handle, int row, int column) {
  std::shared_ptr<const TQueryResult> rows = QueryHandles().Find(handle);
  return rows ? rows->GetInt(row, column) : 0;
}

const char* TAPIInterface::DBGetStrValue(long handle, int row, int column) {
  std::shared_ptr<const TQueryResult> rows = QueryHandles().Find(handle);
  return rows ? PoolText(rows->Cell(row, column)) : EmptyText();
}

int TAPIInterface::DBGetRowValues(long handle, int row, const char** values, int count) {
  // Each column takes a pool slot, so a row wider than the pool could not have all its texts held
  // at once. A refusal here leaves `values` untouched.
  if (!values || count <= 0 || static_cast<size_t>(count) > kThreadPoolCapacity) return 0;
  std::shared_ptr<const TQueryResult> rows = QueryHandles().Find(handle);
  TStringPool& pool = ThreadStringPool();
  for (int column = 0; column < count; ++column)
    values[column] = rows ? pool.Store(rows->Cell(row, column)) : EmptyText();
  // By now every entry of `values` has been set, even for an unknown handle or a row out of range;
  // only the result tells them apart. With 3 rows, row 2 gives 1 and row 3 gives 0.
  return rows && row >= 0 && row < rows->RowCount() ? 1 : 0;
}

void TAPIInterface::DBRelease(long handle) { QueryHandles().Release(handle); }

// Streams the rows to `visit` on the caller's thread without a handle or the string pool. The
// manager stays locked throughout, so a visitor that is slow holds up the database's other users,
// and one that waits for a thread needing this database would never return.
int TAPIInterface::DBSelectRows(const char* sql, TAPIRowVisitor visit, void* context) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  if (!db || !visit) return 0;
  const std::string text = ArgText(sql);
  // The check and the run under one hold of the manager, so nothing changes
  // the schema in between; a failure is reported once by the manager and
  // never run again.
  TDBManagerLock lock(*db);
  if (!IsSingleQuery(db->Connection(), text)) return 0;
  // One array serves all rows and is overwritten for the next, so the visitor must copy what it
  // wants to keep.
  std::vector<const char*> values;
  return db->ExecRows(TSqlStatement{text, {}}, [&](const TRowView& row) {
    const int count = row.ColumnCount();
    values.resize(static_cast<size_t>(count));
    for (int column = 0; column < count; ++column) values[static_cast<size_t>(column)] = row.Text(column);
    visit(context, values.data(), count);
  });
}

long TAPIInterface::DBExecSql(const char* sql) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  return db ? db->Exec(ArgText(sql)) : 0;
}

int TAPIInterface::ClearAtFlag(const char* account) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  if (!db) return 0;
  return db->Exec(TSqlStatement{"update vd_message set atflag=0 where accountid=? and totype=1",
                                {ConversationIdOfAccount(ArgText(account))}});
}

int TAPIInterface::SearchAtMsg(const char* account, int atflag) {
  std::shared_ptr<TDBManager> db = AccountDatabase();
  if (!db) return 0;
  // The arguments follow the order of the ? marks, flag first. The flag is compared for equality,
  // so asking for 1 does not find a row that holds 2.
  return db->HasRows("select atflag from vd_message where atflag=? and accountid=?  and totype=1",
                     {int64_t{atflag}, ConversationIdOfAccount(ArgText(account))})
             ? 1
             : 0;
}

int TAPIInterface::ExistUser(const char* account) {
  TEngineUse engine;
  // Answers from the cache alone: a user whose row is in the database but not loaded into the
  // cache counts as absent.
  return engine && engine->ContactCache().GetContact(ArgText(account)) ? 1 : 0;
}

const char* TAPIInterface::GetUserInfo(const char* account, int type) {
  TEngineUse engine;
  if (!engine) return EmptyText();
  // The optional holds its own contact, so the field is read after the cache call has returned. An
  // unknown account and an unknown type both reach the host as an empty text.
  std::optional<TContactInfo> contact = engine->ContactCache().GetContact(ArgText(account));
  return contact ? PoolText(ContactField(*contact, type)) : EmptyText();
}

const char* TAPIInterface::GetGroupBasic(const char* groupid) {
  return GroupText([&](TGroupCache& groups) { return groups.GetGroupBasic(ArgText(groupid)); });
}

int TAPIInterface::GetGroupBasicFields(const char* groupid, TAPIGroupBasic* out) {
  TEngineUse engine;
  if (!engine || !out) return 0;
  // The cache lends `g` to the callback, so both texts are pooled inside it. The braces fill
  // TAPIGroupBasic by position and must follow its member order. When ReadGroup reports no group,
  // the result is 0.
  return engine->GroupCache().ReadGroup(ArgText(groupid),
                                        [out](const TGroupInfo& g) {
                                          *out = {PoolText(g.groupname), PoolText(g.grouplogo), g.groupstate, g.role,
                                                  g.title};
                                        })
             ? 1
             : 0;
}

const char* TAPIInterface::GetGroupInfo(const char* groupid, int flag) {
  return GroupText([&](TGroupCache& groups) { return groups.GetGroupInfo(ArgText(groupid), flag); });
}

const char* TAPIInterface::GetGroupInfobytype(const char* groupid, int type) {
  return GroupText([&](TGroupCache& groups) { return groups.GetGroupInfobytype(ArgText(groupid), type); });
}
