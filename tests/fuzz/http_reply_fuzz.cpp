// The HTTP reply reader: a client whose connections are served the replies in
// the input (one piece per connection, read back in pieces of varying size)
// runs one of the library's requests: GET and POST with their redirects, a
// download into a file, the task manager's exchange (gzip bodies), a file
// upload, a bare Execute, or a download through the file transfer (gzip
// files). The first byte chooses: bits 0-2 the request, bit 3 a client for the
// other scheme, bits 4-6 the read sizes, bit 7 a reset instead of a close at
// the end of each reply. Properties: a reply in the buffer is whole and
// parses; a redirect never carries the token, a bare CR or LF, or more than
// the allowed hops; a POST keeps its body across redirects; a download writes
// exactly its Content-Length; progress only rises, up to 1000.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/file_transfer.h"
#include "net/http_client.h"
#include "net/http_msg.h"
#include "net/http_task_manager.h"
#include "support/fuzz_support.h"

namespace {

constexpr char kToken[] = "fuzz-token-7";
constexpr char kPostBody[] = "{\"fuzz\": 1}";

enum TOperation { kGet, kPost, kGetToFile, kExchange, kPostFile, kExecute, kDownload, kParseOnly };

// The replies of successive connections and what each connection was sent.
struct TScript {
  std::vector<std::string> replies;
  int pattern = 0;
  bool resetAtEnd = false;
  std::vector<std::string> requests;
  std::vector<bool> onTls;
  size_t offset = 0;
  int reads = 0;

  const std::string* Current() const {
    size_t i = requests.size() - 1;
    return i < replies.size() ? &replies[i] : nullptr;
  }
  int Read(char* buffer, int capacity) {
    const std::string* reply = Current();
    if (!reply || offset >= reply->size()) return resetAtEnd ? -1 : 0;
    size_t want = static_cast<size_t>(capacity);
    if (pattern != 0) want = std::min(want, static_cast<size_t>(1 + (++reads * 37 * pattern) % (4 << pattern)));
    want = std::min(want, reply->size() - offset);
    std::memcpy(buffer, reply->data() + offset, want);
    offset += want;
    return static_cast<int>(want);
  }
};

// A client without a network: connects open the next scripted reply.
class TScriptedClient : public THttpBaseClient {
 public:
  TScriptedClient(TScript& script, bool tls) : script_(script), tls_(tls) {}
  bool UsesTls() const override { return tls_; }
  int Connect(const THttpHost* host) override { return host ? ConnectTo(host->host, host->port) : 0; }
  int ConnectTo(const std::string&, int) override {
    script_.requests.emplace_back();
    script_.onTls.push_back(tls_);
    script_.offset = 0;
    return 3;
  }
  int Send(int, const char* data, int len) override {
    script_.requests.back().append(data, static_cast<size_t>(len));
    return 1;
  }
  int Receive(int, char* buffer, int capacity, int) override {
    retryRead_ = 0;
    return script_.Read(buffer, capacity);
  }
  int WaitReadable(int, int) override { return 1; }
  void Close(int) override {}

 private:
  TScript& script_;
  bool tls_;
};

struct TEvents {
  std::vector<std::pair<int, int>> raised;  // code, status
};

TEvents& Events() {
  static TEvents events;
  return events;
}

void InstallHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  THttpClientHooks hooks;
  hooks.token = [] { return std::string(kToken); };
  hooks.raiseEvent = [](int code, int status, int) { Events().raised.emplace_back(code, status); };
  SetHttpClientHooks(std::move(hooks));
}

// Every header line ends with CR LF, and no CR or LF stands alone.
bool HeaderLinesClean(const std::string& request) {
  const size_t end = request.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  for (size_t i = 0; i < end; ++i) {
    if (request[i] == '\r' && request[i + 1] != '\n') return false;
    if (request[i] == '\n' && (i == 0 || request[i - 1] != '\r')) return false;
  }
  return true;
}

void CheckRequests(const TScript& script, bool post, bool mayRedirect) {
  FUZZ_CHECK(script.requests.size() <= static_cast<size_t>(THttpBaseClient::kMaxRequests));
  if (!mayRedirect) FUZZ_CHECK(script.requests.size() <= 1);
  for (size_t i = 0; i < script.requests.size(); ++i) {
    const std::string& request = script.requests[i];
    FUZZ_CHECK(HeaderLinesClean(request));
    if (i > 0) {
      FUZZ_CHECK(request.find("VD-IM-TOKEN") == std::string::npos);
      const std::string requestLine = request.substr(0, request.find("\r\n"));
      FUZZ_CHECK(std::count(requestLine.begin(), requestLine.end(), ' ') == 2);
      if (post) {
        FUZZ_CHECK(request.compare(0, 5, "POST ") == 0);
        FUZZ_CHECK(request.size() > strlen(kPostBody) &&
                   request.compare(request.size() - strlen(kPostBody), strlen(kPostBody), kPostBody) == 0);
      }
    }
  }
}

