/*
 * Checks the object storage client from its signing helpers up to whole transfers. The helper
 * tests compare dates, strings to sign, request headers and object keys with fixed texts or with
 * values worked out separately by the peer. The transfer tests go through the host interface to a
 * local HTTPS peer, whose object store checks the signature and records why it refused a request.
 * They reach that peer by changing the shared storage configuration, which has to be reset
 * afterwards. The last test drives the workers without the host and stops them in the middle of a
 * download.
 */
#include "net/oss_file.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "base/deployment.h"
#include "net/http_task_manager.h"
#include "net/socket_util.h"
#include "object_store.h"
#include "support/reply_gate.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

using namespace std::chrono;

const char kProductConfig[] = "/login_config/product_config";
const time_t kNinthOfDecember = 1702116000;  // 2023-12-09 10:00:00 UTC, a Saturday

// Gives 32 lowercase hex digits, high half of each byte first, so a byte 0x3c becomes "3c". The
// key tests use it to work out the expected file name.
std::string Md5Of(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Returns bare names in whatever order the directory yields them, so comparing the result with a
// list is reliable only for a single file. The tests use it to show that a transfer leaves no
// extra file behind.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Sets TZ for the scope of a test.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer from getenv.
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library read the changed variable, and the destructor needs the same call after
    // putting the old value back.
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells a TZ that was not set from one set to an empty text, so that the destructor restores the
  // right one of the two.
  bool had_ = false;
  std::string old_;
};

TEST(OssSigning, DatesUseEnglishNamesAndReadBackExactly) {
  EXPECT_EQ(OssDate(0), "Thu, 01 Jan 1970 00:00:00");
  EXPECT_EQ(OssDate(kNinthOfDecember), "Sat, 09 Dec 2023 10:00:00");
  // Every weekday and month, read back by the peer's own parser (which also
  // checks that the weekday belongs to the date).
  for (time_t t = kNinthOfDecember; t < kNinthOfDecember + 400 * 86400; t += 86400 + 3671) {
    std::string date = OssDate(t);
    // OssDate leaves out the zone, so it is added here for the parser.
    auto parsed = TPeerObjectStore::ParseDate(date + " GMT");
    ASSERT_TRUE(parsed.has_value()) << date;
    EXPECT_EQ(*parsed, t) << date;
  }
}

TEST(OssSigning, StringToSignSignatureAndSignedRequests) {
  const std::string date = "Sat, 09 Dec 2023 10:00:00";
  // The two empty lines after the verb belong to the signed text, and so does the " GMT" that the
  // date argument lacks. The resource starts with the bucket name, although the request line
  // further down does not contain it.
  EXPECT_EQ(OssStringToSign("GET", date, kProductConfig, "vorda-files"),
            "GET\n\n\nSat, 09 Dec 2023 10:00:00 GMT\n/vorda-files/login_config/product_config");
  // An upload also signs its two x-oss lines. They have to agree with the headers that BuildOssPut
  // sends, or the signature would not fit the request.
  EXPECT_EQ(OssStringToSign("PUT", date, "/2023-12-09/a.png", "vorda-files"),
            "PUT\n\n\nSat, 09 Dec 2023 10:00:00 GMT\nx-oss-object-acl:private\nx-oss-storage-class:Standard\n"
            "/vorda-files/2023-12-09/a.png");
  std::string toSign = OssStringToSign("GET", date, kProductConfig, "vorda-files");
  EXPECT_EQ(OssSignature(toSign, kOssAccessKeySecret), TPeerObjectStore::Sign(kOssAccessKeySecret, toSign));

  TOssConfig config = GetOssConfig();
  EXPECT_EQ(config.BucketName(), "vorda-files");
  EXPECT_EQ(config.targetPort, 443);
  // Worked out by the peer's own code, so the expected header does not depend on the client's
  // OssSignature.
  std::string signature = TPeerObjectStore::Sign(kOssAccessKeySecret, toSign);
  EXPECT_EQ(BuildOssGet(kProductConfig, date, config),
            "GET /login_config/product_config HTTP/1.1\r\nAccept:  */*\r\nConnection: Keep-Alive\r\n"
            "Host: vorda-files.oss.example.com\r\nDate: Sat, 09 Dec 2023 10:00:00 GMT\r\n"
            "Authorization: OSS TPCQl0Us3Ry6Ja3Y:" + signature + "\r\n\r\n");
  std::string putSignature = TPeerObjectStore::Sign(
      kOssAccessKeySecret, OssStringToSign("PUT", date, "/2023-12-09/a.png", "vorda-files"));
  EXPECT_EQ(BuildOssPut("/2023-12-09/a.png", 1234, date, config),
            "PUT /2023-12-09/a.png HTTP/1.1\r\nAccept:  */*\r\nConnection: Keep-Alive\r\n"
            "Host: vorda-files.oss.example.com\r\nDate: Sat, 09 Dec 2023 10:00:00 GMT\r\nContent-Length: 1234\r\n"
            "x-oss-object-acl:private\r\nx-oss-storage-class:Standard\r\n"
            "Authorization: OSS TPCQl0Us3Ry6Ja3Y:" + putSignature + "\r\n\r\n");

  // Object keys come in message contents: a blank travels encoded (the key
  // is signed as it is), a line break or another control byte builds nothing.
  EXPECT_EQ(BuildOssGet("/a b.png", date, config).find("GET /a%20b.png HTTP/1.1\r\n"), 0u);
  EXPECT_EQ(BuildOssGet("/a.png\nX-Evil: 1", date, config), "");
  EXPECT_EQ(BuildOssPut("/a.png\r\nX-Evil: 1", 1, date, config), "");
  EXPECT_EQ(BuildOssGet("/a\x7f.png", date, config), "");
}

