// History storage: canned history replies stored into a fresh account
// database; the test looks at the rows of vd_message and vd_messagenew, the
// marks of the companion database and the events raised.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api_codes.h"
#include "db/db_manager.h"
#include "history_service.h"
#include "logic/contact_cache.h"
#include "logic/msg_handler.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"
#include "support/one_pass_cases.h"
#include "support/temp_dir.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr int kOwnDevice = 3;
constexpr char kAnna[] = "20001@vorda.test";
constexpr char kBert[] = "20002@vorda.test";
constexpr char kGroupA[] = "30001@group.vorda.test";
constexpr char kGroupB[] = "30002@group.vorda.test";

// A text message of the service's store.
TPeerHistoryMessage Message(int64_t id, const std::string& from, const std::string& to,
                            const std::string& type = "msg", const std::string& content = "hello",
                            const std::string& remark = "", int64_t serial = 0) {
  TPeerHistoryMessage m;
  m.id = id;
  m.fromuser = from;
  m.touser = to;
  m.fromgroup = to.find("group.") != std::string::npos ? to : "";
  m.msgtype = type;
  m.content = content;
  m.remark = remark;
  m.serialid = serial;
  return m;
}

// A history reply of code 1 with the messages, "maxid" their highest id
// unless given, "finish" 1.
std::string Reply(const std::vector<TPeerHistoryMessage>& messages, const std::string& readid = "",
                  int64_t maxid = -1) {
  Json::Value value;
  value["code"] = 1;
  Json::Value& result = value["result"];
  int64_t highest = 0;
  for (const TPeerHistoryMessage& m : messages) {
    result["array"].append(TPeerHistoryService::MessageJson(m));
    highest = std::max(highest, m.id);
  }
  result["maxid"] = static_cast<Json::Int64>(maxid < 0 ? highest : maxid);
  result["count"] = static_cast<int>(messages.size());
  result["finish"] = 1;
  result["readid"] = readid;
  return Json::FastWriter().write(value);
}

class HistoryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_shared<TDBManager>();
    info = std::make_shared<InfoDBManager>();
    ASSERT_EQ(db->Open(dir.File("VordaChat.db")), 1);
    ASSERT_EQ(info->Open(dir.File("VordaChat_info.db")), 1);
  }

  TMsgSession Session() {
    TMsgSession session;
    session.db = db;
    session.infoDb = info;
    session.account = kOwn;
    session.deviceType = kOwnDevice;
    session.blackList = blackList;
    session.contacts = &contacts;
    return session;
  }
  // Stores a reply as a request for `account` ("": every one-to-one
  // conversation) stores it; returns OnHistoryResult's result.
  bool Store(const std::string& account, const std::string& reply, int seen = 0, int* finish = nullptr) {
    TMsgSyncManager history(tasks, Session());
    TAPIPacket packet;
    packet.param1 = account;
    int ignored = -1;
    return history.OnHistoryResult(packet, reply, seen, finish ? *finish : ignored);
  }
  // Stores the reply and announces what it touched, as a login download does.
  void StoreAndAnnounce(const std::string& account, const std::string& reply) {
    TMsgSyncManager history(tasks, Session());
    TAPIPacket packet;
    packet.param1 = account;
    int finish = 0;
    history.OnHistoryResult(packet, reply, 0, finish);
    history.AnnounceHistory(history.TouchedAccounts());
  }

  std::string Column(int64_t msgid, const std::string& column, const std::string& touser = "") {
    return touser.empty() ? db->QueryString("select " + column + " from vd_message where msgid=?", {msgid})
                          : db->QueryString("select " + column + " from vd_message where msgid=? and touser=?",
                                            {msgid, touser});
  }
  std::string Conversation(const std::string& account, const std::string& column) {
    return db->QueryString("select " + column + " from vd_messagenew where account=?", {account});
  }
  int Count(const std::string& table, const std::string& where = "1") {
    return db->QueryInt("select count(*) from " + table + " where " + where, -1);
  }
  int64_t Mark(const std::string& account) { return TMsgSyncManager::GetLastSyncId(*info, account); }
  void Clear() { ASSERT_EQ(db->Exec("delete from vd_message; delete from vd_messagenew"), 1); }
  std::vector<TAPIPacket> Events() {
    std::lock_guard<std::mutex> lock(eventsMutex);
    return events;
  }

  TempDir dir;
  std::shared_ptr<TDBManager> db;
  std::shared_ptr<InfoDBManager> info;
  std::string blackList;
  TContactCache contacts;
  std::mutex eventsMutex;
  std::vector<TAPIPacket> events;
  THttpTaskManager tasks{[this](std::unique_ptr<TAPIPacket> p) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(*p);
  }};
};

