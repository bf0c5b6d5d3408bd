// The contacts models against the real libplugin.so and an account database
// written beforehand: the friends list with its loads, lookups and marks,
// the filter proxy, the user search list and the user entity, each model
// under Qt's model checker (fatal), and row objects QML must leave alone.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contact_names.h"
#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_proxy.h"
#include "contacts/im_search_user_manager.h"
#include "contacts/im_user_entity.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "support/account_db.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "user_service.h"

namespace {

// The signed-in account throughout: SetUp writes it to both account settings and Open stores it as
// ACCOUNT beside USERID 10001, so its digits must stay equal to that user id.
constexpr const char* kOwn = "10001@vorda.test";
// Looked up in the recorder together with a dialog id, so an answer to some other request cannot
// end the wait in the service test.
constexpr int kPostAnswer = 200102;

// These four accessors return process-wide singletons, so rows, filters and flags outlive a test.
// ContactsTest therefore resets them on both sides of each of its tests.
ImUiInterface* bridge() { return ImUiInterface::instance(); }
ImContactsManager* contacts() { return ImContactsManager::instance(); }
ImContactsManagerProxy* proxy() { return ImContactsManagerProxy::instance(); }
ImSearchUserManager* search() { return ImSearchUserManager::instance(); }

TBridgePeer g_peer;
// Both pointers stay null until CoreEnvironment::SetUp fills them, because the service is built on
// the started peer's HTTP side.
TPeerUserService* g_users = nullptr;
TDeliveryRecorder* g_recorder = nullptr;

class CoreEnvironment : public ::testing::Environment {
 public:
  // The order matters: the peer must be running before a service is attached to it, and the
  // recorder exists before the core is initialised.
  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(false));
    g_users = new TPeerUserService(g_peer.http());
    g_recorder = new TDeliveryRecorder;
    bridge()->initInterface();
  }
  // The core is released first, while the recorder and the peer it may still talk to exist. The
  // service goes last, after the peer it was attached to has stopped.
  void TearDown() override {
    bridge()->releaseInterface();
    delete g_recorder;
    g_peer.Stop();
    delete g_users;
  }
};
// The variable exists only for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

TContactRow Friend(int64_t id, const std::string& name, const std::string& fullspell, const std::string& initspell) {
  TContactRow row;
  row.userid = id;
  row.account = std::to_string(id) + "@vorda.test";
  row.name = name;
  row.fullspell = fullspell;
  row.initspell = initspell;
  return row;
}

TContactRow Account(const std::string& account, int isfriend) {
  TContactRow row;
  row.userid = std::stoll(account.substr(0, account.find('@')));
  row.account = account;
  row.name = "n" + account.substr(0, account.find('@'));
  row.isfriend = isfriend;
  return row;
}

// Reads each row through kObjectRole, so one helper serves the source models and the proxy alike,
// and the result is in the row order of the model given. Each row has to hold an ImUserEntity,
// because the pointer is used unchecked.
QStringList Accounts(const QAbstractItemModel* model) {
  QStringList accounts;
  for (int row = 0; row < model->rowCount(); ++row)
    accounts << model->data(model->index(row, 0), ImBaseListModel::kObjectRole).value<ImUserEntity*>()->account();
  return accounts;
}

