// The HTTP core: routes request packets to its worker threads, runs them (or
// the handler installed for their code in its routing table, http_routes.h),
// and hands each finished packet back through the packet sink. It also owns the conventions every HTTP request of the
// library follows: URL building, reply decoding and result codes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/packet_queue.h"
#include "core/packet_sink.h"
#include "base/os_base.h"
#include "net/http_client.h"
#include "net/http_routes.h"
#include "net/ordered_packet_queue.h"

// Sets up the process's TLS context from the session's UseOpenssl texts,
// once; safe from any thread.
void EnsureTlsContext();

// Aborts every synchronous call of the process under way (SyncGet, SyncPost,
// on any manager, the synchronous downloads) and waits until each has
// returned; a call that begins meanwhile ends at once.
void EndSyncCalls();

// From any thread: aborts the synchronous calls listed under dialogID (not
// 0), at once when under way, else as soon as one begins.
void AbortSyncCall(int dialogID);

// Lists a client for one synchronous call, under dialogID (0: none), while
// it lives; a call that begins while the calls are being ended, or whose
// dialog id was aborted, is aborted at once.
class TSyncCallScope {
 public:
  explicit TSyncCallScope(THttpBaseClient& client, int dialogID = 0);
  ~TSyncCallScope();
  TSyncCallScope(const TSyncCallScope&) = delete;
  TSyncCallScope& operator=(const TSyncCallScope&) = delete;

 private:
  THttpBaseClient& client_;
};

// A plain and a TLS client, used by one worker; each is the other's scheme
// partner, so a redirect between http and https goes on in the right one.
struct THttpClientPair {
  THttpClientPair();
  THttpClient plain;
  THttpsClient tls;
  // The TLS client for an "https://" URL, else the plain one.
  THttpBaseClient& For(const std::string& url);
  void Abort();
};

class THttpTaskManager;

// A FIFO of packets served by its own workers, tagged tagBase + index.
// Packets with the same order key (THttpRoutes::OrderKey) run one at a time,
// in the order they were posted. Asked packets go first, and packets without
// the mark take at most unaskedLimit workers (TOrderedPacketQueue).
class THttpWorkerPool {
 public:
  THttpWorkerPool(THttpTaskManager& owner, int tagBase, int workers, bool announce, size_t unaskedLimit = SIZE_MAX);
  ~THttpWorkerPool();

  void Start();
  // Wakes and joins the workers; queued packets are freed undelivered.
  void Stop();
  // False once the pool is stopping (the packet is then freed).
  bool Post(std::unique_ptr<TAPIPacket> packet);
  int TagBase() const { return tagBase_; }

 private:
  void WorkerLoop(int tag);

  THttpTaskManager& owner_;
  const int tagBase_;
  const int workerCount_;
  const bool announce_;  // raise 100001 when a worker starts
  TOrderedPacketQueue queue_;
  std::vector<std::unique_ptr<TBaseThread>> workers_;
};

// Result codes of Exchange, GetToFile and PostFileTask (the status of a GET or
// POST answer).
enum THttpResult {
  kHttpOk = 0,
  kHttpNoHost = 1,
  kHttpNoReply = 2,
  kHttpNoData = 3,
  kHttpBadReply = 4,   // Exchange: no header end or gzip failure; files: unparsable
  kHttpBadStatus = 5,  // Exchange: unparsable; files: status outside 2xx
  kHttpExchangeStatus = 6,  // Exchange: status outside 2xx
};

class THttpTaskManager {
 public:
  static constexpr int kMainWorkers = 4;
  // The download queue's workers (tags 400 on), and how many of them may run
  // downloads nobody asked for: the rest are kept for clicks.
  static constexpr int kDownloadWorkers = 4;
  static constexpr int kUnaskedDownloads = 2;

  // A null sink makes a manager for synchronous calls only.
  explicit THttpTaskManager(TPacketSink sink);
  ~THttpTaskManager();

  // Once: TLS set-up, pools 200 and 300, the download queue, the four main
  // workers. Returns 1.
  int Start();
  // Aborts the requests under way, wakes and joins every thread, then frees
  // them; queued packets are freed undelivered. The engine's manager (the one
  // with a sink) first ends every synchronous call of the process (SyncGet,
  // SyncPost, on any manager) and waits until each has returned, since they
  // use the engine; a call that begins meanwhile ends at once.
  void Stop();

  // Routes a request: GET and POST of the six pool-200 paths to pool 200;
  // downloads (200104) to the download queue; other GET and POST, uploads and
  // group commands to pool 300; the rest to the main workers. Returns at
  // once. The handler of a routed code is made now (THttpRoutes::MakeTask),
  // so what it binds is the state of the moment the request is queued.
  void PostTask(std::unique_ptr<TAPIPacket> packet);
  // Runs one request on the calling worker and hands the packet to the sink
  // (internal codes 100 and 101 are not delivered). A routed code runs
  // `task`, the handler made for the packet; the first form makes it now.
  void RunTask(std::unique_ptr<TAPIPacket> packet);
  void RunTask(std::unique_ptr<TAPIPacket> packet, const THttpRoutes::TTaskHandler& task);
  // Hands a new event packet (timer 0) to the sink.
  void RaiseEvent(int code, int status, int dialogID, std::string text);
  void Deliver(std::unique_ptr<TAPIPacket> packet);

