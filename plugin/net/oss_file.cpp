/*
 * Moves files to and from an object-storage bucket with signed HTTP requests. Start launches
 * workers that take packets from one queue, run the transfer on their own TLS client and hand the
 * packet, with its status and elapsed time, to the sink. The synchronous calls go through the same
 * Upload and Download with a client of their own. Both work from a copy of the shared
 * configuration, build the signed header here and leave the transfer itself to THttpTaskManager.
 */
#include "net/oss_file.h"

#include <cstdio>
#include <cstdlib>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "base/clock.h"
#include "base/codec.h"
#include "base/deployment.h"
#include "base/hashes.h"
#include "base/os_base.h"
#include "base/private_file.h"
#include "base/utils.h"
#include "net/http_task_manager.h"
#include "net/socket_util.h"

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The signed form of the two x-oss headers, in name order and each ended by LF. BuildOssPut sends
// the same names and values, so both places must change together or the signature no longer
// matches the request.
const char kPutHeaders[] = "x-oss-object-acl:private\nx-oss-storage-class:Standard\n";

// The bucket host fills two roles, the name in the signed request and the address to connect to;
// the second may later be changed on its own.
TOssConfig DeploymentConfig() {
  TOssConfig config;
  config.bucketHost = kOssBucketHost;
  config.accessKeyId = kOssAccessKeyId;
  config.accessKeySecret = kOssAccessKeySecret;
  config.targetHost = kOssBucketHost;
  config.targetPort = kOssBucketPort;
  return config;
}

// Guards g_config. Readers get a copy, so a transfer under way keeps the settings it began with.
std::mutex g_configMutex;
TOssConfig g_config = DeploymentConfig();

// "Www, DD Mon YYYY hh:mm:ss" of a broken-down time.
std::string DateText(const tm& t) {
  // The names come from the tables because strftime would follow the locale.
  char text[64];
  snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d", kDays[t.tm_wday % 7], t.tm_mday,
           kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// "" when the object key is no request target.
std::string CommonHeader(const std::string& verb, const std::string& objectKey, const std::string& date,
                         const TOssConfig& config) {
  const std::string target = RequestTarget(objectKey);
  if (target.empty()) return "";
  return verb + " " + target + " HTTP/1.1\r\nAccept:  */*\r\nConnection: Keep-Alive\r\nHost: " +
         config.bucketHost + "\r\nDate: " + date + " GMT\r\n";
}

std::string AuthorizationLine(const std::string& verb, const std::string& objectKey, const std::string& date,
                              const TOssConfig& config) {
  // The date must be the very string CommonHeader put in the Date line, since the server computes
  // the signature from the header it receives.
  std::string signature =
      OssSignature(OssStringToSign(verb, date, objectKey, config.BucketName()), config.accessKeySecret);
  return "Authorization: OSS " + config.accessKeyId + ":" + signature + "\r\n";
}

THttpHost Target(const TOssConfig& config) { return THttpHost{config.targetHost, config.targetPort}; }

}  // namespace

TOssConfig GetOssConfig() {
  std::lock_guard<std::mutex> lock(g_configMutex);
  return g_config;
}

void SetOssConfig(TOssConfig config) {
  std::lock_guard<std::mutex> lock(g_configMutex);
  g_config = std::move(config);
}

void ResetOssConfig() { SetOssConfig(DeploymentConfig()); }

std::string OssDate(time_t utc) {
  tm t{};
  gmtime_r(&utc, &t);
  return DateText(t);
}

std::string OssStringToSign(const std::string& verb, const std::string& date, const std::string& objectKey,
                            const std::string& bucketName) {
  // For GET, date D, bucket b and key "/a.txt" this gives "GET", two empty lines, "D GMT" and
  // "/b/a.txt". No slash is added between bucket and key, so the key has to begin with one.
  return verb + "\n\n\n" + date + " GMT\n" + (verb == "PUT" ? kPutHeaders : "") + "/" + bucketName + objectKey;
}

