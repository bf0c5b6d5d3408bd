/*
 * Exercises file uploads and downloads end to end, through the plugin's host interface and through
 * TFileTransfer directly, against servers run inside the test process. In the first fixture an
 * upload asks a tracker for a storage address, sends the bytes there and answers with a URL on the
 * peer, from which downloads then read. Queued calls answer through events matched by dialog id,
 * so the cases give each transfer an id of its own, while synchronous calls return their result.
 * The second fixture replaces the client's clock with one stepped by hand and holds replies back,
 * which lets idle times, deadlines and queue order be checked without real waiting. There the
 * order matters: a step of the clock counts only once the client's thread is known to have read
 * the time before it.
 */
#include "net/file_transfer.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "api/string_pool.h"
#include "base/clock.h"
#include "base/codec.h"
#include "file_storage.h"
#include "im/http_login.h"
#include "login_service.h"
#include "net/http_task_manager.h"
#include "net/oss_file.h"
#include "peer_gzip.h"
#include "support/file_modes.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "support/watched_clock.h"
#include "test_peer.h"
#include "support/net_helpers.h"

namespace {

// Fills size bytes from their position, so lost, repeated or moved blocks show up when compared.
// With seed 0 the first bytes are 0, 131 and 6 (262 & 0xff). The i / 4093 term adds one every 4093
// bytes, which keeps the data from simply repeating every 256 bytes; the seed gives cases
// different contents.
std::string Pattern(size_t size, int seed = 0) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 4093 + seed) & 0xff);
  return s;
}

// Builds the tracker's answer of 40 bytes: 16 for the group, 15 for the address, 8 for the port
// with the high byte first, and one closing zero byte. Shorter text is padded with NULs and longer
// text is cut by resize. Port 23000 (0x59d8) gives six zero bytes, then 59 d8.
std::string Tracker40(const std::string& group, const std::string& ip, int port) {
  std::string body = group;
  body.resize(16, '\0');
  std::string ipField = ip;
  ipField.resize(15, '\0');
  body += ipField;
  for (int i = 7; i >= 0; --i) body.push_back(static_cast<char>((static_cast<uint64_t>(port) >> (8 * i)) & 0xff));
  body.push_back('\0');
  return body;
}

// Files left in a folder, by name.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  // The directory iterator gives entries in no fixed order, so they are sorted to compare with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the plugin host against a peer and a file storage on loopback. The host is declared last
// and released in TearDown, so it goes before the servers it talks to.
class FileTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(storage.Start());
    // Uploaded files become downloadable from the peer, which the round trip case depends on.
    storage.PublishOn(&peer);
    host.Start();
    // The upload server is given as a bare host and port, the tracker's. The download server is a
    // base with its scheme, and the URL of an uploaded file is this base followed by its remote
    // path.
    engine().SetUpServer("127.0.0.1:" + std::to_string(storage.TrackerPort()));
    engine().SetDownServer(peer.HttpBase());
  }
  void TearDown() override { host.Release(); }

  TAPIEngine& engine() { return *GetAPIEngine(); }

  // StorageUpload of path to the peer's tracker on the caller's thread.
  int DirectUpload(const std::string& path, std::string& remote, int trackerPort = 0) {
    // The manager has no answer callback and is not started: the transfer runs on this thread and
    // its code comes straight back, without the queue's mapping to the codes the host sees. A
    // trackerPort of 0 means the storage's own tracker.
    THttpTaskManager manager(nullptr);
    THttpHost tracker{"127.0.0.1", trackerPort ? trackerPort : storage.TrackerPort()};
    return TFileTransfer(manager).StorageUpload(tracker, path, 0, 0, remote);
  }

  // Gives the progress values of one transfer in the order the host recorded them; events of other
  // dialog ids are left out.
  std::vector<int> ProgressOf(int code, int dialogID) {
    std::vector<int> values;
    for (auto& e : host.EventsOf(code))
      if (e.dialogID == dialogID) values.push_back(e.status);
    return values;
  }

  TempDir dir;
  TestPeer peer;
  TPeerFileStorage storage;
  TestHost host;
};

// Reads result.url from an answer's JSON. Text that does not parse gives a marker that equals no
// URL, and a missing url member gives an empty string.
std::string UrlOf(const std::string& resultText) {
  Json::Value root;
  Json::Reader reader;
  if (!reader.parse(resultText, root)) return "<not json>";
  return root["result"]["url"].asString();
}

// Progress values rise strictly, stay within 1..1000 and end at 1000.
void ExpectRisingTo1000(const std::vector<int>& values) {
  // The fatal check leaves only this helper, not the calling test, but that is enough to keep
  // front() and back() off an empty vector.
  ASSERT_FALSE(values.empty());
  EXPECT_LE(values.size(), 1000u);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]) << "at " << i;
  EXPECT_GE(values.front(), 1);
  EXPECT_EQ(values.back(), 1000);
}

TEST_F(FileTransferTest, UploadReachesStorageByteForByteWithProgressAndItsUrl) {
  // The sizes run from a file of 10000 bytes to one of 10485760, so both short and long transfers
  // must report progress that ends at 1000.
  struct Case {
    const char* name;
    size_t size;
  } cases[] = {{"photo.jpeg", 10u << 20}, {"small.txt", 10000}, {"two-million.bin", 2000000}};
  int dialogID = 700;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the uploads of the case before, so that exactly one is expected and uploads[0] is this
    // case's.
    storage.ClearUploads();
    std::string data = Pattern(c.size, dialogID);
    std::string path = dir.File(c.name);
    ASSERT_TRUE(WriteWholeFile(path, data));
    ++dialogID;
    // The call returns the dialog id at once; the outcome comes later as an answer event. The last
    // argument asks for progress events.
    EXPECT_EQ(host.UploadFile(dialogID, path.c_str(), 1), dialogID);
    HostEvent answer = host.AnswerOf(_REQUEST_HTTP_UPLOADFILE, dialogID);
    EXPECT_EQ(answer.status, 0);
    auto uploads = storage.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(uploads[0].data == data) << "stored bytes differ";
    EXPECT_EQ(uploads[0].announcedSize, c.size);
    EXPECT_EQ(UrlOf(answer.text), peer.HttpBase() + uploads[0].remotePath);
    ExpectRisingTo1000(ProgressOf(_EVENT_REPORT_SENDFILEPROGRESS, dialogID));
  }
}

