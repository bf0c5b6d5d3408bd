// The lists around the current group (admins, members, child groups,
// banned members) and the search views of the child-group and ban lists, on
// an offline account: the row orders of each kind of load, skipped and kept
// rows, marks, removal and wipe (row objects freed), the ban list's
// conversion on its own thread with listed accounts skipped and wiped
// conversions dropped, ban and lift outcomes, and both views against a
// plain scan of 2,000 Chinese names. Every model is checked against the
// item-model contract while a test runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "contact_names.h"
#include "contacts/im_user_entity.h"
#include "core/singletons.h"
#include "conversations/im_session_manager.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_child_manager_proxy.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "groups/im_group_single_user_ban_manager_proxy.h"
#include "support/delivery_recorder.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kGroup = "7@group.vorda.test";

QString A(int n) { return QString("u%1@vorda.test").arg(n); }

// A user element as the server sends it: user id and champion mark as
// texts, the other numbers as numbers.
QJsonObject User(const QString& account, const QString& name = QString(), int userid = 0) {
  return QJsonObject{{"account", account}, {"name", name.isEmpty() ? account : name},
                     {"logo", "http://127.0.0.1:9/" + account + ".png"},
                     {"userid", QString::number(userid)}, {"champflag", "2"},
                     {"crowntype", 1}, {"authtype", 3}, {"role", 3}};
}

QJsonArray Users(const QStringList& accounts) {
  QJsonArray array;
  for (const QString& account : accounts) array << User(account);
  return array;
}

QJsonObject Group(const QString& groupid, const QString& name) {
  return QJsonObject{{"groupid", groupid}, {"groupname", name}, {"usercount", 5}};
}

ImGroupAdminManager* admins() { return ImGroupAdminManager::instance(); }
ImGroupMemberManager* members() { return ImGroupMemberManager::instance(); }
ImGroupChildManager* children() { return ImGroupChildManager::instance(); }
ImGroupSingleUserBanManager* bans() { return ImGroupSingleUserBanManager::instance(); }

// Every row object of the model, in row order.
QList<QObject*> Rows(QAbstractItemModel* model) {
  QList<QObject*> rows;
  for (int i = 0; i < model->rowCount(); ++i)
    rows << model->data(model->index(i, 0), ImBaseListModel::kObjectRole).value<QObject*>();
  return rows;
}

class GroupListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{});
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{admins(), members(), children(), bans()})
      watches_.push_back(WatchModel(model));
  }
  void TearDown() override {
    EXPECT_FALSE(ImGroupSingleUserBanManager::usersBanPending()) << "a test leaves no ban request behind";
    watches_.clear();
    account_.reset();
  }
  // Fills the ban list from a reply and waits for the rows.
  static void LoadBans(const QJsonArray& array) {
    QSignalSpy finished(bans(), &ImGroupSingleUserBanManager::initDataFinished);
    bans()->initData(array);
    ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 1; }));
  }

  std::unique_ptr<TOfflineAccount> account_;
  std::vector<std::unique_ptr<QAbstractItemModelTester>> watches_;
};

// ---- Loading orders ----

TEST_F(GroupListsTest, EachListPlacesANewBatchInItsOwnOrderAndLeavesListedRowsAlone) {
  admins()->initData(Users({"x@v"}));
  admins()->initData(Users({"owner@v", "a1@v", "a2@v"}));
  EXPECT_EQ(RowIds(*admins(), "account"), (QStringList{"owner@v", "a1@v", "a2@v", "x@v"}))
      << "the owner first, then the admins in array order, above the rows already there";

  members()->addData(Users({"x@v"}));
  members()->addData(Users({"a@v", "b@v", "c@v"}));
  EXPECT_EQ(RowIds(*members(), "account"), (QStringList{"x@v", "c@v", "b@v", "a@v"}));

  children()->addData(QJsonArray{Group("g0@g", "零")});
  children()->addData(QJsonArray{Group("g1@g", "一"), Group("g2@g", "二")});
  EXPECT_EQ(RowIds(*children(), "groupid"), (QStringList{"g0@g", "g1@g", "g2@g"}));

  // A page repeating a listed key, a key twice, an empty key, a missing
  // key and a non-object: only the new key of each comes in, once.
  QObject* x = Rows(members()).first();
  members()->addData(QJsonArray{User("x@v", "renamed"), User("d@v"), User("d@v", "again"), User(""),
                                QJsonObject{{"name", "no account"}}, 42, "text"});
  EXPECT_EQ(RowIds(*members(), "account"), (QStringList{"x@v", "c@v", "b@v", "a@v", "d@v"}));
  EXPECT_EQ(Rows(members()).first(), x);
  EXPECT_EQ(x->property("name").toString(), "x@v") << "the listed row is untouched";
  EXPECT_EQ(Rows(members()).last()->property("name").toString(), "d@v") << "the first of the two is kept";

  children()->addData(QJsonArray{Group("g1@g", "新名"), Group("", "无"), Group("g3@g", "三")});
  EXPECT_EQ(RowIds(*children(), "groupid"), (QStringList{"g0@g", "g1@g", "g2@g", "g3@g"}));
  EXPECT_EQ(Rows(children())[1]->property("groupname").toString(), "一");

  admins()->initData(QJsonArray{User("a1@v"), User("a3@v")});
  EXPECT_EQ(RowIds(*admins(), "account"), (QStringList{"a3@v", "owner@v", "a1@v", "a2@v", "x@v"}));
}