// Without the seen flag the reply's read positions decide: one pair for one
// conversation, a list for all one-to-one conversations.
TEST_F(HistoryStore, ReadPositionsSetTheSeenFlags) {
  const struct Case {
    const char* name;
    const char* account;
    int seen;
    const char* readid;
    std::vector<TPeerHistoryMessage> messages;
    std::vector<int> seeflags;  // by message, in order
  } cases[] = {
      {"one pair: up to and at the position", kAnna, 0, "20001|5",
       {Message(4, kAnna, kOwn), Message(5, kAnna, kOwn), Message(6, kAnna, kOwn)}, {1, 1, 0}},
      {"a group's pair", kGroupA, 0, "30001|8", {Message(8, kAnna, kGroupA), Message(9, kBert, kGroupA)}, {1, 0}},
      {"a list, per conversation", "", 0, "20001|5,20002|2",
       {Message(4, kAnna, kOwn), Message(6, kAnna, kOwn), Message(2, kBert, kOwn), Message(3, kBert, kOwn)},
       {1, 0, 1, 0}},
      {"a conversation missing from the list", "", 0, "20001|9", {Message(3, kBert, kOwn)}, {0}},
      {"a pair without a bar", kAnna, 0, "20001", {Message(1, kAnna, kOwn)}, {0}},
      {"a list of pairs without bars", "", 0, "20001,20002", {Message(1, kAnna, kOwn)}, {0}},
      {"asked for by the user: all seen", kAnna, 1, "", {Message(7, kAnna, kOwn), Message(8, kOwn, kAnna)}, {1, 1}},
  };
  for (const Case& c : cases) {
    Clear();
    ASSERT_TRUE(Store(c.account, Reply(c.messages, c.readid), c.seen)) << c.name;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(Column(c.messages[i].id, "seeflag"), std::to_string(c.seeflags[i]))
          << c.name << ", message " << c.messages[i].id;
    }
  }
}

// The conversation row's read mark is a serial id: that of the newest stored
// message at or below the read position; without one the row keeps its mark.
TEST_F(HistoryStore, ConversationRowsTakeTheSerialIdAtTheReadPosition) {
  ASSERT_TRUE(Store("", Reply({Message(10, kAnna, kOwn, "msg", "a", "", 1), Message(11, kAnna, kOwn, "msg", "b", "", 2),
                               Message(12, kAnna, kOwn, "msg", "c", "", 3), Message(20, kBert, kOwn, "msg", "d", "", 4)},
                              "20001|11")));
  EXPECT_EQ(Conversation(kAnna, "serialid"), "3");
  EXPECT_EQ(Conversation(kAnna, "maxreadsid"), "2") << "the serial id of message 11, not the message id";
  EXPECT_EQ(Conversation(kAnna, "unread"), "1");
  EXPECT_EQ(Conversation(kAnna, "lastid"), "12");
  EXPECT_EQ(Conversation(kAnna, "msgid"), Column(12, "id")) << "the row of the newest message";
  EXPECT_EQ(Conversation(kBert, "maxreadsid"), "0") << "no read position: nothing read";
  EXPECT_EQ(Conversation(kBert, "unread"), "4");

  // A later page moves the mark and keeps the newest message.
  ASSERT_TRUE(Store("", Reply({Message(13, kAnna, kOwn, "msg", "e", "", 4)}, "20001|13")));
  EXPECT_EQ(Conversation(kAnna, "maxreadsid"), "4");
  EXPECT_EQ(Conversation(kAnna, "unread"), "0");
  EXPECT_EQ(Conversation(kAnna, "lastid"), "13");
}

