// The demo service's large account (TPeerDemoOptions::largeAccount), for
// measuring the first sign-in of a busy user: 3,000 friends, 1,000 groups of
// 20 to 500 members (the friends and 2,000 other users), and 2,000
// conversations (one with each of the first 1,000 friends, one in each
// group) holding 200,000 messages, 100 each, interleaved in time. Every
// seventh conversation has unread messages. Everything is made from its
// numbers alone, the same at every start, and kept in memory only; a
// message is made only when a reply needs it. The pages a first sign-in
// asks for stay inside the client's reply buffer.
#pragma once

#include <cstdint>
#include <string>

#include "login_service.h"

class TPeerRelayService;
class TPeerUserService;

struct TPeerLarge {
  static constexpr int kFriends = 3000;
  static constexpr int kOthers = 2000;  // group members who are not friends
  static constexpr int kGroups = 1000;
  static constexpr int kPersonal = 1000;  // one-to-one conversations
  static constexpr int kConversations = kPersonal + kGroups;
  static constexpr int kMessages = 200000;
  static constexpr int64_t kFirstMessageId = 1000000001;

  // The account that signs in: user id 18000, phone 13800139000, code 123456.
  static TPeerAccount Account();
  // User n (from 0): the friends first, then the others.
  static std::string User(int n);
  // Group g (from 0): "50001@group.vorda.test" on.
  static std::string Group(int g);
  // How many members group g has, the large account among them (20 to 500).
  static int MemberCount(int g);
  // The unread messages of conversation c (0 to 99; c < kPersonal: the
  // conversation with friend c, else group c - kPersonal).
  static int Unread(int c);
};

// The users of the directory and the groups (before the group service keeps
// its model).
void AddPeerLargeDirectory(TPeerUserService& users);
// The friendships and the history with its read positions (after the
// relay's accounts and state are loaded).
void SeedPeerLargeHistory(TPeerRelayService& relay);
