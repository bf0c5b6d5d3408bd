// What the tests of the conversation and group models share, driving the
// real libplugin.so:
//
// - TSteppedClock: the program's clock stepped by hand (InstallSteppedClock).
// - TOfflineAccount: the core without a network, signed in as far as the
//   program can tell: the account's database (schema made by the core, the
//   test's rows of any vd_* table, saved values such as "BLACK") opened
//   again by the login manager's own routine, its folders made, "MY_ACCOUNT"
//   set. InjectDelivery then hands the models any event as the core would.
// - TOnlineAccount: the in-process test peer (HTTP services, IM server),
//   the manager factory, ImLoginManager::login and event 100004, the
//   post-login models made while loginSuccess is handled (as the login page
//   makes them); pushes come from im().
// - WatchModel, RowIds, TDbReader: a model checked against the item-model
//   contract for a whole test, its rows as a plain list, and the account
//   database read (never written) beside the core.
//
// Both accounts pin the time zone (PinTimeZone) and end with every
// singleton of the program deleted. A typical offline test:
//
//   TOfflineAccount account({{"BLACK", "12@group.vorda.test"}},
//                           {{"vd_group", {"groupid", "groupname"}, {{"12@group.vorda.test", "开发"}}}});
//   auto watch = WatchModel(ImGroupManager::instance());
//   InjectDelivery(100009, 0, 0, "{\"notify\":\"status\"}");
//   RunEventsUntil([] { ... });
//
// and an online one (a binary of its own, see TOnlineAccount):
//
//   TOnlineAccount online;
//   AddPeerDemoGroups(online.users());        // tests/peer/demo_groups.h
//   ASSERT_TRUE(online.SignIn()) << online.Seen();
//   online.im().SendChatPush(online.im().NextChat(kPeerDemoFriend, "3@group.vorda.test", "msg", "hi"));
//   const std::optional<TDelivery> stored = online.WaitFor(100008);
#pragma once

#include <QAbstractItemModelTester>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/h_system_services.h"
#include "login_service.h"
#include "support/delivery_recorder.h"
#include "support/temp_dir.h"

class ImCreateClassManager;
class QQmlEngine;
class TBridgePeer;
class TestImServer;
class TPeerLoginSide;
class TPeerUserService;
struct sqlite3;

// The program's clock, stepped by hand. Single shots run when advance()
// passes their time, in the order of their times (then of scheduling), and
// only while their context object lives.
class TSteppedClock : public HSystemServices {
 public:
  qint64 now() override { return m_nowMs / 1000; }
  int run(const QString&, const QStringList&, int) override { return -1; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return false; }
  bool isOnline() override { return true; }
  void singleShot(int msec, QObject* context, std::function<void()> action) override;

  // Moves the clock on by ms, running each shot that falls due.
  void advance(qint64 ms);
  // Shots not yet run (their context may be gone).
  int pending() const { return static_cast<int>(m_shots.size()); }
  qint64 elapsedMs() const { return m_nowMs; }

 private:
  struct Shot {
    qint64 dueMs;
    quint64 order;
    QPointer<QObject> context;
    std::function<void()> action;
  };
  qint64 m_nowMs = 0;
  quint64 m_order = 0;
  std::vector<Shot> m_shots;
};

// Puts a fresh stepped clock into the program's global helper and returns
// it; the helper owns it until the singletons are torn down.
TSteppedClock* InstallSteppedClock();

// Local time is China Standard Time (UTC+8, no summer time) for the core
// and the program alike, whatever the machine's zone: times written as
// local text read the same on every machine, and differ from UTC.
void PinTimeZone();

// The account both modes sign in as: the test peer's default account.
constexpr const char* kHarnessPhone = "13800138000";
constexpr const char* kHarnessAccount = "10001@vorda.test";

// The account database the login manager opens for a phone:
// <application data>/data/<phone>/VordaChat.db.
std::string AccountDatabasePath(const QString& phone);
// Removes the phone's account folder and settings group.
void ForgetAccount(const QString& phone);
// Closes and drops the models' default Qt database connection.
void CloseModelsConnection();

// Rows of one table of the account database, written before the core loads
// it. Each row holds one value per column: int or qlonglong (ids are 64-bit),
// double, QString, or a null QVariant.
struct TTableRows {
  std::string table;
  std::vector<std::string> columns;
  std::vector<QVariantList> rows;
};

// Appends the rows to their tables (which must exist) in one transaction,
// every value bound; false when anything fails.
bool WriteTableRows(const std::string& path, const std::vector<TTableRows>& tables);

