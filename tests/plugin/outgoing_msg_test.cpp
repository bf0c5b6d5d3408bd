// Sending through the facade against the test peer's message service: what
// the host is answered, what the row and the conversation row record, what
// the service received, and the local notices of refusals.
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "logic/sync_manager.h"
#include "support/outgoing_fixture.h"

namespace {

// The text after the @ decides the kind of target: the tests expect an account containing "group."
// to go out on the group path and any other on the user path.
constexpr char kFriend[] = "20001@vorda.test";
constexpr char kGroup[] = "30001@group.vorda.test";
// What the host is told when a send counts as successful without a success reply from the service,
// as with a send that is not posted. It is compared as a whole string, so the space after the
// first colon matters.
constexpr char kLocalSuccess[] = "{\"code\": 1,\"msg\": \"OK\"}";

// Adds lookups to the fixture that the tests share. The service's record covers a whole test, so
// checks either filter it by target or compare it with a count taken earlier.
class OutgoingMsgTest : public OutgoingFixture {
 protected:
  // Sends to the peer that lost no message of a test: the ones it took in.
  std::vector<TPeerSentMessage> SentTo(const std::string& touser) {
    // The order of the record is kept, which the ordering test relies on when it compares position
    // with content.
    std::vector<TPeerSentMessage> out;
    for (const TPeerSentMessage& m : messages->Sent())
      if (m.touser == touser) out.push_back(m);
    return out;
  }
  // Local notices (msgid -1) stored in the conversation of `account`.
  int Notices(const std::string& where) { return Count("msgid=-1 and msgtype=1 and " + where); }
  // A failed write marks the test as failed but still returns the path, so the send that follows
  // runs and may report further failures.
  std::string WriteFile(const std::string& name, const std::string& data) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteWholeFile(path, data));
    return path;
  }
};

// Who the local notice of a refusal is stored as.
enum class TNotice { kNone, kFromPeer, kOwnInGroup };

// One send through SendMsgIM: the script the service answers it with (none:
// accepted with its own ids), what the host is answered, and what is kept.
struct SendCase {
  // Shown through SCOPED_TRACE with each failure, since all the cases share one loop and the same
  // lines.
  const char* what;
  const char* touser;
  int msgtype;
  std::string content;
  // Must be present wherever a notice is expected, because the notice's text is checked against
  // the body of this reply.
  std::optional<TPeerReply> script;
  // The status of the answer to the host. A refusal normally passes its own code through, so -12
  // arrives as -12; a reply with code 0 or one that is not JSON gives 13, and HTTP 500 gives 6.
  int status;
  int state;             // sendstate of the row afterwards
  const char* msgid;     // nullptr: the id the service gave
  // False for the flash exchange, which is answered and marked as sent although the service
  // receives nothing.
  bool posted;
  const char* wireType;  // "type" as the service received it
  TNotice notice;
};

