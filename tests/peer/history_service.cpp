/*
 * Answers the history requests of one own account from messages seeded in memory and from a
 * numbered series made on demand. Handle counts a request, records its token failure and body,
 * lets the gate hold it, then returns a scripted failure or what Answer builds for the path. Store
 * and Unindex keep id-ordered pointer indexes over messages_; Ids merges an index with the
 * generated ids, and Find turns an id into its message. Seeding and answering share mutex_, and
 * the private helpers rely on their caller holding it, since even const lookups may add to made_.
 */
#include "history_service.h"
#include "peer_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "peer_json.h"

namespace {

// The value of a query parameter of the request target; "" without one.
std::string QueryValue(const TPeerRequest& request, const std::string& key) {
  // The first pair with the key wins and a piece without "=" is skipped. The value comes back as
  // written in the target, with no percent-decoding.
  const size_t mark = request.target.find('?');
  if (mark == std::string::npos) return "";
  std::istringstream query(request.target.substr(mark + 1));
  std::string pair;
  while (std::getline(query, pair, '&')) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
  }
  return "";
}

// Empty or non-numeric text gives 0, so an absent "lastid" reads as 0 and not as -1, which asks
// for the newest page.
int64_t ToId(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Empty text gives no ids, but an empty piece between two commas becomes the id 0.
std::vector<int64_t> SplitIds(const std::string& text) {
  std::vector<int64_t> ids;
  std::istringstream list(text);
  std::string piece;
  while (std::getline(list, piece, ',')) ids.push_back(ToId(piece));
  return ids;
}

// Reads the id as seconds: 90061 is one day, one hour, one minute and one second, so "2026-02-02
// 01:01:01". The day wraps after 28, so times rise with ids only within a block of 2,419,200 ids.
std::string TimeOf(int64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-02-%02d %02d:%02d:%02d", static_cast<int>(1 + id / 86400 % 28),
                static_cast<int>(id / 3600 % 24), static_cast<int>(id / 60 % 60), static_cast<int>(id % 60));
  return text;
}

bool IsGroup(const std::string& account) { return account.find("group.") != std::string::npos; }

// The leading number of an account.
std::string NumberOf(const std::string& account) {
  // Gives "" for an account that does not start with a digit; "42group.x" gives "42".
  size_t end = 0;
  while (end < account.size() && account[end] >= '0' && account[end] <= '9') ++end;
  return account.substr(0, end);
}

}  // namespace

// The handlers keep a pointer to this service, so it must live as long as the peer may still call
// them.
TPeerHistoryService::TPeerHistoryService(TestPeer& peer, std::string own, std::string token)
    : own_(std::move(own)), token_(std::move(token)) {
  for (const char* path : {kUserIds, kGroupIds, kSpecifiedIds, kUserBodies, kGroupBodies, kUserHistory, kGroupHistory,
                           kGroupMsgIds, kReaded, kLastHistory}) {
    // Each handler captures its own copy of the path, which Handle uses as the key for counts,
    // bodies and failures.
    const std::string route = path;
    peer.SetHandler(route, [this, route](const TPeerRequest& request) { return Handle(route, request); });
  }
}

// token_ stays empty here, which makes Handle skip the token check.
TPeerHistoryService::TPeerHistoryService(std::string own) : own_(std::move(own)) {}

// Lets requests still waiting in the gate go on, so that none stays blocked on a service that is
// ending.
TPeerHistoryService::~TPeerHistoryService() { gate_.End(); }

void TPeerHistoryService::Add(TPeerHistoryMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  Store(std::move(message));
}

