// The group list model and its two filtered views, on an account database
// seeded beside the real core: loading and reloading vd_group, the queries
// against listed, left, cached-only and unknown groups, removal and wipe
// (every entity freed), the synchronised groups kept over reloads, the
// current-group setters, and the search of both views against a plain scan
// of 3,000 Chinese names.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contact_names.h"
#include "contacts/im_contacts_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy.h"
#include "groups/im_group_manager_proxy_for_contacts_list_page.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

QString G(int number) { return QString("%1@group.vorda.test").arg(number); }

// The order has to match the value list in Row, which pairs with it by position. A column added
// here needs a value at the same place there.
const std::vector<std::string> kColumns = {"groupid", "groupname", "parentid", "craccount", "role",
                                           "groupstate", "admins", "usercount", "grouplogo", "title",
                                           "type", "banall", "banurl", "gmsg", "maxmember"};

// One vd_group row in the columns above.
QVariantList Row(int number, const QString& name, int role, int state = 0, const QString& parent = QString()) {
  // Most values derive from the number, so a test can work out what a row holds. Row 9 has
  // usercount 19, title 1 (9 % 2), type 0 (9 % 3) and both ban columns 1; row 4 has usercount 14,
  // title 0, type 1 and both ban columns 0.
  return {G(number), name, parent, QString("o%1@vorda.test").arg(number), role, state,
          QString("a%1@vorda.test,b%1@vorda.test").arg(number), 10 + number,
          QString("http://127.0.0.1:9/g%1.png").arg(number), number % 2, number % 3,
          number % 2, number % 2, QString("top %1").arg(number), 500};
}

TTableRows Groups(const std::vector<QVariantList>& rows) { return {"vd_group", kColumns, rows}; }

// An owner, an admin and a member group, a group left, and a child of the
// owner's group, in this table order.
std::vector<QVariantList> SeededRows() {
  // Group 4 has state 1, which makes it the left one. Groups 3, 4 and 5 share role 3, so counts by
  // role differ from counts of visible rows.
  return {Row(1, "开发讨论群", 1), Row(2, "周末聚餐", 2), Row(3, "产品设计组", 3), Row(4, "Left", 3, 1),
          Row(5, "子群", 3, 0, G(1))};
}

// Fixture for tests on an account that is not signed in. Each test calls Open first with the rows
// it needs, then initData when it wants them loaded; Add depends on Open, because it takes the
// database path from the account.
class GroupListTest : public ::testing::Test {
 protected:
  // The saved map holds configuration values by key, such as "BLACK" for the muted groups. Rows
  // and values both go to the account's constructor, so they are in place before the test first
  // calls initData.
  void Open(const std::vector<QVariantList>& rows, const QMap<QString, QString>& saved = {}) {
    account_ = std::make_unique<TOfflineAccount>(saved, std::vector<TTableRows>{Groups(rows)});
  }
  void TearDown() override { account_.reset(); }

  static ImGroupManager* groups() { return ImGroupManager::instance(); }
  // Writes rows the manager has not read; the core finds them on demand.
  void Add(const std::vector<QVariantList>& rows) {
    // A failed assertion in a helper returns from the helper alone: the test is marked as failed
    // but still runs on after Add.
    ASSERT_TRUE(WriteTableRows(account_->databasePath(), {Groups(rows)}));
  }
  // The list as saved in the configuration, in saved order. isSyncAccounts() instead reads the
  // flags on the entities in groupid order, so the two can hold the same groups in a different
  // order.
  static QStringList Stored() { return HConfig::instance()->value("SYNC_GROUPS_LIST").toStringList(); }

  std::unique_ptr<TOfflineAccount> account_;
};

// ---- Loading ----

