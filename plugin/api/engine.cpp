/*
 * Joins the task manager, the IM connection and the object-storage worker into one engine behind
 * the facade. Finished packets come back through two callbacks, which drop them once the exit flag
 * is up and otherwise pass them to the facade; IM packets first update the login state. The free
 * functions at the end shape result texts and account names.
 */
#include "api/engine.h"

#include "api/api_codes.h"
#include "api/plugin_state.h"
#include "base/data_path.h"
#include "base/deployment.h"
#include "base/hashes.h"
#include "base/json_util.h"
#include "base/local_address.h"
#include "base/log_file.h"
#include "im/im_connection.h"
#include "net/http_task_manager.h"
#include "net/oss_file.h"

TAPIEngine::TAPIEngine(TAPIInterface* facade)
    : facade_(facade), httpLog_(std::make_unique<TLogFile>()), pathManager_(&LocalDataPathMgr::instance()) {
  // The flag belongs to the process and an earlier engine's destructor leaves it raised;
  // uncleared, it would make this engine drop every packet.
  SetPluginExiting(false);
  httpTaskManager_ = std::make_unique<THttpTaskManager>(
      [this](std::unique_ptr<TAPIPacket> p) { OnWorkerPacket(std::move(p)); });
  imConnection_ = std::make_unique<TIMConnection>(
      [this](std::unique_ptr<TAPIPacket> p) { OnIMPacket(std::move(p)); });
  ossFile_ = std::make_unique<AliOSSFile>(
      [this](std::unique_ptr<TAPIPacket> p) { OnWorkerPacket(std::move(p)); });
}

TAPIEngine::~TAPIEngine() {
  // Raised before the stops, so that packets finishing meanwhile are dropped instead of reaching
  // the host.
  SetPluginExiting(true);
  // Stop every worker before freeing any: the IM controller's threads use the
  // HTTP task manager, and every worker may still be delivering.
  ossFile_->Stop();
  httpTaskManager_->Stop();
  imConnection_->Stop();
  ossFile_.reset();
  httpTaskManager_.reset();
  imConnection_.reset();
}

int TAPIEngine::Run() {
  // A repeated call starts nothing and still answers 1.
  if (running_) return 1;
  running_ = true;
  httpTaskManager_->Start();
  imConnection_->Start();
  ossFile_->Start();
  return 1;
}

void TAPIEngine::PostPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  httpTaskManager_->PostTask(std::move(packet));
}

void TAPIEngine::OnWorkerPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  facade_->DeliverPacket(std::move(packet));
}

void TAPIEngine::OnIMPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  // The session changes before delivery, so a host asking from its callback already sees the new
  // login state.
  switch (packet->code) {
    case _EVENT_LOGIN_SUCCESS:
    case _EVENT_RELOGIN_SUCCESS:
      UpdateSession([](TEngineSession& s) { s.loggedIn = 1; });
      break;
    case _EVENT_LOGIN_FAIL:
    case _EVENT_RELOGIN_FAIL:
    case _EVENT_RECV_KICKOUT:
      UpdateSession([](TEngineSession& s) { s.loggedIn = 0; });
      break;
    default:
      break;
  }
  facade_->DeliverPacket(std::move(packet));
}

std::string TAPIEngine::MakeSign(const std::string& a, const std::string& b, int kind) {
  static const char* const kSalts[] = {kTransactionSalt, "28460193757102846593017462850193",
                                       "61937508249130576402813957462018", "95026184730619284750361928475036"};
  if (kind < 0 || kind > 3) return "";
  std::string digest = Md5HexString(a + b + kSalts[kind]);
  std::string sign;
  // Keeps every second digit, 16 of the 32, then swaps 0 for A and 9 for B: a digest starting
  // "07934c" gives "AB4".
  for (size_t i = 0; i < digest.size(); i += 2) {
    char c = digest[i];
    sign += c == '0' ? 'A' : c == '9' ? 'B' : c;
  }
  return sign;
}

std::string TAPIEngine::GetServerAddress(const std::string& kind) {
  TMutexLock lock(serverMapMutex_);
  // find, unlike operator[], adds no empty entry for an unknown kind.
  auto it = serverMap_.find(kind);
  return it == serverMap_.end() ? std::string() : it->second;
}

void TAPIEngine::SetServerAddress(const std::string& kind, const std::string& address) {
  TMutexLock lock(serverMapMutex_);
  serverMap_[kind] = address;
}

int HasLocalAddress() { return LocalIPv4Addresses().empty() ? 0 : 1; }

// Items "\"n\":5," become the result {"n":5}; empty items give {}.
std::string BuildResultJson(const std::string& items) {
  // The items' last comma is dropped so the text stays valid JSON for strict readers.
  std::string body = items;
  if (!body.empty() && body.back() == ',') body.pop_back();
  return "{" + MakeJsonIntItem("code", 1) + MakeJsonStringItem("msg", "OK") + MakeJsonKey("result") + "{" + body +
         "}}";
}

// Without an '@', find returns npos and the whole account is kept.
std::string StripAccountDomain(const std::string& account) { return account.substr(0, account.find('@')); }
