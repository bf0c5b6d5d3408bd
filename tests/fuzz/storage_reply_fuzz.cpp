// The file-storage replies of an upload: the tracker's answer (which storage
// server to use) and the storage server's answer (the stored file's group and
// name), served over loopback from the two pieces of the input. The storage
// server is always the loopback server: its address in the tracker's answer is
// overwritten, and the session names 127.0.0.1 as the storage host.
// Properties: the result is one of the upload's codes; a successful upload's
// remote path is "/" + group + "/" + name as the storage reply gives them.
#include <cstring>
#include <string>
#include <vector>

#include "net/file_transfer.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrackerPortAt = kHeaderSize + 35;
constexpr size_t kGroupField = 16;
constexpr size_t kUploadSize = 5000;

uint32_t BodyLength(const std::string& reply) {
  uint32_t n = 0;
  for (size_t i = 4; i < 8; ++i) n = (n << 8) | static_cast<unsigned char>(reply[i]);
  return n;
}

std::string FieldText(const char* data, size_t width) { return std::string(data, strnlen(data, width)); }

// The tracker is asked with a 10-byte header; the storage server gets a
// 25-byte request and the file.
bool TrackerQueryComplete(const std::string& received) { return received.size() >= kHeaderSize; }
bool StorageRequestComplete(const std::string& received) { return received.size() >= 25 + kUploadSize; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TLoopbackServer& server = TLoopbackServer::Get();
  static TFuzzSession session(server.Port());
  static THttpTaskManager manager(nullptr);
  static const std::string file = [] {
    const std::string path = FuzzScratchPath("photo.jpg");
    FUZZ_CHECK(WriteFileBytes(path, std::string(kUploadSize, 'p')));
    return path;
  }();

  std::vector<std::string> pieces = SplitPieces(data, size);
  pieces.resize(2);
  std::string& tracker = pieces[0];
  const std::string& storage = pieces[1];
  if (tracker.size() >= kTrackerPortAt + 4) {
    const int port = server.Port();
    for (int i = 0; i < 4; ++i) tracker[kTrackerPortAt + i] = static_cast<char>((port >> (8 * (3 - i))) & 0xff);
  }
  server.SetReplies({{tracker, TrackerQueryComplete}, {storage, StorageRequestComplete}});

  TFileTransfer transfer(manager);
  std::string remotePath = "unset";
  const int result = transfer.StorageUpload(THttpHost{"127.0.0.1", server.Port()}, file, 1, 9, remotePath);
  FUZZ_CHECK(result <= kStorageOk && result >= kStorageReplyTooShort && result != -11);
  if (result != kStorageOk) {
    FUZZ_CHECK(remotePath == "unset");
  } else {
    FUZZ_CHECK(storage.size() >= kHeaderSize);
    const uint32_t length = BodyLength(storage);
    FUZZ_CHECK(length > kGroupField && storage.size() >= kHeaderSize + length);
    const char* body = storage.data() + kHeaderSize;
    FUZZ_CHECK(remotePath == "/" + FieldText(body, kGroupField) + "/" + FieldText(body + kGroupField, length - kGroupField));
  }
  server.SetReplies({});
  return 0;
}