// An opened account: the own profile in the companion database, the friends
// in the account database, the settings of that account, and the contacts
// models emptied and watched by Qt's model checker.
class ContactsTest : public ::testing::Test {
 protected:
  // The models are emptied and the proxy is put back on its source before the checkers are
  // attached, so each checker begins with a model in a known state.
  void SetUp() override {
    HConfig* config = HConfig::instance();
    config->setValue("LastloginAccount", kOwn);
    config->setValue("MY_ACCOUNT", kOwn);
    // These settings outlive a test. Left in place, the marks and mutes stored by one test would
    // reach friends with the same accounts in the next one.
    for (const char* key : {"SYNC_CONTACTS_LIST", "SYNC_GROUPS_LIST", "MUTE_PEOPLES"}) config->setValue(key, QVariant());
    contacts()->wipeData();
    search()->wipeData();
    search()->setNeedAddedInfo(false);
    proxy()->setSourceModel(contacts());
    // An empty text filters nothing, so a text or a row limit from an earlier test does not hide
    // rows here.
    proxy()->startFilter("");
    testers_.push_back(std::make_unique<QAbstractItemModelTester>(
        contacts(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    testers_.push_back(
        std::make_unique<QAbstractItemModelTester>(proxy(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    testers_.push_back(
        std::make_unique<QAbstractItemModelTester>(search(), QAbstractItemModelTester::FailureReportingMode::Fatal));
  }
  // The models are emptied while the checkers are still attached, so the removal of the last rows
  // is checked as well. Only then are the checkers dropped.
  void TearDown() override {
    proxy()->startFilter("");
    contacts()->wipeData();
    search()->wipeData();
    testers_.clear();
  }

  // Opens a new account database holding rows (and remarks) for the own
  // account, whose profile, black list and user service (the peer's HTTPS
  // port: the core asks a service over TLS) the companion database holds.
  void Open(const std::vector<TContactRow>& rows, const std::vector<std::pair<std::string, std::string>>& remarks = {},
            const std::string& blackList = "") {
    // Each call gets a directory of its own, so a test may call Open several times and no row of
    // the earlier database is carried over. The black list test does this once per case.
    dir_ = std::make_unique<TempDir>();
    // The profile values differ from each other on purpose: CHAMPFLAG 6, CROWNTYPE 2 and AUTHTYPE
    // 3 come back in the own-account line of the getter test, where a mix-up of two fields would
    // show.
    const std::vector<TSavedValue> own = {
        {1, "REGSTATE", "1"},      {1, "LOGINSTATE", "1"},     {1, "USERID", "10001"},
        {1, "ACCOUNT", kOwn},      {1, "NAME", "Own Name"},    {1, "SUMMARY", "own summary"},
        {1, "ICON", "own.png"},    {1, "CHAMPFLAG", "6"},      {1, "LEGALIZETAG", "own tag"},
        {1, "CROWNTYPE", "2"},     {1, "AUTHTYPE", "3"},       {1, "BLACK", blackList},
        {4, "USERSERVER", "127.0.0.1:" + std::to_string(g_peer.http().HttpsPort())}};
    // Both databases are written before SetDatabase is called, as the core is to find the profile
    // and the friends already there. The last check confirms that the profile was taken from them.
    ASSERT_TRUE(SeedSavedValues(dir_->File("VordaChat_info.db"), own));
    ASSERT_TRUE(WriteAccountDatabase(Db(), rows, remarks));
    ASSERT_EQ(bridge()->SetDatabase(Db().c_str()), 2);
    ASSERT_EQ(QString(bridge()->GetMyAccount()), kOwn);
  }
  // Valid only after Open, since dir_ is null before it.
  std::string Db() const { return dir_->File("VordaChat.db"); }

  std::unique_ptr<TempDir> dir_;
  // Filled at the end of SetUp and cleared at the end of TearDown, so the checkers watch each
  // change a test makes to the three models.
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};

// ---- Loading ----

TEST_F(ContactsTest, LoadsFriendsInQueryOrderThenAddsNewOnTopAndDropsFormerOnes) {
  // A second row for the account of 20002 under another user id. It is written after Annie's row,
  // so it is the one the load has to skip.
  TContactRow annieAgain = Friend(20010, "Again", "again", "ag");
  annieAgain.account = "20002@vorda.test";
  Open({Friend(20003, "李娜", "lina", "ln"), Account(kOwn, 1), Account("4000002@system.vorda.test", 1),
        Friend(20001, "张伟", "zhangwei", "zw"), Account("4000005@system.vorda.test", 1),
        Account("4000001@system.vorda.test", 1), Account("20009@vorda.test", 0),
        Friend(20002, "Annie", "annie", "a"), annieAgain});
  // Attached before the load, so it counts the announcements of the load itself: four rows have to
  // arrive in one insertion.
  QSignalSpy inserted(contacts(), &QAbstractItemModel::rowsInserted);
  contacts()->initData();
  // The rows come in the order they were written, not by id or name: 20003 stands before 20001.
  // The account 20009 is missing because its isfriend is 0.
  EXPECT_EQ(Accounts(contacts()), (QStringList{"20003@vorda.test", "20001@vorda.test",
                                               "4000001@system.vorda.test", "20002@vorda.test"}))
      << "the own account and the built-in accounts 4000002-4000005 never become rows";
  EXPECT_EQ(inserted.count(), 1) << "one announcement for the whole load";
  // The pointer is kept for comparison after the next load, which must reuse the same entity
  // instead of making a new one for 20003.
  ImUserEntity* lina = contacts()->getUserEntity("20003@vorda.test");
  ASSERT_NE(lina, nullptr);
  EXPECT_EQ(lina->name(), "李娜");
  EXPECT_EQ(lina->fullspell(), "lina");
  ASSERT_NE(contacts()->getUserEntity("20002@vorda.test"), nullptr);
  EXPECT_EQ(contacts()->getUserEntity("20002@vorda.test")->name(), "Annie")
      << "a later row of an account already read is left out";

  // Two new friends, one former friend, and a name changed under a row
  // already loaded.
  ASSERT_TRUE(WriteAccountDatabase(Db(), {Friend(20005, "Bob", "bob", "b"), Friend(20004, "Cy", "cy", "c")}));
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "update vd_contact set isfriend = 0 where userid = 20001"));
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "update vd_contact set name = 'Lina' where userid = 20003"));
  contacts()->initData();
  // The new friends go above the old rows as one block and keep their own order, 20005 before
  // 20004. The row of 20001 is gone and the remaining rows have not moved.
  EXPECT_EQ(Accounts(contacts()), (QStringList{"20005@vorda.test", "20004@vorda.test", "20003@vorda.test",
                                               "4000001@system.vorda.test", "20002@vorda.test"}));
  EXPECT_EQ(contacts()->getUserEntity("20001@vorda.test"), nullptr);
  EXPECT_EQ(contacts()->getUserEntity("20003@vorda.test"), lina) << "a friend loaded before keeps its entity";
  EXPECT_EQ(lina->name(), "李娜") << "and its data";
  // This list grows at its end while the rows grow at the top, so after two loads the orders
  // differ: 20005 is the first row but only the fourth account here.
  EXPECT_EQ(contacts()->friendAccounts(),
            (QStringList{"20003@vorda.test", "4000001@system.vorda.test", "20002@vorda.test", "20005@vorda.test",
                         "20004@vorda.test"}))
      << "each friend once, in load order, however often the list is loaded";

  contacts()->initData();
  EXPECT_EQ(Accounts(contacts()).size(), 5) << "a load with nothing new adds no row";
  EXPECT_EQ(contacts()->friendAccounts().size(), 5);

  // Wiping has to clear three things together: the rows, the lookup by account and the list of
  // friend accounts. A leftover in one of them would disagree with the others at the next load.
  contacts()->wipeData();
  EXPECT_EQ(contacts()->rowCount(), 0);
  EXPECT_EQ(contacts()->getUserEntity("20003@vorda.test"), nullptr);
  EXPECT_TRUE(contacts()->friendAccounts().isEmpty());
}

TEST_F(ContactsTest, AFailedQueryLeavesRowsAndMarksAsTheyWere) {
  Open({Friend(20001, "A", "a", "a")}, {{"20001@vorda.test", "Annie"}});
  contacts()->initData();
  // With both tables gone, the query for friends and the one for remarks fail outright, which is
  // not the same as returning no rows.
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "drop table vd_contact"));
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "drop table vd_remark"));
  QSignalSpy synced(contacts(), &ImContactsManager::isSyncAccountsChanged);
  contacts()->initData();
  // A successful query without 20001 would remove its row as a former friend. A failed query says
  // nothing about friendship, so the row has to stay.
  EXPECT_EQ(Accounts(contacts()), QStringList{"20001@vorda.test"});
  EXPECT_EQ(synced.count(), 0) << "the load stops before the stored marks";
  // The remark was stored in the dropped table, so the lookup fails and answers with an empty
  // text.
  EXPECT_EQ(contacts()->getRemark("20001@vorda.test"), "");
}

// Friends are made as their rows are read: a query failing part way drops
// what it had made, and the next load makes them afresh.
TEST_F(ContactsTest, AQueryFailingPartWayLeavesNothingOfItsRows) {
  Open({Friend(20001, "A", "a", "a")});
  contacts()->initData();
  // Two new friends are written so that one, 20002, can be read before the query breaks at 20003.
  ASSERT_TRUE(WriteAccountDatabase(Db(), {Friend(20002, "B", "b", "b"), Friend(20003, "C", "c", "c")}));
  // The friend of 20003 cannot be read: its user id overflows.
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "alter table vd_contact rename to vd_contact_rows"));
  // The view takes the name of the table, so the core's query runs unchanged. In SQLite abs of the
  // smallest 64-bit integer raises an overflow error, as no positive counterpart exists. The case
  // expression reaches it only for 20003, so the rows before it have already been delivered.
  ASSERT_TRUE(ExecOnAccountDatabase(
      Db(), "create view vd_contact as select case when userid = 20003 then abs(-9223372036854775808) else userid end "
            "as userid, account, mobile, email, name, summary, logo, biglogo, isfriend, version, modifytime, "
            "champflag, fullspell, initspell, crowntype, authtype from vd_contact_rows"));
  // 20002 is marked in the settings but is not yet a loaded friend. Had the failed load gone on to
  // the marks, it would have dropped this entry as one of a non-friend, which the check after the
  // load would show.
  HConfig::instance()->setValue("SYNC_CONTACTS_LIST", QStringList{"20002@vorda.test"});
  QSignalSpy synced(contacts(), &ImContactsManager::isSyncAccountsChanged);
  contacts()->initData();
  EXPECT_EQ(Accounts(contacts()), QStringList{"20001@vorda.test"});
  EXPECT_EQ(contacts()->getUserEntity("20002@vorda.test"), nullptr);
  EXPECT_EQ(contacts()->friendAccounts(), QStringList{"20001@vorda.test"});
  EXPECT_EQ(synced.count(), 0);
  EXPECT_EQ(HConfig::instance()->value("SYNC_CONTACTS_LIST").toStringList(), QStringList{"20002@vorda.test"});

  // The view has to go first, since the table cannot take its old name back while the view holds
  // it.
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "drop view vd_contact"));
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "alter table vd_contact_rows rename to vd_contact"));
  contacts()->initData();
  // The good load treats 20002 and 20003 as new and puts both above 20001. The mark left in the
  // settings then reaches the fresh entity of 20002.
  EXPECT_EQ(Accounts(contacts()), (QStringList{"20002@vorda.test", "20003@vorda.test", "20001@vorda.test"}));
  ASSERT_NE(contacts()->getUserEntity("20002@vorda.test"), nullptr);
  EXPECT_TRUE(contacts()->getUserEntity("20002@vorda.test")->isSync());
}

