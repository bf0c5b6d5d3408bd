/*
 * Brings the program to a signed-in state for a test and takes it down again. The offline way
 * writes the account's rows with plain SQLite while the core has another database open, then lets
 * the login manager open the account. The online way signs in to in-process servers and finds its
 * answers among recorded deliveries, running the event loop while it waits. Both work on
 * process-wide singletons and the default Qt database connection, so the end of an account takes
 * these away from the whole process. The helpers at the end read models and the database without
 * changing them.
 */
#include "support/im_harness.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login_side.h"
#include "shell/im_create_class_manager.h"
#include "support/bridge_peer.h"
#include "support/post_login.h"
#include "user_service.h"

// ---- stepped clock and time zone ----

void TSteppedClock::singleShot(int msec, QObject* context, std::function<void()> action) {
  // The due time counts from the stepped time: 500 asked for at 2000 is due at 2500. The order
  // number rises with each call and settles ties.
  m_shots.push_back({m_nowMs + msec, m_order++, context, std::move(action)});
}

void TSteppedClock::advance(qint64 ms) {
  const qint64 end = m_nowMs + ms;
  // The earliest shot is looked up afresh each round because an action may schedule more, and
  // those run in the same call if due by its end. With a timer that renews itself every 300,
  // advance(1000) from 0 runs it at 300, 600 and 900 and leaves the one due at 1200.
  for (;;) {
    auto next = std::min_element(m_shots.begin(), m_shots.end(), [](const Shot& a, const Shot& b) {
      return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    if (next == m_shots.end() || next->dueMs > end) break;
    // Taken out of the list before it runs: the action may call singleShot, and growing the vector
    // would invalidate the iterator and the stored function.
    Shot shot = std::move(*next);
    m_shots.erase(next);
    // The action sees the time it was due, not the end of the step, so a timer it starts counts
    // from there.
    m_nowMs = shot.dueMs;
    // A shot whose context is gone, or was null from the start, is dropped without running.
    if (shot.context) shot.action();
  }
  m_nowMs = end;
}

TSteppedClock* InstallSteppedClock() {
  auto clock = std::make_unique<TSteppedClock>();
  // The plain pointer is taken before the move, which leaves the unique_ptr empty.
  TSteppedClock* raw = clock.get();
  HGlobal::instance()->setSystemServices(std::move(clock));
  return raw;
}

void PinTimeZone() {
  // A POSIX rule: no zone files needed.
  setenv("TZ", "CST-8", 1);
  // POSIX offsets count westward, so "CST-8" is eight hours ahead of UTC and 00:00 UTC reads as
  // 08:00. The C library takes up the changed variable here.
  tzset();
}

// ---- account database ----

std::string AccountDatabasePath(const QString& phone) {
  return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" + phone + "/VordaChat.db")
      .toStdString();
}

void ForgetAccount(const QString& phone) {
  // The database file's directory is the phone's own folder, so everything else kept in it goes
  // too.
  QFileInfo(QString::fromStdString(AccountDatabasePath(phone))).dir().removeRecursively();
  // Instances on one file share their data: the program's store sees this.
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
  settings.remove(phone);
  settings.sync();
}

void CloseModelsConnection() {
  if (!QSqlDatabase::contains(QSqlDatabase::defaultConnection)) return;
  // The false asks for the connection without opening it. The handle is a temporary that ends with
  // this statement, because Qt expects no handle to be left when removeDatabase runs.
  QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
  QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

namespace {

// Null is tested before the type, since a null QVariant can still have the type String and would
// then be stored as empty text. Types without a branch of their own are stored as 64-bit integers,
// so true becomes 1.
bool BindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
  int result = SQLITE_OK;
  if (value.isNull()) {
    result = sqlite3_bind_null(statement, index);
  } else if (value.type() == QVariant::String) {
    const QByteArray text = value.toString().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are freed when this block ends, before
    // the statement is stepped.
    result = sqlite3_bind_text(statement, index, text.constData(), text.size(), SQLITE_TRANSIENT);
  } else if (value.type() == QVariant::Double) {
    result = sqlite3_bind_double(statement, index, value.toDouble());
  } else {
    result = sqlite3_bind_int64(statement, index, value.toLongLong());
  }
  return result == SQLITE_OK;
}

bool BindAll(sqlite3_stmt* statement, const QVariantList& values) {
  // SQLite numbers its parameters from 1, the list from 0.
  for (int i = 0; i < values.size(); ++i)
    if (!BindValue(statement, i + 1, values[i])) return false;
  return true;
}

}  // namespace

bool WriteTableRows(const std::string& path, const std::vector<TTableRows>& tables) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error instead of a new, empty database. From here
  // on, ok turns false at the first failure and skips the later SQL steps, the commit included, so
  // closing the connection rolls back what was inserted.
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  // A lock held by another connection is waited for, up to five seconds.
  if (ok) sqlite3_busy_timeout(db, 5000);
  ok = ok && sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const TTableRows& table : tables) {
    std::string names;
    std::string marks;
    for (const std::string& column : table.columns) {
      names += (names.empty() ? "" : ",") + column;
      marks += marks.empty() ? "?" : ",?";
    }
    // Names cannot be bound, so they go into the text as they are: two columns give "insert into
    // vd_group(groupid,groupname) values(?,?)".
    const std::string sql = "insert into " + table.table + "(" + names + ") values(" + marks + ")";
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
    for (const QVariantList& row : table.rows) {
      // The width is checked first because a reset keeps earlier bindings: a row that is too short
      // would otherwise take its last cells from the row before.
      ok = ok && row.size() == static_cast<int>(table.columns.size()) && BindAll(insert, row) &&
           sqlite3_step(insert) == SQLITE_DONE;
      if (insert) sqlite3_reset(insert);
    }
    // Does nothing for a null statement. An unfinalized one would keep sqlite3_close from closing
    // the connection.
    sqlite3_finalize(insert);
  }
  ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// ---- offline account ----

TOfflineAccount::TOfflineAccount(const QMap<QString, QString>& saved, const std::vector<TTableRows>& tables)
    : m_database(AccountDatabasePath(kHarnessPhone)) {
  PinTimeZone();
  ForgetAccount(kHarnessPhone);
  ImUiInterface* core = ImUiInterface::instance();
  core->Init();
  QDir().mkpath(QFileInfo(QString::fromStdString(m_database)).absolutePath());
  // The core makes the schema; rows and saved values go in while another
  // database is open, and load when the account database opens again. The
  // core may still hold an earlier account's file under the same path.
  const std::string other = m_dir.File("other.db");
  if (core->SetDatabase(other.c_str()) != 2) throw std::runtime_error("cannot open " + other);
  if (core->SetDatabase(m_database.c_str()) != 2) throw std::runtime_error("cannot open " + m_database);
  if (core->SetDatabase(other.c_str()) != 2) throw std::runtime_error("cannot return to " + other);
  std::vector<TSavedValue> values;
  for (auto it = saved.begin(); it != saved.end(); ++it)
    values.emplace_back(1, it.key().toStdString(), it.value().toStdString());
  // Cuts the three characters of ".db", so "VordaChat.db" gives "VordaChat_info.db" in the same
  // folder.
  const std::string companion = m_database.substr(0, m_database.size() - 3) + "_info.db";
  if (!SeedSavedValues(companion, values)) throw std::runtime_error("cannot write saved values");
  if (!WriteTableRows(m_database, tables)) throw std::runtime_error("cannot write the rows of " + m_database);

  HConfig* config = HConfig::instance();
  config->setValue("LastloginAccount", kHarnessPhone);
  ImLoginManagerPrivate* login = ImLoginManager::instance()->d_func();
  login->initDataPath(kHarnessPhone);
  login->initDatabase(QString::fromStdString(m_database));
  // As the service's acceptance of the sign-in would: the account's folders.
  login->m_sSigningIn = kHarnessPhone;
  login->keepSignedInAccount();
  // The results of the login manager's calls are not looked at above, so the core itself is asked:
  // "select 1" must give exactly one record.
  const long probe = core->DBSelectSql("select 1");
  const bool open = core->DBGetRecordCount(probe) == 1;
  core->DBRelease(probe);
  if (!open) throw std::runtime_error("the account database did not open again");
  config->setValue("MY_ACCOUNT", kHarnessAccount);
}

// The order matters: the singletons go while the core is still there, then the core and the Qt
// connection let go of the database, and only then is its folder removed.
TOfflineAccount::~TOfflineAccount() {
  HSingletons::DeleteAll();
  ImUiInterface::instance()->Release();
  CloseModelsConnection();
  ForgetAccount(kHarnessPhone);
}

void InjectDelivery(int method, int status, int dialogID, const QString& text) {
  ui_CallBack(method, status, dialogID, 0, text.toUtf8().constData());
}

// ---- online account ----

namespace {

constexpr int kLoginSuccess = 100004;
constexpr int kLoginFailure = 100005;
// The core's answer to its own start-up download of the product configuration.
constexpr int kStartupDownloadAnswer = 200209;

}  // namespace

TOnlineAccount::TOnlineAccount() : m_peer(std::make_unique<TBridgePeer>()), m_im(std::make_unique<TestImServer>()) {
  PinTimeZone();
  ForgetAccount(QString::fromStdString(m_account.phone));
  if (!m_peer->Start(!ImUiInterface::instance()->isTest()) || !m_im->Start())
    throw std::runtime_error("the test peer did not start");
  m_im->SetSessionSide(true);
  m_login = std::make_unique<TPeerLoginService>(m_peer->http());
  m_loginSide = std::make_unique<TPeerLoginSide>(m_peer->http());
  m_users = std::make_unique<TPeerUserService>(m_peer->http());
  // The port is read after the server has started. SignIn registers the account with the login
  // service, so a test changes account() before that call.
  m_account.proxyServer = "127.0.0.1:" + std::to_string(m_im->Port());
}

// The factory holds the engine's root context and so goes before the engine. The servers stop only
// after the singletons that talk to them are gone.
TOnlineAccount::~TOnlineAccount() {
  m_factory.reset();
  m_engine.reset();
  HSingletons::DeleteAll();
  m_recorder.reset();
  CloseModelsConnection();
  m_im->Stop();
  m_peer->Stop();
  ForgetAccount(QString::fromStdString(m_account.phone));
}

bool TOnlineAccount::SignIn() {
  m_login->AddAccount(m_account);
  m_engine = std::make_unique<QQmlEngine>();
  m_factory = std::make_unique<ImCreateClassManager>(m_engine->rootContext(), nullptr);
  // Has to exist before the first wait, which looks only at what the recorder holds.
  m_recorder = std::make_unique<TDeliveryRecorder>();
  if (!ImUiInterface::instance()->isTest() && !WaitFor(kStartupDownloadAnswer)) return false;
  m_factory->initPreClass();
  // Arranged before the login starts, so that it is in place when the success is handled.
  CreatePostClassOnLoginSuccess(*m_factory);
  ImLoginManager::instance()->login(QString::fromStdString(m_account.phone),
                                    "+" + QString::fromStdString(m_account.nationCode),
                                    QString::fromStdString(m_account.verifyCode));
  // Either outcome ends the wait, so a refused login returns at once instead of using up the time
  // limit.
  if (!RunEventsUntil([this] { return !m_recorder->of(kLoginSuccess).empty() || !m_recorder->of(kLoginFailure).empty(); }))
    return false;
  return !m_recorder->of(kLoginSuccess).empty();
}

// Searches from the first recorded delivery, so one that came before the call counts, and a second
// call for the same code finds the same one again. Pass a match to tell later ones apart.
std::optional<TDelivery> TOnlineAccount::WaitFor(int method, const std::function<bool(const TDelivery&)>& match) {
  std::optional<TDelivery> found;
  RunEventsUntil([&] {
    for (const TDelivery& delivery : m_recorder->deliveries()) {
      if (delivery.method == method && (!match || match(delivery))) {
        found = delivery;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::string TOnlineAccount::databasePath() const { return AccountDatabasePath(QString::fromStdString(m_account.phone)); }

std::string TOnlineAccount::Seen() const {
  std::string seen = "asked:";
  for (const TPeerRequest& request : m_peer->http().Requests()) seen += " " + request.path;
  seen += "; delivered:";
  // The recorder is made in SignIn; before that only the requests are listed.
  if (m_recorder)
    for (const TDelivery& delivery : m_recorder->deliveries()) seen += " " + std::to_string(delivery.method);
  return seen;
}

// ---- models and the database beside them ----

std::unique_ptr<QAbstractItemModelTester> WatchModel(QAbstractItemModel* model) {
  // Fatal reporting goes through qFatal, which ends the process, so no later test of the binary
  // runs after a breach.
  return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

QStringList RowIds(const QAbstractItemModel& model, const char* property) {
  constexpr int kObjectRole = 257;
  QStringList ids;
  for (int row = 0; row < model.rowCount(); ++row) {
    QObject* object = model.data(model.index(row, 0), kObjectRole).value<QObject*>();
    // A row without an object gives an empty string instead of being left out, so positions in the
    // list stay equal to row numbers.
    ids << (object ? object->property(property).toString() : QString());
  }
  return ids;
}

TDbReader::TDbReader(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and the destructor does not run
    // for a constructor that throws, so it is closed here.
    sqlite3_close(m_db);
    throw std::runtime_error("cannot read " + path);
  }
  sqlite3_busy_timeout(m_db, 5000);
}

TDbReader::~TDbReader() { sqlite3_close(m_db); }

std::vector<QVariantList> TDbReader::Rows(const std::string& sql, const QVariantList& values) const {
  sqlite3_stmt* statement = nullptr;
  // More values than the statement has parameters make the binding fail; with fewer, the remaining
  // parameters are null.
  if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || !BindAll(statement, values)) {
    sqlite3_finalize(statement);
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
  }
  std::vector<QVariantList> rows;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    QVariantList row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
          row << QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
          break;
        case SQLITE_FLOAT:
          row << QVariant(sqlite3_column_double(statement, column));
          break;
        case SQLITE_NULL:
          row << QVariant();
          break;
        default:
          // Text and blobs both end up here. Without a length, fromUtf8 stops at the first zero
          // byte.
          row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))));
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  // The loop ends on an error as well as after the last row, and only the last step code tells
  // which, so a partial result is never returned.
  if (step != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
  return rows;
}

QVariant TDbReader::Value(const std::string& sql, const QVariantList& values) const {
  const std::vector<QVariantList> rows = Rows(sql, values);
  // A null result means either no row or a null cell; callers that must know which use Rows.
  return rows.empty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}

QList<QVariantMap> GroupRowMaps(const TDbReader& reader) {
  struct TColumn {
    const char* column;
    QStringList keys;
    bool number;
  };
  // This one table builds the select and also reads the cells by position, so a new column needs
  // only an entry here. Several keys receive the same value: craccount "o1@x" is stored under both
  // "owner" and "craccount".
  const std::vector<TColumn> columns = {
      {"groupid", {"groupid"}, false},        {"parentid", {"parentid"}, false},
      {"path", {"path"}, false},              {"craccount", {"owner", "craccount"}, false},
      {"groupname", {"groupname"}, false},    {"grouplogo", {"grouplogo"}, false},
      {"groupinfo", {"groupinfo"}, false},    {"usercount", {"usercount"}, true},
      {"entrytime", {"entrytime"}, false},    {"version", {"version"}, true},
      {"userversion", {"userversion"}, true}, {"groupstate", {"groupstate"}, true},
      {"banall", {"banall"}, true},           {"banuser", {"banuser"}, true},
      {"title", {"title"}, true},             {"banurl", {"banUrl"}, true},
      {"banpic", {"banPic"}, true},           {"banchat", {"banChat"}, true},
      {"banscreenshot", {"banscreenshot"}, true}, {"type", {"type"}, true},
      {"gmsg", {"topmsg"}, false},            {"role", {"role"}, true},
      {"admins", {"admins"}, false},          {"maxmember", {"maxmember"}, true},
      {"surl", {"surl"}, false},
  };
  std::string select;
  for (const TColumn& c : columns) select += (select.empty() ? "select " : ", ") + std::string(c.column);
  QList<QVariantMap> maps;
  for (const QVariantList& row : reader.Rows(select + " from vd_group")) {
    QVariantMap map;
    for (size_t i = 0; i < columns.size(); ++i) {
      // A null cell loses its nullness here: it becomes 0 in a number column and an empty string
      // in a text column.
      const QVariant value = columns[i].number ? QVariant(row[static_cast<int>(i)].toInt())
                                               : QVariant(row[static_cast<int>(i)].toString());
      for (const QString& key : columns[i].keys) map.insert(key, value);
    }
    maps << map;
  }
  return maps;
}
