// A stored message as the forward and resend paths send it again.
#pragma once

#include <cstdint>
#include <string>

struct TMsgSendArgs {
  std::string touser;     // the message's target account
  int msgtype = 0;
  std::string content;
  std::string remark;     // the message's extension JSON
  std::string localpath;  // the local file of a file message
  int fwflag = 0;
  int64_t msgid = 0;      // the server's id; 0 while never sent

  // Empties the four texts.
  void Clear() {
    touser.clear();
    content.clear();
    remark.clear();
    localpath.clear();
  }
};
