// Replies to the group commands (200301) and to muting on an offline
// account: each command's reply after a transport failure, when accepted
// and when the server refuses it, told by the signals, the current group's
// properties, the entities, the lists filled and the requests that follow;
// replies matched to their own request; and the queue of groups left one
// by one on the stepped clock.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <functional>

#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_manager_p.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "support/group_events.h"

namespace {

using namespace group_events;

// The first number marks the replies to group commands. Mute replies are delivered under the
// second one, so a test must pick the one that fits the request it answers.
constexpr int kReply = 200301;
constexpr int kPostReply = 200102;
// A status other than 0 stands for a request that got no server answer. It differs from the
// refusal code and from 9999, so an expected value shows which of the three paths produced it.
constexpr int kTransportFailure = 7;
constexpr int kRefusal = -5;
// Expected where a signal has no server code to pass on, and also for a reply whose code and
// message do not add up to success.
constexpr int kOther = 9999;

enum class Outcome { kTransport, kAccepted, kRefused };

// The sizes of the arrays the ban list handed to its worker during a reply.
QList<int> g_banConversions;

const char* OutcomeName(Outcome o) {
  return o == Outcome::kTransport ? "transport failure" : o == Outcome::kAccepted ? "accepted" : "refused";
}

// The result argument each outcome reports.
int R(Outcome o) { return o == Outcome::kTransport ? kTransportFailure : o == Outcome::kAccepted ? 0 : kRefusal; }

// The helpers are static because the lambdas of the reply table capture nothing and therefore have
// no fixture object to call them on.
class GroupReplyTest : public GroupEventsTest {
 protected:
  // Answers the request of a dialog id as the core would.
  static void Answer(int did, Outcome o, const QJsonObject& result) {
    // A transport failure carries its status and an empty body, so whatever a signal still
    // reports, such as the group id, has to come from the stored request.
    if (o == Outcome::kTransport) {
      Deliver(kReply, kTransportFailure, did, QString());
      return;
    }
    // Both server verdicts arrive with status 0 and differ only in the JSON. A refused reply
    // carries the same result object as an accepted one, so a case also shows that data in a
    // refusal is not applied.
    const bool ok = o == Outcome::kAccepted;
    Deliver(kReply, 0, did,
            Json({{"code", ok ? 1 : kRefusal}, {"msg", ok ? "OK" : "refused"}, {"result", result}}));
  }
  // The lists start each case with one stale row, so that a wipe shows.
  static void SeedLists() {
    // The managers are singletons that keep their rows between rounds, so each list is emptied
    // before its stale row goes in. Without this, rows of an earlier case would mix with the
    // expected ones.
    ImGroupAdminManager::instance()->wipeData();
    ImGroupAdminManager::instance()->initData(QJsonArray{QJsonObject{{"account", "stale@x"}}});
    ImGroupChildManager::instance()->wipeData();
    ImGroupChildManager::instance()->addData(QJsonArray{QJsonObject{{"groupid", "stale"}}});
  }
  static QStringList Admins() { return RowIds(*ImGroupAdminManager::instance(), "account"); }
  static QStringList Children() { return RowIds(*ImGroupChildManager::instance(), "groupid"); }
};

// Builds the array of objects in which replies list people: a@x and b@x become
// [{"account":"a@x"},{"account":"b@x"}].
QJsonArray Accounts(std::initializer_list<const char*> accounts) {
  QJsonArray array;
  for (const char* account : accounts) array.append(QJsonObject{{"account", account}});
  return array;
}

// One command: send builds and sends it and returns its dialog id; result
// is the accepted reply's "result"; check sees the outcome and the signals.
struct TReplyCase {
  const char* name;
  // Runs before the log is cleared and the lists are seeded, so what sending itself changes there
  // is not seen by check. It has to return a dialog id other than 0, or the whole table stops.
  std::function<int()> send;
  // Left empty for commands whose reply needs no data. It goes out with the refusal as well, but
  // not with the transport failure.
  QJsonObject result;
  std::function<void(Outcome, const TSignalLog&)> check;
};

// Runs each case under the three outcomes, each time on a freshly set up fixture. The expectations
// are lists of emissions, each a list of arguments: {{7}} means one signal with the single
// argument 7.
TEST_F(GroupReplyTest, ReplyTable) {
  const QString me = kMe;
  const std::vector<TReplyCase> cases = {
      {"leave tells the pages only when the server let the user go",
       [] {
         groups()->leaveGroup(kListed);
         return pending().m_nLeaveGroupDid;
       },
       {},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("leaveGroupResult"), (QList<QVariantList>{{R(o)}}));
         EXPECT_EQ(log.Of("leaveGroupNotify").size(), o == Outcome::kAccepted ? 1 : 0);
       }},
      {"remove counts the members of the group it was sent for",
       [] {
         groups()->deleteGroupMember(kListed, {"u@x"});
         return pending().m_nRemoveMemberDid;
       },
       {{"membercount", 6}},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("delGroupMemResult"), (QList<QVariantList>{{R(o)}}));
         // The entity starts with 7 members and the reply says 6. A refusal carries the 6 too, yet
         // the count has to stay at 7.
         EXPECT_EQ(entity(kListed)->usercount(), o == Outcome::kAccepted ? 6 : 7);
         EXPECT_EQ(groups()->memberCount(), 0) << "another group is current";
       }},
      {"adduser reports the one member's status, and a failure too",
       [] {
         groups()->addGroupMembers(kCurrent, {"c@x"});
         return pending().m_nAddMemberDid;
       },
       {{"user", QJsonArray{QJsonObject{{"id", "c@x"}, {"status", 1}}}}},
       [](Outcome o, const TSignalLog& log) {
         const QList<QVariantList> results = log.Of("addGroupMemResult");
         // An ASSERT in a lambda leaves only that lambda. Here it keeps the lines below from
         // indexing an empty list, and the table goes on with the next outcome.
         ASSERT_EQ(results.size(), 1);
         EXPECT_EQ(results[0][0], R(o));
         // The three arguments are the result, the member's status and the server's code. A
         // transport failure gives 7, 9999, 0; acceptance gives 0, 1, 1; a refusal gives -5, 1,
         // -5, because the member's status is read from a refused reply too.
         EXPECT_EQ(results[0][1], o == Outcome::kTransport ? kOther : 1);
         EXPECT_EQ(results[0][2], o == Outcome::kTransport ? 0 : o == Outcome::kAccepted ? 1 : kRefusal);
       }},
      {"banuser and setUsersBan share the command, not the signal",
       [] {
         // Both requests are sent but only the second is answered. A handler that told them apart
         // by command alone could raise banuserResult for it.
         groups()->banChat(kCurrent, "1");
         groups()->setUsersBan(kCurrent, {"c@x"});
         return pending().m_nUsersBanDid;
       },
       {},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("setUsersBanResult"), (QList<QVariantList>{{R(o)}}));
         EXPECT_EQ(log.Of("banuserResult").size(), 0);
       }},
      {"getinfo of the information page fills the current group and asks for its children",
       [] {
         groups()->getGroupInfo(kCurrent, true);
         return pending().m_nGetInfoDid;
       },
       {{"groupid", kCurrent},
        {"admin", Accounts({"a@x", "b@x"})},
        {"owner", Accounts({"10001@vorda.test"})},
        {"member", Accounts({"m@x"})},
        {"membercount", 3},
        {"topmsg", "Read%20me%21"},
        {"groupboard", "{\"content\":\"Board\"}"},
        {"code", 1234},
        {"countdown", "60"},
        {"role", 1}},
       [](Outcome o, const TSignalLog& log) {
         // The group id is expected after a transport failure as well, where the body is empty, so
         // it must be taken from the request.
         EXPECT_EQ(log.Of("getGroupInfoResult"), (QList<QVariantList>{{R(o), kCurrent}}));
         if (o != Outcome::kAccepted) {
           EXPECT_EQ(log.Emitted(), QStringList{"getGroupInfoResult"}) << "nothing else changes";
           EXPECT_EQ(pending().m_nGetChildDid, 0);
           return;
         }
         EXPECT_EQ(groups()->admins(), "a@x,b@x");
         EXPECT_EQ(groups()->owner(), kMe);
         EXPECT_TRUE(groups()->isOwner());
         EXPECT_TRUE(groups()->isSuper());
         EXPECT_EQ(groups()->memberCount(), 3);
         EXPECT_EQ(groups()->topmsg(), "Read me!") << "the pinned message arrives percent-encoded";
         EXPECT_EQ(entity(kCurrent)->topmsg(), "Read me!");
         // The board is JSON text inside a JSON string, so it is parsed a second time and only its
         // content is shown.
         EXPECT_EQ(groups()->board(), "Board");
         // The reply mixes types: code is the number 1234 and is kept as text, while countdown is
         // the text "60" and is kept as a number.
         EXPECT_EQ(groups()->code(), "1234");
         EXPECT_EQ(groups()->countdown(), 60);
         EXPECT_EQ(entity(kCurrent)->ownerId(), kMe);
         EXPECT_EQ(Admins(), (QStringList{kMe, "a@x", "b@x"})) << "wiped, the owner first";
         EXPECT_EQ(log.Of("currentGroupMembersChanged"),
                   (QList<QVariantList>{{"[{\"account\":\"m@x\",\"name\":\"m@x\"}]"}}))
             << "a member nobody knows by name shows its account";
         // The accepted reply sends a request of its own. Its start id of 0 makes it a first page,
         // whose reply replaces the child list instead of extending it.
         EXPECT_EQ(slotCommand(pending().m_nGetChildDid), "getchild " + kCurrent);
         EXPECT_EQ(pending().find(pending().m_nGetChildDid)->fromid, 0);
       }},
      {"a background getinfo updates the entity and asks for nothing more",
       [] {
         groups()->getGroupInfo(kListed, false);
         return pending().m_nGetInfoDid;
       },
       {{"groupid", kListed}, {"membercount", 8}, {"admin", Accounts({"z@x"})}},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("getGroupInfoResult"), (QList<QVariantList>{{R(o), kListed}}));
         EXPECT_EQ(entity(kListed)->usercount(), o == Outcome::kAccepted ? 8 : 7);
         // The reply does name z@x as admin, so an unchanged a@x shows that the flag passed to
         // getGroupInfo decides whether admins are read.
         EXPECT_EQ(entity(kListed)->admins(), "a@x") << "only the information page reads the admins";
         EXPECT_EQ(pending().m_nGetChildDid, 0);
         EXPECT_EQ(Admins(), QStringList{"stale@x"});
       }},
      {"getinfo of another group's information page updates its entity only",
       [] {
         groups()->getGroupInfo(kListed, true);
         return pending().m_nGetInfoDid;
       },
       {{"groupid", kListed}, {"admin", Accounts({"y@x", "z@x"})}, {"owner", Accounts({"o9@x"})}},
       [](Outcome o, const TSignalLog& log) {
         const bool ok = o == Outcome::kAccepted;
         // Asking with the information page flag is enough to update the entity. The group must
         // also be the open one before the shared lists and the manager's own properties change.
         EXPECT_EQ(entity(kListed)->admins(), ok ? "y@x,z@x" : "a@x");
         EXPECT_EQ(entity(kListed)->ownerId(), ok ? "o9@x" : "o2@x");
         EXPECT_EQ(log.Of("otherGroupAdminsChanged").size(), ok ? 1 : 0);
         EXPECT_EQ(groups()->admins(), "");
         EXPECT_TRUE(log.Of("currentGroupMembersChanged").isEmpty());
         EXPECT_EQ(Admins(), QStringList{"stale@x"}) << "the open group's admin list is not this group's";
         EXPECT_EQ(pending().m_nGetChildDid, 0) << "the open group's child list is not this group's";
       }},
      {"getchild's first page of the current group replaces the child list",
       [] {
         groups()->getChildGroups(kCurrent, 0);
         return pending().m_nGetChildDid;
       },
       {{"child", QJsonArray{QJsonObject{{"groupid", "c1"}}, QJsonObject{{"groupid", "c2"}}}}, {"endid", 0}},
       [](Outcome o, const TSignalLog& log) {
         // The second argument is the id the next page starts from, 0 in this reply, and -1 when
         // no page was accepted. That keeps a failure apart from a real 0.
         EXPECT_EQ(log.Of("getChildGroupsResult"), (QList<QVariantList>{{R(o), o == Outcome::kAccepted ? 0 : -1}}));
         const QStringList added = {"c1", "c2"};
         // The wipe happens on a failed first page too, leaving the list empty. The stale row is
         // added after sending, so its absence proves that the reply did the wiping and not the
         // request.
         EXPECT_EQ(Children(), o == Outcome::kAccepted ? added : QStringList()) << "wiped";
       }},
      {"getchild's later page extends the list",
       [] {
         groups()->getChildGroups(kCurrent, 50);
         return pending().m_nGetChildDid;
       },
       {{"child", QJsonArray{QJsonObject{{"groupid", "c3"}}}}, {"endid", 0}},
       [](Outcome o, const TSignalLog&) {
         // A start id of 50 means a continuation, so earlier rows stay in front of the new one,
         // and a failure leaves them as they were.
         const QStringList extended = {"stale", "c3"};
         EXPECT_EQ(Children(), o == Outcome::kAccepted ? extended : QStringList{"stale"});
       }},
      {"getchild of a group that is not open leaves the list alone",
       [] {
         groups()->getChildGroups(kListed, 0);
         return pending().m_nGetChildDid;
       },
       {{"child", QJsonArray{QJsonObject{{"groupid", "c3"}}}}},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("getChildGroupsResult").size(), 1);
         EXPECT_EQ(Children(), QStringList{"stale"}) << OutcomeName(o);
       }},
      {"getban of a group that is not open leaves the ban list alone",
       [] {
         groups()->getBanUsers(kListed);
         return pending().m_nGetBanDid;
       },
       {{"member", Accounts({"c@x"})}},
       [](Outcome, const TSignalLog&) { EXPECT_TRUE(g_banConversions.isEmpty()); }},
      {"getban fills the ban list of the open group only when accepted",
       [] {
         groups()->getBanUsers(kCurrent);
         return pending().m_nGetBanDid;
       },
       {{"member", Accounts({"c@x", "d@x"})}},
       [](Outcome o, const TSignalLog&) {
         // The list hands the members to its worker at once.
         EXPECT_EQ(g_banConversions, o == Outcome::kAccepted ? QList<int>{2} : QList<int>());
       }},
      {"create keeps the new group's first members",
       [] {
         groups()->createGroup("", "队 E2E", "0", {"b@x"});
         return pending().m_nCreateGroupDid;
       },
       {{"groupid", "5@group.vorda.test"},
        {"groupname", "队 E2E"},
        {"parentid", ""},
        {"user", QJsonArray{QJsonObject{{"id", "b@x"}}}},
        {"role", 1}},
       [](Outcome o, const TSignalLog& log) {
         const QList<QVariantList> results = log.Of("createGroupResult");
         ASSERT_EQ(results.size(), 1);
         if (o == Outcome::kAccepted) {
           EXPECT_EQ(results[0], (QVariantList{0, "5@group.vorda.test", "队 E2E", "", 1, "OK"}));
           EXPECT_EQ(groups()->createGroupUsers().size(), 1);
         } else {
           EXPECT_EQ(results[0][0], R(o));
           // The refused reply also contains a group id, but it must not reach the signal, since
           // no group was created.
           EXPECT_EQ(results[0][1], "");
           EXPECT_TRUE(groups()->createGroupUsers().isEmpty());
         }
       }},
      {"join takes the nick of the open group when accepted",
       [] {
         groups()->joinGroup(kCurrent, "N");
         return pending().m_nJoinDid;
       },
       {{"nick", "Nick"}},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("joinGroupResult"), (QList<QVariantList>{{R(o)}}));
         // The request asks for "N" and the reply answers "Nick", so the expected value shows that
         // the server's nick is used and not the one requested.
         EXPECT_EQ(groups()->nick(), o == Outcome::kAccepted ? "Nick" : "");
       }},
      {"getbycode gives the group, the server's message or 9999",
       [] {
         groups()->getGroupByPassword("1234");
         return pending().m_nGetByCodeDid;
       },
       {{"groupid", kListed}},
       [](Outcome o, const TSignalLog& log) {
         // The first argument is 1 for success here, not 0, and a refusal gives 9999 instead of
         // -5. The second argument is the group id on success and the server's message otherwise,
         // empty when there was no answer.
         const QVariantList expected = o == Outcome::kAccepted  ? QVariantList{1, kListed}
                                       : o == Outcome::kRefused ? QVariantList{kOther, "refused"}
                                                                : QVariantList{kOther, ""};
         EXPECT_EQ(log.Of("getGroupByPasswordResult"), (QList<QVariantList>{expected}));
       }},
      {"release reports the server's code, 9999 for a transport failure",
       [] {
         groups()->releaseGroup(kCurrent, "", {"c1"});
         return pending().m_nReleaseDid;
       },
       {},
       [](Outcome o, const TSignalLog& log) {
         // This signal passes the server's own code through, so success is 1. R() does not fit
         // because it turns success into 0.
         const int expected = o == Outcome::kAccepted ? 1 : o == Outcome::kRefused ? kRefusal : kOther;
         EXPECT_EQ(log.Of("releaseResult"), (QList<QVariantList>{{expected}}));
       }},
      {"a refused or failed transfer gives the owner back",
       [] {
         // The account has to own the group before the transfer, or there would be no earlier
         // owner to return to and the failure cases would prove nothing.
         groups()->setOwner(kHarnessAccount);
         groups()->transferGroup(kCurrent, "n@x");
         // Transfer, name, board, join code and member info requests keep their dialog id in this
         // one slot, so it has to be read right after sending, before another of them replaces it.
         return pending().m_nSharedDid;
       },
       {},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("transferGroupResult"), (QList<QVariantList>{{R(o)}}));
         // The accepted reply has an empty result, so the new owner n@x can only come from the
         // request that was sent.
         EXPECT_EQ(groups()->owner(), o == Outcome::kAccepted ? "n@x" : kMe);
         EXPECT_EQ(groups()->isOwner(), o != Outcome::kAccepted);
         const QList<QVariantList> errors = log.Of("setGroupInfoError");
         if (o == Outcome::kAccepted)
           EXPECT_TRUE(errors.isEmpty());
         else
           EXPECT_EQ(errors, (QList<QVariantList>{{o == Outcome::kRefused ? "refused" : "", R(o)}}));
       }},
      {"a group name applies to the group it was set for",
       [] {
         groups()->setGroupInfoName(kListed, "Renamed");
         return pending().m_nSharedDid;
       },
       {{"groupid", kListed}, {"groupname", "Renamed"}},
       [](Outcome o, const TSignalLog& log) {
         const bool ok = o == Outcome::kAccepted;
         EXPECT_EQ(entity(kListed)->groupname(), ok ? "Renamed" : "Two");
         // The session list row carries its own copy of the name, so it has to be updated along
         // with the entity.
         if (ok) EXPECT_EQ(row(kListed)->name(), "Renamed");
         EXPECT_NE(entity(kCurrent)->groupname(), "Renamed");
         EXPECT_EQ(groups()->groupname(), "");
         EXPECT_EQ(log.Of("setGroupInfoError").size(), ok ? 0 : 1) << "a failure is reported";
       }},
      {"a board reply tells its page either way",
       [] {
         // Quotes and a line break are the characters that need escaping in the nested JSON. The
         // text has to come back exactly as typed.
         groups()->setGroupInfoBoard(kCurrent, "Read \"this\"\nfirst");
         return pending().m_nSharedDid;
       },
       {{"groupid", kCurrent}, {"groupboard", "{\"content\":\"Read \\\"this\\\"\\nfirst\"}"}},
       [](Outcome o, const TSignalLog& log) {
         const bool ok = o == Outcome::kAccepted;
         // The page gets a plain true or false. The reason for a failure is not part of this
         // signal.
         EXPECT_EQ(log.Of("setGroupInfoBoardResult"), (QList<QVariantList>{{ok}}));
         EXPECT_EQ(groups()->board(), ok ? "Read \"this\"\nfirst" : "");
       }},
      {"a join code of a group that is not open leaves the open group's code",
       [] {
         groups()->requestGroupInfoCode(kListed);
         return pending().m_nSharedDid;
       },
       {{"code", "4321"}, {"countdown", 60}},
       [](Outcome o, const TSignalLog& log) {
         EXPECT_EQ(log.Of("setGroupInfoCodeResult"),
                   (QList<QVariantList>{{o == Outcome::kAccepted ? 1 : R(o)}}));
         // The reply carries 4321 for the listed group. Storing it in the manager would show that
         // code on the page of the open group.
         EXPECT_EQ(groups()->code(), "");
       }},
      {"a member-info query failing still reports",
       [] {
         groups()->getUserInfo(kCurrent, "c@x");
         return pending().m_nSharedDid;
       },
       {{"userid", "c@x"}},
       [](Outcome o, const TSignalLog& log) {
         // Success and failure use different signals: a query that fails gives no
         // getUserInfoResult and is seen only through setGroupInfoError.
         EXPECT_EQ(log.Of("getUserInfoResult").size(), o == Outcome::kAccepted ? 1 : 0);
         EXPECT_EQ(log.Of("setGroupInfoError").size(), o == Outcome::kAccepted ? 0 : 1);
       }},
  };

  for (const TReplyCase& c : cases) {
    for (Outcome o : {Outcome::kTransport, Outcome::kAccepted, Outcome::kRefused}) {
      SCOPED_TRACE(::testing::Message() << c.name << " / " << OutcomeName(o));
      // The framework has already called SetUp once and will call TearDown once after the body.
      // Tearing down first keeps the calls paired while each round gets a fresh fixture.
      TearDown();
      SetUp();
      const int did = c.send();
      // An id of 0 means that no request took the slot. The ASSERT ends the whole table, since an
      // answer to nothing would make the checks meaningless.
      ASSERT_NE(did, 0);
      // Clearing after the send leaves only the reply's signals in the log. The lists are seeded
      // after the send too, so a missing stale row is the work of the reply.
      log_->Clear();
      SeedLists();
      g_banConversions.clear();
      const QMetaObject::Connection conversions =
          QObject::connect(ImGroupSingleUserBanManager::instance(), &ImGroupSingleUserBanManager::getUserInfoMap,
                           [](const QJsonArray& array) { g_banConversions << array.size(); });
      Answer(did, o, c.result);
      // The connection has no context object that would end it. Left in place, it would record an
      // array once more in each later round, giving {2, 2} where {2} is expected.
      QObject::disconnect(conversions);
      c.check(o, *log_);
    }
  }
}

