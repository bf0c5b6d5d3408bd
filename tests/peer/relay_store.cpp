/*
 * Keeps the demo's state as SQLite rows: each writer replaces the row with the same primary key,
 * readers copy rows out, and both go through Run, which prepares, binds, steps and finalizes one
 * statement. Open has to come first, because Run fails without a handle. A recursive mutex covers
 * the handle, the nesting depth and the failure flag, so the thread of a Transaction can go on
 * calling the store while other threads wait.
 */
#include "relay_store.h"

#include <cstdio>

namespace {

// SQLite gives a null pointer for an SQL NULL, from which no std::string can be built; it reads as
// an empty text.
std::string Column(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// The size is asked for because the data may hold zero bytes, where Column would stop. A blob of
// length zero also comes back as a null pointer and reads as an empty string.
std::string BytesColumn(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string();
}

// Runs at every Open; existing tables stay as they are, so a column added here does not reach a
// file made earlier. The inserts and the select in Messages go by column position, so the order of
// columns must match them.
constexpr const char* kSchema =
    "pragma journal_mode=wal;"
    "pragma synchronous=normal;"
    "create table if not exists message(id integer primary key, fromuser text, fromgroup text, touser text,"
    " msgtype text, content text, remark text, curtime text, fromversion integer, fromdev integer,"
    " serialid integer);"
    "create table if not exists readmark(account text, conversation text, position integer,"
    " primary key(account, conversation));"
    "create table if not exists deletion(account text, conversation text, msgid integer,"
    " primary key(account, msgid));"
    "create table if not exists tie(owner text, other text, isfriend integer, blocked integer, remark text,"
    " primary key(owner, other));"
    "create table if not exists request(fromuser text, touser text, message text, state integer, time text,"
    " seen integer, primary key(fromuser, touser));"
    "create table if not exists grp(id text primary key, record text);"
    "create table if not exists pin(account text primary key, list text);"
    "create table if not exists blob(kind text, key text, data blob, primary key(kind, key));"
    "create table if not exists token(token text primary key, account text);";

}  // namespace

TPeerRelayStore::~TPeerRelayStore() { sqlite3_close(db_); }

bool TPeerRelayStore::Open(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return false;
  // A statement waits up to 5000 ms for another connection's lock before it fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  char* error = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "relay store %s: %s\n", path.c_str(), error ? error : "");
    sqlite3_free(error);
    return false;
  }
  return true;
}

bool TPeerRelayStore::Run(const std::string& sql, const std::vector<Value>& values,
                          const std::function<void(sqlite3_stmt*)>& row) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sqlite3_stmt* stmt = nullptr;
  // No statement exists to finalize here, but the failure is noted so that an enclosing
  // transaction rolls back.
  if (!db_ || sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    failed_ = true;
    return false;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] goes to the first question mark.
    const int at = static_cast<int>(i + 1);
    if (values[i].isNumber) {
      sqlite3_bind_int64(stmt, at, values[i].number);
    } else if (values[i].isBytes) {
      sqlite3_bind_blob(stmt, at, values[i].text.data(), static_cast<int>(values[i].text.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(stmt, at, values[i].text.c_str(), static_cast<int>(values[i].text.size()), SQLITE_TRANSIENT);
    }
  }
  int step = SQLITE_ROW;
  // An insert is done at its first step; a select gives one SQLITE_ROW per row before SQLITE_DONE.
  // After an error midway the rows already handed over stay, so a reader may return a partial
  // list.
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
    if (row) row(stmt);
  sqlite3_finalize(stmt);
  // Failures only add up, so a later success does not hide an earlier failure in the same
  // transaction.
  failed_ = failed_ || step != SQLITE_DONE;
  return step == SQLITE_DONE;
}

TPeerRelayStore::Transaction::Transaction(TPeerRelayStore* store) : store_(store) {
  if (!store_) return;
  // Locked without a guard because the lock must outlast the constructor; the destructor unlocks
  // it and so has to run on the same thread.
  store_->mutex_.lock();
  // With two nested transactions the depth goes 0, 1, 2 and only the step from 0 begins one. The
  // flag is cleared before the begin, so that a begin that fails counts as a failure.
  if (store_->depth_++ == 0) {
    store_->failed_ = false;
    store_->Run("begin immediate", {});
  }
}

TPeerRelayStore::Transaction::~Transaction() {
  if (!store_) return;
  // The depth goes back 2, 1, 0 and only 0 ends the transaction, so a failure in an inner one
  // undoes the outer one's changes too. A failed commit is rolled back, or the connection could
  // stay inside the transaction and refuse the next begin.
  if (--store_->depth_ == 0) {
    if (store_->failed_ || !store_->Run("commit", {})) store_->Run("rollback", {});
  }
  store_->mutex_.unlock();
}

void TPeerRelayStore::AddMessage(const TPeerHistoryMessage& m) {
  Run("insert or replace into message values(?,?,?,?,?,?,?,?,?,?,?)",
      {m.id, m.fromuser, m.fromgroup, m.touser, m.msgtype, m.content, m.remark, m.curtime,
       static_cast<int64_t>(m.fromversion), static_cast<int64_t>(m.fromdev), m.serialid});
}

std::vector<TPeerHistoryMessage> TPeerRelayStore::Messages() {
  std::vector<TPeerHistoryMessage> out;
  Run("select * from message order by id", {}, [&](sqlite3_stmt* s) {
    TPeerHistoryMessage m;
    m.id = sqlite3_column_int64(s, 0);
    m.fromuser = Column(s, 1);
    m.fromgroup = Column(s, 2);
    m.touser = Column(s, 3);
    m.msgtype = Column(s, 4);
    m.content = Column(s, 5);
    m.remark = Column(s, 6);
    m.curtime = Column(s, 7);
    m.fromversion = sqlite3_column_int(s, 8);
    m.fromdev = sqlite3_column_int(s, 9);
    m.serialid = sqlite3_column_int64(s, 10);
    out.push_back(std::move(m));
  });
  return out;
}