TEST_F(GroupListTest, ASeededLoadListsTheGroupsTheUserIsInAndKeepsTheLeftOneInTheMap) {
  Open(SeededRows(), {{"BLACK", G(2)}});
  // The model tester is attached before the load, so that it also checks the row insertions the
  // load makes.
  const auto watch = WatchModel(groups());
  QSignalSpy counted(groups(), &ImGroupManager::itemCountChanged);
  groups()->initData();
  EXPECT_EQ(RowIds(*groups(), "groupid"), (QStringList{G(1), G(2), G(3), G(5)})) << "table order, left group out";
  // One signal for the whole load, although four rows came in.
  EXPECT_EQ(counted.count(), 1);

  const ImGroupEntity* owner = groups()->getGroupEntity(G(1));
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->ownerId(), "o1@vorda.test") << "the creator also under \"owner\"";
  EXPECT_EQ(owner->craccount(), "o1@vorda.test");
  EXPECT_EQ(owner->topmsg(), "top 1");
  EXPECT_EQ(owner->banUrl(), 1);
  EXPECT_EQ(owner->admins(), "a1@vorda.test,b1@vorda.test");
  EXPECT_EQ(owner->maxmember(), 500);
  // Entities are handed to QML, whose engine may garbage-collect an object it believes it owns.
  // C++ ownership keeps the manager's pointers valid.
  EXPECT_EQ(QQmlEngine::objectOwnership(const_cast<ImGroupEntity*>(owner)), QQmlEngine::CppOwnership);
  EXPECT_TRUE(groups()->getGroupEntity(G(2))->isMute()) << "on the black list";
  // The row stores just the parent's id; the name has to be looked up from group 1.
  EXPECT_EQ(groups()->getGroupEntity(G(5))->parentName(), "开发讨论群");

  // The left group is known: found and counted, but not a row.
  ASSERT_NE(groups()->getGroupEntity(G(4)), nullptr);
  EXPECT_TRUE(groups()->containsGroup(G(4)));
  // Groups 3, 4 and 5 have role 3. The left group 4 counts here although it has no row.
  EXPECT_EQ(groups()->getRoleCount(3), 3);
  EXPECT_EQ(groups()->getRoleOwnerCount(), 1);
  EXPECT_EQ(groups()->getRoleAdminCount(), 1);
  EXPECT_EQ(groups()->getRoleMemberCount(), 3);
  EXPECT_TRUE(groups()->hasRole(2));
  // The argument is a role, not a group number: no seeded group has role 4.
  EXPECT_FALSE(groups()->hasRole(4));
  EXPECT_EQ(groups()->getGroupEntity(""), nullptr);
}

TEST_F(GroupListTest, AReloadPutsNewGroupsOnTopInTableOrderAndLeavesListedOnesUntouched) {
  Open(SeededRows());
  groups()->initData();
  const auto watch = WatchModel(groups());
  // Kept to prove later that the reload reuses this entity instead of replacing it, since others
  // may hold the pointer.
  ImGroupEntity* first = groups()->getGroupEntity(G(1));
  // Changes the table without telling the manager, so the reload meets a listed group whose stored
  // name and role differ from its entity.
  QSqlQuery update(QSqlDatabase::database());
  update.prepare("update vd_group set groupname = ?, role = ? where groupid = ?");
  update.addBindValue("Renamed");
  update.addBindValue(3);
  update.addBindValue(G(1));
  ASSERT_TRUE(update.exec()) << update.lastError().text().toStdString();
  Add({Row(6, "新群六", 3), Row(7, "新群七", 2)});
  QSignalSpy inserted(groups(), &QAbstractItemModel::rowsInserted);

  groups()->initData();
  // The new groups enter as one block above the old rows. Putting them on top one at a time would
  // give 7 before 6.
  EXPECT_EQ(RowIds(*groups(), "groupid"), (QStringList{G(6), G(7), G(1), G(2), G(3), G(5)}));
  // rowsInserted carries parent, first and last, so a single signal for rows 0 to 1 covers both
  // new groups.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
  EXPECT_EQ(groups()->getGroupEntity(G(1)), first);
  EXPECT_EQ(first->groupname(), "开发讨论群") << "a listed group keeps its values";
  EXPECT_EQ(first->role(), 1);

  // Without new rows nothing moves.
  inserted.clear();
  groups()->initData();
  EXPECT_EQ(inserted.count(), 0);
}