TEST_F(FileTransferTest, UploadedFileDownloadsWholeFromItsUrl) {
  std::string data = Pattern(3u << 20, 5);
  std::string path = dir.File("round.bin");
  ASSERT_TRUE(WriteWholeFile(path, data));
  // Sent with the progress flag off; the last check of this case expects no progress events for
  // it.
  host.UploadFile(801, path.c_str(), 0);
  std::string url = UrlOf(host.AnswerOf(_REQUEST_HTTP_UPLOADFILE, 801).text);
  std::string local = dir.File("copy.bin");
  // The URL is used just as the upload answered it, so this also shows that the address handed to
  // the host can be fetched.
  host.DownloadFile(802, url.c_str(), local.c_str(), 1);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_DOWNFILE, 802).status, 0);
  EXPECT_TRUE(ReadWholeFile(local) == data);
  ExpectRisingTo1000(ProgressOf(_EVENT_REPORT_GETFILEPROGRESS, 802));
  EXPECT_TRUE(ProgressOf(_EVENT_REPORT_SENDFILEPROGRESS, 801).empty()) << "upload without progress flag";
}

// Uploads are never compressed: a gzip file goes out as its own bytes.
TEST_F(FileTransferTest, GzipFileIsUploadedAsItsCompressedBytes) {
  std::string packed = PeerGzip(Pattern(200000));
  std::string path = dir.File("log.gz");
  ASSERT_TRUE(WriteWholeFile(path, packed));
  host.UploadFile(810, path.c_str(), 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_UPLOADFILE, 810).status, 0);
  auto uploads = storage.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(uploads[0].data == packed);
  // The extension travels in a field of six bytes padded with NULs. The explicit length is needed
  // because a string made from the literal alone would end at its first NUL.
  EXPECT_EQ(uploads[0].extension, std::string("gz\0\0\0\0", 6));
}

TEST_F(FileTransferTest, DumpUploadIsReportedToTheService) {
  peer.SetReply("/public/info/uploaddump.do", TPeerReply{200, "application/json", {}, "{\"code\":1}"});
  // The report goes to the address set under this name, which is separate from the upload and
  // download servers.
  engine().SetServerAddress("PUBSERVER", "127.0.0.1:" + std::to_string(peer.HttpPort()));
  std::string data = Pattern(5000);
  std::string path = dir.File("crash.dmp");
  ASSERT_TRUE(WriteWholeFile(path, data));
  host.UploadDumpFile(820, path.c_str());
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_UPLOADDUMP, 820);
  EXPECT_EQ(answer.status, 0);
  // For a dump the host gets the service's reply body as its text, not the JSON with the file's
  // URL that a plain upload answers.
  EXPECT_EQ(answer.text, "{\"code\":1}");
  auto uploads = storage.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(uploads[0].data == data);

  // Stays empty if the service was not called, in which case the check of the method below stops
  // the test before the body is parsed.
  TPeerRequest report;
  for (auto& r : peer.Requests())
    if (r.path == "/public/info/uploaddump.do") report = r;
  ASSERT_EQ(report.method, "POST");
  Json::Value body;
  ASSERT_TRUE(Json::Reader().parse(report.body, body)) << report.body;
  // The count makes the test fail if a member is added to the report, not only if one is lost.
  EXPECT_EQ(body.getMemberNames().size(), 4u);
  EXPECT_FALSE(body["transid"].asString().empty());
  EXPECT_EQ(body["size"].asInt(), 5000);
  EXPECT_EQ(body["name"].asString(), "crash.dmp");
  EXPECT_EQ(body["url"].asString(), peer.HttpBase() + uploads[0].remotePath);
  // Members in the order the service reads them.
  EXPECT_LT(report.body.find("\"transid\""), report.body.find("\"size\""));
  // Searched in the raw text, since a parsed Json::Value keeps its members sorted by name and
  // would hide the order sent.
  EXPECT_LT(report.body.find("\"size\""), report.body.find("\"name\""));
  EXPECT_LT(report.body.find("\"name\""), report.body.find("\"url\""));
}

