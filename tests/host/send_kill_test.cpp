// A host process killed while it sends and recalls messages never leaves a
// conversation row that is not on its newest message, nor a message marked
// recalled without the recall row that names it. The child
// (history_kill_child --send) signs in against the test peer and sends a
// friend twelve texts one at a time, recalling every second one once it is
// sent; the test kills it by its pid at seeded moments after a reply of the
// send path (as the reply is built, inside a transaction, after a commit, or
// when the next send arrives), then lets a last run finish. After every round
// the test reads the account database with SQLite itself.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kill_harness.h"
#include "message_service.h"
#include "support/sync_peer.h"
#include "support/temp_dir.h"

namespace {

using namespace kill_harness;

constexpr char kFriend[] = "20001@vorda.test";
constexpr int kRounds = 20;
constexpr int kRecallType = 9;

// Every broken promise one look at the database shows.
std::vector<std::string> Look(const std::string& dbPath) {
  std::vector<std::string> problems;
  TLook look(dbPath);
  sqlite3* db = look.db();
  const std::string integrity = QueryText(db, "pragma integrity_check");
  if (integrity != "ok") problems.push_back("integrity: " + integrity);
  const std::string recall = std::to_string(kRecallType);
  const std::string own = "totype=0 and (fromuser='" + std::string(kFriend) + "' or touser='" + kFriend + "')";
  // The conversation row shows its newest row, or for a recall row the
  // message it recalls.
  const std::string newest = QueryText(db, "select max(id) from vd_message where " + own);
  if (!newest.empty()) {
    const std::string shown = QueryText(
        db, "select case when msgtype=" + recall + " then content else id end from vd_message where id=" + newest);
    const std::string expected = QueryText(
        db, "select id||' '||sendtime||' '||sendstate||' '||revokeflag from vd_message where id=" + shown);
    const std::string row = QueryText(db, "select msgid||' '||crtime||' '||sendstate||' '||revokeflag from "
                                          "vd_messagenew where account='" + std::string(kFriend) + "'");
    if (row != expected) problems.push_back("the conversation row is \"" + row + "\", its message \"" + expected + "\"");
  }
  for (const std::string& id :
       QueryColumn(db, "select t.id from vd_message t where t.revokeflag=1 and t.msgtype<>" + recall +
                           " and not exists (select 1 from vd_message r where r.msgtype=" + recall +
                           " and r.content=cast(t.id as text))"))
    problems.push_back("row " + id + " is recalled without a recall row");
  for (const std::string& id :
       QueryColumn(db, "select r.id from vd_message r where r.msgtype=" + recall +
                           " and not exists (select 1 from vd_message t where t.id=cast(r.content as integer) and "
                           "t.revokeflag=1)"))
    problems.push_back("recall row " + id + " names no recalled message");
  return problems;
}

class SendKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(side.Start(TPeerAccount().account));
    messages = std::make_unique<TPeerMessageService>(side.http, side.account.accessToken);
  }

  pid_t SpawnChild(int round) {
    return Spawn({std::to_string(side.http.HttpPort()), dbPath, "--send", kFriend}, Log(round));
  }
  std::string Log(int round) { return dir.File("child-" + std::to_string(round) + ".log"); }

  TempDir dir;
  std::string dbPath = dir.File("VordaChat.db");
  std::string journal = dbPath + "-journal";
  TSyncPeer side;
  std::unique_ptr<TPeerMessageService> messages;
};

TEST_F(SendKill, KilledWhileSendingOrRecallingItLeavesEachMessageWhole) {
  std::mt19937 random(20260419);
  int kills = 0;
  int killsInside = 0;
  for (int round = 0; round <= kRounds; ++round) {
    const bool last = round == kRounds;
    const int k = std::uniform_int_distribution<int>(1, 3)(random);
    const TMoment moment = static_cast<TMoment>(std::uniform_int_distribution<int>(0, 3)(random));
    const TRound r = RunRound(*messages, TPeerMessageService::kUserSend, k, moment, last, journal,
                              [&] { return SpawnChild(round); });
    const std::string where = "round " + std::to_string(round);
    if (!r.killed) EXPECT_EQ(r.exit, 0) << where << ": the child failed:\n" << ReadLog(Log(round));
    kills += r.killed ? 1 : 0;
    killsInside += r.inside ? 1 : 0;
    EXPECT_FALSE(AnyFileContains(dir.path(), ".corrupt-")) << where << ": the database was moved aside";
    for (const std::string& p : Look(dbPath)) ADD_FAILURE() << where << ": " << p;
  }
  TLook look(dbPath);
  EXPECT_GT(QueryInt(look.db(), "select count(*) from vd_message where msgtype=" + std::to_string(kRecallType)), 0)
      << "some recall is stored";
  // A message's transaction lasts microseconds: few kills land inside one,
  // and those after a commit land between the writes of an unmended path.
  EXPECT_GE(kills, kRounds - 2) << "most rounds end in a kill";
  std::printf("kills %d, of them inside a transaction %d\n", kills, killsInside);
  for (const std::string& failure : side.Failures()) ADD_FAILURE() << failure;
  for (const std::string& failure : messages->Failures()) ADD_FAILURE() << failure;
}

// Killed right after the first of the writes that belong together: a sent
// row before its conversation row, a recalled mark before its recall row
// (the third outgoing insert is the first recall's row). What the file holds
// then is whole only because each group of writes commits as one.
TEST_F(SendKill, KilledBetweenTheWritesOfASendOrARecallItLeavesNoHalf) {
  const struct {
    const char* write;
    int count;
  } points[] = {{"send", 1}, {"send", 2}, {"recall", 1}, {"send", 3}, {"recall", 2}};
  int round = 0;
  for (const auto& point : points) {
    const std::string where = std::string(point.write) + " " + std::to_string(point.count);
    const TRound r = RunRound(*messages, TPeerMessageService::kUserSend, 1, TMoment::kAsTheReplyIsSent, true, journal,
                              [&] {
                                return Spawn({std::to_string(side.http.HttpPort()), dbPath, "--send", kFriend,
                                              point.write, std::to_string(point.count)},
                                             Log(round));
                              });
    EXPECT_EQ(r.exit, 128 + SIGKILL) << where << ": the child was to die at the write:\n" << ReadLog(Log(round));
    for (const std::string& p : Look(dbPath)) ADD_FAILURE() << where << ": " << p;
    ++round;
  }
  const TRound last = RunRound(*messages, TPeerMessageService::kUserSend, 1, TMoment::kAsTheReplyIsSent, true,
                               journal, [&] { return SpawnChild(round); });
  EXPECT_EQ(last.exit, 0) << "a last run ends well:\n" << ReadLog(Log(round));
  for (const std::string& p : Look(dbPath)) ADD_FAILURE() << "last run: " << p;
  for (const std::string& failure : side.Failures()) ADD_FAILURE() << failure;
  for (const std::string& failure : messages->Failures()) ADD_FAILURE() << failure;
}

}  // namespace