namespace {

// Compares an element with a bare id, the form std::lower_bound needs to search a pointer index by
// id.
bool ById(const TPeerHistoryMessage* m, int64_t id) { return m->id < id; }

// Messages arrive mostly in ascending order: those go at the end.
void IndexAdd(std::vector<const TPeerHistoryMessage*>& index, const TPeerHistoryMessage* m) {
  if (index.empty() || index.back()->id < m->id) {
    index.push_back(m);
    return;
  }
  // Keeps the index ascending: 5 added to 3, 7 goes before 7. Duplicates are not looked for, so a
  // replaced message must be unindexed first.
  index.insert(std::lower_bound(index.begin(), index.end(), m->id, ById), m);
}

// An id that is not in the index changes nothing, so Unindex can try personal_ for group messages
// too.
void IndexRemove(std::vector<const TPeerHistoryMessage*>& index, int64_t id) {
  auto it = std::lower_bound(index.begin(), index.end(), id, ById);
  if (it != index.end() && (*it)->id == id) index.erase(it);
}

}  // namespace

void TPeerHistoryService::Store(TPeerHistoryMessage message) {
  if (message.curtime.empty()) message.curtime = TimeOf(message.id);
  const int64_t id = message.id;
  auto it = messages_.find(id);
  if (it != messages_.end()) {
    // Must come before the assignment: the old accounts tell which index holds the message, and
    // the new ones may name another conversation.
    Unindex(it->second);
    it->second = std::move(message);
  } else {
    // The end hint makes adding ascending ids cheap; other ids still land in their place. Map
    // nodes do not move, so the pointers in the indexes stay valid as messages are added.
    it = messages_.emplace_hint(messages_.end(), id, std::move(message));
  }
  const std::string& of = ConversationOf(it->second);
  // A message of no own conversation stays in messages_ without an index entry, so Ids does not
  // list it.
  if (of.empty()) return;
  IndexAdd(byConversation_[of], &it->second);
  if (!IsGroup(of)) IndexAdd(personal_, &it->second);
}

// Call this while the message still has the accounts it was indexed under. It may leave an empty
// index behind in byConversation_, which readers must allow for.
void TPeerHistoryService::Unindex(const TPeerHistoryMessage& message) {
  const std::string& of = ConversationOf(message);
  if (of.empty()) return;
  auto conversation = byConversation_.find(of);
  if (conversation != byConversation_.end()) IndexRemove(conversation->second, message.id);
  IndexRemove(personal_, message.id);
}

void TPeerHistoryService::SetGenerated(TPeerGeneratedHistory generated) {
  std::lock_guard<std::mutex> lock(mutex_);
  generated_ = std::move(generated);
  // Messages made by the previous generator would otherwise still be served for the same ids.
  made_.clear();
}

void TPeerHistoryService::Remove(int64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.erase(id);
  // Dropping the made copy is not enough, because Find would make it again; the id is remembered
  // as removed. With firstId 1000 and count 50 this covers 1000 to 1049.
  if (id >= generated_.firstId && id - generated_.firstId < generated_.count) removedGenerated_.insert(id);
  auto it = messages_.find(id);
  if (it == messages_.end()) return;
  // The indexes point into messages_, so the entry must leave them before the node is erased.
  Unindex(it->second);
  messages_.erase(it);
}

void TPeerHistoryService::SetReadPosition(const std::string& conversation, int64_t position) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later call replaces the position, even with a lower one, and the conversation need not have
  // messages.
  readPositions_[conversation] = position;
}

void TPeerHistoryService::SetSpecifiedOlder(bool older) {
  std::lock_guard<std::mutex> lock(mutex_);
  specifiedOlder_ = older;
}

void TPeerHistoryService::SetUserPageSize(int messages) {
  std::lock_guard<std::mutex> lock(mutex_);
  userPageSize_ = messages;
}

void TPeerHistoryService::FailRequest(const std::string& path, int n, TPeerReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second call for the same path and number replaces the first reply.
  failures_[{path, n}] = std::move(reply);
}

void TPeerHistoryService::HoldRequest(const std::string& path, int n) { gate_.Hold(path, n); }