// A message already stored (the same id in the same group; for one-to-one
// messages the same id in any conversation) is not stored again, nor a
// second copy within one reply.
TEST_F(HistoryStore, DuplicatesAreStoredOnce) {
  ASSERT_TRUE(Store(kAnna, Reply({Message(7, kAnna, kOwn, "msg", "first")})));
  ASSERT_TRUE(Store(kGroupA, Reply({Message(8, kAnna, kGroupA)})));
  const std::string annaRow = Conversation(kAnna, "msgid");

  ASSERT_TRUE(Store("", Reply({Message(7, kBert, kOwn, "msg", "other conversation, same id"),
                               Message(9, kBert, kOwn), Message(9, kBert, kOwn)})));
  ASSERT_TRUE(Store(kGroupB, Reply({Message(8, kBert, kGroupB)})));
  ASSERT_TRUE(Store(kGroupA, Reply({Message(8, kAnna, kGroupA)})));

  EXPECT_EQ(Count("vd_message", "msgid=7"), 1);
  EXPECT_EQ(Column(7, "content"), "first");
  EXPECT_EQ(Count("vd_message", "msgid=9"), 1) << "twice in one reply";
  EXPECT_EQ(Count("vd_message", "msgid=8"), 2) << "one id in two groups is two messages";
  EXPECT_EQ(Conversation(kAnna, "msgid"), annaRow) << "no new row: the conversation row stays";
  EXPECT_EQ(Conversation(kBert, "lastid"), "9");
}

// Messages that are dropped leave no row; recalls name the row they recall.
TEST_F(HistoryStore, DroppedMessagesLeaveNoRow) {
  blackList = "20002@vorda.test, 40001@vorda.test";
  ASSERT_TRUE(Store("", Reply({Message(1, kAnna, kOwn, "msg", "target")})));
  const std::string target = Column(1, "id");

  const struct Case {
    const char* name;
    const char* account;
    TPeerHistoryMessage message;
    bool stored;
  } cases[] = {
      {"unknown type", "", Message(10, kAnna, kOwn, "unknow"), false},
      {"a type of another case", "", Message(11, kAnna, kOwn, "Msg"), false},
      {"recall of a stored message", "", Message(12, kAnna, kOwn, "revoke", "1"), true},
      {"recall of an unknown message", "", Message(13, kAnna, kOwn, "revoke", "999"), false},
      {"black-listed sender", "", Message(14, kBert, kOwn), false},
      {"black list holds the sender only as part of an entry", "", Message(15, "2@vorda.test", kOwn), true},
      {"black list applies to the whole one-to-one history only", kBert, Message(16, kBert, kOwn), true},
      {"flash notice of status 2 from another user", "", Message(17, kAnna, kOwn, "flashnotify", "n", "{\"status\":2}"),
       false},
      {"flash notice of status 0", "", Message(18, kAnna, kOwn, "flashnotify", "n2", "{\"status\":0}"), true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Store(c.account, Reply({c.message}))) << c.name;
    EXPECT_EQ(Count("vd_message", "msgid=" + std::to_string(c.message.id)), c.stored ? 1 : 0) << c.name;
  }
  EXPECT_EQ(Column(12, "content"), target) << "a recall's content is the recalled row";
  EXPECT_EQ(Column(1, "revokeflag"), "1");
  EXPECT_EQ(Column(1, "remark"), "{\"Revoker\": \"20001@vorda.test\"}");
}

