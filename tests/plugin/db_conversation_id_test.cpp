/*
 * Checks the two steps that lead from a message's sender, receiver and group to a conversation id:
 * picking the account the conversation belongs to, then reading the number that account begins
 * with. The last two checks run both steps together.
 */
#include "db/conversation_id.h"

#include <gtest/gtest.h>

namespace {

const char kOwn[] = "1000@vorda.com";

TEST(ConversationId, PicksTheConversationAccount) {
  // The receiver names the conversation unless it is the own account; then the sender does. With
  // neither side own, 22@x to 44@x gives 44@x.
  struct Case {
    const char* fromuser;
    const char* touser;
    const char* fromgroup;
    const char* account;
  } cases[] = {
      {"22@x", kOwn, "", "22@x"},                                 // received one to one
      {kOwn, "33@x", "", "33@x"},                                 // sent one to one
      {"22@x", "5@group.x", "5@group.x", "5@group.x"},            // group message
      {"22@x", "groupchat", "6@g", "6@g"},                        // "group" without the dot counts
      {"22@x", kOwn, "7@group.x", "22@x"},                        // a group name alone does not
      {"22@x", "44@x", "", "44@x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetConversationAccount(c.fromuser, c.touser, c.fromgroup, kOwn), c.account)
        << c.fromuser << " " << c.touser << " " << c.fromgroup;
  }
}

TEST(ConversationId, ReadsTheLeadingNumberInSixtyFourBits) {
  struct Case {
    const char* account;
    int64_t id;
  } cases[] = {
      {"12345@vorda.com", 12345},
      {"9876543210123@vorda.com", 9876543210123},
      {"abc@x", 0},
      {"", 0},
      {" 42x", 42},
      {"-7@x", -7},
      {"99999999999999999999999@x", INT64_MAX},
  };
  // Text without a leading number gives 0, and a number too large for 64 bits stops at INT64_MAX
  // instead of wrapping.
  for (const Case& c : cases) EXPECT_EQ(ConversationIdOfAccount(c.account), c.id) << c.account;
  EXPECT_EQ(GetConversationId("8000000000@x", kOwn, "", kOwn), 8000000000);
  EXPECT_EQ(GetConversationId(kOwn, "bot@x", "", kOwn), 0);
}

}  // namespace
