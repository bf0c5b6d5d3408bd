// What a send and a recall share on the wire: the service path, the request
// signature and the reading of an accepted reply.
#pragma once

#include <string>

class TServiceReply;

// The IM server's send path for the target: the group path for a group
// account, else the one-to-one path.
std::string MessageSendURL(const std::string& touser);
// The "finger" of a message body: the request signature of the target.
std::string MessageFinger(const std::string& touser);

// The status of a send, prompt or recall reply: 0 for code 1; 13 for a reply
// that is not JSON or has no code (code 0, which would read as success);
// otherwise the service's refusal code.
int MessageReplyStatus(const TServiceReply& reply);

// The server id and time of an accepted send or recall. A reply without a
// decimal "msgid" gives "0" and one without "time" the local time now, so the
// message is still recorded as sent.
struct TAcceptedSend {
  explicit TAcceptedSend(const TServiceReply& reply);
  std::string msgid;
  std::string time;
};
