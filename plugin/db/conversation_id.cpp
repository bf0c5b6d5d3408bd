/*
 * Reduces a message's sender, receiver and group to one account text, then to a 64-bit id.
 */
#include "db/conversation_id.h"

#include <cstdlib>

std::string GetConversationAccount(const std::string& fromuser, const std::string& touser,
                                   const std::string& fromgroup, const std::string& ownAccount) {
  if (!fromgroup.empty() && touser.find("group") != std::string::npos) return fromgroup;
  // Both directions of a chat share one account: with own account 7, a message from 5 to 7 gives
  // 5, as does one from 7 to 5.
  if (touser == ownAccount) return fromuser;
  return touser;
}

int64_t ConversationIdOfAccount(const std::string& account) {
  return std::strtoll(account.c_str(), nullptr, 10);
}

int64_t GetConversationId(const std::string& fromuser, const std::string& touser,
                          const std::string& fromgroup, const std::string& ownAccount) {
  return ConversationIdOfAccount(GetConversationAccount(fromuser, touser, fromgroup, ownAccount));
}
