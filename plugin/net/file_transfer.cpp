/*
 * Moves files between the client and its servers. Upload and UploadDump go through UploadToStorage
 * to StorageUpload, which asks a tracker for a storage server over a raw socket, streams the file
 * to that server and builds the remote path from its reply. Download and DownloadFileSync differ
 * in where their HTTP client comes from and then share DownloadToFile, which writes to a temporary
 * file and renames it into place at the end. IsServiceFileUrl tells whether a URL points at one of
 * the configured hosts. Long waits watch the plugin's exit state, so a shutdown need not sit out a
 * transfer.
 */
#include "net/file_transfer.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/api_codes.h"
#include "core/event_sink.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "base/clock.h"
#include "base/codec.h"
#include "base/json_util.h"
#include "base/deployment.h"
#include "base/private_file.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "net/http_client.h"
#include "net/http_task_manager.h"
#include "net/oss_file.h"
#include "net/socket_util.h"

namespace {

constexpr int kStorageConnectSeconds = 30;
// Longest silence ReceiveExact accepts between two arrivals of data; it does not limit the whole
// transfer.
constexpr int64_t kIdleLimitMs = 30000;
// Requests carry an eight-byte big-endian body length, the command in byte 8 and a zero in byte 9.
constexpr int kHeaderSize = 10;
constexpr int kTrackerQuery = 101;
constexpr int kStorageUpload = 11;
constexpr int kTrackerBodySize = 40;
// Size of the receive buffer, so a body length must be below it before anything is read; the exact
// size is tested afterwards.
constexpr int kTrackerBodyLimit = 50;
constexpr int kStorageReplyLimit = 128;
constexpr int kGroupField = 16;
constexpr int kIpField = 15;
constexpr int kExtensionField = 6;
constexpr size_t kFilePiece = 4096;

// Closes the sockets and the file of one upload on every path out. Its
// connects give up as soon as the plugin is exiting.
struct TUploadResources {
  TConnectionAbort abort{[] { return IsPluginExiting() != 0; }};
  int tracker = -1;
  int storage = -1;
  FILE* file = nullptr;
  ~TUploadResources() {
    CloseSocket(tracker);
    CloseSocket(storage);
    if (file) fclose(file);
  }
};

// Fills the field from its last byte backwards, leaving unused leading bytes zero: 300 in 8 bytes
// ends in 0x01 0x2c.
void PutBigEndian(char* out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
}

uint32_t GetBigEndian32(const char* data) {
  // Each byte passes through unsigned char first: where char is signed, a byte from 0x80 up would
  // otherwise widen to a negative number and set all the higher bits.
  return (static_cast<uint32_t>(static_cast<unsigned char>(data[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(data[3]));
}

// A NUL-padded text field that may fill its width without a terminator.
std::string FieldText(const char* data, size_t width) { return std::string(data, strnlen(data, width)); }

// The extension sent to the storage server: the text after the last "." of
// the name after the last "\" (else "/"); empty when the path has neither
// separator or the name has no ".".
std::string UploadExtension(const std::string& path) {
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos) separator = path.rfind('/');
  if (separator == std::string::npos) return "";
  size_t dot = path.rfind('.');
  // A dot before the separator belongs to a directory: "/v1.2/photo" has no extension, while
  // "/v1.2/photo.jpg" gives "jpg".
  if (dot == std::string::npos || dot < separator) return "";
  return path.substr(dot + 1);
}

// The file name after the last "\" or "/".
std::string FileNameOfPath(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Per mille of sent out of size, in the steps the progress events use.
int UploadPerMille(int64_t sent, int64_t size) {
  // Size must be above 0, which StorageUpload checks beforehand. With 1,500,000 bytes, 4096 sent
  // gives 4096 / 1500 = 2; with 10,000 bytes it gives 4096000 / 10000 = 409. Both forms reach 1000
  // when everything is sent.
  return static_cast<int>(size >= 1000000 ? sent / (size / 1000) : sent * 1000 / size);
}

// Receives one reply header; the body length is bytes 4-7.
bool ReceiveHeader(int sock, uint32_t& bodyLength) {
  char header[kHeaderSize];
  int received = 0;
  // The header is taken whole, so that the next read on the socket starts at the first byte of the
  // body.
  if (ReceiveExact(sock, header, kHeaderSize, received) != 0) return false;
  bodyLength = GetBigEndian32(header + 4);
  return true;
}

// True when the authority of an http(s) url (up to its path) names a host
// and port with nothing else: user info ("@") can make one reader take
// another host than the next, and a port must be digits alone, so that
// "8080@elsewhere" or "+8080" names no port of ours.
bool PlainAuthority(const std::string& url) {
  const size_t start = url.find("//") + 2;
  const size_t end = url.find('/', start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return false;
  const size_t colon = authority.find(':');
  if (colon == std::string::npos) return true;
  const std::string port = authority.substr(colon + 1);
  return !port.empty() && port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Returns 0 only once all count bytes are in the buffer, and -1 on plugin exit, idle timeout, a
// closed connection or a socket error; received then tells how much did arrive. A count of 0
// succeeds without touching the socket.
int ReceiveExact(int sock, char* buffer, int count, int& received) {
  received = 0;
  int64_t lastData = GetClock().NowMs();
  while (received < count) {
    if (IsPluginExiting() || GetClock().NowMs() - lastData >= kIdleLimitMs) return -1;
    // Nothing to read yet: going round again repeats the exit and idle checks.
    if (!WaitReadable(sock)) continue;
    ssize_t n = recv(sock, buffer + received, static_cast<size_t>(count - received), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // recv returns 0 when the peer has closed its side, and the missing bytes can then no longer
    // come.
    if (n <= 0) return -1;
    received += static_cast<int>(n);
    // Restarts the idle limit, so a slow sender that keeps delivering is not cut off.
    lastData = GetClock().NowMs();
  }
  return 0;
}

void RaiseTransferEvent(int code, int dialogID, int value, const std::string& text) {
  // The sink takes the value before the dialog id, the reverse of this function's parameters.
  // Without a sink the event is dropped.
  if (TEventSink* events = GetEventSink()) events->RaiseEvent(code, value, dialogID, text);
}

// Each step that fails has a status of its own, and remotePath is assigned only on success. The
// early returns need no cleanup because res closes what was opened.
int TFileTransfer::StorageUpload(const THttpHost& tracker, const std::string& path, int withProgress, int dialogID,
                                 std::string& remotePath) {
  TUploadResources res;
  res.tracker = TcpConnect(tracker.host, tracker.port, kStorageConnectSeconds, &res.abort);
  if (res.tracker < 1) return kStorageTrackerUnreachable;

  // The query is a bare header: its length field stays zero because no body follows.
  char query[kHeaderSize] = {};
  query[8] = kTrackerQuery;
  if (!SendAll(res.tracker, query, kHeaderSize)) return kStorageQueryNotSent;
  uint32_t bodyLength = 0;
  if (!ReceiveHeader(res.tracker, bodyLength)) return kStorageNoTrackerHeader;
  if (bodyLength >= kTrackerBodyLimit) return kStorageTrackerBodyTooLong;
  char trackerBody[kTrackerBodyLimit];
  int received = 0;
  if (ReceiveExact(res.tracker, trackerBody, static_cast<int>(bodyLength), received) != 0) {
    return kStorageNoTrackerBody;
  }
  if (bodyLength != kTrackerBodySize) return kStorageTrackerBodySize;

  // The size fixed here is promised to the server and drives the send loop. An empty file is
  // refused, which also keeps the per mille division away from zero.
  int64_t size = FileSize(path);
  if (size <= 0) return kStorageEmptyFile;

  // Layout of the 40-byte body as read here: group name in bytes 0-15, host text from 16 over 15
  // bytes, port in 35-38, store path index in 39. The index goes back to the storage server as the
  // same byte.
  std::string storageHost = FieldText(trackerBody + kGroupField, kIpField);
  int storagePort = static_cast<int>(GetBigEndian32(trackerBody + 35));
  int storePathIndex = static_cast<signed char>(trackerBody[39]);
  // The login reply's "storageip" names the storage host; the port stays the tracker's.
  const TSessionView* view = GetSessionView();
  std::string named = view ? view->GetStorageHost() : std::string();
  // Without a session view, or with no host named there, the address from the tracker's answer
  // stays in use.
  if (!named.empty()) storageHost = named;
  res.storage = TcpConnect(storageHost, storagePort, kStorageConnectSeconds, &res.abort);
  if (res.storage < 1) return kStorageUnreachable;

  // The file is opened before the request goes out, so the storage server is
  // never promised bytes that cannot follow.
  res.file = OpenFileAnsi(path, "rb");
  // Ten header bytes and 15 fixed body bytes: path index at 10, file size at 11-18, extension at
  // 19-24. The announced length covers those 15 and the file, so a file of 1000 bytes announces
  // 1015.
  char request[25] = {};
  PutBigEndian(request, static_cast<uint64_t>(size) + 15, 8);
  request[8] = kStorageUpload;
  request[10] = static_cast<char>(storePathIndex);
  PutBigEndian(request + 11, static_cast<uint64_t>(size), 8);
  std::string extension = UploadExtension(path);
  // Longer extensions are cut to six bytes and shorter ones keep the zero padding of the cleared
  // request: "jpg" is followed by three zeros.
  memcpy(request + 19, extension.data(), std::min<size_t>(extension.size(), kExtensionField));
  if (!res.file) return kStorageFileNotOpened;
  if (!SendAll(res.storage, request, sizeof request)) return kStorageRequestNotSent;

  char piece[kFilePiece];
  int64_t sent = 0;
  int lastPerMille = 0;
  while (sent < size) {
    // The last piece is only what remains: 10,000 bytes go out as 4096, 4096 and 1808.
    size_t want = static_cast<size_t>(std::min<int64_t>(kFilePiece, size - sent));
    // A file that shrank since it was measured ends the upload here, since the announced number of
    // bytes can no longer be met. Bytes added since then are not sent.
    if (fread(piece, 1, want, res.file) != want) return kStorageShortRead;
    if (!SendAll(res.storage, piece, static_cast<int>(want), [] { return IsPluginExiting() != 0; }))
      return kStorageDataNotSent;
    sent += static_cast<int64_t>(want);
    if (withProgress) {
      int perMille = UploadPerMille(sent, size);
      // Raises an event only when the value changes, which caps them at 1000 per upload. For
      // 100,000,000 bytes the first comes with piece 25, as 102400 / 100000 = 1. The value 1000
      // means sent, not yet confirmed: the server's reply is read after the loop.
      if (perMille != lastPerMille) {
        lastPerMille = perMille;
        RaiseTransferEvent(_EVENT_REPORT_SENDFILEPROGRESS, dialogID, perMille, "");
      }
    }
  }

  if (!ReceiveHeader(res.storage, bodyLength)) return kStorageNoReplyHeader;
  if (bodyLength >= kStorageReplyLimit) return kStorageReplyTooLong;
  char reply[kStorageReplyLimit];
  if (ReceiveExact(res.storage, reply, static_cast<int>(bodyLength), received) != 0) return kStorageNoReplyBody;
  // The group name fills the first 16 bytes, so a reply no longer than that names no file.
  if (bodyLength <= kGroupField) return kStorageReplyTooShort;
  // A group "g1" followed by "a/b.jpg" becomes "/g1/a/b.jpg".
  remotePath = "/" + FieldText(reply, kGroupField) + "/" + FieldText(reply + kGroupField, bodyLength - kGroupField);
  return kStorageOk;
}

int TFileTransfer::UploadToStorage(int dialogID, const std::string& path, int withProgress, std::string& remotePath) {
  // Cleared first, so a caller finds an empty path after any failure.
  remotePath.clear();
  THttpHost tracker;
  if (const TSessionView* view = GetSessionView()) {
    TEngineSession s = view->Session();
    tracker.host = s.upHost;
    tracker.port = s.upPort;
  }
  if (tracker.host.empty() || tracker.port == 0) return kUploadNoServer;
  // The detailed storage status ends here: callers see 0, kUploadFailed or kUploadNoServer.
  return StorageUpload(tracker, path, withProgress, dialogID, remotePath) == kStorageOk ? 0 : kUploadFailed;
}

int TFileTransfer::Upload(TAPIPacket& packet) {
  std::string remotePath;
  int result = UploadToStorage(packet.dialogID, packet.param1, AtoiText(packet.param2), remotePath);
  if (result == 0) {
    packet.result = BuildResultJson(MakeJsonStringItem("url", THttpTaskManager::BuildHostURL(remotePath)));
  }
  return result;
}

int TFileTransfer::UploadDump(TAPIPacket& packet) {
  std::string remotePath;
  int result = UploadToStorage(packet.dialogID, packet.param1, 0, remotePath);
  // The service is told about the dump only once the file is stored, because the message carries
  // its download URL.
  if (result != 0) return result;
  std::string body = WrapJsonObject(MakeJsonStringItem("transid", MakeTransID("")) + MakeJsonKey("size") +
                                    std::to_string(FileSize(packet.param1)) + "," +
                                    MakeJsonStringItem("name", FileNameOfPath(packet.param1)) +
                                    MakeJsonStringItem("url", THttpTaskManager::BuildHostURL(remotePath)));
  return manager_.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/public/info/uploaddump.do", "PUBSERVER"),
                              body);
}

int TFileTransfer::Download(TAPIPacket& packet) {
  THttpBaseClient* client = manager_.PickClient(packet.tag, packet.param1);
  if (!client) return kDownloadFailed;
  // Two limits apply: one on idle time and one on the whole reply, so a server that trickles data
  // cannot hold the client indefinitely.
  client->SetTimeout(kDownloadIdleSeconds);
  client->SetReplyDeadline(kDownloadDeadlineSeconds);
  int64_t received = 0;
  const int result = DownloadToFile(packet.param1, packet.param2, AtoiText(packet.param3), packet.dialogID, *client,
                                    packet.downloadBound, &received);
  // Set after a failed download too, so the host learns how many bytes arrived.
  packet.result = std::to_string(received);
  return result;
}

bool IsServiceFileUrl(const std::string& url) {
  THttpHost target;
  SplitUrl(url, target.host, target.port);
  if (target.host.empty() || !PlainAuthority(url)) return false;
  std::vector<THttpHost> storage;
  THttpHost down;
  // The download host is known only as part of a built URL, so a URL for "/" is built and split
  // again.
  SplitUrl(THttpTaskManager::BuildHostURL("/"), down.host, down.port);
  storage.push_back(down);
  if (const TSessionView* view = GetSessionView()) {
    const TEngineSession s = view->Session();
    storage.push_back({s.httpHost, s.httpPort});
    storage.push_back({s.imHost, s.imPort});
  }
  const TOssConfig oss = GetOssConfig();
  storage.push_back({oss.bucketHost, kOssBucketPort});
  storage.push_back({oss.targetHost, oss.targetPort});
  for (const THttpHost& host : storage) {
    // Host and port must both match. Host names are compared without regard to case, as in DNS,
    // and a candidate that is not configured has an empty host and is skipped.
    if (!host.host.empty() && host.port == target.port && strcasecmp(host.host.c_str(), target.host.c_str()) == 0)
      return true;
  }
  return false;
}

int TFileTransfer::DownloadToFile(const std::string& url, const std::string& path, int withProgress, int dialogID,
                                  THttpBaseClient& client, int64_t bound, int64_t* received) {
  if (received) *received = 0;
  if (url.empty() || path.empty()) return kDownloadNoTarget;
  if (!IsHttpUrl(url)) return kDownloadNotHttp;
  std::string temp;
  // The temporary file sits beside the target because rename replaces a file in one step only
  // within one file system.
  FILE* file = OpenTempBeside(path, temp);
  if (!file) return kDownloadNoTempFile;
  THttpHost host;
  std::string target = SplitUrl(url, host.host, host.port);
  TBoundedSink body(file, bound);
  int gzip = 0;
  int status = 0;
  bool ok = !host.host.empty() && manager_.GetToFile(client, host, BuildGetRequest(&host, target, 1), body,
                                                     withProgress, dialogID, gzip, &status) == kHttpOk;
  // Read before the sink is restarted for decoding, so a gzip reply reports the bytes transferred
  // and not the unpacked size.
  if (received) *received = body.Written();
  // fclose stands first so that it runs after a failed transfer too; its own failure counts, since
  // buffered data may not have reached the disk.
  ok = fclose(file) == 0 && ok;
  if (!ok) {
    remove(temp.c_str());
    // Asked before the status, so a reply over the bound is reported as such and not as a general
    // failure.
    if (body.TooLarge()) return kDownloadTooLarge;
    return status == 403 ? kDownloadRefused : kDownloadFailed;
  }
  if (gzip) {
    // Decoded into a second temporary file, owner-only as the first, under
    // the same bound.
    std::string decoded;
    FILE* out = OpenTempBeside(path, decoded);
    bool unpacked = false;
    if (out) {
      body.Restart(out);
      unpacked = GunzipFile(temp, body) == 1;
      unpacked = fclose(out) == 0 && unpacked;
    }
    // The compressed file has served its purpose whether or not decoding worked.
    remove(temp.c_str());
    if (!unpacked) {
      if (out) remove(decoded.c_str());
      return body.TooLarge() ? kDownloadTooLarge : kDownloadBadGzip;
    }
    // From here on temp names the finished file in both cases, and the rename below need not know
    // about gzip.
    temp = decoded;
  }
  // rename replaces the old file in one step: readers see the old or the new
  // file, never a missing or partial one.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return kDownloadNoTempFile;
  }
  return kDownloadOk;
}

int TFileTransfer::DownloadFileSync(const std::string& url, const std::string& path, int64_t bound, int idleSeconds,
                                    int dialogID, int deadlineSeconds, int64_t* received) {
  std::unique_ptr<THttpBaseClient> client;
  if (IsHttpsUrl(url)) {
    EnsureTlsContext();
    client = std::make_unique<THttpsClient>();
  } else {
    client = std::make_unique<THttpClient>();
  }
  client->SetTimeout(idleSeconds);
  client->SetReplyDeadline(deadlineSeconds);
  // Declared after client and therefore destroyed before it, so the scope does not outlive the
  // client it refers to.
  TSyncCallScope listed(*client, dialogID);
  return DownloadToFile(url, path, 0, dialogID, *client, bound, received);
}