TEST(OssSigning, ObjectKeyHasTheUtcDateFolderAndTheLocalTimeInItsName) {
  // One instant seen from three zones. The folder stays 2023-12-09 because it follows UTC, while
  // the hashed local time changes. POSIX zone texts count westwards, so CST-8 is +0800 and EST5 is
  // -0500.
  struct Case {
    const char* zone;
    std::string localTime;
  } cases[] = {{"UTC0", "Sat, 09 Dec 2023 10:00:00 +0000"},
               {"CST-8", "Sat, 09 Dec 2023 18:00:00 +0800"},
               {"EST5", "Sat, 09 Dec 2023 05:00:00 -0500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    TimeZone zone(c.zone);
    // The name is the MD5 of account, local time and full path, joined without separators. Only
    // the last dot counts for the extension, so "pic.final.png" gives ".png".
    EXPECT_EQ(OssObjectKey("alice@vd", "/home/a/pic.final.png", kNinthOfDecember),
              "/2023-12-09/" + Md5Of("alice@vd" + c.localTime + "/home/a/pic.final.png") + ".png");
  }
  TimeZone zone("UTC0");
  // The extension comes from the file name alone.
  struct Extension {
    // A dot in a folder name does not start an extension, and a backslash separates folders just
    // as a slash does. The hash still covers the whole path.
    const char* path;
    const char* extension;
  } extensions[] = {
      {"/home/a/README", ""},
      {"/home/a.b/photo", ""},
      {"/home/a.b/photo.jpg", ".jpg"},
      {"C:\\My.Pictures\\photo", ""},
      {"photo.gif", ".gif"},
  };
  for (const auto& e : extensions) {
    EXPECT_EQ(OssObjectKey("alice@vd", e.path, kNinthOfDecember),
              "/2023-12-09/" + Md5Of("alice@vd" + std::string("Sat, 09 Dec 2023 10:00:00 +0000") + e.path) +
                  e.extension)
        << e.path;
  }
}

// Connects a host to a local peer with an object store behind it. The peer has to be started
// first, since the configuration needs its port. A session token is set so that a test can show
// that it is not sent to object storage.
class OssTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    store.Attach(peer);
    PointAtPeer();
    host.Start();
    GetAPIEngine()->SetToken("session-token");
  }
  void TearDown() override {
    host.Release();
    // The configuration outlives the fixture, so without this later tests would still point at a
    // peer that is gone.
    ResetOssConfig();
  }

  // Changes only where the connection goes and which keys sign. The bucket stays, so requests
  // still carry its usual Host header. Every call sets both keys, so a call without arguments goes
  // back to the valid pair.
  void PointAtPeer(const std::string& keyId = kOssAccessKeyId, const std::string& secret = kOssAccessKeySecret) {
    TOssConfig config = GetOssConfig();
    config.targetHost = "127.0.0.1";
    config.targetPort = peer.HttpsPort();
    config.accessKeyId = keyId;
    config.accessKeySecret = secret;
    SetOssConfig(config);
  }

  TempDir dir;
  TestPeer peer;
  TPeerObjectStore store;
  TestHost host;
};

