#include "engine/engine.h"

#include <algorithm>
#include <iterator>

#include "core/api_codes.h"
#include "engine/facade_state.h"
#include "core/packet_queue.h"
#include "db/db_manager.h"
#include "core/plugin_state.h"
#include "base/data_path.h"
#include "base/deployment.h"
#include "base/hashes.h"
#include "base/json_util.h"
#include "base/local_address.h"
#include "base/log_file.h"
#include "base/utils.h"
#include "db/migrations.h"
#include "db/write_batch.h"
#include "im/http_login.h"
#include "im/im_connection.h"
#include "im/im_packet.h"
#include "im/push_routes.h"
#include "im/qr_login_poller.h"
#include "im/voice_call.h"
#include "im/im_session.h"
#include "logic/contact_cache.h"
#include "logic/group_cmd_handler.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "logic/msg_handler.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "logic/user_handler.h"
#include "net/http_client.h"
#include "net/http_task_manager.h"
#include "net/oss_file.h"
#include "net/socket_util.h"

namespace {

// The token of the account-bound request this thread is running, if any: the
// HTTP requests it makes carry its own session's token.
thread_local const std::string* t_requestToken = nullptr;

// Sets the thread's request token for one run.
class TRequestTokenScope {
 public:
  explicit TRequestTokenScope(const std::string& token) : previous_(t_requestToken) { t_requestToken = &token; }
  ~TRequestTokenScope() { t_requestToken = previous_; }
  TRequestTokenScope(const TRequestTokenScope&) = delete;
  TRequestTokenScope& operator=(const TRequestTokenScope&) = delete;

 private:
  const std::string* previous_;
};

// Saves a value of type 1 in the companion database when it is open.
void SaveSessionValue(TAPIEngine& engine, const std::string& key, const std::string& value) {
  if (auto info = engine.GetInfoDBManager()) {
    if (info->IsOpen()) info->SetSaveInfo(1, key, value);
  }
}

// The HTTP clients' hooks. They outlive any one engine (a synchronous call may
// run after Release, or under the next engine), so each looks up the engine in
// force when it is called instead of holding one.
THttpClientHooks EngineClientHooks() {
  THttpClientHooks hooks;
  hooks.token = [] {
    if (t_requestToken) return *t_requestToken;
    TAPIEngine* engine = GetAPIEngine();
    return engine ? engine->ReadSession([](const TEngineSession& s) { return s.token; }) : std::string();
  };
  hooks.appVersion = [] {
    TAPIEngine* engine = GetAPIEngine();
    return engine ? engine->ReadSession([](const TEngineSession& s) { return s.appInfo3; }) : std::string();
  };
  hooks.hasLocalAddress = [] { return HasLocalAddress() != 0; };
  hooks.isExiting = [] { return IsPluginExiting() != 0; };
  hooks.raiseEvent = [](int code, int status, int dialogID) {
    if (TAPIEngine* engine = GetAPIEngine()) engine->OnWorkerPacket(MakeEventPacket(code, status, dialogID));
  };
  return hooks;
}

}  // namespace

TAPIEngine::TAPIEngine(TPacketSink deliver, TFacadeState& databases)
    : deliver_(std::move(deliver)),
      databases_(databases),
      httpLog_(std::make_unique<TLogFile>()),
      pathManager_(&LocalDataPathMgr::instance()) {
  SetPluginExiting(false);
  SetEngineParts(this, this, httpLog_.get());
  httpTaskManager_ = std::make_unique<THttpTaskManager>(
      [this](std::unique_ptr<TAPIPacket> p) { OnWorkerPacket(std::move(p)); });
  InstallHttpRoutes();
  syncManager_ = std::make_unique<TSyncManager>(*httpTaskManager_);
  imConnection_ = std::make_unique<TIMConnection>(
      [this](std::unique_ptr<TAPIPacket> p) { OnIMPacket(std::move(p)); }, *this);
  ossFile_ = std::make_unique<AliOSSFile>(
      [this](std::unique_ptr<TAPIPacket> p) { OnWorkerPacket(std::move(p)); });
  contactCache_ = std::make_unique<TContactCache>();
  syncManager_->SetMyDetailRefresh([this] { TUserHandler(*this, *contactCache_).RefreshMyDetail(); });
  groupCache_ = std::make_unique<TGroupCache>(*this);
  syncManager_->SetGroupCache(groupCache_.get());
  // The synchronisation's session and its end-of-history step.
  syncManager_->SetSession([this] { return MessageSession(); });
  syncManager_->SetServerResolve([this] { ResolveServers(); });
  qrLoginPoller_ = std::make_unique<TQRLoginPoller>(*this, deliver_);
  InstallPushRoutes();
}

