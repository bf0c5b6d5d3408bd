/*
 * Tests how messages get into the vd_message table and how the row of their conversation follows
 * them. Plain tests cover the helpers for types, accounts, file names and JSON; the MsgStoreTest
 * cases work on the fixture's database, mostly through a message handler, and read rows back with
 * Message, Conversation and Count. A message is first inserted as received or outgoing, and an
 * outgoing one is then completed by SetSendDone or SetSendFailed. The row id returned by the
 * insert links these steps, so several tests check that it names the very row written, even with
 * other writers at work.
 */
#include "logic/msg_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "logic/msg_handler.h"
#include "support/msg_store_fixture.h"
#include "support/statement_gap_writer.h"
#include "support/transaction_log.h"

namespace {

constexpr char kFriendA[] = "20001@vorda.test";
constexpr char kFriendB[] = "20002@vorda.test";
constexpr char kGroup1[] = "30001@group.vorda.test";
constexpr char kGroup2[] = "30002@group.vorda.test";
// 2^40 is 1099511627776, whose low 32 bits are all zero: an id cut to 32 bits anywhere on its way
// would come back as 0 and fail the comparison.
constexpr int64_t kBig = int64_t{1} << 40;

// The two directions are not mirror images. A type outside the table is written as "unknow", yet
// looking up "unknow" gives -1 and not an index, so a name that came from an unknown type can't be
// turned back into a type. The lookup also minds case: "msg" is 0, "Msg" is -1.
TEST(MsgTypes, LookupCoversTheFirstNineteenNamesExactly) {
  const struct {
    const char* name;
    int index;
  } lookups[] = {{"msg", 0}, {"revoke", 9}, {"voicecall", 18}, {"unknow", -1}, {"Msg", -1}, {"", -1}};
  for (const auto& c : lookups) EXPECT_EQ(FindMsgType(c.name), c.index) << c.name;

  const struct {
    int type;
    const char* wire;
  } wires[] = {{0, "msg"}, {14, "vdrevoke"}, {18, "voicecall"}, {19, "unknow"}, {-1, "unknow"}, {100, "unknow"}};
  for (const auto& c : wires) EXPECT_STREQ(MsgTypeWireName(c.type), c.wire) << c.type;
}

TEST(MsgIdentity, AccountsFileNamesAndConversations) {
  EXPECT_TRUE(IsGroupAccount(kGroup1));
  EXPECT_FALSE(IsGroupAccount("30001@groupvorda.test")) << "the dot belongs to the test";

  const struct {
    const char* path;
    const char* name;
  } files[] = {{"C:\\a\\b.png", "b.png"}, {"/tmp/x/c d.txt", "c d.txt"}, {"a/b\\c", "c"}, {"plain", "plain"},
               {"dir/", ""}};
  // Both kinds of slash separate, and the last one of either kind decides: "a/b\c" gives "c". A
  // path that ends in a separator has an empty file name.
  for (const auto& c : files) EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;

  // An account counts as found only where it stands whole. In "21@d,1@d" the first place where
  // "1@d" occurs is inside "21@d" and doesn't count, so the search has to go on to the second. An
  // empty account is never found, although an empty string is a substring of any text.
  const struct {
    const char* text;
    const char* account;
    bool found;
  } accounts[] = {
      {"1@d", "1@d", true},          {"[\"1@d\",\"2@d\"]", "1@d", true}, {"21@d", "1@d", false},
      {"1@de", "1@d", false},        {"1@d.x", "1@d", false},           {"21@d,1@d", "1@d", true},
      {"{\"to\":\"1@d\"}", "1@d", true}, {"anything", "", false},
  };
  for (const auto& c : accounts) EXPECT_EQ(ContainsAccount(c.text, c.account), c.found) << c.text << " / " << c.account;

  // One record is taken through three conversations. For a received one-to-one message the
  // conversation is the sender, and accountid is the number before the "@": 20001.
  TMsgRecord r;
  r.fromuser = kFriendA;
  r.touser = kOwnAccount;
  r.DeriveConversation(kOwnAccount);
  EXPECT_EQ(r.account, kFriendA);
  EXPECT_EQ(r.accountid, 20001);
  EXPECT_EQ(r.totype, 0);
  // With a group set, the group becomes the conversation even though fromuser still names the
  // friend, and totype turns to 1.
  r.fromgroup = r.touser = kGroup1;
  r.DeriveConversation(kOwnAccount);
  EXPECT_EQ(r.account, kGroup1);
  EXPECT_EQ(r.totype, 1);
  r.fromuser = "1099511627776@vorda.test";
  // The record is reused, so the group left from the step before has to be cleared for the sender
  // to be the conversation again.
  r.fromgroup = "";
  r.touser = kOwnAccount;
  r.DeriveConversation(kOwnAccount);
  EXPECT_EQ(r.accountid, kBig);
}

using MsgStoreTest = MsgStoreFixture;

// A positive msgid is unique across one-to-one chats taken together, but separately within each
// group; 0 and -1 mark messages without a usable server id and may repeat. The cases build on each
// other, so their order matters: 500 with B is refused because 500 with A is already stored, while
// the same number is still free in both groups.
TEST_F(MsgStoreTest, DuplicatesFollowThePositiveMsgidAndTheConversationKind) {
  const struct {
    const char* what;
    int64_t msgid;
    const char* from;
    const char* group;
    const char* to;
    bool stored;
  } cases[] = {
      {"msgid 0", 0, kFriendA, "", kOwnAccount, true},
      {"msgid 0 again", 0, kFriendA, "", kOwnAccount, true},
      {"msgid -1", -1, kFriendA, "", kOwnAccount, true},
      {"msgid -1 again", -1, kFriendA, "", kOwnAccount, true},
      {"500 with A", 500, kFriendA, "", kOwnAccount, true},
      {"500 with B: any one-to-one chat holds it", 500, kFriendB, "", kOwnAccount, false},
      {"500 in group 1", 500, kFriendA, kGroup1, kGroup1, true},
      {"500 in group 2", 500, kFriendA, kGroup2, kGroup2, true},
      {"500 in group 2 again", 500, kFriendB, kGroup2, kGroup2, false},
      {"2^40 with A", kBig, kFriendA, "", kOwnAccount, true},
      {"2^40 with B", kBig, kFriendB, "", kOwnAccount, false},
      {"2^40 + 2^32 is another id", kBig + (int64_t{1} << 32), kFriendB, "", kOwnAccount, true},
  };
  // Counts the rows expected so far, so that a refused message is also shown to have left no row
  // behind.
  int rows = 0;
  for (const auto& c : cases) {
    const int id = Incoming(c.msgid, c.from, c.group, c.to, c.what);
    if (c.stored) {
      ++rows;
      ASSERT_GT(id, 0) << c.what;
      EXPECT_EQ(Message(id, "content"), c.what);
      EXPECT_EQ(Message(id, "msgid"), std::to_string(c.msgid)) << c.what;
    } else {
      // A duplicate is reported as id 0, which no stored row has. The last case must not end here:
      // 2^40 and 2^40 + 2^32 are equal in their low 32 bits, so a narrowed comparison would take
      // them for the same message.
      EXPECT_EQ(id, 0) << c.what;
    }
    EXPECT_EQ(Count("vd_message"), rows) << c.what;
  }
}

// Sending from any device implies that the user has seen the conversation, so an own message sets
// seeflag on the earlier messages of that conversation and on no other. The device decides only
// localsend.
TEST_F(MsgStoreTest, OwnMessagesFromThisAndOtherDevicesMarkTheConversationSeen) {
  const int fromA = Incoming(0, kFriendA, "", kOwnAccount, "from A");
  const int fromB = Incoming(0, kFriendB, "", kOwnAccount, "from B");
  const struct {
    const char* what;
    int device;
    const char* localsend;
  } cases[] = {{"this device", kOwnDevice, "1"}, {"another device", kOwnDevice + 1, "0"}};
  for (const auto& c : cases) {
    // Clears the flags the previous case has set; without this the second case would pass even if
    // it marked nothing.
    db->Exec("update vd_message set seeflag=0");
    const int id = Incoming(0, kOwnAccount, "", kFriendA, c.what, 0, c.device);
    ASSERT_GT(id, 0) << c.what;
    EXPECT_EQ(Message(id, "sendflag"), "1") << c.what;
    EXPECT_EQ(Message(id, "localsend"), c.localsend) << c.what;
    EXPECT_EQ(Message(fromA, "seeflag"), "1") << c.what;
    EXPECT_EQ(Message(fromB, "seeflag"), "0") << c.what << ": another conversation";
    EXPECT_EQ(Conversation(kFriendA, "msgid"), std::to_string(id));
  }
  // The friend's message carries the own device number on purpose: sendflag and localsend must
  // both stay 0, because the sender is someone else.
  const int received = Incoming(0, kFriendA, "", kOwnAccount, "reply", 0, kOwnDevice);
  EXPECT_EQ(Message(received, "sendflag"), "0");
  EXPECT_EQ(Message(received, "localsend"), "0");
}

TEST_F(MsgStoreTest, GroupNoticeWithoutFromgroupGetsItsRowAndConversation) {
  // Starts at a value the insert should not leave, so the 0 found at the end proves that the out
  // parameter was written.
  int atflag = -1;
  // The empty third argument is fromgroup; the group appears only as the recipient, and the
  // conversation has to be found from there. The msgid of -1 keeps the notice out of the duplicate
  // check.
  const int id = Handler().InsertIncomingMsg(-1, kFriendA, "", 1, 1, kGroup1, 1, "A joined", "", "2026-03-01 10:00:01",
                                             0, 0, atflag);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Message(id, "content"), "A joined");
  EXPECT_EQ(Message(id, "totype"), "1");
  EXPECT_EQ(Conversation(kGroup1, "msgid"), std::to_string(id));
  EXPECT_EQ(atflag, 0);
}

