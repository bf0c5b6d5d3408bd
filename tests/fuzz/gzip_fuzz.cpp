// Gunzip of buffers and files and the library's gzip frame. The input is
// taken as a received gzip member (buffer and file) and as data to compress.
// Properties: compressing and decompressing gives the data back, in memory
// and through files; a member that decodes re-encodes to a member that
// decodes to the same bytes; a failed file decode leaves no file.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/codec.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::string decoded;
  if (GunzipBuffer(bytes, decoded)) {
    std::string member;
    if (!decoded.empty()) {
      FUZZ_CHECK(GzipBuffer(decoded, member));
      std::string again;
      FUZZ_CHECK(GunzipBuffer(member, again) && again == decoded);
    }
  }

  std::string member;
  FUZZ_CHECK(GzipBuffer(bytes, member) == !bytes.empty());
  if (!bytes.empty()) {
    FUZZ_CHECK(GunzipBuffer(member, decoded) && decoded == bytes);
    // The member is an ordinary gzip file too.
    const std::string packed = FuzzScratchPath("member.gz");
    const std::string unpacked = FuzzScratchPath("member.out");
    FUZZ_CHECK(WriteFileBytes(packed, member));
    FUZZ_CHECK(GunzipFile(packed, unpacked) == 1);
    std::string fromFile;
    FUZZ_CHECK(ReadFileBytes(unpacked, fromFile) && fromFile == bytes);
  }

  // The input as a received gzip file.
  const std::string received = FuzzScratchPath("received.gz");
  const std::string out = FuzzScratchPath("received.out");
  std::remove(out.c_str());
  FUZZ_CHECK(WriteFileBytes(received, bytes));
  std::string fileText;
  if (GunzipFile(received, out) == 1) {
    FUZZ_CHECK(ReadFileBytes(out, fileText));
  } else {
    FUZZ_CHECK(!ReadFileBytes(out, fileText));
  }

  // The input as a file to compress before an upload.
  const std::string plain = FuzzScratchPath("plain");
  const std::string gz = FuzzScratchPath("plain.gz");
  const std::string back = FuzzScratchPath("plain.back");
  FUZZ_CHECK(WriteFileBytes(plain, bytes));
  FUZZ_CHECK(GzipFile(plain, gz) == 1);
  FUZZ_CHECK(GunzipFile(gz, back) == 1);
  std::string roundTrip;
  FUZZ_CHECK(ReadFileBytes(back, roundTrip) && roundTrip == bytes);
  return 0;
}