// Waits without taking mutex_: Handle needs that mutex to count a request, so holding it here
// would keep the awaited request from arriving.
bool TPeerHistoryService::WaitHeld(const std::string& path, std::chrono::milliseconds timeout) {
  return gate_.WaitHeld(path, timeout);
}

bool TPeerHistoryService::WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout) {
  return gate_.WaitAnsweredOrHeld(path, answers, timeout);
}

void TPeerHistoryService::ReleaseHeld(const std::string& path) { gate_.Release(path); }

void TPeerHistoryService::RepeatUserPage(bool repeat) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeatUserPage_ = repeat;
}

int TPeerHistoryService::RequestCount(const std::string& path) const { return gate_.RequestCount(path); }

int TPeerHistoryService::Answered(const std::string& path) const { return gate_.AnsweredCount(path); }

std::vector<Json::Value> TPeerHistoryService::Bodies(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = bodies_.find(path);
  return it == bodies_.end() ? std::vector<Json::Value>() : it->second;
}

// Takes no lock itself, because Bodies locks mutex_ and returns a copy; locking a std::mutex twice
// in one thread is not allowed.
std::vector<std::vector<int64_t>> TPeerHistoryService::BodyIdLists(const std::string& path) const {
  std::vector<std::vector<int64_t>> lists;
  for (const Json::Value& body : Bodies(path)) lists.push_back(SplitIds(body["msgids"].asString()));
  return lists;
}

std::vector<std::string> TPeerHistoryService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checkFailures_;
}

std::string TPeerHistoryService::EscapeContent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and miss
    // the 0xF0 test.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      out += "%25";
    } else if (c >= 0xF0) {
      // Fewer than three bytes follow the lead byte, so the text ends here and nothing is read
      // past its end.
      if (i + 3 >= text.size()) break;  // a sequence cut short is dropped
      for (size_t k = 0; k < 4; ++k) {
        // Room for "%", two digits and the closing zero. The bytes F0 9F 98 80 become
        // "%f0%9f%98%80".
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(text[i + k]));
        out += hex;
      }
      // Skips three bytes; the loop's own step passes the fourth.
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

Json::Value TPeerHistoryService::MessageJson(const TPeerHistoryMessage& m) {
  Json::Value value;
  value["id"] = static_cast<Json::Int64>(m.id);
  value["fromuser"] = m.fromuser;
  value["fromgroup"] = m.fromgroup;
  value["fromversion"] = m.fromversion;
  value["fromdev"] = m.fromdev;
  value["touser"] = m.touser;
  value["msgtype"] = m.msgtype;
  value["content"] = EscapeContent(m.content);
  value["remark"] = m.remark;
  // Stored messages already have a time; this serves callers that pass in a message of their own.
  value["curtime"] = m.curtime.empty() ? TimeOf(m.id) : m.curtime;
  value["serialid"] = static_cast<Json::Int64>(m.serialid);
  return value;
}

// The group test comes first, since a group message sent by the own account would otherwise be
// judged by its sender. The result refers into the message itself, or to a static empty string, so
// it must not outlive the message.
const std::string& TPeerHistoryService::ConversationOf(const TPeerHistoryMessage& m) const {
  static const std::string kNone;
  if (IsGroup(m.touser)) return m.touser;
  if (m.fromuser == own_) return m.touser;
  if (m.touser == own_) return m.fromuser;
  return kNone;  // not the own account's
}

