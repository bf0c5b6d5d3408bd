// The child of the kill tests: a host that links only libplugin.so. It signs
// in against the test peer, asks for a group's history (request 200401) and
// exits with 0 when the answer is status 0; with the group "--sync" it only
// waits for the end of the login's history (event 100013); with "--send",
// after that end, it sends a peer account texts one at a time (200201) and
// recalls every second one once it is sent (200204). The tests kill it while
// it fetches, sends and stores.
//
// With a write ("send", "recall" or "store") and a count after the last
// argument, the child kills itself right after that write of the path has
// run for the count-th time: the insert of an outgoing row, or the recalled
// mark, each the first of the writes that belong together (counted from the
// end of the login's history); or the insert of a fetched history row inside
// its storing transaction (counted from the start), so that the kill lands
// there whatever the machine's speed. The kill point is watched on SQLite's
// own statement trace, which is why the child links SQLite besides the
// library.
//
// Usage: history_kill_child <http port> <database path> <group account|--sync> <page size> [store <count>]
//        history_kill_child <http port> <database path> --send <peer account> [send|recall <count>]
// Exit codes: 0 stored, 2 login refused or no answer in time, 3 bad
// arguments or database, 10 + status for a failed request.
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_interface.h"

namespace {

constexpr int kLoginAccepted = 100004;
constexpr int kLoginRefused = 100005;
constexpr int kHistory = 200401;
constexpr int kHistoryEnded = 100013;
constexpr int kSend = 200201;
constexpr int kRecall = 200204;
constexpr int kSends = 12;

struct Answer {
  int method;
  int status;
  int dialogID;
};

std::mutex mutex;
std::condition_variable arrived;
std::vector<Answer> answers;

void OnEvent(int method, int status, int dialogID, int, const char*) {
  std::lock_guard<std::mutex> lock(mutex);
  answers.push_back({method, status, dialogID});
  arrived.notify_all();
}

// The first answer of one of the methods (and dialog id, when not 0).
bool WaitFor(std::initializer_list<int> methods, int dialogID, Answer& found) {
  std::unique_lock<std::mutex> lock(mutex);
  return arrived.wait_for(lock, std::chrono::seconds(120), [&] {
    for (const Answer& a : answers)
      for (int m : methods)
        if (a.method == m && (dialogID == 0 || a.dialogID == dialogID)) {
          found = a;
          return true;
        }
    return false;
  });
}

class ChildHost : public TAPIInterface {};

// The statement text the kill waits for, and how many runs of it are left
// (for a send or a recall counted from the end of the login's history, whose
// own recalls take the same statement; a count at or below 0 never fires).
// A stored history row counts only inside a transaction.
std::string g_killAfter;
int g_killCount = 0;
bool g_killInside = false;
std::atomic<int> g_killCountdown{0};

int OnStatementEnd(unsigned, void*, void* statement, void*) {
  auto* stmt = static_cast<sqlite3_stmt*>(statement);
  const char* sql = sqlite3_sql(stmt);
  if (!sql || std::string(sql).rfind(g_killAfter, 0) != 0) return 0;
  if (g_killInside && sqlite3_get_autocommit(sqlite3_db_handle(stmt))) return 0;
  if (g_killCountdown.fetch_sub(1) == 1) raise(SIGKILL);
  return 0;
}

// Every connection the library opens reports its finished statements.
int WatchConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &OnStatementEnd, nullptr);
  return SQLITE_OK;
}

// The first words of each kill point's statement.
bool ArmKill(const std::string& write, int count) {
  if (write == "send") {
    g_killAfter = "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,"
                  "content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,fwflag)";
  } else if (write == "recall") {
    g_killAfter = "update vd_message set revokeflag=1";
  } else if (write == "store") {
    g_killAfter = "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,"
                  "content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
                  "select ";
    g_killInside = true;
  } else {
    return false;
  }
  g_killCount = count;
  if (g_killInside) g_killCountdown = count;
  return count > 0 && sqlite3_auto_extension(reinterpret_cast<void (*)()>(&WatchConnection)) == SQLITE_OK;
}

// Writes why the child ends (its output is the test's log file), with every
// answer seen so far, and gives the exit code back.
int Say(int code, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex);
  std::printf("exit %d: %s\n", code, why.c_str());
  for (const Answer& a : answers) std::printf("  answer %d status %d dialog %d\n", a.method, a.status, a.dialogID);
  std::fflush(stdout);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) return 3;
  if (argc == 7 && !ArmKill(argv[5], std::atoi(argv[6]))) return 3;
  const int port = std::atoi(argv[1]);
  const std::string database = argv[2];
  const std::string group = argv[3];
  const std::string peer = argv[4];
  const int pageSize = std::atoi(argv[4]);

  ChildHost host;
  host.Init();
  host.SetCallBack(&OnEvent);
  host.Run();
  host.SetServerInfo("127.0.0.1", port);
  host.SetDeviceType(2);
  if (host.SetDatabase(database.c_str()) < 1) return 3;
  host.SetMobileLogin("13800138000", "86", "123456", "device-1", 1);
  host.MakeRegister();
  Answer login{};
  if (!WaitFor({kLoginAccepted, kLoginRefused}, 0, login)) return Say(2, "no login answer in time");
  if (login.method != kLoginAccepted) return Say(2, "login refused, status " + std::to_string(login.status));

  if (group == "--sync" || group == "--send") {
    Answer ended{};
    if (!WaitFor({kHistoryEnded}, 0, ended)) return Say(2, "the login's history did not end in time");
    if (!g_killInside) g_killCountdown = g_killCount;
  }
  if (group == "--send") {
    for (int i = 1; i <= kSends; ++i) {
      const int id = host.SendMsgIM(peer.c_str(), 0, ("text " + std::to_string(i)).c_str(), "");
      if (id <= 0) return Say(3, "message " + std::to_string(i) + " not stored");
      Answer sent{};
      if (!WaitFor({kSend}, id, sent)) return Say(2, "no send answer in time for row " + std::to_string(id));
      if (sent.status != 0) return Say(10 + sent.status, "send answer status " + std::to_string(sent.status));
      if (i % 2 != 0) continue;
      if (host.RevokeMsg(id) <= 0) return Say(3, "recall of row " + std::to_string(id) + " not queued");
      Answer recalled{};
      if (!WaitFor({kRecall}, id, recalled)) return Say(2, "no recall answer in time for row " + std::to_string(id));
      if (recalled.status != 0) return Say(10 + recalled.status, "recall status " + std::to_string(recalled.status));
    }
  }
  if (group == "--sync" || group == "--send") {
    host.Release();
    return 0;
  }
  const int id = host.GetHistoryMsg(group.c_str(), -1, pageSize);
  Answer answer{};
  if (!WaitFor({kHistory}, id, answer)) return Say(2, "no history answer in time for request " + std::to_string(id));
  host.Release();
  if (answer.status != 0) return Say(10 + answer.status, "history answer status " + std::to_string(answer.status));
  return 0;
}