// The core started without a network on the harness account, as after a
// login: the account folder and database where the login manager puts them
// (both removed first and at the end), the database's schema made by the
// core, the rows and saved values written, then the database opened again by
// the login manager's routine (the core loads saved values and its caches
// only when it switches to a path; the models' Qt connection opens too),
// and "MY_ACCOUNT" set. The account's settings group starts empty.
class TOfflineAccount {
 public:
  // Saved values by key (for instance "BLACK", "TOP", "NAME"), rows by table.
  explicit TOfflineAccount(const QMap<QString, QString>& saved, const std::vector<TTableRows>& tables = {});
  // Deletes the program's singletons, releases the core, closes the models'
  // connection and removes the account folder.
  ~TOfflineAccount();

  const std::string& databasePath() const { return m_database; }

 private:
  TempDir m_dir;
  std::string m_database;
};

// Hands one delivery to the program as the core's callback would; it
// reaches the models once the GUI thread's events run.
void InjectDelivery(int method, int status, int dialogID, const QString& text);

// The program signed in to the in-process test peer. The constructor starts
// the peer (HTTP, object store, IM server with its session side) and its
// services; the test seeds them (account(), users(), ...) and then calls
// SignIn. The core's hub goes with the account, so a process signs in once:
// a binary's online tests share one account or live in binaries of their own.
class TOnlineAccount {
 public:
  TOnlineAccount();
  // Stops the core, deletes the program's singletons, stops the peer.
  ~TOnlineAccount();

  // The manager factory starts the core; the login manager signs in with
  // account()'s phone and code; while event 100004 is handled the factory
  // creates the post-login models, so they hear everything the core's
  // synchronisation delivers after it. False when the login fails or times
  // out (Seen() tells what happened).
  bool SignIn();

  TPeerAccount& account() { return m_account; }
  TBridgePeer& peer() { return *m_peer; }
  TestImServer& im() { return *m_im; }
  TPeerLoginService& login() { return *m_login; }
  TPeerUserService& users() { return *m_users; }
  const TDeliveryRecorder& deliveries() const { return *m_recorder; }
  // The engine whose root context holds the managers (after SignIn).
  QQmlEngine& engine() { return *m_engine; }
  // The first delivery of the code that match accepts (any when null),
  // waiting for it; none on time-out.
  std::optional<TDelivery> WaitFor(int method, const std::function<bool(const TDelivery&)>& match = nullptr);
  std::string databasePath() const;
  // The paths the peer was asked for and the codes delivered, for a
  // failure's message.
  std::string Seen() const;

 private:
  std::unique_ptr<TBridgePeer> m_peer;
  std::unique_ptr<TestImServer> m_im;
  std::unique_ptr<TPeerLoginService> m_login;
  std::unique_ptr<TPeerLoginSide> m_loginSide;
  std::unique_ptr<TPeerUserService> m_users;
  TPeerAccount m_account;
  std::unique_ptr<QQmlEngine> m_engine;
  std::unique_ptr<ImCreateClassManager> m_factory;
  std::unique_ptr<TDeliveryRecorder> m_recorder;
};

// Checks the model against the item-model contract on every change for as
// long as the tester lives; a breach fails the test at once.
std::unique_ptr<QAbstractItemModelTester> WatchModel(QAbstractItemModel* model);

// One property of each row's object (role 257 "object"), in row order: a
// list model's rows as a plain list to compare with the expected one.
QStringList RowIds(const QAbstractItemModel& model, const char* property);

// The account database opened read-only beside the core, which may be
// writing it (a busy file is waited for).
class TDbReader {
 public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit TDbReader(const std::string& path);
  ~TDbReader();
  TDbReader(const TDbReader&) = delete;
  TDbReader& operator=(const TDbReader&) = delete;

  // The rows of a statement with the values bound in order; cells read as
  // qlonglong, double, QString or a null QVariant. Throws when the
  // statement fails.
  std::vector<QVariantList> Rows(const std::string& sql, const QVariantList& values = {}) const;
  // The first cell of the first row; null when there is none.
  QVariant Value(const std::string& sql, const QVariantList& values = {}) const;

 private:
  sqlite3* m_db = nullptr;
};

// Each vd_group row as the group list maps it for a group entity: the
// columns under the entity's keys ("craccount" under "owner" too, "banurl"
// as "banUrl", "gmsg" as "topmsg", ...), texts as QString, numbers as int.
QList<QVariantMap> GroupRowMaps(const TDbReader& reader);