// The user service's handlers: its command (200302) and its hooks around
// every GET and POST task. Each call gets a handler of its own (the contact
// cache, made after the routes, is there before any worker runs).
void TAPIEngine::InstallHttpRoutes() {
  THttpRoutes& routes = httpTaskManager_->Routes();
  routes.SetTaskHandler(_REQUEST_HTTP_USERCOMMAND, [this](TAPIPacket& packet) {
    return TUserHandler(*this, *contactCache_).RunUserCommand(packet);
  });
  routes.SetRequestHook([this](TAPIPacket& packet, const std::string& url, const std::string& body, int& handled) {
    return TUserHandler(*this, *contactCache_).InterceptDetailListRequest(packet, url, body, handled);
  });
  routes.SetReplyHook([this](TAPIPacket& packet, const std::string& url, const std::string& reply) {
    return TUserHandler(*this, *contactCache_).HandleUserResponse(packet, url, reply);
  });
  // A request the service left unanswered may mean the service is gone: the
  // IM session checks its server at once rather than at its next keep-alive.
  routes.SetUnansweredHook([this] { imConnection_->PostCommand(kIMCheckServer); });

  // The message handler's requests, each run by a handler over the session
  // it was queued in. Sends of one conversation keep the order they were
  // queued in; other conversations' go on meanwhile.
  using TMessageTask = int (TMsgHandler::*)(TAPIPacket&);
  for (auto [code, task] : {std::pair<int, TMessageTask>{_REQUEST_HTTP_SENDMSGIM, &TMsgHandler::SendMsg},
                            {_REQUEST_HTTP_SENDMSGFILE, &TMsgHandler::SendMsg},
                            {_REQUEST_HTTP_REVOKEMSG, &TMsgHandler::RevokeMsg},
                            {_REQUEST_PROMPTMSG, &TMsgHandler::SendPromptMsg},
                            {_REQUEST_LASTREAD, &TMsgHandler::UpdateLastRead},
                            {_REQUEST_DELETE_REMOTE, &TMsgHandler::DeleteServerMessage},
                            {kRequestUpdateFriend, &TMsgHandler::UpdateFriend}}) {
    routes.SetTaskFactory(code, BoundToSession([this, task = task](const TMsgSession& session) {
      auto handler = std::make_shared<TMsgHandler>(*httpTaskManager_, session);
      return [handler, task](TAPIPacket& packet) { return ((*handler).*task)(packet); };
    }));
  }
  auto conversationOfSend = [](const TAPIPacket& packet) {
    TJsonArgs items;
    items.Parse(packet.param1);
    return items.GetString("touser");
  };
  routes.SetOrderKey(_REQUEST_HTTP_SENDMSGIM, conversationOfSend);
  routes.SetOrderKey(_REQUEST_HTTP_SENDMSGFILE, conversationOfSend);

  // Group commands (200301), each run by a handler of its own over the
  // session as it is when the command runs.
  routes.SetTaskHandler(_REQUEST_HTTP_GROUPCOMMAND, [this](TAPIPacket& packet) {
    return TGroupCmdHandler(*httpTaskManager_, *groupCache_, MessageSession()).RunGroupCommand(packet);
  });
  // Commands on one group run one at a time, in the order asked: a reading
  // of the group asked before a change would otherwise be answered and
  // stored after it and put the old state back.
  routes.SetOrderKey(_REQUEST_HTTP_GROUPCOMMAND, [](const TAPIPacket& packet) {
    TJsonArgs items;
    items.Parse(packet.param1);
    const std::string group = items.GetString("groupid");
    return group.empty() ? group : "group " + group;
  });

  // Voice-call signalling (200501).
  routes.SetTaskHandler(_REQUEST_VOICECALL, [this](TAPIPacket& packet) {
    return HVoiceCall(*httpTaskManager_, *this).RequestCall(packet);
  });

  // History requests (200401, 200402): both attempts of one request run on
  // one history manager over the session the request was queued in.
  using THistoryTask = int (TMsgSyncManager::*)(TAPIPacket&);
  for (auto [code, task] : {std::pair<int, THistoryTask>{_REQUEST_GETHISTORY, &TMsgSyncManager::GetHistoryMsg},
                            {_REQUEST_HTTP_GETSPECIALMSG, &TMsgSyncManager::GetSpecialHistoryMsg}}) {
    routes.SetTaskFactory(code, BoundToSession([this, task = task](const TMsgSession& session) {
      auto history = std::make_shared<TMsgSyncManager>(*httpTaskManager_, session);
      return [history, task](TAPIPacket& packet) { return ((*history).*task)(packet); };
    }));
  }

  // Request 100 (a pushed friend update): the friend list, on the worker
  // that took it, with its packet.
  routes.SetTaskHandler(_REQUEST_SYNC_FRIENDLIST, [this](TAPIPacket& packet) {
    syncManager_->SyncFriendList(&packet);
    return 0;
  });
}

