#include "test_peer.h"

#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <exception>
#include <thread>

#include "peer_cert.h"
#include "peer_front.h"
#include "peer_gzip.h"
#include "peer_limits.h"

struct TestPeer::Route {
  Handler handler;  // when set, builds each reply
  TPeerReply reply;
  std::shared_ptr<const std::string> wireBody;  // reply.body as sent (gzipped when asked)
};

struct TestPeer::Engine {
  httplib::Server server;
  std::thread thread;
  SSL_CTX* tls = nullptr;
  int port = 0;

  ~Engine() {
    server.stop();
    if (thread.joinable()) thread.join();
    SSL_CTX_free(tls);
  }
};

namespace {

std::shared_ptr<const std::string> WireBody(const TPeerReply& reply) {
  return std::make_shared<const std::string>(reply.gzip ? PeerGzip(reply.body) : reply.body);
}

// Header lines of a raw header block, in order, split at the first ':' with
// the value's leading blanks removed.
std::vector<std::pair<std::string, std::string>> HeaderLines(const std::string& raw) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t pos = raw.find("\r\n");
  while (pos != std::string::npos) {
    pos += 2;
    size_t eol = raw.find("\r\n", pos);
    if (eol == std::string::npos || eol == pos) break;
    std::string line = raw.substr(pos, eol - pos);
    size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
    lines.emplace_back(line.substr(0, colon), value);
    pos = eol;
  }
  return lines;
}

void Respond(const TPeerReply& reply, std::shared_ptr<const std::string> body, httplib::Response& res) {
  if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
  res.status = reply.status;
  for (const auto& header : reply.headers) res.set_header(header.first.c_str(), header.second);
  if (!reply.redirectTo.empty()) {
    if (res.status != 301) res.status = 302;
    res.set_header("Location", reply.redirectTo);
  }
  if (reply.gzip) res.set_header("Content-Encoding", "gzip");
  if (reply.chunked) {
    size_t chunk = reply.chunkSize ? reply.chunkSize : 4096;
    res.set_chunked_content_provider(reply.contentType, [body, chunk](size_t offset, httplib::DataSink& sink) {
      if (offset < body->size()) {
        sink.write(body->data() + offset, std::min(chunk, body->size() - offset));
      } else {
        sink.done();
      }
      return true;
    });
  } else if (body->empty()) {
    res.set_content("", reply.contentType.c_str());
  } else {
    const int dripMs = reply.dripMs;
    std::shared_ptr<std::atomic<bool>> dripping = reply.dripping;
    res.set_content_provider(body->size(), reply.contentType,
                             [body, dripMs, dripping](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (dripMs > 0 && (!dripping || *dripping)) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(dripMs));
                                 length = 1;
                               }
                               sink.write(body->data() + offset, std::min(length, body->size() - offset));
                               return true;
                             });
  }
}

}  // namespace

TestPeer::TestPeer() = default;

TestPeer::~TestPeer() { Stop(); }

bool TestPeer::Start() {
  Stop();
  // TLS writes to a client that went away must fail, not end the process.
  signal(SIGPIPE, SIG_IGN);
  certificate_ = servedCertificate_ ? std::move(servedCertificate_) : std::make_unique<TPeerCertificate>();
  engine_ = std::make_unique<Engine>();
  engine_->tls = certificate_->MakeServerContext();
  if (!engine_->tls) return false;

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return !held_ || stopping_; });
    }
    TPeerRequest record = TakeRecord(req.remote_port);
    record.method = req.method;
    record.target = req.target;
    record.path = req.path;
    record.body = req.body;
    record.received = std::chrono::steady_clock::now();
    std::shared_ptr<const Route> route = FindRoute(req.path);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (recording_) requests_.push_back(record);
    }
    if (!route) {
      res.status = 404;
      return;
    }
    if (route->handler) {
      TPeerReply reply;
      try {
        reply = route->handler(record);
      } catch (const std::exception&) {
        // A handler throws on a body it cannot read (a value of the wrong
        // type, nesting too deep): the request is at fault, not the peer,
        // and the front closes the connection after this answer.
        res.status = 400;
        return;
      }
      Respond(reply, WireBody(reply), res);
    } else {
      Respond(route->reply, route->wireBody, res);
    }
  };
  httplib::Server& server = engine_->server;
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);
  // The fronts keep a few connections open to the engine and reuse them: a
  // worker for each, and they are closed by the front before the engine
  // would. The engine reads header lines up to the length the fronts allow.
  static_assert(peer_limits::kHeaderLine <= CPPHTTPLIB_HEADER_MAX_LENGTH, "the engine refuses what the front passes");
  server.new_task_queue = [] { return new httplib::ThreadPool(peer_limits::kEngineWorkers); };
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(peer_limits::kEngineKeepAliveSeconds);
  if (bodyLimit_ > 0) server.set_payload_max_length(bodyLimit_);
  server.set_tcp_nodelay(true);
  engine_->port = server.bind_to_any_port("127.0.0.1");
  if (engine_->port <= 0) return false;
  // The thread holds the engine itself, not the member that Stop resets.
  Engine* engine = engine_.get();
  engine_->thread = std::thread([engine] { engine->server.listen_after_bind(); });
  // A stop before the server runs is ignored and would leave its thread in
  // accept for good: Start returns only once the server is running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!engine->server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  auto listener = [this](const std::string& scheme) {
    TPeerFront::Listener l;
    l.onHeader = [this, scheme](int port, const std::string& raw) { OnHeader(scheme, port, raw); };
    l.onDone = [this](int port) { OnDone(port); };
    return l;
  };
  httpFront_ = std::make_unique<TPeerFront>(nullptr, engine_->port, listener("http"), wantedHttpPort_);
  httpsFront_ = std::make_unique<TPeerFront>(engine_->tls, engine_->port, listener("https"), wantedHttpsPort_);
  httpFront_->SetBodyLimit(bodyLimit_);
  httpsFront_->SetBodyLimit(bodyLimit_);
  return httpFront_->Start() && httpsFront_->Start();
}