TEST_F(OssTest, ProductConfigDownloadsWithASignatureThePeerAccepts) {
  std::string config = "{\"servers\": [\"a\", \"b\"], \"version\": 7}";
  store.PutObject(kProductConfig, config);
  std::string local = dir.File("product_config");
  // An older file is already in place, so the download has to replace it and not merely create it.
  ASSERT_TRUE(WriteWholeFile(local, "older config"));
  // The call only returns the dialog id, and the result of the transfer arrives later as an event
  // with the same id.
  EXPECT_EQ(host.DownloadFileAliOSS(61, kProductConfig, local.c_str(), 0), 61);
  HostEvent answer = host.AnswerOf(_REQUEST_OSS_DOWNLOAD, 61);
  EXPECT_EQ(answer.status, 0) << store.LastRefusal();
  EXPECT_EQ(ReadWholeFile(local), config);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"product_config"});

  // Has to come before the synchronous download below, which sends a request of its own.
  ASSERT_EQ(peer.RequestCount(), 1u);
  TPeerRequest request = peer.Requests()[0];
  EXPECT_EQ(request.scheme, "https");
  EXPECT_EQ(request.rawHeader.find("GET /login_config/product_config HTTP/1.1\r\nAccept:  */*\r\n"), 0u);
  EXPECT_NE(request.rawHeader.find("\r\nHost: vorda-files.oss.example.com\r\n"), std::string::npos);
  EXPECT_EQ(request.rawHeader.find("VD-IM-TOKEN"), std::string::npos) << "object storage sends no token";

  // The synchronous call takes the object first and the local path second.
  std::string copy = dir.File("copy");
  EXPECT_EQ(host.DownloadFileSyncAliOSS(kProductConfig, copy.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(copy), config);
}

TEST_F(OssTest, RefusedAndMissingDownloadsKeepTheOldFile) {
  store.PutObject(kProductConfig, "new config");
  struct Case {
    const char* what;
    // The reason the peer's store should have recorded. It is empty for the missing object,
    // because that request is signed correctly and fails only on the lookup.
    std::string keyId, secret, object, refusal;
  } cases[] = {
      {"wrong secret", kOssAccessKeyId, "Wrong2Ty7Pq9Lm4Xw6Vb3Nc8Hd5Js1G", kProductConfig, "SignatureDoesNotMatch"},
      {"unknown key id", "XXXXXXXXXXXXXXXX", kOssAccessKeySecret, kProductConfig, "InvalidAccessKeyId"},
      {"missing object", kOssAccessKeyId, kOssAccessKeySecret, "/login_config/none", ""},
  };
  int dialogID = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PointAtPeer(c.keyId, c.secret);
    std::string local = dir.File("product_config");
    ASSERT_TRUE(WriteWholeFile(local, "older config"));
    // A new id for each case, 71 to 73, so that AnswerOf cannot pick up the answer of an earlier
    // one.
    ++dialogID;
    host.DownloadFileAliOSS(dialogID, c.object.c_str(), local.c_str(), 0);
    EXPECT_EQ(host.AnswerOf(_REQUEST_OSS_DOWNLOAD, dialogID).status, kHttpBadStatus);
    EXPECT_EQ(host.DownloadFileSyncAliOSS(c.object.c_str(), local.c_str()), kHttpBadStatus);
    EXPECT_EQ(store.LastRefusal(), c.refusal);
    EXPECT_EQ(ReadWholeFile(local), "older config");
    // A refused download must not leave a partial file next to the old one either.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"product_config"});
  }
}