TEST_F(FileTransferTest, ExtensionFieldFollowsTheNameAfterTheLastSeparator) {
  // A dot in the folder's name must not be taken for the start of an extension: "dir.v2/plain" has
  // none.
  std::filesystem::create_directory(dir.File("dir.v2"));
  struct Case {
    std::string name;  // under the temporary folder
    // The six bytes expected on the wire: a longer extension is cut ("abcdefghi" gives "abcdef"),
    // a shorter one padded with NULs, and only the part after the last dot counts
    // ("dotted.name.tar" gives "tar").
    std::string field;
  } cases[] = {
      {"noext", std::string(6, '\0')},
      {"a.abcdefghi", "abcdef"},
      {"dir.v2/plain", std::string(6, '\0')},
      {"back\\slash.png", std::string("png\0\0\0", 6)},
      {"dotted.name.tar", std::string("tar\0\0\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storage.ClearUploads();
    // One byte is enough, but an empty file would be refused before the storage saw any extension.
    ASSERT_TRUE(WriteWholeFile(dir.File(c.name), "x"));
    std::string remote;
    ASSERT_EQ(DirectUpload(dir.File(c.name), remote), 0);
    ASSERT_EQ(storage.Uploads().size(), 1u);
    EXPECT_EQ(storage.Uploads()[0].extension, c.field);
  }
  // A path without any separator sends no extension.
  storage.ClearUploads();
  // A bare file name can only be opened from its own folder, so the working directory moves there.
  // It belongs to the whole process and is put back before the result is asserted, as a failed
  // assertion would leave the test early.
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string remote;
  // The same file was sent as "abcdef" in the loop above, where its path had a folder in front.
  int result = DirectUpload("a.abcdefghi", remote);
  std::filesystem::current_path(cwd);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(storage.Uploads()[0].extension, std::string(6, '\0'));
}

TEST_F(FileTransferTest, TrackerAndStorageFailuresGiveTheirCodes) {
  ASSERT_TRUE(WriteWholeFile(dir.File("f.bin"), Pattern(100)));
  ASSERT_TRUE(WriteWholeFile(dir.File("empty.bin"), ""));
  // A well-formed tracker body, from which the cases below make one that is a byte too long and
  // one that is cut short.
  std::string good = Tracker40("group1", "127.0.0.1", storage.StoragePort());
  struct Case {
    const char* what;
    // The raw bytes the tracker sends, and below them the same for the storage. With nullopt that
    // side gives its usual answer; an empty string makes it close without sending a byte. In
    // Message the announced length and the body are independent, so Message(40, ten bytes)
    // promises 30 bytes that do not come.
    std::optional<std::string> tracker;
    std::optional<std::string> storageReply;
    std::string file;
    int expected;
  } cases[] = {
      {"tracker closes at once", std::string(), std::nullopt, "f.bin", kStorageNoTrackerHeader},
      {"tracker announces 50 bytes", TPeerFileStorage::Message(50, std::string(50, 'g')), std::nullopt, "f.bin",
       kStorageTrackerBodyTooLong},
      {"tracker body of 41 bytes", TPeerFileStorage::Message(41, good + "x"), std::nullopt, "f.bin",
       kStorageTrackerBodySize},
      {"tracker body cut short", TPeerFileStorage::Message(40, good.substr(0, 10)), std::nullopt, "f.bin",
       kStorageNoTrackerBody},
      {"empty file", std::nullopt, std::nullopt, "empty.bin", kStorageEmptyFile},
      {"missing file", std::nullopt, std::nullopt, "missing.bin", kStorageEmptyFile},
      {"storage reply of 16 bytes", std::nullopt, TPeerFileStorage::Message(16, std::string(16, 'g')), "f.bin",
       kStorageReplyTooShort},
      {"storage reply of 128 bytes", std::nullopt, TPeerFileStorage::Message(128, std::string(128, 'g')), "f.bin",
       kStorageReplyTooLong},
      {"storage reply cut short", std::nullopt, TPeerFileStorage::Message(40, "group1"), "f.bin",
       kStorageNoReplyBody},
      {"storage closes at once", std::nullopt, std::string(), "f.bin", kStorageNoReplyHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both replies are set for every case, including to nullopt, so that no forced reply carries
    // over from the case before.
    storage.SetTrackerReply(c.tracker);
    storage.SetStorageReply(c.storageReply);
    std::string remote = "unchanged";
    // A missing file gives the same code as an empty one.
    EXPECT_EQ(DirectUpload(dir.File(c.file), remote), c.expected);
  }
  std::string remote;
  EXPECT_EQ(DirectUpload(dir.File("f.bin"), remote, ClosedPort()), kStorageTrackerUnreachable);
}

// Fields that fill their width carry no terminating NUL; they are read within
// their bounds.
TEST_F(FileTransferTest, FullWidthGroupAndAddressFieldsAreReadWithinBounds) {
  // Exactly 16 characters, and the address below exactly 15, so each fills its field and the next
  // field's bytes follow directly. A read that looked for a NUL would run on into them.
  storage.SetGroupName("groupsixteenchar");
  storage.SetStorageIp("127.000.000.001");
  ASSERT_TRUE(WriteWholeFile(dir.File("f.png"), Pattern(1000)));
  std::string remote;
  ASSERT_EQ(DirectUpload(dir.File("f.png"), remote), 0);
  ASSERT_EQ(storage.Uploads().size(), 1u);
  // The client's remote name is put together from the group and the name in the storage's reply,
  // and must equal the path the storage kept.
  EXPECT_EQ(remote, storage.Uploads()[0].remotePath);
  EXPECT_EQ(remote.substr(0, 18), "/groupsixteenchar/");

  // A storage reply of 127 bytes: a 111-byte remote name without NUL.
  std::string name = "M00/" + std::string(107, 'n');
  storage.SetStorageReply(TPeerFileStorage::Message(127, "groupsixteenchar" + name));
  ASSERT_EQ(DirectUpload(dir.File("f.png"), remote), 0);
  EXPECT_EQ(remote, "/groupsixteenchar/" + name);
}

TEST_F(FileTransferTest, WithoutUploadServerUploadsAnswerMinus100) {
  engine().SetUpServer("");
  ASSERT_TRUE(WriteWholeFile(dir.File("f.bin"), Pattern(100)));
  host.UploadFile(830, dir.File("f.bin").c_str(), 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_UPLOADFILE, 830).status, kUploadNoServer);
  host.UploadDumpFile(831, dir.File("f.bin").c_str());
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_UPLOADDUMP, 831).status, kUploadNoServer);
  // Both kinds of upload are refused before the tracker is contacted.
  EXPECT_EQ(storage.TrackerQueries(), 0);
}

TEST_F(FileTransferTest, FailedUploadAnswersOneWithoutUrl) {
  // The queue answers one general code for a failed upload, while StorageUpload itself gives
  // kStorageEmptyFile for a missing file.
  host.UploadFile(840, dir.File("missing.bin").c_str(), 0);
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_UPLOADFILE, 840);
  EXPECT_EQ(answer.status, kUploadFailed);
  EXPECT_EQ(answer.text, "");
}

// Synchronous upload: the URL, or "" on failure (never the bare address
// base); the result lives in one buffer per thread.
TEST_F(FileTransferTest, UploadFileSyncGivesTheUrlOrNothing) {
  ASSERT_TRUE(WriteWholeFile(dir.File("a.txt"), "first"));
  const char* first = host.UploadFileSync(0, dir.File("a.txt").c_str(), 0);
  ASSERT_EQ(storage.Uploads().size(), 1u);
  // Copied into a string here, because the next call on this thread overwrites what first points
  // to.
  EXPECT_EQ(std::string(first), peer.HttpBase() + storage.Uploads()[0].remotePath);
  const char* failed = host.UploadFileSync(0, dir.File("missing.txt").c_str(), 0);
  // Compares the two pointers, not the text, to show that the buffer is reused.
  EXPECT_EQ(failed, first) << "the same buffer";
  EXPECT_STREQ(failed, "");
}

// One reply from the peer and the download code it must lead to; shared by the two tests below.
struct DownloadCase {
  const char* what;
  TPeerReply reply;
  int expected;
};

TEST_F(FileTransferTest, DownloadsLandWholeOrLeaveTheOldFile) {
  std::string data = Pattern(300000, 9);
  // The body is always given plain; the flags tell the peer how to encode it on the way out, so
  // the saved file must equal data in each form.
  auto reply = [&](bool chunked, bool gzip) {
    TPeerReply r;
    r.contentType = "application/octet-stream";
    r.body = data;
    r.chunked = chunked;
    r.gzip = gzip;
    return r;
  };
  TPeerReply cutGzip = reply(false, false);
  // The body is already packed, so the peer's gzip flag stays off and the header is added by hand.
  // The cut stream is sent as a complete HTTP body, which leaves the decoder as the one to notice
  // that its end is missing.
  cutGzip.body = PeerGzip(data).substr(0, 1000);
  cutGzip.headers.push_back({"Content-Encoding", "gzip"});
  TPeerReply missing;
  missing.status = 404;
  missing.body = "not here";
  TPeerReply refused;
  refused.status = 403;
  refused.body = "refused";
  DownloadCase cases[] = {
      {"by length", reply(false, false), kDownloadOk},
      {"chunked", reply(true, false), kDownloadOk},
      {"gzip", reply(false, true), kDownloadOk},
      {"chunked gzip", reply(true, true), kDownloadOk},
      {"404", missing, kDownloadFailed},
      {"403", refused, kDownloadRefused},
      {"truncated gzip", cutGzip, kDownloadBadGzip},
  };
  int dialogID = 900;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so the listing below shows exactly what this download left behind.
    TempDir target;
    std::string local = target.File("file.bin");
    // A file already at the target shows both outcomes: success replaces it, failure leaves it as
    // it was.
    ASSERT_TRUE(WriteWholeFile(local, "old contents"));
    peer.SetReply("/files/x", c.reply);
    ++dialogID;
    host.DownloadFile(dialogID, (peer.HttpBase() + "/files/x").c_str(), local.c_str(), 0);
    EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_DOWNFILE, dialogID).status, c.expected);
    EXPECT_TRUE(ReadWholeFile(local) == (c.expected == kDownloadOk ? data : "old contents"));
    EXPECT_EQ(FilesIn(target.path()), std::vector<std::string>{"file.bin"}) << "no temporary file left";
  }
}

