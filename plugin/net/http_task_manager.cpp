/*
 * Runs the engine's HTTP work. PostTask picks one of four worker pools by request code and URL, a
 * worker of that pool takes the packet, RunTask carries it out on the client pair filed under the
 * worker's tag, and Deliver passes the finished packet to the sink. Synchronous calls skip the
 * pools: they run on the caller's thread with their own client pair and enter a process-wide list,
 * through which other threads can abort them. Both ways meet in Exchange, which sends one request
 * text and turns the reply into a body and a result code. Start must fill the client map before a
 * worker runs, because workers read it without a lock.
 */
#include "net/http_task_manager.h"

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "base/clock.h"
#include "base/codec.h"
#include "base/json_util.h"
#include "base/log_file.h"
#include "base/utils.h"
#include "db/write_batch.h"
#include "net/file_transfer.h"
#include "net/http_msg.h"
#include "net/socket_util.h"

namespace {

// GET and POST of these paths run on pool 200, so slow pages of these services
// never hold up the other requests.
const char* const kPool200Paths[] = {"/moment/", "/redpacket/", "/flashexchange/",
                                     "/transfer/pub/", "/transfer/qr/", "/ucproxy/"};

// Writes one line to the engine's HTTP log: host, port, request tag and,
// when the format has a fourth field, the text.
template <class... Text>
void WriteHttpLog(const char* format, const std::string& host, int port, const std::string& tag,
                  const Text&... text) {
  if (TLogFile* log = GetHttpLog())
    log->Write(format, host.c_str(), port, tag.c_str(), text.c_str()...);
}

std::string Scheme(const TEngineSession& s) { return s.useHttps ? "https://" : "http://"; }

std::string PortSuffix(int port) {
  return (port == 0 || port == 80 || port == 443) ? std::string() : ":" + std::to_string(port);
}

int64_t ElapsedMs(int64_t since) { return GetClock().NowMs() - since; }

// The synchronous calls under way in the process, each by its client. They
// run on threads the engine does not own and use the engine, so the engine's
// manager ends them and waits for them before the engine goes.
struct TSyncCalls {
  std::mutex mutex;
  std::condition_variable left;
  std::map<THttpBaseClient*, int> clients;  // with their dialog ids; guarded by mutex
  std::set<int> aborted;                    // dialog ids aborted before their call began; guarded by mutex
  int ending = 0;                           // EndSyncCalls under way; guarded by mutex
};

TSyncCalls& SyncCalls() {
  static auto* calls = new TSyncCalls;  // lives for the process: calls may outlast any engine
  return *calls;
}

}  // namespace

// Listing the client and checking for an earlier abort happen under one lock. An aborting thread
// therefore either finds the client in the list or has already left its mark (ending or the dialog
// id) for this check, and no call slips between the two. Erasing the id uses the mark up, so a
// later call with the same id runs normally.
TSyncCallScope::TSyncCallScope(THttpBaseClient& client, int dialogID) : client_(client) {
  TSyncCalls& calls = SyncCalls();
  std::lock_guard<std::mutex> lock(calls.mutex);
  calls.clients.emplace(&client_, dialogID);
  if (calls.ending > 0 || (dialogID != 0 && calls.aborted.erase(dialogID) > 0)) client_.Abort();
}

TSyncCallScope::~TSyncCallScope() {
  TSyncCalls& calls = SyncCalls();
  // Aborting threads call Abort on listed clients while holding this mutex, so once the entry is
  // erased here no other thread can still reach the client through the list, and its owner may
  // destroy it.
  std::lock_guard<std::mutex> lock(calls.mutex);
  calls.clients.erase(&client_);
  calls.left.notify_all();
}

void AbortSyncCall(int dialogID) {
  if (dialogID == 0) return;
  TSyncCalls& calls = SyncCalls();
  std::lock_guard<std::mutex> lock(calls.mutex);
  bool found = false;
  // The loop goes on after a match, since several clients may be listed under one dialog id. An id
  // that was found is not remembered, so the abort does not carry over to a later call.
  for (const auto& [client, id] : calls.clients) {
    if (id != dialogID) continue;
    client->Abort();
    found = true;
  }
  if (!found) calls.aborted.insert(dialogID);
}