TEST_F(MsgStoreTest, TextsAndLargeIdsAreStoredExactly) {
  const std::string from = "1099511627776@vorda.test";
  // Quotes, a closing bracket and an SQL comment mark would break a statement that had the text
  // pasted in; they come back unchanged only if the text travels as a bound value.
  const std::string content = "it's \"quoted\" \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x99\x82 ');--";
  const std::string remark = "{\"k\":\"'\",\"n\":\"\xC3\xA9\"}";
  const std::string time = "2026-03-01 10:00:00";
  int atflag = 0;
  const int in = Handler().InsertIncomingMsg(kBig, from, "", 1, 2, kOwnAccount, 0, content, remark, time, 2,
                                             kBig + 1, atflag);
  ASSERT_GT(in, 0);
  EXPECT_EQ(atflag, 2);
  EXPECT_EQ(Message(in, "msgid"), "1099511627776");
  EXPECT_EQ(Message(in, "accountid"), "1099511627776");
  EXPECT_EQ(Message(in, "serialid"), "1099511627777");
  EXPECT_EQ(Message(in, "content"), content);
  EXPECT_EQ(Message(in, "remark"), remark);
  EXPECT_EQ(Conversation(from, "accountid"), "1099511627776");
  EXPECT_EQ(Conversation(from, "serialid"), "1099511627777");
  EXPECT_EQ(Conversation(from, "content"), content);

  TMsgRecord loaded;
  // Reads the row back as a record. The conversation's account and number must come out as they
  // were stored, and serialid must keep its full 64 bits.
  ASSERT_TRUE(LoadMessageRecord(*db, kOwnAccount, in, loaded));
  EXPECT_EQ(loaded.id, in);
  EXPECT_EQ(loaded.account, from);
  EXPECT_EQ(loaded.accountid, kBig);
  EXPECT_EQ(loaded.serialid, kBig + 1);
  EXPECT_EQ(loaded.content, content);
  EXPECT_EQ(loaded.remark, remark);
  EXPECT_EQ(loaded.atflag, 2);
  EXPECT_EQ(loaded.msgid, 0) << "the loader leaves the server id alone";
  EXPECT_EQ(loaded.maxreadsid, -1);
  TMsgRecord untouched;
  untouched.content = "kept";
  // No row has this id. The loader then returns false and must leave the caller's record as it
  // was, so content set beforehand survives.
  EXPECT_FALSE(LoadMessageRecord(*db, kOwnAccount, in + 100, untouched));
  EXPECT_EQ(untouched.content, "kept");

  // The backslashes, the quote, the space and the non-ASCII bytes must all survive storage, or the
  // file could no longer be found by its stored path.
  const std::string path = "C:\\\xE5\xAE\x83's\\a b.png";
  const int out = Handler().InsertOutgoingMsg(2, from, content, path, remark, 1);
  ASSERT_GT(out, 0);
  EXPECT_EQ(Message(out, "localpath"), path);
  EXPECT_EQ(Message(out, "content"), content);
  EXPECT_EQ(Message(out, "remark"), remark);
  EXPECT_EQ(Message(out, "accountid"), "1099511627776");
  EXPECT_EQ(ExtractFileName(Message(out, "localpath")), "a b.png");
}

