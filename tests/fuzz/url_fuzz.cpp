// The URL readers: SplitUrl, UrlDecode and GetQueryValue over received URLs
// (a redirect's Location, a pushed link), and the request texts built from a
// URL. The input is a URL; a line break in it separates a query key to look
// up. Properties: the path of a split URL is empty or begins with "/" and the
// host holds no "/"; decoding never grows a text and leaves one without "%"
// alone; a query value is the decoded text between its key and the next "&";
// the whole input taken as a URL (line breaks and all) gives a GET or POST
// whose request line holds no control byte, or no request at all.
#include <string>

#include "net/http_client.h"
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

  // Every byte of the request line, its end excepted, is printable.
  auto checkRequestLine = [](const std::string& text, const std::string& method) {
    if (text.empty()) return;
    FUZZ_CHECK(text.compare(0, method.size() + 1, method + " ") == 0);
    const size_t end = text.find("\r\n");
    FUZZ_CHECK(end != std::string::npos);
    for (size_t i = 0; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
    FUZZ_CHECK(text.compare(end - 9, 9, " HTTP/1.1") == 0);
    FUZZ_CHECK(text.find(' ', method.size() + 1) == end - 9);
  };
  THttpHost target;
  const std::string requestPath = SplitUrl(input, target.host, target.port);
  const std::string get = BuildGetRequest(&target, requestPath, 1);
  const std::string post = BuildPostRequest(&target, requestPath, "application/json", "{}");
  checkRequestLine(get, "GET");
  checkRequestLine(post, "POST");
  FUZZ_CHECK(get.empty() == RequestTarget(requestPath).empty());
  FUZZ_CHECK(post.empty() == get.empty());
  return 0;
}
