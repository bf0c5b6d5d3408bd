// A started host with a fresh account database, signed in as kGroupOwn, and
// the test peer's group server as the engine's "GROUPSERVER": the ground of
// the group handler, group notice and group list tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "group_service.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

inline constexpr char kGroupOwn[] = "10001@vorda.test";
inline constexpr char kGroupOwnName[] = "Me";

class GroupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    groupServer = std::make_unique<TPeerGroupService>(peer);
    groupServer->SetAccount(kGroupOwn);
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    engine().SetServerAddress("GROUPSERVER", "127.0.0.1:" + std::to_string(peer.HttpPort()));
    engine().SetAccount("10001", kGroupOwn);
    engine().SetUserProfile(kGroupOwnName, "", "", "", 4, 0, "", 0, 0, 0, 1);
  }
  // The peer's threads end before the group server they answer from goes
  // (members go in reverse order, the server first).
  void TearDown() override { peer.Stop(); }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  TGroupCache& cache() { return engine().GroupCache(); }
  TDBManager& db() { return *engine().GetDBManager(); }
  TGroupCmdHandler Handler() {
    return TGroupCmdHandler(engine().HttpTaskManager(), cache(), engine().MessageSession());
  }

  std::string Column(const std::string& table, const std::string& where, const std::string& column,
                     const TSqlArgs& args) {
    return db().QueryString("select " + column + " from " + table + " where " + where, args);
  }
  std::string GroupColumn(const std::string& groupId, const std::string& column) {
    return Column("vd_group", "groupid=?", column, {groupId});
  }
  int Count(const std::string& table, const std::string& where = "1", const TSqlArgs& args = {}) {
    return db().QueryInt("select count(*) from " + table + " where " + where, -1, args);
  }
  std::vector<HostEvent> Events(int code) { return host.EventsOf(code); }
  // Requests the peer's group server received with this "cmd".
  size_t GroupRequests(const std::string& cmd) {
    size_t n = 0;
    for (const TPeerRequest& r : peer.Requests()) {
      n += r.path == "/group/info/process.do" && r.body.find("\"cmd\": \"" + cmd + "\"") != std::string::npos;
    }
    return n;
  }

  // A group the peer knows, with the own account as a member of role `role`.
  static TPeerGroup PeerGroup(const std::string& id, const std::string& name, int role = 3) {
    TPeerGroup g;
    g.groupId = id;
    g.name = name;
    g.members[kGroupOwn] = role;
    return g;
  }

  TestPeer peer;
  std::unique_ptr<TPeerGroupService> groupServer;
  TempDir dir;
  TestHost host;
};