// Stored synchronisation marks: those of friends loaded earlier stay stored
// after a later load, and marks of former friends leave with them.
TEST_F(ContactsTest, SyncMarksOfEveryFriendSurviveALaterLoad) {
  // 20009 is stored as marked, but its row has isfriend 0, so the first load must remove it from
  // the settings and keep 20002.
  HConfig::instance()->setValue("SYNC_CONTACTS_LIST", QStringList{"20002@vorda.test", "20009@vorda.test"});
  Open({Friend(20001, "A", "a", "a"), Friend(20002, "B", "b", "b"), Account("20009@vorda.test", 0)});
  contacts()->initData();
  EXPECT_EQ(HConfig::instance()->value("SYNC_CONTACTS_LIST").toStringList(), QStringList{"20002@vorda.test"});
  EXPECT_TRUE(contacts()->getUserEntity("20002@vorda.test")->isSync());

  // 20001 is marked after 20002 was. The next load makes only 20003, so both marks have to come
  // from entities already loaded, and the lists name them in row order, not in the order of
  // marking.
  contacts()->updateIsSync("20001@vorda.test", true);
  contacts()->saveIsSyncAccounts();
  ASSERT_TRUE(WriteAccountDatabase(Db(), {Friend(20003, "C", "c", "c")}));
  contacts()->initData();
  EXPECT_EQ(HConfig::instance()->value("SYNC_CONTACTS_LIST").toStringList(),
            (QStringList{"20001@vorda.test", "20002@vorda.test"}));
  EXPECT_EQ(contacts()->isSyncAccounts(), (QStringList{"20001@vorda.test", "20002@vorda.test"}));

  // A marked friend loaded earlier who is a friend no more: its mark goes
  // with its row.
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "update vd_contact set isfriend = 0 where userid = 20002"));
  // The mark of 20002 has to leave both the settings and the model's own list, while 20001 keeps
  // its mark in both.
  contacts()->initData();
  EXPECT_EQ(HConfig::instance()->value("SYNC_CONTACTS_LIST").toStringList(), QStringList{"20001@vorda.test"});
  EXPECT_EQ(contacts()->isSyncAccounts(), QStringList{"20001@vorda.test"});
}

// A load marks the friends among the saved contacts that savedSyncAccounts
// gives (the first fifty), and stores the lists as it trims them.
TEST_F(ContactsTest, ALoadMarksFriendsAmongTheSavedContactsItKeeps) {
  // First case: of 60 saved contacts the first 50 count, so index 10 is marked and index 55 is
  // not, and the 5 groups stay. Second case: all 30 contacts count, so index 29 is marked, and 50
  // - 30 = 20 of the 40 groups remain.
  struct {
    int contacts;
    int groups;
    int firstAt;
    int secondAt;
    bool secondMarked;
    int groupsKept;
  } cases[] = {{60, 5, 10, 55, false, 5}, {30, 40, 0, 29, true, 20}};
  Open({Friend(20001, "A", "a", "a"), Friend(20002, "B", "b", "b")});
  HConfig* config = HConfig::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contacts << " contacts, " << c.groups << " groups");
    QStringList saved;
    // The filler accounts belong to nobody in the database. They only take up places, so that the
    // two real friends sit at chosen positions of the saved list.
    for (int i = 0; i < c.contacts; ++i) saved << QString("x%1@vorda.test").arg(i);
    saved[c.firstAt] = "20001@vorda.test";
    saved[c.secondAt] = "20002@vorda.test";
    QStringList groups;
    for (int i = 0; i < c.groups; ++i) groups << QString("g%1").arg(i);
    config->setValue("SYNC_CONTACTS_LIST", saved);
    config->setValue("SYNC_GROUPS_LIST", groups);
    // A load keeps the entities it already has, so without the wipe a mark from the previous case
    // could stay on a friend.
    contacts()->wipeData();
    contacts()->initData();
    EXPECT_TRUE(contacts()->getUserEntity("20001@vorda.test")->isSync());
    EXPECT_EQ(contacts()->getUserEntity("20002@vorda.test")->isSync(), c.secondMarked);
    EXPECT_EQ(config->value("SYNC_GROUPS_LIST").toStringList(), groups.mid(0, c.groupsKept));
    // After the load the filler accounts are gone from the settings too: what is stored equals the
    // marked friends, 20001 alone in the first case and both in the second.
    EXPECT_EQ(config->value("SYNC_CONTACTS_LIST").toStringList(), contacts()->isSyncAccounts());
  }
}

TEST_F(ContactsTest, SavedSyncListsShareFiftyEntriesContactsFirst) {
  // Gives names such as c0, c1, c2. A list cut after n entries therefore equals numbered(prefix,
  // n), which lets the checks name only the count that is kept.
  auto numbered = [](const QString& prefix, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << prefix + QString::number(i);
    return list;
  };
  // 30 contacts and 19 groups make 49 and stay whole. With 40 groups only 50 - 30 = 20 are kept.
  // 60 contacts are cut to 50 while their 5 groups remain, and exactly 50 contacts are left alone.
  struct {
    int contacts;
    int groups;
    int returned;
    int groupsKept;
  } cases[] = {{30, 19, 30, 19}, {30, 40, 30, 20}, {60, 5, 50, 5}, {50, 0, 50, 0}};
  HConfig* config = HConfig::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contacts << " contacts, " << c.groups << " groups");
    config->setValue("SYNC_CONTACTS_LIST", numbered("c", c.contacts));
    config->setValue("SYNC_GROUPS_LIST", numbered("g", c.groups));
    // The call does more than read: it also writes the shortened lists back, so the two checks of
    // the settings have to come after it.
    EXPECT_EQ(contacts()->savedSyncAccounts(), numbered("c", c.returned));
    EXPECT_EQ(config->value("SYNC_CONTACTS_LIST").toStringList(), numbered("c", c.returned));
    EXPECT_EQ(config->value("SYNC_GROUPS_LIST").toStringList(), numbered("g", c.groupsKept));
  }
}

