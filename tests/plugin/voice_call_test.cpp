// Voice-call signalling: the host's commands as the voice-call service
// receives them (request 200501), the peer's call pushes as event 100028 and
// the confirmations the service receives, and the summary texts.
#include "im/voice_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/push_e2e_fixture.h"

namespace {

TEST(VoiceCallTexts, DurationsAndActionNames) {
  const struct {
    int seconds;
    const char* text;
  } durations[] = {{0, "00:00"}, {59, "00:59"}, {75, "01:15"}, {3599, "59:59"}, {3600, "01:00:00"},
                   {360000, "100:00:00"}};
  for (const auto& d : durations) EXPECT_EQ(HVoiceCall::FormatDuration(d.seconds), d.text) << d.seconds;

  const char* const names[] = {"invite",      "cancel",        "accepted",     "rejected",
                               "hangup",      "ring",          "busy",         "acceptack",
                               "call_error",  "session_error", "call_timeout", "accept_ack_timeout",
                               "exceedtime",  "heartbeat"};
  for (int i = 0; i < kCallActionCount; ++i) {
    EXPECT_STREQ(HVoiceCall::ActionName(i), names[i]);
    EXPECT_EQ(HVoiceCall::ActionIndex(names[i]), i);
  }
  for (int index : {-1, 14, 100}) EXPECT_STREQ(HVoiceCall::ActionName(index), "unknow") << index;
  for (const char* name : {"Invite", "unknow", "", "invite_ok"}) EXPECT_EQ(HVoiceCall::ActionIndex(name), -1) << name;

  std::string summary = "kept";
  EXPECT_EQ(HVoiceCall::DescribeCallContent("not json", summary), 1);
  EXPECT_EQ(summary, "kept");
  EXPECT_EQ(HVoiceCall::DescribeCallContent("{\"action\":\"busy\",\"duration\":3600}", summary), 0);
  EXPECT_EQ(summary, "{\"duration\": \"01:00:00\",\"action\": 6,\"reason\": \"\"}");
}

class VoiceCalls : public PushEndToEnd {
 protected:
  static constexpr char kCaller[] = "20001@vorda.test";

  // A "call"/"voice" push whose "msg" is the given text.
  void CallPush(const std::string& caller, const std::string& msg) {
    im.SendPush(caller, kOwn, "call", {{"msgtype", "voice"}, {"msg", msg}});
  }
  static std::string Command(const std::string& cmd, const std::string& channel) {
    return "{\"cmd\":\"" + cmd + "\",\"channelName\":\"" + channel + "\",\"reason\":\"why\"}";
  }
  // The bodies the voice-call service received, in order.
  std::vector<std::string> ServiceBodies() {
    std::vector<std::string> bodies;
    for (const TPeerRequest& r : RequestsTo("/call/request.do")) bodies.push_back(r.body);
    return bodies;
  }
  // Waits for the confirmations' answers: 200102 with dialog id -1.
  bool WaitForConfirmations(size_t count) {
    return host.WaitFor(
        [&](const std::vector<HostEvent>& events) {
          size_t n = 0;
          for (const HostEvent& e : events) n += e.method == _REQUEST_HTTP_SENDPOST && e.dialogID == -1;
          return n >= count;
        },
        Limit());
  }
  static std::string Confirmation(const std::string& cmd, const std::string& channel, const std::string& caller) {
    return "{\"type\": \"voice\",\"cmd\": \"" + cmd + "\",\"channelName\": \"" + channel + "\",\"toUser\": \"" +
           caller + "\",\"deviceType\": 2}";
  }
  static std::string Signal(int action, const std::string& caller, const std::string& channel) {
    return "{\"action\": " + std::to_string(action) + ",\"account\": \"" + caller +
           "\",\"reason\": \"why\",\"channelName\": \"" + channel + "\"}";
  }
};

TEST_F(VoiceCalls, CommandsReachTheServiceAndItsReplyTheHost) {
  const struct {
    int cmd;
    const char* name;
  } commands[] = {{0, "invite"}, {4, "hangup"}, {13, "heartbeat"}, {14, "unknow"}, {-1, "unknow"}};
  for (const auto& c : commands) {
    const size_t before = ServiceBodies().size();
    const int id = host.SendVoiceCall("chan-1", kCaller, c.cmd, "no \"answer\"");
    const HostEvent answer = host.AnswerOf(_REQUEST_VOICECALL, id, Limit());
    EXPECT_EQ(answer.status, 0) << c.cmd;
    EXPECT_EQ(answer.text, "{\"code\":1,\"msg\":\"OK\"}") << c.cmd;
    const std::vector<std::string> bodies = ServiceBodies();
    ASSERT_EQ(bodies.size(), before + 1) << c.cmd;
    EXPECT_EQ(bodies.back(), std::string("{\"type\": \"voice\",\"cmd\": \"") + c.name +
                                 "\",\"channelName\": \"chan-1\",\"reason\": \"no \\\"answer\\\"\","
                                 "\"toUser\": \"20001@vorda.test\",\"deviceType\": 2}")
        << c.cmd;
  }

  // A service that does not answer: the post's failure is the status.
  http.Stop();
  const int id = host.SendVoiceCall("chan-1", kCaller, 0, "");
  const HostEvent failed = host.AnswerOf(_REQUEST_VOICECALL, id, Limit());
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.text, "");
}