TEST_F(GroupListTest, RemoveAndWipeFreeEveryEntityIncludingTheLeftGroups) {
  Open(SeededRows());
  groups()->initData();
  const auto watch = WatchModel(groups());
  // A QPointer turns null when its object is destroyed, which lets the test see that an entity was
  // freed without touching its memory.
  QList<QPointer<ImGroupEntity>> entities;
  // Group n sits at index n - 1, so entities[2] is group 3 and entities[3] is the left group 4.
  for (int number = 1; number <= 5; ++number) entities << groups()->getGroupEntity(G(number));
  QSignalSpy announced(groups(), &ImGroupManager::isSyncAccountsChanged);

  groups()->removeData(G(3));
  // No event loop runs between the call and this check, so the entity has to be deleted inside
  // removeData; a deferred deletion would still show it alive.
  EXPECT_TRUE(entities[2].isNull());
  EXPECT_EQ(RowIds(*groups(), "groupid"), (QStringList{G(1), G(2), G(5)}));
  EXPECT_FALSE(groups()->containsGroup(G(3)));
  EXPECT_EQ(announced.count(), 1);
  groups()->removeData("");
  groups()->removeData(G(99));
  EXPECT_EQ(announced.count(), 1) << "nothing for an empty or unknown id";
  groups()->removeData(G(4));
  EXPECT_TRUE(entities[3].isNull()) << "a left group is removed from the map too";
  // Still three: the left group had no row to take away.
  EXPECT_EQ(groups()->rowCount(), 3);

  // Group 8 is in the map but not among the rows. A wipe that walked the rows alone would leak its
  // entity.
  Add({Row(8, "Also left", 2, 1)});
  groups()->initData();
  QPointer<ImGroupEntity> left = groups()->getGroupEntity(G(8));
  ASSERT_FALSE(left.isNull());
  groups()->wipeData();
  EXPECT_EQ(groups()->rowCount(), 0);
  EXPECT_TRUE(left.isNull()) << "the left group's entity is freed with the rows";
  for (const QPointer<ImGroupEntity>& entity : entities) EXPECT_TRUE(entity.isNull());
  EXPECT_FALSE(groups()->containsGroup(G(1)));

  // A reset makes attached views rebuild, so wiping an empty manager must not even begin one.
  QSignalSpy reset(groups(), &QAbstractItemModel::modelAboutToBeReset);
  groups()->wipeData();
  EXPECT_EQ(reset.count(), 0) << "an empty manager is left alone";
  groups()->initData();
  EXPECT_EQ(RowIds(*groups(), "groupid"), (QStringList{G(1), G(2), G(3), G(5)})) << "the table is read afresh";
}

// ---- Queries ----