TEST_F(MsgStoreTest, OutgoingRowIsSendingSeenAndMarksItsConversationSeen) {
  const int earlier = Incoming(0, kFriendA, "", kOwnAccount, "hello");
  const int groupEarlier = Incoming(0, kFriendB, kGroup1, kGroup1, "hi all");
  // Friend B also writes in group 1, so this one-to-one message shows that marking the group seen
  // goes by conversation and not by sender.
  const int other = Incoming(0, kFriendB, "", kOwnAccount, "elsewhere");
  const struct {
    const char* to;
    int earlierRow;
  } cases[] = {{kFriendA, earlier}, {kGroup1, groupEarlier}};
  for (const auto& c : cases) {
    const int id = Handler().InsertOutgoingMsg(0, c.to, "sent", "", "", 1);
    ASSERT_GT(id, 0) << c.to;
    EXPECT_EQ(Message(id, "msgid"), "0");
    EXPECT_EQ(Message(id, "fromuser"), kOwnAccount);
    // An outgoing group message names the group as fromgroup as well as touser; a one-to-one
    // message leaves fromgroup empty.
    EXPECT_EQ(Message(id, "fromgroup"), IsGroupAccount(c.to) ? c.to : "");
    EXPECT_EQ(Message(id, "fromver"), std::to_string(kOwnVersion));
    EXPECT_EQ(Message(id, "device"), std::to_string(kOwnDevice));
    // The four digits read in order: sendflag 1 (own message), sendstate 2 (still sending),
    // localsend 1 (this device), seeflag 1. SetSendDone later moves sendstate to 1 and
    // SetSendFailed moves it to 0.
    EXPECT_EQ(Message(id, "sendflag") + Message(id, "sendstate") + Message(id, "localsend") + Message(id, "seeflag"),
              "1211");
    EXPECT_EQ(Message(id, "fwflag"), "1");
    EXPECT_EQ(Message(c.earlierRow, "seeflag"), "1") << c.to;
    EXPECT_EQ(Conversation(c.to, "msgid"), std::to_string(id));
    EXPECT_EQ(Conversation(c.to, "sendstate"), "2");
  }
  EXPECT_EQ(Message(other, "seeflag"), "0");
}