// Offers and transfers are named by their content: a copy updates the stored
// message and is not stored again; every copy ends with one remark.
TEST_F(HistoryStore, OfferCopiesUpdateTheStoredMessageAndFixUpsLeaveOneRemark) {
  ASSERT_TRUE(Store(kAnna, Reply({Message(1, kAnna, kOwn, "transfer", "T1", "{\"s\":0}", 5),
                                  Message(2, kAnna, kOwn, "red", "R1", "{\"s\":0}", 6),
                                  Message(3, kAnna, kOwn, "flashexchange", "F1", "{\"s\":0}", 7)})));
  ASSERT_TRUE(Store(kAnna, Reply({Message(11, kAnna, kOwn, "transfer", "T1", "{\"s\":1}", 15),
                                  Message(12, kAnna, kOwn, "red", "R1", "{\"s\":1}", 16),
                                  Message(13, kAnna, kOwn, "flashexchange", "F1", "{\"s\":1}", 17)})));
  EXPECT_EQ(Count("vd_message", "msgid in (11,12)"), 0) << "copies are not stored";
  EXPECT_EQ(Column(1, "remark"), "{\"s\":1}");
  EXPECT_EQ(Column(1, "serialid"), "15");
  EXPECT_EQ(Column(2, "remark"), "{\"s\":1}");
  EXPECT_EQ(Count("vd_message", "content='F1'"), 1);
  EXPECT_EQ(db->QueryString("select msgid||' '||remark from vd_message where content='F1'"), "13 {\"s\":1}")
      << "the stored offer takes the copy's id and remark";

  // Two new transfers of one content in a reply: both stored, one remark
  // (the later one's).
  ASSERT_TRUE(Store(kAnna, Reply({Message(21, kAnna, kOwn, "transfer", "T2", "{\"s\":\"early\"}"),
                                  Message(22, kAnna, kOwn, "transfer", "T2", "{\"s\":\"late\"}")})));
  EXPECT_EQ(Count("vd_message", "content='T2'"), 2);
  EXPECT_EQ(Count("vd_message", "content='T2' and remark='{\"s\":\"late\"}'"), 2);

  // A flash notice sets the remark of its offer: the one of a notice stored
  // before, else its own.
  ASSERT_TRUE(Store(kAnna, Reply({Message(31, kAnna, kOwn, "flashnotify", "F1", "{\"status\":0,\"n\":1}")})));
  EXPECT_EQ(Count("vd_message", "content='F1' and remark='{\"status\":0,\"n\":1}'"), 2);
  ASSERT_TRUE(Store(kAnna, Reply({Message(32, kAnna, kOwn, "flashnotify", "F1", "{\"status\":0,\"n\":2}")})));
  EXPECT_EQ(Count("vd_message", "content='F1' and remark='{\"status\":0,\"n\":1}'"), 3)
      << "the stored notice's remark wins";
}

// The own account is a party of every one-to-one message but has no
// conversation row and is never announced.
TEST_F(HistoryStore, OwnAccountGetsNoConversationRowAndNoEvent) {
  StoreAndAnnounce("", Reply({Message(1, kOwn, kAnna, "msg", "mine"), Message(2, kAnna, kOwn, "msg", "theirs")}));
  EXPECT_EQ(Count("vd_messagenew", "account='" + std::string(kOwn) + "'"), 0);
  EXPECT_EQ(Conversation(kAnna, "lastid"), "2");
  EXPECT_EQ(Column(1, "sendflag"), "1");
  EXPECT_EQ(Column(1, "localsend"), "0") << "sent from another device type";
  for (const TAPIPacket& e : Events()) EXPECT_NE(e.result.find(kAnna), std::string::npos) << e.code << " " << e.result;
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[1].code, _EVENT_COME_HISTORYIM);
}

// Event 100008 carries the conversation's last row as the 16-member text,
// with status 1 and the row as dialog id; 100011 names each account.
TEST_F(HistoryStore, AnnouncementsCarryTheLastRowOfEachConversation) {
  TPeerHistoryMessage big = Message(int64_t{1} << 40, kAnna, kGroupA, "msg", "big \xF0\x9F\x98\x80 100%",
                                    "{\"atAll\":1}", int64_t{1} << 33);
  StoreAndAnnounce(kGroupA, Reply({Message(5, kBert, kGroupA), big}));
  const std::string row = Column(big.id, "id");
  const std::vector<TAPIPacket> events = Events();
  std::vector<std::string> names;
  for (const TAPIPacket& e : events) names.push_back(std::to_string(e.code) + " " + std::to_string(e.dialogID));
  EXPECT_EQ(names, (std::vector<std::string>{"100011 0", "100011 0", "100008 " + row, "100011 0"}))
      << "the two senders (no rows of their own), then the group";
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].result, kAnna);
  EXPECT_EQ(events[2].status, 1);
  EXPECT_EQ(events[2].result,
            "{\"id\": " + row +
                ",\"accountid\": 30001,\"msgid\": 1099511627776,\"msgtype\": 0,\"fromuser\": \"20001@vorda.test\","
                "\"fromgroup\": \"30001@group.vorda.test\",\"fromver\": 1,\"device\": 1,"
                "\"touser\": \"30001@group.vorda.test\",\"totype\": 1,\"content\": \"big \xF0\x9F\x98\x80 100%\","
                "\"remark\": \"{\\\"atAll\\\":1}\",\"sendflag\": 0,\"atflag\": 2,"
                "\"sendtime\": \"" + Column(big.id, "sendtime") + "\",\"serialid\": 8589934592}");
  EXPECT_EQ(events[3].result, kGroupA);
}

