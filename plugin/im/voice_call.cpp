/*
 * Translates call commands between the host, the voice-call service and pushes from the peer. A
 * host command carries an action index that becomes a name in the posted JSON; a push carries a
 * name that becomes an index in the event text. Both directions use one name table and one body
 * builder, but a host command waits for the reply while a confirmation is queued.
 */
#include "im/voice_call.h"

#include <cstdio>
#include <memory>

#include "base/json_util.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "core/packet_queue.h"
#include "core/session_view.h"
#include "im/im_packet.h"
#include "im/push_routes.h"
#include "net/http_task_manager.h"

namespace {

// The position in this table is the action index, so the order must match TVoiceCallAction. A name
// inserted in the middle would shift the indexes given to the host.
constexpr const char* kActionNames[kCallActionCount] = {
    "invite",     "cancel",        "accepted",     "rejected",           "hangup",
    "ring",       "busy",          "acceptack",    "call_error",         "session_error",
    "call_timeout", "accept_ack_timeout", "exceedtime", "heartbeat"};

std::string CallServiceURL() { return THttpTaskManager::BuildServiceURL("/call/request.do", "voice_call"); }

}  // namespace

HVoiceCall::HVoiceCall(THttpTaskManager& manager, const TSessionView& session)
    : manager_(manager), session_(session) {}

int HVoiceCall::ActionIndex(const std::string& name) {
  for (int i = 0; i < kCallActionCount; ++i)
    if (name == kActionNames[i]) return i;
  return -1;
}

const char* HVoiceCall::ActionName(int index) {
  return index >= 0 && index < kCallActionCount ? kActionNames[index] : "unknow";
}

// The hours part is dropped only when it prints as "00": 65 seconds give "01:05", and 3725 give
// "01:02:05" (3725 / 3600 = 1, the remaining 125 / 60 = 2, and 3725 % 60 = 5).
std::string HVoiceCall::FormatDuration(int seconds) {
  char hours[16], minutes[16], secs[16];
  std::snprintf(hours, sizeof hours, "%02d", seconds / 3600);
  std::snprintf(minutes, sizeof minutes, "%02d", seconds % 3600 / 60);
  std::snprintf(secs, sizeof secs, "%02d", seconds % 60);
  const std::string tail = std::string(minutes) + ":" + secs;
  return std::string(hours) == "00" ? tail : std::string(hours) + ":" + tail;
}

// A null reason leaves the field out, as confirmations do; an empty string still sends the field.
std::string HVoiceCall::CommandBody(const std::string& cmd, const std::string& channelName,
                                    const std::string* reason, const std::string& toUser) const {
  std::string items = MakeJsonStringField("type", "voice") + MakeJsonStringField("cmd", cmd) +
                      MakeJsonStringField("channelName", channelName);
  if (reason) items += MakeJsonStringField("reason", *reason);
  items += MakeJsonStringField("toUser", toUser) + MakeJsonIntField("deviceType", session_.Session().deviceType);
  return WrapJsonObject(items);
}

int HVoiceCall::RequestCall(TAPIPacket& packet) {
  TJsonArgs args;
  args.Parse(packet.param1);
  const std::string reason = args.GetString("reason");
  // An index outside the table is not refused here: it is posted with the command "unknow".
  const std::string body =
      CommandBody(ActionName(args.GetInt("cmd")), args.GetString("channelName"), &reason, args.GetString("touser"));
  int error = 0;
  packet.result = manager_.SyncPost(CallServiceURL(), body, error);
  return error;
}

void HVoiceCall::OnCallPush(const TIMPacket& packet, std::string& out) {
  const Plugin plugin;
  const Json::Value msg = plugin.ParseJson(packet.GetParam("msg"));
  if (!msg.isObject()) return;
  const std::string cmd = plugin.GetJsonString(msg, "cmd");
  const std::string channelName = plugin.GetJsonString(msg, "channelName");
  const std::string reason = plugin.GetJsonString(msg, "reason");
  const std::string& caller = packet.GetFrom();
  const int action = ActionIndex(cmd);

  // An invite from a black-listed or unnamed caller is confirmed but not shown.
  const bool listed = caller.empty() || IsBlackListed(session_.Session().blackList, caller);
  // Only the invite is held back for a listed caller. A cancel or hangup from the same caller
  // still fills out, and so does an unknown command, with action -1.
  if (!(listed && action == kCallInvite)) {
    out = WrapJsonObject(MakeJsonIntField("action", action) + MakeJsonStringField("account", caller) +
                         MakeJsonStringField("reason", reason) + MakeJsonStringField("channelName", channelName));
  }
  // An unknown command stops here, after its event text was made, so the service gets no
  // confirmation for it.
  if (action < 0) return;
  const std::string confirmation = CommandBody(cmd + "_ok", channelName, nullptr, caller);
  manager_.PostTask(MakeRequestPacket(_REQUEST_HTTP_SENDPOST, -1, CallServiceURL(), confirmation));
}

int HVoiceCall::DescribeCallContent(const std::string& content, std::string& out) {
  const Plugin plugin;
  const Json::Value record = plugin.ParseJson(content);
  if (!record.isObject()) return 1;
  // An action name that is not in the table is reported as -1 and does not make the call fail.
  out = WrapJsonObject(MakeJsonStringField("duration", FormatDuration(plugin.GetJsonInt(record, "duration"))) +
                       MakeJsonIntField("action", ActionIndex(plugin.GetJsonString(record, "action"))) +
                       MakeJsonStringField("reason", plugin.GetJsonString(record, "reason")));
  return 0;
}