std::string OssSignature(const std::string& stringToSign, const std::string& secret) {
  // A SHA-1 digest has 20 bytes, which Base64 turns into 28 characters.
  uint8_t digest[20];
  size_t length = sizeof digest;
  HmacSha1(reinterpret_cast<const uint8_t*>(secret.data()), secret.size(),
           reinterpret_cast<const uint8_t*>(stringToSign.data()), stringToSign.size(), digest, &length);
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string BuildOssGet(const std::string& objectKey, const std::string& date, const TOssConfig& config) {
  const std::string head = CommonHeader("GET", objectKey, date, config);
  if (head.empty()) return "";
  return head + AuthorizationLine("GET", objectKey, date, config) + "\r\n";
}

// Content-Length is sent but is not part of the signed string, unlike the two x-oss headers.
std::string BuildOssPut(const std::string& objectKey, int64_t contentLength, const std::string& date,
                        const TOssConfig& config) {
  const std::string head = CommonHeader("PUT", objectKey, date, config);
  if (head.empty()) return "";
  return head + "Content-Length: " + std::to_string(contentLength) +
         "\r\nx-oss-object-acl:private\r\nx-oss-storage-class:Standard\r\n" +
         AuthorizationLine("PUT", objectKey, date, config) + "\r\n";
}

// The folder uses the UTC date while the hash takes local time, so near midnight the two may fall
// on different days. The same account, path and second give the same key again.
std::string OssObjectKey(const std::string& account, const std::string& localPath, time_t now) {
  tm utc{};
  gmtime_r(&now, &utc);
  char folder[32];
  snprintf(folder, sizeof folder, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  tm local{};
  localtime_r(&now, &local);
  long offset = local.tm_gmtoff;
  char zone[40];
  // The sign is written apart and the digits come from the absolute value: an offset of -12600
  // seconds gives 3 hours and 30 minutes, so " -0330".
  snprintf(zone, sizeof zone, " %c%02lu%02lu", offset < 0 ? '-' : '+', static_cast<unsigned long>(labs(offset) / 3600),
           static_cast<unsigned long>(labs(offset) % 3600 / 60));
  // The extension of the file name: a dot in a folder name does not count.
  size_t nameStart = localPath.find_last_of("\\/");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = localPath.rfind('.');
  // In "/a.b/file" the last dot is at 2 but the name starts at 5, so there is no extension;
  // "/a.b/file.tar.gz" gives ".gz".
  std::string extension = dot == std::string::npos || dot < nameStart ? std::string() : localPath.substr(dot);
  return "/" + std::string(folder) + "/" + Md5HexString(account + DateText(local) + zone + localPath) + extension;
}

// ---- VORDA_OSS: where object-storage requests connect ----
namespace {

// VORDA_OSS=host:port (port 1-65535) sends the requests to that address
// instead of the bucket host; the bucket host stays in the signed requests.
// The program's tests and its demo point it at the test peer.
void ApplyOssTargetOverride() {
  const char* text = getenv("VORDA_OSS");
  std::string host;
  int port = 0;
  // A missing or malformed value leaves the configuration as it was.
  if (!text || !SplitHostPort(text, host, port) || host.empty() || port < 1 || port > 65535) return;
  TOssConfig config = GetOssConfig();
  config.targetHost = host;
  config.targetPort = port;
  SetOssConfig(config);
}

}  // namespace

AliOSSFile::AliOSSFile(TPacketSink sink) : sink_(std::move(sink)) { ApplyOssTargetOverride(); }
// ---- end of VORDA_OSS ----

AliOSSFile::~AliOSSFile() { Stop(); }

int AliOSSFile::Start() {
  if (started_) return 1;
  started_ = true;
  EnsureTlsContext();
  for (int i = 0; i < kWorkers; ++i) {
    // The Worker must be in its slot before its thread starts, because WorkerLoop reads
    // workers_[index] straight away.
    workers_[i] = std::make_unique<Worker>();
    workers_[i]->thread = std::make_unique<TBaseThread>([this, i] {
      WorkerLoop(i);
      return 0u;
    });
  }
  return 1;
}

// The queue is stopped first, so a worker whose transfer is aborted does not go on to the next
// packet. All transfers are aborted before the first join, so that they wind down together instead
// of each join waiting for a full transfer. On a second call the thread pointers are already null
// and the joins do nothing.
void AliOSSFile::Stop() {
  queue_.Stop();
  for (auto& worker : workers_) {
    if (worker) worker->tls.Abort();
  }
  for (auto& worker : workers_) {
    if (worker) worker->thread.reset();  // joins
  }
}

void AliOSSFile::PostPacket(std::unique_ptr<TAPIPacket> packet) { queue_.Push(std::move(packet)); }

void AliOSSFile::WorkerLoop(int index) {
  sink_(MakeEventPacket(_EVENT_WORKER_STARTED, 0, 0));
  THttpBaseClient& client = workers_[index]->tls;
  // An empty pointer from Take ends the thread. Every packet taken goes to the sink, even one with
  // an unknown code, which gets status 0.
  while (auto packet = queue_.Take()) {
    packet->tag = index;
    int64_t begin = GetClock().NowMs();
    int withProgress = AtoiText(packet->param3);
    std::string objectKey;
    switch (packet->code) {
      case _REQUEST_OSS_UPLOAD:
        packet->status = Upload(client, packet->param1, withProgress, packet->dialogID, objectKey);
        break;
      case _REQUEST_OSS_DOWNLOAD:
        packet->status = Download(client, packet->param1, packet->param2, withProgress, packet->dialogID);
        break;
      default:
        packet->status = 0;
        break;
    }
    packet->timer = static_cast<int>(GetClock().NowMs() - begin);
    sink_(std::move(packet));
  }
}

int AliOSSFile::Download(THttpBaseClient& client, const std::string& localPath, const std::string& objectKey,
                         int withProgress, int dialogID) {
  TOssConfig config = GetOssConfig();
  std::string request = BuildOssGet(objectKey, OssDate(time(nullptr)), config);
  std::string temp;
  // The body goes to a temporary file first. It has to be on the same file system as localPath,
  // since rename does not work across two.
  FILE* file = OpenTempBeside(localPath, temp);
  if (!file) return kHttpNoReply;
  THttpTaskManager manager(nullptr);
  int gzip = 0;
  TBoundedSink body(file, TBoundedSink::kUnbounded);
  int result = manager.GetToFile(client, Target(config), request, body, withProgress, dialogID, gzip);
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first; the
  // download then counts as failed and is not renamed into place.
  if (fclose(file) != 0 && result == kHttpOk) result = kHttpNoReply;
  // rename replaces the old file in one step; a failed download leaves the
  // old file as it was and no temporary file behind.
  if (result == kHttpOk && rename(temp.c_str(), localPath.c_str()) != 0) result = kHttpNoReply;
  if (result != kHttpOk) remove(temp.c_str());
  return result;
}

int AliOSSFile::Upload(THttpBaseClient& client, const std::string& localPath, int withProgress, int dialogID,
                       std::string& objectKey) {
  TOssConfig config = GetOssConfig();
  // One clock reading serves both the object key and the Date header, so the key's folder and the
  // signed date always agree.
  time_t now = time(nullptr);
  const TSessionView* engine = GetSessionView();
  // Without a session view the account part of the hash is empty and the upload still goes ahead.
  objectKey = OssObjectKey(engine ? engine->GetAccount() : std::string(), localPath, now);
  std::string header = BuildOssPut(objectKey, FileSize(localPath), OssDate(now), config);
  THttpTaskManager manager(nullptr);
  return manager.PostFileTask(client, Target(config), header, "", localPath, withProgress, dialogID);
}

// The client is local to the call, so Stop, which aborts the workers' clients, does not end this
// transfer.
int AliOSSFile::DownloadFileSync(const std::string& localPath, const std::string& objectKey) {
  THttpsClient client;
  return Download(client, localPath, objectKey, 0, 0);
}

std::string AliOSSFile::UploadFileSync(const std::string& localPath) {
  THttpsClient client;
  std::string objectKey;
  return Upload(client, localPath, 0, 0, objectKey) == kHttpOk ? objectKey : std::string();
}
