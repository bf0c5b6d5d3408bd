// Object storage: files moved between the machine and one bucket of the
// object-storage service by requests signed with the service's "OSS"
// signature (HMAC-SHA1 under the access key secret). AliOSSFile serves the
// queued requests 200206 (upload) and 200209 (download) on four workers and
// the synchronous calls on the caller's thread.
#pragma once

#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/packet_queue.h"
#include "core/packet_sink.h"
#include "net/http_client.h"

class TBaseThread;

// The bucket and its access key. Defaults are the deployment values; the
// target is where requests connect (the bucket host on port 443 unless a
// test points it at the peer).
struct TOssConfig {
  std::string bucketHost;
  std::string accessKeyId;
  std::string accessKeySecret;
  std::string targetHost;
  int targetPort = 443;

  // The first label of the bucket host.
  std::string BucketName() const { return bucketHost.substr(0, bucketHost.find('.')); }
};

// The process-wide configuration in force (the deployment values until set).
TOssConfig GetOssConfig();
void SetOssConfig(TOssConfig config);
// Restores the deployment values.
void ResetOssConfig();

// The UTC time as "Www, DD Mon YYYY hh:mm:ss" with English day and month
// names whatever the locale (requests add " GMT").
std::string OssDate(time_t utc);
// The string the signature covers: verb, empty Content-MD5 and Content-Type
// lines, the date with " GMT", for PUT the acl and storage-class headers, and
// "/" + bucket name + object key; lines joined by LF.
std::string OssStringToSign(const std::string& verb, const std::string& date, const std::string& objectKey,
                            const std::string& bucketName);
// Base64 of HMAC-SHA1 of the string to sign under secret.
std::string OssSignature(const std::string& stringToSign, const std::string& secret);
// The signed GET header of objectKey (no token line); "" when the key is no
// request target (RequestTarget, http_msg.h), as for BuildOssPut.
std::string BuildOssGet(const std::string& objectKey, const std::string& date, const TOssConfig& config);
// The signed PUT header of objectKey for a body of contentLength bytes.
std::string BuildOssPut(const std::string& objectKey, int64_t contentLength, const std::string& date,
                        const TOssConfig& config);
// The key of an upload made at `now`: "/" + UTC date "YYYY-MM-DD" + "/" +
// the MD5 hex of (account + local date and time with its UTC offset + local
// path), then the extension of the file name (after the last "/" or "\")
// from its last "." on; nothing when the name has no ".".
std::string OssObjectKey(const std::string& account, const std::string& localPath, time_t now);

class AliOSSFile {
 public:
  static constexpr int kWorkers = 4;

  explicit AliOSSFile(TPacketSink sink);
  ~AliOSSFile();
  AliOSSFile(const AliOSSFile&) = delete;
  AliOSSFile& operator=(const AliOSSFile&) = delete;

  // Once: TLS set-up with the session's files, then the four workers (each
  // raises 100001 as it starts). Returns 1.
  int Start();
  // Aborts the transfers under way, wakes and joins the workers; queued
  // packets are freed undelivered. Idempotent.
  void Stop();

  // Queues request 200206 (param1 local path, param3 with-progress flag) or
  // 200209 (param1 local path, param2 object key, param3 with-progress flag).
  void PostPacket(std::unique_ptr<TAPIPacket> packet);

  // On the caller's thread with a fresh client, without progress. Download:
  // a THttpResult (the local file is replaced only after a whole download; 2
  // also when the temporary file cannot be created or put in place).
  int DownloadFileSync(const std::string& localPath, const std::string& objectKey);
  // The object key given to the file, or "" on failure.
  std::string UploadFileSync(const std::string& localPath);

 private:
  struct Worker {
    THttpClient plain;
    THttpsClient tls;
    std::unique_ptr<TBaseThread> thread;
  };

  void WorkerLoop(int index);
  int Download(THttpBaseClient& client, const std::string& localPath, const std::string& objectKey,
               int withProgress, int dialogID);
  int Upload(THttpBaseClient& client, const std::string& localPath, int withProgress, int dialogID,
             std::string& objectKey);

  TPacketSink sink_;
  bool started_ = false;
  std::unique_ptr<Worker> workers_[kWorkers];
  TPacketQueue queue_;
};