std::vector<int64_t> TPeerHistoryService::Ids(const std::string& conversation) const {
  const TIndex* index = &personal_;
  if (!conversation.empty()) {
    auto it = byConversation_.find(conversation);
    // A conversation with no stored messages may still have generated ones, so the null index does
    // not end the search.
    index = it == byConversation_.end() ? nullptr : &it->second;
  }
  std::vector<int64_t> stored;
  if (index)
    for (const TPeerHistoryMessage* m : *index) stored.push_back(m->id);
  const size_t slots = generated_.conversations.size();
  if (slots == 0) return stored;
  // The generated slots of the conversation, and their ids in order.
  std::vector<char> wanted(slots, 0);
  bool any = false;
  for (size_t slot = 0; slot < slots; ++slot) {
    const std::string& of = generated_.conversations[slot];
    // An empty conversation selects the slots of one-to-one accounts; otherwise a slot must name
    // the account exactly.
    wanted[slot] = conversation.empty() ? !IsGroup(of) : of == conversation;
    any |= wanted[slot] != 0;
  }
  if (!any) return stored;
  std::vector<int64_t> made;
  auto add = [&](int k) {
    const int64_t id = generated_.firstId + k;
    // A stored message takes the place of a generated one with its id, so the id appears once in
    // the merged list.
    if (!removedGenerated_.count(id) && !messages_.count(id)) made.push_back(id);
  };
  if (conversation.empty()) {
    for (int k = 0; k < generated_.count; ++k)
      if (wanted[static_cast<size_t>(k) % slots]) add(k);
  } else {
    // Steps through one conversation without visiting the others: with 3 slots and count 8, slot 1
    // gives k = 1, 4, 7. The sort is needed because an account may fill several slots.
    for (size_t slot = 0; slot < slots; ++slot)
      if (wanted[slot])
        for (int k = static_cast<int>(slot); k < generated_.count; k += static_cast<int>(slots)) add(k);
    std::sort(made.begin(), made.end());
  }
  std::vector<int64_t> ids;
  ids.reserve(stored.size() + made.size());
  // Both lists are ascending and share no id, which gives the strict order that paging relies on.
  std::merge(stored.begin(), stored.end(), made.begin(), made.end(), std::back_inserter(ids));
  return ids;
}

// Makes every generated message of the conversation that is not made yet; use Ids where the ids
// alone will do.
std::vector<const TPeerHistoryMessage*> TPeerHistoryService::Conversation(const std::string& conversation) const {
  std::vector<const TPeerHistoryMessage*> out;
  for (int64_t id : Ids(conversation)) out.push_back(Find(id));
  return out;
}

const TPeerHistoryMessage* TPeerHistoryService::Find(int64_t id) const {
  auto stored = messages_.find(id);
  if (stored != messages_.end()) return &stored->second;
  const int64_t k = id - generated_.firstId;
  // Null for an id outside the generated range or a removed one; callers that step over ids
  // themselves must check for it.
  if (k < 0 || k >= generated_.count || removedGenerated_.count(id)) return nullptr;
  auto made = made_.find(id);
  if (made == made_.end()) {
    // The generator must set the id to firstId + k itself: the copy is kept under the id asked
    // for, but replies print the message's own id.
    TPeerHistoryMessage m = generated_.message(static_cast<int>(k));
    if (m.curtime.empty()) m.curtime = TimeOf(m.id);
    made = made_.emplace(id, std::move(m)).first;
  }
  // The pointer stays valid while other messages are made, until Remove drops this one or
  // SetGenerated clears made_.
  return &made->second;
}

TPeerReply TPeerHistoryService::Handle(const std::string& path, const TPeerRequest& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  const int n = gate_.Count(path);
  const std::string token = PeerHeader(request, "VD-IM-TOKEN");
  // A wrong token is recorded for Failures, but the request is still answered as usual.
  if (token_ && token != *token_)
    PeerKeepRecord(checkFailures_, path + ": token \"" + token + "\" (request " + std::to_string(n) + ")\n" + request.rawHeader);
  // Recorded before the hold, so a test can read the body of a request that is still waiting.
  if (request.method == "POST") bodies_[path].push_back(ParsePeerJson(request.body));
  // A held request must not keep the mutex, or tests could not seed messages and other requests
  // could not be handled meanwhile.
  lock.unlock();
  gate_.WaitIfHeld(path, n);
  lock.lock();
  TPeerReply reply;
  // Looked up after the hold, so a failure or message added while the request waits still shapes
  // its reply.
  auto failure = failures_.find({path, n});
  if (failure != failures_.end()) {
    reply = failure->second;
  } else {
    reply = Answer(path, request);
    // A body of exactly 204,800 bytes is recorded too. The reply is sent all the same, and
    // scripted failures are not measured.
    if (reply.body.size() >= kClientBuffer) PeerKeepRecord(checkFailures_, path + ": reply over the client's buffer");
  }
  gate_.Answered(path);
  return reply;
}