// ---- Lookup ----

// One row per account kind: own (the core's profile), friend (its row), a
// cached user that is no friend, an account nobody knows.
TEST_F(ContactsTest, GettersAnswerForOwnFriendCachedAndUnknownAccounts) {
  // Friend, cached user and own profile get different values in the tested fields, so an answer
  // taken from the wrong source shows in the table.
  TContactRow friendRow = Friend(20001, "张伟", "zhangwei", "zw");
  friendRow.summary = "friend summary";
  friendRow.logo = "f.png";
  friendRow.champflag = 2;
  friendRow.legalizetag = "friend tag";
  friendRow.crowntype = 1;
  friendRow.authtype = 0;
  TContactRow cached = Account("20009@vorda.test", 0);
  cached.name = "Stranger";
  cached.summary = "s summary";
  cached.logo = "s.png";
  cached.champflag = 4;
  cached.legalizetag = "s tag";
  cached.crowntype = 5;
  cached.authtype = 2;
  // With champflag 1 the stored tag is not handed out: the table expects an empty text here, while
  // the rows with flags 2, 4 and 6 give their tags.
  TContactRow untagged = Account("20010@vorda.test", 0);
  untagged.champflag = 1;
  untagged.legalizetag = "hidden tag";
  // The black list names 20009, which is no friend, so being blocked does not depend on having a
  // row in the model.
  Open({friendRow, cached, untagged}, {}, "20009@vorda.test");
  contacts()->initData();

  struct Row {
    const char* account;
    const char* name;
    const char* summary;
    const char* logo;
    int champflag;
    int crownType;
    int authType;
    const char* legalizeTag;
    int userid;
    bool entity;
    bool blocked;
  } rows[] = {
      {kOwn, "Own Name", "own summary", "own.png", 6, 2, 3, "own tag", 10001, false, false},
      {"20001@vorda.test", "张伟", "friend summary", "f.png", 2, 1, 0, "friend tag", 20001, true, false},
      {"20009@vorda.test", "Stranger", "s summary", "s.png", 4, 5, 2, "s tag", 20009, false, true},
      {"20010@vorda.test", "n20010", "", "", 1, 0, 0, "", 20010, false, false},
      {"30001@vorda.test", "", "", "", 0, -1, -1, "", 30001, false, false},
      {"abc", "", "", "", 0, -1, -1, "", 0, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.account);
    EXPECT_EQ(contacts()->getName(r.account), QString::fromUtf8(r.name));
    EXPECT_EQ(contacts()->getSummary(r.account), r.summary);
    EXPECT_EQ(contacts()->getLogo(r.account), r.logo);
    EXPECT_EQ(contacts()->getChampflag(r.account), r.champflag);
    EXPECT_EQ(contacts()->getCrownType(r.account), r.crownType);
    EXPECT_EQ(contacts()->getAuthType(r.account), r.authType);
    EXPECT_EQ(contacts()->getLegalizeTag(r.account), r.legalizeTag);
    EXPECT_EQ(contacts()->getUserid(r.account), r.userid);
    EXPECT_EQ(contacts()->getUserEntity(r.account) != nullptr, r.entity);
    EXPECT_EQ(contacts()->inBlackList(r.account), r.blocked);
  }
}

TEST_F(ContactsTest, RemarksAreReadForTheWholeAccountTextOnly) {
  const std::vector<std::pair<std::string, std::string>> remarks = {
      {"20001@vorda.test", "Annie"}, {"a'b@d", "quoted"}, {"x", "other"}};
  Open({Friend(20001, "A", "a", "a")}, remarks);
  // A quote in an account is part of its text. Pasted into the SQL unescaped, "x' or '1'='1" would
  // match the stored remarks and the next entry would delete them. Both have to find nothing,
  // although an account "x" exists, and "a'b@d" has to find its own remark.
  struct {
    const char* account;
    const char* remark;
  } cases[] = {{"20001@vorda.test", "Annie"}, {"a'b@d", "quoted"}, {"x' or '1'='1", ""},
               {"x'; delete from vd_remark; --", ""}, {"30001@vorda.test", ""}};
  for (const auto& c : cases) EXPECT_EQ(contacts()->getRemark(c.account), c.remark) << c.account;
  // The value returned is a handle on the result set. It stays valid for the count and has to be
  // given back with DBRelease.
  const long rows = bridge()->DBSelectSql("select account, name from vd_remark order by account");
  ASSERT_NE(rows, 0);
  EXPECT_EQ(bridge()->DBGetRecordCount(rows), 3) << "nothing was changed";
  bridge()->DBRelease(rows);
}