// Stores the position as given, even one lower than before; which position counts is up to the
// caller.
void TPeerRelayStore::SetReadMark(const TPeerRelayMark& mark) {
  Run("insert or replace into readmark values(?,?,?)", {mark.account, mark.conversation, mark.value});
}

std::vector<TPeerRelayMark> TPeerRelayStore::ReadMarks() {
  std::vector<TPeerRelayMark> out;
  Run("select account, conversation, position from readmark", {},
      [&](sqlite3_stmt* s) { out.push_back({Column(s, 0), Column(s, 1), sqlite3_column_int64(s, 2)}); });
  return out;
}

void TPeerRelayStore::AddDeletion(const TPeerRelayMark& deletion) {
  Run("insert or replace into deletion values(?,?,?)", {deletion.account, deletion.conversation, deletion.value});
}

std::vector<TPeerRelayMark> TPeerRelayStore::Deletions() {
  std::vector<TPeerRelayMark> out;
  Run("select account, conversation, msgid from deletion", {},
      [&](sqlite3_stmt* s) { out.push_back({Column(s, 0), Column(s, 1), sqlite3_column_int64(s, 2)}); });
  return out;
}

// A row holds one direction, so a mutual friendship takes two calls with owner and other
// exchanged. Replacing a row gives it a new rowid, which moves a changed tie to the end of Ties.
void TPeerRelayStore::SetTie(const TPeerRelayTie& tie) {
  Run("insert or replace into tie values(?,?,?,?,?)",
      {tie.owner, tie.other, static_cast<int64_t>(tie.isFriend), static_cast<int64_t>(tie.blocked), tie.remark});
}

std::vector<TPeerRelayTie> TPeerRelayStore::Ties() {
  std::vector<TPeerRelayTie> out;
  Run("select owner, other, isfriend, blocked, remark from tie order by rowid", {}, [&](sqlite3_stmt* s) {
    out.push_back({Column(s, 0), Column(s, 1), sqlite3_column_int(s, 2) != 0, sqlite3_column_int(s, 3) != 0,
                   Column(s, 4)});
  });
  return out;
}

// A second request between the same sender and receiver overwrites the first one's message, state
// and seen mark.
void TPeerRelayStore::SetRequest(const TPeerRelayRequest& r) {
  Run("insert or replace into request values(?,?,?,?,?,?)",
      {r.from, r.to, r.message, static_cast<int64_t>(r.state), r.time, static_cast<int64_t>(r.seen)});
}

std::vector<TPeerRelayRequest> TPeerRelayStore::Requests() {
  std::vector<TPeerRelayRequest> out;
  Run("select fromuser, touser, message, state, time, seen from request order by rowid", {}, [&](sqlite3_stmt* s) {
    out.push_back({Column(s, 0), Column(s, 1), Column(s, 2), sqlite3_column_int(s, 3), Column(s, 4),
                   sqlite3_column_int(s, 5) != 0});
  });
  return out;
}

void TPeerRelayStore::SetGroup(const std::string& groupId, const std::string& record) {
  Run("insert or replace into grp values(?,?)", {groupId, record});
}

std::vector<std::string> TPeerRelayStore::Groups() {
  std::vector<std::string> out;
  Run("select record from grp order by id", {}, [&](sqlite3_stmt* s) { out.push_back(Column(s, 0)); });
  return out;
}

// An empty list is stored as a row too, so Pins can tell an account that cleared its pins from one
// that never set any.
void TPeerRelayStore::SetPins(const std::string& account, const std::string& list) {
  Run("insert or replace into pin values(?,?)", {account, list});
}

std::vector<std::pair<std::string, std::string>> TPeerRelayStore::Pins() {
  std::vector<std::pair<std::string, std::string>> out;
  Run("select account, list from pin", {}, [&](sqlite3_stmt* s) { out.emplace_back(Column(s, 0), Column(s, 1)); });
  return out;
}

void TPeerRelayStore::SetBlob(const std::string& kind, const std::string& key, const std::string& data) {
  Run("insert or replace into blob values(?,?,?)", {kind, key, Value::Bytes(data)});
}

std::vector<std::pair<std::string, size_t>> TPeerRelayStore::BlobSizes(const std::string& kind) {
  std::vector<std::pair<std::string, size_t>> out;
  Run("select key, length(data) from blob where kind=? order by rowid", {kind}, [&](sqlite3_stmt* s) {
    out.emplace_back(Column(s, 0), static_cast<size_t>(sqlite3_column_int64(s, 1)));
  });
  return out;
}

// Gives nullopt when no row matches or the query fails; a stored blob of zero bytes gives an empty
// string.
std::optional<std::string> TPeerRelayStore::Blob(const std::string& kind, const std::string& key) {
  std::optional<std::string> out;
  Run("select data from blob where kind=? and key=?", {kind, key}, [&](sqlite3_stmt* s) { out = BytesColumn(s, 0); });
  return out;
}

void TPeerRelayStore::AddToken(const std::string& token, const std::string& account) {
  Run("insert or replace into token values(?,?)", {token, account});
}

std::vector<std::pair<std::string, std::string>> TPeerRelayStore::Tokens() {
  std::vector<std::pair<std::string, std::string>> out;
  Run("select token, account from token order by rowid", {},
      [&](sqlite3_stmt* s) { out.emplace_back(Column(s, 0), Column(s, 1)); });
  return out;
}
