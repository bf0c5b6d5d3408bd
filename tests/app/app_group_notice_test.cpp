// Pushed group notices (event 100009) on an offline account: each kind for
// the current group, a listed group that is not current and a group the
// model does not list, told by the entity, the conversation row, the
// current-group properties, the signals and the requests they leave; the
// approval message; and the delayed icon refresh on the stepped clock.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <functional>

#include "core/h_config.h"
#include "core/h_global.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "support/group_events.h"

namespace {

using namespace group_events;

constexpr int kNotice = 100009;
// The default delay of a group's icon refresh. The delayed-refresh test stands just short of it at
// 4999 ms, then steps the last millisecond.
constexpr int kRefreshMs = 5000;

enum class Scope { kCurrent, kListed, kUnlisted };

const char* ScopeName(Scope scope) {
  return scope == Scope::kCurrent ? "current" : scope == Scope::kListed ? "listed" : "unlisted";
}

// Adds the sending of a notice to the shared group fixture. Its tests then read the entity, the
// conversation row, the signal log and the pending requests through the fixture's helpers.
class GroupNoticeTest : public GroupEventsTest {
 protected:
  // The notice is taken by value, so writing the group id into it leaves the caller's object as it
  // was and one table entry can serve all three groups. The first 0 after the event number is the
  // status, where any failure is told by another number, such as the 5 used below.
  void Notify(QJsonObject notice, const QString& g) {
    notice.insert("groupid", g);
    Deliver(kNotice, 0, 0, Json(notice));
  }
};

// Keeps order and repeats as given, which the changeadmin case needs: b, a, b must arrive as three
// entries for the second b to be skipped by the code under test.
QJsonArray Members(std::initializer_list<const char*> ids) {
  QJsonArray members;
  for (const char* id : ids) members.append(QJsonObject{{"id", id}});
  return members;
}

// One notice kind applied to each of the three groups. check sees the
// scope, the group, and the signals emitted (property changes included).
struct TNoticeCase {
  const char* name;
  QJsonObject notice;
  // Runs after the notice was delivered. An unlisted group has no entity, so a check must rule out
  // kUnlisted before it reads entity(g); the conversation row is read for all three scopes.
  std::function<void(Scope, const QString&, const TSignalLog&)> check;
};

TEST_F(GroupNoticeTest, NoticeTable) {
  const QString me = kMe;
  // "recvusers" holds my account only inside a longer one: not me.
  const QString notMe = "1" + me + ",30001@vorda.test";
  // My account stands second here, so a match that looked only at the first entry would miss it.
  const QString alsoMe = "30001@vorda.test," + me;

  const std::vector<TNoticeCase> cases = {
      {"info sets the icon everywhere the group is shown",
       {{"notify", "info"}, {"logo", "new.png"}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         EXPECT_EQ(row(g)->icon(), "new.png");
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->grouplogo(), "new.png");
         // The current-group property belongs to the open group alone. It starts empty in the
         // fixture, so a notice for either other group must leave it empty.
         EXPECT_EQ(groups()->groupIcon(), s == Scope::kCurrent ? "new.png" : "");
         EXPECT_EQ(log.Emitted(), s == Scope::kCurrent ? QStringList{"groupIconChanged"} : QStringList{});
       }},
      {"groupban sets the listed flags and names the changer",
       {{"notify", "groupban"}, {"banall", 1}, {"banchat", 1}, {"banpic", QJsonValue()}, {"userid", "a@x"},
        {"nick", "A"}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         // Without an entity there is nothing to mark and, unlike "ban" below, nothing is
         // signalled. Returning here also keeps the entity reads below from a null pointer.
         if (s == Scope::kUnlisted) {
           EXPECT_EQ(log.Emitted(), QStringList{});
           return;
         }
         EXPECT_EQ(entity(g)->banall(), 1);
         EXPECT_EQ(entity(g)->banChat(), 1);
         EXPECT_EQ(entity(g)->banPic(), 0) << "a null flag is left alone";
         // The arguments are the new value, the group, the changer's id and the changer's nick.
         // The list has one entry, so two flags changed by one notice must still give a single
         // banallChanged.
         EXPECT_EQ(log.Of("banallChanged"), (QList<QVariantList>{{1, g, "a@x", "A"}}));
       }},
      {"ban marks the listed group and always tells",
       {{"notify", "ban"}, {"userid", "a@x"}, {"nick", "A"}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->banuser(), 1);
         EXPECT_EQ(log.Of("banChanged"), (QList<QVariantList>{{1, g, "a@x", "A"}}));
       }},
      {"join counts the member on the entity of any listed group and asks for the open one",
       {{"notify", "join"}, {"membercount", 9}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->usercount(), 9);
         EXPECT_EQ(groups()->memberCount(), s == Scope::kCurrent ? 9 : 0);
         EXPECT_EQ(log.Of("joinGroupNotifyReceived"), (QList<QVariantList>{{g}}));
         EXPECT_EQ(log.Emitted().contains("memberCountChanged"), s == Scope::kCurrent);
         // The slot holds the number of the latest getinfo request, and slotCommand turns it back
         // into command and group. A listed group is compared with NE because the slot may be
         // empty or hold another group's request.
         if (s == Scope::kCurrent) EXPECT_EQ(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
         if (s == Scope::kListed) EXPECT_NE(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
       }},
      {"removeuser not naming me keeps the state and asks for the group",
       {{"notify", "removeuser"}, {"recvusers", notMe}},
       [](Scope s, const QString& g, const TSignalLog&) {
         EXPECT_EQ(row(g)->groupstate(), 0);
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->groupstate(), 0);
         EXPECT_EQ(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
       }},
      {"removeuser naming me marks the group gone and asks for it",
       {{"notify", "removeuser"}, {"recvusers", alsoMe}},
       [](Scope s, const QString& g, const TSignalLog&) {
         EXPECT_EQ(row(g)->groupstate(), 1);
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->groupstate(), 1);
         EXPECT_EQ(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
       }},
      {"addeduser asks for the open group, whose drawer lists the members, and no other",
       {{"notify", "addeduser"}, {"membercount", 7}, {"recvusers", notMe}},
       [](Scope s, const QString& g, const TSignalLog&) {
         if (s == Scope::kCurrent) EXPECT_EQ(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
         if (s == Scope::kListed) EXPECT_NE(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
       }},
      {"leave of another (me only inside a longer account) tells nothing and asks for the open group only",
       {{"notify", "leave"}, {"recvusers", notMe}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         // An empty log covers every recorded signal, so neither leaveGroupNotify nor a property
         // change may slip out when somebody else leaves.
         EXPECT_EQ(log.Emitted(), QStringList{});
         if (s == Scope::kCurrent) EXPECT_EQ(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
         if (s == Scope::kListed) EXPECT_NE(slotCommand(pending().m_nGetInfoDid), "getinfo " + g);
       }},
      {"leave naming me tells the pages",
       {{"notify", "leave"}, {"recvusers", alsoMe}},
       [](Scope, const QString& g, const TSignalLog& log) {
         EXPECT_EQ(log.Of("leaveGroupNotify"), (QList<QVariantList>{{g}}));
       }},
      {"destroy by another member marks the group gone and tells the pages",
       {{"notify", "destroy"}, {"userid", "30001@vorda.test"}},
       [](Scope, const QString& g, const TSignalLog& log) {
         EXPECT_EQ(row(g)->groupstate(), 1);
         EXPECT_EQ(log.Of("groupDissolvedNotify"), (QList<QVariantList>{{g}}));
       }},
      {"destroy by me is left to its reply",
       {{"notify", "destroy"}, {"userid", kHarnessAccount}},
       [](Scope, const QString& g, const TSignalLog& log) {
         EXPECT_EQ(row(g)->groupstate(), 1);
         EXPECT_EQ(log.Of("groupDissolvedNotify"), QList<QVariantList>{});
       }},
      {"grantmember naming me tells the pages I am no longer an admin",
       {{"notify", "grantmember"}, {"recvusers", alsoMe}},
       [](Scope, const QString&, const TSignalLog& log) {
         EXPECT_EQ(log.Emitted(), QStringList{"delGroupAdminsNotify"});
       }},
      {"grantmember of another account tells nothing",
       {{"notify", "grantmember"}, {"recvusers", notMe}},
       [](Scope, const QString&, const TSignalLog& log) { EXPECT_EQ(log.Emitted(), QStringList{}); }},
      {"remove marks the group gone",
       {{"notify", "remove"}, {"groupname", "Renamed"}},
       [](Scope s, const QString& g, const TSignalLog&) {
         EXPECT_EQ(row(g)->groupstate(), 1);
         // A "remove" also carries a name, and it is applied along with the state: to the row in
         // every scope, to the entity when listed, and to the current-group property when open.
         EXPECT_EQ(row(g)->name(), "Renamed");
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->groupname(), "Renamed");
         EXPECT_EQ(groups()->groupname(), s == Scope::kCurrent ? "Renamed" : "");
       }},
      {"set applies its first member only; a pinned message before a name",
       {{"notify", "set"}, {"topmsg", "Read me"}, {"groupname", "Ignored"}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         // Which member wins is decided by the handler, not by position: QJsonObject keeps its
         // keys sorted, so "groupname" comes before "topmsg" in the object, yet the pinned message
         // is applied and the name is not.
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->topmsg(), "Read me");
         EXPECT_NE(row(g)->name(), "Ignored");
         EXPECT_EQ(log.Emitted(), s == Scope::kCurrent ? QStringList{"topmsgChanged"} : QStringList{});
       }},
      {"set with a board shows its content",
       {{"notify", "set"}, {"groupboard", "{\"content\":\"Read \\\"this\\\"\\nfirst\"}"}},
       [](Scope s, const QString& g, const TSignalLog&) {
         // The board is a JSON text inside the notice's JSON, so it is parsed twice. After the C++
         // escapes it reads {"content":"Read \"this\"\nfirst"}, and the second parse yields the
         // plain quotes and a real line break.
         if (s != Scope::kUnlisted) EXPECT_EQ(entity(g)->board(), "Read \"this\"\nfirst");
         EXPECT_EQ(groups()->board(), s == Scope::kCurrent ? "Read \"this\"\nfirst" : "");
       }},
      {"changeadmin appends the new admins once",
       {{"notify", "changeadmin"}, {"members", Members({"b@x", "a@x", "b@x"})}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         // The current group works on its own admins text, which starts empty: b is added, a is
         // added, the second b is already there, giving "b@x,a@x".
         if (s == Scope::kCurrent) {
           EXPECT_EQ(groups()->admins(), "b@x,a@x") << "the current group's text starts empty";
           EXPECT_EQ(log.Emitted(), (QStringList{"adminsChanged"}));
         } else if (s == Scope::kListed) {
           // The listed entity starts with "a@x" from the fixture, so only b is new and goes to
           // the end. The signal differs from the current group's, so pages of the open group are
           // not told of a change elsewhere.
           EXPECT_EQ(entity(g)->admins(), "a@x,b@x");
           EXPECT_EQ(log.Emitted(), (QStringList{"otherGroupAdminsChanged"}));
         } else {
           EXPECT_EQ(log.Emitted(), QStringList{});
         }
       }},
      {"changemember of an account that is no admin changes nothing",
       {{"notify", "changemember"}, {"members", Members({"z@x"})}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         if (s == Scope::kListed) EXPECT_EQ(entity(g)->admins(), "a@x");
         EXPECT_EQ(log.Emitted(), QStringList{});
       }},
      {"changeowner moves a listed group's owner",
       {{"notify", "changeowner"}, {"members", Members({"n@x"})}},
       [](Scope s, const QString& g, const TSignalLog& log) {
         if (s == Scope::kUnlisted) {
           EXPECT_EQ(log.Emitted(), QStringList{});
           return;
         }
         EXPECT_EQ(entity(g)->craccount(), "n@x");
         // The entity gives the owner under two properties, and both must follow the change.
         EXPECT_EQ(entity(g)->ownerId(), "n@x");
         if (s == Scope::kCurrent) {
           EXPECT_EQ(groups()->owner(), "n@x");
           EXPECT_EQ(log.Emitted(), (QStringList{"ownerChanged"}));
         } else {
           EXPECT_EQ(log.Emitted(), (QStringList{"otherGroupOwnerChanged"}));
         }
       }},
      {"addusererr tells only the current group's adder",
       {{"notify", "addusererr"}, {"userid", kHarnessAccount}},
       [](Scope s, const QString&, const TSignalLog& log) {
         EXPECT_EQ(log.Of("addGroupMemResultError").size(), s == Scope::kCurrent ? 1 : 0);
       }},
      {"an unknown kind does nothing",
       {{"notify", "unheard"}, {"logo", "x.png"}},
       [](Scope, const QString&, const TSignalLog& log) { EXPECT_EQ(log.Emitted(), QStringList{}); }},
  };

  for (const TNoticeCase& c : cases) {
    for (Scope scope : {Scope::kCurrent, Scope::kListed, Scope::kUnlisted}) {
      SCOPED_TRACE(::testing::Message() << c.name << " / " << ScopeName(scope));
      // The test framework has already run SetUp once, so each round closes the fixture that is
      // open and builds a fresh one; the last is closed by the framework. Without this, a state of
      // 1, a new owner or a pending request from one case would reach the next.
      TearDown();
      SetUp();
      const QString g = scope == Scope::kCurrent ? kCurrent : scope == Scope::kListed ? kListed : kUnlisted;
      Notify(c.notice, g);
      // log_ is dereferenced only here, after SetUp, because each round may have a new log object.
      c.check(scope, g, *log_);
    }
  }
}

// A notice with a failure status or a text that is no JSON object changes
// nothing; neither do "groupban" and "changeowner" for an unlisted group.
TEST_F(GroupNoticeTest, FailedOrUnreadableNoticesChangeNothing) {
  // The notice itself is a valid "info" that would set the icon, so the status 5 alone must stop
  // it.
  Deliver(kNotice, 5, 0, Json({{"notify", "info"}, {"groupid", kCurrent}, {"logo", "x.png"}}));
  Deliver(kNotice, 0, 0, "not json");
  // This parses as JSON but is an array, so it takes another path than the unparsable text above.
  Deliver(kNotice, 0, 0, "[\"info\"]");
  EXPECT_EQ(row(kCurrent)->icon(), "one.png");
  EXPECT_EQ(log_->Emitted(), QStringList{});
}

// "addeduser" of a group the model does not list reads the list again; a
// "groupchange" replaces every entity.
TEST_F(GroupNoticeTest, ListChangesReloadTheModel) {
  // Must live to the end of the test, so that the model contract is checked while the rows are
  // replaced.
  auto watch = WatchModel(groups());
  Notify({{"notify", "addeduser"}, {"membercount", 3}}, kUnlisted);
  EXPECT_EQ(clock_->pending(), 1) << "a refresh of the new group";
  // A QPointer turns null when its object is deleted. A plain pointer would dangle, and comparing
  // it with the new entity proves little, as a new object may get the old address.
  QPointer<ImGroupEntity> before = entity(kListed);
  Notify({{"notify", "groupchange"}}, kListed);
  EXPECT_TRUE(before.isNull()) << "the old entities are gone";
  ASSERT_NE(entity(kListed), nullptr);
  EXPECT_EQ(entity(kListed)->groupname(), "Two");
  // The current and the listed group come back; the unlisted one is still not among the rows.
  EXPECT_EQ(groups()->rowCount(), 2);
}

// An approval becomes a message of the group-notification conversation:
// into the open conversation when that one is open, else into the list with
// the new-notice mark.
TEST_F(GroupNoticeTest, ApprovalGoesToTheGroupNotificationConversation) {
  const QString notices = HGlobal::instance()->accountGroupNotify();
  const QJsonObject approval{{"notify", "approval"}, {"id", 41}, {"time", "2026-12-13 10:00:00"}};
  // The mark is global and stays set once raised, so it is cleared before each half; otherwise the
  // second half would read the mark left by the first.
  HGlobal::instance()->setHasNewGroupNotify(false);
  Notify(approval, kListed);
  ASSERT_NE(row(notices), nullptr);
  EXPECT_TRUE(HGlobal::instance()->hasNewGroupNotify());
  EXPECT_EQ(row(notices)->sendtime(), "2026-12-13 10:00:00");
  EXPECT_EQ(clock_->pending(), 1);

  HGlobal::instance()->setHasNewGroupNotify(false);
  ImSessionManager::instance()->setCurrentSessionId(notices);
  Notify(approval, kListed);
  EXPECT_FALSE(HGlobal::instance()->hasNewGroupNotify());
  // The clock has not moved since the first approval, so its refresh is still waiting and the
  // second notice for the same group adds none.
  EXPECT_EQ(clock_->pending(), 1) << "one refresh for the group";
}

// Notices for one group within the delay refresh it once; two groups are
// each refreshed. A group the core's cache does not know is asked for.
TEST_F(GroupNoticeTest, DelayedIconRefreshRunsOncePerGroup) {
  const QString a = "7@group.vorda.test";
  const QString b = "8@group.vorda.test";
  groups()->updateGroupIconDelay(a);
  groups()->updateGroupIconDelay(b);
  // The group already has a refresh waiting, so this shorter delay is dropped, not swapped in. Of
  // the four calls, this one and the empty id add nothing, which leaves 2.
  groups()->updateGroupIconDelay(a, 100);
  groups()->updateGroupIconDelay(QString());
  EXPECT_EQ(clock_->pending(), 2);
  clock_->advance(kRefreshMs - 1);
  // At 4999 ms the 100 ms of the later call are long past, yet nothing was asked: the first call's
  // delay stands.
  EXPECT_FALSE(pending().infoPending(a));
  clock_->advance(1);
  QStringList asked;
  for (const QString& g : {a, b})
    if (pending().infoPending(g)) asked << g;
  EXPECT_EQ(asked, (QStringList{a, b}));
  EXPECT_FALSE(pending().m_bFromInfoPage);
  // Once run, a group can be refreshed again.
  groups()->updateGroupIconDelay(a);
  // Both earlier refreshes have run and left the count, so the 1 is the new one.
  EXPECT_EQ(clock_->pending(), 1);
}

// A changeadmin for the current group whose ids are already admins changes
// nothing but still refreshes; changemember drops the first of a repeat.
TEST_F(GroupNoticeTest, AdminChangesOfTheCurrentGroup) {
  groups()->setAdmins("a@x,b@x,a@x");
  // Drops whatever setAdmins signalled, so the next check sees the notice's signals only.
  log_->Clear();
  Notify({{"notify", "changeadmin"}, {"members", Members({"a@x"})}}, kCurrent);
  EXPECT_EQ(log_->Emitted(), QStringList{});
  const int shots = clock_->pending();
  groups()->updateGroupIconDelay(kCurrent);
  // Asking for the same group adds no second refresh, so an unchanged count proves that the notice
  // had already set one going.
  EXPECT_EQ(clock_->pending(), shots) << "the group's refresh is already on its way";
  Notify({{"notify", "changemember"}, {"members", Members({"a@x"})}}, kCurrent);
  // From "a@x,b@x,a@x" one entry is dropped for the one id in the notice, and it is the first:
  // "b@x,a@x" remains.
  EXPECT_EQ(groups()->admins(), "b@x,a@x");
  EXPECT_FALSE(groups()->isAdmin());
  Notify({{"notify", "changeadmin"}, {"members", Members({"10001@vorda.test"})}}, kCurrent);
  // isAdmin follows the admins text: it was false while only a and b stood there and turns true
  // once my own account is appended.
  EXPECT_TRUE(groups()->isAdmin());
}

// A member made the owner or an admin of the open group is muted no more:
// its row leaves the mute list, which shows only members the caller can
// free. A member made of an admin, and a grant in a group not open, leave
// the list alone.
TEST_F(GroupNoticeTest, ANewOwnerOrAdminLeavesTheOpenGroupsMuteList) {
  ImGroupSingleUserBanManager* bans = ImGroupSingleUserBanManager::instance();
  struct Case {
    const char* what;
    const char* kind;
    QString group;
    // changeadmin names a and b, the other kinds only a, so a removal leaves c alone or b and c.
    // The groups' owners and admins carry over from case to case, as only the mute list is
    // refilled; the order matters, since a is an admin of the open group before the third case
    // makes it a member.
    QStringList rowsAfter;
  } cases[] = {{"the open group handed to a muted member", "changeowner", kCurrent, {"b@x", "c@x"}},
               {"two muted members of the open group made admins", "changeadmin", kCurrent, {"c@x"}},
               {"a muted member made a member", "changemember", kCurrent, {"a@x", "b@x", "c@x"}},
               {"another group handed on", "changeowner", kListed, {"a@x", "b@x", "c@x"}},
               {"admins made in another group", "changeadmin", kListed, {"a@x", "b@x", "c@x"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bans->wipeData();
    QSignalSpy loaded(bans, &ImGroupSingleUserBanManager::initDataFinished);
    QJsonArray muted;
    // Role 3 is a plain member. The list leaves out owners and admins as it loads, so another role
    // would never give a row to remove.
    for (const char* account : {"a@x", "b@x", "c@x"}) muted.append(QJsonObject{{"account", account}, {"role", 3}});
    bans->initData(muted);
    // The rows are converted on another thread and arrive later. A notice sent before that would
    // meet an empty list and remove nothing.
    ASSERT_TRUE(RunEventsUntil([&] { return loaded.count() == 1; }));
    // As a QString the kind is compared by its text below; two const char pointers would be
    // compared by address.
    const QString kind = c.kind;
    Notify({{"notify", kind}, {"members", kind == "changeadmin" ? Members({"a@x", "b@x"}) : Members({"a@x"})}},
           c.group);
    QStringList rows = bans->banUsers();
    // The list puts a new batch in reverse order of arrival, here c, b, a, while the expected rows
    // are written in account order.
    rows.sort();
    EXPECT_EQ(rows, c.rowsAfter);
  }
  bans->wipeData();
}

}  // namespace
