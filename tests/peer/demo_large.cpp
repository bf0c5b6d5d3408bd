/*
 * Derives a large account's directory, groups and message history from index arithmetic, so equal
 * indexes give equal data at every start. AddPeerLargeDirectory fills the users and groups;
 * SeedPeerLargeHistory gives the relay the friendships, the read positions and a callback that
 * builds message k when asked. Both sides rely on the same helpers for names, members and counts,
 * so a change to one formula shifts the directory and the history together.
 */
#include "demo_large.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "group_service.h"
#include "relay_service.h"
#include "user_service.h"

namespace {

// 3000 + 2000 = 5000 users. The largest group takes 499 of them in a run, so MemberOf never yields
// the same user twice within a group.
constexpr int kUsers = TPeerLarge::kFriends + TPeerLarge::kOthers;
// 200000 / 2000 = 100. Both divisions must stay exact, or conversations would differ in length and
// the read positions would be off.
constexpr int kPerConversation = TPeerLarge::kMessages / TPeerLarge::kConversations;

// Member m (from 0) of group g besides the large account: a run of the
// users from a place of the group's own.
int MemberOf(int g, int m) { return (g * 131 + m) % kUsers; }

// The texts every message names, made once: the users, then the groups.
struct TNames {
  std::vector<std::string> users;
  std::vector<std::string> groups;
  TNames() {
    for (int n = 0; n < kUsers; ++n) users.push_back(TPeerLarge::User(n));
    for (int g = 0; g < TPeerLarge::kGroups; ++g) groups.push_back(TPeerLarge::Group(g));
  }
};

// Message k (from 0) is message k / kConversations of conversation
// k % kConversations; the sends are 12 seconds apart from 1 March on.
TPeerHistoryMessage LargeMessage(const TNames& names, int k, const std::string& own) {
  // For k = 2001 this gives conversation 1 and i = 1, its second message, so neighbouring ids
  // belong to different conversations.
  const int c = k % TPeerLarge::kConversations;
  const int i = k / TPeerLarge::kConversations;
  TPeerHistoryMessage m;
  m.id = TPeerLarge::kFirstMessageId + k;
  m.serialid = i + 1;
  if (c < TPeerLarge::kPersonal) {
    const std::string& other = names.users[static_cast<size_t>(c)];
    // The large account writes the messages with i = 1, 5, 9 and so on, a quarter of a personal
    // conversation.
    const bool mine = i % 4 == 1;
    m.fromuser = mine ? own : other;
    m.touser = mine ? other : own;
  } else {
    const int g = c - TPeerLarge::kPersonal;
    m.fromgroup = m.touser = names.groups[static_cast<size_t>(g)];
    // In a group it writes one message in ten. Otherwise the index runs over the members without
    // the large account, hence the minus 1; a group has at least 20 members, so the divisor is
    // never zero.
    m.fromuser = i % 10 == 3 ? own
                              : names.users[static_cast<size_t>(
                                    MemberOf(g, (i * 7 + g) % (TPeerLarge::MemberCount(g) - 1)))];
  }
  char text[128];
  // snprintf returns the length it wanted to write, which is the stored length only while the text
  // fits in 128 bytes. The longest text here is well below that.
  m.content.assign(text, static_cast<size_t>(std::snprintf(
                             text, sizeof text,
                             "Message %d of conversation %d, a line of ordinary length about the day's work.", i + 1,
                             c + 1)));
  // The last message, k = 199999, falls at 2399988 seconds, which is 2026-03-28 18:39:48. A larger
  // count or spacing could run past 31 March, as the day number does not roll over into a new
  // month.
  const int seconds = k * 12;
  m.curtime.assign(text, static_cast<size_t>(std::snprintf(text, sizeof text, "2026-03-%02d %02d:%02d:%02d",
                                                           1 + seconds / 86400, seconds / 3600 % 24,
                                                           seconds / 60 % 60, seconds % 60)));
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
  return account;
}

std::string TPeerLarge::User(int n) { return std::to_string(400001 + n) + "@vorda.test"; }

std::string TPeerLarge::Group(int g) { return std::to_string(50001 + g) + "@group.vorda.test"; }

// The remainder is 0 to 480, so the result is 20 to 500: group 0 has 20 members, group 1 has 20 +
// 223 = 243.
int TPeerLarge::MemberCount(int g) { return 20 + g * 7919 % 481; }

// Conversation 0 has 1 unread, 7 has 2, 133 has 20 and 140 has 1 again. The maximum of 20 stays
// below the 100 messages a conversation holds.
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
    // The user is moved away here, so its fields must be complete by now.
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
    // The loop adds one member fewer than MemberCount because the large account is already in. The
    // first is the owner, the next two are admins, the rest plain members.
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

  // The read position of a conversation is the id of its last read message.
  std::map<std::string, int64_t> positions;
  for (int c = 0; c < TPeerLarge::kConversations; ++c) {
    const std::string conversation =
        c < TPeerLarge::kPersonal ? TPeerLarge::User(c) : TPeerLarge::Group(c - TPeerLarge::kPersonal);
    // Index of the last read message, counted from 0: conversation 7 has 2 unread, so 100 - 1 - 2
    // = 97.
    const int lastRead = kPerConversation - 1 - TPeerLarge::Unread(c);
    // Inverts the split in LargeMessage, where k = i * kConversations + c. For conversation 7 the
    // position is 1000000001 + 97 * 2000 + 7 = 1000194008.
    positions[conversation] = TPeerLarge::kFirstMessageId + static_cast<int64_t>(lastRead) * TPeerLarge::kConversations + c;
  }
  TPeerGeneratedHistory history;
  history.firstId = TPeerLarge::kFirstMessageId;
  history.count = TPeerLarge::kMessages;
  auto names = std::make_shared<const TNames>();
  // The order must match c in LargeMessage: the first 1000 users, then the groups. All users are
  // copied first and cut down by the resize.
  history.conversations = names->users;
  history.conversations.resize(TPeerLarge::kPersonal);
  history.conversations.insert(history.conversations.end(), names->groups.begin(), names->groups.end());
  // The callback outlives this function, so it shares ownership of the names and holds its own
  // copy of the account.
  history.message = [names, own](int k) { return LargeMessage(*names, k, own); };
  relay.SeedHistory(own, std::move(history), positions);
}