THttpRoutes::TTaskFactory TAPIEngine::BoundToSession(
    std::function<THttpRoutes::TTaskHandler(const TMsgSession&)> make) {
  return [this, make = std::move(make)](const TAPIPacket&) -> THttpRoutes::TTaskHandler {
    TMsgSession session = MessageSession();
    THttpRoutes::TTaskHandler run = make(session);
    return [this, session = std::move(session), run = std::move(run)](TAPIPacket& packet) {
      const std::optional<std::string> token = TokenIfCurrent(session);
      if (!token) return kTaskNotRun;
      TRequestTokenScope scope(*token);
      return run(packet);
    };
  };
}

std::optional<std::string> TAPIEngine::TokenIfCurrent(const TMsgSession& session) const {
  const auto [account, token] = ReadSession([](const TEngineSession& s) { return std::make_pair(s.account, s.token); });
  if (account != session.account || GetDBManager() != session.db || GetInfoDBManager() != session.infoDb)
    return std::nullopt;
  return token;
}

TMsgSession TAPIEngine::MessageSession() {
  TMsgSession session;
  ReadSession([&session](const TEngineSession& s) {
    session.account = s.account;
    session.deviceType = s.deviceType;
    session.version = s.version;
    session.openChat = s.openChat;
    session.userId = s.userId;
    session.language = s.language;
    session.blackList = s.blackList;
    return 0;
  });
  session.db = GetDBManager();
  session.infoDb = GetInfoDBManager();
  session.store = this;
  session.contacts = contactCache_.get();
  session.groups = groupCache_.get();
  session.sync = syncManager_.get();
  return session;
}

