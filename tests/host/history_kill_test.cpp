// A host process killed while it stores history loses nothing and stores
// nothing twice. The child (history_kill_child, linked only to libplugin.so)
// signs in against the test peer and fetches 3,000 missing group messages,
// 100 per body request; the test kills it by its pid at seeded random moments
// after a body reply (as the reply is sent, or when the next body request
// arrives), or has the child kill itself inside the storing transaction of
// that body (after a seeded row of it), then lets a last run finish. After
// every round the test reads the account database with SQLite itself.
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

constexpr char kGroup[] = "30001@group.vorda.test";
constexpr char kSender[] = "20001@vorda.test";
constexpr int kMessages = 3000;
constexpr int kRounds = 20;
constexpr int kBatch = 100;

// What one look at the two databases shows.
struct TState {
  int64_t rows = 0;
  int64_t distinct = 0;
  int64_t outside = 0;  // rows that are no message of the group's 1..3000
  int64_t highestMsgid = 0;
  int64_t newestRow = 0;
  std::string conversationRow;  // "msgid lastid" of the group's conversation row
  int64_t mark = 0;
  std::string integrity;
};

TState Look(const std::string& dbPath, const std::string& infoPath) {
  TState s;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  const std::string group = std::string("'") + kGroup + "'";
  s.integrity = QueryText(db, "pragma integrity_check");
  s.rows = QueryInt(db, "select count(*) from vd_message");
  s.distinct = QueryInt(db, "select count(distinct msgid) from vd_message");
  s.outside = QueryInt(db, "select count(*) from vd_message where touser<>" + group +
                               " or msgid<1 or msgid>" + std::to_string(kMessages));
  s.highestMsgid = QueryInt(db, "select max(msgid) from vd_message where touser=" + group);
  s.newestRow = QueryInt(db, "select max(id) from vd_message where touser=" + group);
  s.conversationRow = QueryText(db, "select msgid||' '||lastid from vd_messagenew where account=" + group);
  sqlite3_close(db);
  sqlite3* info = nullptr;
  EXPECT_EQ(sqlite3_open_v2(infoPath.c_str(), &info, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  s.mark = QueryInt(info, "select Content from vd_saveinfo where type=2 and key=" + group);
  sqlite3_close(info);
  return s;
}

class HistoryKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(side.Start(TPeerAccount().account));
    for (int id = 1; id <= kMessages; ++id)
      side.AddMessage(id, kSender, kGroup,
                      "message " + std::to_string(id) + " with some words, so that a page takes a moment to store");
  }

  // Starts the child; its output goes to a file of the folder. With a row
  // count it kills itself after storing that many rows, inside the storing
  // transaction.
  pid_t SpawnChild(int round, int killAtRow = 0) {
    std::vector<std::string> args = {std::to_string(side.http.HttpPort()), dbPath, kGroup, std::to_string(kMessages)};
    if (killAtRow > 0) args.insert(args.end(), {"store", std::to_string(killAtRow)});
    return Spawn(args, Log(round));
  }
  std::string Log(int round) { return dir.File("child-" + std::to_string(round) + ".log"); }

  TempDir dir;
  std::string dbPath = dir.File("VordaChat.db");
  std::string journal = dbPath + "-journal";
  std::string infoPath = dir.File("VordaChat_info.db");
  TSyncPeer side;
};

TEST_F(HistoryKill, KilledWhileStoringItLosesNothingAndStoresNothingTwice) {
  std::mt19937 random(20260301);
  int kills = 0;
  int killsInside = 0;
  int64_t rowsBefore = 0;
  for (int round = 0; round <= kRounds; ++round) {
    const bool last = round == kRounds;
    const int64_t remaining = (kMessages - rowsBefore + kBatch - 1) / kBatch;
    const int k = static_cast<int>(std::min<int64_t>(std::uniform_int_distribution<int>(1, 2)(random), std::max<int64_t>(remaining, 1)));
    TMoment moment = static_cast<TMoment>(std::uniform_int_distribution<int>(0, 2)(random));
    // Inside the k-th body's transaction: after one of its rows but its last.
    int killAtRow = 0;
    if (moment == TMoment::kInsideTheTransaction && !last) {
      const int64_t row = (k - 1) * kBatch + std::uniform_int_distribution<int>(1, kBatch - 1)(random);
      killAtRow = static_cast<int>(std::min<int64_t>(row, kMessages - rowsBefore - 1));
      if (killAtRow > 0) moment = TMoment::kByItself;
    }
    const TRound r = RunRound(*side.history, TPeerHistoryService::kGroupBodies, k, moment, last, journal,
                              [&] { return SpawnChild(round, killAtRow); });
    const std::string where = "round " + std::to_string(round);
    TallyRound(r, killAtRow, where, Log(round), kills, killsInside);

    const TState s = Look(dbPath, infoPath);
    EXPECT_EQ(s.integrity, "ok") << where;
    EXPECT_FALSE(AnyFileContains(dir.path(), ".corrupt-")) << where << ": the database was moved aside";
    EXPECT_EQ(s.distinct, s.rows) << where << ": a message stored twice";
    EXPECT_EQ(s.outside, 0) << where;
    EXPECT_GE(s.rows, rowsBefore) << where << ": stored messages were lost";
    EXPECT_LE(s.mark, s.highestMsgid) << where << ": the mark is above what is stored";
    if (s.rows > 0) {
      EXPECT_EQ(s.conversationRow, std::to_string(s.newestRow) + " " + std::to_string(s.highestMsgid))
          << where << ": the conversation row is not on the newest message";
    }
    rowsBefore = s.rows;
  }
  EXPECT_EQ(rowsBefore, kMessages) << "the last run stores the rest";
  EXPECT_GE(kills, kRounds - 2) << "most rounds end in a kill";
  EXPECT_GT(killsInside, 0) << "some kill lands inside a storing transaction";
  std::printf("kills %d, of them inside a storing transaction %d\n", kills, killsInside);
  for (const std::string& failure : side.history->Failures()) ADD_FAILURE() << failure;
}

}  // namespace
