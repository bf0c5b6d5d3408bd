/*
 * Relays messages between signed-in accounts and answers their HTTP requests about messages,
 * history, friends, pins and blocks. The constructor binds each path to a handler, which takes the
 * account from the request's sign-in, works on the maps under mutex_, and writes changes to the
 * store if there is one. Accounts have to be added before Load and the Seed calls, which fill only
 * what is already there. A sent message goes to the store, to the addressees' histories and out as
 * pushes under one lock. Delayed work, such as echo replies, runs on a separate timer thread with
 * its own mutex.
 */
#include "relay_service.h"

#include <algorithm>
#include <ctime>

#include "friend_service.h"
#include "group_service.h"
#include "im_server.h"
#include "message_service.h"
#include "peer_json.h"
#include "sign_ins.h"
#include "user_service.h"

namespace {

bool IsGroup(const std::string& account) { return account.find("@group.") != std::string::npos; }


// Returns the digit's value, 0 to 15 in either letter case, or -1 for any other character, which
// lets UnescapeContent recognise an escape before decoding it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A sent content back to the text the sender wrote: the client escapes "%"
// and every four-byte character as "%XX" sequences.
std::string UnescapeContent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be hexadecimal, otherwise the "%" is kept as it stands. In
    // "%41%", the first three characters give 4 * 16 + 1 = 65, "A"; the last "%" has no room for
    // two digits and is copied.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      // Skips the two digits; the loop's own step passes the "%". Decoded output is not scanned
      // again, so "%2541" becomes "%41" and not "A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A one-to-one conversation is the same from either side.
std::string ConversationKey(const std::string& from, const std::string& to) {
  // The smaller name goes first, so bob to amy and amy to bob both give "amy|bob" and share one
  // serial counter. A group's key is its own address, whoever sends.
  return IsGroup(to) ? to : std::min(from, to) + "|" + std::max(from, to);
}

// Splits at commas and drops empty items: "a,,b" gives "a" and "b", and an empty text gives an
// empty list rather than one empty name.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    // With no further comma, find returns npos and min cuts it to the text's length. The next
    // start is then one past the length, which ends the loop.
    const size_t end = std::min(text.find(',', start), text.size());
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// The chat push that relays a stored message.
PeerChatPush ChatPushOf(const TPeerHistoryMessage& m) {
  PeerChatPush push;
  push.from = m.fromuser;
  push.to = m.touser;
  push.id = std::to_string(m.id);
  push.fromgroup = m.fromgroup;
  push.fromdev = std::to_string(m.fromdev);
  push.fromversion = std::to_string(m.fromversion);
  push.msgtype = m.msgtype;
  // Histories and the store hold the plain text that UnescapeContent made; it is escaped again
  // only here, for the push.
  push.content = TPeerHistoryService::EscapeContent(m.content);
  push.remark = m.remark;
  push.curtime = m.curtime;
  push.serialid = std::to_string(m.serialid);
  return push;
}

// The counterpart of SplitList: {"a", "b"} gives "a,b", the form in which the store holds pins and
// the replies carry account lists.
std::string JoinAccounts(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

}  // namespace

TPeerRelayService::TPeerRelayService(TestPeer& peer, TestImServer& im, TPeerUserService& users,
                                     const TPeerSignIns& signIns, TPeerRelayStore* store)
    : peer_(peer), im_(im), users_(users), signIns_(signIns), store_(store) {
  for (const char* path : {TPeerMessageService::kUserSend, TPeerMessageService::kGroupSend})
    peer_.SetHandler(path, [this](const TPeerRequest& request) { return SendPath(request); });
  for (const char* path : {TPeerMessageService::kUserPrompt, TPeerMessageService::kGroupPrompt})
    peer_.SetHandler(path, [this](const TPeerRequest& request) { return Prompt(request); });
  peer_.SetHandler(TPeerMessageService::kReaded, [this](const TPeerRequest& request) { return Readed(request); });
  peer_.SetHandler(TPeerMessageService::kDeleteMsg, [this](const TPeerRequest& request) { return DeleteMsg(request); });
  for (const char* path :
       {TPeerHistoryService::kUserIds, TPeerHistoryService::kGroupIds, TPeerHistoryService::kSpecifiedIds,
        TPeerHistoryService::kUserBodies, TPeerHistoryService::kGroupBodies, TPeerHistoryService::kUserHistory,
        TPeerHistoryService::kGroupHistory, TPeerHistoryService::kGroupMsgIds, TPeerHistoryService::kReaded,
        TPeerHistoryService::kLastHistory}) {
    // Several paths share the History handler, so each lambda owns a copy of its route and passes
    // it on for Handle to tell them apart.
    const std::string route = path;
    peer_.SetHandler(route, [this, route](const TPeerRequest& request) { return History(route, request); });
  }
  // The people paths: each answers for the account of the request.
  using PeoplePath = TPeerReply (TPeerRelayService::*)(const std::string&, const Json::Value&);
  // Pairs each path with the method that serves it. The shared lambda below does the sign-in check
  // and the parsing, so these methods can rely on a non-empty account.
  const std::pair<const char*, PeoplePath> people[] = {
      {TPeerUserService::kSetBlackPath, &TPeerRelayService::SetBlack},
      {TPeerUserService::kSetRemarkPath, &TPeerRelayService::SetRemark},
      {TPeerUserService::kSetTopPath, &TPeerRelayService::SetTop},
      {TPeerFriendService::kAddPath, &TPeerRelayService::FriendAdd},
      {TPeerFriendService::kAcceptPath, &TPeerRelayService::FriendAccept},
      {TPeerFriendService::kDeletePath, &TPeerRelayService::FriendDelete},
      {TPeerFriendService::kListPath, &TPeerRelayService::FriendRequests}};
  for (const auto& [path, method] : people) {
    // The init-capture copies the method pointer out of the structured binding, which not every
    // C++ standard lets a lambda capture by its plain name.
    peer_.SetHandler(path, [this, method = method](const TPeerRequest& request) {
      const std::string account = signIns_.AccountOf(request);
      if (account.empty()) return PeerCodeReply(0, "not signed in");
      return (this->*method)(account, ParsePeerJson(request.body));
    });
  }
  peer_.SetHandler(TPeerUserService::kFriendListPath, [this](const TPeerRequest& request) {
    const std::string account = signIns_.AccountOf(request);
    return account.empty() ? PeerCodeReply(0, "not signed in") : FriendList(account);
  });
  peer_.SetHandler(TPeerUserService::kCheckAccountPath, [this](const TPeerRequest& request) {
    const std::string account = signIns_.AccountOf(request);
    return account.empty() ? PeerCodeReply(0, "not signed in") : FriendVersions(account);
  });
  peer_.SetHandler(TPeerFriendService::kHasNewPath, [this](const TPeerRequest& request) {
    const std::string account = signIns_.AccountOf(request);
    return account.empty() ? PeerCodeReply(0, "not signed in") : FriendHasNew(account);
  });
  users_.SetOnProfileChanged([this](const std::string& account) { OnProfileChanged(account); });
  // Started last, once the handlers and the profile callback are in place; the destructor joins
  // it.
  timerThread_ = std::thread([this] { RunTimers(); });
}

TPeerRelayService::~TPeerRelayService() {
  // The callback holds this, so it is taken back before anything is torn down.
  users_.SetOnProfileChanged(nullptr);
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    // Set under timerMutex_, so the timer thread cannot check the flag, miss the change and then
    // sleep through the notification.
    ending_ = true;
  }
  timerChanged_.notify_all();
  // Waits for work that is already running; timers that are not yet due are dropped. timerMutex_
  // must be free here, since the thread needs it to leave its loop.
  timerThread_.join();
}

