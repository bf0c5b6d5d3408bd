// Changes to stored messages: recall, the last-read mark, local and server
// deletion and the friend notice of request 101, against the test peer's
// message service where they reach the service.
#include <gtest/gtest.h>
#include <json/json.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/packet_queue.h"
#include "login_service.h"
#include "logic/contact_cache.h"
#include "support/msg_store_fixture.h"
#include "support/outgoing_fixture.h"
#include "support/transaction_log.h"

namespace {

constexpr char kFriend[] = "20001@vorda.test";
constexpr char kGroup[] = "30001@group.vorda.test";
constexpr char kFriendNotice[] = "\xE8\x81\x8A\xE5\xA4\xA9\xE5\x8D\xB3\xE5\x8A\xA0\xE4\xB8\xBA\xE5\xA5\xBD\xE5\x8F\x8B,"
                                 "\xE5\x8F\xAF\xE4\xBB\xA5\xE5\x9C\xA8\xE8\x81\x94\xE7\xB3\xBB\xE4\xBA\xBA\xE4\xB8\xAD"
                                 "\xE6\x9F\xA5\xE7\x9C\x8B";

class MsgChangeTest : public OutgoingFixture {
 protected:
  // A message sent to `touser` and accepted by the service, with its row id.
  int Sent(const std::string& touser, const std::string& text) {
    const int id = host.SendMsgIM(touser.c_str(), 0, text.c_str(), "{\"from\":\"me\"}");
    EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, 0);
    return id;
  }
  std::vector<TPeerRequest> RequestsTo(const std::string& path) {
    std::vector<TPeerRequest> out;
    for (const TPeerRequest& r : peer.Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
};

// A recall the service accepts marks the message recalled by the own account
// and stores a recall message naming it; the conversation row shows the
// recalled message. Ids travel whole beyond 32 bits.
TEST_F(MsgChangeTest, AnAcceptedRecallMarksTheMessageAndStoresARecallRow) {
  messages->SetNextMsgid((int64_t{1} << 32) + 7);
  const int id = Sent(kFriend, "oops");
  const std::string msgid = Message(id, "msgid");
  ASSERT_EQ(msgid, "4294967303");

  host.RevokeMsg(id);
  ASSERT_EQ(Answer(_REQUEST_HTTP_REVOKEMSG, id).status, 0);
  const TPeerSentMessage recall = messages->Sent().back();
  EXPECT_EQ(recall.type, "revoke");
  EXPECT_EQ(recall.touser, kFriend);
  EXPECT_EQ(recall.content, msgid);
  EXPECT_EQ(recall.remark, "{\"from\":\"me\"}");
  EXPECT_FALSE(recall.body.isMember("language"));

  EXPECT_EQ(Message(id, "revokeflag"), "1");
  EXPECT_EQ(Message(id, "deleted"), "0");
  EXPECT_EQ(Message(id, "content"), "oops");
  EXPECT_EQ(ParseJson(Message(id, "remark"))["Revoker"].asString(), kOwn);
  const int row = db().QueryInt("select id from vd_message where msgtype=9", 0);
  ASSERT_GT(row, id);
  EXPECT_EQ(Message(row, "content"), std::to_string(id));
  EXPECT_EQ(Message(row, "sendstate"), "1");
  EXPECT_EQ(Message(row, "msgid"), recall.msgid);
  EXPECT_EQ(Message(row, "serialid"), std::to_string(recall.serialid));
  EXPECT_EQ(Conversation(kFriend, "msgid"), std::to_string(id)) << "the row shows the recalled message";
  EXPECT_EQ(Conversation(kFriend, "revokeflag"), "1");

  // Accepted without an id or a time: the recall row is still recorded as
  // sent, with id 0 and the local time.
  const int second = Sent(kFriend, "again");
  messages->ScriptNextSend(TPeerMessageService::Accepted(Json::Value(Json::objectValue)));
  host.RevokeMsg(second);
  ASSERT_EQ(Answer(_REQUEST_HTTP_REVOKEMSG, second).status, 0);
  const int secondRow = db().QueryInt("select max(id) from vd_message where msgtype=9", 0);
  ASSERT_GT(secondRow, row);
  EXPECT_EQ(Message(secondRow, "content"), std::to_string(second));
  EXPECT_EQ(Message(secondRow, "sendstate"), "1");
  EXPECT_EQ(Message(secondRow, "msgid"), "0");
  EXPECT_FALSE(Message(secondRow, "sendtime").empty());
}

// An accepted recall commits the recalled mark, the recall row, its
// conversation row and its sent state as one transaction: a process killed
// in between never leaves a message recalled without its recall row.
TEST_F(MsgChangeTest, AnAcceptedRecallCommitsOnce) {
  const int id = Sent(kFriend, "oops");
  TransactionLog log(db());
  host.RevokeMsg(id);
  ASSERT_EQ(Answer(_REQUEST_HTTP_REVOKEMSG, id).status, 0);
  EXPECT_EQ(Message(id, "revokeflag"), "1");
  const int64_t recallRow = db().QueryInt("select id from vd_message where msgtype=9 and content=?", 0,
                                          {std::to_string(id)});
  ASSERT_GT(recallRow, 0);
  // Per transaction that changed either row: the rows of vd_message it
  // changed among the two, and all it changed.
  std::vector<std::pair<std::set<int64_t>, size_t>> touching;
  for (const auto& transaction : log.Changes()) {
    std::set<int64_t> rows;
    for (const TransactionLog::Change& change : transaction)
      if (change.table == "vd_message" && (change.rowid == id || change.rowid == recallRow)) rows.insert(change.rowid);
    if (!rows.empty()) touching.emplace_back(rows, transaction.size());
  }
  ASSERT_EQ(touching.size(), 1u);
  EXPECT_EQ(touching[0].first, (std::set<int64_t>{id, recallRow}));
  EXPECT_GE(touching[0].second, 4u) << "the recalled row, the recall row, the conversation row, the sent state";
}

// Nothing is stored unless the service accepted the recall; a missing row
// posts nothing; a message never sent is recalled by id "0".
TEST_F(MsgChangeTest, ARecallThatFailsStoresNothing) {
  host.RevokeMsg(4242);
  EXPECT_EQ(Answer(_REQUEST_HTTP_REVOKEMSG, 4242).status, 11);
  EXPECT_TRUE(messages->Sent().empty());

  const int id = Sent(kFriend, "keep");
  const struct {
    const char* what;
    TPeerReply reply;
    int status;
  } cases[] = {
      {"refused", TPeerMessageService::Refusal(-5, "too late"), -5},
      {"not JSON", TPeerMessageService::NotJson(), 13},
      {"HTTP 500", TPeerMessageService::ServerError(), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages->ScriptNextSend(c.reply);
    const size_t answers = host.EventsOf(_REQUEST_HTTP_REVOKEMSG).size();
    host.RevokeMsg(id);
    ASSERT_TRUE(host.WaitForCount(_REQUEST_HTTP_REVOKEMSG, answers + 1));
    EXPECT_EQ(host.EventsOf(_REQUEST_HTTP_REVOKEMSG).back().status, c.status);
    EXPECT_EQ(Message(id, "revokeflag"), "0");
    EXPECT_EQ(Message(id, "remark"), "{\"from\":\"me\"}");
    EXPECT_EQ(Count("msgtype=9"), 0);
  }

  messages->ScriptNextSend(TPeerMessageService::Refusal(-14, "no"));
  const int unsent = host.SendMsgIM(kFriend, 0, "never", "");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, unsent).status, -14);
  messages->ScriptNextSend(TPeerMessageService::Refusal(-5, "unknown"));
  host.RevokeMsg(unsent);
  ASSERT_EQ(Answer(_REQUEST_HTTP_REVOKEMSG, unsent).status, -5);
  EXPECT_EQ(messages->Sent().back().content, "0");
}

// The last-read update posts the conversation's newest serial id and clears
// its unread count; without serial ids nothing is posted; a group posts to
// the same path.
TEST_F(MsgChangeTest, TheLastReadUpdatePostsTheNewestSerialId) {
  Received(801, kFriend, "", kOwn, "a", 5);
  Received(802, kFriend, "", kOwn, "b", 9, "2026-03-01 10:00:05");
  ASSERT_EQ(Conversation(kFriend, "unread"), "9");
  const int dialog = host.CreateDialogID();
  ASSERT_EQ(host.UpdateLastRead(dialog, kFriend), dialog);
  EXPECT_EQ(Answer(_REQUEST_LASTREAD, dialog).status, 0);
  std::vector<Json::Value> posted = messages->Bodies(TPeerMessageService::kReaded);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]["from"].asString(), kOwn);
  EXPECT_EQ(posted[0]["to"].asString(), kFriend);
  EXPECT_EQ(posted[0]["id"].asInt64(), 9);
  EXPECT_EQ(Conversation(kFriend, "maxreadsid"), "9");
  EXPECT_EQ(Conversation(kFriend, "unread"), "0");

  const std::string quiet = "20002@vorda.test";
  Received(803, quiet, "", kOwn, "no serial", 0);
  const int none = host.CreateDialogID();
  host.UpdateLastRead(none, quiet.c_str());
  EXPECT_EQ(Answer(_REQUEST_LASTREAD, none).status, 0);
  EXPECT_EQ(messages->Bodies(TPeerMessageService::kReaded).size(), 1u) << "nothing to post";

  Received(804, "20003@vorda.test", kGroup, kGroup, "g", (int64_t{1} << 33) + 1);
  const int group = host.CreateDialogID();
  host.UpdateLastRead(group, kGroup);
  EXPECT_EQ(Answer(_REQUEST_LASTREAD, group).status, 0);
  posted = messages->Bodies(TPeerMessageService::kReaded);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1]["to"].asString(), kGroup);
  EXPECT_EQ(posted[1]["id"].asInt64(), (int64_t{1} << 33) + 1);
  EXPECT_EQ(Conversation(kGroup, "unread"), "0");
}

