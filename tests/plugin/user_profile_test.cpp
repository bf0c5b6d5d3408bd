// The own profile end to end: user commands queued by the host (avatars
// uploaded to the peer's file storage, the command posted to its user
// service) and the refresh of the own details that the synchronisation runs
// after a login.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "file_storage.h"
#include "logic/sync_manager.h"
#include "support/time_limits.h"
#include "support/user_service_fixture.h"

namespace {

// Drives commands through the host, waits for the answer, and compares what the peer recorded,
// what the account database holds and what the host's getters return. The fixture seeds one
// profile into both the peer's user service and the engine, so a later difference is the command's
// doing. A command may first upload avatars to the storage, is then posted to the user service,
// and on success is saved locally and perhaps passed on to the group service. Bodies are parsed
// where single members matter and compared as raw text where field order and spacing count.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// Both sides start at version 3 with the name "Me". An accepted command therefore shows up as
// version 4, and sending "Me" again is a modification that changes no name.
class OwnProfile : public UserServiceFixture {
 protected:
  static constexpr const char* kPhone = "13800138000";

  void SetUp() override {
    UserServiceFixture::SetUp();
    // A fatal assertion in the base only leaves the base's own SetUp, so without this check the
    // setup would carry on without a working fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(storage.Start());
    // The address is built from the storage's port, so the storage has to be started before this
    // line.
    Engine().SetUpServer("127.0.0.1:" + std::to_string(storage.TrackerPort()));
    // Downloads go to the peer's own HTTP address. That is why the avatar test expects HttpBase()
    // plus the remote path of an upload.
    Engine().SetDownServer(peer.HttpBase());
    TPeerUser own;
    own.userid = kOwnId;
    own.account = kOwnAccount;
    own.name = "Me";
    own.logo = "http://127.0.0.1/me.png";
    own.userversion = 3;
    own.legalizetag = "tag";
    own.crowntype = 2;
    own.authtype = 3;
    own.allowrecommand = 1;
    service->Users().AddUser(own);
    Engine().SetUserProfile("Me", own.logo, "", "", 3, 1, "tag", 0, 2, 3, 1);
    // The commands below carry this phone as "mobile", so the login belongs to the starting state
    // of each test.
    ASSERT_EQ(host.SetMobileLogin(kPhone, "86", "123456", "device-1", 1), 1);
  }
  // The reverse of SetUp: the base goes down first, while the storage is still there.
  void TearDown() override {
    UserServiceFixture::TearDown();
    storage.Stop();
  }

  // A fresh dialog id ties the answer to this one command, so answers to earlier commands in the
  // same test can't be mistaken for it.
  HostEvent Command(const std::string& json) {
    const int dialog = host.CreateDialogID();
    host.UserCommand(dialog, json.c_str());
    return host.AnswerOf(_REQUEST_HTTP_USERCOMMAND, dialog, PromptLimit(30000));
  }
  // The content is 3000 bytes of 'p', not a picture; the tests only need something to upload. The
  // check is an EXPECT because a fatal assertion can't be used in a function that returns a value.
  std::string File(const std::string& name) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteWholeFile(path, std::string(3000, 'p')));
    return path;
  }
  // Sorting by Key gives the rows a fixed order, so two snapshots can be compared directly. A key
  // that was not saved is missing from the result instead of appearing with an empty text, which
  // keeps "not stored" and "stored empty" apart.
  static std::vector<std::vector<std::string>> SavedProfile() {
    TQueryResult rows;
    EXPECT_EQ(InfoDb().Exec("select Key,Content from vd_saveinfo where Type=1 and Key in ('NAME','ICON','BIGICON',"
                            "'SUMMARY','VERSION','LEGALIZETAG','UNJOINGROUP','CROWNTYPE','AUTHTYPE',"
                            "'ALLOWRECOMMAND') order by Key",
                            &rows),
              1);
    std::vector<std::vector<std::string>> saved;
    for (int r = 0; r < rows.RowCount(); ++r) saved.push_back({rows.GetString(r, 0), rows.GetString(r, 1)});
    return saved;
  }

  TPeerFileStorage storage;
};

