// Voice-call signalling. The client only relays call commands: the host's
// commands go to the voice-call service (request 200501), the peer's arrive
// as "call"/"voice" pushes that become event 100028 and are confirmed to the
// service, and stored call records get a short display summary. The audio is
// not handled here.
#pragma once

#include <string>

class TAPIPacket;
class THttpTaskManager;
class TIMPacket;
class TSessionView;

// The call commands by index, as the service names them.
enum TVoiceCallAction {
  kCallInvite = 0,
  kCallCancel,
  kCallAccepted,
  kCallRejected,
  kCallHangup,
  kCallRing,
  kCallBusy,
  kCallAcceptAck,
  kCallError,
  kCallSessionError,
  kCallTimeout,
  kCallAcceptAckTimeout,
  kCallExceedTime,
  kCallHeartbeat,
  kCallActionCount
};

// Made on the stack for one request or one push; reads the engine's session
// (device type, black list) through the view it is given.
class HVoiceCall {
 public:
  HVoiceCall(THttpTaskManager& manager, const TSessionView& session);
  virtual ~HVoiceCall() = default;

  // Request 200501: the packet's first argument holds the items "cmd" (an
  // action index), "touser", "channelName" and "reason". Posts the command
  // to the voice-call service synchronously; the reply body becomes the
  // packet's result text. Returns 0, or the post's error code (1 no reply,
  // 2 any other failure).
  int RequestCall(TAPIPacket& packet);
  // A pushed "call"/"voice" envelope. Fills out with the text of event
  // 100028, or leaves it empty for an invite from a black-listed (or
  // unnamed) caller. A known command is confirmed to the service with
  // "<cmd>_ok" as a queued POST (200102, dialog id -1). A "msg" parameter
  // that is not a JSON object does nothing at all.
  void OnCallPush(const TIMPacket& packet, std::string& out);
  // The display summary of a stored call record: out becomes {"duration",
  // "action", "reason"} when the content is a JSON object. Returns 0; 1 with
  // out unchanged when it is not.
  static int DescribeCallContent(const std::string& content, std::string& out);

  // The index of an action name (exact), or -1.
  static int ActionIndex(const std::string& name);
  // The name of an action index; "unknow" outside the table.
  static const char* ActionName(int index);
  // "mm:ss", or "hh:mm:ss" from one hour on (hours keep every digit).
  static std::string FormatDuration(int seconds);

 private:
  // The JSON object a command is posted with.
  std::string CommandBody(const std::string& cmd, const std::string& channelName, const std::string* reason,
                          const std::string& toUser) const;

  THttpTaskManager& manager_;
  const TSessionView& session_;
};