void TPeerRelayService::AddAccount(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  Account& entry = accounts_[account];
  // Adding an account a second time replaces its history with an empty one, so accounts are added
  // before Load and SeedHistory fill them.
  entry.history = std::make_unique<TPeerHistoryService>(account);
  entry.history->SetSpecifiedOlder(true);  // a member's history pages back, as the history browser reads it
}

bool TPeerRelayService::HasAccount(const std::string& account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_.count(account) > 0;
}

// Rebuilds the state in memory from the store; without a store it does nothing. Messages, marks
// and deletions of accounts that were not added beforehand find no history to go into and are
// passed over.
void TPeerRelayService::Load() {
  if (!store_) return;
  const std::vector<TPeerHistoryMessage> messages = store_->Messages();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const TPeerHistoryMessage& m : messages) {
    // New ids must lie above every stored one: stored ids 7 and 12 make the next id at least 13.
    // Taking the maximum also makes the order of the messages irrelevant.
    nextId_ = std::max(nextId_, m.id + 1);
    int64_t& serial = serials_[ConversationKey(m.fromuser, m.touser)];
    // Each conversation continues from its highest stored serial id; Send gives the next message
    // that number plus one.
    serial = std::max(serial, m.serialid);
    // The group's members at the time were given the message: a group
    // message is in the history of every account that is a member now.
    const std::optional<TPeerGroup> group =
        IsGroup(m.touser) ? users_.Groups().Group(m.touser) : std::optional<TPeerGroup>();
    for (auto& [account, entry] : accounts_) {
      // A one-to-one message belongs to both its sides. If the group is not found, its message
      // enters no history, though its id and serial id have been counted above.
      const bool mine = IsGroup(m.touser) ? group && group->members.count(account) > 0
                                          : m.fromuser == account || m.touser == account;
      if (mine) entry.history->Add(m);
    }
  }
  for (const TPeerRelayMark& mark : store_->ReadMarks()) {
    auto it = accounts_.find(mark.account);
    if (it != accounts_.end()) it->second.history->SetReadPosition(mark.conversation, mark.value);
  }
  // Deletions come after the messages, because a message has to be in the history before it can be
  // removed. Each one touches only the history of the account that deleted it.
  for (const TPeerRelayMark& deletion : store_->Deletions()) {
    auto it = accounts_.find(deletion.account);
    if (it != accounts_.end()) it->second.history->Remove(deletion.value);
  }
  for (const TPeerRelayTie& tie : store_->Ties()) ties_[{tie.owner, tie.other}] = tie;
  requests_ = store_->Requests();
  // Stored pins and ties are assigned, while the Seed methods use emplace, so the stored ones win
  // whichever of the two runs first.
  for (const auto& [account, list] : store_->Pins()) pins_[account] = SplitList(list);
  friendVersion_ += static_cast<int64_t>(ties_.size());
}

