#include "demo_large.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "group_service.h"
#include "relay_service.h"
#include "user_service.h"

namespace {

constexpr int kUsers = TPeerLarge::kFriends + TPeerLarge::kOthers;
constexpr int kPerConversation = TPeerLarge::kMessages / TPeerLarge::kConversations;

// Member m (from 0) of group g besides the large account: a run of the
// users from a place of the group's own.
int MemberOf(int g, int m) { return (g * 131 + m) % kUsers; }

// Message k (from 0) is message k / kConversations of conversation
// k % kConversations; the sends are 12 seconds apart from 1 March on.
TPeerHistoryMessage LargeMessage(int k, const std::string& own) {
  const int c = k % TPeerLarge::kConversations;
  const int i = k / TPeerLarge::kConversations;
  TPeerHistoryMessage m;
  m.id = TPeerLarge::kFirstMessageId + k;
  m.serialid = i + 1;
  if (c < TPeerLarge::kPersonal) {
    const std::string other = TPeerLarge::User(c);
    const bool mine = i % 4 == 1;
    m.fromuser = mine ? own : other;
    m.touser = mine ? other : own;
  } else {
    const int g = c - TPeerLarge::kPersonal;
    m.fromgroup = m.touser = TPeerLarge::Group(g);
    m.fromuser = i % 10 == 3 ? own : TPeerLarge::User(MemberOf(g, (i * 7 + g) % (TPeerLarge::MemberCount(g) - 1)));
  }
  m.content = "Message " + std::to_string(i + 1) + " of conversation " + std::to_string(c + 1) +
              ", a line of ordinary length about the day's work.";
  const int seconds = k * 12;
  char time[32];
  std::snprintf(time, sizeof time, "2026-03-%02d %02d:%02d:%02d", 1 + seconds / 86400, seconds / 3600 % 24,
                seconds / 60 % 60, seconds % 60);
  m.curtime = time;
  return m;
}

}  // namespace

TPeerAccount TPeerLarge::Account() {
  TPeerAccount account;
  account.userId = "18000";
  account.account = "18000@vorda.test";
  account.phone = "13800139000";
  account.ucUserId = account.phone;
  account.nationCode = "86";
  account.verifyCode = "123456";
  account.name = "Demo Large";
  account.summary = "Demo account with a large history";
  account.accountToken = "account-token-18000";
  account.accessToken = "access-token-18000";
  return account;
}

std::string TPeerLarge::User(int n) { return std::to_string(400001 + n) + "@vorda.test"; }

std::string TPeerLarge::Group(int g) { return std::to_string(50001 + g) + "@group.vorda.test"; }

int TPeerLarge::MemberCount(int g) { return 20 + g * 7919 % 481; }

int TPeerLarge::Unread(int c) { return c % 7 == 0 ? c / 7 % 20 + 1 : 0; }

void AddPeerLargeDirectory(TPeerUserService& users) {
  for (int n = 0; n < kUsers; ++n) {
    TPeerUser user;
    user.userid = std::to_string(400001 + n);
    user.account = TPeerLarge::User(n);
    user.mobile = "139" + user.userid;
    user.name = (n < TPeerLarge::kFriends ? "Friend " : "Member ") + user.userid;
    user.fullspell = (n < TPeerLarge::kFriends ? "friend" : "member") + user.userid;
    user.initspell = user.fullspell.substr(0, 1);
    user.isfriend = n < TPeerLarge::kFriends ? 1 : 0;
    users.Users().AddUser(std::move(user));
  }
  const std::string own = TPeerLarge::Account().account;
  for (int g = 0; g < TPeerLarge::kGroups; ++g) {
    TPeerGroup group;
    group.groupId = TPeerLarge::Group(g);
    group.name = "Large group " + std::to_string(g + 1);
    group.fullspell = "largegroup" + std::to_string(g + 1);
    group.initspell = "lg";
    group.info = "One of the large account's groups";
    group.board = "Welcome, read the pinned message first";
    group.entrytime = "2026-02-01 09:00:00";
    group.members[own] = 3;
    for (int m = 0; m + 1 < TPeerLarge::MemberCount(g); ++m) group.members[TPeerLarge::User(MemberOf(g, m))] = m == 0 ? 1 : m < 3 ? 2 : 3;
    users.Groups().SetGroup(std::move(group));
  }
}

void SeedPeerLargeHistory(TPeerRelayService& relay) {
  const std::string own = TPeerLarge::Account().account;
  std::vector<std::string> friends;
  friends.reserve(TPeerLarge::kFriends);
  for (int n = 0; n < TPeerLarge::kFriends; ++n) friends.push_back(TPeerLarge::User(n));
  relay.SeedFriends(own, friends);

  std::vector<TPeerHistoryMessage> messages;
  messages.reserve(TPeerLarge::kMessages);
  for (int k = 0; k < TPeerLarge::kMessages; ++k) messages.push_back(LargeMessage(k, own));
  // The read position of a conversation is the id of its last read message.
  std::map<std::string, int64_t> positions;
  for (int c = 0; c < TPeerLarge::kConversations; ++c) {
    const std::string conversation =
        c < TPeerLarge::kPersonal ? TPeerLarge::User(c) : TPeerLarge::Group(c - TPeerLarge::kPersonal);
    const int lastRead = kPerConversation - 1 - TPeerLarge::Unread(c);
    positions[conversation] = TPeerLarge::kFirstMessageId + static_cast<int64_t>(lastRead) * TPeerLarge::kConversations + c;
  }
  relay.SeedHistory(own, std::move(messages), positions);
}