// A download with a byte bound, queued (here over HTTP) or synchronous (over
// HTTPS), keeps nothing of a body above it, however the body comes (announced, chunked, or small but
// decoding large), reports it too large, and still takes one exactly at it.
TEST_F(FileTransferTest, BoundedDownloadStopsAboveItsBound) {
  // 65536 bytes; the cases stand at it, one byte above it and far above it.
  constexpr int64_t kBound = 64 << 10;
  auto reply = [](std::string body, bool chunked, bool gzip) {
    TPeerReply r;
    r.contentType = "application/octet-stream";
    r.body = std::move(body);
    r.chunked = chunked;
    r.gzip = gzip;
    return r;
  };
  // 32 MiB of one letter pack to less than the bound, so the announced length gives no reason to
  // stop and only counting the decoded bytes can.
  TPeerReply bomb = reply(PeerGzip(std::string(32u << 20, 'z')), false, false);  // about 32 KiB packed
  bomb.headers.push_back({"Content-Encoding", "gzip"});
  DownloadCase cases[] = {
      {"announced above", reply(Pattern(4u << 20), false, false), kDownloadTooLarge},
      {"chunked above", reply(Pattern(4u << 20), true, false), kDownloadTooLarge},
      {"one byte above", reply(Pattern(kBound + 1), false, false), kDownloadTooLarge},
      {"chunked one byte above", reply(Pattern(kBound + 1), true, false), kDownloadTooLarge},
      {"decodes above", bomb, kDownloadTooLarge},
      {"exactly at", reply(Pattern(kBound), false, false), kDownloadOk},
      {"chunked gzip at", reply(Pattern(kBound), true, true), kDownloadOk},
  };
  int dialogID = 960;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir target;
    const std::string local = target.File("pic.png");
    peer.SetReply("/files/big", c.reply);
    ++dialogID;
    const std::string url = peer.HttpBase() + "/files/big";
    host.DownloadFile(dialogID, url.c_str(), local.c_str(), 0, kBound);
    const int queued = host.AnswerOf(_REQUEST_HTTP_DOWNFILE, dialogID).status;
    // The synchronous download gets a folder of its own, so that its leftovers and those of the
    // queued one cannot be confused.
    TempDir syncTarget;
    const std::string syncLocal = syncTarget.File("pic.png");
    const std::string tlsUrl = peer.HttpsBase() + "/files/big";
    const int sync = host.DownloadFileSync(dialogID, tlsUrl.c_str(), syncLocal.c_str(), kBound, 0, 0);
    // Puts both results through the same checks. Unlike the test above, no file is there
    // beforehand, so after a refusal the folder must be empty.
    for (const auto& [result, folder, file] : {std::tuple(queued, &target, local), {sync, &syncTarget, syncLocal}}) {
      EXPECT_EQ(result, c.expected);
      if (c.expected == kDownloadOk) {
        EXPECT_EQ(FilesIn(folder->path()), std::vector<std::string>{"pic.png"});
        EXPECT_EQ(ReadWholeFile(file).size(), static_cast<size_t>(kBound));
      } else {
        EXPECT_TRUE(FilesIn(folder->path()).empty()) << "nothing of the body is kept";
      }
    }
  }
}

// The client speaks http and https only: an address of any other scheme
// naming the peer's host and port is refused before anything is sent,
// whether it is downloaded or fetched as a request.
TEST_F(FileTransferTest, AddressesOfOtherSchemesAreRefusedUnsent) {
  // The path is really served, so an address let through by mistake would succeed and be counted
  // by the peer.
  peer.SetReply("/files/x", TPeerReply{200, "application/octet-stream", {}, "served"});
  const std::string authority = "//127.0.0.1:" + std::to_string(peer.HttpPort()) + "/files/x";
  // Besides real schemes there are two that merely contain "http", and the empty one, which leaves
  // an address beginning with "//".
  const char* schemes[] = {"ftp:", "smb:", "file:", "javascript:", "httpx:", "Xhttp:", ""};
  int dialogID = 1000;
  for (const char* scheme : schemes) {
    SCOPED_TRACE(scheme);
    const std::string url = scheme + authority;
    TempDir target;
    ++dialogID;
    host.DownloadFile(dialogID, url.c_str(), target.File("x.png").c_str(), 0);
    // The two entry points report the refusal with different codes: kDownloadNotHttp for a
    // download, kHttpNoHost for a request.
    EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_DOWNFILE, dialogID).status, kDownloadNotHttp);
    EXPECT_TRUE(FilesIn(target.path()).empty());
    ++dialogID;
    host.SendGet(dialogID, url.c_str());
    EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDGET, dialogID).status, kHttpNoHost);
  }
  EXPECT_EQ(peer.RequestCount(), 0u) << "nothing reached the named host";
}