// What each query answers for a listed group, a left one (still in the
// map), one only the core knows (written after the load) and an unknown
// one. A listed group answers from its entity, which the test changes
// after loading so that the entity and the core's cache differ; the
// admins always come from the cache.
TEST_F(GroupListTest, EachQueryAnswersFromTheEntityTheCoresCacheOrNothing) {
  // The black list names group 9, which gets no entity in this test; its mute answer therefore has
  // to come from the saved list.
  Open({Row(1, "Listed", 2), Row(4, "Left", 3, 1)}, {{"BLACK", G(9)}});
  groups()->initData();
  // No initData follows, so the manager never makes an entity for group 9.
  Add({Row(9, "Cached", 1)});
  // The new values differ from the table on purpose: "entity.png" or 77 can only come from the
  // entity, while 11 for group 1 (10 + 1) can only come from the stored row.
  for (int number : {1, 4}) {
    ImGroupEntity* entity = groups()->getGroupEntity(G(number));
    entity->setGrouplogo("entity.png");
    entity->setAdmins("entity@x");
    entity->setCraccount("entity@x");
    entity->setRole(3);
    entity->setUsercount(77);
  }
  // One expected answer per query. The field found serves three of them: getGroupEntity,
  // containsGroup and groupIsExisting.
  struct TAnswer {
    bool found;
    QString name;
    int usercount;
    QString logo, owner;
    int role, title;
    QString admins;
    int memberCount, type;
    bool banall, banUrl, banuser, mute;
  };
  // Group 9 shows which queries reach the core's cache. Logo, owner, role, title, admins and
  // member count (10 + 9 = 19) are answered from its row, but name, usercount and the two ban
  // marks stay empty, although the row holds "Cached", 19 and 1 for them.
  const struct {
    int number;
    TAnswer expected;
  } cases[] = {
      {1, {true, "Listed", 77, "entity.png", "entity@x", 3, 1, "a1@vorda.test,b1@vorda.test", 11, 1, true, true,
           false, false}},
      {4, {true, "Left", 77, "entity.png", "entity@x", 3, 0, "a4@vorda.test,b4@vorda.test", 14, 1, false, false,
           false, false}},
      {9, {false, "", 0, "http://127.0.0.1:9/g9.png", "o9@vorda.test", 1, 1, "a9@vorda.test,b9@vorda.test", 19, 0,
           false, false, false, true}},
      {99, {false, "", 0, "", "", 0, 0, "", 0, 0, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const QString id = G(c.number);
    const TAnswer& e = c.expected;
    EXPECT_EQ(groups()->getGroupEntity(id) != nullptr, e.found);
    EXPECT_EQ(groups()->containsGroup(id), e.found);
    EXPECT_EQ(groups()->groupIsExisting(id), e.found);
    EXPECT_EQ(groups()->getGroupname(id), e.name);
    EXPECT_EQ(groups()->getUsercount(id), e.usercount);
    EXPECT_EQ(groups()->getGroupIcon(id), e.logo);
    EXPECT_EQ(groups()->getGrouplogo(id), e.logo);
    EXPECT_EQ(groups()->getOwner(id), e.owner);
    EXPECT_EQ(groups()->getRole(id), e.role);
    EXPECT_EQ(groups()->getTitle(id), e.title);
    EXPECT_EQ(groups()->getAdmins(id), e.admins);
    // For group 1 this gives 11 from the table while getUsercount gives the entity's 77, so the
    // two queries are not interchangeable.
    EXPECT_EQ(groups()->getMemberCount(id), e.memberCount) << "the cached count first";
    EXPECT_EQ(groups()->joinGroupType(id), e.type);
    EXPECT_EQ(groups()->isBanall(id), e.banall);
    EXPECT_EQ(groups()->isBanUrls(id), e.banUrl);
    EXPECT_EQ(groups()->isBanuser(id), e.banuser);
    // These three are false for all four groups, so they have no field in TAnswer.
    EXPECT_FALSE(groups()->isBanPics(id));
    EXPECT_FALSE(groups()->isBanChat(id));
    EXPECT_FALSE(groups()->isBanscreenshot(id));
    EXPECT_EQ(groups()->checkMute(id), e.mute);
  }
  EXPECT_FALSE(groups()->checkMute(""));
}

// The admins text is a list of whole accounts.
TEST_F(GroupListTest, AdminsAreWholeEntriesAndTheMarksFollowTheSignedInAccount) {
  Open({});
  const QString me = kHarnessAccount;
  QSignalSpy adminMark(groups(), &ImGroupManager::isAdminChanged);
  // The entry contains my account as its tail. A plain substring search would wrongly mark me as
  // an admin.
  groups()->setAdmins("1" + me + ",7@x");
  EXPECT_FALSE(groups()->isAdmin()) << "my account inside a longer one";
  EXPECT_EQ(adminMark.count(), 0);
  const struct {
    const char* account;
    bool admin;
  } cases[] = {{"7@x", true}, {"1" "10001@vorda.test", true}, {"10001@vorda.test", false}, {"7@", false}, {"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(groups()->adminsContains(c.account), c.admin) << c.account;
    EXPECT_EQ(groups()->getIsAdmin(c.account), c.admin) << c.account;
  }
  groups()->setAdmins("7@x," + me);
  EXPECT_TRUE(groups()->isAdmin());
  EXPECT_EQ(adminMark.count(), 1);

  QSignalSpy owner(groups(), &ImGroupManager::ownerChanged);
  QSignalSpy ownerMark(groups(), &ImGroupManager::isOwnerChanged);
  // The setter returns the owner now in force.
  EXPECT_EQ(groups()->setOwner(me), me);
  EXPECT_TRUE(groups()->isOwner());
  EXPECT_TRUE(groups()->getIsOwner(me));
  EXPECT_FALSE(groups()->getIsOwner(""));
  groups()->setOwner("");
  EXPECT_EQ(groups()->owner(), me) << "an empty owner is ignored";
  groups()->setOwner("x@x");
  EXPECT_FALSE(groups()->isOwner());
  // Two changes, to my account and then to "x@x"; the empty owner in between adds none. The mark
  // follows them, to true and back to false.
  EXPECT_EQ(owner.count(), 2);
  EXPECT_EQ(ownerMark.count(), 2);
}

TEST_F(GroupListTest, SettersAnnounceOnlyChangesExceptTheCreationList) {
  Open({});
  QSignalSpy count(groups(), &ImGroupManager::memberCountChanged);
  QSignalSpy name(groups(), &ImGroupManager::groupnameChanged);
  QSignalSpy users(groups(), &ImGroupManager::createGroupUsersChanged);
  EXPECT_EQ(groups()->setMemberCount(5), 5);
  groups()->setMemberCount(5);
  groups()->setGroupname("A");
  groups()->setGroupname("A");
  // Sets the value by property name, through the meta-object, as QML does.
  groups()->setProperty("maxmember", 9);
  const QVariantList list{"a@x"};
  groups()->setCreateGroupUsers(list);
  // The same list again is still announced, which is why two signals are expected below.
  groups()->setCreateGroupUsers(list);
  EXPECT_EQ(count.count(), 1);
  EXPECT_EQ(name.count(), 1);
  EXPECT_EQ(users.count(), 2);
  EXPECT_EQ(groups()->property("maxmember").toInt(), 9);
  EXPECT_EQ(groups()->property("memberCount").toInt(), 5);
}

// ---- Selection and synchronisation ----

TEST_F(GroupListTest, SelectionAndSyncMarksWalkTheMapInGroupidOrder) {
  Open(SeededRows());
  groups()->initData();
  // With a role, only groups of that role change. The left group 4 has role 3 and is selected too,
  // because the walk covers the map and not the rows.
  groups()->setAllSelected(true, 3);
  EXPECT_EQ(groups()->selectedAccounts(), (QStringList{G(3), G(4), G(5)}));
  groups()->updateSelected(G(4), false);
  // An unknown id is ignored and adds no entry to the selection.
  groups()->updateSelected(G(99), true);
  // Clears role 1 alone, so groups 3 and 5 stay selected.
  groups()->setAllSelected(false, 1);
  EXPECT_EQ(groups()->selectedAccounts(), (QStringList{G(3), G(5)}));
  groups()->setAllSelected(false);
  EXPECT_TRUE(groups()->selectedAccounts().isEmpty());

  groups()->setAllIsSync(true);
  groups()->updateIsSync(G(2), false);
  EXPECT_EQ(groups()->isSyncAccounts(), (QStringList{G(1), G(3), G(4), G(5)}));
  QSignalSpy announced(groups(), &ImGroupManager::isSyncAccountsChanged);
  // Flags set on the entities reach the configuration with this call, which also announces them
  // once.
  groups()->saveIsSyncAccounts();
  EXPECT_EQ(Stored(), (QStringList{G(1), G(3), G(4), G(5)}));
  EXPECT_EQ(announced.count(), 1);

  groups()->setGroupAdded(G(1), true);
  groups()->setGroupAdded(G(4), true);
  EXPECT_TRUE(groups()->getGroupEntity(G(4))->added());
  groups()->resetAllGroupsAdded();
  EXPECT_FALSE(groups()->getGroupEntity(G(1))->added());
  EXPECT_FALSE(groups()->getGroupEntity(G(4))->added());
}

// Accounts("c", 2) gives "c0@x" and "c1@x". The numbering shows which end of a list was cut.
QStringList Accounts(const QString& prefix, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QString("%1%2@x").arg(prefix).arg(i);
  return out;
}

// Contacts and groups together stay within 50, contacts first.
TEST_F(GroupListTest, SavedSyncGroupsMakeRoomForContactsFirst) {
  Open({});
  HConfig* config = HConfig::instance();
  // With 45 contacts and 10 groups, 50 - 45 leaves room for 5 groups, and the stored list is cut
  // to match. With 52 contacts the contacts are cut to 50 and no group is returned, yet the 3
  // stored groups stay as they were. 10 and 39 make 49, so nothing is cut.
  const struct {
    int contacts, groups;
    int returned, storedGroups, storedContacts;
  } cases[] = {{10, 39, 39, 39, 10}, {45, 10, 5, 5, 45}, {52, 3, 0, 3, 50}, {50, 0, 0, 0, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contacts << " contacts, " << c.groups << " groups");
    config->setValue("SYNC_CONTACTS_LIST", Accounts("c", c.contacts));
    config->setValue("SYNC_GROUPS_LIST", Accounts("g", c.groups));
    const QStringList saved = groups()->savedSyncAccounts();
    // The first groups survive a cut: for 5 of 10 these are g0 to g4.
    EXPECT_EQ(saved, Accounts("g", c.returned));
    EXPECT_EQ(Stored(), Accounts("g", c.storedGroups));
    EXPECT_EQ(config->value("SYNC_CONTACTS_LIST").toStringList(), Accounts("c", c.storedContacts));
  }
}

// A reload keeps the choices of groups still listed, of groups not known
// yet (an empty table before the first sync) and of groups flagged since
// the last save; it drops only groups known to be left.
TEST_F(GroupListTest, ReloadsKeepTheSyncChoicesOfGroupsNotLeft) {
  Open({});
  // Saved out of groupid order, so the checks can tell the saved order from the map's order.
  HConfig::instance()->setValue("SYNC_GROUPS_LIST", QStringList{G(3), G(1), G(4)});
  groups()->initData();
  EXPECT_EQ(Stored(), (QStringList{G(3), G(1), G(4)})) << "an empty table keeps every choice";

  Add(SeededRows());
  groups()->initData();
  EXPECT_EQ(Stored(), (QStringList{G(3), G(1)})) << "the left group 4 is dropped";
  EXPECT_TRUE(groups()->getGroupEntity(G(1))->isSync());
  EXPECT_FALSE(groups()->getGroupEntity(G(2))->isSync());

  // Sets the flag on the entity without saving it. The next load has to carry it into the stored
  // list, where it follows the earlier choices.
  groups()->updateIsSync(G(2), true);
  Add({Row(6, "Six", 3)});
  groups()->initData();
  EXPECT_EQ(Stored(), (QStringList{G(3), G(1), G(2)})) << "listed groups keep their choices over a reload";
  // The wipe frees the entities and their flags with them; the load after it has to restore the
  // flags from the stored list.
  groups()->wipeData();
  groups()->initData();
  EXPECT_EQ(Stored(), (QStringList{G(3), G(1), G(2)}));
  EXPECT_EQ(groups()->isSyncAccounts(), (QStringList{G(1), G(2), G(3)}));
}

// ---- The filtered views ----

constexpr int kNames = 3000;

// 3,000 groups named from the shared name generator, roles 1, 2, 3 in turn.
std::vector<QVariantList> NamedRows() {
  // The ids run from 1000 to 3999, all four digits long, and each role gets exactly 1,000 groups.
  // ContactNames must hold at least kNames names.
  std::vector<QVariantList> rows;
  for (int i = 0; i < kNames; ++i)
    rows.push_back(Row(1000 + i, QString::fromStdString(ContactNames()[i]), i % 3 + 1));
  return rows;
}

// The groupids of the manager's rows that pass, in row order, at most limit.
QStringList Scan(const std::function<bool(const ImGroupEntity*)>& pass, int limit = kNames) {
  // Works out expected results from the source model's own rows, independently of the views'
  // filter code. A limit of 3 stops the walk at the third match.
  QStringList out;
  ImGroupManager* manager = ImGroupManager::instance();
  for (int row = 0; row < manager->rowCount() && out.size() < limit; ++row) {
    auto* entity = qobject_cast<ImGroupEntity*>(manager->get(row));
    if (pass(entity)) out << entity->groupid();
  }
  return out;
}

// Uses the entity's own matches(), so the tests built on it check which matching rows a view
// shows, and how many, but not the matching rule itself.
QStringList Matching(const QString& text, int limit) {
  return Scan([&text](const ImGroupEntity* e) { return e->matches(text); }, limit);
}

// Adds both filtered views over the 3,000 groups. The views are shared instances held by plain
// pointers, so their filter text and mode last from one call to the next; the fixture owns just
// the two testers.
class GroupProxyTest : public GroupListTest {
 protected:
  void SetUp() override {
    Open(NamedRows());
    groups()->initData();
    search_ = ImGroupManagerProxy::instance();
    page_ = ImGroupManagerProxyForContactsListPage::instance();
    search_->setSourceModel(groups());
    page_->setSourceModel(groups());
    watchSearch_ = WatchModel(search_);
    watchPage_ = WatchModel(page_);
  }
  // The testers watch the views, so they go first, before the base class drops the account.
  void TearDown() override {
    watchSearch_.reset();
    watchPage_.reset();
    GroupListTest::TearDown();
  }

  ImGroupManagerProxy* search_ = nullptr;
  ImGroupManagerProxyForContactsListPage* page_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watchSearch_, watchPage_;
};

// Texts typed one after another into the same view: each shows the first
// matches in list order, whichever rows the previous text showed.
TEST_F(GroupProxyTest, ATextShowsTheFirstThreeMatchesInListOrderAndTwentyWithMore) {
  ASSERT_EQ(groups()->rowCount(), kNames);
  // The order matters: the texts narrow, widen, repeat and go back to empty, so matches counted
  // for one text would spoil the next if the view did not start its count afresh.
  for (const char* typed : {"", "zhang", "z", "张", "zw", "li", "zhang", "", "wl"}) {
    const QString text = QString::fromUtf8(typed);
    SCOPED_TRACE(typed);
    const int all = Matching(text, kNames).size();
    if (!text.isEmpty()) EXPECT_GT(all, 3) << "more matches than a page";
    // Both views run the same checks through the base type; the cast gives the two list elements
    // one common type.
    for (ImGroupManagerProxy* proxy : {search_, static_cast<ImGroupManagerProxy*>(page_)}) {
      proxy->startFilter(text);
      // The cap of 3 applies to typed text alone; an empty text shows the whole list.
      EXPECT_EQ(RowIds(*proxy, "groupid"), Matching(text, text.isEmpty() ? kNames : 3));
      proxy->startFilterMore(text);
      EXPECT_EQ(RowIds(*proxy, "groupid"), Matching(text, text.isEmpty() ? kNames : 20));
    }
  }
}

// The pickers' search shows every match, and the next search of the
// global view is capped again.
TEST_F(GroupProxyTest, ThePickersSearchShowsEveryMatch) {
  const int all = Matching("z", kNames).size();
  // With 20 matches or fewer, a search still capped at 20 would pass unnoticed.
  ASSERT_GT(all, 20);
  search_->startFilterAll("z");
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("z", kNames));
  search_->startFilterAll("");
  EXPECT_EQ(search_->rowCount(), kNames);
  search_->startFilter("z");
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("z", 3));
}

TEST_F(GroupProxyTest, DeduplicateModeShowsOwnedAndAdministeredGroupsButTheOpenOne) {
  const QString open = G(1000);  // role 1
  // The mode leaves out the session that is open, so the id has to be set before the filter runs.
  ImSessionManager::instance()->setCurrentSessionId(open);
  auto candidate = [&open](const ImGroupEntity* e) {
    return (e->role() == 1 || e->role() == 2) && e->groupid() != open;
  };
  search_->startFilter("", true);
  const QStringList managed = Scan(candidate);
  // 1,000 owned and 1,000 administered groups, less the open one: 1,999.
  EXPECT_EQ(managed.size(), 2 * kNames / 3 - 1);
  EXPECT_EQ(RowIds(*search_, "groupid"), managed);
  search_->startFilter("z", true);
  EXPECT_EQ(RowIds(*search_, "groupid"), Scan([&](const ImGroupEntity* e) { return candidate(e) && e->matches("z"); }))
      << "no limit in this mode";
  // Leaving out the second argument ends the mode and brings back the cap of three.
  search_->startFilter("z");
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("z", 3)) << "the normal mode again";
}

