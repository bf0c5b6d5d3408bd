/*
 * Gives the conversation tests a paging model, direct access to vd_message and control of the
 * login manager's media folders. The model builds its page SQL itself, while the seeding and
 * reading functions each open their own short-lived SQLite connection to the same database. A test
 * can therefore seed rows, page them through the model and compare the result with PlainIds, which
 * does not pass through the model.
 */
#include "support/conv_harness.h"

#include <sqlite3.h>

#include <QDir>

#include <stdexcept>

#include "conversations/im_msg_entity.h"
#include "core/sql_literal.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"

namespace {

// An open connection to the account database, closed on scope exit.
struct TDb {
  explicit TDb(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    // Waits up to 5000 ms for a lock held by another connection, such as the program's own,
    // instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
  }
  ~TDb() { sqlite3_close(db); }
  // The caller owns the statement and must finalize it before the TDb goes, because sqlite3_close
  // refuses a connection with open statements.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
  }
  sqlite3* db = nullptr;
};

// SQLite takes its own copy (SQLITE_TRANSIENT), since bytes is gone when this returns and the
// statement is stepped later.
void BindText(sqlite3_stmt* statement, int index, const QString& value) {
  const QByteArray bytes = value.toUtf8();
  sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

}  // namespace

// The base is constructed before m_rows, so what it receives here is only the address of a list
// that does not exist yet.
TPageModel::TPageModel() : ImSessionBase(nullptr, &m_rows) {}

// Clearing happens here because m_rows and m_head are destroyed before the base's destructor runs.
TPageModel::~TPageModel() { clearData(); }

QString TPageModel::getQuerySql(const QString& account, int type, int offset, int count) {
  static const QString kColumns =
      "id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,sendflag,"
      "sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath";
  // SQLite reads "LIMIT a,b" as offset then count: offset 20 and count 10 give "20,10", which
  // skips 20 rows and returns at most 10.
  const QString limit = QString("%1,%2").arg(offset).arg(count);
  const QString who = sqlLiteral(account);
  // A one-to-one conversation holds messages in both directions, so account may be sender or
  // receiver. Any type other than 0 takes the group query below, where account is the receiver and
  // must equal fromgroup.
  if (type == 0)
    return "SELECT " + kColumns + " FROM vd_message WHERE (fromuser=" + who + " or touser=" + who +
           ") and totype=0 and deleted=0 ORDER BY sendtime DESC, id DESC LIMIT " + limit;
  return "SELECT " + kColumns + " FROM vd_message WHERE (touser=" + who +
         ") and totype=1 and deleted=0 and touser=fromgroup ORDER BY sendtime DESC, id DESC LIMIT " + limit;
}

void TPageModel::addNewest(const QVariantMap& map, bool moveOffset) {
  auto* entity = new ImMsgEntity(map);
  // The entity is filed by its id as well as shown at row 0; a map without "id" files it under 0.
  m_head.listMap.insert(map.value("id").toInt(), entity);
  insert(0, entity);
  if (moveOffset) noteRowInserted();
}

TSeedRow SeedRow(int msgtype, const QString& content, const QString& remark, const QString& sendtime,
                 const QString& from, const QString& to) {
  // Fields without a parameter keep the struct's defaults, for example totype 0, msgid 1 and
  // sendstate 1.
  TSeedRow row;
  row.msgtype = msgtype;
  row.content = content;
  row.remark = remark;
  row.sendtime = sendtime;
  row.fromuser = from;
  row.touser = to;
  return row;
}

int SeedMessage(const std::string& database, const TSeedRow& row) {
  TDb db(database);
  sqlite3_stmt* statement = db.prepare(
      "insert into vd_message(msgtype,fromuser,touser,totype,content,remark,sendtime,sendflag,revokeflag,"
      "localpath,orilocalpath,fromgroup,sendstate,msgid) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // SQLite numbers parameters from 1, hence the increment before each use. The binds must follow
  // the column list above exactly, as nothing but their order ties a value to its column.
  int index = 0;
  sqlite3_bind_int(statement, ++index, row.msgtype);
  for (const QString* text : {&row.fromuser, &row.touser}) BindText(statement, ++index, *text);
  sqlite3_bind_int(statement, ++index, row.totype);
  for (const QString* text : {&row.content, &row.remark, &row.sendtime}) BindText(statement, ++index, *text);
  sqlite3_bind_int(statement, ++index, row.sendflag);
  sqlite3_bind_int(statement, ++index, row.revokeflag);
  for (const QString* text : {&row.localpath, &row.orilocalpath, &row.fromgroup}) BindText(statement, ++index, *text);
  sqlite3_bind_int(statement, ++index, row.sendstate);
  sqlite3_bind_int(statement, ++index, row.msgid);
  if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.db));
  sqlite3_finalize(statement);
  // The last rowid is kept per connection, so inserts made elsewhere in the meantime cannot change
  // it.
  return static_cast<int>(sqlite3_last_insert_rowid(db.db));
}

QString StoredColumn(const std::string& database, int id, const char* column) {
  TDb db(database);
  // A column name cannot be a bound parameter, so it is joined into the text; only the id is
  // bound.
  const std::string sql = std::string("select ") + column + " from vd_message where id=?";
  sqlite3_stmt* statement = db.prepare(sql.c_str());
  sqlite3_bind_int(statement, 1, id);
  QString value;
  // A missing row and a NULL column both end as an empty string, since fromUtf8 turns a null
  // pointer into one.
  if (sqlite3_step(statement) == SQLITE_ROW)
    value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  return value;
}

QList<int> PlainIds(const std::string& database, const QString& account) {
  TDb db(database);
  sqlite3_stmt* statement = db.prepare(
      "select id,msgtype from vd_message where (fromuser=?1 or touser=?1) and totype=0 and deleted=0 "
      "order by sendtime desc, id desc");
  // Both uses of ?1 take this single value.
  BindText(statement, 1, account);
  QList<int> ids;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const int msgtype = sqlite3_column_int(statement, 1);
    // Types 9 and 14 are left out after the read: ids 7, 6 and 5 with types 0, 9 and 1 give 7, 5.
    if (msgtype != 9 && msgtype != 14) ids.append(sqlite3_column_int(statement, 0));
  }
  sqlite3_finalize(statement);
  return ids;
}

// The folders themselves are made as a sign-in's acceptance makes them.
void InitMediaFolders(const QString& account) {
  ImLoginManagerPrivate* login = ImLoginManager::instance()->d_func();
  // Comes first, because the loop below reads the paths after it.
  login->initDataPath(account);
  for (const QString& folder : {login->m_sPortraitPath, login->m_sAudioPath, login->m_sVideoPath,
                                login->m_sDocumentPath, login->m_sImagePath})
    QDir().mkpath(folder);
}

void ForgetMediaFolders() {
  ImLoginManagerPrivate* login = ImLoginManager::instance()->d_func();
  // Pointers, so that the manager's own members are cleared and not copies; the folders on disk
  // stay.
  for (QString* path : {&login->m_sPortraitPath, &login->m_sAudioPath, &login->m_sVideoPath, &login->m_sDocumentPath,
                        &login->m_sImagePath})
    path->clear();
}

QString MediaFolder(int msgtype) { return ImLoginManager::instance()->getLocalDataPath(msgtype); }