void EndSyncCalls() {
  TSyncCalls& calls = SyncCalls();
  std::unique_lock<std::mutex> lock(calls.mutex);
  // A count and not a flag, because two threads may be ending calls at once: the first to finish
  // must not let new calls through while the other still waits.
  ++calls.ending;
  for (const auto& listed : calls.clients) listed.first->Abort();
  // The wait releases the mutex, which the leaving calls need to take themselves off the list. A
  // thread with a listed call of its own must not come here, as it would wait for itself.
  calls.left.wait(lock, [&] { return calls.clients.empty(); });
  --calls.ending;
}

// The workers' start and synchronous calls made before it both need it.
void EnsureTlsContext() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  // Checked under the lock, so of two threads arriving together the second finds the context the
  // first one made. While there is still no context, the next call tries again.
  if (GetTlsContext()) return;
  TEngineSession session;
  // Without an engine in force the default-constructed session supplies the three texts.
  if (const TSessionView* view = GetSessionView()) session = view->Session();
  InitTls(session.tlsCertFile.c_str(), session.tlsKeyFile.c_str(), session.tlsPassword.c_str());
}

THttpClientPair::THttpClientPair() {
  // Each client is given the address of the other, so a pair has to stay where it was built. The
  // manager keeps its pairs behind unique_ptr for as long as it lives.
  plain.SetSchemePartner(&tls);
  tls.SetSchemePartner(&plain);
}

THttpBaseClient& THttpClientPair::For(const std::string& url) {
  if (IsHttpsUrl(url)) return tls;
  return plain;
}

void THttpClientPair::Abort() {
  plain.Abort();
  tls.Abort();
}

// ---- Worker pools ----

THttpWorkerPool::THttpWorkerPool(THttpTaskManager& owner, int tagBase, int workers, bool announce,
                                 size_t unaskedLimit)
    : owner_(owner), tagBase_(tagBase), workerCount_(workers), announce_(announce) {
  queue_.LimitUnasked(unaskedLimit);
}

// The manager's Stop has usually stopped the pool already; a second Stop finds no workers left to
// join.
THttpWorkerPool::~THttpWorkerPool() { Stop(); }

void THttpWorkerPool::Start() {
  for (int i = 0; i < workerCount_; ++i) {
    // Pool 300 with two workers gets tags 300 and 301, the keys under which Start files their
    // clients. The tag is captured by value because i changes while the threads run.
    int tag = tagBase_ + i;
    workers_.push_back(std::make_unique<TBaseThread>([this, tag] {
      WorkerLoop(tag);
      return 0u;
    }));
  }
}

void THttpWorkerPool::Stop() {
  // The queue is stopped before the join: a worker waiting in Take would otherwise never return
  // and the join would hang. A worker in the middle of a task finishes it first.
  queue_.Stop();
  workers_.clear();  // joins
}

bool THttpWorkerPool::Post(std::unique_ptr<TAPIPacket> packet) {
  const THttpRoutes& routes = owner_.Routes();
  // The order key and the handler are both made from the packet, so this has to happen before the
  // packet is moved into the queue.
  std::string key = routes.OrderKey(*packet);
  THttpRoutes::TTaskHandler task = routes.MakeTask(*packet);
  return queue_.Push({std::move(packet), std::move(task)}, std::move(key));
}

void THttpWorkerPool::WorkerLoop(int tag) {
  if (announce_) owner_.RaiseEvent(_EVENT_WORKER_STARTED, 0, 0, "");
  std::string key;
  // Take fills in the key along with the entry, and an entry without a packet ends the loop. The
  // key goes back through Done only after the task has run, which is what keeps two packets of one
  // key from running side by side.
  for (TQueuedPacket entry = queue_.Take(key); entry.packet; entry = queue_.Take(key)) {
    entry.packet->tag = tag;
    // Copied now because RunTask takes the packet over, and Done needs the mark afterwards.
    const bool asked = entry.packet->asked;
    owner_.RunTask(std::move(entry.packet), entry.task);
    queue_.Done(key, asked);
  }
}

// ---- Manager ----

THttpTaskManager::THttpTaskManager(TPacketSink sink)
    : sink_(std::move(sink)),
      mainWorkers_(std::make_unique<THttpWorkerPool>(*this, 0, kMainWorkers, true)) {}

THttpTaskManager::~THttpTaskManager() { Stop(); }

