/*
 * Runs the synchronisation after a sign-in on one worker thread that takes packets from a queue,
 * while a second, timer thread sends pending fetches during long tasks. The login task works out
 * which groups have newer messages, asks for their last history and queues the rest; the closing
 * task ends the timer and queues a trimming. The state is split over three mutexes: mutex_ for the
 * thread flags, marksMutex_ for the group marks and pendingMutex_ for the fetch lists. Queued
 * tasks run only once Start has made the worker, and after Stop no thread is started again.
 */
#include "logic/sync_manager.h"

#include <json/value.h>

#include <utility>
#include <vector>

#include "base/heap_region.h"
#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "im/http_login.h"
#include "im/session_store.h"
#include "logic/group_cache.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"

TSyncManager::TSyncManager(THttpTaskManager& manager) : manager_(manager) {}

// The threads' functions capture this, so they are joined here before the members they use are
// destroyed.
TSyncManager::~TSyncManager() { Stop(); }

int TSyncManager::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_ || stopping_) return 1;
  thread_ = std::make_unique<TBaseThread>([this] {
    Run();
    return 0u;
  });
  return 1;
}

// The flags are set first and both waits are then woken for good, so that neither thread sleeps on
// while it is joined. The joins happen without mutex_, because both loops and some tasks lock it
// on their way out.
void TSyncManager::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    timerRunning_ = false;
  }
  tasks_.Stop();
  timerWake_.SetPermanent();
  stopWake_.SetPermanent();
  thread_.reset();
  timer_.reset();
}

void TSyncManager::StartSync(int flag) {
  PostTask(MakeRequestPacket(kTaskMyDetail, flag));
  PostTask(MakeRequestPacket(kTaskFriendList, 0));
  StartTimer();
  // Queued ahead of the login task, which reads the stored groups to decide whose history to
  // fetch.
  PostTask(MakeRequestPacket(kTaskGroupList, 0));
  PostTask(MakeRequestPacket(kTaskLogin, flag));
}

void TSyncManager::PostTask(std::unique_ptr<TAPIPacket> task) { tasks_.Push(std::move(task)); }

void TSyncManager::StartTimer() {
  std::unique_ptr<TBaseThread> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || timerRunning_) return;
    timerRunning_ = true;
    // A loop told to stop that has not yet looked sees the flag again and
    // goes on; joining it here would wait for ever.
    if (timerLoopAlive_) return;
    // Claimed before the lock is released for the join, so a second caller in that gap returns
    // above and two loops never run at once.
    timerLoopAlive_ = true;
    ended = std::move(timer_);
  }
  ended.reset();  // joins a timer thread that has left its loop
  std::lock_guard<std::mutex> lock(mutex_);
  timer_ = std::make_unique<TBaseThread>([this] {
    TimerLoop();
    return 0u;
  });
}

bool TSyncManager::TimerRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timerRunning_;
}

// A task that is already running is not interrupted, and firstDownload_ and marksAccount_ keep
// their values.
void TSyncManager::Clear() {
  tasks_.Clear();
  ClearPendingFetches();
  std::lock_guard<std::mutex> lock(marksMutex_);
  groupMarks_.clear();
}

std::map<std::string, int64_t> TSyncManager::GroupMarks() {
  std::lock_guard<std::mutex> lock(marksMutex_);
  return groupMarks_;
}

// Locks mutex_, which is not recursive, so it must not be called with that mutex held.
bool TSyncManager::Stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_ || IsPluginExiting();
}

// True means go on. Stop sets stopWake_ permanently, so a trimming pass that is sleeping between
// two groups wakes and gives up there.
bool TSyncManager::Pause(int64_t ms) { return !stopWake_.SleepFor(ms) && !Stopping(); }

size_t TSyncManager::QueuedTasks() { return tasks_.Size(); }

void TSyncManager::Run() {
  for (;;) {
    std::unique_ptr<TAPIPacket> task = tasks_.Take(kIdleMs);
    // Checked before the task is used: a packet taken while stopping is freed without being run.
    if (tasks_.Stopped() || IsPluginExiting()) return;
    if (task) {
      task->tag = kSyncTag;
      RunTask(*task);
      continue;
    }
    // Idle: earlier messages that stored ones named, then the trimming when due.
    FlushPendingFetches(kSyncTag);
    if (TrimDue()) PostTask(MakeRequestPacket(kTaskTrim, 0));
  }
}