TEST_F(VoiceCalls, PushesBecomeSignalsAndKnownCommandsAreConfirmed) {
  // A caller whose account is part of a listed one is not listed itself.
  Engine().SetBlackList("120001@vorda.test,20003@vorda.test");
  CallPush(kCaller, Command("invite", "c1"));
  ASSERT_TRUE(WaitForConfirmations(1));
  Settle();
  std::vector<HostEvent> signals = EventsOf(_EVENT_VOICECALL_SIGNAL);
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals[0].text, Signal(0, kCaller, "c1"));
  EXPECT_EQ(signals[0].status, 0);
  EXPECT_EQ(signals[0].dialogID, 0);
  EXPECT_EQ(ServiceBodies(), std::vector<std::string>{Confirmation("invite_ok", "c1", kCaller)});
  const HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDPOST, -1);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\":1,\"msg\":\"OK\"}");

  // A listed caller's invite is confirmed but not shown; its hangup is shown.
  const std::string listed = "20003@vorda.test";
  CallPush(listed, Command("invite", "c2"));
  CallPush(listed, Command("hangup", "c2"));
  ASSERT_TRUE(WaitForConfirmations(3));
  Settle();
  signals = EventsOf(_EVENT_VOICECALL_SIGNAL);
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_EQ(signals[1].text, Signal(4, listed, "c2"));

  // An unknown command is shown with action -1 and not confirmed; a "msg"
  // that is not JSON, and a call push of another kind, do nothing. A known
  // command after them shows that they have been handled.
  CallPush(kCaller, Command("dance", "c3"));
  CallPush(kCaller, "not json");
  im.SendPush(kCaller, kOwn, "call", {{"msgtype", "video"}, {"msg", Command("invite", "c4")}});
  CallPush(kCaller, Command("ring", "c5"));
  ASSERT_TRUE(WaitForConfirmations(4));
  Settle();
  signals = EventsOf(_EVENT_VOICECALL_SIGNAL);
  ASSERT_EQ(signals.size(), 4u);
  EXPECT_EQ(signals[2].text, Signal(-1, kCaller, "c3"));
  EXPECT_EQ(signals[3].text, Signal(5, kCaller, "c5"));
  const std::vector<std::string> expected = {
      Confirmation("invite_ok", "c1", kCaller), Confirmation("hangup_ok", "c2", listed),
      Confirmation("invite_ok", "c2", listed), Confirmation("ring_ok", "c5", kCaller)};
  std::vector<std::string> bodies = ServiceBodies();
  ASSERT_EQ(bodies.size(), expected.size());
  // Two workers post the confirmations: the listed caller's two may cross.
  std::sort(bodies.begin() + 1, bodies.begin() + 3);
  EXPECT_EQ(bodies, expected);
}

}  // namespace
