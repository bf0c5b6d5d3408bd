/*
 * Creates files and folders with the owner-only mode passed in the creating call itself, so there
 * is no moment at which a new one has wider access.
 */
#include "base/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

bool CreatePrivateFile(const std::string& path) {
  // With neither O_TRUNC nor O_EXCL, an existing file opens with its content and mode untouched.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool MakePrivateFolders(const std::string& path) {
  if (path.empty()) return false;
  // Each prefix ending before a "/" is a parent; the path itself comes last.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    // For "/a/b" this gives "/a", then "/a/b"; the search starts at 1 so the root is not tried.
    const std::string prefix = path.substr(0, end);
    // EEXIST also covers a plain file of that name, so the final stat decides whether path is a
    // folder.
    if (!prefix.empty() && ::mkdir(prefix.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenTempBeside(const std::string& path, std::string& temp) {
  const size_t slash = path.rfind('/');
  std::string pattern = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".part-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp makes the file owner-only and never opens an existing name.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  // Until fdopen succeeds the descriptor is still ours to close, and the file must be removed too.
  if (!file) {
    ::close(fd);
    ::unlink(name.data());
    return nullptr;
  }
  temp = name.data();
  return file;
}