// The push dispatcher's routes, by content type and "msgtype". Each push gets
// handlers of its own; events leave through the connection with status 0.
void TAPIEngine::InstallPushRoutes() {
  TPushRoutes& routes = imConnection_->PushRoutes();
  THttpTaskManager& http = *httpTaskManager_;
  auto messages = [this, &http] { return TMsgHandler(http, MessageSession()); };
  using TRaise = TPushRoutes::TRaise;
  // A route that only raises one event with a text read from the push.
  auto announce = [](int code, std::function<std::string(const TIMPacket&, const std::string&)> text) {
    return [code, text](const TIMPacket& packet, const std::string& received, const TRaise& raise) {
      raise(code, 0, 0, text(packet, received));
    };
  };
  auto wholeText = [](const TIMPacket&, const std::string& received) { return received; };
  auto param = [](const char* key) {
    return [key = std::string(key)](const TIMPacket& packet, const std::string&) { return packet.GetParam(key); };
  };

  // A chat message: stored, then announced once with its row id when its
  // row is committed (with the rest of its receive batch).
  auto chatMessage = [messages](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    TMsgHandler handler = messages();
    std::string text;
    const int row = handler.OnChatMessage(packet, text);
    if (row <= 0) return;
    TWriteBatch::AfterCommit([handler, row, text = std::move(text), raise]() mutable {
      if (handler.MarkMessageAnnounced(row) && !text.empty()) raise(_EVENT_COME_IMMESSAGE, 0, row, text);
    });
  };
  routes.SetRoute("im", chatMessage, true);
  routes.SetRoute("im", "moment", announce(_EVENT_MOMENTS_NOTICE, wholeText));
  routes.SetRoute("im", "activity", announce(_EVENT_ACTIVITY_NOTICE, wholeText));
  routes.SetRoute("im", "maxreaded", [messages](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    messages().OnMaxReaded(packet);
    raise(_EVENT_COM_MAXREADED, 0, 0, packet.GetParam("to"));
  });
  // A group notice is applied to the group tables, then stored and announced
  // as a message of its group like any chat message.
  routes.SetRoute("im", "groupnotify",
                  [this, &http, chatMessage](const TIMPacket& packet, const std::string& text, const TRaise& raise) {
                    std::string notice;
                    if (TGroupCmdHandler(http, *groupCache_, MessageSession()).OnGroupNotify(packet, notice) == 1)
                      raise(_EVENT_COME_GROUPNOTIFY, 0, 0, notice);
                    chatMessage(packet, text, raise);
                  });

  routes.SetRoute("invitefriend", announce(_EVENT_REPORT_INVITEFRIEND, param("content")));
  routes.SetRoute("prompt", [messages](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    std::string text;
    if (messages().OnPromptMessage(packet, text)) raise(_EVENT_PROMPT_MESSAGE, 0, 0, text);
  });

  // System pushes; a msgtype without a route is ignored.
  routes.SetRoute("sys", nullptr);
  routes.SetRoute("sys", "kickout", [this](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    // Only a kick-out of the latest login counts; an older one is stale.
    TIMSession& session = imConnection_->Session();
    if (packet.GetParam("regsterid") != session.GetTransId()) return;
    session.Reset();
    raise(_EVENT_RECV_KICKOUT, 0, 0, packet.GetParam("reason"));
  });
  routes.SetRoute("sys", "syskickout", [this](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    imConnection_->Session().Reset();
    raise(_EVENT_REPORT_SYSKICKOUT, 0, 0,
          WrapJsonObject(MakeJsonStringField("content", packet.GetParam("content")) +
                         MakeJsonStringField("remark", packet.GetParam("remark"))));
  });
  routes.SetRoute("sys", "updatefriend", [this](const TIMPacket&, const std::string&, const TRaise&) {
    auto sync = std::make_unique<TAPIPacket>();
    sync->code = _REQUEST_SYNC_FRIENDLIST;
    PostPacket(std::move(sync));
  });
  routes.SetRoute("sys", "updatetop", [this](const TIMPacket& packet, const std::string&, const TRaise&) {
    const std::string list = packet.GetParam("content");
    if (list == ReadSession([](const TEngineSession& s) { return s.topList; })) return;
    SetTop(list);
    auto changed = std::make_unique<TAPIPacket>();
    changed->code = _EVENT_REPORT_MODIFYTOP;
    changed->result = list;
    PostPacket(std::move(changed));
  });
  routes.SetRoute("sys", "jlhb", announce(_EVENT_REPORT_JLHB, param("content")));
  routes.SetRoute("sys", "syncmessage", [](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    raise(_EVENT_REPORT_SYNCMESSAGE, 0, 0, WrapJsonObject(MakeJsonStringField("content", packet.GetParam("content"))));
  });
  routes.SetRoute("sys", "updatedetail", [this](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    const std::string content = packet.GetParam("content");
    if (UpdateOwnDetail(content)) raise(_EVENT_REPORT_UPDATEMYDETAIL, 0, 0, content);
  });
  routes.SetRoute("sys", "illegalmedia", [messages](const TIMPacket& packet, const std::string&, const TRaise&) {
    messages().OnIllegalMedia(packet.GetParam("content"), packet.GetParam("remark"));
  });

  // Calls: only voice calls are signalled; other kinds are ignored.
  routes.SetRoute("call", nullptr);
  routes.SetRoute("call", "voice", [this, &http](const TIMPacket& packet, const std::string&, const TRaise& raise) {
    std::string text;
    HVoiceCall(http, *this).OnCallPush(packet, text);
    if (!text.empty()) raise(_EVENT_VOICECALL_SIGNAL, 0, 0, text);
  });
}