// Each case writes to a target of its own. Conversation rows and notices are looked up by target,
// so a second case with the same account would count the notices of the first.
TEST_F(OutgoingMsgTest, EachSendOutcomeIsAnsweredRecordedAndNoticed) {
  // The first case therefore gets 4294967296, which an id cut to 32 bits would turn into 0. The
  // cast comes before the shift because shifting a 32-bit int by 32 is undefined.
  messages->SetNextMsgid(int64_t{1} << 32);  // ids beyond 32 bits travel whole
  // Holds both things that are escaped on the wire, a four-byte UTF-8 character and a percent
  // sign. The row must keep these bytes as they are, and only the posted content differs.
  const std::string emoji = "hi \xF0\x9F\x98\x80 100%";
  const SendCase cases[] = {
      {"emoji and percent", "20001@vorda.test", 0, emoji, std::nullopt, 0, 1, nullptr, true, "msg", TNotice::kNone},
      {"type 19", "20002@vorda.test", 19, "x", std::nullopt, 0, 1, nullptr, true, "unknow", TNotice::kNone},
      {"type -1", "20003@vorda.test", -1, "x", std::nullopt, 0, 1, nullptr, true, "unknow", TNotice::kNone},
      {"group text", kGroup, 0, "g", std::nullopt, 0, 1, nullptr, true, "msg", TNotice::kNone},
      {"flash exchange", "20004@vorda.test", 15, "{}", std::nullopt, 0, 1, "0", false, "", TNotice::kNone},
      {"voice call -14", "20005@vorda.test", 18, "call", TPeerMessageService::Refusal(-14, "no"), 0, 1, "0", true,
       "voicecall", TNotice::kNone},
      {"-14 one-to-one", "20006@vorda.test", 0, "x", TPeerMessageService::Refusal(-14, "not friends"), -14, 0, "0",
       true, "msg", TNotice::kFromPeer},
      {"-14 group", "30002@group.vorda.test", 0, "x", TPeerMessageService::Refusal(-14, "not friends"), -14, 0, "0",
       true, "msg", TNotice::kNone},
      {"-10 one-to-one", "20007@vorda.test", 0, "x", TPeerMessageService::Refusal(-10, "blocked"), -10, 0, "0", true,
       "msg", TNotice::kFromPeer},
      {"-11 one-to-one", "20008@vorda.test", 0, "x", TPeerMessageService::Refusal(-11, "gone"), -11, 0, "0", true,
       "msg", TNotice::kFromPeer},
      {"-12 one-to-one", "20009@vorda.test", 0, "x", TPeerMessageService::Refusal(-12, "muted"), -12, 0, "0", true,
       "msg", TNotice::kFromPeer},
      {"-15 one-to-one", "20010@vorda.test", 0, "x", TPeerMessageService::Refusal(-15, "limit"), -15, 0, "0", true,
       "msg", TNotice::kFromPeer},
      {"-10 group", "30003@group.vorda.test", 0, "x", TPeerMessageService::Refusal(-10, "dissolved"), -10, 0, "0",
       true, "msg", TNotice::kOwnInGroup},
      {"-11 group", "30004@group.vorda.test", 0, "x", TPeerMessageService::Refusal(-11, "removed"), -11, 0, "0",
       true, "msg", TNotice::kOwnInGroup},
      {"-12 group", "30005@group.vorda.test", 0, "x", TPeerMessageService::Refusal(-12, "banned"), -12, 0, "0", true,
       "msg", TNotice::kOwnInGroup},
      {"-15 group", "30006@group.vorda.test", 0, "x", TPeerMessageService::Refusal(-15, "limit"), -15, 0, "0", true,
       "msg", TNotice::kOwnInGroup},
      {"other refusal", "20011@vorda.test", 0, "x", TPeerMessageService::Refusal(-3, "later"), -3, 0, "0", true,
       "msg", TNotice::kNone},
      {"code 0 is no success", "20012@vorda.test", 0, "x", TPeerMessageService::Refusal(0, "?"), 13, 0, "0", true,
       "msg", TNotice::kNone},
      {"not JSON", "20013@vorda.test", 0, "x", TPeerMessageService::NotJson(), 13, 0, "0", true, "msg",
       TNotice::kNone},
      {"HTTP 500", "20014@vorda.test", 0, "x", TPeerMessageService::ServerError(), 6, 0, "0", true, "msg",
       TNotice::kNone},
      {"accepted without msgid", "20015@vorda.test", 0, "x",
       TPeerMessageService::Accepted([] {
         // The result has a time and a serial id but no msgid. The send still counts as sent, with
         // status 0 and state 1, while the row's msgid is "0".
         Json::Value r;
         r["time"] = "2026-04-01 08:00:00";
         r["serialid"] = 4;
         return r;
       }()),
       0, 1, "0", true, "msg", TNotice::kNone},
      {"accepted with a msgid that is no number", "20016@vorda.test", 0, "x",
       TPeerMessageService::Accepted([] {
         // Starts with digits on purpose: the row must end up with "0" and not with 12, so a
         // number followed by other text is not taken in part.
         Json::Value r;
         r["msgid"] = "12ab";
         r["time"] = "2026-04-01 08:00:00";
         return r;
       }()),
       0, 1, "0", true, "msg", TNotice::kNone},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The script applies to the next send, so it has to be set before SendMsgIM. Without one the
    // service accepts and hands out its own ids.
    if (c.script) messages->ScriptNextSend(*c.script);
    // The service and the host keep collecting across the cases, so what one send added shows only
    // as the difference from these counts.
    const size_t sentBefore = messages->Sent().size();
    const size_t eventsBefore = host.EventsOf(_EVENT_COME_IMMESSAGE).size();
    // The request is held back while the method runs. Otherwise the answer could arrive first and
    // the row might already have left state 2 when it is read.
    const int id =
        HoldRequests([&] { return host.SendMsgIM(c.touser, c.msgtype, c.content.c_str(), "{\"from\":\"me\"}"); });
    // The id is the key for every lookup below, and 0 would mean that no row was stored, so the
    // test stops here.
    ASSERT_GT(id, 0);
    EXPECT_EQ(Message(id, "sendstate"), "2") << "stored as sending before the method returned";
    EXPECT_EQ(Conversation(c.touser, "sendstate"), "2");
    // The answer can only come once the held request runs, so this has to precede the wait for it.
    ReleaseRequests();
    const HostEvent answer = Answer(_REQUEST_HTTP_SENDMSGIM, id);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(Message(id, "sendstate"), std::to_string(c.state));
    // Where a notice is expected, the conversation row shows the notice instead of the message;
    // that is checked at the end of the loop.
    if (c.notice == TNotice::kNone) {
      EXPECT_EQ(Conversation(c.touser, "msgid"), std::to_string(id)) << "the conversation row shows the message";
      EXPECT_EQ(Conversation(c.touser, "sendstate"), std::to_string(c.state));
    }
    EXPECT_EQ(Message(id, "content"), c.content) << "the row keeps the text as stored";

    const std::vector<TPeerSentMessage> sent = messages->Sent();
    // Exactly one post, or none: a second one would mean that a refused or failed send was tried
    // again. It is an ASSERT because sent.back() below would otherwise be an earlier case's
    // message.
    ASSERT_EQ(sent.size(), sentBefore + (c.posted ? 1 : 0));
    if (c.posted) {
      const TPeerSentMessage& m = sent.back();
      // The type goes out as a word: 0 as "msg", 18 as "voicecall", and the types 19 and -1 both
      // as "unknow".
      EXPECT_EQ(m.type, c.wireType);
      EXPECT_EQ(m.touser, c.touser);
      // Groups and users have separate send paths, and the expected one is picked here by the same
      // "group." mark in the account.
      EXPECT_EQ(m.path, std::string(c.touser).find("group.") != std::string::npos ? TPeerMessageService::kGroupSend
                                                                                  : TPeerMessageService::kUserSend);
      EXPECT_EQ(m.remark, "{\"from\":\"me\"}");
      EXPECT_EQ(m.body["language"].asString(), "zh-CN");
      // Only an accepted send has ids and a time from the service that the row can be compared
      // with.
      if (m.accepted) {
        EXPECT_EQ(Message(id, "msgid"), m.msgid);
        EXPECT_EQ(Message(id, "serialid"), std::to_string(m.serialid));
        EXPECT_EQ(Message(id, "sendtime"), m.time);
        EXPECT_EQ(Conversation(c.touser, "serialid"), std::to_string(m.serialid));
        // Rebuilds the reply from what the service recorded and compares the whole body. This
        // shows that the host gets the reply itself, including the empty "previds", and not a
        // summary of it.
        EXPECT_EQ(answer.text, messages->Accepted([&] {
          Json::Value r;
          r["msgid"] = m.msgid;
          r["time"] = m.time;
          r["previds"] = "";
          r["serialid"] = static_cast<Json::Int64>(m.serialid);
          return r;
        }()).body) << "the service's reply reaches the host";
      }
    }
    // A null msgid means the service chose the id, which was compared with its record above. The
    // other cases expect "0", the value of a row that got no usable id.
    if (c.msgid) {
      EXPECT_EQ(Message(id, "msgid"), c.msgid);
    }
    // This also covers sends for which the service gave no time, such as the flash exchange and
    // the refused voice call: a row marked as sent has a sendtime even then.
    if (c.state == 1) {
      EXPECT_FALSE(Message(id, "sendtime").empty());
    }
    // Two ways to succeed without a success reply: nothing was posted, or a voice call was refused
    // with -14 and the refusal was turned into success. The host must not see the refusal's body
    // in the second case.
    if (!c.posted || (c.msgtype == 18 && c.status == 0)) {
      EXPECT_EQ(answer.text, kLocalSuccess);
    }

    // The notice of a refusal: stored in the conversation of the failed
    // message and announced with its row id.
    const std::vector<HostEvent> events = host.EventsOf(_EVENT_COME_IMMESSAGE);
    // Looks at both directions, since a one-to-one notice has the target as sender and a group
    // notice has it as receiver. A notice stored the wrong way round is still counted here and
    // then fails the field checks below.
    const int notices = Notices("(fromuser='" + std::string(c.touser) + "' or touser='" + c.touser + "')");
    if (c.notice == TNotice::kNone) {
      EXPECT_EQ(notices, 0);
      EXPECT_EQ(events.size(), eventsBefore);
      // The checks below read the last event, which without a new notice would belong to an
      // earlier case or not exist.
      continue;
    }
    ASSERT_EQ(notices, 1);
    ASSERT_EQ(events.size(), eventsBefore + 1);
    // The event carries the row id of the notice, not that of the failed message, so the stored
    // notice can be looked up with it.
    const int notice = events.back().dialogID;
    const Json::Value text = ParseJson(events.back().text);
    EXPECT_EQ(Message(notice, "msgid"), "-1");
    // The user reads the service's own words: a refusal with -12 and "muted" leaves a notice
    // saying "muted". The script can be dereferenced because each case that expects a notice has
    // one.
    EXPECT_EQ(Message(notice, "content"), ParseJson(c.script->body)["msg"].asString());
    EXPECT_EQ(text["content"].asString(), Message(notice, "content"));
    EXPECT_EQ(text["id"].asInt(), notice);
    // In a one-to-one conversation the notice looks like an incoming message: the target is the
    // sender, the own account the receiver, and sendflag is 0.
    if (c.notice == TNotice::kFromPeer) {
      EXPECT_EQ(Message(notice, "fromuser"), c.touser);
      EXPECT_EQ(Message(notice, "touser"), kOwn);
      EXPECT_EQ(Message(notice, "fromgroup"), "");
      EXPECT_EQ(Message(notice, "sendflag"), "0");
    } else {
      // In a group the notice is stored as the user's own message, with the group both as receiver
      // and in fromgroup.
      EXPECT_EQ(Message(notice, "fromuser"), kOwn);
      EXPECT_EQ(Message(notice, "touser"), c.touser);
      EXPECT_EQ(Message(notice, "fromgroup"), c.touser) << "the notice belongs to the group's conversation";
      EXPECT_EQ(Message(notice, "sendflag"), "1");
      EXPECT_EQ(text["totype"].asInt(), 1);
    }
    // The notice is stored after the failed message and takes its place in the conversation row.
    EXPECT_EQ(Conversation(c.touser, "msgid"), std::to_string(notice)) << "the notice is the conversation's last";
  }
  const std::vector<TPeerSentMessage> first = SentTo(kFriend);
  ASSERT_EQ(first.size(), 1u);
  // Each byte of the emoji becomes a percent sign and two lower-case hex digits, so F0 gives %f0.
  // The percent sign itself becomes %25, without which a receiver could not tell typed text from
  // an escape.
  EXPECT_EQ(first[0].content, "hi %f0%9f%98%80 100%25") << "four-byte characters and % escaped on the wire";
  EXPECT_EQ(first[0].msgid, "4294967296");
}