void TPeerRelayService::SeedPins(const std::vector<std::string>& pins) {
  std::lock_guard<std::mutex> lock(mutex_);
  // emplace leaves an account that already has a list alone, even an empty one, so seeding does
  // not bring back pins that were taken off. Only accounts added before are reached.
  for (const auto& [account, entry] : accounts_) pins_.emplace(account, pins);
}

void TPeerRelayService::MakeFriends(const std::string& a, const std::string& b) {
  std::lock_guard<std::mutex> lock(mutex_);
  TPeerRelayStore::Transaction transaction(store_);
  SetFriends(a, b, true);
}

// Sets both directions of the friendship, since each side has a tie of its own. The caller holds
// mutex_ and opens the transaction that covers the two writes.
void TPeerRelayService::SetFriends(const std::string& a, const std::string& b, bool friends) {
  for (const auto& [owner, other] : {std::make_pair(a, b), std::make_pair(b, a)}) {
    TPeerRelayTie& tie = Tie(owner, other);
    // Only a friendship that really ends is noted, for FriendList to report as deleted. Becoming
    // friends again withdraws the note, so the same account is not listed as both friend and
    // deleted.
    if (tie.isFriend && !friends) unfriended_.insert({owner, other});
    if (friends) unfriended_.erase({owner, other});
    tie.isFriend = friends;
    SaveTie(tie);
  }
}

void TPeerRelayService::SeedFriends(const std::string& account, const std::vector<std::string>& friends) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& other : friends) {
    for (const auto& [owner, peer] : {std::make_pair(account, other), std::make_pair(other, account)})
      ties_.emplace(std::make_pair(owner, peer), TPeerRelayTie{owner, peer, true, false, ""});
  }
  ++friendVersion_;
}

void TPeerRelayService::SeedHistory(const std::string& account, TPeerGeneratedHistory generated,
                                    const std::map<std::string, int64_t>& readPositions) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Moves the next id past the generated range: a first id of 1000 with 50 messages makes it at
  // least 1050.
  nextId_ = std::max(nextId_, generated.firstId + generated.count);
  // The last message of each conversation carries its highest serial id.
  const int slots = static_cast<int>(generated.conversations.size());
  // Looks only at the tail, one message for each conversation: 100 messages in 3 conversations
  // means k from 97 to 99. The max covers a history with fewer messages than conversations.
  for (int k = std::max(0, generated.count - slots); k < generated.count; ++k) {
    const TPeerHistoryMessage m = generated.message(k);
    int64_t& serial = serials_[ConversationKey(m.fromuser, m.touser)];
    serial = std::max(serial, m.serialid);
  }
  // The account must have been added, as at() throws for an unknown one. The generated history is
  // moved away on the next line, so everything read from it comes before.
  TPeerHistoryService& history = *accounts_.at(account).history;
  history.SetGenerated(std::move(generated));
  for (const auto& [conversation, position] : readPositions) history.SetReadPosition(conversation, position);
}