TPeerReply TPeerHistoryService::Answer(const std::string& path, const TPeerRequest& request) {
  if (path == kGroupMsgIds) return NewestIds(ParsePeerJson(request.body));
  if (path == kReaded) return ReadPositions(ParsePeerJson(request.body));
  if (path == kLastHistory) return LastHistory(ParsePeerJson(request.body));
  if (path == kUserIds || path == kGroupIds) {
    // Without "touser" this is "", which Ids takes as all one-to-one conversations.
    const std::string conversation = QueryValue(request, "touser");
    const int64_t lastid = ToId(QueryValue(request, "lastid"));
    // Negative sizes become 0 before the cast, which would turn them into huge ones. A missing
    // size gives an empty page.
    const size_t pagesize = static_cast<size_t>(std::max<int64_t>(0, ToId(QueryValue(request, "pagesize"))));
    std::vector<const TPeerHistoryMessage*> below;
    for (int64_t id : Ids(conversation))
      if (lastid == -1 || id < lastid) below.push_back(Find(id));
    // Cuts from the old end: ids 1 to 5 with lastid 5 and pagesize 2 leave 1, 2, 3, 4 and then 3,
    // 4.
    if (below.size() > pagesize) below.erase(below.begin(), below.end() - static_cast<std::ptrdiff_t>(pagesize));
    return IdReply(below, conversation);
  }
  if (path == kSpecifiedIds) {
    const Json::Value body = ParsePeerJson(request.body);
    // An empty sender matches all members of the group.
    const std::string sender = body["useraccount"].asString();
    const int64_t lastid = body["lastid"].asInt64();
    const size_t pagesize = static_cast<size_t>(std::max<Json::Int64>(0, body["pagesize"].asInt64()));
    std::vector<const TPeerHistoryMessage*> page;
    if (specifiedOlder_) {
      // The member's newest ids below lastid (-1: below none), ascending.
      for (const TPeerHistoryMessage* m : Conversation(body["groupaccount"].asString()))
        if ((lastid == -1 || m->id < lastid) && (sender.empty() || m->fromuser == sender)) page.push_back(m);
      if (page.size() > pagesize) page.erase(page.begin(), page.end() - static_cast<std::ptrdiff_t>(pagesize));
      return IdReply(page, body["groupaccount"].asString());
    }
    // Pages forward: ids 1 to 5 with lastid 2 and pagesize 2 give 3, 4. A missing lastid is 0, so
    // the page starts at the first positive id.
    for (const TPeerHistoryMessage* m : Conversation(body["groupaccount"].asString()))
      if (m->id > lastid && (sender.empty() || m->fromuser == sender) && page.size() < pagesize) page.push_back(m);
    return IdReply(page, body["groupaccount"].asString());
  }
  if (path == kUserBodies || path == kGroupBodies) {
    const Json::Value body = ParsePeerJson(request.body);
    const std::vector<int64_t> ids = SplitIds(body["msgids"].asString());
    std::vector<const TPeerHistoryMessage*> page;
    // The reply follows id order, not the order asked. Ids outside the conversation are left out
    // without an error, and an id asked twice is sent once.
    for (const TPeerHistoryMessage* m : Conversation(body["touser"].asString()))
      if (std::find(ids.begin(), ids.end(), m->id) != ids.end()) page.push_back(m);
    return HistoryReply(page, 1);
  }
  if (path == kGroupHistory) {
    std::vector<const TPeerHistoryMessage*> page = Conversation(QueryValue(request, "touser"));
    const size_t pagesize = static_cast<size_t>(std::max<int64_t>(0, ToId(QueryValue(request, "pagesize"))));
    if (page.size() > pagesize) page.erase(page.begin(), page.end() - static_cast<std::ptrdiff_t>(pagesize));
    return HistoryReply(page, 1);
  }
  // The one-to-one download: -1 the newest page, else the page after lastid.
  const int64_t lastid = ToId(QueryValue(request, "lastid"));
  std::vector<const TPeerHistoryMessage*> page;
  int finish = 1;
  if (repeatUserPage_ && !firstUserPage_.empty()) {
    for (int64_t id : firstUserPage_) page.push_back(Find(id));
    return HistoryReply(page, 0);
  }
  // Ids first: only the messages of the page are made.
  const std::vector<int64_t> all = Ids("");
  const size_t size = static_cast<size_t>(std::max(userPageSize_, 0));
  // The newest page keeps finish at 1 even when older messages exist, as nothing newer is left to
  // fetch.
  if (lastid == -1) {
    for (auto it = all.size() > size ? all.end() - static_cast<std::ptrdiff_t>(size) : all.begin(); it != all.end(); ++it)
      page.push_back(Find(*it));
  } else {
    for (int64_t id : all) {
      if (id <= lastid) continue;
      // The page is full and one more id is waiting, so finish becomes 0. Ids 1 to 5 with lastid 1
      // and size 2 give 2, 3 and stop at 4; a page that ends exactly at the last id keeps 1.
      if (page.size() == size) {
        finish = 0;
        break;
      }
      page.push_back(Find(id));
    }
  }
  // Remembered whether or not repeating is on, so RepeatUserPage can be switched on later. An
  // empty page is not remembered, and the next one gets its chance.
  if (firstUserPage_.empty())
    for (const TPeerHistoryMessage* m : page) firstUserPage_.push_back(m->id);
  return HistoryReply(page, repeatUserPage_ ? 0 : finish);
}

