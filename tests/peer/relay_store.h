// The demo service's state in one SQLite file, so that a restart keeps
// every conversation: the messages it relayed (with their ids and serial
// ids), each account's read marks and deletions, friendships with remarks
// and black lists, friend requests, the groups as the group server last
// changed them, each account's pinned conversations, the bytes of uploaded
// files and objects, and the tokens issued at sign-ins.
// Every call is one statement or one transaction; outside values are bound.
// A Transaction makes the calls of one request a single transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history_service.h"

// One account's tie to another: a friend (with its remark) or a blocked one.
struct TPeerRelayTie {
  std::string owner;
  std::string other;
  bool isFriend = false;
  bool blocked = false;
  std::string remark;
};

// A friend request between two accounts.
struct TPeerRelayRequest {
  std::string from;
  std::string to;
  std::string message;
  int state = 0;  // 0 pending, 1 accepted
  std::string time;
  bool seen = false;
};

// A read mark or a deletion of one account.
struct TPeerRelayMark {
  std::string account;
  std::string conversation;  // the peer account or the group of a read mark
  int64_t value = 0;         // the read position, or the deleted message id
};

class TPeerRelayStore {
 public:
  // The store's calls on this thread while it lives are one transaction,
  // committed at its end when every one of them succeeded and rolled back
  // otherwise; other threads' calls wait. Transactions nest: the outermost
  // one decides. A null store makes nothing.
  class Transaction {
   public:
    explicit Transaction(TPeerRelayStore* store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    TPeerRelayStore* store_;
  };

  TPeerRelayStore() = default;
  ~TPeerRelayStore();
  TPeerRelayStore(const TPeerRelayStore&) = delete;
  TPeerRelayStore& operator=(const TPeerRelayStore&) = delete;

  // Opens (creating) the file and its tables; false when that fails.
  bool Open(const std::string& path);

  void AddMessage(const TPeerHistoryMessage& message);
  std::vector<TPeerHistoryMessage> Messages();
  void SetReadMark(const TPeerRelayMark& mark);
  std::vector<TPeerRelayMark> ReadMarks();
  void AddDeletion(const TPeerRelayMark& deletion);
  std::vector<TPeerRelayMark> Deletions();
  void SetTie(const TPeerRelayTie& tie);
  std::vector<TPeerRelayTie> Ties();
  void SetRequest(const TPeerRelayRequest& request);
  std::vector<TPeerRelayRequest> Requests();
  // A group's record (an opaque text of the group server), by its id.
  void SetGroup(const std::string& groupId, const std::string& record);
  std::vector<std::string> Groups();
  // An account's pinned conversations, as the ","-joined list it last set.
  void SetPins(const std::string& account, const std::string& list);
  std::vector<std::pair<std::string, std::string>> Pins();
  // The bytes of a stored file or object: its kind ("file", "object"), its
  // key (path) and data.
  void SetBlob(const std::string& kind, const std::string& key, const std::string& data);
  // The keys of a kind's blobs with their sizes, oldest first, and one
  // blob's bytes (nullopt when it has none): read without loading the others.
  std::vector<std::pair<std::string, size_t>> BlobSizes(const std::string& kind);
  std::optional<std::string> Blob(const std::string& kind, const std::string& key);
  // The tokens issued at sign-ins, each with its account, oldest first.
  void AddToken(const std::string& token, const std::string& account);
  std::vector<std::pair<std::string, std::string>> Tokens();

 private:
  // One bound value: a text, a number, or bytes.
  struct Value {
    Value(std::string t) : text(std::move(t)) {}
    Value(const char* t) : text(t) {}
    Value(int64_t n) : isNumber(true), number(n) {}
    static Value Bytes(std::string data) {
      Value value(std::move(data));
      value.isBytes = true;
      return value;
    }
    bool isNumber = false;
    bool isBytes = false;
    std::string text;
    int64_t number = 0;
  };
  // Runs sql with the values bound in order (under the lock); each result
  // row goes to row. False when the statement fails.
  bool Run(const std::string& sql, const std::vector<Value>& values,
           const std::function<void(sqlite3_stmt*)>& row = nullptr);

  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  int depth_ = 0;        // open Transactions (mutex_ held by their thread)
  bool failed_ = false;  // a call inside them failed
};