// A group notice is stored with its group: it belongs to the group's
// conversation, is deleted with it, and the group's next message moves the
// conversation row on as usual.
TEST_F(OutgoingMsgTest, AGroupRefusalNoticeStaysInTheGroupsConversation) {
  messages->ScriptNextSend(TPeerMessageService::Refusal(-12, "banned"));
  const int id = host.SendMsgIM(kGroup, 0, "hello", "");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, -12);
  // Compares two columns of the same row, so the notice is found only if fromgroup holds the group
  // as well as touser.
  const std::string inGroup = "touser='" + std::string(kGroup) + "' and fromgroup=touser";
  ASSERT_EQ(Notices(inGroup), 1);
  // The condition "1" matches every row: the refused message and its notice.
  ASSERT_EQ(Count("1"), 2);

  // The time lies far in the future so that this message is newer than the notice stored during
  // the run and has to replace it in the conversation row.
  const int next = Received(501, "20020@vorda.test", kGroup, kGroup, "later", 3, "2099-01-01 00:00:00");
  ASSERT_GT(next, 0);
  EXPECT_EQ(Conversation(kGroup, "msgid"), std::to_string(next));
  EXPECT_EQ(Conversation(kGroup, "content"), "later");
  // One row for the group means that the notice and the new message updated the same conversation
  // entry and did not add a second.
  EXPECT_EQ(db().QueryInt("select count(*) from vd_messagenew where account=?", -1, {std::string(kGroup)}), 1);

  EXPECT_EQ(Handler().DeleteAllMessagesOfUser(kGroup), 1);
  // Counting rows with deleted=0 holds whether the rows are removed or only flagged.
  EXPECT_EQ(Count("deleted=0"), 0) << "the notice went with the group's messages";
}