TPeerReply TPeerHistoryService::IdReply(const std::vector<const TPeerHistoryMessage*>& page,
                                        const std::string& conversation) {
  std::string ids;
  for (const TPeerHistoryMessage* m : page) ids += (ids.empty() ? "" : ",") + std::to_string(m->id);
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  auto position = readPositions_.find(conversation);
  // A conversation without a read position reports 0.
  value["result"]["maxreaded"] = static_cast<Json::Int64>(position == readPositions_.end() ? 0 : position->second);
  value["result"]["msgids"] = ids;
  return PeerJsonReply(value);
}

TPeerReply TPeerHistoryService::HistoryReply(const std::vector<const TPeerHistoryMessage*>& page, int finish) {
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
  Json::Value array(Json::arrayValue);
  int64_t maxid = 0;
  std::string readid;
  std::set<std::string> listed;
  for (const TPeerHistoryMessage* m : page) {
    array.append(MessageJson(*m));
    maxid = std::max(maxid, m->id);
    const std::string conversation = ConversationOf(*m);
    auto position = readPositions_.find(conversation);
    // The set lets a conversation add its position once, however many of its messages are on the
    // page. Positions 17 and 9 for the numbers 42 and 43 give "42|17,43|9".
    if (position != readPositions_.end() && listed.insert(conversation).second)
      readid += (readid.empty() ? "" : ",") + NumberOf(conversation) + "|" + std::to_string(position->second);
  }
  result["maxid"] = static_cast<Json::Int64>(maxid);
  result["count"] = static_cast<int>(page.size());
  result["finish"] = finish;
  result["readid"] = readid;
  result["array"] = array;
  return PeerJsonReply(value);
}

