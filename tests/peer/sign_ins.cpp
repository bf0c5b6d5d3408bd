/*
 * Maps tokens to accounts in memory and copies each new token to the store, from which Load
 * refills the map after a restart. One mutex guards the maps and the callback.
 */
#include "sign_ins.h"

#include <openssl/rand.h>

#include <utility>

#include "peer_json.h"

TPeerSignIns::TPeerSignIns(TPeerRelayStore* store) : store_(store) {}

void TPeerSignIns::Load() {
  if (!store_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [token, account] : store_->Tokens()) {
    // Has to come before the move below, which empties account.
    accounts_.insert(account);
    tokens_[token] = std::move(account);
  }
}

void TPeerSignIns::SetOnSignIn(std::function<void(const std::string&)> onSignIn) {
  std::lock_guard<std::mutex> lock(mutex_);
  onSignIn_ = std::move(onSignIn);
}

std::string TPeerSignIns::Issue(const std::string& account) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 16 bytes make 32
    // characters.
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  std::function<void(const std::string&)> onSignIn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tokens_[token] = account;
    accounts_.insert(account);
    if (store_) store_->AddToken(token, account);
    onSignIn = onSignIn_;
  }
  // Called on a copy outside the lock, so that the callback can use this object without deadlock;
  // the token is already known by then.
  if (onSignIn) onSignIn(account);
  return token;
}

std::string TPeerSignIns::AccountOf(const TPeerRequest& request) const {
  const std::string token = PeerHeader(request, "VD-IM-TOKEN");
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(token);
  return it == tokens_.end() ? "" : it->second;
}

bool TPeerSignIns::HasSignedIn(const std::string& account) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_.count(account) > 0;
}