// A read update posts only a mark that passes the one the service accepted
// for its conversation: repeating it, as answering the other side's read
// mark does, posts nothing; a new message is posted; a quieter
// conversation's mark, below a busier one's, is posted too; a post that
// failed is posted again by the next update.
TEST_F(MsgChangeTest, AReadMarkIsPostedOnlyWhenItMovesOn) {
  bool failing = false;
  peer.SetHandler(TPeerMessageService::kReaded, [&failing](const TPeerRequest&) {
    return failing ? TPeerMessageService::ServerError() : TPeerMessageService::Refusal(1, "OK");
  });
  constexpr char kQuieter[] = "20002@vorda.test";
  const struct {
    const char* what;
    const char* conversation;
    int64_t received;  // serial id of a message received first; 0 for none
    bool fail;
    int64_t posted;    // the mark posted; 0 for none
  } steps[] = {
      {"first", kFriend, 5, false, 5},
      {"again", kFriend, 0, false, 0},
      {"a new message", kFriend, 6, false, 6},
      {"a quieter conversation", kQuieter, 2, false, 2},
      {"the quieter one again", kQuieter, 0, false, 0},
      {"the post fails", kFriend, 7, true, 7},
      {"after the failure", kFriend, 0, false, 7},
      {"again", kFriend, 0, false, 0},
  };
  int64_t msgid = 900;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.received) Received(++msgid, step.conversation, "", kOwn, "text", step.received);
    failing = step.fail;
    const size_t before = RequestsTo(TPeerMessageService::kReaded).size();
    const int dialog = host.CreateDialogID();
    host.UpdateLastRead(dialog, step.conversation);
    EXPECT_EQ(Answer(_REQUEST_LASTREAD, dialog).status != 0, step.fail);
    const std::vector<TPeerRequest> posts = RequestsTo(TPeerMessageService::kReaded);
    ASSERT_EQ(posts.size(), before + (step.posted ? 1 : 0));
    if (step.posted) {
      const Json::Value body = ParseJson(posts.back().body);
      EXPECT_EQ(body["to"].asString(), step.conversation);
      EXPECT_EQ(body["id"].asInt64(), step.posted);
    }
    EXPECT_EQ(Conversation(step.conversation, "unread"), "0");
  }
}