// A writer on another connection that tries to add a row of the same
// conversation, time and sender flag right after the insert finds the
// message's writes under way (it would have to wait for their commit): the
// id handed back is the inserted row's, and nothing comes between the row
// and its conversation row.
TEST_F(MsgStoreTest, NoOtherWriterComesBetweenANewRowAndItsConversationRow) {
  // Copies the newest row with everything but the content, so a lookup of the new id by
  // conversation, time or sender flag would hit the intruder, which has the higher id.
  const char kCopyNewest[] =
      "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,content,sendflag,sendtime) "
      "select msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,'intruder',sendflag,sendtime "
      "from vd_message order by id desc limit 1";
  const struct {
    const char* what;
    std::function<int(TMsgHandler&)> insert;
  } cases[] = {
      {"one-to-one", [](TMsgHandler& h) { int at; return h.InsertIncomingMsg(7, kFriendA, "", 1, 2, kOwnAccount, 0,
                                                                           "one-to-one", "", "2026-03-01 10:00:00",
                                                                           0, 1, at); }},
      {"group", [](TMsgHandler& h) { int at; return h.InsertIncomingMsg(8, kFriendA, kGroup1, 1, 2, kGroup1, 0,
                                                                      "group", "", "2026-03-01 10:00:00", 0, 1,
                                                                      at); }},
      {"outgoing", [](TMsgHandler& h) { return h.InsertOutgoingMsg(0, kFriendB, "outgoing", "", "", 0); }},
  };
  for (const auto& c : cases) {
    TMsgHandler handler = Handler();
    // A fresh writer for each case tries its copy right after the statement that begins with this
    // text. It lives until the end of the loop body, and so is in place throughout the insert.
    StatementGapWriter intruder(*db, "insert into vd_message(", StatementGapWriter::kAfter, kCopyNewest, 0);
    const int id = c.insert(handler);
    EXPECT_FALSE(intruder.Wrote()) << c.what;
    ASSERT_GT(id, 0) << c.what;
    EXPECT_EQ(Message(id, "content"), c.what);
    EXPECT_EQ(Count("vd_message", "content='intruder'"), 0) << c.what;
  }
}