std::map<std::string, const TPeerHistoryMessage*> TPeerHistoryService::NewestOfGroups() const {
  std::map<std::string, const TPeerHistoryMessage*> newest;
  // The indexes ascend by id, so the last entry is the newest; one emptied by removals is passed
  // over.
  for (const auto& [conversation, index] : byConversation_)
    if (IsGroup(conversation) && !index.empty()) newest[conversation] = index.back();
  // A generated group's newest message: its last slot not removed, when
  // newer than the stored one.
  const int slots = static_cast<int>(generated_.conversations.size());
  for (int slot = 0; slot < slots && slot < generated_.count; ++slot) {
    const std::string& group = generated_.conversations[static_cast<size_t>(slot)];
    if (!IsGroup(group)) continue;
    // Starts at the slot's last message and steps back past removed ones. With count 8 and 3
    // slots, slot 1 starts at 1 + 6 / 3 * 3 = 7, then tries 4 and 1.
    for (int k = slot + (generated_.count - 1 - slot) / slots * slots; k >= 0; k -= slots) {
      const TPeerHistoryMessage* m = Find(generated_.firstId + k);
      if (!m) continue;
      // The lookup creates a null entry for a new group, filled at once below. It comes after the
      // null check so that a group with no message left gets no entry. A group in several slots
      // keeps its highest id.
      const TPeerHistoryMessage*& known = newest[group];
      if (!known || known->id < m->id) known = m;
      break;
    }
  }
  return newest;
}

namespace {

// The pieces of a ","-separated member of a request body.
std::set<std::string> ListOf(const Json::Value& body, const char* member) {
  std::set<std::string> pieces;
  // JsonCpp does not allow a lookup by name on a value such as an array or a number, so a body
  // that is not an object counts as an empty list.
  std::istringstream list(body.isObject() ? body[member].asString() : std::string());
  std::string piece;
  while (std::getline(list, piece, ',')) pieces.insert(piece);
  return pieces;
}

std::string Pair(const std::string& key, int64_t value) { return key + "|" + std::to_string(value); }

void Append(std::string& list, const std::string& item) { list += (list.empty() ? "" : ",") + item; }

}  // namespace

TPeerReply TPeerHistoryService::NewestIds(const Json::Value& body) const {
  const std::set<std::string> asked = ListOf(body, "groupids");
  std::string ids;
  // Matches whole group accounts, unlike the two answers below, which match leading numbers. Pairs
  // come in account order, not in the order asked.
  for (const auto& [group, message] : NewestOfGroups())
    if (asked.count(group)) Append(ids, Pair(group, message->id));
  Json::Value result;
  result["groupids"] = ids;
  return PeerResultReply(result);
}

TPeerReply TPeerHistoryService::ReadPositions(const Json::Value& body) const {
  Json::Value result;
  // Both members are present in the reply, with "" where nothing matched.
  for (const char* member : {"groupids", "userids"}) {
    const std::set<std::string> asked = ListOf(body, member);
    std::string pairs;
    // A group and a user may have the same number, so the kind of account must match the member as
    // well.
    for (const auto& [conversation, position] : readPositions_)
      if (asked.count(NumberOf(conversation)) && IsGroup(conversation) == (std::string(member) == "groupids"))
        Append(pairs, Pair(NumberOf(conversation), position));
    result[member] = pairs;
  }
  return PeerResultReply(result);
}

TPeerReply TPeerHistoryService::LastHistory(const Json::Value& body) const {
  const std::set<std::string> asked = ListOf(body, "groupids");
  std::string readid;
  Json::Value array(Json::arrayValue);
  for (const auto& [group, message] : NewestOfGroups()) {
    // Groups without messages are not in the map, so they add neither a pair nor a message.
    if (!asked.count(NumberOf(group))) continue;
    auto position = readPositions_.find(group);
    // Added together with the message, so the pairs and the array have the same groups in the same
    // order.
    Append(readid, Pair(NumberOf(group), position == readPositions_.end() ? 0 : position->second));
    array.append(MessageJson(*message));
  }
  Json::Value result;
  result["readid"] = readid;
  result["array"] = array;
  return PeerResultReply(result);
}