// ---- Removing, wiping, marks ----

TEST_F(GroupListsTest, RemovalAndWipeFreeTheRowObjectsAndForgetTheirKeys) {
  struct Case {
    const char* name;
    ImGroupKeyedList* list;
    std::function<void(const QStringList&)> load;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"admins", admins(), [](const QStringList& k) { admins()->initData(Users(k)); }, "account"},
      {"members", members(), [](const QStringList& k) { members()->addData(Users(k)); }, "account"},
      {"children", children(),
       [](const QStringList& k) {
         QJsonArray array;
         for (const QString& id : k) array << Group(id, id);
         children()->addData(array);
       },
       "groupid"},
      {"bans", bans(), [](const QStringList& k) { LoadBans(Users(k)); }, "account"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.load({"k1", "k2", "k3"});
    ASSERT_EQ(c.list->rowCount(), 3);
    QPointer<QObject> k2 = Rows(c.list)[RowIds(*c.list, c.key).indexOf("k2")];
    QSignalSpy counted(c.list, &ImBaseListModel::itemCountChanged);
    c.list->removeData("");
    c.list->removeData("unlisted");
    EXPECT_EQ(counted.count(), 0);
    c.list->removeData("k2");
    EXPECT_TRUE(k2.isNull()) << "the row object is deleted";
    EXPECT_FALSE(c.list->isListed("k2"));
    EXPECT_EQ(c.list->rowCount(), 2);
    c.load({"k2"});
    EXPECT_EQ(c.list->rowCount(), 3) << "a removed key can come back";

    const QList<QObject*> rows = Rows(c.list);
    std::vector<QPointer<QObject>> watched(rows.begin(), rows.end());
    c.list->wipeData();
    EXPECT_EQ(c.list->rowCount(), 0);
    EXPECT_TRUE(c.list->listedKeys().isEmpty());
    for (const QPointer<QObject>& row : watched) EXPECT_TRUE(row.isNull());
    QSignalSpy reset(c.list, &QAbstractItemModel::modelReset);
    c.list->wipeData();
    EXPECT_EQ(reset.count(), 0) << "an empty list is left as it is";
    c.load({"k1"});
    EXPECT_EQ(c.list->rowCount(), 1) << "a wiped key loads again";
  }
}

TEST_F(GroupListsTest, MarksGoOnlyOnListedRowsAndUnlistedAccountsReadFalse) {
  members()->addData(Users({"c@v", "a@v", "b@v"}));
  members()->updateAdded({"a@v", "zz@v", "c@v"}, true);
  members()->updateSelected({"c@v", "b@v", "zz@v"}, true);
  EXPECT_TRUE(members()->isAdded("a@v"));
  EXPECT_FALSE(members()->isAdded("b@v"));
  EXPECT_FALSE(members()->isAdded("zz@v"));
  EXPECT_FALSE(members()->isSelected("zz@v"));
  EXPECT_EQ(members()->selectedAccounts(), (QStringList{"b@v", "c@v"})) << "account order";
  members()->updateAdded({"a@v"}, false);
  EXPECT_FALSE(members()->isAdded("a@v"));
  EXPECT_TRUE(members()->isAdded("c@v"));
  members()->clearAdded();
  members()->clearSelected();
  for (const char* account : {"a@v", "b@v", "c@v"}) {
    EXPECT_FALSE(members()->isAdded(account));
    EXPECT_FALSE(members()->isSelected(account));
  }
  EXPECT_TRUE(members()->selectedAccounts().isEmpty());

  admins()->initData(Users({"o@v"}));
  children()->addData(QJsonArray{Group("g@g", "群")});
  LoadBans(Users({"b2@v", "b1@v"}));
  admins()->updateSelected("o@v", true);
  children()->updateSelected("g@g", true);
  bans()->updateSelected("b1@v", true);
  admins()->updateSelected("nobody@v", true);
  EXPECT_TRUE(Rows(admins()).first()->property("selected").toBool());
  EXPECT_TRUE(Rows(children()).first()->property("selected").toBool());
  EXPECT_EQ(RowIds(*bans(), "account"), (QStringList{"b1@v", "b2@v"})) << "reverse order of arrival";
  EXPECT_TRUE(Rows(bans()).first()->property("selected").toBool());
  EXPECT_FALSE(Rows(bans()).last()->property("selected").toBool());
  EXPECT_TRUE(bans()->containsAccount("b2@v"));
  EXPECT_FALSE(bans()->containsAccount("nobody@v"));
  EXPECT_EQ(bans()->banUsers(), (QStringList{"b1@v", "b2@v"}));
}