// Even threads store received messages and odd ones outgoing messages, each with a peer of its
// own. The received rows share one time and msgid 0, so neither can tell them apart; only the
// unique content, such as "t2-17", shows whether the returned id belongs to the row its thread
// wrote.
TEST_F(MsgStoreTest, ConcurrentWritersEachGetTheRowTheyWrote) {
  constexpr int kInserters = 4;
  constexpr int kPerThread = 50;
  const std::string time = "2026-03-01 10:00:00";
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kInserters; ++t) {
    threads.emplace_back([&, t] {
      TMsgHandler handler = Handler();
      const std::string peer = std::to_string(20000 + t) + "@vorda.test";
      for (int i = 0; i < kPerThread; ++i) {
        const std::string content = "t" + std::to_string(t) + "-" + std::to_string(i);
        int id = 0;
        if (t % 2 == 0) {
          int at = 0;
          id = handler.InsertIncomingMsg(0, peer, "", 1, 2, kOwnAccount, 0, content, "", time, 0, i + 1, at);
        } else {
          id = handler.InsertOutgoingMsg(0, peer, content, "", "", 0);
        }
        // Failures are only counted here, in an atomic shared by the threads, and judged once
        // after the join.
        if (id <= 0 || Message(id, "content") != content) ++mismatches;
      }
    });
  }
  // Own-account rows of thread 0's conversation and time, written outside the
  // message insert lock while the inserters run.
  threads.emplace_back([&] {
    for (int i = 0; i < kPerThread; ++i) {
      db->Exec(TSqlStatement{"insert into vd_message(msgid,accountid,fromuser,touser,totype,content,sendflag,sendtime) "
                             "values(0,20000,?,?,0,'foreign',1,?)",
                             {kOwnAccount, "20000@vorda.test", time}});
    }
  });
  // The counts below are final only after every writer has finished: 4 * 50 = 200 messages from
  // the inserters and 50 foreign rows.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(Count("vd_message", "content<>'foreign'"), kInserters * kPerThread);
  EXPECT_EQ(Count("vd_message", "content='foreign'"), kPerThread);
}