// "code" 1 with another message is no success, and neither is a reply with
// no code: both report 9999.
TEST_F(GroupReplyTest, OnlyCodeOneWithOkIsSuccess) {
  for (const QJsonObject& reply : {QJsonObject{{"code", 1}, {"msg", "busy"}}, QJsonObject{{"msg", "OK"}}}) {
    log_->Clear();
    groups()->leaveGroup(kListed);
    Deliver(kReply, 0, pending().m_nLeaveGroupDid, Json(reply));
    // The server's 1 must not be passed on as the result, and neither may the missing code pass as
    // 0, which would read as success.
    EXPECT_EQ(log_->Of("leaveGroupResult"), (QList<QVariantList>{{kOther}}));
    EXPECT_TRUE(log_->Of("leaveGroupNotify").isEmpty());
  }
}

// A reply reaches the request it answers, also after a later request of
// the same kind took the slot; the same reply twice is handled once; an id
// that is not pending does nothing.
TEST_F(GroupReplyTest, RepliesFindTheirOwnRequest) {
  SeedLists();
  groups()->getChildGroups(kCurrent, 0);
  // The id is saved now because the next call puts its own id in the slot.
  const int first = pending().m_nGetChildDid;
  groups()->getChildGroups(kCurrent, 50);
  const QString accepted = Json({{"code", 1}, {"msg", "OK"}, {"result", QJsonObject{{"endid", 50}}}});
  // At this point the slot holds the second request, so the first can only be found by its id.
  // Taking the start id from the slot would give 50 and leave the stale row in the list.
  Deliver(kReply, 0, first, accepted);
  EXPECT_TRUE(Children().isEmpty()) << "the first page's reply wipes the list";
  Deliver(kReply, 0, first, accepted);
  Deliver(kReply, 0, 424242, accepted);
  // Three deliveries give one signal: the first reply is handled, while its repeat and the unknown
  // id find no request.
  EXPECT_EQ(log_->Of("getChildGroupsResult"), (QList<QVariantList>{{0, 50}}));
  EXPECT_NE(pending().find(pending().m_nGetChildDid), nullptr) << "the second page still waits";
}