// ---- The ban list's conversion ----

TEST_F(GroupListsTest, ThousandBannedUsersAreConvertedOffTheGuiThreadSkippingListedOnes) {
  QThread* banThread = bans()->findChild<QThread*>();
  ASSERT_NE(banThread, nullptr);
  EXPECT_TRUE(banThread->isRunning());
  EXPECT_NE(banThread, QThread::currentThread());

  LoadBans(Users({A(10), A(500)}));
  const QList<QObject*> listed = Rows(bans());
  QJsonArray array;
  for (int i = 0; i < 1000; ++i) array << User(A(i), QString("用户%1").arg(i), 1000 + i);
  QSignalSpy finished(bans(), &ImGroupSingleUserBanManager::initDataFinished);
  bans()->initData(array);
  EXPECT_EQ(bans()->rowCount(), 2) << "nothing is converted on the GUI thread";
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(finished.first().first().toInt(), 998);
  ASSERT_EQ(bans()->rowCount(), 1000);
  EXPECT_EQ(Rows(bans()).mid(0, 2), listed) << "the listed rows stay as they were";
  EXPECT_EQ(Rows(bans())[2]->property("account").toString(), A(999)) << "reverse order of arrival";
  EXPECT_EQ(Rows(bans()).last()->property("account").toString(), A(0));

  // Each value as the row reads it: texts and numbers alike turned into numbers.
  auto* user = qobject_cast<ImUserEntity*>(Rows(bans()).last());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->name(), "用户0");
  EXPECT_EQ(user->logo(), "http://127.0.0.1:9/" + A(0) + ".png");
  EXPECT_EQ(user->userid(), 1000);
  EXPECT_EQ(user->champflag(), 2);
  EXPECT_EQ(user->crownType(), 1);
  EXPECT_EQ(user->authType(), 3);
}

TEST_F(GroupListsTest, RepliesInFlightTogetherOrRepeatingAnAccountLeaveOneRowPerAccount) {
  QSignalSpy finished(bans(), &ImGroupSingleUserBanManager::initDataFinished);
  // Both are sent before either answer: each conversion's copy of the listed
  // accounts is empty.
  bans()->initData(Users({"a@v", "b@v", "a@v"}));
  bans()->initData(Users({"b@v", "c@v"}));
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 2; }));
  EXPECT_EQ(finished[0].first().toInt(), 2);
  EXPECT_EQ(finished[1].first().toInt(), 1);
  EXPECT_EQ(RowIds(*bans(), "account"), (QStringList{"b@v", "a@v", "c@v"}));

  bans()->removeData("b@v");
  EXPECT_EQ(bans()->banUsers(), (QStringList{"a@v", "c@v"})) << "no ghost row is left behind";
  bans()->initData(QJsonArray{});
  EXPECT_EQ(finished.count(), 3) << "an empty reply answers at once";
  EXPECT_EQ(finished.last().first().toInt(), 0);
  bans()->initData(QJsonArray{42, QJsonObject{{"name", "no account"}}});
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 4; }));
  EXPECT_EQ(finished.last().first().toInt(), 0);
}

// The mute holds members only: a reply's rows of the owner or an admin
// (their role a number or a text) are left out, as nobody who opens the
// list could free them; members, and rows that tell no role, are listed.
TEST_F(GroupListsTest, TheBanListShowsMembersOnly) {
  QJsonArray array;
  const std::pair<const char*, QJsonValue> roles[] = {{"owner@v", 1},   {"owner-text@v", "1"}, {"admin@v", 2},
                                                      {"admin-text@v", "2"}, {"member@v", 3}, {"member-text@v", "3"},
                                                      {"no-role@v", QJsonValue()}};
  for (const auto& [account, role] : roles) {
    QJsonObject user = User(account);
    if (role.isNull())
      user.remove("role");
    else
      user.insert("role", role);
    array << user;
  }
  LoadBans(array);
  QStringList rows = bans()->banUsers();
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"member-text@v", "member@v", "no-role@v"}));
}

