// The URL readers: SplitUrl, UrlDecode and GetQueryValue over received URLs
// (a redirect's Location, a pushed link). The input is a URL; a line break in
// it separates a query key to look up. Properties: the path of a split URL is
// empty or begins with "/" and the host holds no "/"; decoding never grows a
// text and leaves one without "%" alone; a query value is the decoded text
// between its key and the next "&".
#include <string>

#include "net/http_msg.h"
#include "net/http_task_manager.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string url = input.substr(0, newline);
  const std::string key = newline == std::string::npos ? "code" : input.substr(newline + 1);

  std::string host = "unset";
  int port = -1;
  const std::string path = SplitUrl(url, host, port);
  if (url.find("//") == std::string::npos) {
    FUZZ_CHECK(path.empty() && host == "unset" && port == -1);
  } else {
    FUZZ_CHECK(!path.empty() && path[0] == '/');
    FUZZ_CHECK(host.find('/') == std::string::npos && host.find(':') == std::string::npos);
    FUZZ_CHECK(url.find("//" + host) != std::string::npos);
  }

  const std::string decoded = UrlDecode(url);
  FUZZ_CHECK(decoded.size() <= url.size());
  if (url.find('%') == std::string::npos) FUZZ_CHECK(decoded == url);

  const std::string value = THttpTaskManager::GetQueryValue(url, key);
  size_t at = url.find("?" + key + "=");
  if (at == std::string::npos) at = url.find("&" + key + "=");
  if (at == std::string::npos) {
    FUZZ_CHECK(value.empty());
  } else {
    const size_t start = at + key.size() + 2;
    const size_t end = url.find('&', start);
    FUZZ_CHECK(value == UrlDecode(url.substr(start, end == std::string::npos ? std::string::npos : end - start)));
  }
  return 0;
}
