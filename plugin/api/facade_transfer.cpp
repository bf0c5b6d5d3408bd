// The facade's object-storage transfers (queued) and its synchronous requests.
#include <memory>

#include "core/api_codes.h"
#include "api/api_interface.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "net/file_transfer.h"
#include "core/packet_queue.h"
#include "net/http_task_manager.h"
#include "net/oss_file.h"

namespace {

// Queues on the engine's object-storage workers; without an engine nothing is queued.
int QueueToObjectStorage(std::unique_ptr<TAPIPacket> packet) {
  // Read before the move below, which leaves `packet` null. The id is returned even when no engine
  // took the packet, so it does not prove that anything was queued.
  int dialogID = packet->dialogID;
  if (TEngineUse engine; engine) engine->OssFile().PostPacket(std::move(packet));
  return dialogID;
}

}  // namespace

int TAPIInterface::UploadFileAliOSS(int dialogID, const char* path, int n) {
  // The empty text fills the place where a download passes its object name; `n` travels as decimal
  // text.
  return QueueToObjectStorage(MakeRequestPacket(_REQUEST_OSS_UPLOAD, dialogID, ArgText(path), "", std::to_string(n)));
}

int TAPIInterface::DownloadFileAliOSS(int dialogID, const char* object, const char* path, int n) {
  return QueueToObjectStorage(
      MakeRequestPacket(_REQUEST_OSS_DOWNLOAD, dialogID, ArgText(path), ArgText(object), std::to_string(n)));
}

// Does nothing and reports -1 for every call.
int TAPIInterface::UploadDumpFileAliOSS(int, const char*) { return -1; }

// The synchronous requests run with or without an engine; the one in force
// is held while they run, as the layers below read its session and log.

const char* TAPIInterface::SyncSendGet(int, const char* url) {
  TEngineUse held;
  THttpTaskManager manager(nullptr);
  int error = 0;
  // The error code stays here: the host receives the text alone and cannot learn the code from
  // this call.
  return PoolText(manager.SyncGet(ArgText(url), error));
}

const char* TAPIInterface::SyncSendPost(int, const char* url, const char* body) {
  TEngineUse held;
  THttpTaskManager manager(nullptr);
  int error = 0;
  return PoolText(manager.SyncPost(ArgText(url), ArgText(body), error));
}

// The download URL of the stored file, or "" when the upload failed.
const char* TAPIInterface::UploadFileSync(int dialogID, const char* path, int n) {
  static thread_local std::string buffer;
  TEngineUse held;
  THttpTaskManager manager(nullptr);
  std::string remotePath;
  // remotePath is filled by the upload and turned into a URL only when the result is 0.
  int result = TFileTransfer(manager).UploadToStorage(dialogID, ArgText(path), n, remotePath);
  return KeepText(buffer, result == 0 ? THttpTaskManager::BuildHostURL(remotePath) : std::string());
}

// The first and last arguments are ignored; the overload below passes its dialog id on.
int TAPIInterface::DownloadFileSync(int, const char* url, const char* path, int) {
  TEngineUse held;
  THttpTaskManager manager(nullptr);
  return TFileTransfer(manager).DownloadFileSync(ArgText(url), ArgText(path));
}

int TAPIInterface::DownloadFileSync(int dialogID, const char* url, const char* path, long long bound,
                                    int idleSeconds, int deadlineSeconds, long long* received) {
  TEngineUse held;
  THttpTaskManager manager(nullptr);
  // A local int64_t, since long long may be a different type on some platforms and its pointer
  // could not be passed directly.
  int64_t read = 0;
  const int result = TFileTransfer(manager).DownloadFileSync(ArgText(url), ArgText(path), bound, idleSeconds,
                                                             dialogID, deadlineSeconds, &read);
  // Set whatever the result is, so the host also gets the count after a failed download. A null
  // pointer means the host does not want it.
  if (received) *received = read;
  return result;
}

// The leading :: picks the free function; without it the method would call itself without end.
void TAPIInterface::AbortSyncCall(int dialogID) { ::AbortSyncCall(dialogID); }

const char* TAPIInterface::UploadFileSyncAliOSS(const char* path) {
  TEngineUse engine;
  // Without an engine the host gets "", never null.
  return engine ? PoolText(engine->OssFile().UploadFileSync(ArgText(path))) : EmptyText();
}

int TAPIInterface::DownloadFileSyncAliOSS(const char* object, const char* path) {
  TEngineUse engine;
  // The storage call takes the local path first, so the two arguments swap places here. Without an
  // engine the result is kHttpNoHost.
  return engine ? engine->OssFile().DownloadFileSync(ArgText(path), ArgText(object)) : kHttpNoHost;
}

bool TAPIInterface::IsServiceFileUrl(const char* url) {
  TEngineUse engine;
  return engine && ::IsServiceFileUrl(ArgText(url));
}