// A reply held in the buffer is whole: its header block ends in time and
// parses, and the length agrees.
void CheckBufferedReply(THttpBaseClient& client, int result) {
  if (result <= 0) return;
  FUZZ_CHECK(result == client.GetResponseLength());
  FUZZ_CHECK(result < THttpBaseClient::kBufferSize);
  const char* data = client.GetResponseData();
  FUZZ_CHECK(data[result] == '\0');
  const char* end = static_cast<const char*>(memmem(data, static_cast<size_t>(result), "\r\n\r\n", 4));
  FUZZ_CHECK(end && end + 4 - data < THttpBaseClient::kHeaderLimit);
  THttpResponse head;
  FUZZ_CHECK(head.Parse(data, static_cast<unsigned>(end + 4 - data)) == 0);
  const char* length = head.GetHeader("Content-Length");
  if (length) FUZZ_CHECK(result - (end + 4 - data) >= std::strtoll(length, nullptr, 10));
}

void CheckProgress() {
  int last[2] = {0, 0};
  for (const auto& [code, status] : Events().raised) {
    FUZZ_CHECK(code == kEventUploadProgress || code == kEventDownloadProgress);
    int& previous = last[code == kEventDownloadProgress];
    FUZZ_CHECK(status > previous && status <= 1000);
    previous = status;
  }
}

void CheckParse(const std::string& text) {
  THttpResponse response;
  if (response.Parse(text.c_str(), static_cast<unsigned>(text.size())) != 0) return;
  FUZZ_CHECK(response.GetStatusCode() > 0);
  FUZZ_CHECK(response.GetMinorVersion() == 0 || response.GetMinorVersion() == 1);
  for (const THttpHeaderEntry& entry : response.Headers()) {
    FUZZ_CHECK(entry.hash == HttpHeaderHash(entry.name));
    FUZZ_CHECK(response.GetHeader(entry.name) != nullptr);
    for (const std::string* s : {&entry.name, &entry.value}) {
      FUZZ_CHECK(s->empty() || (static_cast<unsigned char>(s->front()) > 32 || s->front() == 0));
      FUZZ_CHECK(s->empty() || (static_cast<unsigned char>(s->back()) > 32 || s->back() == 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  InstallHooks();
  static THttpTaskManager manager(nullptr);
  Events().raised.clear();
  const uint8_t flags = data[0];
  TScript script;
  script.replies = SplitPieces(data + 1, size - 1);
  script.pattern = (flags >> 4) & 7;
  script.resetAtEnd = (flags & 0x80) != 0;
  const TOperation op = static_cast<TOperation>(flags & 7);
  const bool partnered = (flags & 8) != 0;

  TScriptedClient client(script, false);
  TScriptedClient partner(script, true);
  if (partnered) {
    client.SetSchemePartner(&partner);
    partner.SetSchemePartner(&client);
  }
  const THttpHost host{"127.0.0.1", 8080};
  const std::string get = BuildGetRequest(&host, "/fuzz?x=1", 0);
  const std::string post = BuildPostRequest(&host, "/fuzz", "application/json", kPostBody);

  switch (op) {
    case kGet:
      CheckBufferedReply(client, client.Get(&host, get));
      CheckRequests(script, false, true);
      break;
    case kPost:
      CheckBufferedReply(client, client.Post(&host, post));
      CheckRequests(script, true, true);
      break;
    case kExecute:
      CheckBufferedReply(client, client.Execute(&host, get));
      CheckRequests(script, false, false);
      break;
    case kGetToFile: {
      const std::string path = FuzzScratchPath("download");
      FILE* file = std::fopen(path.c_str(), "wb");
      FUZZ_CHECK(file);
      TBoundedSink sink(file, TBoundedSink::kUnbounded);
      const int result = client.Get(&host, get, &sink, 1, 5);
      std::fclose(file);
      CheckRequests(script, false, false);
      if (result > 0) {
        THttpResponse head;
        FUZZ_CHECK(head.Parse(client.GetResponseData(), static_cast<unsigned>(result)) == 0);
        std::string body;
        FUZZ_CHECK(ReadFileBytes(path, body));
        if (const char* length = head.GetHeader("Content-Length"))
          FUZZ_CHECK(static_cast<long long>(body.size()) == std::strtoll(length, nullptr, 10));
      }
      break;
    }
    case kExchange: {
      int status = 0;
      std::string body;
      const int result = manager.Exchange(client, host, post, status, body);
      FUZZ_CHECK(result >= kHttpOk && result <= kHttpExchangeStatus);
      if (result == kHttpOk) FUZZ_CHECK(status >= 200 && status <= 299);
      CheckRequests(script, true, true);
      break;
    }
    case kPostFile: {
      const std::string path = FuzzScratchPath("upload.txt");
      FUZZ_CHECK(WriteFileBytes(path, std::string(3000, 'u')));
      CheckBufferedReply(client, client.PostFile(&host, "/upload", "text/plain", path, 1, 5));
      CheckRequests(script, false, false);
      break;
    }
    case kDownload: {
      TFileTransfer transfer(manager);
      const std::string path = FuzzScratchPath("downloaded");
      std::remove(path.c_str());
      const int result = transfer.DownloadToFile("http://127.0.0.1:8080/file.gz", path, 0, 5, client);
      FUZZ_CHECK(result >= kDownloadOk && result <= kDownloadRefused);
      std::string left;
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        FUZZ_CHECK(entry.path().filename().string().rfind(".part-", 0) != 0);
      FUZZ_CHECK(ReadFileBytes(path, left) == (result == kDownloadOk));
      CheckRequests(script, false, false);
      break;
    }
    case kParseOnly:
      break;
  }
  CheckProgress();
  for (const std::string& reply : script.replies) CheckParse(reply);
  return 0;
}