void TPeerRelayService::SetEchoAccount(const std::string& account, int delayMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting an account again replaces its delay. The account must also have been added with
  // AddAccount, or messages to it are refused before any echo is planned.
  echoes_[account] = delayMs;
}

size_t TPeerRelayService::Relayed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return relayed_;
}

std::vector<std::string> TPeerRelayService::Failures() const {
  std::vector<std::string> all;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [account, entry] : accounts_)
    for (const std::string& failure : entry.history->Failures()) all.push_back(account + ": " + failure);
  return all;
}

// Returns the refusal, or nullopt when the message may go. The caller holds mutex_. For a group
// that may be written to, members receives all its members, the sender among them; for a single
// account it stays untouched and the caller fills in the addressees.
std::optional<TPeerRelayService::TSent> TPeerRelayService::SendRefusal(const std::string& from, const std::string& to,
                                                                       std::vector<std::string>* members) const {
  if (IsGroup(to)) {
    const std::optional<TPeerGroup> group = users_.Groups().Group(to);
    if (!group || group->gone || group->members.count(from) == 0)
      return TSent{kNotMember, "You are not a member of this group", {}};
    // The mutes hold the members below the managers: a barred member never
    // speaks, and none while the group is muted; the owner and the admins
    // always do.
    const bool member = group->members.at(from) > 2;
    if (member && group->banned.count(from)) return TSent{kNotMember, "You have been banned", {}};
    if (member && group->banall) return TSent{kNotMember, "This group has banned speech", {}};
    for (const auto& member : group->members) members->push_back(member.first);
    return std::nullopt;
  }
  if (accounts_.count(to) == 0) return TSent{kUnknownAccount, "Unknown account", {}};
  // The addressee's block counts, not the sender's: someone who blocked another can still write to
  // them. Blocks are not consulted for groups.
  if (Blocks(to, from)) return TSent{kBlocked, "The message was refused", {}};
  return std::nullopt;
}

// Checks, numbers, stores and delivers one message. A refusal comes back in the code and msg of
// the result, with 1 meaning sent. It takes mutex_ itself, so it must not be called with that lock
// held.
TPeerRelayService::TSent TPeerRelayService::Send(const std::string& from, const std::string& to,
                                                 const std::string& msgtype, const std::string& content,
                                                 const std::string& remark, int fromdev, int fromversion) {
  TSent sent;
  std::vector<std::string> addressees;
  std::map<std::string, int> echoes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::optional<TSent> refused = SendRefusal(from, to, &addressees)) return *refused;
    if (!IsGroup(to)) addressees = {from, to};
    TPeerHistoryMessage& m = sent.message;
    // The ids are only tried out here, because they are part of the push whose size is checked
    // below. The counters move once the message fits, so a refused message uses up no number.
    m.id = nextId_;
    m.fromuser = from;
    m.fromgroup = IsGroup(to) ? to : "";
    m.touser = to;
    m.msgtype = msgtype;
    m.content = content;
    m.remark = remark;
    m.curtime = PeerLocalTimeNow();
    m.fromdev = fromdev;
    m.fromversion = fromversion;
    int64_t& serial = serials_[ConversationKey(from, to)];
    m.serialid = serial + 1;
    // A text whose push would not reach the addressee is refused, not
    // stored and then never delivered.
    if (!TestImServer::PushFits(from, to, "im", PeerChatParams(ChatPushOf(m))))
      return {kTooLong, "The message is too long", {}};
    ++nextId_;
    serial = m.serialid;
    ++relayed_;
    if (store_) store_->AddMessage(m);
    // Under the lock, so that pushes leave in the order of the serial ids.
    for (const std::string& account : addressees) Deliver(account, m);
    // Only one-to-one texts are echoed. The match is just noted here and scheduled after the lock
    // is released, so mutex_ and timerMutex_ are not held together.
    if (msgtype == "msg" && !IsGroup(to)) {
      auto echo = echoes_.find(to);
      if (echo != echoes_.end()) echoes.insert(*echo);
    }
  }
  for (const auto& [echo, delayMs] : echoes) {
    // The work runs after Send has returned, so it needs its own copy of the message.
    const TPeerHistoryMessage m = sent.message;
    Schedule(delayMs, [this, echo = echo, m] {
      // Marked read first, so the sender is told of the reading before the reply arrives. The
      // reply goes through Send like any other text and is checked, numbered and stored in the
      // same way.
      MarkRead(echo, m.fromuser, m.serialid);
      Send(echo, m.fromuser, "msg", "Echo: " + m.content, "");
    });
  }
  return sent;
}

