// A running host with an account database whose saved values name the own
// account and point every service kind, and the mail domains "vorda.test"
// and "other.test", at the test peer's user service, so user-service requests
// run without an IM login. For the tests of the user service's handlers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"
#include "user_service.h"

class UserServiceFixture : public ::testing::Test {
 protected:
  using Rows = std::vector<std::vector<std::string>>;

  static constexpr const char* kOwnId = "10001";
  static constexpr const char* kOwnAccount = "10001@vorda.test";

  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    service = std::make_unique<TPeerUserService>(peer);
    host.Start();
    host.SetServerInfo("127.0.0.1", peer.HttpPort());
    {
      InfoDBManager info;
      ASSERT_EQ(info.Open(dir.File("VordaChat_info.db")), 1);
      const std::string address = "127.0.0.1:" + std::to_string(peer.HttpPort());
      const std::pair<const char*, const char*> saved[] = {
          {"REGSTATE", "1"}, {"USERID", kOwnId}, {"ACCOUNT", kOwnAccount}, {"LOGINSTATE", "1"}};
      for (const auto& [key, value] : saved) ASSERT_EQ(info.SetSaveInfo(1, key, value), 1);
      for (const char* kind : {"USERSERVER", "PUBSERVER", "GROUPSERVER", "IMSERVER", "vorda.test", "other.test"})
        ASSERT_EQ(info.SetSaveInfo(4, kind, address), 1);
    }
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    ASSERT_EQ(GetAPIEngine()->GetAccount(), kOwnAccount);
  }
  void TearDown() override {
    host.Release();
    peer.Stop();
    if (service) {
      EXPECT_TRUE(service->Failures().empty()) << service->Failures().front();
    }
  }

  // GETs the path (with its query) at the peer and waits for the answer.
  HostEvent Get(const std::string& pathAndQuery) {
    const int dialog = host.CreateDialogID();
    host.SendGet(dialog, (peer.HttpBase() + pathAndQuery).c_str());
    return host.AnswerOf(_REQUEST_HTTP_SENDGET, dialog);
  }
  // POSTs the body to the path at the peer and waits for the answer.
  HostEvent Post(const std::string& path, const std::string& body) {
    const int dialog = host.CreateDialogID();
    host.SendPost(dialog, (peer.HttpBase() + path).c_str(), body.c_str());
    return host.AnswerOf(_REQUEST_HTTP_SENDPOST, dialog, std::chrono::seconds(60));
  }
  // The requests the peer received for a path, oldest first.
  std::vector<TPeerRequest> RequestsTo(const std::string& path) {
    std::vector<TPeerRequest> requests;
    for (TPeerRequest& r : peer.Requests())
      if (r.path == path) requests.push_back(std::move(r));
    return requests;
  }
  std::vector<std::string> TargetsOf(const std::string& path) {
    std::vector<std::string> targets;
    for (const TPeerRequest& r : RequestsTo(path)) targets.push_back(r.target);
    return targets;
  }

  static TAPIEngine& Engine() { return *GetAPIEngine(); }
  static BaseDBManager& Db() { return *Engine().GetDBManager(); }
  static BaseDBManager& InfoDb() { return *Engine().GetInfoDBManager(); }
  static Rows Select(const std::string& sql, const TSqlArgs& args = {}) {
    TQueryResult result;
    EXPECT_EQ(Db().Exec(TSqlStatement{sql, args}, &result), 1) << sql;
    Rows rows;
    for (int r = 0; r < result.RowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < result.ColumnCount(); ++c) rows.back().push_back(result.GetString(r, c));
    }
    return rows;
  }
  static void Run(const TSqlStatement& statement) { ASSERT_EQ(Db().Exec(statement), 1) << statement.sql; }

  TestPeer peer;
  std::unique_ptr<TPeerUserService> service;
  TempDir dir;
  TestHost host;
};
