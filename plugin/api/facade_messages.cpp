// Facade methods that submit messages: each stores the message on the host's
// thread (send state 2, so the program shows it at once under its new row id)
// and queues the send that the HTTP workers run.
#include "api/api_interface.h"
#include "api/facade_queue.h"
#include "api/string_pool.h"
#include "base/json_util.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "engine/engine.h"
#include "logic/msg_handler.h"

namespace {

TMsgHandler Handler(TAPIEngine& engine) { return TMsgHandler(engine.HttpTaskManager(), engine.MessageSession()); }

// The items every send request starts with; the worker reads them by key.
std::string SendItems(int id, const std::string& touser, int msgtype) {
  return MakeJsonStringItem("id", std::to_string(id)) + MakeJsonStringItem("touser", touser) +
         MakeJsonIntItem("msgtype", msgtype);
}

// The remark of a file message: the members of the given remark, then the
// file's "filename" and "filesize", then "orifile" when one is given.
std::string FileRemark(const std::string& file, const std::string& remark, const std::string* orifile) {
  std::string members = JsonObjectBody(remark);
  if (!TrimString(members).empty()) members += ",";
  members += MakeJsonStringField("filename", ExtractFileName(file)) + MakeJsonInt64Field("filesize", FileSize(file));
  if (orifile) members += MakeJsonStringField("orifile", *orifile);
  return WrapJsonObject(members);
}

// SendMsgFile and SendMsgThumbnailFile: a file message, with the full-size
// picture of a thumbnail when orifile is given.
int SendFileMessage(const char* touser, int msgtype, const char* file, const std::string* orifile,
                    const char* remark) {
  TEngineUse engine;
  if (!engine) return 0;
  const std::string target = ArgText(touser);
  const std::string path = ArgText(file);
  const std::string fileRemark = FileRemark(path, ArgText(remark), orifile);
  const int id = Handler(*engine).InsertOutgoingMsg(msgtype, target, "", path, fileRemark, 0);
  std::string items = SendItems(id, target, msgtype) + MakeJsonStringItem("file", path) +
                      MakeJsonStringItem("remark", fileRemark);
  if (orifile) items += MakeJsonStringItem("orifile", *orifile);
  Queue(_REQUEST_HTTP_SENDMSGFILE, id, std::move(items));
  return id;
}

}  // namespace

int TAPIInterface::SendMsgIM(const char* touser, int msgtype, const char* content, const char* remark) {
  TEngineUse engine;
  if (!engine) return 0;
  const std::string target = ArgText(touser);
  const std::string text = ArgText(content);
  const std::string extra = ArgText(remark);
  const int id = Handler(*engine).InsertOutgoingMsg(msgtype, target, text, "", extra, 0);
  Queue(_REQUEST_HTTP_SENDMSGIM, id,
        SendItems(id, target, msgtype) + MakeJsonStringItem("msg", text) + MakeJsonStringItem("remark", extra));
  return id;
}

int TAPIInterface::SendMsgFile(const char* touser, int msgtype, const char* file, const char* remark) {
  return SendFileMessage(touser, msgtype, file, nullptr, remark);
}

int TAPIInterface::SendMsgThumbnailFile(const char* touser, int msgtype, const char* file, const char* orifile,
                                        const char* remark) {
  const std::string original = ArgText(orifile);
  return SendFileMessage(touser, msgtype, file, &original, remark);
}

int TAPIInterface::FwSendMsg(const char* touser, int id) {
  TEngineUse engine;
  if (!engine) return 0;
  TMsgHandler handler = Handler(*engine);
  const std::string target = ArgText(touser);
  TMsgSendArgs stored;
  int newId = 0;
  std::string remark;
  if (handler.LoadMsgForResend(id, stored)) {
    // A forwarded copy mentions nobody.
    if (!stored.remark.empty()) remark = StripMentions(stored.remark);
    newId = handler.InsertOutgoingMsg(stored.msgtype, target, stored.content, "", remark, 1);
  }
  Queue(_REQUEST_HTTP_SENDMSGIM, newId,
        SendItems(newId, target, stored.msgtype) + MakeJsonStringItem("msg", stored.content) +
            MakeJsonStringItem("remark", remark));
  return newId;
}

int TAPIInterface::RepeatSendMsg(int id, const char* file) {
  TEngineUse engine;
  if (!engine) return 0;
  TMsgHandler handler = Handler(*engine);
  TMsgSendArgs stored;
  const bool loaded = handler.LoadMsgForResend(id, stored) == 1;
  const std::string newFile = ArgText(file);
  if (!newFile.empty()) stored.localpath = newFile;
  // Sending again: the row shows it, and a failure after this shows again.
  if (loaded) handler.SetSendState(id, 2);
  // Marked as a resend: the worker first looks for a copy the service stored
  // of the first send.
  Queue(stored.localpath.empty() ? _REQUEST_HTTP_SENDMSGIM : _REQUEST_HTTP_SENDMSGFILE, id,
        SendItems(loaded ? id : 0, stored.touser, stored.msgtype) + MakeJsonStringItem("msg", stored.content) +
            MakeJsonStringItem("file", stored.localpath) + MakeJsonStringItem("remark", stored.remark) +
            MakeJsonIntItem("resend", 1));
  return id;
}
