// A text the service stored though its sender never read the answer is kept
// once: a resend first looks through the conversation's messages at the
// service since the row's first send, and a history that brings the text back gives it to the row it was
// sent from, failed or still sending. Equal texts sent on purpose stay apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "history_service.h"
#include "support/outgoing_fixture.h"

namespace {

constexpr char kOlder[] = "2026-01-01 10:00:00";

class SentCopyTest : public OutgoingFixture {
 protected:
  void SetUp() override {
    OutgoingFixture::SetUp();
    history = std::make_unique<TPeerHistoryService>(peer, kOwn, kToken);
  }
  void TearDown() override {
    for (const std::string& failure : history->Failures()) ADD_FAILURE() << failure;
    OutgoingFixture::TearDown();
  }

  // A text to `to` whose send the service answers with HTTP 500: the row is
  // failed. Returns its row id.
  int FailedText(const std::string& to, const std::string& text) {
    messages->ScriptNextSend(TPeerMessageService::ServerError());
    const int id = host.SendMsgIM(to.c_str(), 0, text.c_str(), "");
    EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, 6);
    EXPECT_EQ(Message(id, "sendstate"), "0");
    return id;
  }
  // A text to `to` the service accepts under msgid. Returns its row id.
  int SentText(const std::string& to, const std::string& text, int64_t msgid) {
    messages->SetNextMsgid(msgid);
    const int id = host.SendMsgIM(to.c_str(), 0, text.c_str(), "");
    EXPECT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, 0);
    return id;
  }
  // The service's copy of an own text to `to`, the first of its
  // conversation (serial id 1, as the service numbers a send there).
  void StoredAtService(int64_t msgid, const std::string& to, const std::string& text, const std::string& time) {
    TPeerHistoryMessage message;
    message.id = msgid;
    message.fromuser = kOwn;
    message.touser = to;
    message.content = text;
    message.curtime = time;
    message.fromdev = kOwnDevice;
    message.serialid = 1;
    history->Add(message);
  }
  // The answers of one request code for one row among the events.
  static size_t AnswersOf(const std::vector<HostEvent>& events, int code, int id) {
    size_t n = 0;
    for (const HostEvent& e : events) n += e.method == code && e.dialogID == id;
    return n;
  }
  int Rows(const std::string& to, const std::string& text) {
    return db().QueryInt("select count(*) from vd_message where touser=? and content=?", -1, {to, text});
  }

  std::unique_ptr<TPeerHistoryService> history;
};

// A resend of a failed row: a copy of the first send at the service, and only
// one that no other row holds and that is not older than the row, makes the
// row sent with the copy's ids and posts nothing; otherwise the text is
// posted again.
TEST_F(SentCopyTest, AResendPostsNothingWhenTheServiceStoredTheFirstSend) {
  enum class TCopy { kNone, kSameTime, kOlder, kOtherText, kHeldByAnotherRow };
  struct Case {
    const char* what;
    const char* to;
    TCopy copy;
    bool posted;
  };
  const Case cases[] = {
      {"the service stored the first send", "20001@vorda.test", TCopy::kSameTime, false},
      {"the service holds nothing", "20002@vorda.test", TCopy::kNone, true},
      {"the service holds an equal text from before the row", "20003@vorda.test", TCopy::kOlder, true},
      {"the service holds another text", "20004@vorda.test", TCopy::kOtherText, true},
      {"the service's equal text is another row's, sent on purpose", "20005@vorda.test", TCopy::kHeldByAnotherRow,
       true},
  };
  int64_t msgid = 8100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    msgid += 10;
    if (c.copy == TCopy::kHeldByAnotherRow) SentText(c.to, "hello", msgid);
    const int id = FailedText(c.to, "hello");
    const std::string rowTime = Message(id, "sendtime");
    if (c.copy != TCopy::kNone) {
      StoredAtService(msgid, c.to, c.copy == TCopy::kOtherText ? "hullo" : "hello",
                      c.copy == TCopy::kOlder ? kOlder : rowTime);
    }
    const int posts = messages->RequestCount(TPeerMessageService::kUserSend);
    messages->SetNextMsgid(msgid + 5);
    host.RepeatSendMsg(id, "");
    ASSERT_TRUE(host.WaitFor(
        [&](const std::vector<HostEvent>& events) { return AnswersOf(events, _REQUEST_HTTP_SENDMSGIM, id) == 2; }));
    EXPECT_EQ(host.EventsOf(_REQUEST_HTTP_SENDMSGIM).back().status, 0);
    EXPECT_EQ(messages->RequestCount(TPeerMessageService::kUserSend), posts + (c.posted ? 1 : 0));
    EXPECT_EQ(Message(id, "sendstate"), "1");
    EXPECT_EQ(Message(id, "msgid"), std::to_string(c.posted ? msgid + 5 : msgid));
    EXPECT_EQ(Conversation(c.to, "sendstate"), "1");
    EXPECT_EQ(Rows(c.to, "hello"), c.copy == TCopy::kHeldByAnotherRow ? 2 : 1);
  }
}

