/*
 * Checks how messages become rows of the conversation table: which message a row shows, its read
 * mark and its unread count. Stored writes a message without touching the conversation, so a test
 * can pass the record to UpsertConversation or BuildConversationSql itself; the fixture's Incoming
 * does both steps. The unread count comes out as the conversation's serial id less its read mark,
 * not as a count of message rows. The remaining tests cover recalls, refreshing after a deletion,
 * and several writers at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/deployment.h"
#include "logic/msg_handler.h"
#include "support/msg_store_fixture.h"

namespace {

constexpr char kFriendA[] = "20001@vorda.test";
constexpr char kFriendB[] = "20002@vorda.test";
constexpr char kFriendC[] = "20003@vorda.test";
constexpr char kGroup1[] = "30001@group.vorda.test";

class ConversationRowsTest : public MsgStoreFixture {
 protected:
  // A message row written directly, and its record as a handler builds it.
  TMsgRecord Stored(const std::string& from, const std::string& to, const std::string& group, int64_t serial,
                    const std::string& time, int msgtype = 0, const std::string& content = "text") {
    TMsgRecord r;
    r.fromuser = from;
    r.touser = to;
    r.fromgroup = group;
    r.serialid = serial;
    r.sendtime = time;
    r.msgtype = msgtype;
    r.content = content;
    r.sendstate = 1;
    // Needs the sender, receiver and group set above, and must run before the insert, which stores
    // the accountid and totype it fills in.
    r.DeriveConversation(kOwnAccount);
    // The id the database assigns goes back into the record, because conversation rows refer to
    // messages by it. A failed insert yields the default 0 and is caught below.
    r.id = db->QueryInt(
        "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,content,sendtime,serialid) "
        "values(0,?,?,?,?,?,?,?,?,?) returning id",
        0, {r.accountid, msgtype, from, group, to, r.totype, content, time, serial});
    EXPECT_GT(r.id, 0);
    return r;
  }
};

TEST_F(ConversationRowsTest, UnreadCountReadMarkAndLastMessageFollowEachMessage) {
  // The steps share one database and build on each other, so their order matters. For the first
  // friend, serial ids 5 and 8 with mark 0 give 5 and 8 unread; a late 6 changes nothing. A
  // message without a serial id leaves 8 in place, and with the chat open the mark moves up to 8,
  // leaving 0 unread. An own message with 9 moves the mark to 9, so a later 11 leaves 11 - 9 = 2.
  // A group message addressed to one member is refused, and the row checked there is the second
  // friend's, unchanged.
  const struct {
    const char* what;
    const char* open;
    const char* from;
    const char* to;
    const char* group;
    int64_t serial;
    const char* time;
    bool deleteShownFirst;
    int result;
    int64_t unread;
    int64_t maxreadsid;
    const char* crtime;
    bool showsThis;
  } steps[] = {
      {"first message, another chat open", kFriendB, kFriendA, kOwnAccount, "", 5, "10:00", false, 1, 5, 0, "10:00", true},
      {"a newer message", kFriendB, kFriendA, kOwnAccount, "", 8, "10:05", false, 1, 8, 0, "10:05", true},
      {"an older message arriving late", "", kFriendA, kOwnAccount, "", 6, "09:00", false, 1, 8, 0, "10:05", false},
      {"no serial id keeps serial and mark", "", kFriendA, kOwnAccount, "", 0, "10:06", false, 1, 8, 0, "10:06", true},
      {"no serial id, chat open", kFriendA, kFriendA, kOwnAccount, "", 0, "10:07", false, 1, 0, 8, "10:07", true},
      {"sent by the own account", "", kOwnAccount, kFriendA, "", 9, "10:08", false, 1, 0, 9, "10:08", true},
      {"older message after the newer was deleted", "", kFriendA, kOwnAccount, "", 11, "10:01", true, 1, 2, 9, "10:01",
       true},
      {"first message, chat open", kFriendB, kFriendB, kOwnAccount, "", 5, "10:00", false, 1, 0, 5, "10:00", true},
      {"first message sent by the own account", "", kOwnAccount, kFriendC, "", 7, "10:00", false, 1, 0, 7, "10:00",
       true},
      {"group message to one member", "", kFriendB, kOwnAccount, kGroup1, 9, "10:09", false, 0, 0, 5, "10:00", false},
      {"system notice", "", kSystemNoticeAccount, kOwnAccount, kSystemNoticeAccount, 0, "10:10", false, 1, 0, 0,
       "10:10", true},
  };
  for (const auto& s : steps) {
    const std::string time = std::string("2026-03-01 ") + s.time + ":00";
    TMsgRecord record = Stored(s.from, s.to, s.group, s.serial, time);
    // Once the shown message is deleted, an earlier one may take its place: 10:01 replaces 10:08.
    // The msgid column of vd_messagenew holds the id of a vd_message row, not that table's own
    // msgid, hence the comparison with id.
    if (s.deleteShownFirst) {
      db->Exec(TSqlStatement{"update vd_message set deleted=1 where id=(select msgid from vd_messagenew where account=?)",
                             {record.account}});
    }
    // Read before the record is applied, so that a step which must not change the shown message
    // has the former one to compare with.
    const std::string shown = Conversation(record.account, "msgid");
    EXPECT_EQ(Handler(s.open).UpsertConversation(record), s.result) << s.what;
    EXPECT_EQ(Conversation(record.account, "unread"), std::to_string(s.unread)) << s.what;
    EXPECT_EQ(Conversation(record.account, "maxreadsid"), std::to_string(s.maxreadsid)) << s.what;
    EXPECT_EQ(Conversation(record.account, "crtime"), std::string("2026-03-01 ") + s.crtime + ":00") << s.what;
    EXPECT_EQ(Conversation(record.account, "msgid"), s.showsThis ? std::to_string(record.id) : shown) << s.what;
  }
  // One row each for the three friends and the system notices; the refused group message created
  // none.
  EXPECT_EQ(Count("vd_messagenew"), 4);
}

TEST_F(ConversationRowsTest, GroupWhoseLastMessageIsANoticeIsFoundAgain) {
  int at = 0;
  // The notice carries serial id 0 and names the group only as its receiver, while the messages
  // below give it as their group too. Both forms must lead to the same conversation row.
  const auto notice = [&](const char* text, const char* time) {
    return Handler().InsertIncomingMsg(-1, kFriendA, "", 1, 1, kGroup1, 1, text, "", time, 0, 0, at);
  };
  ASSERT_GT(notice("A joined", "2026-03-01 10:00:00"), 0);
  const int message = Incoming(600, kFriendA, kGroup1, kGroup1, "hello", 3, 1, "2026-03-01 10:01:00");
  ASSERT_GT(message, 0);
  EXPECT_EQ(Conversation(kGroup1, "msgid"), std::to_string(message));
  EXPECT_EQ(Conversation(kGroup1, "unread"), "3");

  const int last = notice("B joined", "2026-03-01 10:02:00");
  ASSERT_GT(last, 0);
  EXPECT_EQ(Conversation(kGroup1, "msgid"), std::to_string(last));
  // The notice left serial id 3 in the row, so mark 3 brings unread to 0, and the next message
  // with serial id 5 gives 5 - 3 = 2.
  EXPECT_EQ(SetReadMark(*db, kGroup1, 3), 1);
  EXPECT_EQ(Conversation(kGroup1, "maxreadsid"), "3");
  EXPECT_EQ(Conversation(kGroup1, "unread"), "0");

  const int next = Incoming(601, kFriendB, kGroup1, kGroup1, "again", 5, 1, "2026-03-01 10:03:00");
  EXPECT_EQ(Conversation(kGroup1, "msgid"), std::to_string(next));
  EXPECT_EQ(Conversation(kGroup1, "unread"), "2");
  // A lookup that missed the row after a notice would show up here as a second conversation for
  // the group.
  EXPECT_EQ(Count("vd_messagenew"), 1);
}

TEST_F(ConversationRowsTest, RecallAppliesTheRowItNamesOnceAndOnlyAnExistingOne) {
  const TMsgRecord target = Stored(kFriendA, kOwnAccount, "", 4, "2026-03-01 10:00:00");
  db->Exec(TSqlStatement{"update vd_message set revokeflag=1 where id=?", {target.id}});
  // A record of type 9 holds in its content the row id of the message it recalls. Applying it
  // makes the conversation show that target row, not the recall's own row.
  const TMsgRecord named = Stored(kFriendA, kOwnAccount, "", 5, "2026-03-01 10:01:00", 9, std::to_string(target.id));
  EXPECT_EQ(Handler().UpsertConversation(named), 1);
  EXPECT_EQ(Conversation(kFriendA, "msgid"), std::to_string(target.id));
  EXPECT_EQ(Conversation(kFriendA, "revokeflag"), "1");

  TMsgRecord self = Stored(kFriendB, kOwnAccount, "", 1, "2026-03-01 10:02:00", 14);
  // The id is known only after the insert, so the content is set afterwards, in the record and in
  // the stored row alike; a lookup by that id then leads back to the same message.
  self.content = std::to_string(self.id);
  db->Exec(TSqlStatement{"update vd_message set content=? where id=?", {self.content, self.id}});
  // Points to an existing row that is itself a recall: following it further would run in a circle,
  // so only one step is allowed.
  const TMsgRecord chained =
      Stored(kFriendB, kOwnAccount, "", 2, "2026-03-01 10:03:00", 9, std::to_string(self.id));
  const struct {
    const char* what;
    TMsgRecord record;
  } refused[] = {
      {"missing row", Stored(kFriendB, kOwnAccount, "", 1, "2026-03-01 10:04:00", 9, "999")},
      {"not a row id", Stored(kFriendB, kOwnAccount, "", 1, "2026-03-01 10:04:00", 9, "abc")},
      {"names itself", self},
      {"names another recall", chained},
  };
  for (const auto& c : refused) EXPECT_EQ(Handler().UpsertConversation(c.record), 0) << c.what;
  EXPECT_EQ(Count("vd_messagenew"), 1) << "no row for B, none with an empty account";
}

TEST_F(ConversationRowsTest, RefreshAfterDeletionShowsTheNewestRemainingMessage) {
  const struct {
    const char* account;
    const char* from;
    const char* group;
    const char* to;
  } cases[] = {{kFriendA, kFriendA, "", kOwnAccount}, {kGroup1, kFriendB, kGroup1, kGroup1}};
  // Runs once for a one-to-one chat and once for a group, whose messages are found by different
  // columns.
  for (const auto& c : cases) {
    const int first = Incoming(0, c.from, c.group, c.to, "first", 1, 1, "2026-03-01 10:00:00");
    const int second = Incoming(0, c.from, c.group, c.to, "second", 2, 1, "2026-03-01 10:01:00");
    ASSERT_EQ(Conversation(c.account, "msgid"), std::to_string(second));
    // Marks the message directly in the table, so the conversation still shows the deleted one
    // until it is refreshed.
    db->Exec(TSqlStatement{"update vd_message set deleted=1 where id=?", {second}});
    EXPECT_EQ(Handler().RefreshConversation(c.account), 1);
    EXPECT_EQ(Conversation(c.account, "msgid"), std::to_string(first)) << c.account;
    EXPECT_EQ(Conversation(c.account, "content"), "first") << c.account;
    EXPECT_EQ(Conversation(c.account, "crtime"), "2026-03-01 10:00:00") << c.account;

    // With no message left, the refresh still succeeds and keeps the conversation row, but empties
    // its content and time.
    db->Exec(TSqlStatement{"update vd_message set deleted=1 where id=?", {first}});
    EXPECT_EQ(Handler().RefreshConversation(c.account), 1);
    EXPECT_EQ(Conversation(c.account, "content"), "") << c.account;
    EXPECT_EQ(Conversation(c.account, "crtime"), "") << c.account;
  }
}

TEST_F(ConversationRowsTest, ReadMarkOfAOneToOneChat) {
  Incoming(0, kFriendA, "", kOwnAccount, "x", 8);
  ASSERT_EQ(Conversation(kFriendA, "unread"), "8");
  // 2^40 does not fit in 32 bits, so a narrowed mark would not read back as 1099511627776. It also
  // lies far beyond serial id 8, and unread must stop at 0 instead of going negative.
  EXPECT_EQ(SetReadMark(*db, kFriendA, int64_t{1} << 40), 1);
  EXPECT_EQ(Conversation(kFriendA, "maxreadsid"), "1099511627776");
  EXPECT_EQ(Conversation(kFriendA, "unread"), "0");
}

TEST_F(ConversationRowsTest, CollectedStatementsKeepReadMarksTheirOwnWay) {
  // Each case starts from serial id 10 and mark 4. Without a serial id the row's 10 is kept and
  // the mark rises to it, so 0 are unread; UpsertConversation leaves the mark alone in that case
  // unless the chat is open. With serial id 12, mark 0 gives 12 - 0 = 12, and mark -1 takes the
  // row's 4 and gives 12 - 4 = 8.
  const struct {
    const char* what;
    int64_t serial;
    int64_t mark;
    const char* time;
    int64_t unread;
    int64_t maxreadsid;
  } updates[] = {
      {"no serial id: serial from the row, mark follows it", 0, -1, "11:00", 0, 10},
      {"mark 0 is kept", 12, 0, "11:00", 12, 0},
      {"mark -1 takes the row's", 12, -1, "11:00", 8, 4},
  };
  Incoming(0, kFriendA, "", kOwnAccount, "row", 10, 1, "2026-03-01 10:00:00");
  for (const auto& c : updates) {
    // Puts the row back before each case, so none depends on the one before, and sets its time
    // earlier than the 11:00 of the new messages.
    db->Exec(TSqlStatement{"update vd_messagenew set serialid=10,maxreadsid=4,crtime='2026-03-01 10:00:00'", {}});
    TMsgRecord r = Stored(kFriendA, kOwnAccount, "", c.serial, std::string("2026-03-01 ") + c.time + ":00");
    r.maxreadsid = c.mark;
    // Starts at neither 0 nor 1, so the check below also shows that the call set it.
    int isInsert = -1;
    // The call only builds the statement; the row changes when the test executes it.
    const TSqlStatement statement = Handler().BuildConversationSql(r, isInsert);
    EXPECT_EQ(isInsert, 0) << c.what;
    ASSERT_EQ(db->Exec(statement), 1) << c.what;
    EXPECT_EQ(Conversation(kFriendA, "unread"), std::to_string(c.unread)) << c.what;
    EXPECT_EQ(Conversation(kFriendA, "maxreadsid"), std::to_string(c.maxreadsid)) << c.what;
    EXPECT_EQ(Conversation(kFriendA, "msgid"), std::to_string(r.id)) << c.what;
  }

  int isInsert = -1;
  TSqlStatement insert = Handler().BuildConversationSql(Stored(kFriendB, kOwnAccount, "", 3, "2026-03-01 10:00:00"),
                                                        isInsert);
  EXPECT_EQ(isInsert, 1);
  ASSERT_EQ(db->Exec(insert), 1);
  EXPECT_EQ(Conversation(kFriendB, "unread"), "3");

  // An empty statement means there is nothing to execute. This path is stricter than
  // UpsertConversation, which returns 1 for a late older message and gives system notices a row.
  const struct {
    const char* what;
    TMsgRecord record;
  } nothing[] = {
      {"older than the row's undeleted message", Stored(kFriendA, kOwnAccount, "", 13, "2026-03-01 09:00:00")},
      {"system notice", Stored(kSystemNoticeAccount, kOwnAccount, kSystemNoticeAccount, 1, "2026-03-01 12:00:00")},
      {"group message to one member", Stored(kFriendA, kOwnAccount, kGroup1, 1, "2026-03-01 12:00:00")},
  };
  for (const auto& c : nothing) {
    EXPECT_TRUE(Handler().BuildConversationSql(c.record, isInsert).sql.empty()) << c.what;
  }
}

// Writers applying messages of the same new conversations at the same time:
// the first inserts each row, the others find it and update it.
TEST_F(ConversationRowsTest, ConcurrentWritersOfNewConversationsAllSucceed) {
  constexpr int kThreads = 4;
  constexpr int kConversations = 40;
  // The message rows are all written before the threads start, so the threads compete only over
  // the conversation rows. Each thread has its own message, with its own serial id, for each of
  // the 40 conversations.
  std::vector<std::vector<TMsgRecord>> records(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (int c = 0; c < kConversations; ++c) {
      records[t].push_back(
          Stored(std::to_string(40000 + c) + "@vorda.test", kOwnAccount, "", t + 1, "2026-03-01 10:00:00"));
    }
  }
  std::mutex gateMutex;
  std::condition_variable gate;
  int ready = 0;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      TMsgHandler handler = Handler();
      {
        std::unique_lock<std::mutex> lock(gateMutex);
        ++ready;
        gate.notify_all();
        // Holds each thread until the last one has arrived, so that they reach the first new
        // conversation together and really race to insert it.
        gate.wait(lock, [&] { return ready == kThreads; });
      }
      for (const TMsgRecord& r : records[t]) {
        if (handler.UpsertConversation(r) != 1) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // 160 records leave 40 rows: a writer that lost the race must neither fail nor add a second row.
  EXPECT_EQ(Count("vd_messagenew"), kConversations);
}

}  // namespace