// False until a first trimming has run, which the history's closing task queues. The difference is
// taken modulo 2^32, so a clock 1 ms behind lastTrimMs_ gives 4294967295 and not a negative
// number.
bool TSyncManager::TrimDue() const {
  return trimRan_ && static_cast<uint32_t>(GetClock().NowMs() - lastTrimMs_) > kTrimEveryMs;
}

void TSyncManager::TimerLoop() {
  for (;;) {
    timerWake_.SleepFor(kIdleMs);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || IsPluginExiting()) timerRunning_ = false;
      if (!timerRunning_) {
        // Cleared under the same lock that read timerRunning_: StartTimer therefore finds either a
        // loop that will still see its flag or a thread that is about to end and can be joined.
        timerLoopAlive_ = false;
        return;
      }
    }
    FlushPendingFetches(kTimerTag);
  }
}

namespace {

bool IsDecimalId(const std::string& id) {
  return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Only ids made of digits are kept, so "5,x,7" is stored as "5,7". The first list of an account
// keeps its order and repeats; a later one is merged through a map, which drops repeats and sorts
// as text: adding "7,12" gives the keys 12, 5, 7.
void TSyncManager::PutKeyValue(const std::string& account, const std::string& ids) {
  std::vector<std::string> pieces;
  SplitString(ids, ',', pieces);
  std::vector<std::string> kept;
  for (std::string& id : pieces) {
    if (IsDecimalId(id)) kept.push_back(std::move(id));
  }
  if (kept.empty()) return;
  TMutexLock lock(pendingMutex_);
  auto it = pendingFetches_.find(account);
  if (it == pendingFetches_.end()) {
    std::string list;
    for (const std::string& id : kept) list += (list.empty() ? "" : ",") + id;
    pendingFetches_.emplace(account, std::move(list));
    return;
  }
  std::map<std::string, std::string> merged;
  SplitToKeySet(it->second, ',', merged);
  for (const std::string& id : kept) merged[id] = id;
  it->second = JoinKeys(merged);
}

// Takes the lists and leaves an empty map in one locked step, so the worker and the timer thread
// never fetch the same entry twice.
std::map<std::string, std::string> TSyncManager::TakePendingFetches() {
  TMutexLock lock(pendingMutex_);
  return std::exchange(pendingFetches_, {});
}

void TSyncManager::ClearPendingFetches() {
  TMutexLock lock(pendingMutex_);
  pendingFetches_.clear();
}

void TSyncManager::FlushPendingFetches(int tag) {
  // Tested before the lists are taken, so without a session source they stay pending for a later
  // call.
  if (!session_) return;
  const std::map<std::string, std::string> pending = TakePendingFetches();
  if (pending.empty()) return;
  const TMsgSession session = session_();
  for (const auto& [account, ids] : pending) {
    // The lists were already taken out, so those not yet fetched at a stop are dropped.
    if (Stopping()) return;
    std::unique_ptr<TAPIPacket> packet = MakeRequestPacket(0, 0, account);
    packet->tag = tag;
    TMsgSyncManager(manager_, session).FetchMissingMessages(*packet, account, ids);
  }
}

// A null packet is the background task: it skips the request when the saved version equals the one
// from the login and raises the event with an empty text. A caller with its own packet goes to the
// server whatever the version, and finds the reply in that packet.
void TSyncManager::SyncFriendList(TAPIPacket* packet) {
  if (!session_) return;
  const TMsgSession session = session_();
  if (!session.infoDb || !session.infoDb->IsOpen()) return;
  const std::string saved = session.infoDb->GetSaveInfo(1, "FRIENDVER");
  // The empty test matters because an empty text reads as 0 and would otherwise match a login
  // version of 0.
  if (!packet && !saved.empty() && AtoiText(saved) == GetLoginResults().friendVersion) {
    manager_.RaiseEvent(_EVENT_REPORT_FRIENDNOTIFY, 0, 0, "");
    return;
  }
  const std::string body =
      WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("userid", session.userId) +
                     MakeJsonIntField("version", AtoiText(saved)));
  std::unique_ptr<TAPIPacket> local;
  if (!packet) {
    local = MakeRequestPacket(_EVENT_REPORT_FRIENDNOTIFY, 0);
    local->tag = kSyncTag;
    packet = local.get();
  }
  manager_.RunPostTask(*packet, THttpTaskManager::BuildServiceURL("/userinfo/user/getfriend.do", "USERSERVER"), body);
  // The answer holds the details of every friend: the task's own packet
  // hands it over instead of copying it.
  manager_.RaiseEvent(_EVENT_REPORT_FRIENDNOTIFY, 0, 0, local ? std::move(local->result) : packet->result);
}

// Gives the same ids twice, as comma-separated text for a request and in the set for lookups. A
// failed query returns "" and leaves the set as it was.
std::string TSyncManager::ListActiveGroups(BaseDBManager& db, const std::string& query, std::set<std::string>& ids) {
  TQueryResult rows;
  if (!db.Exec(query, &rows)) return "";
  std::string list;
  for (int r = 0; r < rows.RowCount(); ++r) {
    const std::string id = rows.GetString(r, 0);
    list += (list.empty() ? "" : ",") + id;
    ids.insert(id);
  }
  return list;
}

void TSyncManager::PrepareGroupMarks(const TMsgSession& session) {
  if (!session.infoDb || !session.infoDb->IsOpen()) return;
  {
    // Marks are one account's: another account's groups are never asked for.
    std::lock_guard<std::mutex> lock(marksMutex_);
    if (marksAccount_ != session.account) groupMarks_.clear();
    marksAccount_ = session.account;
  }
  // Remembered in a member because the row written just below makes this test false from then on,
  // while the history tasks queued later still have to choose between first and later download.
  firstDownload_ = session.infoDb->GetSaveInfo(TMsgSyncManager::kMarkType, "FIRSTDOWNIM").empty();
  if (firstDownload_) {
    // One transaction for both: each on its own writes and deletes the journal.
    session.infoDb->ExecListBatch(std::vector<TSqlStatement>{
        SaveInfoUpsert(TMsgSyncManager::kMarkType, "FIRSTDOWNIM", "1"), SaveInfoUpsert(3, "logintime", NowText())});
  }
  if (!session.db) return;
  std::set<std::string> listed;
  const std::string ids =
      ListActiveGroups(*session.db,
                       firstDownload_ ? "select groupid from vd_group where groupstate=0 order by modifytime LIMIT " +
                                            std::to_string(kFirstLoginGroups)
                                      : "select groupid from vd_group where groupstate=0",
                       listed);
  if (ids.empty()) return;
  if (firstDownload_) {
    std::lock_guard<std::mutex> lock(marksMutex_);
    groupMarks_.clear();
    // On a first download the server is not asked: each listed group simply gets the mark 1, and
    // FilterGroupMarks leaves these marks alone.
    for (const std::string& group : listed) groupMarks_[group] = 1;
    return;
  }
  std::unique_ptr<TAPIPacket> packet = MakeRequestPacket(0, 0);
  packet->tag = kSyncTag;
  manager_.RunPostTask(*packet, THttpTaskManager::BuildServiceURL("/im/message/group/getmsgid.do", "IMSERVER"),
                       WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                      MakeJsonStringField("groupids", ids)));
  const Plugin json;
  const Json::Value root = json.ParseJson(packet->result);
  // The key is passed as begin and end pointers, 6 being the length of "result"; a missing member
  // gives null.
  const Json::Value* result = root.isObject() ? root.find("result", "result" + 6) : nullptr;
  if (!result || !result->isObject()) return;
  const std::string newest = json.GetJsonString(*result, "groupids");
  if (newest.empty()) return;
  {
    std::lock_guard<std::mutex> lock(marksMutex_);
    // Cleared only once a usable reply is there, so a failed request leaves this account's earlier
    // marks in place.
    groupMarks_.clear();
    std::vector<std::string> items;
    SplitString(newest, ',', items);
    for (const std::string& item : items) {
      const size_t bar = item.find('|');
      if (bar == std::string::npos) continue;
      const std::string group = item.substr(0, bar);
      // An item "123|456" sets the mark of group 123 to 456, provided the group is among those
      // asked for.
      if (listed.count(group)) groupMarks_[group] = Atoi64Text(item.substr(bar + 1));
    }
  }
  // Called after the block has released marksMutex_, which FilterGroupMarks locks itself.
  FilterGroupMarks(session);
}