// Marks rise to "maxid" once the reply's messages are committed, never
// fall, and stay where they were for a reply that cannot be stored.
TEST_F(HistoryStore, MarksRiseToMaxidOnlyForAReplyThatIsStored) {
  ASSERT_EQ(TMsgSyncManager::SetLastSyncId(*info, kGroupA, 3), 1);
  ASSERT_EQ(TMsgSyncManager::SetLastSyncId(*info, kGroupB, 7), 1);
  int finish = -1;
  EXPECT_TRUE(Store(kGroupA, Reply({}, "", 5), 0, &finish));
  EXPECT_TRUE(Store(kGroupB, Reply({}, "", 5)));
  EXPECT_EQ(Mark(kGroupA), 5) << "count 0 still raises the mark";
  EXPECT_EQ(Mark(kGroupB), 7);
  EXPECT_EQ(finish, 1);

  const std::string stored = Reply({Message(9, kAnna, kGroupA)});
  for (const std::string& bad :
       {std::string("<html>busy</html>"), std::string("{\"code\":0,\"result\":") + stored.substr(stored.find("{\"array")),
        std::string("{\"code\":1}"), std::string("")}) {
    finish = -1;
    EXPECT_FALSE(Store(kGroupA, bad, 0, &finish)) << bad;
    EXPECT_EQ(finish, -1) << bad;
  }
  EXPECT_EQ(Count("vd_message"), 0);
  EXPECT_EQ(Mark(kGroupA), 5);
  EXPECT_EQ(Mark(""), 0);
}

// A row that cannot be inserted keeps the mark below it, so the next
// download asks for it again; the other rows of the reply are kept.
TEST_F(HistoryStore, AFailedInsertKeepsTheMark) {
  ASSERT_EQ(db->Exec("create temp trigger refuse before insert on vd_message when new.msgid=2 "
                     "begin select raise(abort, 'refused'); end"),
            1);
  EXPECT_FALSE(Store("", Reply({Message(1, kAnna, kOwn), Message(2, kAnna, kOwn), Message(3, kAnna, kOwn)})));
  EXPECT_EQ(Count("vd_message"), 2);
  EXPECT_EQ(Mark(""), 0);

  ASSERT_EQ(db->Exec("drop trigger refuse"), 1);
  EXPECT_TRUE(Store("", Reply({Message(1, kAnna, kOwn), Message(2, kAnna, kOwn), Message(3, kAnna, kOwn)})));
  EXPECT_EQ(Count("vd_message"), 3);
  EXPECT_EQ(Mark(""), 3);
}

// A commit that fails takes the rows and their conversation rows back
// together, and the mark stays; the next attempt stores everything.
TEST_F(HistoryStore, ARolledBackCommitLeavesNeitherRowsNorConversationsNorMark) {
  sqlite3* handle = db->Connection().Handle();
  sqlite3_commit_hook(handle, [](void*) { return 1; }, nullptr);  // every commit becomes a rollback
  const std::string reply = Reply({Message(1, kAnna, kOwn), Message(2, kBert, kOwn)});
  EXPECT_FALSE(Store("", reply));
  sqlite3_commit_hook(handle, nullptr, nullptr);
  EXPECT_EQ(Count("vd_message"), 0);
  EXPECT_EQ(Count("vd_messagenew"), 0);
  EXPECT_EQ(Mark(""), 0);

  EXPECT_TRUE(Store("", reply));
  EXPECT_EQ(Count("vd_message"), 2);
  EXPECT_EQ(Count("vd_messagenew"), 2);
  EXPECT_EQ(Mark(""), 2);
}