TEST_F(GroupListsTest, AReplyStillConvertingWhenTheListIsWipedAddsNothing) {
  QSignalSpy finished(bans(), &ImGroupSingleUserBanManager::initDataFinished);
  bans()->initData(Users({"old1@v", "old2@v"}));
  bans()->wipeData();
  bans()->initData(Users({"new@v"}));
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 2; }));
  EXPECT_EQ(finished[0].first().toInt(), 0);
  EXPECT_EQ(finished[1].first().toInt(), 1);
  EXPECT_EQ(RowIds(*bans(), "account"), QStringList{"new@v"});
}

// The list goes (as at the program's end) while its thread still converts:
// the thread is stopped and the worker freed, and the answer on its way
// reaches nobody.
TEST_F(GroupListsTest, DeletingTheBanListWhileAReplyConvertsStopsItsThread) {
  watches_.clear();
  QJsonArray array;
  for (int i = 0; i < 5000; ++i) array << User(A(i));
  QPointer<QThread> banThread = bans()->findChild<QThread*>();
  bans()->initData(array);
  HSingletons::DeleteAll();
  EXPECT_TRUE(banThread.isNull());
  QCoreApplication::processEvents();
  ImGroupSingleUserBanManager* fresh = ImGroupSingleUserBanManager::instance();
  EXPECT_EQ(fresh->rowCount(), 0);
  LoadBans(Users({"a@v"}));
  EXPECT_EQ(fresh->rowCount(), 1) << "a new list has a thread of its own";
}

// ---- Banning and lifting bans ----

TEST_F(GroupListsTest, BanAndLiftOutcomesChangeTheListOnlyWhenAcceptedForTheOpenGroup) {
  struct Case {
    const char* name;
    bool ban;
    QString openGroup;
    int result;
    QStringList rowsAfter;
    bool askedAgain;
    QList<bool> okSignals;
  };
  const QStringList all = {"a@v", "b@v", "c@v"};
  const std::vector<Case> cases = {
      {"lift accepted", false, kGroup, 0, {"c@v"}, false, {false}},
      {"lift refused", false, kGroup, -5, all, false, {}},
      {"lift not sent", false, kGroup, 9999, all, false, {}},
      {"lift for a group not open", false, "other@group.vorda.test", 0, all, false, {false}},
      {"ban accepted", true, kGroup, 0, all, true, {true}},
      {"ban refused", true, kGroup, 1, all, false, {}},
      {"ban for a group not open", true, "other@group.vorda.test", 0, all, false, {true}},
  };
  ImGroupManager* groups = ImGroupManager::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bans()->wipeData();
    LoadBans(Users(all));
    ImSessionManager::instance()->setCurrentSessionId(c.openGroup);
    QSignalSpy ok(bans(), &ImGroupSingleUserBanManager::setUsersBanIsOk);
    bans()->setUsersBan(kGroup, c.ban ? QStringList{"d@v"} : QStringList{"a@v", "b@v"}, c.ban);
    const int getBanBefore = groups->pendingRequests().m_nGetBanDid;
    EXPECT_TRUE(ImGroupSingleUserBanManager::usersBanPending());
    emit groups->setUsersBanResult(c.result);
    EXPECT_FALSE(ImGroupSingleUserBanManager::usersBanPending());
    QStringList rows = RowIds(*bans(), "account");
    rows.sort();
    EXPECT_EQ(rows, c.rowsAfter);
    const int getBan = groups->pendingRequests().m_nGetBanDid;
    EXPECT_EQ(getBan != getBanBefore, c.askedAgain);
    if (c.askedAgain) {
      const ImGroupRequest* asked = groups->pendingRequests().find(getBan);
      ASSERT_NE(asked, nullptr);
      EXPECT_EQ(asked->cmd, "getban");
      EXPECT_EQ(asked->groupid, kGroup);
      EXPECT_EQ(asked->fromid, 0);
    }
    QList<bool> okValues;
    for (const QList<QVariant>& signal : ok) okValues << signal.first().toBool();
    EXPECT_EQ(okValues, c.okSignals);

    emit groups->setUsersBanResult(0);
    EXPECT_EQ(ok.count(), c.okSignals.size()) << "a second result finds nothing pending";
  }
}