int THttpTaskManager::Start() {
  // started_ is not reset by Stop, so a manager runs once: a later Start returns 1 without
  // starting anything.
  if (started_) return 1;
  started_ = true;
  EnsureTlsContext();
  // 100 and 111: the synchronisation manager's two threads.
  for (int tag : {100, 111, 200, 201, 300, 301, 0, 1, 2, 3})
    clients_[tag] = std::make_unique<THttpClientPair>();
  pool200_ = std::make_unique<THttpWorkerPool>(*this, 200, 2, false);
  pool300_ = std::make_unique<THttpWorkerPool>(*this, 300, 2, false);
  downloads_ = std::make_unique<THttpWorkerPool>(*this, 400, kDownloadWorkers, false, kUnaskedDownloads);
  // These are tags 400 to 403, one pair for each download worker.
  for (int i = 0; i < kDownloadWorkers; ++i) clients_[downloads_->TagBase() + i] = std::make_unique<THttpClientPair>();
  // No pool starts before clients_ is complete, since PickClient reads the map without a lock. The
  // main workers go last; they are the ones that announce themselves, and by then the other pools
  // are running.
  pool200_->Start();
  pool300_->Start();
  downloads_->Start();
  mainWorkers_->Start();
  return 1;
}

// May be called again, as the destructor does, and also without a Start, when the three pools made
// there are still null.
void THttpTaskManager::Stop() {
  // Wake blocked reads first, then join every thread, then free.
  if (sink_) EndSyncCalls();
  // A worker blocked on the network would hold up its join, so the clients are aborted before the
  // pools are stopped. The pairs themselves stay in the map, because workers use them until they
  // are joined.
  for (auto& entry : clients_) entry.second->Abort();
  mainWorkers_->Stop();
  if (pool200_) pool200_->Stop();
  if (pool300_) pool300_->Stop();
  if (downloads_) downloads_->Stop();
}

void THttpTaskManager::PostTask(std::unique_ptr<TAPIPacket> packet) {
  // The main pool exists from construction on. Before Start the other three are null, so a packet
  // of whatever code waits in the main queue; the main workers can run it, since RunTask goes by
  // the code and not by the pool.
  THttpWorkerPool* target = mainWorkers_.get();
  if (pool200_ && pool300_ && downloads_) {
    switch (packet->code) {
      case _REQUEST_HTTP_SENDGET:
      case _REQUEST_HTTP_SENDPOST:
        target = pool300_.get();
        for (const char* path : kPool200Paths)
          if (packet->param1.find(path) != std::string::npos) target = pool200_.get();
        break;
      case _REQUEST_HTTP_DOWNFILE:
        target = downloads_.get();
        break;
      case _REQUEST_HTTP_UPLOADFILE:
      case _REQUEST_HTTP_UPLOADDUMP:
      case _REQUEST_HTTP_GROUPCOMMAND:
        target = pool300_.get();
        break;
      default:
        break;
    }
  }
  target->Post(std::move(packet));
}

void THttpTaskManager::RaiseEvent(int code, int status, int dialogID, std::string text) {
  Deliver(MakeEventPacket(code, status, dialogID, std::move(text)));
}

void THttpTaskManager::Deliver(std::unique_ptr<TAPIPacket> packet) {
  // Without a sink the packet is freed when this function returns.
  if (sink_) sink_(std::move(packet));
}

void THttpTaskManager::RunTask(std::unique_ptr<TAPIPacket> packet) {
  // Made in a statement of its own, before the packet is moved into the call below.
  const THttpRoutes::TTaskHandler task = routes_.MakeTask(*packet);
  RunTask(std::move(packet), task);
}