// History messages as records: 64-bit ids, a missing serial id, decoded
// content, mentions, call summaries.
TEST_F(HistoryStore, HistoryMessagesBecomeRecords) {
  TMsgHandler handler(tasks, Session());
  TPeerHistoryMessage m = Message(int64_t{1} << 41, kAnna, kOwn, "msg", "\xF0\x9F\x98\x80 50%",
                                  "{\"atUsers\":[{\"account\":\"10001@vorda.test\"}]}", int64_t{1} << 35);
  Json::Value json = TPeerHistoryService::MessageJson(m);
  bool skip = false;
  TMsgRecord r = TMsgSyncManager::ParseHistoryMessage(handler, ReadHistoryItem(json), skip);
  EXPECT_FALSE(skip);
  EXPECT_EQ(r.msgid, int64_t{1} << 41);
  EXPECT_EQ(r.serialid, int64_t{1} << 35);
  EXPECT_EQ(r.content, "\xF0\x9F\x98\x80 50%");
  EXPECT_EQ(r.atflag, 1);
  EXPECT_EQ(r.fromver, 1);
  EXPECT_EQ(r.device, 1);

  json.removeMember("serialid");
  json["id"] = "77";
  r = TMsgSyncManager::ParseHistoryMessage(handler, ReadHistoryItem(json), skip);
  EXPECT_EQ(r.msgid, 77);
  EXPECT_EQ(r.serialid, 0);

  ASSERT_TRUE(Store(kAnna, Reply({Message(5, kAnna, kOwn, "voicecall",
                                          "{\"duration\":61,\"action\":\"hangup\",\"reason\":\"\",\"x\":1}", "old")})));
  EXPECT_NE(Column(5, "remark"), "old");
  EXPECT_NE(Column(5, "remark").find("\"duration\""), std::string::npos) << Column(5, "remark");
}

// Every member storing uses, as text, so that two readings compare whole.
std::string Describe(const THistoryReply& r) {
  std::string out = std::to_string(r.object) + " code=" + std::to_string(r.code) + " result=" +
                    std::to_string(r.result) + " maxid=" + std::to_string(r.maxid) + " count=" +
                    std::to_string(r.count) + " finish=" + std::to_string(r.finish) + " readid=" + r.readid +
                    " array=" + std::to_string(r.array);
  for (const THistoryItem& m : r.items) {
    out += "\n id=" + std::to_string(m.id) + " from=" + m.fromuser + " group=" + m.fromgroup + " to=" + m.touser +
           " type=" + m.msgtype + " content=" + m.content + " remark=" + m.remark + " time=" + m.curtime +
           " ver=" + std::to_string(m.fromversion) + " dev=" + std::to_string(m.fromdev) +
           " serial=" + (m.hasSerialid ? std::to_string(m.serialid) : "none");
  }
  return out;
}