// Deleting one message asks the service to delete it for the other side:
// the peer of a received message, the recipient of a sent one, with the
// whole 64-bit id; a message never sent is not posted. Deleting the
// conversation's last message rebuilds the row from the one before; deleting
// an older one leaves the row alone.
TEST_F(MsgChangeTest, DeletingAMessageAsksTheServiceAndRebuildsTheConversation) {
  const int64_t big = (int64_t{1} << 40) + 3;
  const int received = Received(big, kFriend, "", kOwn, "from friend", 1);
  messages->SetNextMsgid(big + 1);
  const int older = Sent(kFriend, "older");
  const int last = Sent(kFriend, "last");
  ASSERT_EQ(Conversation(kFriend, "msgid"), std::to_string(last));

  EXPECT_EQ(Handler().DeleteMessage(received), 1);
  EXPECT_EQ(Answer(_REQUEST_DELETE_REMOTE, received).status, 0);
  EXPECT_EQ(Conversation(kFriend, "msgid"), std::to_string(last)) << "not the last: the row stays";
  EXPECT_EQ(Handler().DeleteMessage(last), 1);
  EXPECT_EQ(Answer(_REQUEST_DELETE_REMOTE, last).status, 0);
  EXPECT_EQ(Message(last, "deleted"), "1");
  EXPECT_EQ(Conversation(kFriend, "msgid"), std::to_string(older));
  EXPECT_EQ(Conversation(kFriend, "content"), "older");

  const std::vector<Json::Value> posted = messages->Bodies(TPeerMessageService::kDeleteMsg);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0]["to"].asString(), kFriend) << "a received message: its sender";
  EXPECT_EQ(posted[0]["id"].asInt64(), big);
  EXPECT_EQ(posted[1]["to"].asString(), kFriend) << "a sent message: its recipient";
  EXPECT_EQ(posted[1]["id"].asString(), Message(last, "msgid"));
  EXPECT_EQ(posted[1]["device"].asInt(), kOwnDevice);
  for (const TPeerRequest& r : RequestsTo(TPeerMessageService::kDeleteMsg))
    EXPECT_EQ(r.body.find("\"name\""), std::string::npos) << "no client fields";

  messages->ScriptNextSend(TPeerMessageService::Refusal(-14, "no"));
  const int unsent = host.SendMsgIM("20005@vorda.test", 0, "never", "");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, unsent).status, -14);
  EXPECT_EQ(Handler().DeleteMessage(unsent), 1);
  EXPECT_EQ(Answer(_REQUEST_DELETE_REMOTE, unsent).status, 0);
  EXPECT_EQ(messages->Bodies(TPeerMessageService::kDeleteMsg).size(), 2u) << "never sent: nothing to delete";
}