void THttpTaskManager::RunTask(std::unique_ptr<TAPIPacket> packet, const THttpRoutes::TTaskHandler& task) {
  // GET, POST and user commands report the milliseconds since this point in timer. Time spent in
  // the queue is not included.
  int64_t start = GetClock().NowMs();
  switch (packet->code) {
    case _REQUEST_SYNC_FRIENDLIST:
    case kRequestUpdateFriend:
      task(*packet);
      return;  // internal tasks of the messaging core: never delivered
    // GET, POST and the file transfers do not use the task passed in. GET and POST reach the
    // layers above through the hooks in RunUserTask instead.
    case _REQUEST_HTTP_SENDGET:
      packet->status = RunGetTask(*packet, packet->param1);
      packet->timer = static_cast<int>(ElapsedMs(start));
      break;
    case _REQUEST_HTTP_SENDPOST:
      packet->status = RunPostTask(*packet, packet->param1, packet->param2);
      packet->timer = static_cast<int>(ElapsedMs(start));
      break;
    case _REQUEST_HTTP_USERCOMMAND:
      packet->status = task(*packet);
      packet->timer = static_cast<int>(ElapsedMs(start));
      break;
    case _REQUEST_HTTP_UPLOADFILE:
      packet->status = TFileTransfer(*this).Upload(*packet);
      break;
    case _REQUEST_HTTP_DOWNFILE:
      packet->status = TFileTransfer(*this).Download(*packet);
      break;
    case _REQUEST_HTTP_UPLOADDUMP:
      packet->status = TFileTransfer(*this).UploadDump(*packet);
      break;
    case _REQUEST_HTTP_SENDMSGIM:
    case _REQUEST_HTTP_SENDMSGFILE:
    case _REQUEST_HTTP_REVOKEMSG:
    case _REQUEST_PROMPTMSG:
    case _REQUEST_LASTREAD:
      packet->status = task(*packet);
      break;
    case _REQUEST_DELETE_REMOTE:
    case _REQUEST_GETHISTORY:
    case _REQUEST_HTTP_GETSPECIALMSG: {
      // Run a second time, by the same handler, when the first run fails;
      // the answer carries no text.
      packet->status = task(*packet);
      // The second run works on the same packet, with whatever the first one left in it, and its
      // status is the one delivered: 3 and then 0 is reported as 0.
      if (packet->status != 0) packet->status = task(*packet);
      packet->result.clear();
      break;
    }
    case _REQUEST_HTTP_GROUPCOMMAND:
      packet->status = task(*packet);
      break;
    case _REQUEST_VOICECALL:
      packet->status = task(*packet);
      break;
    default:
      packet->status = 0;  // no case for it (the read receipt): answered at once
      break;
  }
  Deliver(std::move(packet));
}

int THttpTaskManager::RunGetTask(TAPIPacket& packet, const std::string& url) {
  return RunUserTask(packet, url, "", false);
}

int THttpTaskManager::RunPostTask(TAPIPacket& packet, const std::string& url, const std::string& body) {
  return RunUserTask(packet, url, body, true);
}

// A GET or POST task with the routing table's hooks around it (the user
// service's): the request hook may do the whole request itself; a successful
// reply is shown to the reply hook before delivery, and its result is the
// task's.
int THttpTaskManager::RunUserTask(TAPIPacket& packet, const std::string& url, const std::string& body, bool post) {
  int handled = 0;
  int result = routes_.InterceptRequest(packet, url, body, handled);
  // The hook's own result becomes the status here; nothing is sent and the reply hook is not
  // called.
  if (handled) return result;
  result = post ? DoPost(packet, url, body) : DoGet(packet, url);
  if (result == kHttpOk) result = routes_.ShowReply(packet, url, packet.result);
  return result;
}

void THttpTaskManager::ResolveTarget(const std::string& url, THttpHost& host, std::string& path) {
  path = SplitUrl(url, host.host, host.port);
  // A path goes to the session's server; an address of a scheme the client
  // does not speak, or one naming a host without a scheme, goes nowhere.
  const size_t colon = url.find(':');
  const bool namesScheme = colon != std::string::npos && colon < url.find('/');
  if (!host.host.empty() || namesScheme || url.compare(0, 2, "//") == 0) return;
  // With no engine in force the host stays empty, and Exchange then answers kHttpNoHost without
  // sending.
  if (const TSessionView* view = GetSessionView()) {
    TEngineSession s = view->Session();
    host.host = s.httpHost;
    host.port = s.httpPort;
  }
  path = url;
}

int THttpTaskManager::DoGet(TAPIPacket& packet, const std::string& url) { return DoRequest(packet, url, nullptr); }

int THttpTaskManager::DoPost(TAPIPacket& packet, const std::string& url, const std::string& body) {
  // The pointer tells the two methods apart, so a POST with an empty body is still a POST.
  return DoRequest(packet, url, &body);
}