// A success reply with "previds" records them for the target's pending
// history fetch; a transfer also gives its remark and serial id to the
// stored one-to-one transfers of the conversation with the same content.
TEST_F(OutgoingMsgTest, AcceptedSendsRecordPrevidsAndTransferRemarks) {
  // Empties the list first, so that what is taken after the send can only come from that send's
  // reply.
  engine().SyncManager().TakePendingFetches();
  Json::Value result;
  result["msgid"] = "900";
  result["time"] = "2026-04-02 09:00:00";
  result["previds"] = "897,898";
  result["serialid"] = 12;
  messages->ScriptNextSend(TPeerMessageService::Accepted(result));
  const int id = host.SendMsgIM(kFriend, 0, "after a gap", "");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, 0);
  EXPECT_EQ(Message(id, "msgid"), "900");
  EXPECT_EQ(Message(id, "serialid"), "12");
  const auto pending = engine().SyncManager().TakePendingFetches();
  ASSERT_EQ(pending.count(kFriend), 1u);
  // The ids are kept as the one string the service sent, under the account the message went to.
  EXPECT_EQ(pending.at(kFriend), "897,898");

  int atflag = 0;
  const std::string offer = "{\"transferid\":\"t-1\"}";
  // Two stored offers that differ in their transferid. The first has the content that is sent
  // below and must change; the second is there to show that the match is on content, not just on
  // conversation and type.
  const int earlier = Handler().InsertIncomingMsg(700, kFriend, "", 1, 2, kOwn, 12, offer, "{\"status\":0}",
                                                  "2026-04-02 08:00:00", 0, 5, atflag);
  const int other = Handler().InsertIncomingMsg(701, kFriend, "", 1, 2, kOwn, 12, "{\"transferid\":\"t-2\"}",
                                                "{\"status\":0}", "2026-04-02 08:00:01", 0, 6, atflag);
  // Sends the very text of the first offer with status 1, so the first offer's remark should go
  // from status 0 to 1.
  const int transfer = host.SendMsgIM(kFriend, 12, offer.c_str(), "{\"status\":1}");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, transfer).status, 0);
  // The service chose this serial id, so it is read from the sent row and then expected in the
  // earlier one, replacing its 5.
  const std::string serial = Message(transfer, "serialid");
  EXPECT_EQ(Message(earlier, "remark"), "{\"status\":1}");
  EXPECT_EQ(Message(earlier, "serialid"), serial);
  EXPECT_EQ(Message(other, "remark"), "{\"status\":0}") << "another offer is left alone";
  EXPECT_EQ(Message(other, "serialid"), "6");
}