// What each command ends with and what the user service received: the
// body's exact bytes, or nothing.
TEST_F(OwnProfile, CommandsEndWithTheirStatusAndSendWhatTheySay) {
  // Returns a function instead of setting the reply at once, because the whole table is built
  // before its first row runs. Only the pointer is captured, so the body has to be a string
  // literal or something else that outlives the table.
  auto refuse = [this](const char* body) {
    return [this, body] {
      TPeerReply reply;
      reply.body = body;
      peer.SetReply(TPeerUserService::kUserCommandPath, reply);
    };
  };
  // Rows that rely on the service's own reply stand before those that script one, so a script that
  // outlasts its row can't reach them. In the bodies, userid, mobile and email come first, then
  // cmd, then the command's other members by name: transid before name in the command becomes name
  // before transid. A leading member that the command brings itself is left out in front, as
  // userid 777 shows.
  const struct {
    const char* what;
    std::function<void()> setup;
    std::string command;
    // 12 stands for a cmd that is absent or not modify, and 11 for an avatar that can't be
    // uploaded; nothing is posted for either. 4 covers code 0 and replies without a code, without
    // a result or without JSON. A negative service code such as -3 is handed on as it is.
    int status;
    std::string sent;  // "" when nothing was posted
  } cases[] = {
      {"another command", [] {}, "{\"cmd\":\"rename\",\"name\":\"X\"}", 12, ""},
      {"no command", [] {}, "{\"name\":\"X\"}", 12, ""},
      {"the same name", [] {}, "{\"cmd\":\"modify\",\"transid\":\"t1\",\"name\":\"Me\"}", 0,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\",\"name\": \"Me\","
       "\"transid\": \"t1\"}"},
      {"a number sent as text", [] {}, "{\"cmd\":\"modify\",\"unjoingroup\":1}", 0,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\",\"unjoingroup\": "
       "\"1\"}"},
      {"a login name with @", [this] { host.SetMobileLogin("me@example.com", "86", "1", "device-1", 1); },
       "{\"cmd\":\"modify\",\"mobile\":\"139\"}", 0,
       "{\"userid\": \"10001\",\"email\": \"me@example.com\",\"cmd\": \"modify\",\"mobile\": \"139\"}"},
      {"its own user id, unknown to the service: code 0", [] {}, "{\"cmd\":\"modify\",\"userid\":\"777\"}", 4,
       "{\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\",\"userid\": \"777\"}"},
      {"a service code", [this] { service->ScriptCode(TPeerUserService::kUserCommandPath, -3); },
       "{\"cmd\":\"modify\"}", -3,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\"}"},
      {"no code", refuse("{\"msg\":\"OK\",\"result\":{\"name\":\"X\"}}"), "{\"cmd\":\"modify\"}", 4,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\"}"},
      {"no result", refuse("{\"code\":1,\"msg\":\"OK\"}"), "{\"cmd\":\"modify\"}", 4,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\"}"},
      {"not JSON", refuse("<html>busy"), "{\"cmd\":\"modify\"}", 4,
       "{\"userid\": \"10001\",\"mobile\": \"13800138000\",\"email\": \"\",\"cmd\": \"modify\"}"},
      {"no storage server", [this] { Engine().SetUpServer(""); },
       "{\"cmd\":\"modify\",\"name\":\"X\",\"logo\":\"" + File("a.png") + "\"}", 11, ""},
  };
  for (const auto& c : cases) {
    // Makes sent[0] below the request of this row and not one left from the row before.
    peer.ClearRequests();
    // The row with the @ login replaces the phone, so every row logs in again. This has to come
    // before setup(), which may replace the login on purpose.
    ASSERT_EQ(host.SetMobileLogin(kPhone, "86", "123456", "device-1", 1), 1);
    c.setup();
    // Taken anew for each row, because rows that end with 0 may change what is stored.
    const auto saved = SavedProfile();
    const TEngineSession before = Engine().Session();
    const HostEvent answer = Command(c.command);
    EXPECT_EQ(answer.status, c.status) << c.what;
    const std::vector<TPeerRequest> sent = RequestsTo(TPeerUserService::kUserCommandPath);
    EXPECT_EQ(sent.empty() ? "" : sent[0].body, c.sent) << c.what;
    // No row may cause a rename: the accepted ones keep the name "Me", and those that ask for "X"
    // fail before anything is stored.
    EXPECT_TRUE(RequestsTo(TPeerUserService::kGroupProcessPath).empty()) << c.what;
    if (c.status != 0) {
      EXPECT_EQ(SavedProfile(), saved) << c.what << ": nothing stored";
      EXPECT_EQ(Engine().Session().version, before.version) << c.what << ": nothing stored";
    }
  }
  // The only row with a logo runs without an upload server, so the storage must have seen nothing.
  EXPECT_TRUE(storage.Uploads().empty());
}