// The addresses the program may fetch without a click: exactly the hosts and
// ports of the service's file storage, however the address spells its
// scheme, and nothing that only resembles them (another port, the IM
// server's datagram port, another spelling of the host, user info, a port
// that atoi would still read).
TEST_F(FileTransferTest, ServiceFileUrlIsExactlyAHostAndPortOfTheStorage) {
  // Four different ports, so that each expected answer can be traced to one setting.
  constexpr int kHttpPort = 61001, kLoginPort = 61002, kImPort = 61003, kOssPort = 61004;
  engine().SetHttpServer("127.0.0.1:" + std::to_string(kHttpPort));
  // This server must not count: the same host with kImPort is expected to be refused below, while
  // the session's own address and port are accepted.
  engine().SetProxyServer("127.0.0.1:" + std::to_string(kImPort));
  engine().UpdateSession([](TEngineSession& s) {
    s.imHost = "login.vorda.test";
    s.imPort = kLoginPort;
  });
  // Works on a copy of the configuration, which takes effect when set. The bucket host is then
  // matched on the default port of https, so the same host over http is refused, and the target
  // host on its explicit port.
  TOssConfig oss = GetOssConfig();
  oss.bucketHost = "bucket.files.vorda.test";
  oss.targetHost = "127.0.0.1";
  oss.targetPort = kOssPort;
  SetOssConfig(oss);
  const std::string down = std::to_string(peer.HttpPort());
  const struct {
    std::string url;
    bool service;
  } cases[] = {
      {"http://127.0.0.1:" + down + "/group1/M00/a.png", true},
      {"http://127.0.0.1:" + down, true},
      {"HTTP://127.0.0.1:" + down + "/a.png", true},
      {"hTTpS://127.0.0.1:" + down + "/a.png", true},
      {"http://127.0.0.1:" + std::to_string(kHttpPort) + "/a.png", true},
      {"http://LOGIN.vorda.test:" + std::to_string(kLoginPort) + "/a.png", true},
      {"https://bucket.files.vorda.test/a.png", true},
      {"http://127.0.0.1:" + std::to_string(kOssPort) + "/a.png", true},
      {"http://127.0.0.1/a.png", false},
      {"http://bucket.files.vorda.test/a.png", false},
      {"http://127.0.0.1:" + std::to_string(peer.HttpPort() + 1) + "/a.png", false},
      {"http://127.0.0.1:" + std::to_string(kImPort) + "/a.png", false},
      {"http://127.0.0.1:" + std::to_string(peer.HttpPort() + 65536) + "/a.png", false},
      {"http://127.0.0.2:" + down + "/a.png", false},
      {"http://localhost:" + down + "/a.png", false},
      {"http://2130706433:" + down + "/a.png", false},
      {"http://0x7f000001:" + down + "/a.png", false},
      {"http://[::1]:" + down + "/a.png", false},
      {"http://[127.0.0.1]:" + down + "/a.png", false},
      {"http://127.0.0.1.:" + down + "/a.png", false},
      {"http://user@127.0.0.1:" + down + "/a.png", false},
      {"http://user:pw@127.0.0.1:" + down + "/a.png", false},
      {"http://127.0.0.1:" + down + "@elsewhere.test/a.png", false},
      {"http://127.0.0.1:" + down + "@127.0.0.2:80/a.png", false},
      {"http://127.0.0.1:" + down + "abc/a.png", false},
      {"http://127.0.0.1:+" + down + "/a.png", false},
      {"http://127.0.0.1: " + down + "/a.png", false},
      {"http://127.0.0.1:/a.png", false},
      {"ftp://127.0.0.1:" + down + "/a.png", false},
      {"//127.0.0.1:" + down + "/a.png", false},
      {"127.0.0.1:" + down + "/a.png", false},
      {"", false},
  };
  // A mismatch does not end the loop or the test, so the reset of the process-wide storage
  // configuration below is reached either way.
  for (const auto& c : cases) EXPECT_EQ(IsServiceFileUrl(c.url), c.service) << c.url;
  ResetOssConfig();
}

// Any name that fits its folder downloads, however near the limit of 255
// bytes (one or several bytes to a character), and the file is the owner's
// alone under the common umask.
TEST_F(FileTransferTest, NamesUpToTheLimitDownloadOwnerOnly) {
  // With this mask a file created with mode 0666 would come out as 0644, so the 0600 expected
  // below must be the download's own doing.
  TUmaskScope umask(022);
  const std::string data = Pattern(5000, 4);
  peer.SetReply("/files/named", TPeerReply{200, "application/octet-stream", {}, data});
  // Leaves room for four bytes of ".png" in 255, hence the 251. It stops at 249, because one more
  // character would make 252; the two-byte character added in the case brings it to 251 and the
  // suffix to 255.
  std::string threeByteName;
  while (threeByteName.size() + 3 <= 251) threeByteName += "\xe5\x9b\xbe";  // 83 characters, 249 bytes
  struct Case {
    const char* what;
    // At 255 bytes nothing can be added to the name, so a temporary file called after the whole
    // name plus a suffix could not be created.
    std::string name;
  } cases[] = {
      {"ascii, 255 bytes", std::string(251, 'a') + ".png"},
      {"three-byte characters, 255 bytes", threeByteName + "\xc3\xa9" + ".png"},
      {"short", "a.png"},
  };
  int dialogID = 980;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.name.size(), 255u);
    TempDir target;
    const std::string local = target.File(c.name);
    ++dialogID;
    host.DownloadFile(dialogID, (peer.HttpBase() + "/files/named").c_str(), local.c_str(), 0);
    EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_DOWNFILE, dialogID).status, kDownloadOk);
    EXPECT_TRUE(ReadWholeFile(local) == data);
    EXPECT_EQ(ModeOf(local), 0600);
    EXPECT_EQ(FilesIn(target.path()), std::vector<std::string>{c.name});
  }
}

TEST_F(FileTransferTest, InterruptedDownloadLeavesNothingHalfWritten) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  // Announces 100000 bytes and sends 5000, so the download must notice the shortfall by the
  // length.
  server.SetReply({"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", std::string(5000, 'p')});
  std::string local = dir.File("keep.bin");
  ASSERT_TRUE(WriteWholeFile(local, "old contents"));
  std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/file";
  host.DownloadFile(950, url.c_str(), local.c_str(), 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_DOWNFILE, 950).status, kDownloadFailed);
  EXPECT_EQ(ReadWholeFile(local), "old contents");
  // The partly written data must be gone as well, not just kept out of the target.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"keep.bin"});
}