// Files: uploaded first (progress under the row id), then sent with the
// download address as content; the remark carries the given members, then
// the file's name and size, and for a thumbnail the full-size picture's
// address.
TEST_F(OutgoingMsgTest, FileAndThumbnailMessagesSendTheirUploadAddresses) {
  // Non-ASCII so that the check of the raw request body further down has something an encoder
  // might have escaped.
  const std::string name = "\xE7\x85\xA7\xE7\x89\x87 1.jpg";  // a non-ASCII name
  const std::string file = WriteFile(name, std::string(40000, 'p'));
  const int id = host.SendMsgFile(kFriend, 2, file.c_str(), "{\"w\":10}");
  const std::string storedRemark = Message(id, "remark");
  // The name and size are appended to the given object as text, after its own members. The order
  // and the space after each new colon are therefore part of the expected string.
  EXPECT_EQ(storedRemark, "{\"w\":10,\"filename\": \"" + name + "\",\"filesize\": 40000}");
  EXPECT_EQ(Message(id, "localpath"), file);
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGFILE, id).status, 0);
  ASSERT_EQ(storage.Uploads().size(), 1u);
  // The address is the peer's base address followed by the path the storage recorded, and it
  // replaces the content of both rows and the posted message.
  const std::string url = peer.HttpBase() + storage.Uploads()[0].remotePath;
  EXPECT_EQ(Message(id, "content"), url);
  EXPECT_EQ(Message(id, "sendstate"), "1");
  EXPECT_EQ(Conversation(kFriend, "content"), url);
  std::vector<TPeerSentMessage> sent = messages->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].content, url);
  EXPECT_EQ(sent[0].remark, storedRemark);
  bool raw = false;
  for (const TPeerRequest& r : peer.Requests())
    if (r.path == TPeerMessageService::kUserSend) raw = r.body.find(name) != std::string::npos;
  EXPECT_TRUE(raw) << "the name travels as raw UTF-8";
  // Progress events carry the row id in dialogID, so reports of other files are filtered out. The
  // last one must be 1000.
  std::vector<int> progress;
  for (const HostEvent& e : host.EventsOf(_EVENT_REPORT_SENDFILEPROGRESS))
    if (e.dialogID == id) progress.push_back(e.status);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1000);

  // A thumbnail: name and size of the thumbnail, the full-size picture sent
  // after it and named by its address in "orifile".
  storage.ClearUploads();
  const std::string thumb = WriteFile("thumb.jpg", std::string(300, 't'));
  const std::string full = WriteFile("full.jpg", std::string(9000, 'f'));
  const int pic = host.SendMsgThumbnailFile(kFriend, 2, thumb.c_str(), full.c_str(), "{}");
  // Before the upload "orifile" is the local path; once sent, it is the address. The given object
  // is empty, so the first member follows the brace without a comma.
  EXPECT_EQ(Message(pic, "remark"), "{\"filename\": \"thumb.jpg\",\"filesize\": 300,\"orifile\": \"" + full + "\"}");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGFILE, pic).status, 0);
  const auto uploads = storage.Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].data.size(), 300u) << "the thumbnail goes first";
  const std::string thumbUrl = peer.HttpBase() + uploads[0].remotePath;
  const std::string fullUrl = peer.HttpBase() + uploads[1].remotePath;
  sent = messages->Sent();
  // The service still remembers the earlier file message, so this is its second entry.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].content, thumbUrl);
  const Json::Value remark = ParseJson(sent[1].remark);
  EXPECT_EQ(remark["orifile"].asString(), fullUrl);
  EXPECT_EQ(remark["filename"].asString(), "thumb.jpg");
  EXPECT_EQ(remark["filesize"].asInt(), 300);
  EXPECT_EQ(Message(pic, "content"), thumbUrl);
  EXPECT_EQ(Message(pic, "remark"), sent[1].remark) << "the row keeps the remark as sent";

  // A full-size picture that cannot be uploaded: failed, nothing posted,
  // though the thumbnail went up.
  storage.ClearUploads();
  // The full-size path was never written. The thumbnail is uploaded first, so one upload is
  // recorded before the send fails with 11, and the service still has just the two earlier
  // messages.
  const int broken = host.SendMsgThumbnailFile(kFriend, 2, thumb.c_str(), dir.File("missing.jpg").c_str(), "{}");
  EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGFILE, broken).status, 11);
  EXPECT_EQ(Message(broken, "sendstate"), "0");
  EXPECT_EQ(storage.Uploads().size(), 1u);
  EXPECT_EQ(messages->Sent().size(), 2u);
}

