// File transfers of the service: uploads to the file-storage servers over the
// FastDFS tracker and storage messages (plain TCP), and downloads over HTTP(S)
// into a local file that is replaced only when the download is whole.
#pragma once

#include <cstdint>
#include <string>

#include "base/bounded_sink.h"
#include "net/http_msg.h"

// True when url is an http or https address on a host and port of the
// service's own file storage: the download server its sign-in named (where
// the addresses of uploaded files point), its HTTP and login servers, and
// the object-storage bucket with the address its requests go to. These are
// what the program may fetch without the person asking; false for anything
// else (another port, host or spelling of a host, user info, a port that is
// not plain digits), and for everything before a sign-in names the servers.
bool IsServiceFileUrl(const std::string& url);

class TAPIPacket;
class THttpBaseClient;
class THttpTaskManager;

// StorageUpload results.
enum TStorageUploadResult {
  kStorageOk = 0,
  kStorageTrackerUnreachable = -1,
  kStorageQueryNotSent = -2,
  kStorageNoTrackerHeader = -3,
  kStorageTrackerBodyTooLong = -4,
  kStorageNoTrackerBody = -5,
  kStorageTrackerBodySize = -6,
  kStorageEmptyFile = -7,
  kStorageUnreachable = -8,
  kStorageRequestNotSent = -9,
  kStorageFileNotOpened = -10,
  kStorageShortRead = -12,
  kStorageDataNotSent = -13,
  kStorageNoReplyHeader = -14,
  kStorageReplyTooLong = -15,
  kStorageNoReplyBody = -16,
  kStorageReplyTooShort = -17,
};

// A message download (request 200104) gives up after this long without data,
// and when its reply is not whole this long after its reading began however
// steadily the bytes come, as the picture cache does: a server that drips
// its bytes cannot hold a download slot for longer.
constexpr int kDownloadIdleSeconds = 30;
constexpr int kDownloadDeadlineSeconds = 120;

// UploadToStorage results besides 0.
constexpr int kUploadFailed = 1;
constexpr int kUploadNoServer = -100;

// Download results.
enum TDownloadResult {
  kDownloadOk = 0,
  kDownloadNoTarget = 1,     // empty URL or local path
  kDownloadNoTempFile = 2,   // the temporary file cannot be created or put in place
  kDownloadFailed = 3,       // no host in the URL or the transfer failed
  kDownloadBadGzip = 4,      // the gzip body could not be decoded
  kDownloadTooLarge = 5,     // the body, or its decoded form, was beyond the download's bound
  kDownloadNotHttp = 6,      // the URL's scheme is neither http nor https: nothing was requested
  kDownloadRefused = 7,      // the server refused access (status 403)
};

// Reads exactly count bytes from the socket into buffer. Fails when 30
// seconds (of the clock in force) pass without data, when the peer closes or
// errs, or when the plugin is exiting. received counts the bytes read.
// Returns 0 when all arrived, else -1.
int ReceiveExact(int sock, char* buffer, int count, int& received);

// Raises an event through the engine's event sink with status = value;
// nothing without an engine.
void RaiseTransferEvent(int code, int dialogID, int value, const std::string& text);

class TFileTransfer {
 public:
  explicit TFileTransfer(THttpTaskManager& manager) : manager_(manager) {}

  // Asks the tracker for a storage server and uploads the file there. On 0
  // remotePath is "/group/name"; otherwise a TStorageUploadResult. With
  // withProgress, event 100002 carries each new per mille sent. Everything
  // opened is closed on every path.
  int StorageUpload(const THttpHost& tracker, const std::string& path, int withProgress, int dialogID,
                    std::string& remotePath);
  // StorageUpload to the session's upload server: 0 with remotePath,
  // kUploadNoServer without an upload server, kUploadFailed otherwise.
  int UploadToStorage(int dialogID, const std::string& path, int withProgress, std::string& remotePath);

  // Request 200103: param1 local path, param2 with-progress flag. On success
  // the result text carries the file's download URL as "url".
  int Upload(TAPIPacket& packet);
  // Request 200104: param1 URL, param2 local path, param3 with-progress flag,
  // the packet's byte bound, on the packet worker's client, within
  // kDownloadIdleSeconds and kDownloadDeadlineSeconds (kDownloadFailed
  // past either, nothing kept). The answer's text is the number of body
  // bytes read, in decimal, whatever the result: a download cut off read
  // them too.
  int Download(TAPIPacket& packet);
  // Request 200105: uploads the crash dump in param1, then reports it to
  // "/public/info/uploaddump.do"; the POST's result and reply are the answer.
  int UploadDump(TAPIPacket& packet);

  // Downloads url into path through an owner-only temporary file beside it
  // (OpenTempBeside, so any name that fits the folder can be downloaded): the
  // file at path is replaced (by rename) only after a whole, decoded
  // download, and no temporary file is left behind. A body, or its decoded
  // form, beyond bound bytes stops there: kDownloadTooLarge. With received,
  // *received is the number of body bytes read as they came (before any
  // decoding), also when the download failed.
  // Returns a TDownloadResult.
  int DownloadToFile(const std::string& url, const std::string& path, int withProgress, int dialogID,
                     THttpBaseClient& client, int64_t bound = TBoundedSink::kUnbounded,
                     int64_t* received = nullptr);
  // DownloadToFile on the caller's thread with a fresh client for the URL's
  // scheme, without progress events, giving up after idleSeconds without
  // data (0: the client's 30) and, however steadily data comes, when the
  // reply is not whole deadlineSeconds after its reading began (0: no such
  // limit); both fail as kDownloadFailed. The call is listed among the
  // synchronous calls under dialogID: AbortSyncCall(dialogID) and the
  // engine's Stop end it (kDownloadFailed). received as for DownloadToFile.
  int DownloadFileSync(const std::string& url, const std::string& path, int64_t bound = TBoundedSink::kUnbounded,
                       int idleSeconds = 0, int dialogID = 0, int deadlineSeconds = 0,
                       int64_t* received = nullptr);

 private:
  THttpTaskManager& manager_;
};