// A reload while a text is shown (wipe, then load) shows the first matches
// again instead of an empty list.
TEST_F(GroupProxyTest, AReloadDuringASearchShowsTheFirstMatchesAgain) {
  // The two views hold different caps, 3 and 20, and both have to survive the reload.
  search_->startFilter("zhang");
  page_->startFilterMore("z");
  groups()->wipeData();
  EXPECT_EQ(search_->rowCount(), 0);
  groups()->initData();
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("zhang", 3));
  EXPECT_EQ(RowIds(*page_, "groupid"), Matching("z", 20));

  // Rows added later while the text stays count on from the full pass.
  Add({Row(9000, "张三", 1)});
  groups()->initData();
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("zhang", 4).mid(1)) << "the new top row is not shown";
}

TEST_F(GroupProxyTest, ARoleChosenOnTheContactsPageLeavesTheSearchViewWhole) {
  // Despite its name the call filters: just the groups with role 2 remain, in list order.
  page_->sortByRole(2);
  EXPECT_EQ(RowIds(*page_, "groupid"), Scan([](const ImGroupEntity* e) { return e->role() == 2; }));
  search_->startFilter("");
  EXPECT_EQ(search_->rowCount(), kNames);
  search_->startFilter("z");
  EXPECT_EQ(RowIds(*search_, "groupid"), Matching("z", 3));
  page_->startFilter("z");
  EXPECT_EQ(RowIds(*page_, "groupid"), Matching("z", 3)) << "a text ignores the role";
  // The role was set aside and not forgotten. Clearing the text brings back the 1,000 groups of
  // role 2.
  page_->startFilter("");
  EXPECT_EQ(page_->rowCount(), kNames / 3);
  // Role 0 stands for no role filter.
  page_->sortByRole(0);
  EXPECT_EQ(page_->rowCount(), kNames);
}

}  // namespace