  int RunGetTask(TAPIPacket& packet, const std::string& url);
  int RunPostTask(TAPIPacket& packet, const std::string& url, const std::string& body);
  // Run the request on the packet's worker client; on 0 the packet's result
  // becomes the reply body. Return the result code.
  int DoGet(TAPIPacket& packet, const std::string& url);
  int DoPost(TAPIPacket& packet, const std::string& url, const std::string& body);

  // Sends a complete request text and reads the reply: gzip bodies decoded,
  // status outside 2xx a failure (THttpResult). A text that is no request
  // (an empty one, as the builders give for a refused path) is not sent: 2.
  int Exchange(THttpBaseClient& client, const THttpHost& host, const std::string& request, int& statusCode,
               std::string& body);
  // Downloads into the sink with a complete request text (not sent, 2, when
  // it is none); gzip is set when the reply's Content-Encoding names gzip,
  // and statusCode, when given, to the reply's status. A body beyond the
  // sink's bound fails as no reply, the sink then reading too large.
  int GetToFile(THttpBaseClient& client, const THttpHost& host, const std::string& request, TBoundedSink& body,
                int withProgress, int dialogID, int& gzip, int* statusCode = nullptr);
  // Uploads a file as the body of a POST (or after a complete header).
  int PostFileTask(THttpBaseClient& client, const THttpHost& host, const std::string& path,
                   const std::string& contentType, const std::string& filePath, int withProgress, int dialogID);

  // On the caller's thread with a fresh client: the reply body, or "" with
  // error 1 (no reply) or 2 (anything else). The exit flag ends the call; so
  // do the engine's Stop and abort (when given) from another thread, at any
  // stage.
  std::string SyncGet(const std::string& url, int& error, TConnectionAbort* abort = nullptr);
  // A body holding CR LF CR LF is a complete request and is sent unchanged;
  // any other is posted as JSON.
  std::string SyncPost(const std::string& url, const std::string& body, int& error,
                       TConnectionAbort* abort = nullptr);

  // The client pair of a worker tag (0-3, 100, 111, 200, 201, 300, 301,
  // 400-403) for the URL; null for an unknown tag or before Start.
  THttpBaseClient* PickClient(int tag, const std::string& url);

  // URL builders over the session of the engine in force ("" without one).
  // The scheme is https when the session uses TLS; ports 0, 80 and 443 are
  // left out of the URL.
  // The address of a server kind ("LOGIN": the SetServerInfo address; other
  // kinds: the server map, else the HTTP server, else the SetServerInfo
  // address) followed by the path.
  static std::string BuildServiceURL(const std::string& path, const std::string& kind);
  // For "user@domain": the domain's address from the server map with the port
  // of the kind's address; otherwise BuildServiceURL.
  static std::string BuildAccountURL(const std::string& path, const std::string& account, const std::string& kind);
  // The download server (scheme added when it has none) followed by the path.
  static std::string BuildHostURL(const std::string& path);

  // "name", "device" and "fromver" of the own profile as JSON items.
  static std::string AppendClientInfo();
  // The percent-decoded value of ?key= or &key= in the URL; "" when absent.
  static std::string GetQueryValue(const std::string& url, const std::string& key);
  // Seconds since 1970 followed by a per-manager counter; labels log lines.
  std::string NewRequestTag();

  // The handlers of the layers above; filled before Start.
  THttpRoutes& Routes() { return routes_; }

 private:
  int DoRequest(TAPIPacket& packet, const std::string& url, const std::string* postBody);
  int RunUserTask(TAPIPacket& packet, const std::string& url, const std::string& body, bool post);
  // For a path (no scheme, not "//host..."): the session's HTTP server and
  // the whole URL as path. A URL of a scheme the client does not speak gets
  // no host.
  static void ResolveTarget(const std::string& url, THttpHost& host, std::string& path);

  TPacketSink sink_;
  bool started_ = false;
  std::unique_ptr<THttpWorkerPool> mainWorkers_;
  std::unique_ptr<THttpWorkerPool> pool200_;
  std::unique_ptr<THttpWorkerPool> pool300_;
  std::unique_ptr<THttpWorkerPool> downloads_;
  std::map<int, std::unique_ptr<THttpClientPair>> clients_;  // by worker tag; fixed after Start
  THttpRoutes routes_;
  std::mutex tagMutex_;
  int requestCounter_ = 0;  // guarded by tagMutex_
};