// A GET (no body) or a JSON POST on the packet's worker client.
int THttpTaskManager::DoRequest(TAPIPacket& packet, const std::string& url, const std::string* postBody) {
  THttpHost host;
  std::string path;
  ResolveTarget(url, host, path);
  // Each worker has its own pair under its tag, so no two workers share a client and no lock is
  // taken around the exchange.
  THttpBaseClient* client = PickClient(packet.tag, url);
  if (!client) return kHttpNoReply;
  std::string request =
      postBody ? BuildPostRequest(&host, path, "application/json", *postBody) : BuildGetRequest(&host, path, 0);
  int statusCode = 0;
  std::string reply;
  int result = Exchange(*client, host, request, statusCode, reply);
  // On failure the packet keeps the result it came with.
  if (result == kHttpOk) packet.result = std::move(reply);
  return result;
}

int THttpTaskManager::Exchange(THttpBaseClient& client, const THttpHost& host, const std::string& request,
                               int& statusCode, std::string& body) {
  if (host.host.empty()) return kHttpNoHost;
  std::string tag = NewRequestTag();
  WriteHttpLog("Send get message to %s:%d[%s]\n%s\n", host.host, host.port, tag, request);
  // The request text already holds its method line, so GET requests are sent through this call as
  // well.
  int length = client.Post(&host, request);
  if (length <= 0 || !client.GetResponseData()) {
    WriteHttpLog("Send get message to %s:%d[%s]\n fail\n", host.host, host.port, tag);
    if (length <= 0) routes_.ShowUnanswered();
    return length <= 0 ? kHttpNoReply : kHttpNoData;
  }
  const char* data = client.GetResponseData();
  // The search is bounded by the length and not by a NUL, because a compressed body may contain
  // zero bytes.
  const char* end = static_cast<const char*>(memmem(data, static_cast<size_t>(length), "\r\n\r\n", 4));
  if (!end) {
    WriteHttpLog("Receive from %s:%d[%s]\nDecode Error\n", host.host, host.port, tag);
    return kHttpBadReply;
  }
  // The 4 takes in the blank line's CR LF CR LF. For "HTTP/1.1 200 OK", CR LF CR LF, "hi" the
  // reply is 21 bytes long, the end is found at 15, the header takes 19 bytes and the body is the
  // remaining 2.
  size_t headerLength = static_cast<size_t>(end - data) + 4;
  std::string header(data, headerLength);
  // The body is read where the client holds it: a reply can be megabytes.
  const std::string_view raw(data + headerLength, static_cast<size_t>(length) - headerLength);
  std::string decoded;
  if (!raw.empty()) {
    if (header.find("gzip") != std::string::npos) {
      if (!GunzipBuffer(raw, decoded)) {
        WriteHttpLog("Receive from %s:%d[%s]\nDecode Error\n", host.host, host.port, tag);
        return kHttpBadReply;
      }
    } else {
      decoded.assign(raw.substr(0, raw.find('\0')));  // up to the first NUL
    }
  }
  // The log is checked first so that header and body are not joined into one more large string
  // when nobody logs. This comes before the status check, so error replies are logged too.
  if (GetHttpLog()) WriteHttpLog("Receive from %s:%d[%s]\n%s\n", host.host, host.port, tag, header + decoded);
  THttpResponse response;
  if (response.Parse(header.c_str(), static_cast<unsigned>(header.size())) != 0) return kHttpBadStatus;
  statusCode = response.GetStatusCode();
  // The caller gets the status code but not the body: a 404 returns kHttpExchangeStatus and leaves
  // body as it was.
  if (statusCode < 200 || statusCode > 299) return kHttpExchangeStatus;
  body = std::move(decoded);
  return kHttpOk;
}

