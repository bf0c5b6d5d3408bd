/*
 * Holds the helpers that turn raw input into pieces and give targets files to work on. Scratch
 * paths all lie in one folder owned by a function-local static, and a failure to make it ends the
 * process through the same abort as a broken property.
 */
#include "support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

void FuzzPropertyBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "property broken: %s (%s:%d)\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

// The separator is 8 characters long, so "a\n--8<--\nb" is cut at 1, resumes at 9 and gives "a"
// and "b". A separator at the very end adds an empty last piece.
std::vector<std::string> SplitPieces(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces;
  if (size == 0) return pieces;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t separator = std::strlen(kPieceSeparator);
  size_t from = 0;
  for (;;) {
    size_t at = text.find(kPieceSeparator, from);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(from));
      return pieces;
    }
    pieces.push_back(text.substr(from, at - from));
    from = at + separator;
  }
}

namespace {

// The process's scratch folder: in memory (/dev/shm) when there is one, since
// some targets write a file per input.
class TScratchFolder {
 public:
  TScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base && *base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
    std::string pattern = root + "/vorda-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) FuzzPropertyBroken("a scratch folder can be made", __FILE__, __LINE__);
    path_ = pattern;
  }
  ~TScratchFolder() {
    // With an error code, remove_all reports a file system failure instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string FuzzScratchPath(const std::string& name) {
  static TScratchFolder folder;
  return folder.path() + "/" + name;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  // An empty file inserts nothing and still counts as read: bytes becomes empty and the result is
  // true.
  all << in.rdbuf();
  bytes = all.str();
  return true;
}
