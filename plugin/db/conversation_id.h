// Which conversation a message belongs to, as an account text and as the
// numeric id stored in the accountid columns. Every caller derives ids through
// these functions, so the 64-bit ids agree everywhere.
#pragma once

#include <cstdint>
#include <string>

// The conversation account of a message: fromgroup when it is not empty and
// touser contains "group"; otherwise fromuser when touser is the own account;
// otherwise touser.
std::string GetConversationAccount(const std::string& fromuser, const std::string& touser,
                                   const std::string& fromgroup, const std::string& ownAccount);

// The numeric id of an account text: its leading decimal number read with
// atoi rules (leading blanks, an optional sign) as 64 bits; 0 when the text
// does not begin with a number. Out-of-range values saturate.
int64_t ConversationIdOfAccount(const std::string& account);

// ConversationIdOfAccount of GetConversationAccount.
int64_t GetConversationId(const std::string& fromuser, const std::string& touser,
                          const std::string& fromgroup, const std::string& ownAccount);
