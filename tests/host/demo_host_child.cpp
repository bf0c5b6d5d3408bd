// A host of the demo tests: one process, linked only to libplugin.so, signed
// in as one account against the demo service, driven line by line on its
// standard input and telling everything on its standard output (one line
// each, line breaks in texts written as "\n"):
//   "E <method> <status> <dialog> <text>"  every callback
//   "R <result>"                           the result of a command
//   "Q <column>\t<column>..."              a query's rows, then "Q."
// Commands:
//   send <touser> <msgtype> <content>      SendMsgIM; R the row id
//   sendmany <touser> <count> <prefix>     count texts prefix0, prefix1, ...; R the count
//   file <touser> <msgtype> <path>         SendMsgFile; R the row id
//   read <account>                         UpdateLastRead; R the dialog id
//   open <account>                         SetCurChatSession and UpdateLastRead, as the chat
//                                          page does; then, as the page does, each new message
//                                          and read mark naming the account is answered with
//                                          UpdateLastRead, told first as "E -1 0 <dialog> read";
//                                          R the dialog id
//   revoke <row id>                        RevokeMsg; R its result
//   resend <row id>                        RepeatSendMsg; R its result
//   download <url> <path>                  DownloadFile; R the dialog id
//   post <path> <server kind> <body>      SendPost to the service; "$transid"
//                                          in the body becomes a new one; R the dialog id
//   sql <statement>                        DBSelectSql on the account database
//   quit                                   Release, then exit 0
//
// Usage: demo_host_child <http port> <database path> <phone>
// The child signs in at once (the login's events are printed like all
// others) and exits 3 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "api/api_interface.h"

namespace {

std::mutex outMutex;

// One line of output; line breaks and backslashes in the text escaped.
void Say(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  std::lock_guard<std::mutex> lock(outMutex);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class ChildHost : public TAPIInterface {};

ChildHost* theHost = nullptr;
std::mutex openMutex;
std::string openChat;  // the conversation the "open" command opened

// The chat page's read update: a new dialog id, told, then queued.
int ReadConversation(const std::string& account) {
  const int id = theHost->CreateDialogID();
  Say("E -1 0 " + std::to_string(id) + " read");
  return theHost->UpdateLastRead(id, account.c_str()) >= 0 ? id : -1;
}

void OnEvent(int method, int status, int dialogID, int, const char* text) {
  if ((method == 100008 || method == 100025) && text) {
    std::string open;
    {
      std::lock_guard<std::mutex> lock(openMutex);
      open = openChat;
    }
    if (!open.empty() && std::string(text).find(open) != std::string::npos) ReadConversation(open);
  }
  Say("E " + std::to_string(method) + " " + std::to_string(status) + " " + std::to_string(dialogID) + " " +
      (text ? text : ""));
}

// The word at the start of rest, which loses it and the blank after it.
std::string Word(std::string& rest) {
  const size_t blank = rest.find(' ');
  std::string word = rest.substr(0, blank);
  rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
  return word;
}

void Query(ChildHost& host, const std::string& sql) {
  const long handle = host.DBSelectSql(sql.c_str());
  if (handle != 0) {
    const int rows = host.DBGetRecordCount(handle);
    const int columns = host.DBGetFieldCount(handle);
    for (int r = 0; r < rows; ++r) {
      std::string line = "Q ";
      for (int c = 0; c < columns; ++c) {
        const char* value = host.DBGetStrValue(handle, r, c);
        line += (c ? "\t" : "") + std::string(value ? value : "");
      }
      Say(line);
    }
    host.DBRelease(handle);
  }
  Say("Q.");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  ChildHost host;
  theHost = &host;
  host.Init();
  host.SetCallBack(&OnEvent);
  host.Run();
  host.SetServerInfo("127.0.0.1", std::atoi(argv[1]));
  host.SetDeviceType(2);
  if (host.SetDatabase(argv[2]) < 1) return 3;
  host.SetMobileLogin(argv[3], "86", "123456", "device-1", 1);
  host.MakeRegister();

  std::string line;
  while (std::getline(std::cin, line)) {
    std::string rest = line;
    const std::string command = Word(rest);
    if (command == "send" || command == "file") {
      const std::string to = Word(rest);
      const int msgtype = std::atoi(Word(rest).c_str());
      const int row = command == "send" ? host.SendMsgIM(to.c_str(), msgtype, rest.c_str(), "")
                                        : host.SendMsgFile(to.c_str(), msgtype, rest.c_str(), "{}");
      Say("R " + std::to_string(row));
    } else if (command == "sendmany") {
      const std::string to = Word(rest);
      const int count = std::atoi(Word(rest).c_str());
      for (int i = 0; i < count; ++i) host.SendMsgIM(to.c_str(), 0, (rest + std::to_string(i)).c_str(), "");
      Say("R " + std::to_string(count));
    } else if (command == "read") {
      const int id = host.CreateDialogID();
      Say("R " + std::to_string(host.UpdateLastRead(id, rest.c_str()) >= 0 ? id : -1));
    } else if (command == "open") {
      host.SetCurChatSession(rest.c_str());
      {
        std::lock_guard<std::mutex> lock(openMutex);
        openChat = rest;
      }
      Say("R " + std::to_string(ReadConversation(rest)));
    } else if (command == "revoke") {
      Say("R " + std::to_string(host.RevokeMsg(std::atoi(rest.c_str()))));
    } else if (command == "resend") {
      Say("R " + std::to_string(host.RepeatSendMsg(std::atoi(rest.c_str()), "")));
    } else if (command == "download") {
      const std::string url = Word(rest);
      const int id = host.CreateDialogID();
      host.DownloadFile(id, url.c_str(), rest.c_str(), 0);
      Say("R " + std::to_string(id));
    } else if (command == "post") {
      const std::string path = Word(rest);
      const std::string kind = Word(rest);
      const std::string url = host.CreateRequestURL(path.c_str(), kind.c_str());
      const size_t mark = rest.find("$transid");
      if (mark != std::string::npos) rest.replace(mark, 8, host.NewTransID(""));
      const int id = host.CreateDialogID();
      host.SendPost(id, url.c_str(), rest.c_str());
      Say("R " + std::to_string(id));
    } else if (command == "sql") {
      Query(host, rest);
    } else if (command == "quit") {
      break;
    } else {
      Say("R unknown command " + command);
    }
  }
  host.Release();
  return 0;
}