// Called with mutex_ held. A group member that was not added to this service has no history here
// but is still pushed to.
void TPeerRelayService::Deliver(const std::string& account, const TPeerHistoryMessage& m) {
  auto it = accounts_.find(account);
  if (it != accounts_.end()) it->second.history->Add(m);
  // The sender's own device has the message already.
  if (account == m.fromuser) return;
  im_.PushTo(account, m.fromuser, m.touser, "im", PeerChatParams(ChatPushOf(m)));
}

TPeerReply TPeerRelayService::SendPath(const TPeerRequest& request) {
  const std::string from = signIns_.AccountOf(request);
  if (from.empty()) return PeerCodeReply(0, "not signed in");
  const Json::Value body = ParsePeerJson(request.body);
  const TSent sent = Send(from, body["touser"].asString(), body["type"].asString(),
                          UnescapeContent(body["content"].asString()), body["remark"].asString(),
                          std::atoi(body["device"].asString().c_str()), std::atoi(body["fromver"].asString().c_str()));
  if (sent.code != 1) return PeerCodeReply(sent.code, sent.msg);
  Json::Value result;
  result["msgid"] = std::to_string(sent.message.id);
  result["time"] = sent.message.curtime;
  result["previds"] = "";
  result["serialid"] = static_cast<Json::Int64>(sent.message.serialid);
  return TPeerMessageService::Accepted(result);
}

// A prompt reaches whom a text from the sender would reach, by the same
// rules, and is refused as such a text would be.
TPeerReply TPeerRelayService::Prompt(const TPeerRequest& request) {
  const std::string from = signIns_.AccountOf(request);
  if (from.empty()) return PeerCodeReply(0, "not signed in");
  const Json::Value body = ParsePeerJson(request.body);
  const std::string to = body["touser"].asString();
  std::vector<std::string> addressees;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::optional<TSent> refused = SendRefusal(from, to, &addressees)) return PeerCodeReply(refused->code, refused->msg);
  }
  if (IsGroup(to))
    addressees.erase(std::remove(addressees.begin(), addressees.end(), from), addressees.end());
  else
    addressees = {to};
  const std::string time = PeerLocalTimeNow();
  for (const std::string& account : addressees)
    im_.PushTo(account, from, to, "prompt",
               PeerPromptParams(body["device"].asString(), body["content"].asString(), body["remark"].asString(), time,
                                body["fromver"].asString()));
  Json::Value result;
  int64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Prompts draw from the same counter as messages, so the two never share an id. Nothing is
    // stored, and the gap in the message ids is harmless because serial ids count separately.
    id = nextId_++;
  }
  result["msgid"] = std::to_string(id);
  result["time"] = time;
  return TPeerMessageService::Accepted(result);
}

// {from, to, id}: the reader's read position in the conversation with `to`;
// the other side of a one-to-one conversation is told with "maxreaded".
TPeerReply TPeerRelayService::Readed(const TPeerRequest& request) {
  const std::string reader = signIns_.AccountOf(request);
  if (reader.empty()) return PeerCodeReply(0, "not signed in");
  const Json::Value body = ParsePeerJson(request.body);
  MarkRead(reader, body["to"].asString(), body["id"].asInt64());
  return PeerCodeReply(1, "OK");
}

// The position is a serial id, as the echo passes it, not a message id. The reader must be an
// added account, since at() throws otherwise. The push leaves after the lock is released; in a
// group nobody is told.
void TPeerRelayService::MarkRead(const std::string& reader, const std::string& to, int64_t position) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accounts_.at(reader).history->SetReadPosition(to, position);
    if (store_) store_->SetReadMark({reader, to, position});
  }
  if (!IsGroup(to)) im_.PushTo(to, reader, to, "im", PeerMaxReadedParams(reader, position));
}

// {transid, to, id, device}: the message leaves the account's history.
TPeerReply TPeerRelayService::DeleteMsg(const TPeerRequest& request) {
  const std::string account = signIns_.AccountOf(request);
  if (account.empty()) return PeerCodeReply(0, "not signed in");
  const Json::Value body = ParsePeerJson(request.body);
  const int64_t id = body["id"].asInt64();
  std::lock_guard<std::mutex> lock(mutex_);
  // Only this account's history loses the message; the other side keeps it. The stored deletion
  // lets Load remove it again after a restart.
  accounts_.at(account).history->Remove(id);
  if (store_) store_->AddDeletion({account, body["to"].asString(), id});
  return PeerCodeReply(1, "OK");
}

