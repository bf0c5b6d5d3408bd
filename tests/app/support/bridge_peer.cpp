/*
 * Runs the loopback service the tests talk to, and seeds a companion database. Start brings up the
 * peer and the storage before it builds the product configuration and the environment variables,
 * because these carry the peer's ports. Stop withdraws the storage from the peer before either of
 * them ends. SeedSavedValues uses none of this and writes straight to a SQLite file.
 */
#include "support/bridge_peer.h"

#include <sqlite3.h>
#include <stdlib.h>

bool TBridgePeer::Start(bool serverOverTls) {
  // Kept before ServerAddress runs below, which chooses the port by it.
  serverOverTls_ = serverOverTls;
  if (!http_.Start() || !storage_.Start()) return false;
  objects_.Attach(http_);
  objects_.PutObject(kProductConfigObject, ProductConfig());
  http_.SetReply(kDumpReportPath, TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"});
  storage_.PublishOn(&http_);
  setenv("VORDA_SERVER", ServerAddress().c_str(), 1);
  setenv("VORDA_OSS", ("127.0.0.1:" + std::to_string(http_.HttpsPort())).c_str(), 1);
  return true;
}

void TBridgePeer::Stop() {
  storage_.PublishOn(nullptr);
  storage_.Stop();
  http_.Stop();
}

std::string TBridgePeer::ProductConfig() const {
  return "{\"IM_SERVER_URL\":\"127.0.0.1\",\"IM_SERVER_PORT\":" + std::to_string(http_.HttpsPort()) + "}";
}

std::string TBridgePeer::ServerAddress() const {
  return "127.0.0.1:" + std::to_string(serverOverTls_ ? http_.HttpsPort() : http_.HttpPort());
}

std::vector<TPeerRequest> TBridgePeer::RequestsOf(const std::string& path) const {
  std::vector<TPeerRequest> found;
  for (TPeerRequest& request : http_.Requests())
    if (request.path == path) found.push_back(std::move(request));
  return found;
}

bool SeedSavedValues(const std::string& companionPath, const std::vector<TSavedValue>& values) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(companionPath.c_str(), &db) == SQLITE_OK;
  // The core's own table statement: it keeps a table that exists.
  ok = ok && sqlite3_exec(db,
                          "create table if not exists vd_saveinfo(Type INTEGER(4) default 0,Key Varchar(128),"
                          "Content text,primary key (Type, Key))",
                          nullptr, nullptr, nullptr) == SQLITE_OK;
  // Stays null when opening or preparing fails; sqlite3_finalize accepts null, so the cleanup
  // below serves each outcome.
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "insert or replace into vd_saveinfo(Type,Key,Content) values(?,?,?)", -1, &insert,
                                nullptr) == SQLITE_OK;
  for (const TSavedValue& value : values) {
    if (!ok) break;
    sqlite3_bind_int(insert, 1, std::get<0>(value));
    sqlite3_bind_text(insert, 2, std::get<1>(value).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, std::get<2>(value).c_str(), -1, SQLITE_TRANSIENT);
    // A failed step ends the loop on its next pass. Rows already inserted stay, since no
    // transaction surrounds them.
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // A stepped statement must be reset before sqlite3_bind accepts new values for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return ok;
}