// An empty content or remark means "keep what is stored", not "clear it". The case with only a
// content therefore replaces "draft" but leaves the remark at "{}", and the conversation row has
// to show the same result as the message row.
TEST_F(MsgStoreTest, SetSendDoneWritesMsgidTimeStateSerialAndTheGivenTexts) {
  const struct {
    const char* content;
    const char* remark;
  } cases[] = {{"new 'content'", "{\"r\":\"it's\"}"}, {"", "{\"r\":2}"}, {"only content", ""}, {"", ""}};
  for (const auto& c : cases) {
    const int id = Handler().InsertOutgoingMsg(0, kFriendA, "draft", "", "{}", 0);
    ASSERT_GT(id, 0);
    // The server id arrives as text and the serial id as a number; kBig + 5 is the 1099511627781
    // expected below.
    ASSERT_EQ(Handler().SetSendDone(id, "1099511627776", kBig + 5, "2026-03-02 11:00:00", c.content, c.remark), 1);
    const std::string content = *c.content ? c.content : "draft";
    const std::string remark = *c.remark ? c.remark : "{}";
    const std::string label = std::string(c.content) + "|" + c.remark;
    EXPECT_EQ(Message(id, "msgid"), "1099511627776") << label;
    EXPECT_EQ(Message(id, "sendtime"), "2026-03-02 11:00:00") << label;
    EXPECT_EQ(Message(id, "sendstate"), "1") << label;
    EXPECT_EQ(Message(id, "serialid"), "1099511627781") << label;
    EXPECT_EQ(Message(id, "content"), content) << label;
    EXPECT_EQ(Message(id, "remark"), remark) << label;
    EXPECT_EQ(Conversation(kFriendA, "crtime"), "2026-03-02 11:00:00") << label;
    EXPECT_EQ(Conversation(kFriendA, "sendstate"), "1") << label;
    EXPECT_EQ(Conversation(kFriendA, "serialid"), "1099511627781") << label;
    EXPECT_EQ(Conversation(kFriendA, "content"), content) << label;
    EXPECT_EQ(Conversation(kFriendA, "remark"), remark) << label;
  }

  // An empty, or not decimal, msgid and an empty time write nothing.
  const int pending = Handler().InsertOutgoingMsg(0, kFriendA, "draft", "", "", 0);
  // Each refusal has to leave the whole row alone, state and content included. The twenty nines
  // are decimal but exceed the largest 64-bit integer, 9223372036854775807, so they must be
  // refused and not clamped or wrapped.
  const struct {
    const char* msgid;
    const char* time;
  } refused[] = {{"", "2026-03-02 11:00:00"}, {"12a", "2026-03-02 11:00:00"}, {"0 or 1=1", "2026-03-02 11:00:00"},
                 {"-", "2026-03-02 11:00:00"}, {"99999999999999999999", "2026-03-02 11:00:00"}, {"12", ""}};
  for (const auto& r : refused) {
    EXPECT_EQ(Handler().SetSendDone(pending, r.msgid, 1, r.time, "x", "y"), 0) << r.msgid << "|" << r.time;
    EXPECT_EQ(Message(pending, "sendstate"), "2") << r.msgid;
    EXPECT_EQ(Message(pending, "content"), "draft") << r.msgid;
  }
  // "0" is a valid number and is accepted, unlike the empty string. It completes the same row that
  // the refusals above left in the sending state.
  EXPECT_EQ(Handler().SetSendDone(pending, "0", 0, "2026-03-02 11:00:01", "", ""), 1) << "completed without the server";
  EXPECT_EQ(Message(pending, "msgid"), "0");
  EXPECT_EQ(Message(pending, "sendstate"), "1");

  // The conversation row follows only its own last message.
  const int first = Handler().InsertOutgoingMsg(0, kFriendB, "first", "", "", 0);
  const int last = Handler().InsertOutgoingMsg(0, kFriendB, "last", "", "", 0);
  ASSERT_EQ(Handler().SetSendDone(first, "42", 3, "2026-03-02 12:00:00", "first done", ""), 1);
  EXPECT_EQ(Message(first, "content"), "first done");
  EXPECT_EQ(Conversation(kFriendB, "msgid"), std::to_string(last));
  EXPECT_EQ(Conversation(kFriendB, "content"), "last");
  EXPECT_EQ(Conversation(kFriendB, "sendstate"), "2");
}

TEST_F(MsgStoreTest, SetSendFailedMarksRowAndConversation) {
  const int id = Handler().InsertOutgoingMsg(0, kFriendA, "x", "", "", 0);
  EXPECT_EQ(Handler().SetSendFailed(id), 1);
  EXPECT_EQ(Message(id, "sendstate"), "0");
  EXPECT_EQ(Conversation(kFriendA, "sendstate"), "0");
}