// A forward is a new row to the new target, flagged forwarded and without
// mentions; a row that does not exist forwards nothing.
TEST_F(OutgoingMsgTest, AForwardCopiesTheMessageWithoutMentions) {
  // "from" is unrelated to mentions and must survive the forward, while "atAll" and "atUsers" must
  // not reach the new target.
  const int source = host.SendMsgIM(kFriend, 0, "look", "{\"atAll\":true,\"atUsers\":[\"x@d\"],\"from\":\"me\"}");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, source).status, 0);
  const int copy = host.FwSendMsg(kGroup, source);
  ASSERT_GT(copy, source);
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, copy).status, 0);
  EXPECT_EQ(Message(copy, "fwflag"), "1");
  EXPECT_EQ(Message(copy, "touser"), kGroup);
  EXPECT_EQ(Message(copy, "content"), "look");
  // "atAll" is switched to false, "atUsers" is gone and "from" stays. The newline at the end
  // counts too: the row and the posted remark are both compared with this exact text.
  const std::string remark = "{\"atAll\":false,\"from\":\"me\"}\n";
  EXPECT_EQ(Message(copy, "remark"), remark);
  const TPeerSentMessage sent = messages->Sent().back();
  EXPECT_EQ(sent.touser, kGroup);
  EXPECT_EQ(sent.remark, remark);
  // The forward edits its own copy of the remark; the source row keeps its mentions.
  EXPECT_EQ(Message(source, "remark"), "{\"atAll\":true,\"atUsers\":[\"x@d\"],\"from\":\"me\"}");

  // Taken before the failing forward, to show that it adds no row. The two posts counted below are
  // the source message and its copy.
  const int rows = Count("1");
  EXPECT_EQ(host.FwSendMsg(kGroup, 99999), 0);
  EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, 0).status, 11) << "queued under 0, and nothing is sent";
  EXPECT_EQ(Count("1"), rows);
  EXPECT_EQ(messages->Sent().size(), 2u);
}