TEST_F(FileTransferTest, DownloadArgumentFailures) {
  std::string url = peer.HttpBase() + "/files/y";
  peer.SetReply("/files/y", TPeerReply{200, "text/plain", {}, "y"});
  struct Case {
    std::string url, path;
    int expected;
  } cases[] = {
      {"", dir.File("a"), kDownloadNoTarget},
      {url, "", kDownloadNoTarget},
      {"no-host-here", dir.File("b"), kDownloadNotHttp},
      {"http://", dir.File("b"), kDownloadFailed},
      {url, dir.File("no/such/folder/c"), kDownloadNoTempFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " -> " + c.path);
    EXPECT_EQ(host.DownloadFileSync(0, c.url.c_str(), c.path.c_str(), 0), c.expected);
  }
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST_F(FileTransferTest, SyncDownloadOverHttpAndHttps) {
  std::string data = Pattern(70000, 3);
  peer.SetReply("/files/z", TPeerReply{200, "application/octet-stream", {}, data});
  peer.SetReply("/https/z", TPeerReply{200, "application/octet-stream", {}, data});
  struct Case {
    std::string url;
    const char* scheme;  // as the peer received the request
  } cases[] = {
      {peer.HttpBase() + "/files/z", "http"},
      {peer.HttpsBase() + "/files/z", "https"},
      {peer.HttpBase() + "/https/z", "http"},  // the scheme alone picks TLS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The same target for each case, so the second and third downloads also replace an existing
    // file.
    std::string local = dir.File("z.bin");
    EXPECT_EQ(host.DownloadFileSync(0, c.url.c_str(), local.c_str(), 1), kDownloadOk);
    EXPECT_TRUE(ReadWholeFile(local) == data);
    ASSERT_FALSE(peer.Requests().empty());
    // The peer's record of the latest request shows which scheme was really used; equal contents
    // alone would not tell.
    EXPECT_EQ(peer.Requests().back().scheme, c.scheme);
  }
  // The 1 passed above stands where DownloadFile takes its progress flag, and still no event may
  // come.
  EXPECT_TRUE(ProgressOf(_EVENT_REPORT_GETFILEPROGRESS, 0).empty()) << "synchronous downloads raise no progress";
}

TEST_F(FileTransferTest, SyncGetAndPostAnswerWithTheReplyBody) {
  peer.SetReply("/sync/get", TPeerReply{200, "application/json", {}, "{\"got\":1}"});
  peer.SetReply("/sync/empty", TPeerReply{200, "application/json", {}, ""});
  // Echoes the request body, so the reply shows that the posted text arrived whole.
  peer.SetHandler("/sync/post", [](const TPeerRequest& r) { return TPeerReply{200, "application/json", {}, r.body}; });
  EXPECT_STREQ(host.SyncSendGet(1, (peer.HttpBase() + "/sync/get").c_str()), "{\"got\":1}");
  size_t pooled = ThreadStringPool().Count();
  // Compares pointers: an empty reply gives the shared empty text itself, not a pooled copy, and
  // an address without a host gives the same.
  EXPECT_EQ(host.SyncSendGet(1, (peer.HttpBase() + "/sync/empty").c_str()), EmptyText());
  EXPECT_EQ(ThreadStringPool().Count(), pooled) << "an empty reply takes no pool slot";
  EXPECT_EQ(host.SyncSendGet(1, "/no/host"), EmptyText());
  EXPECT_STREQ(host.SyncSendPost(1, (peer.HttpsBase() + "/sync/post").c_str(), "{\"a\":2}"), "{\"a\":2}");
  EXPECT_EQ(peer.Requests().back().method, "POST");
}

}  // namespace

namespace {

// A raw server that holds its replies, and the clock of the client's idle
// time stepped by hand.
class FileTransferIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPluginExiting(false);  // cleared as a new engine would
    // Only the address of the fixture's clock is handed over, so TearDown must withdraw it before
    // the clock is destroyed.
    SetClock(&clock);
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override { SetClock(nullptr); }

  TWatchedClock clock;
  TRawTcpServer server;
};

