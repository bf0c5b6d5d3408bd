/*
 * Builds request signatures and keeps two user lists in the session and the companion database
 * alike. A setter changes the session first and saves only a list that really differed.
 */
#include "im/session_store.h"

#include "base/deployment.h"
#include "base/hashes.h"
#include "db/db_manager.h"

std::string TSessionStore::MakeSign(const std::string& a, const std::string& b, int kind) {
  static const char* const kSalts[] = {kTransactionSalt, "28460193757102846593017462850193",
                                       "61937508249130576402813957462018", "95026184730619284750361928475036"};
  if (kind < 0 || kind > 3) return "";
  std::string digest = Md5HexString(a + b + kSalts[kind]);
  std::string sign;
  // Every second digit of the 32-digit MD5 text is kept, starting with the first, which gives 16
  // characters. A digest that starts 0193 gives "AB": 0 becomes A, 1 is skipped, 9 becomes B, 3 is
  // skipped.
  for (size_t i = 0; i < digest.size(); i += 2) {
    char c = digest[i];
    sign += c == '0' ? 'A' : c == '9' ? 'B' : c;
  }
  return sign;
}

void TSessionStore::SetBlackList(std::string list) {
  ReplaceSavedList(&TEngineSession::blackList, "BLACK", std::move(list));
}

void TSessionStore::SetTop(std::string list) {
  ReplaceSavedList(&TEngineSession::topList, "TOP", std::move(list));
}

// The session takes the list in one update; the save follows outside the
// session lock, which no database call may run under.
void TSessionStore::ReplaceSavedList(std::string TEngineSession::*field, const char* key, std::string list) {
  bool changed = false;
  UpdateSession([&](TEngineSession& s) {
    if (s.*field == list) return;
    // Copied, not moved, because the save below still needs the list.
    s.*field = list;
    changed = true;
  });
  if (!changed) return;
  if (std::shared_ptr<InfoDBManager> info = GetInfoDBManager()) {
    if (info->IsOpen()) info->SetSaveInfo(1, key, list);
  }
}