// The own profile a pushed "updatedetail" carries: saved as values of type 1
// when the companion database is open, and set in the session either way.
// False, with nothing changed, when the content is not a JSON object or
// names none of the profile's members.
bool TAPIEngine::UpdateOwnDetail(const std::string& content) {
  static const char* const kMembers[] = {"name",        "logo",        "biglogo",   "summary",
                                         "userversion", "champflag",   "legalizetag", "unjoingroup",
                                         "crowntype",   "authtype",    "allowrecommand"};
  Plugin json;
  const Json::Value detail = json.ParseJson(content);
  if (!detail.isObject() ||
      std::none_of(std::begin(kMembers), std::end(kMembers), [&](const char* key) { return detail.isMember(key); }))
    return false;
  auto text = [&](const char* key) { return json.GetJsonString(detail, key); };
  auto number = [&](const char* key) { return json.GetJsonInt(detail, key); };
  const std::string name = text("name"), logo = text("logo"), bigLogo = text("biglogo"), summary = text("summary");
  const int version = number("userversion"), champFlag = number("champflag");
  const std::string legalizeTag = text("legalizetag");
  const int unJoinGroup = number("unjoingroup"), crownType = number("crowntype"), authType = number("authtype"),
            allowRecommend = number("allowrecommand");
  std::shared_ptr<InfoDBManager> info = GetInfoDBManager();
  if (info && info->IsOpen()) {
    // One transaction: a profile is never saved half old, half new.
    const std::pair<const char*, std::string> values[] = {
        {"NAME", name},
        {"ICON", logo},
        {"BIGICON", bigLogo},
        {"SUMMARY", summary},
        {"LEGALIZETAG", legalizeTag},
        {"VERSION", std::to_string(version)},
        {"CHAMPFLAG", std::to_string(champFlag)},
        {"UNJOINGROUP", std::to_string(unJoinGroup)},
        {"CROWNTYPE", std::to_string(crownType)},
        {"AUTHTYPE", std::to_string(authType)},
        {"ALLOWRECOMMAND", std::to_string(allowRecommend)}};
    std::vector<TSqlStatement> saves;
    for (const auto& [key, value] : values) saves.push_back(SaveInfoUpsert(1, key, value));
    info->ExecListBatch(saves);
  }
  SetUserProfile(name, logo, bigLogo, summary, version, champFlag, legalizeTag, unJoinGroup, crownType, authType,
                 allowRecommend);
  return true;
}

TAPIEngine::~TAPIEngine() {
  SetPluginExiting(true);
  // The poller's threads use the HTTP task manager: they end first.
  qrLoginPoller_.reset();
  // Stop every worker before freeing any: the IM controller's threads use the
  // HTTP task manager, and every worker may still be delivering.
  ossFile_->Stop();
  httpTaskManager_->Stop();
  syncManager_->Stop();
  imConnection_->Stop();
  ossFile_.reset();
  syncManager_.reset();
  httpTaskManager_.reset();
  imConnection_.reset();
  SetEngineParts(nullptr, nullptr, nullptr);
}

int TAPIEngine::Run() {
  if (running_) return 1;
  running_ = true;
  IgnoreSigpipe();
  SetHttpClientHooks(EngineClientHooks());
  httpTaskManager_->Start();
  syncManager_->Start();
  imConnection_->Start();
  ossFile_->Start();
  return 1;
}

void TAPIEngine::PostPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  TPacketSink sink;
  {
    std::lock_guard<std::mutex> lock(requestSinkMutex_);
    sink = requestSink_;
  }
  if (sink)
    sink(std::move(packet));
  else
    httpTaskManager_->PostTask(std::move(packet));
}

void TAPIEngine::SetRequestSink(TPacketSink sink) {
  std::lock_guard<std::mutex> lock(requestSinkMutex_);
  requestSink_ = std::move(sink);
}

void TAPIEngine::OnWorkerPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  deliver_(std::move(packet));
}

void TAPIEngine::RaiseEvent(int code, int status, int dialogID, std::string text) {
  OnWorkerPacket(MakeEventPacket(code, status, dialogID, std::move(text)));
}