// Drops the groups with nothing new: with 500 as the last synchronised id, a mark of 500 is erased
// and 501 stays. The event with the remaining count is raised after the lock is released.
void TSyncManager::FilterGroupMarks(const TMsgSession& session) {
  if (firstDownload_) return;
  int left = 0;
  {
    std::lock_guard<std::mutex> lock(marksMutex_);
    for (auto it = groupMarks_.begin(); it != groupMarks_.end();) {
      if (session.infoDb && it->second <= TMsgSyncManager::GetLastSyncId(*session.infoDb, it->first)) {
        it = groupMarks_.erase(it);
      } else {
        ++it;
      }
    }
    left = static_cast<int>(groupMarks_.size());
  }
  manager_.RaiseEvent(_EVENT_GROUPS_COUNTED, left, 0, "");
}

void TSyncManager::QueueLoginHistory(const TMsgSession& session, int flag) {
  const std::string loginTime = session.infoDb ? session.infoDb->GetSaveInfo(3, "logintime") : std::string();
  PostTask(MakeRequestPacket(kTaskHistory, flag, "", loginTime));
  // Runs at once on the calling thread. Called from the login task, it is done before the worker
  // reaches the history task posted above, and the closing task is posted after both.
  SyncMarkedLastHistory(session);
  PostTask(MakeRequestPacket(kTaskHistoryEnd, flag));
}