// Deleting a whole conversation marks its messages deleted and blanks its
// row, one-to-one and group alike, and touches no other conversation.
TEST_F(MsgChangeTest, DeletingAConversationMarksEveryMessageAndBlanksItsRow) {
  Received(901, kFriend, "", kOwn, "a", 1);
  Sent(kFriend, "b");
  Received(902, "20009@vorda.test", kGroup, kGroup, "g1", 1);
  Received(903, "20010@vorda.test", "", kOwn, "other", 1);
  EXPECT_EQ(Handler().DeleteAllMessagesOfUser(kFriend), 1);
  EXPECT_EQ(Handler().DeleteAllMessagesOfUser(kGroup), 1);
  EXPECT_EQ(Count("deleted=1"), 3);
  for (const char* account : {kFriend, kGroup}) {
    EXPECT_EQ(Conversation(account, "deleted"), "1");
    EXPECT_EQ(Conversation(account, "content"), "");
    EXPECT_EQ(Conversation(account, "crtime"), "");
  }
  EXPECT_EQ(Conversation("20010@vorda.test", "content"), "other");
  EXPECT_TRUE(messages->Bodies(TPeerMessageService::kDeleteMsg).empty()) << "local only";
}

// Request 101: the first message between the own account and a peer who is
// no friend marks the peer a friend at the service, fetches the peer's
// profile and leaves one notice, once per process. Everything else does
// nothing.
TEST_F(MsgChangeTest, TheFriendUpdateRunsOncePerPeerAndOnlyWhenItApplies) {
  peer.SetReply("/userinfo/user/getdetail.do", TPeerMessageService::Refusal(1, "OK"));
  const std::string stranger = "20101@vorda.test";
  Received(1001, stranger, "", kOwn, "hello", 1);
  const size_t events = host.EventsOf(_EVENT_COME_IMMESSAGE).size();
  engine().PostPacket(MakeRequestPacket(kRequestUpdateFriend, 0, kOwn, stranger));
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_IMMESSAGE, events + 1, std::chrono::seconds(30)));
  const std::vector<Json::Value> updates = messages->Bodies(TPeerMessageService::kUpdateFriend);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["userid"].asString(), kOwnUserId);
  EXPECT_EQ(updates[0]["friends"].asString(), stranger);
  const std::vector<TPeerRequest> details = RequestsTo("/userinfo/user/getdetail.do");
  ASSERT_EQ(details.size(), 1u);
  const Json::Value detail = ParseJson(details[0].body);
  EXPECT_EQ(detail["account"].asString(), stranger);
  EXPECT_EQ(detail["isfriend"].asInt(), 1);
  EXPECT_TRUE(TPeerLoginService::ValidTransId(detail["transid"].asString()));
  const HostEvent notice = host.EventsOf(_EVENT_COME_IMMESSAGE).back();
  EXPECT_EQ(Message(notice.dialogID, "content"), kFriendNotice);
  EXPECT_EQ(Message(notice.dialogID, "fromuser"), stranger);
  EXPECT_EQ(Message(notice.dialogID, "touser"), kOwn);
  EXPECT_EQ(Count("msgtype=1"), 1);
  EXPECT_TRUE(host.EventsOf(kRequestUpdateFriend).empty()) << "internal: never answered";

  const std::string known = "20102@vorda.test";
  TContactInfo friendInfo;
  friendInfo.account = known;
  friendInfo.isfriend = 1;
  engine().ContactCache().Insert(friendInfo);
  Received(1002, known, "", kOwn, "hi", 1);
  ASSERT_GT(Handler().InsertOutgoingMsg(0, stranger, "thanks", "", "", 0), 0);
  const std::string silent = "20103@vorda.test";
  const struct {
    const char* what;
    std::string a;
    std::string b;
  } nothing[] = {
      {"a group sender", kOwn, "30009@group.vorda.test"},
      {"a friend", kOwn, known},
      {"no message from the sender", kOwn, silent},
      {"no message from the sender, own account sending", silent, kOwn},
      {"the same peer again", kOwn, stranger},
      {"the same peer, the other way round", stranger, kOwn},
  };
  for (const auto& c : nothing) {
    auto packet = MakeRequestPacket(kRequestUpdateFriend, 0, c.a, c.b);
    EXPECT_EQ(Handler().UpdateFriend(*packet), 1) << c.what;
  }
  EXPECT_EQ(messages->Bodies(TPeerMessageService::kUpdateFriend).size(), 1u);
  EXPECT_EQ(RequestsTo("/userinfo/user/getdetail.do").size(), 1u);
  EXPECT_EQ(Count("msgtype=1"), 1);
}