void TAPIEngine::OnIMPacket(std::unique_ptr<TAPIPacket> packet) {
  if (IsPluginExiting()) return;
  int sync = -1;  // the sync a sign-in starts: 0 after a login, 1 after a relogin
  switch (packet->code) {
    case _EVENT_LOGIN_SUCCESS:
      UpdateSession([](TEngineSession& s) { s.loggedIn = 1; });
      SaveSessionValue(*this, "ISLOGIN", "1");
      sync = 0;
      break;
    case _EVENT_RELOGIN_SUCCESS:
      UpdateSession([](TEngineSession& s) { s.loggedIn = 1; });
      sync = 1;
      break;
    case _EVENT_LOGIN_FAIL:
    case _EVENT_RELOGIN_FAIL:
      UpdateSession([](TEngineSession& s) { s.loggedIn = 0; });
      break;
    case _EVENT_RECV_KICKOUT:
    case _EVENT_REPORT_SYSKICKOUT:
      // A kicked-out account is logged out, here and at the next start.
      UpdateSession([](TEngineSession& s) { s.loggedIn = 0; });
      SaveSessionValue(*this, "ISLOGIN", "0");
      break;
    default:
      break;
  }
  // The sign-in reaches the program before anything its sync finds: the
  // program makes the account's managers when it sees the sign-in, and an
  // event of the sync delivered before it would reach none of them.
  deliver_(std::move(packet));
  if (sync >= 0) syncManager_->StartSync(sync);
}

void TAPIEngine::ResolveServers() {
  TEngineSession s = Session();
  if (!s.upHost.empty()) ResolveAddress(s.upHost, s.upPort, kSockKindTcp);
  TLoginResults login = GetLoginResults();
  if (!login.storageHost.empty())
    ResolveAddress(login.storageHost, login.storagePort ? login.storagePort : 23000, kSockKindTcp);
}

std::string TAPIEngine::RewriteUrl(const std::string& url) const {
  static const char* const kReviewedPaths[] = {"/public/info/querycurrency.do", "/ucproxy/app/querybalance.do",
                                               "/ucproxy/app/imbalance.do", "/ucproxy/app/assetssurplus.do"};
  TEngineSession s = Session();
  if (s.appInfo1.empty() || s.auditInfo.empty()) return url;
  auto has = [&](const std::string& part) { return s.auditInfo.find(part) != std::string::npos; };
  if (!has(s.appInfo1) || !has(s.appInfo2) || !has(s.appInfo3)) return url;
  for (const char* path : kReviewedPaths)
    if (url.find(path) != std::string::npos)
      return url + (url.find('?') == std::string::npos ? "?audit=1" : "&audit=1");
  return url;
}

std::string TAPIEngine::GetStorageHost() const { return GetLoginResults().storageHost; }

void TAPIEngine::UpdateSession(const std::function<void(TEngineSession&)>& f) {
  TMutexLock lock(sessionMutex_);
  f(session_);
}

std::shared_ptr<TDBManager> TAPIEngine::GetDBManager() const {
  TMutexLock lock(databases_.mutex);
  return databases_.dbManager;
}

std::shared_ptr<InfoDBManager> TAPIEngine::GetInfoDBManager() const {
  TMutexLock lock(databases_.mutex);
  return databases_.infoDBManager;
}

// The opener runs without the lock: it takes the facade's own locks.
void TAPIEngine::OpenAccountOnSignIn() {
  std::function<void()> open;
  {
    TMutexLock lock(databases_.mutex);
    open.swap(databases_.openOnSignIn);
  }
  if (open) open();
}

void TAPIEngine::SetToken(std::string token) {
  if (!token.empty()) SaveSessionValue(*this, "TOKEN", token);
  UpdateSession([&](TEngineSession& s) { s.token = std::move(token); });
}

void TAPIEngine::SetAccount(std::string userId, std::string account) {
  UpdateSession([&](TEngineSession& s) {
    s.userId = std::move(userId);
    s.account = std::move(account);
  });
}

void TAPIEngine::SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary,
                                int version, int champFlag, std::string legalizeTag, int unJoinGroup, int crownType,
                                int authType, int allowRecommend) {
  UpdateSession([&](TEngineSession& s) {
    s.name = std::move(name);
    s.logo = std::move(logo);
    s.bigLogo = std::move(bigLogo);
    s.summary = std::move(summary);
    s.version = version;
    s.champFlag = champFlag;
    s.legalizeTag = std::move(legalizeTag);
    s.unJoinGroup = unJoinGroup;
    s.crownType = crownType;
    s.authType = authType;
    s.allowRecommend = allowRecommend;
  });
}

