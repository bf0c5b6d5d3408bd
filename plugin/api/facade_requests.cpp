// Facade methods that queue requests to the engine's workers.
#include "core/api_codes.h"
#include "api/api_interface.h"
#include "engine/engine.h"
#include "net/http_task_manager.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "base/json_util.h"
#include "api/facade_queue.h"

// Changing one constant without the other stops the build here, so the limit the host sees cannot
// drift from the one the queue uses.
static_assert(TAPIInterface::kUnaskedDownloadsAtOnce == THttpTaskManager::kUnaskedDownloads,
              "the facade names the download queue's own limit");

namespace {

int QueuePacket(std::unique_ptr<TAPIPacket> packet) {
  // Read before the move below, which leaves `packet` null. The id goes back whether or not an
  // engine took the packet, so a caller that passed 7 gets 7 either way and cannot take it as
  // proof of queuing.
  const int dialogID = packet->dialogID;
  if (TEngineUse engine; engine) engine->PostPacket(std::move(packet));
  return dialogID;
}

// Used by SendGet and SendPost; the downloads and uploads pass their text on as given. Without an
// engine the URL stays unchanged.
std::string Rewritten(const char* url) {
  TEngineUse engine;
  return engine ? engine->RewriteUrl(ArgText(url)) : ArgText(url);
}

}  // namespace

// What the three texts mean depends on the code: param2 is the body for SendPost, the number n for
// UploadFile and the start for GetHistoryMsg. Numbers travel as decimal text, so an n of 3 is sent
// as "3".
int Queue(int code, int dialogID, std::string param1, std::string param2, std::string param3) {
  return QueuePacket(MakeRequestPacket(code, dialogID, std::move(param1), std::move(param2), std::move(param3)));
}

int TAPIInterface::SendGet(int dialogID, const char* url) {
  return Queue(_REQUEST_HTTP_SENDGET, dialogID, Rewritten(url));
}

int TAPIInterface::SendPost(int dialogID, const char* url, const char* body) {
  return Queue(_REQUEST_HTTP_SENDPOST, dialogID, Rewritten(url), ArgText(body));
}

int TAPIInterface::UploadFile(int dialogID, const char* path, int n) {
  return Queue(_REQUEST_HTTP_UPLOADFILE, dialogID, ArgText(path), std::to_string(n));
}

int TAPIInterface::DownloadFile(int dialogID, const char* url, const char* path, int n) {
  return Queue(_REQUEST_HTTP_DOWNFILE, dialogID, ArgText(url), ArgText(path), std::to_string(n));
}

int TAPIInterface::DownloadFile(int dialogID, const char* url, const char* path, int n, long long bound, bool asked) {
  auto packet = MakeRequestPacket(_REQUEST_HTTP_DOWNFILE, dialogID, ArgText(url), ArgText(path), std::to_string(n));
  // Both members are set before the hand-over, because afterwards the packet belongs to the engine
  // and a worker may already be reading it. The shorter overload leaves them as MakeRequestPacket
  // made them.
  packet->downloadBound = bound;
  packet->asked = asked;
  return QueuePacket(std::move(packet));
}

int TAPIInterface::UploadDumpFile(int dialogID, const char* path) {
  return Queue(_REQUEST_HTTP_UPLOADDUMP, dialogID, ArgText(path));
}

// The message id doubles as the dialog id and is the only thing the request carries.
int TAPIInterface::RevokeMsg(int id) { return Queue(_REQUEST_HTTP_REVOKEMSG, id); }

int TAPIInterface::ReadMsgIM(const char* account) {
  // The host passes no dialog id here, so a new one is made and returned.
  return Queue(_REQUEST_READMSG, CreateDialogID(), ArgText(account));
}

int TAPIInterface::SendPromptMsg(const char* touser, const char* msg, const char* remark) {
  return Queue(_REQUEST_PROMPTMSG, CreateDialogID(),
               MakeJsonStringItem("touser", ArgText(touser)) + MakeJsonStringItem("msg", ArgText(msg)) +
                   MakeJsonStringItem("remark", ArgText(remark)));
}

int TAPIInterface::UpdateLastRead(int dialogID, const char* account) {
  TEngineUse engine;
  // Refused with 0 when no account database is open, whereas most requests here are handed to
  // Queue unchecked and return their dialog id.
  if (!engine || !engine->GetDBManager()) return 0;
  return Queue(_REQUEST_LASTREAD, dialogID, MakeJsonStringItem("account", ArgText(account)));
}

int TAPIInterface::GroupCommand(int dialogID, const char* command) {
  // The command arrives as joined items and is closed into one JSON object here; UserCommand
  // passes its text on as it is.
  return Queue(_REQUEST_HTTP_GROUPCOMMAND, dialogID, WrapJsonObject(ArgText(command)));
}

int TAPIInterface::UserCommand(int dialogID, const char* text) {
  return Queue(_REQUEST_HTTP_USERCOMMAND, dialogID, ArgText(text));
}

int TAPIInterface::GetHistoryMsg(const char* account, int from, int count) {
  return Queue(_REQUEST_GETHISTORY, CreateDialogID(), ArgText(account), std::to_string(from), std::to_string(count));
}

int TAPIInterface::GetSpecialHistoryMsg(const char* session, const char* account, int lastId, int pageSize) {
  // The session travels alone as param1, and the other values share param2 as keyed items.
  return Queue(_REQUEST_HTTP_GETSPECIALMSG, CreateDialogID(), ArgText(session),
               MakeJsonStringItem("useraccount", ArgText(account)) + MakeJsonIntItem("lastid", lastId) +
                   MakeJsonIntItem("pagesize", pageSize));
}

int TAPIInterface::SendVoiceCall(const char* channelName, const char* touser, int cmd, const char* reason) {
  return Queue(_REQUEST_VOICECALL, CreateDialogID(),
               MakeJsonIntItem("cmd", cmd) + MakeJsonStringItem("touser", ArgText(touser)) +
                   MakeJsonStringItem("channelName", ArgText(channelName)) +
                   MakeJsonStringItem("reason", ArgText(reason)));
}

int TAPIInterface::UpdateUsersInfo(int dialogID) { return Queue(_REQUEST_SYNC_FRIENDLIST, dialogID); }