// The writes of one message (its row, its conversation row, its seen flags)
// commit as one transaction, so a process killed between them never leaves a
// conversation row that disagrees with its newest message.
TEST_F(MsgStoreTest, EachMessageWriteCommitsItsRowAndItsConversationRowTogether) {
  const struct {
    const char* what;
    // Runs before the log is opened and supplies the row that write completes; it returns 0 where
    // write inserts a row itself and ignores the argument.
    std::function<int()> prepare;  // a row id for write
    std::function<int(int)> write;
  } cases[] = {
      {"a message sent now", [] { return 0; },
       [&](int) { return Handler().InsertOutgoingMsg(0, kFriendA, "new", "", "", 0); }},
      {"a received message", [] { return 0; }, [&](int) { return Incoming(7, kFriendB, "", kOwnAccount, "hello"); }},
      {"an own message from another device", [] { return 0; },
       [&](int) { return Incoming(8, kOwnAccount, "", kFriendB, "mine", 0, 1); }},
      {"an accepted send", [&] { return Handler().InsertOutgoingMsg(0, kGroup1, "draft", "", "", 0); },
       [&](int id) { return Handler().SetSendDone(id, "9", 1, "2026-03-02 11:00:00", "done", ""); }},
      {"a failed send", [&] { return Handler().InsertOutgoingMsg(0, kGroup2, "draft", "", "", 0); },
       [&](int id) { return Handler().SetSendFailed(id); }},
  };
  for (const auto& c : cases) {
    const int id = c.prepare();
    // Opened after prepare, so that the insert of the draft isn't counted among the transactions
    // of the write under test.
    TransactionLog log(*db);
    EXPECT_GT(c.write(id), 0) << c.what;
    const auto transactions = log.Transactions();
    ASSERT_EQ(transactions.size(), 1u) << c.what;
    // A lower bound, because seen flags of earlier messages can add further changes to the same
    // transaction.
    EXPECT_GE(transactions[0].size(), 2u) << c.what << ": the row and its conversation row";
  }
}

TEST_F(MsgStoreTest, SeeFlagUpdatesFollowTheConversationAndLimit) {
  const int a1 = Incoming(0, kFriendA, "", kOwnAccount, "a1");
  const int a2 = Incoming(0, kFriendA, "", kOwnAccount, "a2");
  const int g1 = Incoming(0, kFriendB, kGroup1, kGroup1, "g1");
  const int g2 = Incoming(0, kFriendB, kGroup1, kGroup1, "g2");
  const int b1 = Incoming(0, kFriendB, "", kOwnAccount, "b1");
  // The last argument limits the update: with a1 only the first message turns seen and a2 stays
  // unseen, while 0 below takes in the whole conversation. Both calls return 1, although the group
  // has two rows to mark, so the result means success and is not a row count.
  EXPECT_EQ(ExecSeeFlagUpdate(*db, kFriendA, "id", a1), 1);
  EXPECT_EQ(ExecSeeFlagUpdate(*db, kGroup1, "id", 0), 1);
  // The digits stand for a1, a2, g1, g2 and b1. The last is 0 because friend B's own chat is not
  // the group B wrote in.
  EXPECT_EQ(Message(a1, "seeflag") + Message(a2, "seeflag") + Message(g1, "seeflag") + Message(g2, "seeflag") +
                Message(b1, "seeflag"),
            "10110");
  // The column name becomes part of the statement and cannot be bound like a value, so a text that
  // is no plain name is refused and nothing is updated.
  EXPECT_EQ(ExecSeeFlagUpdate(*db, kFriendB, "id) or (1", 0), 0) << "only a column name is taken";
  EXPECT_EQ(Message(b1, "seeflag"), "0");
}

// Member order and spacing are part of the expected text, so reordering members fails here even
// though the JSON would mean the same. accountid is not passed in but derived from the
// conversation: 20001 from the friend here, 30001 from the group below. Quotes and line breaks are
// escaped, while UTF-8 bytes stay raw.
TEST_F(MsgStoreTest, MessageJsonMatchesItsGoldenText) {
  const std::string json = Handler().BuildMessageJson(
      12, kBig, 0, kFriendA, "", 2, 1, kOwnAccount, 0, "he said \"hi\"\n\xE4\xBD\xA0", "{\"a\":1}", 0, 1,
      "2026-03-01 10:00:00", 0, kBig + 1);
  EXPECT_EQ(json,
            "{\"id\": 12,\"accountid\": 20001,\"msgid\": 1099511627776,\"msgtype\": 0,"
            "\"fromuser\": \"20001@vorda.test\",\"fromgroup\": \"\",\"fromver\": 2,\"device\": 1,"
            "\"touser\": \"10001@vorda.test\",\"totype\": 0,\"content\": \"he said \\\"hi\\\"\\n\xE4\xBD\xA0\","
            "\"remark\": \"{\\\"a\\\":1}\",\"sendflag\": 0,\"atflag\": 1,\"sendtime\": \"2026-03-01 10:00:00\","
            "\"revokeflag\": 0,\"serialid\": 1099511627777}");
  const std::string group = Handler().BuildMessageJson(1, -1, 6, kFriendA, kGroup1, 1, 1, kGroup1, 1, "", "", 0, 0,
                                                       "", 0, 0);
  EXPECT_NE(group.find("\"accountid\": 30001,\"msgid\": -1,"), std::string::npos) << group;
}