TPeerReply TPeerRelayService::History(const std::string& path, const TPeerRequest& request) {
  const std::string account = signIns_.AccountOf(request);
  if (account.empty()) return PeerCodeReply(0, "not signed in");
  TPeerHistoryService* history = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Handle runs without mutex_, so a long history reply does not hold up sending. The pointer
    // stays good as long as the account is not added again, which would replace its history.
    history = accounts_.at(account).history.get();
  }
  return history->Handle(path, request);
}

// ---- people ----

TPeerRelayTie& TPeerRelayService::Tie(const std::string& owner, const std::string& other) {
  // Creates the tie when there is none, then fills in both names, since a new entry starts blank.
  // The caller holds mutex_ and passes the tie to SaveTie after changing it.
  TPeerRelayTie& tie = ties_[{owner, other}];
  tie.owner = owner;
  tie.other = other;
  return tie;
}

void TPeerRelayService::SaveTie(const TPeerRelayTie& tie) {
  // One version serves all accounts, so a change to any tie raises the number that every account's
  // FriendList reports.
  ++friendVersion_;
  if (store_) store_->SetTie(tie);
}

bool TPeerRelayService::Known(const std::string& account) const {
  return IsGroup(account) ? users_.Groups().Group(account).has_value() : users_.Users().User(account).has_value();
}

bool TPeerRelayService::Blocks(const std::string& owner, const std::string& other) const {
  auto it = ties_.find({owner, other});
  return it != ties_.end() && it->second.blocked;
}

// Looks from the other side: it collects the owners whose lists contain the account, as those are
// the ones who have to hear of its change. The caller holds mutex_.
std::vector<std::string> TPeerRelayService::FriendsOf(const std::string& account) const {
  std::vector<std::string> friends;
  for (const auto& [key, tie] : ties_)
    if (tie.other == account && tie.isFriend) friends.push_back(tie.owner);
  return friends;
}

void TPeerRelayService::PushFriendUpdate(const std::vector<std::string>& accounts) {
  for (const std::string& account : accounts)
    im_.PushTo(account, "server", account, "sys", PeerSysParams({"updatefriend", "", "", "", ""}));
}

TPeerReply TPeerRelayService::FriendList(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value friends(Json::arrayValue);
  Json::Value remarks(Json::arrayValue);
  std::vector<std::string> black;
  // One tie can appear in several parts of the answer: a blocked friend with a remark is in black,
  // friends and remarks.
  for (const auto& [key, tie] : ties_) {
    if (tie.owner != account) continue;
    if (tie.blocked) black.push_back(tie.other);
    if (tie.isFriend) {
      Json::Value item;
      item["acc"] = tie.other;
      item["deleted"] = 0;
      friends.append(item);
    }
    if (!tie.remark.empty()) {
      Json::Value item;
      item["acc"] = tie.other;
      item["name"] = tie.remark;
      remarks.append(item);
    }
    // Erasing while reporting means an ended friendship is listed with deleted 1 in one answer
    // only. Each side has its own entry, so one side's fetch does not use up the other's.
    if (unfriended_.erase(key) > 0) {
      Json::Value item;
      item["acc"] = tie.other;
      item["deleted"] = 1;
      friends.append(item);
    }
  }
  Json::Value result;
  result["version"] = static_cast<Json::Int64>(friendVersion_);
  result["black"] = JoinAccounts(black);
  const auto pinned = pins_.find(account);
  result["top"] = pinned == pins_.end() ? "" : JoinAccounts(pinned->second);
  result["remarks"] = remarks;
  result["friends"] = friends;
  return PeerResultReply(result);
}

TPeerReply TPeerRelayService::FriendVersions(const std::string& account) {
  // The names are copied under the lock and the profiles looked up after it. A friend without a
  // profile is given version 0.
  std::vector<std::string> friends;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, tie] : ties_)
      if (tie.owner == account && tie.isFriend) friends.push_back(tie.other);
  }
  Json::Value list(Json::arrayValue);
  for (const std::string& f : friends) {
    const std::optional<TPeerUser> user = users_.Users().User(f);
    Json::Value item;
    item["account"] = f;
    item["version"] = user ? user->userversion : 0;
    list.append(item);
  }
  Json::Value result;
  result["count"] = static_cast<int>(list.size());
  result["array"] = list;
  return PeerResultReply(result);
}

