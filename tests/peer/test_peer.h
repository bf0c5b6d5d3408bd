// The test peer: a fake of the service for tests and for trying the program
// by hand. It never uses the library's code. This part serves HTTP and HTTPS
// on 127.0.0.1 (free ports unless set; a certificate for 127.0.0.1 and localhost issued
// at start by the peer's CA, see peer_cert.h), answers every path as
// scripted, and records every request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TPeerCertificate;
class TPeerFront;
namespace httplib {
class Server;
}

// How the peer answers one path.
struct TPeerReply {
  int status = 200;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // extra header lines
  std::string body;
  bool chunked = false;       // Transfer-Encoding: chunked instead of Content-Length
  size_t chunkSize = 4096;    // size of each chunk when chunked
  bool gzip = false;          // body sent gzipped with Content-Encoding: gzip
  int delayMs = 0;            // pause before answering
  // With Content-Length, the body one byte every dripMs (a server that
  // keeps a download alive without ever finishing it), while dripping is
  // unset or true; once it turns false the rest goes at once.
  int dripMs = 0;
  std::shared_ptr<std::atomic<bool>> dripping{};
  std::string redirectTo{};   // Location; the status becomes 302 unless it is 301
};

// One request as the peer received it.
struct TPeerRequest {
  std::string scheme;     // "http" or "https"
  std::string method;
  std::string target;     // request target as sent (path and query)
  std::string path;       // without the query
  std::string rawHeader;  // the header block byte for byte, ending with the empty line
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
  std::chrono::steady_clock::time_point received{};  // when the peer had it whole
};

class TestPeer {
 public:
  using Handler = std::function<TPeerReply(const TPeerRequest&)>;

  TestPeer();
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  // Starts the HTTP and HTTPS listeners. False when any part fails to start.
  bool Start();
  // The ports the next Start listens on (0: a free port, the default).
  void SetPorts(int http, int https);
  // The next Start serves this certificate over HTTPS instead of a fresh one
  // of the peer's CA (for tests of certificates a client must refuse).
  void ServeCertificate(std::unique_ptr<TPeerCertificate> certificate);
  // Stops everything and joins every thread; Start may be called again.
  void Stop();

  int HttpPort() const;
  int HttpsPort() const;
  // "http://127.0.0.1:<port>" and "https://127.0.0.1:<port>".
  std::string HttpBase() const;
  std::string HttpsBase() const;

  // Scripts the reply of a path (without query); replaces an earlier script.
  void SetReply(const std::string& path, TPeerReply reply);
  // Scripts a path with a handler that builds each reply from the request.
  // A handler that throws (on a body it cannot read) is answered with 400,
  // which closes the connection.
  void SetHandler(const std::string& path, Handler handler);
  // Scripts a path with a handler only when it has no script yet, so a
  // service's own route, set before or after, wins.
  void SetDefaultHandler(const std::string& path, Handler handler);
  // The handler scripted for a path; null when it has none (or a reply), so
  // a test can wrap a service's own route.
  Handler HandlerOf(const std::string& path) const;
  // Answers every path that has no script of its own (404 while unset).
  void SetFallbackHandler(Handler handler);
  void ClearScripts();

  // While held, requests wait unanswered until the hold ends (or Stop lets
  // them through): a service holds them until it is ready to answer. A hold
  // lasts across Stop and Start; none by default.
  void Hold(bool held);
  // Every request is kept for Requests() unless this is turned off, as a
  // long-running service does.
  void SetRecording(bool on);
  // The next Start answers a request whose body is longer than this with
  // 413 without reading the body (default: no limit).
  void SetBodyLimit(size_t bytes);

  // Every request received so far, oldest first.
  std::vector<TPeerRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();

 private:
  struct Route;
  struct Engine;

  void OnHeader(const std::string& scheme, int enginePort, const std::string& raw);
  void OnDone(int enginePort);
  TPeerRequest TakeRecord(int enginePort);
  std::shared_ptr<const Route> FindRoute(const std::string& path) const;

  std::unique_ptr<TPeerCertificate> certificate_;
  std::unique_ptr<TPeerCertificate> servedCertificate_;  // set by ServeCertificate
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<TPeerFront> httpFront_;
  std::unique_ptr<TPeerFront> httpsFront_;
  int wantedHttpPort_ = 0;
  int wantedHttpsPort_ = 0;
  size_t bodyLimit_ = 0;  // 0: none

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Route>> routes_;
  std::shared_ptr<const Route> fallback_;
  std::vector<TPeerRequest> requests_;
  bool recording_ = true;
  bool held_ = false;
  bool stopping_ = false;  // Stop lets held requests through to end the engine
  std::condition_variable released_;
  // The scheme and header block of the request each engine connection
  // carries until its handler takes them, by the connection's local port.
  std::map<int, std::pair<std::string, std::string>> pendingHeaders_;
};