// The resend's look-back pages through the conversation's ids, 100 a page,
// newest first, until it finds the copy or reaches messages older than the
// row's first send, and reads at most 20 pages: a copy behind any number of
// newer messages up to that bound is found, and a row with no copy costs
// only the pages since its first send.
TEST_F(SentCopyTest, AResendLooksBackToTheRowsFirstSendAndNoFurther) {
  struct Case {
    const char* what;
    const char* to;
    bool copy;
    int newer;  // messages of the peer after the first send
    int older;  // messages of the peer before it
    int pages;  // id pages asked for
  };
  const Case cases[] = {
      {"a copy behind 21 newer messages", "20041@vorda.test", true, 21, 50, 1},
      {"a copy behind 150 newer messages", "20042@vorda.test", true, 150, 50, 2},
      {"a copy behind 1,950 newer messages", "20043@vorda.test", true, 1950, 0, 20},
      {"no copy, 150 newer and 300 older messages", "20044@vorda.test", false, 150, 300, 2},
      {"no copy, 2,500 newer messages", "20045@vorda.test", false, 2500, 0, 20},
      {"a copy behind 2,500 newer messages, past the bound", "20046@vorda.test", true, 2500, 0, 20},
  };
  int64_t msgid = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = FailedText(c.to, "look back");
    const std::string rowTime = Message(id, "sendtime");
    auto peerText = [&](const std::string& time) {
      TPeerHistoryMessage message;
      message.id = ++msgid;
      message.fromuser = c.to;
      message.touser = kOwn;
      message.content = "text " + std::to_string(msgid);
      message.curtime = time;
      history->Add(message);
    };
    for (int i = 0; i < c.older; ++i) peerText(kOlder);
    const int64_t copy = ++msgid;
    if (c.copy) StoredAtService(copy, c.to, "look back", rowTime);
    for (int i = 0; i < c.newer; ++i) peerText(rowTime);
    const bool found = c.copy && c.newer < 2000;

    const int pages = history->RequestCount(TPeerHistoryService::kUserIds);
    const int posts = messages->RequestCount(TPeerMessageService::kUserSend);
    messages->SetNextMsgid(++msgid);
    host.RepeatSendMsg(id, "");
    ASSERT_TRUE(host.WaitFor(
        [&](const std::vector<HostEvent>& events) { return AnswersOf(events, _REQUEST_HTTP_SENDMSGIM, id) == 2; }));
    EXPECT_EQ(host.EventsOf(_REQUEST_HTTP_SENDMSGIM).back().status, 0);
    EXPECT_EQ(history->RequestCount(TPeerHistoryService::kUserIds), pages + c.pages);
    EXPECT_EQ(messages->RequestCount(TPeerMessageService::kUserSend), posts + (found ? 0 : 1));
    EXPECT_EQ(Message(id, "msgid"), std::to_string(found ? copy : msgid));
    EXPECT_EQ(Rows(c.to, "look back"), 1);
    EXPECT_EQ(Count("touser='" + std::string(kOwn) + "' and fromuser='" + c.to + "'"), 0)
        << "the messages looked through are not stored";
  }
}