// A resend shows the row as sending again before anything runs; a failed
// file message is uploaded again and goes 0, 2, 1.
TEST_F(OutgoingMsgTest, AResentFileMessageIsUploadedAgainAndGoesSendingThenSent) {
  const std::string file = WriteFile("doc.pdf", std::string(5000, 'd'));
  // Makes the storage give an unusable reply, so the upload fails and the message is not posted.
  storage.SetStorageReply(std::string("broken"));
  const int id = host.SendMsgFile(kFriend, 3, file.c_str(), "{}");
  EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGFILE, id).status, 11);
  EXPECT_EQ(Message(id, "sendstate"), "0");
  EXPECT_EQ(Conversation(kFriend, "sendstate"), "0");
  EXPECT_TRUE(messages->Sent().empty());

  // Restores the normal reply and drops uploads recorded so far, so that the single upload counted
  // later belongs to the resend.
  storage.SetStorageReply(std::nullopt);
  storage.ClearUploads();
  // Held like a first send, so that state 2 can be seen before the upload runs. The resend returns
  // the id it was given because it works on the same row.
  EXPECT_EQ(HoldRequests([&] { return host.RepeatSendMsg(id, ""); }), id);
  EXPECT_EQ(HeldCodes(), std::vector<int>{_REQUEST_HTTP_SENDMSGFILE}) << "the stored file is sent again";
  EXPECT_EQ(Message(id, "sendstate"), "2");
  EXPECT_EQ(Conversation(kFriend, "sendstate"), "2");
  ReleaseRequests();

  // Both attempts answer with the same code and row id, so waiting for an answer by id could
  // return the old failure. Waiting for two events and reading the second avoids that.
  const std::vector<HostEvent> answers = [&] {
    host.WaitForCount(_REQUEST_HTTP_SENDMSGFILE, 2, std::chrono::seconds(30));
    return host.EventsOf(_REQUEST_HTTP_SENDMSGFILE);
  }();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 0);
  EXPECT_EQ(Message(id, "sendstate"), "1");
  ASSERT_EQ(storage.Uploads().size(), 1u);
  EXPECT_EQ(Message(id, "content"), peer.HttpBase() + storage.Uploads()[0].remotePath);
  EXPECT_EQ(Count("1"), 1) << "the resend reused the row";

  // A text message is resent as a text message.
  const int text = host.SendMsgIM(kFriend, 0, "again", "");
  ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, text).status, 0);
  EXPECT_EQ(host.RepeatSendMsg(text, ""), text);
  // The first send has already been answered, so the second event of this code is the answer to
  // the resend.
  host.WaitForCount(_REQUEST_HTTP_SENDMSGIM, 2, std::chrono::seconds(30));
  EXPECT_EQ(messages->Sent().back().content, "again");
}

