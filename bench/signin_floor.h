// The floor of a first sign-in: every HTTP request the sign-in made, sent
// again in the same order with libcurl (a fresh connection each, as our
// client makes), each page's rows written after it by raw prepared inserts
// in one transaction per page. The rows are the ones the sign-in stored
// (read back from its database), each given to the page that brought it: a
// profile to its detail page, a group and its own member row to their
// "getupdate" page, a message and the conversation row it ends to its
// history page; rows no page names go with the last page.
#pragma once

#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "curl_replay.h"
#include "demo_service.h"
#include "test_peer.h"

namespace signin_floor {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One value of a stored row.
struct TCell {
  int type = SQLITE_NULL;
  int64_t number = 0;
  double real = 0;
  std::string text;
};
using TRow = std::vector<TCell>;

// The rows of one table that one page brought.
struct TTableRows {
  std::string table;
  std::vector<TRow> rows;
};

// One request of the sign-in and the rows of its reply.
struct TPage {
  TPeerRequest request;
  std::vector<TTableRows> tables;
};

// Starts the demo service with the large account only, and libcurl for the
// floor's replays; a service that does not start ends the benchmark.
inline void StartLargeAccountService(TPeerDemo& demo) {
  TPeerDemoOptions options;
  options.showcase = false;
  options.largeAccount = true;
  if (!demo.Start(options)) {
    std::fprintf(stderr, "the demo service did not start\n");
    std::abort();
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Every row of a table of the database.
inline std::vector<TRow> ReadRows(sqlite3* db, const std::string& table) {
  std::vector<TRow> rows;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("select * from " + table).c_str(), -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    TRow row(static_cast<size_t>(sqlite3_column_count(stmt)));
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      TCell& cell = row[static_cast<size_t>(c)];
      cell.type = sqlite3_column_type(stmt, c);
      if (cell.type == SQLITE_INTEGER) cell.number = sqlite3_column_int64(stmt, c);
      if (cell.type == SQLITE_FLOAT) cell.real = sqlite3_column_double(stmt, c);
      if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
        cell.text.assign(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

inline int ColumnIndex(sqlite3* db, const std::string& table, const std::string& column) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("select * from " + table + " limit 0").c_str(), -1, &stmt, nullptr);
  int index = -1;
  for (int c = 0; stmt && c < sqlite3_column_count(stmt); ++c)
    if (column == sqlite3_column_name(stmt, c)) index = c;
  sqlite3_finalize(stmt);
  return index;
}

inline std::string Key(const TCell& cell) {
  return cell.type == SQLITE_INTEGER ? std::to_string(cell.number) : cell.text;
}

// The tables a sign-in writes, and the column that ties a row to a page.
struct TTableKey {
  const char* table;
  const char* column;
};
constexpr TTableKey kTables[] = {{"vd_contact", "userid"},  {"vd_group", "groupid"},     {"vd_groupuser", "groupid"},
                                 {"vd_message", "msgid"},   {"vd_messagenew", "lastid"}, {"vd_remark", "account"}};

// The pages of a sign-in that made `requests` on `peer` and stored its rows
// in the database at dbPath, each page with the stored rows its reply
// brought (the replies fetched once more, untimed). untied counts the rows
// no page named.
inline std::vector<TPage> BuildPages(const TestPeer& peer, const std::vector<TPeerRequest>& requests,
                                     const std::string& dbPath, size_t& untied) {
  sqlite3* db = nullptr;
  sqlite3_open(dbPath.c_str(), &db);
  // table -> key -> rows
  std::map<std::string, std::map<std::string, std::vector<TRow>>> byKey;
  for (const TTableKey& t : kTables) {
    const int column = ColumnIndex(db, t.table, t.column);
    if (column < 0) continue;
    for (TRow& row : ReadRows(db, t.table))
      byKey[t.table][Key(row[static_cast<size_t>(column)])].push_back(std::move(row));
  }
  sqlite3_close(db);

  std::vector<TPage> pages;
  CURL* curl = curl_easy_init();
  Json::CharReaderBuilder builder;
  for (const TPeerRequest& request : requests) {
    TPage page{request, {}};
    const std::string reply = curl_replay::Replay(curl, peer, request);
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors);
    const Json::Value result = root.isObject() ? root["result"] : Json::Value();
    auto take = [&](const std::string& table, const std::string& key) {
      auto& rows = byKey[table];
      auto it = rows.find(key);
      if (it == rows.end()) return;
      auto slot = std::find_if(page.tables.begin(), page.tables.end(),
                               [&](const TTableRows& t) { return t.table == table; });
      if (slot == page.tables.end()) slot = page.tables.insert(page.tables.end(), TTableRows{table, {}});
      for (TRow& row : it->second) slot->rows.push_back(std::move(row));
      rows.erase(it);
    };
    if (result.isObject() && result["array"].isArray()) {
      for (const Json::Value& item : result["array"]) {
        if (item.isMember("userid")) take("vd_contact", item["userid"].asString());
        if (item.isMember("id")) {
          const std::string id = std::to_string(item["id"].asInt64());
          take("vd_message", id);
          take("vd_messagenew", id);
        }
      }
    }
    if (result.isObject() && result["group"].isArray()) {
      for (const Json::Value& item : result["group"]) {
        take("vd_group", item["groupid"].asString());
        take("vd_groupuser", item["groupid"].asString());
      }
    }
    if (result.isObject() && result["remarks"].isArray())
      for (const Json::Value& item : result["remarks"]) take("vd_remark", item["acc"].asString());
    pages.push_back(std::move(page));
  }
  curl_easy_cleanup(curl);
  untied = 0;
  for (auto& [table, rows] : byKey) {
    TTableRows rest{table, {}};
    for (auto& [key, list] : rows)
      for (TRow& row : list) rest.rows.push_back(std::move(row));
    untied += rest.rows.size();
    if (!rest.rows.empty() && !pages.empty()) pages.back().tables.push_back(std::move(rest));
  }
  return pages;
}

// The floor's milliseconds: each request again with libcurl, then its
// page's rows through one prepared insert per table in one transaction, into
// db (an account database with the schema and no rows). pageMs gets each
// page's time.
inline double Floor(const TestPeer& peer, const std::vector<TPage>& pages, sqlite3* db, std::vector<double>& pageMs) {
  std::map<std::string, sqlite3_stmt*> inserts;
  const auto start = Clock::now();
  CURL* curl = curl_easy_init();
  pageMs.clear();
  for (const TPage& page : pages) {
    const auto pageStart = Clock::now();
    struct TStamp {
      std::vector<double>& out;
      Clock::time_point from;
      ~TStamp() { out.push_back(Ms(Clock::now() - from)); }
    } stamp{pageMs, pageStart};
    if (curl_replay::Replay(curl, peer, page.request).empty())
      std::fprintf(stderr, "a replayed request failed: %s\n", page.request.target.c_str());
    if (page.tables.empty()) continue;
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (const TTableRows& table : page.tables) {
      sqlite3_stmt*& insert = inserts[table.table];
      if (!insert) {
        std::string marks;
        for (size_t i = 0; i < table.rows.front().size(); ++i) marks += i ? ",?" : "?";
        sqlite3_prepare_v2(db, ("insert into " + table.table + " values(" + marks + ")").c_str(), -1, &insert,
                           nullptr);
      }
      for (const TRow& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
          const int at = static_cast<int>(c + 1);
          const TCell& cell = row[c];
          if (cell.type == SQLITE_INTEGER)
            sqlite3_bind_int64(insert, at, cell.number);
          else if (cell.type == SQLITE_FLOAT)
            sqlite3_bind_double(insert, at, cell.real);
          else if (cell.type == SQLITE_TEXT)
            sqlite3_bind_text(insert, at, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC);
          else if (cell.type == SQLITE_BLOB)
            sqlite3_bind_blob(insert, at, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC);
          else
            sqlite3_bind_null(insert, at);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
          std::fprintf(stderr, "a raw insert into %s failed\n", table.table.c_str());
        sqlite3_reset(insert);
      }
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  }
  curl_easy_cleanup(curl);
  const double ms = Ms(Clock::now() - start);
  for (auto& [table, insert] : inserts) sqlite3_finalize(insert);
  return ms;
}

}  // namespace signin_floor
