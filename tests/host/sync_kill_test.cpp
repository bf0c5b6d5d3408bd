// A host process killed during a later login's synchronisation loses
// nothing, stores nothing twice and never marks what it has not stored.
// After a completed first login the peer gains 20,000 one-to-one messages
// (pages of 500) and a new message in each of 120 groups; the child
// (history_kill_child --sync) then logs in again and again and is killed by
// its pid at seeded moments after a reply of the one-to-one pages or of the
// last group history, or kills itself inside a storing transaction (after a
// seeded row), until a last run finishes. After every round the test reads
// both databases with SQLite itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kill_harness.h"
#include "support/sync_peer.h"
#include "support/temp_dir.h"

namespace {

using namespace kill_harness;

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kFriend[] = "20001@vorda.test";
constexpr int kGroups = 120;
constexpr int kFirstUserMessages = 10;
constexpr int kNewUserMessages = 20000;
constexpr int kPage = 500;
constexpr int kRounds = 12;
constexpr int64_t kNewUserFrom = 1001;
constexpr int64_t kNewGroupFrom = 30001;

std::string Group(int g) { return std::to_string(g) + "@group.vorda.test"; }

// What one look at the two databases shows; `problems` lists every broken
// promise.
struct TState {
  int64_t rows = 0;
  int64_t userRows = 0;
  int64_t groupsWithNews = 0;  // groups whose new message is stored
  std::vector<std::string> problems;
};

TState Look(const std::string& dbPath, const std::string& infoPath) {
  TState s;
  TLook look(dbPath);
  sqlite3* db = look.db();
  auto problem = [&](const std::string& what) { s.problems.push_back(what); };
  const std::string integrity = QueryText(db, "pragma integrity_check");
  if (integrity != "ok") problem("integrity: " + integrity);
  s.rows = QueryInt(db, "select count(*) from vd_message where msgid>0");
  s.userRows = QueryInt(db, "select count(*) from vd_message where totype=0 and fromuser='" + std::string(kFriend) + "'");
  if (QueryInt(db, "select count(distinct msgid) from vd_message where totype=0 and msgid>0") !=
      QueryInt(db, "select count(*) from vd_message where totype=0 and msgid>0"))
    problem("a one-to-one message stored twice");
  if (QueryInt(db, "select count(distinct touser||'/'||msgid) from vd_message where totype=1") !=
      QueryInt(db, "select count(*) from vd_message where totype=1"))
    problem("a group message stored twice");
  s.groupsWithNews = QueryInt(db, "select count(*) from vd_message where totype=1 and msgid>=" +
                                      std::to_string(kNewGroupFrom));
  // Conversation rows on their newest rows.
  for (const std::string& account : QueryColumn(db, "select account from vd_messagenew where account like '%@%'")) {
    const bool group = account.find("@group.") != std::string::npos;
    const std::string rowsOf = group ? "touser='" + account + "' and totype=1"
                                     : "totype=0 and (fromuser='" + account + "' or touser='" + account + "')";
    const std::string newest = QueryText(db, "select max(id) from vd_message where " + rowsOf);
    const std::string expected = newest + " " + QueryText(db, "select msgid from vd_message where id=" + newest);
    const std::string row = QueryText(db, "select msgid||' '||lastid from vd_messagenew where account='" + account + "'");
    if (row != expected) problem("conversation row of " + account + " is " + row + ", its newest row " + expected);
  }
  TLook info(infoPath);
  // No mark above what is stored.
  const int64_t person = QueryInt(info.db(), "select Content from vd_saveinfo where type=2 and key='PERSON'");
  const int64_t highestUser = QueryInt(db, "select max(msgid) from vd_message where totype=0 and msgid>0");
  if (person > highestUser)
    problem("the one-to-one mark " + std::to_string(person) + " is above " + std::to_string(highestUser));
  for (int g = 1; g <= kGroups; ++g) {
    const int64_t mark =
        QueryInt(info.db(), "select Content from vd_saveinfo where type=2 and key='" + Group(g) + "'");
    const int64_t highest = QueryInt(db, "select max(msgid) from vd_message where touser='" + Group(g) + "'");
    if (mark > highest) problem("the mark of " + Group(g) + " is above what is stored");
  }
  return s;
}

class SyncKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(side.Start(kOwn));
    side.history->SetUserPageSize(kPage);
    for (int g = 1; g <= kGroups; ++g) {
      side.AddGroup(Group(g));
      AddMessage(kFirstUserMessages + g, Group(g));
    }
    for (int i = 1; i <= kFirstUserMessages; ++i) AddMessage(i, kOwn);
  }

  void AddMessage(int64_t id, const std::string& to) { side.AddMessage(id, kFriend, to, "m" + std::to_string(id)); }

  // Starts the child; with a row count it kills itself after storing that
  // many fetched rows, inside the storing transaction.
  pid_t SpawnChild(int round, int killAtRow = 0) {
    std::vector<std::string> args = {std::to_string(side.http.HttpPort()), dbPath, "--sync", "0"};
    if (killAtRow > 0) args.insert(args.end(), {"store", std::to_string(killAtRow)});
    return Spawn(args, Log(round));
  }
  std::string Log(int round) { return dir.File("child-" + std::to_string(round) + ".log"); }

  TempDir dir;
  std::string dbPath = dir.File("VordaChat.db");
  std::string journal = dbPath + "-journal";
  std::string infoPath = dir.File("VordaChat_info.db");
  TSyncPeer side;
  TPeerHistoryService& history() { return *side.history; }
};