// Quick sends to one conversation reach the service in the order they were
// typed, while another conversation's sends go on at the same time.
TEST_F(OutgoingMsgTest, SendsOfOneConversationArriveInOrderBesideAnother) {
  constexpr int kSends = 200;
  const std::string other = "20099@vorda.test";
  // Uneven timing in the service gives a later send the chance to overtake an earlier one, which
  // would show if the sends of one conversation were not run one after another.
  messages->SetJitter(3);
  std::vector<int> ids;
  // The two targets take turns, so a single queue for all sends would also arrive in order. What
  // tells the difference is the in-flight count at the end.
  for (int i = 1; i <= kSends; ++i) {
    ids.push_back(host.SendMsgIM(kFriend, 0, std::to_string(i).c_str(), ""));
    ids.push_back(host.SendMsgIM(other.c_str(), 0, std::to_string(i).c_str(), ""));
  }
  // Waits for all 400 answers. A failure stops the test, since the checks below would otherwise
  // read an incomplete record.
  ASSERT_TRUE(host.WaitForCount(_REQUEST_HTTP_SENDMSGIM, ids.size(), std::chrono::seconds(120)));
  for (const HostEvent& e : host.EventsOf(_REQUEST_HTTP_SENDMSGIM)) EXPECT_EQ(e.status, 0);
  for (const std::string& touser : {std::string(kFriend), other}) {
    const std::vector<TPeerSentMessage> sent = SentTo(touser);
    ASSERT_EQ(sent.size(), static_cast<size_t>(kSends));
    // The service counts serial ids per conversation, so in both lists the entry at index 0 has
    // content "1" and serial id 1, and the last has 200.
    for (int i = 0; i < kSends; ++i) {
      ASSERT_EQ(sent[i].content, std::to_string(i + 1)) << touser << " out of order at " << i;
      EXPECT_EQ(sent[i].serialid, i + 1);
    }
    EXPECT_EQ(messages->MaxInFlight(touser), 1) << "one send of a conversation at a time";
  }
  // Exactly 2 is both the proof that the targets overlap and the upper limit, as each of them
  // allows one send at a time.
  EXPECT_EQ(messages->MaxInFlight(), 2) << "the two conversations ran side by side";
}

// Prompts are posted with the target's signature; nothing is stored.
TEST_F(OutgoingMsgTest, PromptsArePostedAndStoreNothing) {
  const int user = host.SendPromptMsg(kFriend, "typing \xF0\x9F\x98\x80", "{\"k\":1}");
  EXPECT_EQ(Answer(_REQUEST_PROMPTMSG, user).status, 0);
  const int group = host.SendPromptMsg(kGroup, "hi", "");
  EXPECT_EQ(Answer(_REQUEST_PROMPTMSG, group).status, 0);
  const auto users = messages->Bodies(TPeerMessageService::kUserPrompt);
  const auto groups = messages->Bodies(TPeerMessageService::kGroupPrompt);
  ASSERT_EQ(users.size(), 1u);
  ASSERT_EQ(groups.size(), 1u);
  // Prompts escape four-byte characters in the same way as messages do.
  EXPECT_EQ(users[0]["content"].asString(), "typing %f0%9f%98%80");
  EXPECT_EQ(users[0]["remark"].asString(), "{\"k\":1}");
  EXPECT_EQ(groups[0]["touser"].asString(), kGroup);
  // No row at all, neither for the user nor for the group.
  EXPECT_EQ(Count("1"), 0);
}

// Without an account database a send has nowhere to be stored: the request
// still goes under id 0 and is answered 11 without reaching the service.
TEST(OutgoingWithoutDatabase, ASendWithoutARowIsAnsweredElevenAndNotPosted) {
  // A plain TEST with its own host, because the point is a started host for which no account
  // database was opened.
  TestHost host;
  // Returns 0 before Start as well, but here only the return value is checked; the answer under id
  // 0 is expected after Start.
  EXPECT_EQ(host.SendMsgIM("20001@vorda.test", 0, "x", ""), 0) << "no engine yet";
  host.Start();
  EXPECT_EQ(host.SendMsgIM("20001@vorda.test", 0, "x", ""), 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDMSGIM, 0).status, 11);
  EXPECT_EQ(host.FwSendMsg("20001@vorda.test", 1), 0);
  // A resend returns the id it was given even though no row can be found. It is then answered as a
  // text message, under that id, with 11.
  EXPECT_EQ(host.RepeatSendMsg(7, ""), 7);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDMSGIM, 7).status, 11);
}

}  // namespace