void TestPeer::SetPorts(int http, int https) {
  wantedHttpPort_ = http;
  wantedHttpsPort_ = https;
}

void TestPeer::ServeCertificate(std::unique_ptr<TPeerCertificate> certificate) {
  servedCertificate_ = std::move(certificate);
}

void TestPeer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  if (httpFront_) httpFront_->Stop();
  if (httpsFront_) httpsFront_->Stop();
  engine_.reset();
  httpFront_.reset();
  httpsFront_.reset();
  certificate_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  pendingHeaders_.clear();
  stopping_ = false;
}

int TestPeer::HttpPort() const { return httpFront_ ? httpFront_->Port() : 0; }
int TestPeer::HttpsPort() const { return httpsFront_ ? httpsFront_->Port() : 0; }
std::string TestPeer::HttpBase() const { return "http://127.0.0.1:" + std::to_string(HttpPort()); }
std::string TestPeer::HttpsBase() const { return "https://127.0.0.1:" + std::to_string(HttpsPort()); }

void TestPeer::SetReply(const std::string& path, TPeerReply reply) {
  auto route = std::make_shared<Route>();
  route->wireBody = WireBody(reply);
  route->reply = std::move(reply);
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(route);
}

void TestPeer::SetHandler(const std::string& path, Handler handler) {
  auto route = std::make_shared<Route>();
  route->handler = std::move(handler);
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(route);
}

void TestPeer::SetDefaultHandler(const std::string& path, Handler handler) {
  auto route = std::make_shared<Route>();
  route->handler = std::move(handler);
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.emplace(path, std::move(route));
}

TestPeer::Handler TestPeer::HandlerOf(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = routes_.find(path);
  return it == routes_.end() ? Handler() : it->second->handler;
}

void TestPeer::SetFallbackHandler(Handler handler) {
  auto route = std::make_shared<Route>();
  route->handler = std::move(handler);
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = route->handler ? std::move(route) : nullptr;
}

void TestPeer::ClearScripts() {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.clear();
  fallback_.reset();
}

void TestPeer::Hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
  }
  released_.notify_all();
}

void TestPeer::SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  recording_ = on;
}

void TestPeer::SetBodyLimit(size_t bytes) { bodyLimit_ = bytes; }

std::vector<TPeerRequest> TestPeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t TestPeer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void TestPeer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void TestPeer::OnHeader(const std::string& scheme, int enginePort, const std::string& raw) {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingHeaders_[enginePort] = {scheme, raw};
}

// A header still here belongs to a request the engine answered without a
// handler (or to one whose front stopped): it is never taken.
void TestPeer::OnDone(int enginePort) {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingHeaders_.erase(enginePort);
}

// The relayed header block of the request on the engine connection whose
// local port is enginePort, as a request record.
TPeerRequest TestPeer::TakeRecord(int enginePort) {
  TPeerRequest record;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pendingHeaders_.find(enginePort);
  if (it == pendingHeaders_.end()) return record;
  record.scheme = it->second.first;
  record.rawHeader = std::move(it->second.second);
  record.headers = HeaderLines(record.rawHeader);
  pendingHeaders_.erase(it);
  return record;
}

std::shared_ptr<const TestPeer::Route> TestPeer::FindRoute(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = routes_.find(path);
  return it == routes_.end() ? fallback_ : it->second;
}