TEST_F(OssTest, UploadsAreStoredUnderTheirObjectKey) {
  std::string data(300000, 'u');
  // 7 and 256 have no common factor, so every byte value occurs, zero and line breaks included.
  // Code that treated the content as text would damage it.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string path = dir.File("avatar.png");
  ASSERT_TRUE(WriteWholeFile(path, data));
  std::regex keyShape("/\\d{4}-\\d{2}-\\d{2}/[0-9a-f]{32}\\.png");

  EXPECT_EQ(host.UploadFileAliOSS(81, path.c_str(), 1), 81);
  EXPECT_EQ(host.AnswerOf(_REQUEST_OSS_UPLOAD, 81).status, 0) << store.LastRefusal();
  ASSERT_EQ(store.Keys().size(), 1u);
  EXPECT_TRUE(std::regex_match(store.Keys()[0], keyShape)) << store.Keys()[0];
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes.
  EXPECT_TRUE(store.GetObject(store.Keys()[0]) == data);
  auto progress = host.EventsOf(_EVENT_REPORT_SENDFILEPROGRESS);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().status, 1000);
  EXPECT_EQ(progress.back().dialogID, 81);

  std::string key = host.UploadFileSyncAliOSS(path.c_str());
  EXPECT_TRUE(std::regex_match(key, keyShape)) << key;
  EXPECT_TRUE(store.GetObject(key) == data);

  PointAtPeer(kOssAccessKeyId, "Wrong2Ty7Pq9Lm4Xw6Vb3Nc8Hd5Js1G");
  // Read here and not fixed at 2: the key depends on account, path and local time in seconds, so
  // two uploads of one file within the same second share one key.
  size_t stored = store.Keys().size();
  // The synchronous upload reports failure as an empty key, the asynchronous one through the
  // status of its answer.
  EXPECT_STREQ(host.UploadFileSyncAliOSS(path.c_str()), "");
  host.UploadFileAliOSS(82, path.c_str(), 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_OSS_UPLOAD, 82).status, kHttpBadStatus);
  EXPECT_EQ(store.Keys().size(), stored);
  EXPECT_EQ(host.UploadDumpFileAliOSS(83, path.c_str()), -1);
}

// The workers on their own: each announces itself once, and Stop ends a
// download under way at once without replacing the local file.
TEST(OssWorkers, AnnounceOnceAndStopPromptlyDuringATransfer) {
  // No TestHost is used here, so the test sets the exit flag, TLS and the configuration itself.
  SetPluginExiting(false);
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  TReplyGate gate;
  peer.SetHandler("/stall", [&](const TPeerRequest&) {
    // Holds the reply back, so the download is still under way when Stop is called. The time limit
    // keeps the handler from blocking for good if the test fails early.
    gate.Enter(seconds(10));
    return TPeerReply{};
  });
  ASSERT_EQ(InitTls("", "", ""), 1);
  TOssConfig config = GetOssConfig();
  config.targetHost = "127.0.0.1";
  config.targetPort = peer.HttpsPort();
  SetOssConfig(config);
  TempDir dir;
  std::string local = dir.File("kept");
  ASSERT_TRUE(WriteWholeFile(local, "old"));

  std::mutex mutex;
  std::vector<std::unique_ptr<TAPIPacket>> delivered;
  auto oss = std::make_unique<AliOSSFile>([&](std::unique_ptr<TAPIPacket> p) {
    // Packets can arrive from several workers at once.
    std::lock_guard<std::mutex> lock(mutex);
    delivered.push_back(std::move(p));
  });
  oss->Start();
  // A second Start must not add workers, otherwise the announcements counted below would exceed
  // kWorkers.
  oss->Start();
  auto packet = std::make_unique<TAPIPacket>();
  packet->code = _REQUEST_OSS_DOWNLOAD;
  // In the packet the local path comes first and the object second, the reverse of the synchronous
  // call.
  packet->param1 = local;
  packet->param2 = "/stall";
  oss->PostPacket(std::move(packet));
  // Once the peer has the request, Stop is sure to meet a running transfer and not an idle queue.
  ASSERT_TRUE(gate.WaitEntered());
  auto begin = steady_clock::now();
  oss->Stop();
  EXPECT_LT(steady_clock::now() - begin, PromptLimit(1500));
  // Opened only after Stop has been timed, so Stop cannot have ended because the reply came in.
  gate.Open();
  oss.reset();
  ResetOssConfig();

  int announced = 0;
  // The list is read without the lock, which is possible because the worker object has been
  // destroyed by now. The comparison adds 1 for each announcement and 0 for any other packet.
  for (auto& p : delivered) announced += p->code == _EVENT_WORKER_STARTED;
  EXPECT_EQ(announced, AliOSSFile::kWorkers);
  EXPECT_EQ(ReadWholeFile(local), "old");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"kept"});
}

}  // namespace