TEST_F(GroupListsTest, ABanWithoutAGroupEndsAtOnceAndAResultWithoutARequestChangesNothing) {
  LoadBans(Users({"a@v"}));
  ImSessionManager::instance()->setCurrentSessionId(kGroup);
  QSignalSpy ok(bans(), &ImGroupSingleUserBanManager::setUsersBanIsOk);
  QSignalSpy result(ImGroupManager::instance(), &ImGroupManager::setUsersBanResult);
  bans()->setUsersBan("", {"a@v"}, false);
  EXPECT_EQ(result.count(), 1);
  EXPECT_EQ(result.first().first().toInt(), 9999);
  EXPECT_FALSE(ImGroupSingleUserBanManager::usersBanPending());
  emit ImGroupManager::instance()->setUsersBanResult(0);
  EXPECT_EQ(ok.count(), 0);
  EXPECT_EQ(RowIds(*bans(), "account"), QStringList{"a@v"});
}

// ---- Search views ----

// The rows of a plain scan of the source that match, first three.
QStringList FirstThree(QAbstractItemModel* source, const char* key, const std::function<bool(QObject*)>& matches) {
  QStringList found;
  for (QObject* row : Rows(source))
    if (found.size() < 3 && matches(row)) found << row->property(key).toString();
  return found;
}

TEST_F(GroupListsTest, BothViewsShowTheFirstThreeMatchesOfAPlainScan) {
  const auto& names = ContactNames();
  constexpr int kRows = 2000;
  QJsonArray users;
  QJsonArray groups;
  for (int i = 0; i < kRows; ++i) {
    const QString name = QString::fromStdString(names[i]);
    users << User(A(i), name, 500000 + i);
    groups << Group(QString("%1@group.vorda.test").arg(100 + i), name);
  }
  // Each view is given its first text while its list is still empty, then
  // the rows arrive; every other text follows the one before it (so wider
  // and narrower texts meet rows already shown); then all rows (empty
  // text) and the text again.
  auto* childView = ImGroupChildManagerProxy::instance();
  auto* banView = ImGroupSingleUserBanManagerProxy::instance();
  childView->setSourceModel(children());
  banView->setSourceModel(bans());
  const auto childWatch = WatchModel(childView);
  const auto banWatch = WatchModel(banView);

  // Ban rows hold no pinyin (a ban reply has none): the Latin texts find
  // groups by pinyin, members only by Latin names and user ids.
  const QStringList texts = {"张", "zh", "wang", "l", "50001", "tom", "Amy"};
  bool loaded = false;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    childView->startFilter(text);
    banView->startFilter(text);
    if (!loaded) {
      children()->addData(groups);
      LoadBans(users);
      loaded = true;
    }
    const QStringList childExpected = FirstThree(children(), "groupid", [&](QObject* row) {
      return qobject_cast<ImGroupEntity*>(row)->matches(text);
    });
    const QStringList banExpected = FirstThree(bans(), "account", [&](QObject* row) {
      auto* user = qobject_cast<ImUserEntity*>(row);
      const QString lowered = text.toLower();
      return user->name().toLower().contains(lowered) || user->fullspell().toLower().contains(lowered) ||
             user->initspell().toLower().contains(lowered) || QString::number(user->userid()).contains(lowered);
    });
    ASSERT_FALSE(childExpected.isEmpty() && banExpected.isEmpty()) << "the text finds something";
    EXPECT_EQ(RowIds(*childView, "groupid"), childExpected);
    EXPECT_EQ(RowIds(*banView, "account"), banExpected);

    childView->startFilter("");
    banView->startFilter("");
    EXPECT_EQ(childView->rowCount(), kRows);
    EXPECT_EQ(banView->rowCount(), kRows);
    childView->startFilter(text);
    banView->startFilter(text);
    EXPECT_EQ(RowIds(*childView, "groupid"), childExpected) << "from all rows";
    EXPECT_EQ(RowIds(*banView, "account"), banExpected) << "from all rows";
    childView->startFilter(text);
    banView->startFilter(text);
    EXPECT_EQ(RowIds(*banView, "account"), banExpected) << "the same text again shows the same rows";
  }
  // The ban view stops reading rows once a fourth has matched.
  banView->startFilter("1");
  EXPECT_EQ(banView->rowCount(), 3);
  EXPECT_EQ(ImGroupSingleUserBanManagerProxy::hits(), 4);
  childView->setSourceModel(nullptr);
  banView->setSourceModel(nullptr);
}

}  // namespace