// A synchronous download gives up after its idle time without data, and
// AbortSyncCall ends one under way, or one not yet begun as soon as it
// begins; none keeps anything.
TEST_F(FileTransferIdle, SyncDownloadEndsAfterItsIdleTimeOrWhenAborted) {
  // Four of the 100 announced bytes come and then nothing more, so without a timeout or an abort
  // the client would go on waiting.
  server.SetReplies({TRawReply{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "part"}, 0, false}});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p.png";
  TempDir dir;
  constexpr int kIdleSeconds = 2;
  auto download = [&](int dialogID) {
    THttpTaskManager manager(nullptr);
    // The bound of 1000 lies well above the announced 100 bytes, so size cannot be what ends these
    // downloads.
    return TFileTransfer(manager).DownloadFileSync(url, dir.File("p.png"), 1000, kIdleSeconds, dialogID);
  };
  // Starts a download under dialogID; with held, waits until it reads the
  // held reply.
  struct TRun {
    // A plain int is enough, because it is read only after the thread is joined; done is polled
    // while the thread runs and so must be atomic.
    int result = -1;
    std::atomic<bool> done{false};
    std::thread thread;
  };
  auto start = [&](TRun& run, int dialogID, bool held) {
    // Taken before the thread starts, so a reply delivered quickly still counts as a new one.
    const int delivered = server.Delivered();
    run.thread = std::thread([&run, &download, dialogID] {
      run.result = download(dialogID);
      run.done = true;
    });
    if (!held) return;
    for (int i = 0; i < 500 && server.Delivered() == delivered; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Waits until that thread has read the clock twice more, by when its idle time counts from the
    // present. A step made earlier could be taken as the starting point and not as time passed.
    EXPECT_TRUE(clock.LooksTwiceMore(run.thread.get_id()));
  };
  // Whether the run ends (within 5 s) without a step of the clock; one that
  // does not is ended by its idle time.
  auto endsUnstepped = [&](TRun& run) {
    for (int i = 0; i < 500 && !run.done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Noted before the clock moves, since the step below would also end a download that ignored
    // the abort. That step is there so that join returns in either case.
    const bool ended = run.done;
    clock.Advance(kIdleSeconds * 1000);
    run.thread.join();
    return ended;
  };
  {
    TRun idle;
    start(idle, 1, true);
    // 1999 ms, one short of the limit; the single millisecond added below reaches 2000.
    clock.Advance(kIdleSeconds * 1000 - 1);
    EXPECT_TRUE(clock.LooksTwiceMore(idle.thread.get_id())) << "the client saw the step and went on waiting";
    EXPECT_FALSE(idle.done);
    clock.Advance(1);
    idle.thread.join();
    EXPECT_EQ(idle.result, kDownloadFailed);
  }
  {
    TRun underWay;
    start(underWay, 2, true);
    AbortSyncCall(2);
    EXPECT_TRUE(endsUnstepped(underWay));
    EXPECT_EQ(underWay.result, kDownloadFailed);
  }
  {
    // No call has this id yet, so the abort must be remembered until the download under it begins.
    AbortSyncCall(3);
    TRun notBegun;
    // Not held: the call should end without connecting, so there is no delivery to wait for.
    start(notBegun, 3, false);
    EXPECT_TRUE(endsUnstepped(notBegun));
    EXPECT_EQ(notBegun.result, kDownloadFailed);
    // The two requests are those of the first two runs.
    EXPECT_EQ(server.Requests().size(), 2u) << "the call aborted before it began connected nowhere";
  }
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// A synchronous download with a deadline ends there, though a byte comes
// within every idle time, and keeps nothing.
TEST_F(FileTransferIdle, SyncDownloadEndsAtItsDeadlineThoughDataKeepsComing) {
  // The bytes come at 2 and 4 seconds and the deadline is at 5. The last silence is then only one
  // second, far below the idle time of 3, so an end at that point can only be the deadline's.
  constexpr int kIdleSeconds = 3;
  constexpr int kDeadlineSeconds = 5;
  constexpr int kStepMs = 2000;
  TRawReply drip{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "a", "b"}, 0, false};
  // Each piece after the first waits for a call of Release, so the test decides at which clock
  // time a byte arrives.
  drip.paced = true;
  server.SetReplies({drip});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p.png";
  TempDir dir;
  std::atomic<bool> done{false};
  int result = -1;
  std::thread download([&] {
    THttpTaskManager manager(nullptr);
    result = TFileTransfer(manager).DownloadFileSync(url, dir.File("p.png"), 1000, kIdleSeconds, 0, kDeadlineSeconds);
    done = true;
  });
  auto sent = [&](int pieces) {
    for (int i = 0; i < 500 && server.PiecesSent() < pieces; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Also false if more pieces went out than expected, which would mean the pacing was lost.
    return server.PiecesSent() == pieces;
  };
  ASSERT_TRUE(sent(1));
  ASSERT_TRUE(clock.LooksTwiceMore(download.get_id()));
  // A byte every two seconds, within the idle time: four seconds in, the
  // download goes on.
  for (int pieces = 2; pieces <= 3; ++pieces) {
    // The clock moves before the byte is let go, so the client reads it at the new time and its
    // idle time starts again from there.
    clock.Advance(kStepMs);
    server.Release();
    ASSERT_TRUE(sent(pieces));
    EXPECT_TRUE(clock.LooksTwiceMore(download.get_id())) << "the client read the byte and went on";
    EXPECT_FALSE(done);
  }
  // 5000 - 2 * 2000 = 1000 ms, which brings the total to exactly the deadline.
  clock.Advance(kDeadlineSeconds * 1000 - 2 * kStepMs);
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(done) << "ended at the deadline, not by its idle time";
  // Runs only when the check above has failed: it lets the idle time end the download so that join
  // does not hang.
  if (!done) clock.Advance(kIdleSeconds * 1000);
  download.join();
  EXPECT_EQ(result, kDownloadFailed);
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// The download queue with its events watched: the bytes each download has
// read (its progress events) and the answers, by dialog id.
struct DownloadQueue {
  DownloadQueue()
      : manager([this](std::unique_ptr<TAPIPacket> packet) {
          // Keeps only the answers to downloads. This and the progress hook run while the test
          // thread waits, so both take the mutex before changing the maps and then wake the
          // waiter.
          if (packet->code != _REQUEST_HTTP_DOWNFILE) return;
          std::lock_guard<std::mutex> lock(mutex);
          results[packet->dialogID] = packet->status;
          changed.notify_all();
        }) {
    THttpClientHooks hooks;
    hooks.raiseEvent = [this](int code, int, int dialogID) {
      if (code != kEventDownloadProgress) return;
      std::lock_guard<std::mutex> lock(mutex);
      // Counts events, not bytes. The dripping servers send one byte of body per piece and the
      // client raises one event per read, so here the two numbers agree.
      ++reads[dialogID];
      changed.notify_all();
    };
    // Set before the manager starts, so that the first download is already watched.
    SetHttpClientHooks(hooks);
    manager.Start();
  }
  ~DownloadQueue() {
    // The workers must have stopped before the hooks are cleared and the members go, because the
    // hooks and the answer callback use this object.
    manager.Stop();
    SetHttpClientHooks({});
  }

  // Asks for a download from the server into the file named by its dialog id.
  void Post(int dialogID, const TRawTcpServer& from, bool asked) {
    // The final "1" asks for progress events, without which reads would stay empty.
    auto packet = MakeRequestPacket(_REQUEST_HTTP_DOWNFILE, dialogID,
                                    "http://127.0.0.1:" + std::to_string(from.Port()) + "/f",
                                    dir.File(std::to_string(dialogID)), "1");
    // Marks whether a person asked for the download; the queue limits the ones nobody asked for
    // and lets the others go ahead.
    packet->asked = asked;
    manager.PostTask(std::move(packet));
  }
  // Waits until seen holds and returns false if the time runs out. The predicate is called with
  // the mutex held, so it may read the maps freely but must not lock the mutex itself.
  bool Until(const std::function<bool()>& seen) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, PromptLimit(10000), seen);
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, int> reads;
  std::map<int, int> results;
  TempDir dir;
  // Declared last so that the mutex and the maps its callback uses exist before it and outlive it.
  THttpTaskManager manager;
};

// The download queue: two downloads nobody asked for, on servers that drip a
// byte within every idle time, take the two slots such downloads may hold;
// the next one waits, while one the person asked for starts at once. At the
// whole-reply deadline the dripping ones end failed and keep nothing, and
// the waiting one starts.
TEST_F(FileTransferIdle, MessageDownloadsEndAtTheirDeadlineAndAClickNeverWaitsForThem) {
  constexpr int kStepMs = 20000;  // within the idle time
  // The first piece already holds one byte of the body. All seven pieces make only 7 of the 10
  // announced bytes, so this download cannot complete.
  TRawReply drip{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\na", "b", "c", "d", "e", "f", "g"}, 0, false};
  drip.paced = true;
  TRawTcpServer second;
  TRawTcpServer waiting;
  TRawTcpServer clicked;
  ASSERT_TRUE(second.Start() && waiting.Start() && clicked.Start());
  server.SetReplies({drip});
  second.SetReplies({drip});
  waiting.SetReply({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole"});
  clicked.SetReply({"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nclicked"});

  DownloadQueue queue;
  auto& reads = queue.reads;
  auto& results = queue.results;
  auto& dir = queue.dir;
  auto download = [&](int dialogID, const TRawTcpServer& from, bool asked) { queue.Post(dialogID, from, asked); };
  auto until = [&](const std::function<bool()>& seen) { return queue.Until(seen); };
  auto bothRead = [&](int bytes) { return until([&] { return reads[1] == bytes && reads[2] == bytes; }); };

  download(1, server, false);
  download(2, second, false);
  // Both must be reading before the next are posted, or the third could take a slot that is still
  // free.
  ASSERT_TRUE(bothRead(1));
  download(3, waiting, false);
  download(4, clicked, true);
  EXPECT_TRUE(until([&] { return results.count(4); })) << "the click is not queued behind the dripping downloads";
  EXPECT_EQ(results[4], kDownloadOk);
  EXPECT_EQ(ReadWholeFile(dir.File("4")), "clicked");

  // A byte every 20 seconds: 100 seconds in, both go on and the third waits.
  for (int bytes = 2; bytes <= 6; ++bytes) {
    clock.Advance(kStepMs);
    server.Release();
    second.Release();
    ASSERT_TRUE(bothRead(bytes)) << "at " << bytes;
  }
  EXPECT_TRUE(waiting.Requests().empty()) << "both slots for unasked downloads are held";
  // The sixth step makes 120 seconds, with no byte released. The last bytes are only 20 seconds
  // old, so the idle time is not what ends the two downloads.
  clock.Advance(kStepMs);
  ASSERT_TRUE(until([&] { return results.count(1) && results.count(2); })) << "ended at the deadline";
  EXPECT_EQ(results[1], kDownloadFailed);
  EXPECT_EQ(results[2], kDownloadFailed);
  EXPECT_TRUE(until([&] { return results.count(3); })) << "the waiting download started";
  EXPECT_EQ(results[3], kDownloadOk);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"3", "4"})) << "nothing kept of the dripped ones";
}

// With every worker of the download queue busy (two downloads nobody asked
// for and two clicked ones, all dripping), a click waits for the first
// worker to come free, and then goes ahead of a download nobody asked for
// that has waited longer, though that one may now take the freed slot.
TEST_F(FileTransferIdle, AClickGoesAheadOfOlderUnaskedDownloadsWhenAWorkerFrees) {
  TRawReply drip{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\na", "b", "c", "d", "e", "f", "g"}, 0, false};
  drip.paced = true;
  // Its two announced bytes are complete after a single Release, which lets the test free one
  // worker at a chosen moment.
  TRawReply shortDrip{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\na", "b"}, 0, false};
  shortDrip.paced = true;
  // The dialog ids 1 and 2 nobody asked for, 3 and 4 clicked, 5 nobody
  // asked for, 6 clicked.
  TRawTcpServer servers[6];
  for (TRawTcpServer& each : servers) ASSERT_TRUE(each.Start());
  servers[0].SetReplies({shortDrip});
  for (int i = 1; i < 6; ++i) servers[i].SetReplies({drip});

  DownloadQueue queue;
  auto& reads = queue.reads;
  auto& results = queue.results;
  // Each dialog id has its own server, id 1 at index 0, so the requests a server saw tell whether
  // that download was started.
  auto download = [&](int dialogID, bool asked) { queue.Post(dialogID, servers[dialogID - 1], asked); };
  auto until = [&](const std::function<bool()>& seen) { return queue.Until(seen); };
  // Takes the mutex itself and so must not be called from inside a predicate given to until.
  auto reading = [&](int dialogID) {
    std::lock_guard<std::mutex> lock(queue.mutex);
    return reads[dialogID];
  };

  // Ids 1 and 2 are unasked and fill their two slots; 3 and 4 are clicked and take the other two
  // workers.
  for (int id = 1; id <= 4; ++id) download(id, id >= 3);
  ASSERT_TRUE(until([&] { return reads[1] && reads[2] && reads[3] && reads[4]; })) << "all four workers busy";
  // Posted before the click, so plain order of arrival would start this one first.
  download(5, false);
  download(6, true);
  servers[0].Release();
  ASSERT_TRUE(until([&] { return results.count(1); }));
  EXPECT_EQ(results[1], kDownloadOk);
  EXPECT_TRUE(until([&] { return reads[6] > 0; })) << "the click takes the freed worker";
  // With download 1 finished, only download 2 holds a slot for unasked ones. What keeps this one
  // back is that the click took the only free worker.
  EXPECT_EQ(reading(5), 0) << "the older download nobody asked for waits";
  EXPECT_TRUE(servers[4].Requests().empty());
}

// A tracker that never answers is given up after 30 seconds of the clock.
TEST_F(FileTransferIdle, SilentTrackerIsGivenUpAfterThirtySeconds) {
  // A reply without any pieces: the query is accepted and nothing is sent back.
  server.SetReplies({TRawReply{{}, 0, false}});
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("f.bin"), "data"));
  std::atomic<bool> done{false};
  int result = 0;
  std::thread upload([&] {
    THttpTaskManager manager(nullptr);
    std::string remote;
    result = TFileTransfer(manager).StorageUpload(THttpHost{"127.0.0.1", server.Port()}, dir.File("f.bin"), 0, 0,
                                                  remote);
    done = true;
  });
  // The server records the query once the client has gone quiet waiting.
  for (int i = 0; i < 500 && server.Requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.Requests().size(), 1u);
  // Two readings after the query: the client has taken the time its
  // silence counts from.
  ASSERT_TRUE(clock.LooksTwiceMore(upload.get_id()));
  // One millisecond short of 30 seconds; the later step of 1 reaches it.
  clock.Advance(29999);
  EXPECT_TRUE(clock.LooksTwiceMore(upload.get_id())) << "the client saw the step and went on waiting";
  EXPECT_FALSE(done) << "still waiting before 30 seconds; result " << result;
  clock.Advance(1);
  upload.join();
  // A silent tracker gives the same code as one that closes without an answer.
  EXPECT_EQ(result, kStorageNoTrackerHeader);
}

}  // namespace

namespace {

// The login reply's "storageip" is kept for the process, so this case comes
// last (ctest runs each case in a process of its own).
TEST_F(FileTransferTest, StorageAddressFromTheLoginReplacesTheTrackersAddress) {
  storage.SetStorageIp("");  // an address that names no host
  ASSERT_TRUE(WriteWholeFile(dir.File("f.bin"), Pattern(100)));
  std::string remote;
  // Nothing in this process may have logged in before, or the first upload would already have an
  // address to use.
  ASSERT_EQ(GetLoginResults().storageHost, "");
  // The tracker still answers here; it is the connection to the storage it names that fails.
  EXPECT_EQ(DirectUpload(dir.File("f.bin"), remote), kStorageUnreachable);

  TPeerLoginService service(peer);
  TPeerAccount account;
  account.ticket = "ticket-1";
  account.storageIp = "127.0.0.1";
  account.storagePort = ClosedPort();  // the port always comes from the tracker
  service.AddAccount(account);
  host.SetServerInfo("127.0.0.1", peer.HttpPort());
  ASSERT_EQ(host.SetTicketLogin("ticket-1", account.deviceId.c_str(), 1, account.phone.c_str()), 1);
  THttpLogin login(engine());
  // The login takes two calls in this order, and the storage address is checked after both.
  ASSERT_EQ(login.GetLoginInfo(), kLoginOk);
  ASSERT_EQ(login.Login(), kLoginOk);
  ASSERT_EQ(GetLoginResults().storageHost, "127.0.0.1");

  // Succeeds although the login named a closed port, which shows that only the address was
  // replaced.
  EXPECT_EQ(DirectUpload(dir.File("f.bin"), remote), 0);
  EXPECT_EQ(storage.Uploads().size(), 1u);
}

}  // namespace
