/*
 * Checks three parts of message synchronisation: the stored sync mark of an account, the rule that
 * keeps or drops a flash notice, and the map of message ids waiting to be fetched. The mark tests
 * run against a real database file and cover a mark that may only rise, even when another writer
 * or thread gets in between. The notice test is a plain table of inputs and expected answers. The
 * pending-fetch tests put comma-separated ids under an account and take the whole map back, which
 * also empties it, first in one thread and then with a second thread still putting.
 */
#include "logic/msg_sync_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/utils.h"
#include "db/db_manager.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"
#include "support/statement_gap_writer.h"
#include "support/temp_dir.h"

namespace {

// Each test gets its own database file in a new directory. Members are destroyed in reverse order,
// so info goes before the directory that holds its file.
class SyncMarkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(info.Open(dir.File("VordaChat_info.db")), 1); }

  TempDir dir;
  InfoDBManager info;
};

// The steps share one database, so each row builds on the marks left by the rows above it. Rows
// that leave the mark alone still expect a return value of 1.
TEST_F(SyncMarkTest, MarksOnlyRiseAndTheEmptyAccountIsPerson) {
  const struct {
    const char* account;
    int64_t id;
    int64_t after;
  } steps[] = {
      {"", 5, 5},
      {"", 3, 5},
      {"", 5, 5},
      {"", 0, 5},
      {"", int64_t{1} << 40, int64_t{1} << 40},
      {"30001@group.vorda.test", 7, 7},
      {"30001@group.vorda.test", -1, 7},
      {"20001@vorda.test", 0, 0},
      {"20001@vorda.test", 2, 2},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(TMsgSyncManager::SetLastSyncId(info, s.account, s.id), 1);
    EXPECT_EQ(TMsgSyncManager::GetLastSyncId(info, s.account), s.after) << s.account << " " << s.id;
  }
  // The value is 2 to the power of 40, too big for 32 bits, so a mark cut to an int on its way to
  // the table would show here.
  EXPECT_EQ(info.GetSaveInfo(2, "PERSON"), "1099511627776");
  EXPECT_EQ(info.GetSaveInfo(2, "30001@group.vorda.test"), "7");
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(info, "nobody"), 0);

  // A stored text is read with atoi rules.
  ASSERT_EQ(info.SetSaveInfo(2, "odd", "12abc"), 1);
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(info, "odd"), 12);
  // 11 is below the 12 read from "12abc", so the stored text stays as it was, tail included. 13 is
  // higher and replaces the whole text.
  EXPECT_EQ(TMsgSyncManager::SetLastSyncId(info, "odd", 11), 1);
  EXPECT_EQ(info.GetSaveInfo(2, "odd"), "12abc");
  EXPECT_EQ(TMsgSyncManager::SetLastSyncId(info, "odd", 13), 1);
  EXPECT_EQ(info.GetSaveInfo(2, "odd"), "13");
}

// Another writer raises the mark just before our write: the lower id we
// write afterwards must not bring it down.
TEST_F(SyncMarkTest, AMarkRaisedBetweenReadAndWriteIsNotLowered) {
  ASSERT_EQ(TMsgSyncManager::SetLastSyncId(info, "", 5), 1);
  // The update to 9 runs just before the insert statement, after the mark could have been read as
  // 5. A check of 7 against that 5 would pass, so the write itself has to respect the newer 9.
  StatementGapWriter other(info, "insert into vd_saveinfo", StatementGapWriter::kBefore,
                           "update vd_saveinfo set Content='9' where type=2 and key='PERSON'");
  EXPECT_EQ(TMsgSyncManager::SetLastSyncId(info, "", 7), 1);
  // Without the interleaved write the mark would end at 7, and the next check would fail for the
  // wrong reason.
  ASSERT_TRUE(other.Wrote());
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(info, ""), 9);
}

TEST_F(SyncMarkTest, TwoThreadsRaisingOneMarkEndAtTheHighest) {
  constexpr int kEach = 200;
  std::atomic<int> fell{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kEach; ++i) {
        const int64_t id = 2 * i - 1 + t;  // odd ids in one thread, even in the other
        TMsgSyncManager::SetLastSyncId(info, "30001@group.vorda.test", id);
        // Marks only rise, so a thread must read back at least the id it has just set, whatever
        // the other thread does. Failures are counted here and checked after the join.
        if (TMsgSyncManager::GetLastSyncId(info, "30001@group.vorda.test") < id) ++fell;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(fell.load(), 0);
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(info, "30001@group.vorda.test"), 2 * kEach);
}