TEST_F(OwnProfile, NewAvatarsAreUploadedAndSentAsDownloadAddresses) {
  const HostEvent answer =
      Command("{\"cmd\":\"modify\",\"logo\":\"" + File("small.png") + "\",\"biglogo\":\"" + File("big.png") + "\"}");
  EXPECT_EQ(answer.status, 0);
  const std::vector<TPeerFileStorage::Upload> uploads = storage.Uploads();
  // Both files hold the same bytes, so only the position tells them apart: the logo is uploaded
  // first and the big logo second. The fatal check protects the indexing below.
  ASSERT_EQ(uploads.size(), 2u);
  const std::vector<TPeerRequest> sent = RequestsTo(TPeerUserService::kUserCommandPath);
  ASSERT_EQ(sent.size(), 1u);
  const Json::Value body = ParseJson(sent[0].body);
  EXPECT_EQ(body["logo"].asString(), peer.HttpBase() + uploads[0].remotePath);
  EXPECT_EQ(body["biglogo"].asString(), peer.HttpBase() + uploads[1].remotePath);
  // The host reports the new addresses as soon as the answer is there, without another login or
  // refresh.
  EXPECT_STREQ(host.GetMyLogo(), (peer.HttpBase() + uploads[0].remotePath).c_str());
  EXPECT_STREQ(host.GetMyBigLogo(), (peer.HttpBase() + uploads[1].remotePath).c_str());
}

TEST_F(OwnProfile, AnAcceptedChangeIsSavedTakenAndANewNameToldToTheGroupService) {
  const HostEvent answer =
      Command("{\"cmd\":\"modify\",\"transid\":\"t9\",\"name\":\"New 'Me'\",\"summary\":\"it's 名\","
              "\"unjoingroup\":\"1\"}");
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\":1,\"msg\":\"OK\"}") << "the group service's reply";
  // All ten keys are there, not just the three the command named. VERSION went from 3 to 4,
  // UNJOINGROUP from 0 to 1, and the quotes in the name and summary came through the database
  // unchanged.
  EXPECT_EQ(SavedProfile(), (std::vector<std::vector<std::string>>{{"ALLOWRECOMMAND", "1"},
                                                                   {"AUTHTYPE", "3"},
                                                                   {"BIGICON", ""},
                                                                   {"CROWNTYPE", "2"},
                                                                   {"ICON", "http://127.0.0.1/me.png"},
                                                                   {"LEGALIZETAG", "tag"},
                                                                   {"NAME", "New 'Me'"},
                                                                   {"SUMMARY", "it's 名"},
                                                                   {"UNJOINGROUP", "1"},
                                                                   {"VERSION", "4"}}));
  EXPECT_STREQ(host.GetMyName(), "New 'Me'");
  EXPECT_STREQ(host.GetMySummary(), "it's 名");
  EXPECT_EQ(host.GetUnJoinGroup(), 1);
  EXPECT_EQ(host.GetAllowRecomand(), 1);
  EXPECT_EQ(host.GetCrownType(), 2);
  EXPECT_EQ(host.GetChampFlag(), 1) << "not part of the reply: kept";
  const std::vector<TPeerRequest> renames = RequestsTo(TPeerUserService::kGroupProcessPath);
  ASSERT_EQ(renames.size(), 1u);
  const Json::Value rename = ParseJson(renames[0].body);
  EXPECT_EQ(rename["cmd"].asString(), "setname");
  EXPECT_EQ(rename["name"].asString(), "New 'Me'");
  // The rename carries a transid of its own with 34 characters, not the "t9" of the command.
  EXPECT_EQ(rename["transid"].asString().size(), 34u);

  // The same name again: no rename, and the user service's reply is the answer.
  const HostEvent again = Command("{\"cmd\":\"modify\",\"name\":\"New 'Me'\"}");
  EXPECT_EQ(again.status, 0);
  // The version counts accepted commands, not differences: an unchanged name still moves it from 4
  // to 5.
  EXPECT_EQ(ParseJson(again.text)["result"]["userversion"].asInt(), 5);
  // The requests were not cleared in between, so the one counted here is the first command's
  // rename.
  EXPECT_EQ(RequestsTo(TPeerUserService::kGroupProcessPath).size(), 1u);
}

// As after event 100004: the synchronisation's first task fetches the own
// details as a friend and stores them.
TEST_F(OwnProfile, TheSynchronisationRefreshesTheOwnDetails) {
  Engine().SyncManager().StartSync(0);
  const auto deadline = std::chrono::steady_clock::now() + PromptLimit(10000);
  // StartSync hands back nothing to wait on here, so the test polls for the row. If the deadline
  // passes, the loop just ends and the comparison below reports the missing row.
  while (Db().QueryInt("select count(*) from vd_contact where userid=10001", 0) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(Select("select account,name,version from vd_contact"), (Rows{{kOwnAccount, "Me", "3"}}));
  const std::vector<TPeerRequest> asked = RequestsTo(TPeerUserDetail::kDetailPath);
  ASSERT_EQ(asked.size(), 1u);
  const Json::Value body = ParseJson(asked[0].body);
  EXPECT_EQ(body["account"].asString(), kOwnAccount);
  // The type is checked as well because asInt() would also turn a JSON true into 1.
  EXPECT_TRUE(body["isfriend"].isInt() && body["isfriend"].asInt() == 1) << asked[0].body;
}

}  // namespace