// {transid, adduser | deluser}: the listed accounts are blocked or let
// through again; the answer lists every blocked account. Each listed one
// is an account or group of the service (or one blocked before, to let
// through), at most kPeerGroupMaxMembers in all; otherwise nothing changes.
TPeerReply TPeerRelayService::SetBlack(const std::string& account, const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  // All changes are gathered and checked before the first is applied, so a refusal halfway through
  // leaves the ties as they were.
  std::vector<std::pair<std::string, bool>> changes;  // (other, blocked)
  for (const char* member : {"adduser", "deluser"}) {
    const bool block = member[0] == 'a';
    for (std::string& other : SplitList(body[member].asString())) {
      // Both lists count together, repeated names included; the entry after the last allowed one
      // is refused.
      if (changes.size() == static_cast<size_t>(kPeerGroupMaxMembers)) return PeerCodeReply(0, "Too many accounts at once");
      // An unknown account cannot be blocked, but one that is blocked already may be let through
      // even if it no longer exists.
      if (!Known(other) && (block || !Blocks(account, other))) return PeerCodeReply(0, "No such account");
      changes.emplace_back(std::move(other), block);
    }
  }
  TPeerRelayStore::Transaction transaction(store_);
  // Applied in order, with deluser after adduser, so an account named in both ends up not blocked.
  for (const auto& [other, block] : changes) {
    TPeerRelayTie& tie = Tie(account, other);
    tie.blocked = block;
    SaveTie(tie);
  }
  std::vector<std::string> black;
  for (const auto& [key, tie] : ties_)
    if (tie.owner == account && tie.blocked) black.push_back(tie.other);
  Json::Value result;
  result["users"] = JoinAccounts(black);
  return PeerResultReply(result);
}

// {transid, adduser | deluser}: the listed conversations are pinned (after
// the ones pinned before) or unpinned; the answer lists every pinned one.
TPeerReply TPeerRelayService::SetTop(const std::string& account, const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string>& pins = pins_[account];
  // A conversation pinned already keeps its place. Removals follow, so one named in both lists
  // ends up unpinned.
  for (const std::string& other : SplitList(body["adduser"].asString()))
    if (std::find(pins.begin(), pins.end(), other) == pins.end()) pins.push_back(other);
  for (const std::string& other : SplitList(body["deluser"].asString()))
    pins.erase(std::remove(pins.begin(), pins.end(), other), pins.end());
  if (store_) store_->SetPins(account, JoinAccounts(pins));
  Json::Value result;
  result["users"] = JoinAccounts(pins);
  return PeerResultReply(result);
}

// {transid, friend, name}: the name the account gives the friend.
TPeerReply TPeerRelayService::SetRemark(const std::string& account, const Json::Value& body) {
  if (PeerUtf16Length(body["name"].asString()) > kRemarkLimit) return PeerCodeReply(0, "The remark is too long");
  if (!users_.Users().User(body["friend"].asString())) return PeerCodeReply(0, "No such account");
  std::lock_guard<std::mutex> lock(mutex_);
  // No friendship is needed: the tie is created if missing, and FriendList gives the remark either
  // way. An empty name clears it, as FriendList leaves out empty remarks.
  TPeerRelayTie& tie = Tie(account, body["friend"].asString());
  tie.remark = body["name"].asString();
  SaveTie(tie);
  return PeerCodeReply(1, "OK");
}

// {friend, invitemsg}: a pending request to another account, which is told
// with an "invitefriend" push.
TPeerReply TPeerRelayService::FriendAdd(const std::string& account, const Json::Value& body) {
  const std::string to = body["friend"].asString();
  TPeerRelayRequest request{account, to, body["invitemsg"].asString(), 0, PeerLocalTimeNow(), false};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (accounts_.count(to) == 0) return PeerCodeReply(kUnknownAccount, "Unknown account");
    auto same = std::find_if(requests_.begin(), requests_.end(),
                             [&](const TPeerRelayRequest& r) { return r.from == account && r.to == to; });
    // A repeated request replaces the earlier one and moves to the end, so it is listed as the
    // newest, pending and unseen again.
    if (same != requests_.end()) requests_.erase(same);
    requests_.push_back(request);
    if (store_) store_->SetRequest(request);
  }
  Json::Value content;
  content["account"] = account;
  content["invitemsg"] = request.message;
  // The JSON reply is built only for its body, which serves as the push's text. The push goes out
  // after the lock is released.
  im_.PushTo(to, account, to, "invitefriend", PeerInviteFriendParams(PeerJsonReply(content).body));
  return PeerCodeReply(1, "OK");
}

