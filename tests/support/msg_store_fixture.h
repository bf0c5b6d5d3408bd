// A fresh account database and message handlers over it, for the tests of the
// message store and the conversation rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "db/db_manager.h"
#include "logic/msg_handler.h"
#include "net/http_task_manager.h"
#include "support/temp_dir.h"

inline constexpr char kOwnAccount[] = "10001@vorda.test";
inline constexpr int kOwnDevice = 3;
inline constexpr int kOwnVersion = 7;

class MsgStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_shared<TDBManager>();
    ASSERT_EQ(db->Open(dir.File("VordaChat.db")), 1);
  }

  // A handler of the own account, with `openChat` open in the host.
  TMsgHandler Handler(const std::string& openChat = "") {
    TMsgSession session;
    session.db = db;
    session.account = kOwnAccount;
    session.deviceType = kOwnDevice;
    session.version = kOwnVersion;
    session.openChat = openChat;
    return TMsgHandler(tasks, std::move(session));
  }
  // A received text message (type 0, version 2, no mention) with its row id.
  int Incoming(int64_t msgid, const std::string& from, const std::string& group, const std::string& to,
               const std::string& content, int64_t serial = 0, int fromdev = 1,
               const std::string& time = "2026-03-01 10:00:00") {
    int atflag = -1;
    return Handler().InsertIncomingMsg(msgid, from, group, fromdev, 2, to, 0, content, "", time, 0, serial, atflag);
  }
  std::string Message(int64_t id, const std::string& column) {
    return db->QueryString("select " + column + " from vd_message where id=?", {id});
  }
  std::string Conversation(const std::string& account, const std::string& column) {
    return db->QueryString("select " + column + " from vd_messagenew where account=?", {account});
  }
  int Count(const std::string& table, const std::string& where = "1") {
    return db->QueryInt("select count(*) from " + table + " where " + where, -1);
  }

  TempDir dir;
  THttpTaskManager tasks{nullptr};
  std::shared_ptr<TDBManager> db;
};