void TSyncManager::SyncMarkedLastHistory(const TMsgSession& session) {
  std::vector<std::string> ids;
  // GroupMarks returns a copy, so the requests below run without holding marksMutex_.
  for (const auto& entry : GroupMarks()) ids.push_back(std::to_string(Atoi64Text(entry.first)));
  // If a batch held 50, 120 groups would go out as 50, 50 and 20; a stop is noticed between
  // batches.
  for (size_t first = 0; first < ids.size(); first += kLastHistoryBatch) {
    if (Stopping()) return;
    std::string list;
    for (size_t i = first; i < ids.size() && i < first + kLastHistoryBatch; ++i)
      list += (list.empty() ? "" : ",") + ids[i];
    TMsgSyncManager::SyncLastHistory(manager_, session, list, kSyncTag);
  }
}

// Tasks 3 and 7 need no session; the others work in the session as it is
// when they run. A task of another number is freed without effect.
void TSyncManager::RunTask(TAPIPacket& task) {
  switch (task.code) {
    case kTaskGroupList:
      if (groups_) groups_->SyncGroupList();
      if (!onlineOnce_) {
        // Set whether or not the login was forced, so the first-sync event can be raised only
        // after the first group list task of this object.
        onlineOnce_ = true;
        const TSessionStore* store = session_ ? session_().store : nullptr;
        if (store && store->Session().forceLogin) manager_.RaiseEvent(_EVENT_FIRST_GROUPLIST_SYNC, 0, 0, "");
      }
      manager_.RaiseEvent(_EVENT_GROUPLIST_SYNCED, 0, 0, "");
      return;
    case kTaskMyDetail:
      // The first task of a sign-in's synchronisation, whose friend and
      // group lists make thousands of new rows and records on this thread.
      GrowThreadHeap(kSignInHeapRoom);
      if (refreshMyDetail_) refreshMyDetail_();
      return;
    case kTaskHistoryEnd:
      manager_.RaiseEvent(_EVENT_COME_FINISHIMHISTORY, 0, 0, "");
      if (resolveServers_) resolveServers_();
      PostTask(MakeRequestPacket(kTaskTrim, 0));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Changed before the wake below, so the woken loop finds the flag cleared and ends without
        // waiting out its interval.
        timerRunning_ = false;
      }
      timerWake_.Set();
      return;
    default:
      break;
  }
  if (!session_) return;
  const TMsgSession session = session_();
  switch (task.code) {
    case kTaskFriendList:
      SyncFriendList(nullptr);
      break;
    case kTaskHistory: {
      TMsgSyncManager history(manager_, session);
      if (task.param1.empty()) {
        firstDownload_ ? history.SyncUserHistoryFirst(task) : history.SyncUserHistory(task);
      } else {
        firstDownload_ ? history.SyncGroupHistoryFirst(task) : history.SyncGroupHistory(task);
      }
      break;
    }
    case kTaskLogin: {
      TMsgSyncManager history(manager_, session);
      // Has to come before QueueLoginHistory, which reads the marks, and before the history tasks,
      // which read firstDownload_.
      PrepareGroupMarks(session);
      history.SyncReadState();
      QueueLoginHistory(session, task.dialogID);
      history.SyncGroupApprovals(task);
      break;
    }
    case kTaskTrim:
      TMsgSyncManager::TrimGroupMessages(
          session, [this](int64_t ms) { return Pause(ms); },
          [this] { return session_ ? session_().openChat : std::string(); });
      // Taken after the pass, so the interval until the next one does not include the pauses of
      // this one.
      lastTrimMs_ = GetClock().NowMs();
      trimRan_ = true;
      break;
    default:
      break;
  }
}