// {friend}: the friend's request is accepted and both are friends.
TPeerReply TPeerRelayService::FriendAccept(const std::string& account, const Json::Value& body) {
  const std::string other = body["friend"].asString();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (accounts_.count(other) == 0) return PeerCodeReply(kUnknownAccount, "Unknown account");
    // Covers the request's new state and both ties, which belong together.
    TPeerRelayStore::Transaction transaction(store_);
    for (TPeerRelayRequest& request : requests_) {
      if (request.from != other || request.to != account) continue;
      request.state = 1;
      if (store_) store_->SetRequest(request);
    }
    SetFriends(account, other, true);
  }
  PushFriendUpdate({account, other});
  return PeerCodeReply(1, "OK");
}

// {friend}: the friendship ends on both sides.
TPeerReply TPeerRelayService::FriendDelete(const std::string& account, const Json::Value& body) {
  const std::string other = body["friend"].asString();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TPeerRelayStore::Transaction transaction(store_);
    SetFriends(account, other, false);
  }
  // Both sides are told; SetFriends has noted the ended tie for each, so the next FriendList of
  // either shows the other as deleted.
  PushFriendUpdate({account, other});
  return PeerCodeReply(1, "OK");
}

// {pagesize, startindex}: the requests to the account, newest first; each
// listed one counts as seen.
TPeerReply TPeerRelayService::FriendRequests(const std::string& account, const Json::Value& body) {
  const int size = body["pagesize"].asInt();
  const int start = std::max(body["startindex"].asInt(), 0);
  std::vector<TPeerRelayRequest> page;
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TPeerRelayStore::Transaction transaction(store_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
      if (it->to != account) continue;
      // count numbers the account's requests from the newest and keeps running past the page, to
      // give the total. With 25 requests, a startindex of 20 and a pagesize of 10, the page holds
      // 20 to 24 and count ends at 25.
      if (count >= start && count < start + size) {
        it->seen = true;
        if (store_) store_->SetRequest(*it);
        page.push_back(*it);
      }
      ++count;
    }
  }
  Json::Value array(Json::arrayValue);
  for (const TPeerRelayRequest& request : page) {
    // Profiles are looked up after the lock is released; a sender without one gets a row built
    // from an empty profile.
    const TPeerUser user = users_.Users().User(request.from).value_or(TPeerUser{});
    array.append(FriendRequestRow(user, request.from, request.message, request.state, request.time));
  }
  Json::Value result;
  result["count"] = count;
  result["startindex"] = start;
  result["array"] = array;
  return PeerResultReply(result);
}

TPeerReply TPeerRelayService::FriendHasNew(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts requests not yet listed; FriendRequests marks the ones on its page as seen, so the
  // number falls page by page.
  const auto unseen = std::count_if(requests_.begin(), requests_.end(), [&](const TPeerRelayRequest& request) {
    return request.to == account && !request.seen;
  });
  Json::Value result;
  result["result"] = static_cast<int>(unseen);
  return PeerResultReply(result);
}

// A changed profile reaches the friends through their friend lists, whose
// version check fetches the profile again.
void TPeerRelayService::OnProfileChanged(const std::string& account) {
  std::vector<std::string> friends;
  {
    // The callback takes mutex_ itself, which is not recursive, so a profile must not be changed
    // by code that holds it.
    std::lock_guard<std::mutex> lock(mutex_);
    friends = FriendsOf(account);
    ++friendVersion_;
  }
  PushFriendUpdate(friends);
}

// ---- delayed work ----

void TPeerRelayService::Schedule(int delayMs, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(timerMutex_);
    timers_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(work));
  }
  // Wakes the timer thread even when it is waiting for a later timer, since the new one may be due
  // sooner.
  timerChanged_.notify_all();
}

// Runs work one piece at a time in order of due time, so slow work delays what follows. After each
// wait the loop starts over, which covers early wake-ups, the end flag and new timers: while it
// waits 500 ms, a timer added for 100 ms becomes the first and is waited for instead.
void TPeerRelayService::RunTimers() {
  std::unique_lock<std::mutex> lock(timerMutex_);
  while (!ending_) {
    if (timers_.empty()) {
      timerChanged_.wait(lock);
      continue;
    }
    const auto due = timers_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      timerChanged_.wait_until(lock, due);
      continue;
    }
    // Taken out of the map before the lock is released, because other threads may change the map
    // while the work runs.
    std::function<void()> work = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    // The work must run unlocked: an echo calls Send, which may call Schedule, and that locks
    // timerMutex_ again.
    lock.unlock();
    work();
    lock.lock();
  }
}