// A local notice that could not be stored is not announced.
TEST_F(MsgChangeTest, ALocalNoticeWithoutARowRaisesNoEvent) {
  TMsgSession noDatabase = engine().MessageSession();
  noDatabase.db = nullptr;
  const size_t before = host.Events().size();
  TMsgHandler(engine().HttpTaskManager(), noDatabase).AddLocalNotice(kFriend, "", kOwn, "refused", "");
  Handler().AddLocalNotice(kFriend, "", kOwn, "stored", "");
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_IMMESSAGE, 1));
  const std::vector<HostEvent> events = host.Events();
  ASSERT_EQ(events.size(), before + 1);
  EXPECT_NE(events.back().text.find("\"content\": \"stored\""), std::string::npos) << events.back().text;
}

class DeleteMessagesTest : public MsgStoreFixture {};

// A list of 2,500 ids is marked deleted in transactions of 1000, 1000 and
// 500; a part that is no id is skipped, never run as SQL.
TEST_F(DeleteMessagesTest, ManyIdsGoInTransactionsOfAThousandAndOddPartsAreSkipped) {
  ASSERT_EQ(db->Exec("create table x(a int)"), 1);
  ASSERT_EQ(db->Begin(), 1);
  std::string ids;
  for (int i = 1; i <= 2500; ++i) {
    ASSERT_EQ(db->Exec(TSqlStatement{"insert into vd_message(id,fromuser,touser,totype,content,sendtime) "
                                     "values(?,?,?,0,'m','2026-03-01 10:00:00')",
                                     {i, "20001@vorda.test", kOwnAccount}}),
              1);
    ids += std::to_string(i) + (i == 7 ? ",7;drop table x," : i == 8 ? ", 8x," : ",");
  }
  ASSERT_EQ(db->Commit(), 1);
  const int keep = Incoming(5001, "20001@vorda.test", "", kOwnAccount, "kept", 1, 1, "2026-03-01 11:00:00");

  TransactionLog log(*db);
  EXPECT_EQ(Handler().DeleteMessages("20001@vorda.test", ids), 1);
  std::vector<size_t> sizes;
  for (const auto& tx : log.Transactions()) sizes.push_back(tx.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000, 500, 1})) << "then the conversation row";
  EXPECT_EQ(Count("vd_message", "deleted=1"), 2500);
  EXPECT_EQ(Message(keep, "deleted"), "0");
  EXPECT_TRUE(db->HasRows("select name from sqlite_master where name='x'")) << "the odd part never ran";
  EXPECT_EQ(Conversation("20001@vorda.test", "msgid"), std::to_string(keep));
}

// Without an account database the deletions have nothing to change.
TEST(MsgChangesWithoutDatabase, DeletionsAnswerZero) {
  THttpTaskManager tasks(nullptr);
  TMsgHandler handler(tasks, TMsgSession{});
  EXPECT_EQ(handler.DeleteMessage(1), 0);
  EXPECT_EQ(handler.DeleteMessages("20001@vorda.test", "1,2"), 0);
  EXPECT_EQ(handler.DeleteAllMessagesOfUser("20001@vorda.test"), 0);
  TMsgSendArgs args;
  args.touser = "kept";
  EXPECT_EQ(handler.LoadMsgForResend(1, args), 0);
  EXPECT_EQ(args.touser, "kept");
}

}  // namespace
