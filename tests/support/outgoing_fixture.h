// A running host signed in as the own account (session values set directly,
// no login), with an account database, whose IM and user servers are the
// test peer's message service and whose upload server is the peer's file
// storage. For the tests of sending, recall, read marks and deletion.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "file_storage.h"
#include "logic/msg_handler.h"
#include "message_service.h"
#include "net/http_task_manager.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

class OutgoingFixture : public ::testing::Test {
 protected:
  static constexpr const char* kOwn = "10001@vorda.test";
  static constexpr const char* kOwnUserId = "10001";
  static constexpr int kOwnDevice = 2;
  static constexpr const char* kToken = "access-token";

  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(storage.Start());
    messages = std::make_unique<TPeerMessageService>(peer, kToken);
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    host.SetDeviceType(kOwnDevice);
    TAPIEngine& e = engine();
    e.SetAccount(kOwnUserId, kOwn);
    e.SetToken(kToken);
    const std::string address = "127.0.0.1:" + std::to_string(peer.HttpPort());
    e.SetServerAddress("IMSERVER", address);
    e.SetServerAddress("USERSERVER", address);
    e.SetUpServer("127.0.0.1:" + std::to_string(storage.TrackerPort()));
    e.SetDownServer(peer.HttpBase());
  }
  void TearDown() override {
    host.Release();
    EXPECT_TRUE(messages->Failures().empty()) << messages->Failures().front();
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  BaseDBManager& db() { return *engine().GetDBManager(); }
  // A handler over the engine's session, as the workers make them.
  TMsgHandler Handler() { return TMsgHandler(engine().HttpTaskManager(), engine().MessageSession()); }

  std::string Message(int64_t id, const std::string& column) {
    return db().QueryString("select " + column + " from vd_message where id=?", {id});
  }
  std::string Conversation(const std::string& account, const std::string& column) {
    return db().QueryString("select " + column + " from vd_messagenew where account=?", {account});
  }
  int Count(const std::string& where) { return db().QueryInt("select count(*) from vd_message where " + where, -1); }
  // A message from `from` stored as received, with its row id.
  int Received(int64_t msgid, const std::string& from, const std::string& group, const std::string& to,
               const std::string& content, int64_t serial, const std::string& time = "2026-03-01 10:00:00") {
    int atflag = 0;
    return Handler().InsertIncomingMsg(msgid, from, group, 1, 2, to, 0, content, "", time, 0, serial, atflag);
  }
  // Runs a facade call with the requests it queues held back, so a test sees
  // what the call itself did before any worker runs; returns the call's
  // result. ReleaseRequests hands the held requests to the workers.
  int HoldRequests(const std::function<int()>& call) {
    engine().SetRequestSink([this](std::unique_ptr<TAPIPacket> p) { held_.push_back(std::move(p)); });
    const int result = call();
    engine().SetRequestSink(nullptr);
    return result;
  }
  // The codes of the held requests, oldest first.
  std::vector<int> HeldCodes() const {
    std::vector<int> codes;
    for (const auto& p : held_) codes.push_back(p->code);
    return codes;
  }
  void ReleaseRequests() {
    for (auto& p : held_) engine().HttpTaskManager().PostTask(std::move(p));
    held_.clear();
  }
  // The answer of a queued request.
  HostEvent Answer(int code, int dialogID) { return host.AnswerOf(code, dialogID, std::chrono::seconds(30)); }

  static Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
  }

  TempDir dir;
  TestPeer peer;
  TPeerFileStorage storage;
  std::unique_ptr<TPeerMessageService> messages;
  TestHost host;
  std::vector<std::unique_ptr<TAPIPacket>> held_;
};