// SetJsonMember has two output forms. Text that is no object is dropped for a new one-member
// object with a space after the colon and no line break; an object is rewritten compactly, with
// members in byte order ("Z" before "a") and a final line break. StripMentions returns text that
// is no object unchanged; in an object it removes atUsers and sets atAll to false, adding it where
// it was absent.
TEST(MsgJsonEdits, SetJsonMemberAndStripMentionsWriteCompactBytes) {
  const struct {
    const char* what;
    std::string out;
    std::string expected;
  } cases[] = {
      {"empty text", SetJsonMember("", "Revoker", "a"), "{\"Revoker\": \"a\"}"},
      {"array", SetJsonMember("[1,2]", "k", "v"), "{\"k\": \"v\"}"},
      {"not JSON", SetJsonMember("x", "k", "\"q\""), "{\"k\": \"\\\"q\\\"\"}"},
      {"object, members in byte order, raw UTF-8",
       SetJsonMember("{\"b\": 1, \"a\": \"\xE4\xBD\xA0\", \"Z\": [1, {\"y\": null}]}", "c", "\xC3\xA9"),
       "{\"Z\":[1,{\"y\":null}],\"a\":\"\xE4\xBD\xA0\",\"b\":1,\"c\":\"\xC3\xA9\"}\n"},
      {"comments are not written", SetJsonMember("{/* c */\"a\": 1 // d\n}", "b", "x"), "{\"a\":1,\"b\":\"x\"}\n"},
      {"replaces a member and keeps 64-bit numbers", SetJsonMember("{\"k\":1,\"id\":1099511627776}", "k", ""),
       "{\"id\":1099511627776,\"k\":\"\"}\n"},
      {"strip: empty", StripMentions(""), ""},
      {"strip: not an object", StripMentions("[\"atUsers\"]"), "[\"atUsers\"]"},
      {"strip: not JSON", StripMentions("{atUsers"), "{atUsers"},
      {"strip: mentions", StripMentions("{\"text\":\"\xE4\xBD\xA0\",\"atUsers\":[\"1@d\"],\"atAll\":true}"),
       "{\"atAll\":false,\"text\":\"\xE4\xBD\xA0\"}\n"},
      {"strip: none to strip", StripMentions("{}"), "{\"atAll\":false}\n"},
  };
  // Compares bytes rather than parsed values, so a changed space or a lost final line break fails
  // too.
  for (const auto& c : cases) EXPECT_EQ(c.out, c.expected) << c.what;
}

// Both readers must cope with any content: a missing status and text that is no JSON read as 0,
// and true reads as 1. A flash share is an object whose type is 9; the array "[9]" and empty text
// are none.
TEST(MsgJsonEdits, StatusAndFlashShareReadIntMembers) {
  EXPECT_EQ(GetJsonStatus("{\"status\":2}"), 2);
  EXPECT_EQ(GetJsonStatus("{\"status\":true}"), 1);
  EXPECT_EQ(GetJsonStatus("{}"), 0);
  EXPECT_EQ(GetJsonStatus("status 2"), 0);
  EXPECT_TRUE(IsFlashShareContent("{\"type\":9,\"id\":1}"));
  EXPECT_FALSE(IsFlashShareContent("{\"type\":8}"));
  EXPECT_FALSE(IsFlashShareContent("[9]"));
  EXPECT_FALSE(IsFlashShareContent(""));
}

}  // namespace