// A member's name in group member lists and notices: the own remark for the
// account first, then the friend's name, the member's group nick, the
// account's own name, and the account id when nothing else is known.
TEST_F(ContactsTest, AMembersNameIsTheRemarkThenTheFriendsNameThenTheNickThenTheAccountsName) {
  TContactRow stranger = Account("20009@vorda.test", 0);
  stranger.name = "Stranger";
  Open({Friend(20001, "Friend One", "f", "f"), Friend(20002, "Friend Two", "f", "f"), stranger},
       {{"20001@vorda.test", "Annie"}, {"20008@vorda.test", "Remarked"}});
  contacts()->initData();
  // The nick and the name are passed in by the caller. 20008 has a remark but no contact row, so a
  // remark needs no friend. 20009 shows its nick when one is given and its cached name "Stranger"
  // when both texts are empty. The own account ignores both texts and uses its profile name.
  struct {
    const char* what;
    const char* account;
    const char* nick;
    const char* name;
    const char* shown;
  } cases[] = {
      {"a friend with a remark", "20001@vorda.test", "nick", "account name", "Annie"},
      {"a stranger with a remark", "20008@vorda.test", "nick", "account name", "Remarked"},
      {"a friend", "20002@vorda.test", "nick", "account name", "Friend Two"},
      {"a stranger with a nick", "20009@vorda.test", "nick", "account name", "nick"},
      {"a stranger with the account's name", "20003@vorda.test", "", "account name", "account name"},
      {"a stranger of the cache", "20009@vorda.test", "", "", "Stranger"},
      {"a stranger known by nothing", "20004@vorda.test", "", "", "20004@vorda.test"},
      {"the own account", kOwn, "nick", "account name", "Own Name"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contacts()->memberName(c.account, c.nick, c.name), QString(c.shown)) << c.what;
}

TEST_F(ContactsTest, BlackListEntriesAreComparedWhole) {
  struct {
    const char* text;
    QStringList entries;
    QStringList contactEntries;
    std::vector<std::pair<const char*, bool>> blocked;
  } cases[] = {
      {"123@d,456@d", {"123@d", "456@d"}, {"123@d", "456@d"}, {{"123@d", true}, {"23@d", false}, {"456@d", true}, {"3@d,4", false}}},
      {"", {""}, {}, {{"", false}, {"123@d", false}}},
      {"1@d,,9@group.d,2@d", {"1@d", "", "9@group.d", "2@d"}, {"1@d", "2@d"}, {{"9@group.d", true}, {"@group", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The black list belongs to the stored profile, so each case opens a new database with its own
    // text.
    Open({}, {}, c.text);
    EXPECT_EQ(contacts()->getBlackList(), c.entries);
    EXPECT_EQ(contacts()->getContactsBlackList(), c.contactEntries);
    for (const auto& [account, blocked] : c.blocked) EXPECT_EQ(contacts()->inBlackList(account), blocked) << account;
  }
}

TEST_F(ContactsTest, MuteStateComesFromTheMutedPeopleOfTheAccount) {
  // Set before the load, so the mute list is already there when the entities are made.
  HConfig::instance()->setValue("MUTE_PEOPLES", QStringList{"20002@vorda.test"});
  Open({Friend(20001, "A", "a", "a"), Friend(20002, "B", "b", "b")});
  contacts()->initData();
  EXPECT_FALSE(contacts()->getUserEntity("20001@vorda.test")->isMute());
  EXPECT_TRUE(contacts()->getUserEntity("20002@vorda.test")->isMute());
  EXPECT_FALSE(contacts()->checkMute(""));
  EXPECT_FALSE(ImUserEntity(QVariantMap{}, nullptr).isMute()) << "no account, never muted";
}

TEST_F(ContactsTest, MarksChangeOnlyFriendsAndPropertiesAnnounceOnlyChanges) {
  Open({Friend(20001, "A", "a", "a"), Friend(20002, "B", "b", "b")});
  contacts()->initData();
  contacts()->updateSelected("20002@vorda.test", true);
  // 30001 is no friend, so the call has nothing to mark and must neither add a row nor an entry to
  // the selected accounts.
  contacts()->updateSelected("30001@vorda.test", true);
  EXPECT_EQ(contacts()->selectedAccounts(), QStringList{"20002@vorda.test"});
  contacts()->setAllSelected(true);
  EXPECT_EQ(contacts()->selectedAccounts(), (QStringList{"20001@vorda.test", "20002@vorda.test"}));
  // All friends start as added, so a cleared mark shows which entries were understood. Only an
  // object whose "id" names a friend counts: 20001 is cleared, while the unknown id, the object
  // without an "id" and the bare string leave 20002 added.
  contacts()->resetAllAddState(true);
  contacts()->updateAddState(QJsonArray{QJsonObject{{"id", "20001@vorda.test"}}, QJsonObject{{"id", "30001@x"}},
                                        QJsonObject{{"name", "20002@vorda.test"}}, QJsonValue("20002@vorda.test")});
  EXPECT_FALSE(contacts()->getUserEntity("20001@vorda.test")->added());
  EXPECT_TRUE(contacts()->getUserEntity("20002@vorda.test")->added());

  QSignalSpy groups(contacts(), &ImContactsManager::commonGroupsChanged);
  QSignalSpy name(contacts(), &ImContactsManager::nameChanged);
  const QVariantList list{QVariantMap{{"groupid", "g1"}}};
  contacts()->setCommonGroups(list);
  contacts()->setCommonGroups(list);
  EXPECT_EQ(groups.count(), 2) << "the common groups announce every time";
  contacts()->setName("x");
  contacts()->setName("x");
  EXPECT_EQ(name.count(), 1);
}

// ---- Filter proxy ----

TEST_F(ContactsTest, FilterShowsTheFirstMatchesInTheOrderTheProxyAsks) {
  std::vector<TContactRow> rows;
  // The names are picked so that the number of matches is known: "match" is found in 25 of the 30
  // friends, more than either limit of the proxy, and "other" in the last five.
  for (int i = 1; i <= 30; ++i) {
    // Friends 1-25 are called "match", the others "other"; 9 also "nine".
    const std::string name = i == 9 ? "match nine" : i <= 25 ? "match" + std::to_string(i) : "other";
    rows.push_back(Friend(20000 + i, name, "", ""));
  }
  Open(rows);
  contacts()->initData();
  auto shown = [] {
    QStringList numbers;
    for (const QString& account : Accounts(proxy())) numbers << QString::number(account.section('@', 0, 0).toInt() - 20000);
    return numbers.join(' ');
  };
  EXPECT_EQ(proxy()->rowCount(), 30);
  // The limit is 3 rows, or 20 when more is asked for, and an empty text has none. "MATCH2" finds
  // match2 and match20 to match25, seven rows, but not 9, which is called "match nine". "2002" is
  // found in the user ids 20020 to 20029, of which the first three are shown.
  struct {
    const char* text;
    bool more;
    const char* rows;
  } cases[] = {
      {"match", false, "1 2 3"},
      {"", false, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30"},
      {"match", true, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
      {"MATCH2", true, "2 20 21 22 23 24 25"},
      {"nothing", false, ""},
      {"2002", false, "20 21 22"},
  };
  for (const auto& c : cases) {
    proxy()->startFilter(c.text, c.more);
    EXPECT_EQ(shown(), c.rows) << c.text << (c.more ? " (more)" : "");
  }
  // The pickers see every match; the search view's cap comes back after.
  proxy()->startFilterAll("match");
  EXPECT_EQ(shown(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25");
  // startFilterAll must not leave its unlimited mode behind: the next ordinary filter is back at
  // three rows.
  proxy()->startFilter("match");
  EXPECT_EQ(shown(), "1 2 3");
  // A shown friend whose data changes, and the list read again, keep the
  // same matches shown.
  for (int row = 0; row < 3; ++row) {
    const QModelIndex index = contacts()->index(row, 0);
    // The proxy asks again about a row whose data changed. A row that is already shown must not
    // use up another of the three places, or matches would drop out of the result.
    emit contacts()->dataChanged(index, index);
  }
  EXPECT_EQ(shown(), "1 2 3") << "shown friends whose data changed";

  // Rows shown before are asked first: with 1, 5 and 9 shown, a text that
  // matches 1, 2, 3 and 9 shows 1, 9 and then 2.
  ASSERT_TRUE(ExecOnAccountDatabase(Db(), "update vd_contact set fullspell = 'pick' where userid in (20001, 20005, 20009)"));
  // A plain load would keep the entities with their old spelling, so the list is wiped first to
  // have the new text read.
  contacts()->wipeData();
  contacts()->initData();
  proxy()->startFilter("pick");
  EXPECT_EQ(shown(), "1 5 9");
  // All four now match "abc", one more than fits, while 5, shown until now, does not. As 1 and 9
  // hold their places, 2 takes the third and 3 finds none. The rows are still displayed in source
  // order: 1 2 9.
  contacts()->getUserEntity("20002@vorda.test")->setInitspell("abc");
  contacts()->getUserEntity("20003@vorda.test")->setInitspell("abc");
  contacts()->getUserEntity("20001@vorda.test")->setInitspell("abc");
  contacts()->getUserEntity("20009@vorda.test")->setInitspell("abc");
  proxy()->startFilter("abc");
  EXPECT_EQ(shown(), "1 2 9");

  // A friend inserted after the limit was reached stays hidden until the
  // next filter; the signed-in account never shows under a text.
  ASSERT_TRUE(WriteAccountDatabase(Db(), {Friend(20040, "abc", "", "")}));
  contacts()->initData();
  EXPECT_EQ(shown(), "1 2 9");
  // Makes a visible match the signed-in account. 1 and 9 are shown already and keep their places,
  // the third goes to 40, the next match from the top, and 3 is left out again.
  HConfig::instance()->setValue("MY_ACCOUNT", "20002@vorda.test");
  proxy()->startFilter("abc");
  EXPECT_EQ(shown(), "40 1 9") << "the newest friend is on top";
  proxy()->startFilter("");
  EXPECT_EQ(proxy()->rowCount(), 31) << "an empty text shows the signed-in account too";
}

// 3,000 friends with generated Chinese names and their pinyin from the core:
// each text shows the first matches of a plain scan in source order.
TEST_F(ContactsTest, PinyinNamesAndUserIdsFindTheFirstMatchesOfAPlainScan) {
  const std::vector<std::string>& names = ContactNames();
  std::vector<TContactRow> rows;
  // ContactNames has to supply at least 3,000 names. The user ids run from 100000 to 102999, and
  // both spellings come from the core's own conversion rather than from the test.
  for (int i = 0; i < 3000; ++i) {
    std::string full;
    std::string initials;
    bridge()->getFullFight(names[i], full);
    bridge()->getAbbreviation(names[i], initials);
    rows.push_back(Friend(100000 + i, names[i], full, initials));
  }
  Open(rows);
  contacts()->initData();
  ASSERT_EQ(contacts()->rowCount(), 3000);
  // The signed-in account is a friend here, the first one called 张.
  QString own;
  // The check for an empty own makes the first match win. Choosing a friend whose name holds this
  // character gives the filter a row that it has to leave out.
  for (const TContactRow& row : rows)
    if (own.isEmpty() && QString::fromStdString(row.name).contains(QString::fromUtf8("张")))
      own = QString::fromStdString(row.account);
  HConfig::instance()->setValue("MY_ACCOUNT", own);

  // The texts cover initials, their upper-case form, full pinyin, a Chinese character and digits.
  // "1001" occurs in the user ids 100100 to 100109 and in 101001.
  for (const QString& text : QStringList{"zs", "ZS", "zhang", QString::fromUtf8("张"), "1001"}) {
    const QString lowered = text.toLower();
    QStringList scan;
    // This scan restates the rule without the model: skip the signed-in account, then accept a row
    // if any of the two spellings, the name or the user id contains the lowered text.
    for (const TContactRow& row : rows) {
      const QString account = QString::fromStdString(row.account);
      if (account == own) continue;
      if (QString::fromStdString(row.name).toLower().contains(lowered) ||
          QString::fromStdString(row.fullspell).toLower().contains(lowered) ||
          QString::fromStdString(row.initspell).toLower().contains(lowered) ||
          QString::number(row.userid).contains(lowered))
        scan << account;
    }
    // At least four matches are needed, otherwise the limit of three would cut nothing and the
    // comparison would prove little.
    ASSERT_GT(scan.size(), 3) << text.toStdString();
    for (const bool more : {false, true}) {
      // Rows already shown are asked first, which would favour the matches of the previous text.
      // Showing all rows in between makes the next filter go through them in source order.
      proxy()->startFilter("");
      proxy()->startFilter(text, more);
      EXPECT_EQ(Accounts(proxy()), scan.mid(0, more ? 20 : 3)) << text.toStdString() << (more ? " (more)" : "");
    }
  }
}

// ---- Search list ----

QJsonObject User(const QString& account, const QString& name = "") {
  // Without a name the user is called "n" plus the account, so User("b@x") is named "nb@x".
  return QJsonObject{{"account", account}, {"name", name.isEmpty() ? "n" + account : name}};
}

TEST_F(ContactsTest, SearchListAppendsBatchesWithoutTheSignedInUser) {
  // No contacts are needed, but opening the database makes kOwn the signed-in account that the
  // search list leaves out.
  Open({});
  QSignalSpy counts(search(), &ImBaseListModel::itemCountChanged);
  search()->addData(QJsonArray{User(kOwn)});
  EXPECT_EQ(search()->rowCount(), 0);
  EXPECT_EQ(counts.count(), 0) << "a batch of only the signed-in user announces nothing";
  // Of four entries three become rows: the signed-in user is dropped from the middle of the batch,
  // and both rows of a@x stay, as the list does not merge accounts.
  search()->addData(QJsonArray{User("a@x", "Ann"), User(kOwn), User("b@x"), User("a@x", "Ann 2")});
  search()->addData(QJsonArray{User("c@x")});
  EXPECT_EQ(Accounts(search()), (QStringList{"a@x", "b@x", "a@x", "c@x"})) << "batch after batch, duplicates kept";
  EXPECT_EQ(search()->name("a@x"), "Ann 2") << "the later row of an account answers";
  EXPECT_EQ(search()->name("zz@x"), "");
  EXPECT_EQ(search()->name(""), "");

  // The rows are selected in reverse, c@x before b@x, yet the result follows the row order. The
  // unknown zz@x changes nothing.
  search()->updateSelected("c@x", true);
  search()->updateSelected("b@x", true);
  search()->updateSelected("zz@x", true);
  EXPECT_EQ(search()->selectedAccounts(), (QStringList{"b@x", "c@x"}));

  search()->removeData({"zz@x"});
  search()->retainData({});
  EXPECT_EQ(search()->rowCount(), 4) << "an unknown account and an empty list change nothing";
  // One account given removes one row, the later a@x, which is also the row that answered the name
  // lookup above.
  search()->removeData({"a@x"});
  EXPECT_EQ(Accounts(search()), (QStringList{"a@x", "b@x", "c@x"})) << "the later a@x went";
  // The argument only says what to keep. The order stays that of the rows, so a@x still comes
  // before c@x.
  search()->retainData({"c@x", "a@x"});
  EXPECT_EQ(Accounts(search()), (QStringList{"a@x", "c@x"}));
  search()->wipeData();
  EXPECT_EQ(search()->rowCount(), 0);
}

// With needAddedInfo set, every member of the batch is tested and marked,
// not only those before the first one kept.
TEST_F(ContactsTest, MemberBatchLeavesOutOwnersAndAdminsAndMarksEveryMember) {
  Open({});
  // The admins are one comma-separated text. late-admin@x comes after ordinary members in the
  // batch below, so the test for admins has to go on past the first member kept.
  ImGroupManager::instance()->setAdmins("admin@x,late-admin@x");
  ImGroupManager::instance()->setOwner("owner@x");
  ImGroupMemberManager* members = ImGroupMemberManager::instance();
  // The group member model supplies the marks: each search row takes its added and selected state
  // from the member with the same account. m4@x is left out here, so it has neither mark.
  members->addData(QJsonArray{User("m1@x"), User("m2@x"), User("m3@x")});
  members->updateAdded({"m1@x", "m3@x"}, true);
  members->updateSelected({"m2@x", "m3@x"}, true);
  QSignalSpy flag(search(), &ImSearchUserManager::needAddedInfoChanged);

  search()->setNeedAddedInfo(true);
  search()->addData(QJsonArray{});
  EXPECT_TRUE(search()->needAddedInfo()) << "an empty batch leaves the flag";
  search()->addData(QJsonArray{User("admin@x"), User("owner@x")});
  EXPECT_TRUE(search()->needAddedInfo()) << "a batch of only owners and admins leaves it too";
  // owner@x and late-admin@x fall away and four rows remain. As this batch does add rows, it also
  // clears needAddedInfo.
  search()->addData(QJsonArray{User("owner@x"), User("m1@x"), User("m2@x"), User("late-admin@x"), User("m3@x"),
                               User("m4@x")});
  EXPECT_EQ(Accounts(search()), (QStringList{"m1@x", "m2@x", "m3@x", "m4@x"}));
  struct {
    const char* account;
    bool added;
    bool selected;
  } marks[] = {{"m1@x", true, false}, {"m2@x", false, true}, {"m3@x", true, true}, {"m4@x", false, false}};
  for (const auto& m : marks) {
    auto* entity = search()->get(Accounts(search()).indexOf(m.account));
    EXPECT_EQ(entity->property("added").toBool(), m.added) << m.account;
    EXPECT_EQ(entity->property("selected").toBool(), m.selected) << m.account;
  }
  EXPECT_FALSE(search()->needAddedInfo());
  EXPECT_EQ(flag.count(), 2) << "set, then cleared through the setter";

  // With the flag cleared, admin@x is an ordinary search result and gets its row, although it is
  // still listed as an admin.
  search()->addData(QJsonArray{User("admin@x")});
  EXPECT_EQ(Accounts(search()).last(), "admin@x") << "the next batch is not a member batch";
  // The group managers are singletons that the fixture does not reset, so the admins, the owner
  // and the members are cleared here for the tests that follow.
  ImGroupManager::instance()->setAdmins("");
  ImGroupManager::instance()->setOwner("");
  members->wipeData();
}

// ---- User entity ----

TEST(UserEntity, PublishesItsRowAndMarksAndAnnouncesOnlyChanges) {
  const QMetaObject& meta = ImUserEntity::staticMetaObject;
  QStringList properties;
  // Starting at propertyOffset skips what is inherited from QObject, so only the entity's own
  // properties are compared. Their order is checked too, so moving a declaration fails the test.
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) properties << meta.property(i).name();
  EXPECT_EQ(properties, (QStringList{"userid", "account", "mobile", "email", "name", "summary", "logo", "bigLogo",
                                     "isfriend", "version", "modifytime", "sectionKey", "added", "selected",
                                     "groupid", "nick", "entrytime", "role", "isSync", "champflag", "crownType",
                                     "authType", "isMute", "fullspell", "initspell"}));
  QStringList signalNames;
  // The signals are listed in declaration order. At positions 19 to 21 authTypeChanged stands
  // before crownTypeChanged, while the properties have crownType before authType.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    if (meta.method(i).methodType() == QMetaMethod::Signal) signalNames << meta.method(i).name();
  EXPECT_EQ(signalNames.mid(19, 3), (QStringList{"champflagChanged", "authTypeChanged", "crownTypeChanged"}));

  // The numbers and flags are passed as text, so the getters have to convert: "3" reads as 3 and
  // "1" as true. The row key is "biglogo", in lower case, although the property is called bigLogo.
  ImUserEntity entity(QVariantMap{{"account", "a@x"}, {"isfriend", "1"}, {"biglogo", "big.png"},
                                  {"crowntype", "3"}, {"authtype", "2"}, {"name", "Zhang San"}},
                      nullptr);
  EXPECT_EQ(entity.sectionKey(), "#");
  EXPECT_EQ(entity.bigLogo(), "big.png");
  EXPECT_EQ(entity.crownType(), 3);
  EXPECT_EQ(entity.authType(), 2);
  EXPECT_EQ(entity.role(), 0) << "a missing key reads as 0";
  QSignalSpy isfriend(&entity, &ImUserEntity::isfriendChanged);
  QSignalSpy crown(&entity, &ImUserEntity::crownTypeChanged);
  QSignalSpy auth(&entity, &ImUserEntity::authTypeChanged);
  // The setter has to compare by value, not by variant type: true against the stored text "1" is
  // no change and must not be announced.
  entity.setIsfriend(true);
  entity.setCrownType(3);
  EXPECT_EQ(isfriend.count() + crown.count(), 0) << "the stored text \"1\" and \"3\" already hold these values";
  EXPECT_TRUE(entity.isfriend());
  entity.setIsfriend(false);
  entity.setAuthType(5);
  EXPECT_EQ(isfriend.count(), 1);
  EXPECT_FALSE(entity.isfriend());
  EXPECT_EQ(auth.count(), 1);
  EXPECT_EQ(crown.count(), 0) << "each property notifies through its own signal";
}

TEST(UserEntity, MatchesLowerCasedTextInNamePinyinOrUserId) {
  // An empty row matches "0" because a missing user id reads as 0. The filter text is not trimmed,
  // so "2345 " fails against 12345. A dot is an ordinary character, found in "a.b" but not in
  // "ab". A line break matches only inside one field, never across the name "a" and the spelling
  // "b".
  struct {
    QVariantMap row;
    const char* filter;
    bool matches;
  } cases[] = {
      {{}, "0", true},
      {{{"name", "zhang"}}, "ZHA", true},
      {{{"name", "ZHANG"}}, "zha", true},
      {{{"name", "张三"}, {"fullspell", "ZhangSan"}}, "gsa", true},
      {{{"initspell", "zs"}}, "ZS", true},
      {{{"userid", 12345}}, "234", true},
      {{{"userid", 12345}}, "2345 ", false},
      {{{"name", "a.b"}}, ".", true},
      {{{"name", "ab"}}, ".", false},
      {{{"name", "x"}}, "", true},
      {{{"name", "a"}, {"fullspell", "b"}}, "a\nb", false},
      {{{"name", "a\nb"}}, "A\nB", true},
  };
  for (const auto& c : cases) {
    ImUserEntity entity(c.row, nullptr);
    EXPECT_EQ(entity.matchFilter(c.filter), c.matches) << c.filter << " in " << c.row.value("name").toString().toStdString();
  }
  // Unlike the cases above, this entity is changed before its first match, so the new name has to
  // count from the start.
  ImUserEntity renamed(QVariantMap{{"name", "old"}}, nullptr);
  renamed.setName("New");
  EXPECT_TRUE(renamed.matchFilter("new"));
  EXPECT_FALSE(renamed.matchFilter("old"));
}

// A row matched once follows each later change of the texts it is matched by.
TEST(UserEntity, AMatchAfterAChangeSeesTheNewTextOnly) {
  const struct {
    const char* what;
    std::function<void(ImUserEntity&)> change;
    const char* before;
    const char* after;
  } cases[] = {
      {"name", [](ImUserEntity& e) { e.setName("Li"); }, "zhao", "li"},
      {"fullspell", [](ImUserEntity& e) { e.setFullspell("LiSi"); }, "wangwu", "lisi"},
      {"initspell", [](ImUserEntity& e) { e.setInitspell("ls"); }, "qq", "ls"},
      {"userid", [](ImUserEntity& e) { e.setUserid(7788); }, "4455", "7788"},
  };
  for (const auto& c : cases) {
    ImUserEntity entity(QVariantMap{{"name", "Zhao"}, {"fullspell", "WangWu"}, {"initspell", "qq"}, {"userid", 4455}},
                        nullptr);
    // Matching once before the change matters: if the entity keeps a prepared search text, it
    // exists by now, and the setter has to make it out of date.
    ASSERT_TRUE(entity.matchFilter(c.before)) << c.what;
    c.change(entity);
    EXPECT_FALSE(entity.matchFilter(c.before)) << c.what;
    EXPECT_TRUE(entity.matchFilter(c.after)) << c.what;
  }
}

// ---- QML ----

TEST_F(ContactsTest, RowsHandedToJavaScriptSurviveItsCollector) {
  Open({Friend(20001, "A", "a", "a"), Friend(20002, "B", "b", "b")});
  contacts()->initData();
  // QML may take ownership of an object without a parent that an invokable method returns, and its
  // collector may then delete it. The rows belong to the model, so they have to be protected from
  // that.
  QQmlEngine engine;
  engine.rootContext()->setContextProperty("contactsManager", contacts());
  // Fetches a row in both ways, by account and by index, and joins the names to "BA". The
  // variables are local to the function, so no script reference remains when the collector runs.
  QQmlExpression take(engine.rootContext(), nullptr,
                      "(function() { var a = contactsManager.getUserEntity('20002@vorda.test');"
                      " var b = contactsManager.get(0); return a.name + b.name; })()");
  EXPECT_EQ(take.evaluate().toString(), "BA");
  ASSERT_FALSE(take.hasError()) << take.error().toString().toStdString();
  QQmlExpression collect(engine.rootContext(), nullptr, "gc()");
  collect.evaluate();
  engine.collectGarbage();
  // The collector disposes of objects through deferred deletion. No event loop runs here, so these
  // events are sent by hand; without this a wrongly deleted row would still look alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Accounts(contacts()), (QStringList{"20001@vorda.test", "20002@vorda.test"}));
  ASSERT_NE(contacts()->getUserEntity("20002@vorda.test"), nullptr);
  // Reading the name from the entity goes further than finding the pointer, which alone would not
  // show that the object still exists.
  EXPECT_EQ(contacts()->getUserEntity("20002@vorda.test")->name(), "B");
}

// ---- With the service ----

TEST_F(ContactsTest, ANonFriendsNameIsTheServicesAfterItsDetailsArrive) {
  Open({Friend(20001, "A", "a", "a")});
  TPeerUser stranger;
  stranger.userid = "20077";
  stranger.account = "20077@vorda.test";
  stranger.name = "Remote Name";
  g_users->Users().AddUser(stranger);
  // 20077 is neither a friend nor in the database, and so far only the peer knows the name.
  EXPECT_EQ(contacts()->getName("20077@vorda.test"), "");
  // The id ties the recorded answer to this request, so the wait below ends with its answer and
  // not with another one.
  const int dialog = bridge()->CreateDialogID();
  const std::string url = "http://127.0.0.1:" + std::to_string(g_peer.http().HttpPort()) + "/userinfo/user/getdetail.do";
  bridge()->SendPost(dialog, url.c_str(), "{\"account\": \"20077@vorda.test\", \"transid\": \"t1\"}");
  // The answer arrives through the event loop, so events are run until the recorder has it. The
  // test passes nothing on to the model itself; the name has to be known once the answer is
  // recorded.
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(kPostAnswer, dialog) != nullptr; }));
  EXPECT_EQ(contacts()->getName("20077@vorda.test"), "Remote Name");
  EXPECT_EQ(contacts()->getName(kOwn), "Own Name");
  EXPECT_EQ(contacts()->getUserEntity("20077@vorda.test"), nullptr) << "a detail makes no friend";
}

// A friend's detail that renames the friend reaches a search already shown:
// a friend whose new name no longer holds the text leaves the result, one
// whose new name holds it joins, without the text being entered again.
TEST_F(ContactsTest, AFriendRenamedByItsDetailLeavesOrJoinsTheShownSearch) {
  Open({Friend(20001, "Ann", "ann", "ann"), Friend(20002, "Bob", "bob", "bob"), Friend(20003, "Cy", "cy", "cy")});
  contacts()->initData();
  proxy()->startFilter("ann");
  ASSERT_EQ(Accounts(proxy()), QStringList{"20001@vorda.test"});
  // The cases build on each other. "Joanna" contains "ann", so 20002 joins 20001. "Ann" becomes
  // "Zed", so 20001 leaves. "Cyan" holds only "an", so 20003 stays outside.
  const struct {
    const char* userid;
    const char* name;
    QStringList shown;
  } cases[] = {
      {"20002", "Joanna", {"20001@vorda.test", "20002@vorda.test"}},
      {"20001", "Zed", {"20002@vorda.test"}},
      {"20003", "Cyan", {"20002@vorda.test"}},  // renamed, still outside the text
  };
  for (const auto& c : cases) {
    TPeerUser user;
    user.userid = c.userid;
    user.account = std::string(c.userid) + "@vorda.test";
    user.name = c.name;
    // The spellings follow the new name, because the filter reads them too: with its old spelling
    // "ann", 20001 would still match after becoming "Zed".
    user.fullspell = QString(c.name).toLower().toStdString();
    user.initspell = user.fullspell.substr(0, 1);
    g_users->Users().AddUser(user);
    // A new spy for each case, created before the request, so a result from the previous rename
    // cannot satisfy the wait.
    QSignalSpy detail(contacts(), &ImContactsManager::getDetailResult);
    contacts()->getDetail(QString::fromStdString(user.account));
    ASSERT_TRUE(RunEventsUntil([&] { return detail.count() > 0; })) << c.name;
    // Checked first, so a detail that did not reach the friend is told apart from a proxy that did
    // not react to it.
    ASSERT_EQ(contacts()->getUserEntity(QString::fromStdString(user.account))->name(), QString(c.name));
    EXPECT_EQ(Accounts(proxy()), c.shown) << "after the rename to " << c.name;
  }
}

}  // namespace