void TAPIEngine::SetHttpServer(const std::string& address) {
  UpdateSession([&](TEngineSession& s) { SplitHostPort(address, s.httpHost, s.httpPort); });
}

void TAPIEngine::SetUpServer(const std::string& address) {
  UpdateSession([&](TEngineSession& s) { SplitHostPort(address, s.upHost, s.upPort); });
}

void TAPIEngine::SetProxyServer(const std::string& address) {
  UpdateSession([&](TEngineSession& s) { SplitHostPort(address, s.proxyHost, s.proxyPort); });
}

void TAPIEngine::SetDownServer(std::string address) {
  UpdateSession([&](TEngineSession& s) { s.downServer = std::move(address); });
}

void TAPIEngine::SetDeviceType(int type) {
  UpdateSession([&](TEngineSession& s) { s.deviceType = type; });
}

void TAPIEngine::Unregister() {
  SaveSessionValue(*this, "ISLOGIN", "0");
  UpdateSession([](TEngineSession& s) { s.loggedIn = 0; });
  syncManager_->Clear();
  imConnection_->PostCommand(kIMUnregister);
}

std::string TAPIEngine::GetServerAddress(const std::string& kind) const {
  TMutexLock lock(serverMapMutex_);
  auto it = serverMap_.find(kind);
  return it == serverMap_.end() ? std::string() : it->second;
}

void TAPIEngine::SetServerAddress(const std::string& kind, const std::string& address) {
  TMutexLock lock(serverMapMutex_);
  serverMap_[kind] = address;
}

int HasLocalAddress() { return LocalIPv4Addresses().empty() ? 0 : 1; }

std::string StripAccountDomain(const std::string& account) { return account.substr(0, account.find('@')); }

// --- Saved values and the conversation-id fill ---

void TAPIEngine::LoadSavedInfo() {
  std::shared_ptr<InfoDBManager> info = GetInfoDBManager();
  if (!info || !info->IsOpen()) return;
  TQueryResult rows;
  if (info->Exec("select  Key,Content from vd_saveinfo where type = 1", &rows)) {
    std::map<std::string, std::string> saved;  // a later row of a key wins
    for (int r = 0; r < rows.RowCount(); ++r) saved[rows.GetString(r, 0)] = rows.GetString(r, 1);
    auto value = [&](const char* key) { return MapLookup(saved, key); };
    UpdateSession([&](TEngineSession& s) {
      if (!value("TOKEN").empty() && s.token.empty()) s.token = value("TOKEN");
      s.blackList = value("BLACK");
      s.topList = value("TOP");
    });
    if (!value("REGSTATE").empty()) {
      SetAccount(value("USERID"), value("ACCOUNT"));
      SetHttpServer(value("HTTPSERVER"));
    }
    if (!value("LOGINSTATE").empty()) {
      const std::string allow = value("ALLOWRECOMMAND");
      SetUserProfile(value("NAME"), value("ICON"), value("BIGICON"), value("SUMMARY"), AtoiText(value("VERSION")),
                     AtoiText(value("CHAMPFLAG")), value("LEGALIZETAG"), AtoiText(value("UNJOINGROUP")),
                     AtoiText(value("CROWNTYPE")), AtoiText(value("AUTHTYPE")), allow.empty() ? 1 : AtoiText(allow));
      SetUpServer(value("UPSERVER"));
      SetDownServer(value("DOWNSERVER"));
      SetProxyServer(value("PROXYSERVER"));
    }
  }
  TQueryResult servers;
  if (info->Exec("select  Key,Content from vd_saveinfo where type = 4", &servers)) {
    for (int r = 0; r < servers.RowCount(); ++r) SetServerAddress(servers.GetString(r, 0), servers.GetString(r, 1));
  }
}

void TAPIEngine::MigrateConversationIds() {
  std::shared_ptr<TDBManager> db = GetDBManager();
  std::shared_ptr<InfoDBManager> info = GetInfoDBManager();
  if (db && info) ::MigrateConversationIds(*db, *info, GetAccount());
}