// A history that brings back an own text gives it to the failed or still
// sending row it was sent from: one row, sent, with the service's ids, and
// the answer of a send still under way changes nothing more. An equal text
// older than the row is a message of its own.
TEST_F(SentCopyTest, AHistoryCopyOfAnUnsentRowBecomesThatRow) {
  struct Case {
    const char* what;
    const char* to;
    bool sending;  // else failed
    bool older;
    int rows;
  };
  const Case cases[] = {
      {"a failed row", "20011@vorda.test", false, false, 1},
      {"a row still sending", "20012@vorda.test", true, false, 1},
      {"a failed row beside an older equal text", "20013@vorda.test", false, true, 2},
  };
  int64_t msgid = 8500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    msgid += 10;
    int id = 0;
    if (c.sending) {
      messages->SetNextMsgid(msgid);
      messages->HoldRequest(TPeerMessageService::kUserSend,
                            messages->RequestCount(TPeerMessageService::kUserSend) + 1);
      id = host.SendMsgIM(c.to, 0, "hi there", "");
      ASSERT_TRUE(messages->WaitHeld(TPeerMessageService::kUserSend, std::chrono::seconds(30)));
    } else {
      id = FailedText(c.to, "hi there");
    }
    StoredAtService(msgid, c.to, "hi there", c.older ? kOlder : Message(id, "sendtime"));
    ASSERT_EQ(Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(c.to, -1, 20)).status, 0);
    if (c.sending) {
      messages->ReleaseHeld(TPeerMessageService::kUserSend);
      ASSERT_EQ(Answer(_REQUEST_HTTP_SENDMSGIM, id).status, 0);
    }
    EXPECT_EQ(Rows(c.to, "hi there"), c.rows);
    EXPECT_EQ(Count("msgid=" + std::to_string(msgid)), 1);
    EXPECT_EQ(Message(id, "sendstate"), c.older ? "0" : "1");
    EXPECT_EQ(Message(id, "msgid"), c.older ? "0" : std::to_string(msgid));
    if (!c.older) {
      EXPECT_EQ(Message(id, "serialid"), "1");
      EXPECT_EQ(Conversation(c.to, "sendstate"), "1");
    }
  }
}

// In a group another member's equal text is never the own row's copy: a
// resend of the own failed row posts it again, and a history that brings the
// member's text stores it as the member's, beside the own row, which stays
// failed. The member's text stands before and after the own row.
TEST_F(SentCopyTest, InAGroupAnotherMembersEqualTextIsNeverTheOwnRowsCopy) {
  constexpr char kMember[] = "20031@vorda.test";
  struct Case {
    const char* what;
    const char* group;
    bool resend;  // else a history brings the member's text
    bool older;   // the member's text stands before the own row
  };
  const Case cases[] = {
      {"a resend, the member's text after the own row", "30001@group.vorda.test", true, false},
      {"a resend, the member's text before the own row", "30002@group.vorda.test", true, true},
      {"a history, the member's text after the own row", "30003@group.vorda.test", false, false},
      {"a history, the member's text before the own row", "30004@group.vorda.test", false, true},
  };
  int64_t msgid = 8700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    msgid += 10;
    const int id = FailedText(c.group, "ok");
    TPeerHistoryMessage member;
    member.id = msgid;
    member.fromuser = kMember;
    member.fromgroup = c.group;
    member.touser = c.group;
    member.content = "ok";
    member.curtime = c.older ? kOlder : Message(id, "sendtime");
    member.serialid = msgid;
    history->Add(member);
    if (c.resend) {
      const int posts = messages->RequestCount(TPeerMessageService::kGroupSend);
      messages->SetNextMsgid(msgid + 5);
      host.RepeatSendMsg(id, "");
      ASSERT_TRUE(host.WaitFor(
          [&](const std::vector<HostEvent>& events) { return AnswersOf(events, _REQUEST_HTTP_SENDMSGIM, id) == 2; }));
      EXPECT_EQ(messages->RequestCount(TPeerMessageService::kGroupSend), posts + 1) << "the own text is posted";
      EXPECT_EQ(Message(id, "sendstate"), "1");
      EXPECT_EQ(Message(id, "msgid"), std::to_string(msgid + 5));
    } else {
      ASSERT_EQ(Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(c.group, -1, 20)).status, 0);
      EXPECT_EQ(Message(id, "sendstate"), "0") << "the own row stays failed";
      EXPECT_EQ(Message(id, "msgid"), "0");
      EXPECT_EQ(Count("msgid=" + std::to_string(msgid) + " and fromuser='" + kMember + "'"), 1)
          << "the member's text is stored as the member's";
      EXPECT_EQ(Rows(c.group, "ok"), 2);
    }
  }
}

}  // namespace