// Leaving three selected groups: each next group goes 500 ms after the
// previous reply, whatever the reply; cancelling stops the rest.
TEST_F(GroupReplyTest, QueuedLeavesFollowEachReply) {
  const QString third = "3@group.vorda.test";
  ASSERT_TRUE(WriteTableRows(account_->databasePath(),
                             {{"vd_group", {"groupid", "groupname", "groupstate"}, {{third, "Three", 0}}}}));
  // The third group is written straight to the database, so the manager has to load its groups
  // again before entity(third) can be used.
  groups()->initData();
  const QStringList selection{kCurrent, kListed, third};
  for (const QString& g : selection) entity(g)->setSelected(true);
  // The first request goes out at once, without the clock moving. The order of leaving is that of
  // the selection list below.
  groups()->leaveSelectedGroups();
  const QString refused = Json({{"code", kRefusal}, {"msg", "refused"}});
  const QString accepted = Json({{"code", 1}, {"msg", "OK"}});
  // The empty string stands for the transport failure, so the three replies cover the three
  // outcomes and show that a failure does not stop the queue.
  const QString replies[] = {QString(), refused, accepted};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pending().m_sLeavingGroupId, selection[i]);
    const int did = pending().m_nLeaveGroupDid;
    Deliver(kReply, replies[i].isEmpty() ? kTransportFailure : 0, did, replies[i]);
    clock_->advance(499);
    EXPECT_EQ(pending().m_nLeaveGroupDid, did) << "not before 500 ms";
    clock_->advance(1);
    // The size counts groups still waiting, not the one just sent. After the first reply and its
    // delay the second is on its way and 1 waits; after the next reply none waits, and max keeps
    // the last round at 0 instead of -1.
    EXPECT_EQ(groups()->leaveSelectedGroupsSize(), std::max(0, 1 - i));
  }
  EXPECT_EQ(log_->Of("leaveGroupResult"), (QList<QVariantList>{{kTransportFailure}, {kRefusal}, {0}}));
  // Of the three replies only the last was accepted, so only the third group is announced as left.
  EXPECT_EQ(log_->Of("leaveGroupNotify"), (QList<QVariantList>{{third}}));

  // Again, cancelled after the first reply: the other two stay.
  for (const QString& g : selection) entity(g)->setSelected(true);
  groups()->leaveSelectedGroups();
  const int again = pending().m_nLeaveGroupDid;
  Deliver(kReply, 0, again, accepted);
  // The cancel comes after the reply but before its 500 ms are over, so it has to stop a step that
  // is already due.
  groups()->cancelLeaveSelectedGroups();
  clock_->advance(1000);
  // Twice the delay passes and the slot still holds the old id, which shows that no further leave
  // was sent.
  EXPECT_EQ(pending().m_nLeaveGroupDid, again);
  EXPECT_EQ(pending().m_sLeavingGroupId, kCurrent);
}