// A reply is read in one pass when it is plain JSON, and then reads as the
// JSON library's document of it reads: members of every kind, ids beyond 32
// bits, escapes, elements that are no objects, members storing ignores.
// Any other text is read through the document.
TEST(HistoryReply, OnePassReadingGivesWhatTheDocumentGives) {
  const std::string page =
      R"({"code":1,"msg":"OK","result":{"array":[{"content":"a \"q\" \\ \/ \b\f\n\r\t \u00e9","curtime":"2026-03-28)"
      R"( 15:20:00","fromdev":1,"fromgroup":"","fromuser":"400010@vorda.test","fromversion":1,"id":1000199001,)"
      R"("msgtype":"msg","remark":"","serialid":100,"touser":"18000@vorda.test"}],"count":1,"finish":0,)"
      R"("maxid":1000199001,"readid":"400010|5"}})";
  const TOnePassCase cases[] = {
      {page, false},  // "\u" is left to the library
      {std::string(page).replace(page.find(" \\u00e9"), 7, " \xC3\xA9 \xF0\x9F\x98\x80"), true},
      {R"( {"code" : 1 ,"result":{"maxid":2199023255552,"count":-5,"finish":99999999999,"readid":7,"array":[)"
       R"({"id":2199023255552,"serialid":34359738368,"fromdev":-2147483649,"fromversion":-0}]}} )" "\r\n",
       true},
      {R"({"code":"1","result":{"array":[{"fromuser":12,"fromdev":"7x","fromversion":true,"remark":null,)"
       R"("content":{"x":[1,{"y":[]}],"z":""},"touser":[1,"a"],"msgtype":false,"id":"77","serialid":null,)"
       R"("other":1,"other":[2]},1,"x",null,[],{}],"count":true}})",
       true},
      {R"({"code":1,"result":{"array":{"id":1},"readid":null},"code2":{}})", true},
      {R"({"code":1,"result":[{"array":[]}]})", true},
      {R"({"result":{},"code":false})", true},
      {R"({})", true},
      {R"({"code":1,"result":{"array":[{"id":1,"id":2}]}})", false},  // the last one counts
      {R"({"code":1,"code":2})", false},
      {R"({"code":1,"result":{"array":[{"fromversion":1.5,"id":1e3}]}})", false},
      {R"({"code":1,"result":{"array":[{"id":007}]}})", false},
      {R"({"code":1,"result":{"array":[{"id":1234567890123456789,"serialid":-99999999999999999999}]}})", false},
      {R"({"code":1,/* a comment */"result":{"array":[{"id":1,}],}})", false},
      {"\xEF\xBB\xBF{\"code\":1}", false},
      {R"({"code":1} trailing)", false},
      {R"({"code":1,"result":{"array":[{"id":1}]})", false},
      {R"([{"code":1}])", false},
      {R"({"code":tru})", false},
      {R"({"code":1,"result":{"content":"\x"}})", false},
      {"", false},
  };
  ExpectOnePassReadsAsDocument<THistoryReply>(cases, ReadPlainHistoryReply, ReadHistoryDocument,
                                              ReadHistoryReply, Describe);
}

TEST_F(HistoryStore, SendersToRefreshAreThoseNotCachedAtTheirVersion) {
  TContactInfo cached;
  cached.account = kAnna;
  cached.version = 3;
  contacts.Insert(cached);
  const std::map<std::string, int> senders = {
      {kAnna, 3}, {kBert, 1}, {kOwn, 9}, {kGroupA, 1}, {"20003@vorda.test", 0}, {"20004@vorda.test", 2}};
  EXPECT_EQ(TMsgSyncManager::SendersToRefresh(&contacts, kOwn, senders),
            "20002@vorda.test,20003@vorda.test,20004@vorda.test");
  EXPECT_EQ(TMsgSyncManager::SendersToRefresh(&contacts, kOwn, {{kAnna, 4}}), kAnna) << "cached older";
  EXPECT_EQ(TMsgSyncManager::SendersToRefresh(nullptr, kOwn, {{kAnna, 0}}), kAnna) << "no cache";
}

// Pushed copies of history messages arrive on another thread while the
// pages are stored, both starting on each message at the same moment: each
// message is stored once.
TEST_F(HistoryStore, PushedCopiesDuringPagesAreStoredOnce) {
  constexpr int kMessages = 300;
  std::atomic<int> ready{0};  // both threads at message ready / 2 + 1
  auto meet = [&ready](int i) {
    ready.fetch_add(1);
    while (ready.load() < 2 * i) std::this_thread::yield();
  };
  std::thread pushes([&] {
    TMsgHandler handler(tasks, Session());
    for (int i = 1; i <= kMessages; ++i) {
      meet(i);
      int atflag = 0;
      handler.InsertIncomingMsg(i, kAnna, "", 1, 1, kOwn, 0, "hello", "", "2026-02-01 00:00:00", 0, 0, atflag);
    }
  });
  for (int i = 1; i <= kMessages; ++i) {
    const std::string reply = Reply({Message(i, kAnna, kOwn)});
    meet(i);
    EXPECT_TRUE(Store("", reply));
  }
  pushes.join();
  EXPECT_EQ(Count("vd_message"), kMessages);
  EXPECT_EQ(db->QueryInt("select count(distinct msgid) from vd_message", -1), kMessages);
}

}  // namespace