int THttpTaskManager::GetToFile(THttpBaseClient& client, const THttpHost& host, const std::string& request,
                                TBoundedSink& body, int withProgress, int dialogID, int& gzip, int* statusCode) {
  if (host.host.empty()) return kHttpNoHost;
  std::string tag = NewRequestTag();
  WriteHttpLog("Send get message to %s:%d[%s]\n%s\n", host.host, host.port, tag, request);
  // The body goes into the sink as it arrives. What GetResponseData holds afterwards is treated as
  // the header alone, and the length is the header's.
  int length = client.Get(&host, request, &body, withProgress, dialogID);
  if (length <= 0 || !client.GetResponseData()) {
    WriteHttpLog("Send get message to %s:%d[%s]\n fail\n", host.host, host.port, tag);
    if (length <= 0) routes_.ShowUnanswered();
    return length <= 0 ? kHttpNoReply : kHttpNoData;
  }
  std::string header(client.GetResponseData(), static_cast<size_t>(length));
  WriteHttpLog("Receive from %s:%d[%s]\n%s\n", host.host, host.port, tag, header);
  THttpResponse response;
  if (response.Parse(header.c_str(), static_cast<unsigned>(header.size())) != 0) return kHttpBadReply;
  // Set before the range check, so a caller can tell a 404 from another failure, although both
  // return kHttpBadStatus.
  if (statusCode) *statusCode = response.GetStatusCode();
  if (response.GetStatusCode() < 200 || response.GetStatusCode() > 299) return kHttpBadStatus;
  // The bytes in the sink are left as received; gzip only tells the caller that they still have to
  // be unpacked. It is written on success alone, so the caller gives it a starting value.
  const char* encoding = response.GetHeader("Content-Encoding");
  gzip = encoding && strstr(encoding, "gzip") ? 1 : 0;
  return kHttpOk;
}

int THttpTaskManager::PostFileTask(THttpBaseClient& client, const THttpHost& host, const std::string& path,
                                   const std::string& contentType, const std::string& filePath, int withProgress,
                                   int dialogID) {
  if (host.host.empty()) return kHttpNoHost;
  std::string tag = NewRequestTag();
  WriteHttpLog("Send post file to %s:%d[%s]\n%s\n", host.host, host.port, tag, path);
  // The reply's text is logged and its status checked, but only the result code is returned.
  // Unlike Exchange and GetToFile, a missing reply is not passed to ShowUnanswered.
  int length = client.PostFile(&host, path, contentType, filePath, withProgress, dialogID);
  if (length <= 0 || !client.GetResponseData()) {
    WriteHttpLog("Send post file to %s:%d[%s]\n fail\n", host.host, host.port, tag);
    return length <= 0 ? kHttpNoReply : kHttpNoData;
  }
  WriteHttpLog("Receive post file from %s:%d[%s]\n%s\n", host.host, host.port, tag,
               std::string(client.GetResponseData(), static_cast<size_t>(length)));
  THttpResponse response;
  if (response.Parse(client.GetResponseData(), static_cast<unsigned>(length)) != 0) return kHttpBadReply;
  if (response.GetStatusCode() < 200 || response.GetStatusCode() > 299) return kHttpBadStatus;
  return kHttpOk;
}

namespace {

// One synchronous exchange on a fresh client: the body, or "" with error 1
// (no reply) or 2.
std::string SyncExchange(THttpTaskManager& manager, const std::string& url, const std::string& body, bool post,
                         int& error, TConnectionAbort* abort) {
  // No database stays held, and nothing stored stays unannounced, while this
  // thread waits on the network.
  TWriteBatch::FlushCurrent();
  THttpHost host;
  std::string path = SplitUrl(url, host.host, host.port);
  // There is no fallback to the session's server as in ResolveTarget: a synchronous call needs a
  // full URL, and a bare path ends here with error 2.
  if (host.host.empty()) {
    error = 2;
    return "";
  }
  // A pair, so a redirect to the other scheme has its client; either answers
  // to the caller's abort handle, and aborting one aborts its partner.
  EnsureTlsContext();
  THttpClientPair clients;
  clients.plain.UseAbort(abort);
  clients.tls.UseAbort(abort);
  // Declared after the pair, so it is destroyed first and the client is off the list before it
  // goes away. It carries no dialog id, which means EndSyncCalls reaches this call but
  // AbortSyncCall does not.
  TSyncCallScope listed(clients.For(url));
  std::string request;
  if (post) {
    request = body.find("\r\n\r\n") != std::string::npos ? body
                                                          : BuildPostRequest(&host, path, "application/json", body);
  } else {
    request = BuildGetRequest(&host, path, 0);
    if (url.find("/qrcode/getuserinfo.do?") != std::string::npos) {
      // Both clients get the timeout, since a redirect may move the request to the other one.
      clients.plain.SetTimeout(60);
      clients.tls.SetTimeout(60);
    }
  }
  int statusCode = 0;
  std::string reply;
  int result = manager.Exchange(clients.For(url), host, request, statusCode, reply);
  if (result != kHttpOk) {
    // kHttpNoReply becomes 1, and the other failures, such as a status outside 2xx, become 2. On
    // success error is not written, so the caller has to set it to 0 beforehand.
    error = result == kHttpNoReply ? 1 : 2;
    return "";
  }
  return reply;
}

}  // namespace