TEST_F(SyncKill, KilledDuringALaterLoginItLosesNothingAndMarksNothingAhead) {
  // The first login runs to its end.
  const TRound first = RunRound(history(), TPeerHistoryService::kUserHistory, 1, TMoment::kAsTheReplyIsSent, true,
                                journal, [&] { return SpawnChild(0); });
  ASSERT_FALSE(first.killed);
  ASSERT_EQ(first.exit, 0) << "the first login failed:\n" << ReadLog(Log(0));
  TState s = Look(dbPath, infoPath);
  for (const std::string& p : s.problems) ADD_FAILURE() << "first login: " << p;
  ASSERT_EQ(s.userRows, kFirstUserMessages);

  for (int64_t id = kNewUserFrom; id < kNewUserFrom + kNewUserMessages; ++id) AddMessage(id, kOwn);
  for (int g = 1; g <= kGroups; ++g) AddMessage(kNewGroupFrom + g - 1, Group(g));

  std::mt19937 random(20261212);
  int kills = 0;
  int killsInside = 0;
  int64_t rowsBefore = s.rows;
  for (int round = 1; round <= kRounds + 1; ++round) {
    const bool last = round == kRounds + 1;
    // The last group history in the first rounds (it runs first), then the
    // one-to-one pages.
    const bool lastHistory = round <= 3 && s.groupsWithNews < kGroups;
    const std::string path = lastHistory ? TPeerHistoryService::kLastHistory : TPeerHistoryService::kUserHistory;
    const int k = lastHistory ? 1 : std::uniform_int_distribution<int>(1, 3)(random);
    TMoment moment = static_cast<TMoment>(std::uniform_int_distribution<int>(0, lastHistory ? 1 : 2)(random));
    // Inside the transaction that stores the k-th reply: after one of its
    // rows but its last (the groups' newest messages come in one reply).
    int killAtRow = 0;
    if (moment == TMoment::kInsideTheTransaction && !last) {
      const int64_t left =
          lastHistory ? kGroups - s.groupsWithNews : kFirstUserMessages + kNewUserMessages - s.userRows;
      const int64_t row =
          lastHistory ? std::uniform_int_distribution<int64_t>(1, std::max<int64_t>(left - 1, 1))(random)
                      : (k - 1) * kPage + std::uniform_int_distribution<int>(1, kPage - 1)(random);
      killAtRow = static_cast<int>(std::min<int64_t>(row, left - 1));
      if (killAtRow > 0) moment = TMoment::kByItself;
    }
    const TRound r = RunRound(history(), path, k, moment, last, journal, [&] { return SpawnChild(round, killAtRow); });
    const std::string where = "round " + std::to_string(round);
    TallyRound(r, killAtRow, where, Log(round), kills, killsInside);

    s = Look(dbPath, infoPath);
    EXPECT_FALSE(AnyFileContains(dir.path(), ".corrupt-")) << where << ": the database was moved aside";
    for (const std::string& p : s.problems) ADD_FAILURE() << where << ": " << p;
    EXPECT_GE(s.rows, rowsBefore) << where << ": stored messages were lost";
    rowsBefore = s.rows;
  }
  EXPECT_EQ(s.userRows, kFirstUserMessages + kNewUserMessages) << "the last run stores the rest";
  EXPECT_EQ(s.groupsWithNews, kGroups);
  EXPECT_GE(kills, kRounds / 2) << "most rounds end in a kill";
  EXPECT_GT(killsInside, 0) << "some kill lands inside a storing transaction";
  std::printf("kills %d, of them inside a storing transaction %d\n", kills, killsInside);
  for (const std::string& failure : side.Failures()) ADD_FAILURE() << failure;
}

}  // namespace