TEST(FlashNotice, StatusDecidesAndOwnAccountMustMatchWhole) {
  const std::string own = "1@vorda.test";
  const struct {
    const char* what;
    const char* sender;
    const char* remark;
    bool kept;
  } cases[] = {
      {"status 1 naming the own account", "9@vorda.test", "{\"status\":1,\"to\":\"1@vorda.test\"}", true},
      {"status 1 naming a longer account", "9@vorda.test", "{\"status\":1,\"to\":\"21@vorda.test\"}", false},
      {"status 1 naming nobody", "9@vorda.test", "{\"status\":1}", false},
      {"status 2 from the own account", "1@vorda.test", "{\"status\":2}", true},
      {"status 2 from another user", "9@vorda.test", "{\"status\":2}", false},
      {"status 3 from another user", "9@vorda.test", "{\"status\":3,\"to\":\"1@vorda.test\"}", false},
      {"status 0", "9@vorda.test", "{\"status\":0}", true},
      {"no status", "9@vorda.test", "not json", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckFlashNotice(own, c.sender, c.remark), c.kept) << c.what;
}

class PendingFetchTest : public ::testing::Test {
 protected:
  TSyncManager& sync() { return sync_; }

  THttpTaskManager tasks{nullptr};
  // Built from tasks, which therefore has to be declared first.
  TSyncManager sync_{tasks};
};

TEST_F(PendingFetchTest, IdsMergeOnceInTextOrderAndOnlyDecimalOnesAreKept) {
  const struct {
    const char* account;
    const char* ids;
    // Holds only the entries this step changes. An empty map means the pending ids stay as they
    // were.
    std::map<std::string, std::string> after;
  } steps[] = {
      {"a", "5,3", {{"a", "5,3"}}},
      {"a", "3,9", {{"a", "3,5,9"}}},
      {"a", "", {{"a", "3,5,9"}}},
      {"a", "10,x,7 ,-1,,1 or 1=1,9", {{"a", "10,3,5,9"}}},
      {"b", "1) or (1", {}},
      {"b", ",,", {}},
      {"b", "abc,12", {{"b", "12"}}},
  };
  // Carries the expected state from step to step. In the fourth row "7 " falls out for its blank
  // and 9 is already there, so only 10 is added, and it sorts before 3 because the order is by
  // text.
  std::map<std::string, std::string> map;
  for (const auto& s : steps) {
    sync().PutKeyValue(s.account, s.ids);
    std::map<std::string, std::string> taken = sync().TakePendingFetches();
    for (const auto& [account, ids] : s.after) map[account] = ids;
    EXPECT_EQ(taken, map) << s.account << " " << s.ids;
    // The take above emptied the manager, so the entries go back in for the next step to merge
    // with.
    for (const auto& [account, ids] : map) sync().PutKeyValue(account, ids);
  }
  EXPECT_EQ(sync().TakePendingFetches(), map);
  EXPECT_TRUE(sync().TakePendingFetches().empty()) << "a take leaves the map empty";
}

TEST_F(PendingFetchTest, NothingIsLostWhileAnotherThreadTakesTheMap) {
  constexpr int kIds = 300;
  std::atomic<bool> putting{true};
  std::thread putter([&] {
    for (int i = 1; i <= kIds; ++i) sync().PutKeyValue(i % 2 ? "a" : "b", std::to_string(i));
    putting = false;
  });
  // A multiset keeps duplicates, so an id taken twice shows up in the size.
  std::multiset<int> seen;
  const auto takeAll = [&] {
    for (const auto& entry : sync().TakePendingFetches()) {
      std::vector<std::string> ids;
      SplitString(entry.second, ',', ids);
      for (const std::string& id : ids) seen.insert(std::stoi(id));
    }
  };
  while (putting) takeAll();
  putter.join();
  // Ids put after the last take in the loop are still waiting, and this final take collects them.
  takeAll();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kIds)) << "every id taken exactly once";
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), kIds);
  // 300 different values between 1 and 300 can only be each id once.
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), static_cast<size_t>(kIds));
}

TEST_F(PendingFetchTest, LogoutClearEmptiesTheMap) {
  sync().PutKeyValue("a", "1,2");
  sync().Clear();
  EXPECT_TRUE(sync().TakePendingFetches().empty());
}

}  // namespace