std::string THttpTaskManager::SyncGet(const std::string& url, int& error, TConnectionAbort* abort) {
  // The call needs neither workers nor clients_, so it also works on a manager that was never
  // started.
  return SyncExchange(*this, url, "", false, error, abort);
}

std::string THttpTaskManager::SyncPost(const std::string& url, const std::string& body, int& error,
                                       TConnectionAbort* abort) {
  return SyncExchange(*this, url, body, true, error, abort);
}

THttpBaseClient* THttpTaskManager::PickClient(int tag, const std::string& url) {
  // Looked up with find, because operator[] would insert an entry for an unknown tag into a map
  // that other workers are reading.
  auto it = clients_.find(tag);
  return it == clients_.end() ? nullptr : &it->second->For(url);
}

std::string THttpTaskManager::NewRequestTag() {
  // Workers and synchronous callers draw from the same counter. The two numbers are joined as
  // text: time 5000 and counter 12 give "500012".
  std::lock_guard<std::mutex> lock(tagMutex_);
  return std::to_string(static_cast<long long>(time(nullptr))) + std::to_string(++requestCounter_);
}

std::string THttpTaskManager::AppendClientInfo() {
  TEngineSession s;
  if (const TSessionView* view = GetSessionView()) s = view->Session();
  return MakeJsonStringItem("name", s.name) + MakeJsonIntItem("device", s.deviceType) +
         MakeJsonIntItem("fromver", s.version);
}

std::string THttpTaskManager::GetQueryValue(const std::string& url, const std::string& key) {
  // Searching with the leading mark and the equals sign keeps "name" from matching inside
  // "nickname=".
  size_t at = url.find("?" + key + "=");
  if (at == std::string::npos) at = url.find("&" + key + "=");
  if (at == std::string::npos) return "";
  // The 2 covers the leading mark and the equals sign. In "/a?id=5&name=b%20c" the mark before
  // name is at 7, so the value starts at 7 + 4 + 2 = 13 and, with no further "&", runs to the end:
  // "b c" once decoded.
  size_t from = at + key.size() + 2;
  size_t to = url.find('&', from);
  return UrlDecode(url.substr(from, to == std::string::npos ? std::string::npos : to - from));
}

// ---- URL builders ----

std::string THttpTaskManager::BuildServiceURL(const std::string& path, const std::string& kind) {
  const TSessionView* engine = GetSessionView();
  if (!engine) return "";
  TEngineSession s = engine->Session();
  std::string host = s.imHost;
  int port = s.imPort;
  if (kind != "LOGIN") {
    std::string address = engine->GetServerAddress(kind);
    if (!address.empty()) {
      SplitHostPort(address, host, port);
    } else if (!s.httpHost.empty()) {
      host = s.httpHost;
      port = s.httpPort;
    }
  }
  return Scheme(s) + host + PortSuffix(port) + path;
}

std::string THttpTaskManager::BuildAccountURL(const std::string& path, const std::string& account,
                                              const std::string& kind) {
  const TSessionView* engine = GetSessionView();
  size_t at = account.find('@');
  // An account without "@" and a domain the map does not know both fall back to the plain service
  // address. Without an engine that call returns "".
  if (!engine || at == std::string::npos) return BuildServiceURL(path, kind);
  std::string domainAddress = engine->GetServerAddress(account.substr(at + 1));
  if (domainAddress.empty()) return BuildServiceURL(path, kind);
  TEngineSession s = engine->Session();
  int port = s.httpPort;
  std::string kindAddress = engine->GetServerAddress(kind);
  if (!kindAddress.empty()) {
    std::string ignoredHost;
    SplitHostPort(kindAddress, ignoredHost, port);
  }
  return Scheme(s) + domainAddress + PortSuffix(port) + path;
}

std::string THttpTaskManager::BuildHostURL(const std::string& path) {
  const TSessionView* engine = GetSessionView();
  if (!engine) return "";
  TEngineSession s = engine->Session();
  std::string base = s.downServer;
  if (base.compare(0, 4, "http") != 0) base = Scheme(s) + base;
  // Nothing is put between the two, so the path has to bring its own leading slash.
  return base + path;
}
