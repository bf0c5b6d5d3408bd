// Linked into every test process: before any test runs (and so before the
// library builds its TLS context), the certificate of the peer's CA goes to a
// temporary file that VORDA_CA names, so the library verifies the peer as it
// would the real service. The file goes when the process ends.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "peer_cert.h"

namespace {

class TPeerTrust {
 public:
  TPeerTrust() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vorda-peer-ca-XXXXXX").string();
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) return;
    close(fd);
    path_ = pattern;
    if (WritePeerAuthorityPem(path_)) {
      setenv("VORDA_CA", path_.c_str(), 1);
    } else {
      fprintf(stderr, "peer CA not written to %s: TLS tests against the peer will fail\n", path_.c_str());
    }
  }
  ~TPeerTrust() {
    if (!path_.empty()) unlink(path_.c_str());
  }

 private:
  std::string path_;
};

const TPeerTrust g_trust;

}  // namespace