// A failed or refused mute puts the marks and the unread total back as the
// black list has them; an accepted one keeps them.
TEST_F(GroupReplyTest, FailedMuteRestoresTheMarks) {
  const struct {
    int status;
    const char* text;
    bool muted;
    // The number of muteResult signals expected. A transport failure gives none, so there the
    // restored marks are the only sign of it.
    int results;
  } steps[] = {{kTransportFailure, "", false, 0}, {0, "{\"code\":-2,\"msg\":\"no\"}", false, 1},
               {0, "{\"code\":1,\"msg\":\"OK\"}", true, 1}};
  // The three unread messages make the effect on the total visible: it falls to 0 while the group
  // is muted and returns to 3 when the mute fails. The total has to be recomputed after the row is
  // changed.
  row(kListed)->setUnReadMsgCount(3);
  ImSessionListManager::instance()->doUpdateUnReadMsgCount();
  ImSessionManager* session = ImSessionManager::instance();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    log_->Clear();
    groups()->muteNotifications(kListed, true);
    // The marks change as soon as the request is sent, before a reply. These two checks make sure
    // there is something to put back, otherwise a mute that did nothing would pass the failure
    // steps.
    ASSERT_TRUE(row(kListed)->isMute());
    ASSERT_EQ(session->unReadMsgCount(), 0);
    Deliver(kPostReply, step.status, pending().m_nMuteDid, step.text);
    EXPECT_EQ(entity(kListed)->isMute(), step.muted);
    EXPECT_EQ(row(kListed)->isMute(), step.muted);
    EXPECT_EQ(session->unReadMsgCount(), step.muted ? 0 : 3);
    EXPECT_EQ(log_->Of("muteResult").size(), step.results);
    // Each step ends with an accepted unmute, so the next one starts unmuted with a total of 3,
    // also after a step that left the group muted.
    groups()->muteNotifications(kListed, false);
    Deliver(kPostReply, 0, pending().m_nMuteDid, "{\"code\":1,\"msg\":\"OK\"}");
  }
}

}  // namespace
