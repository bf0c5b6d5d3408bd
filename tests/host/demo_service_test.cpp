// The demo service with real hosts: each demo account signed in by a child
// host (demo_host_child, libplugin.so only) against the service running in
// this process. Texts, read marks, recalls, pictures and files travel from
// one host to another, through the push or, for a host that was away,
// through the history of its next sign-in; group texts reach the members;
// the state (conversations, groups, uploads) outlives a restart of the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_fixture.h"
#include "demo_harness.h"
#include "demo_large.h"
#include "demo_service.h"
#include "message_service.h"
#include "peer_json.h"
#include "support/temp_dir.h"

namespace {

using namespace demo_harness;

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoService : public TDemoServiceTest {
 protected:
  void SetUp() override {
    options.echoDelayMs = 50;
    ASSERT_TRUE(StartService());
  }

  // Texts of a conversation as the host stored them, oldest row first:
  // msgid, serialid, content, revokeflag, msgtype.
  static std::vector<std::vector<std::string>> Rows(TDemoChild& host, const std::string& from) {
    return host.Query("select msgid, serialid, content, revokeflag, msgtype from vd_message where fromuser='" + from +
                      "' and totype=0 and msgtype<>9 order by id");
  }

  // How many rows of the group's conversation the host stored with the text.
  static size_t GroupRows(TDemoChild& host, const std::string& group, const std::string& text) {
    return host.Query("select msgid from vd_message where touser='" + group + "' and content='" + text + "'").size();
  }

  // A signed request of a client to the object store, as it arrives over HTTPS.
  TPeerReply ObjectRequest(const std::string& method, const std::string& key, const std::string& body) {
    char date[64];
    const time_t now = time(nullptr);
    tm parts{};
    gmtime_r(&now, &parts);
    strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    const std::string bucket = std::string(kPeerOssBucketHost).substr(0, std::string(kPeerOssBucketHost).find('.'));
    const std::string toSign = method + "\n\n\n" + date + "\n/" + bucket + key;
    TPeerRequest request;
    request.scheme = "https";
    request.method = method;
    request.target = key;
    request.path = key;
    request.headers = {{"Date", date},
                       {"Authorization", std::string("OSS ") + kPeerOssAccessKeyId + ":" +
                                             TPeerObjectStore::Sign(kPeerOssAccessKeySecret, toSign)}};
    request.body = body;
    return service->objects->Handle(request);
  }

  // The account of a new group that the service hands to the host's
  // account, as the program asks for one before "create".
  static std::string NewGroupAccount(TDemoChild& host, const std::string& account) {
    const int id = host.CallInt(std::string("post ") + TPeerLoginService::kCreateGroupPath +
                                " LOGIN {\"transid\":\"$transid\",\"account\":\"" + account + "\"}");
    return ParsePeerJson(host.AnswerOf(kPost, id).text)["result"]["groupaccount"].asString();
  }

  void TearDown() override {
    if (service)
      for (const std::string& failure : service->relay->Failures()) ADD_FAILURE() << failure;
  }

};

// 200 texts from A reach B once each, in order, with the service's serial
// ids; B's read mark and A's recall come back; a picture and a file arrive
// and download; 50 texts sent while B is away come with its next sign-in.
TEST_F(DemoService, OneToOneTextsMarksRecallsFilesAndAbsence) {
  const std::string a = kAccounts[0].account;
  const std::string b = kAccounts[1].account;
  auto hostA = SignIn(0);
  auto hostB = SignIn(1);
  constexpr int kTexts = 200;
  std::vector<int> rows;
  for (int i = 0; i < kTexts; ++i) rows.push_back(hostA->CallInt("send " + b + " 0 text " + std::to_string(i)));
  ASSERT_TRUE(hostA->WaitCount(kSend, kTexts));
  for (const TEvent& answer : hostA->EventsOf(kSend)) EXPECT_EQ(answer.status, 0) << answer.text;
  ASSERT_TRUE(hostB->WaitCount(kMessage, kTexts));

  const auto sent = hostA->Query("select msgid, serialid, content from vd_message where touser='" + b +
                                 "' and sendstate=1 order by id");
  ASSERT_EQ(sent.size(), static_cast<size_t>(kTexts));
  auto received = Rows(*hostB, a);
  ASSERT_EQ(received.size(), static_cast<size_t>(kTexts));
  for (int i = 0; i < kTexts; ++i) {
    EXPECT_EQ(received[i][2], "text " + std::to_string(i)) << "in the order sent";
    EXPECT_EQ(received[i][0], sent[i][0]) << "the service's message id";
    EXPECT_EQ(received[i][1], std::to_string(i + 1)) << "serial ids count up in the conversation";
    EXPECT_EQ(received[i][1], sent[i][1]);
  }
  std::set<int> announced;
  for (const TEvent& e : hostB->EventsOf(kMessage)) EXPECT_TRUE(announced.insert(e.dialog).second) << "announced twice";

  // B reads: A learns it.
  hostB->Call("read " + a);
  ASSERT_TRUE(hostA->WaitFor([&](const std::vector<TEvent>& events) {
    for (const TEvent& e : events)
      if (e.method == kMaxReaded && e.text.find(b) != std::string::npos) return true;
    return false;
  })) << "no read mark from B";

  // A recalls its first text: B's copy is marked recalled.
  const int revoke = rows.front();
  hostA->Call("revoke " + std::to_string(revoke));
  EXPECT_EQ(hostA->AnswerOf(kRevoke, revoke).status, 0);
  ASSERT_TRUE(hostB->WaitCount(kMessage, kTexts + 1));
  EXPECT_EQ(Rows(*hostB, a).front()[3], "1") << "the recalled text carries its mark";

  // A picture and a file: B gets each as a message and downloads it.
  const std::string picture = dir.File("picture.png");
  const std::string document = dir.File("notes.txt");
  std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n") + std::string(5000, 'p');
  std::ofstream(document, std::ios::binary) << "meeting notes\n" + std::string(20000, 'n');
  for (const auto& [path, type] : {std::make_pair(picture, 2), std::make_pair(document, 3)}) {
    const size_t before = hostB->EventsOf(kMessage).size();
    const int row = hostA->CallInt("file " + b + " " + std::to_string(type) + " " + path);
    EXPECT_EQ(hostA->AnswerOf(kSendFile, row).status, 0);
    ASSERT_TRUE(hostB->WaitCount(kMessage, before + 1));
    const auto got = hostB->Query("select content from vd_message where fromuser='" + a +
                                  "' and msgtype=" + std::to_string(type));
    ASSERT_EQ(got.size(), 1u);
    const std::string copy = dir.File("copy-" + std::to_string(type));
    const int download = hostB->CallInt("download " + got[0][0] + " " + copy);
    EXPECT_EQ(hostB->AnswerOf(kDownload, download).status, 0);
    EXPECT_EQ(ReadFile(copy), ReadFile(path)) << "type " << type;
  }

  // B is away for 50 texts; its next sign-in brings each once.
  hostB->Quit();
  constexpr int kAway = 50;
  const size_t answered = hostA->EventsOf(kSend).size();
  for (int i = 0; i < kAway; ++i) hostA->Call("send " + b + " 0 away " + std::to_string(i));
  ASSERT_TRUE(hostA->WaitCount(kSend, answered + kAway));
  hostB = SignIn(1);
  received = Rows(*hostB, a);
  std::map<std::string, int> copies;
  for (const auto& row : received) ++copies[row[2]];
  for (int i = 0; i < kAway; ++i) EXPECT_EQ(copies["away " + std::to_string(i)], 1) << "away " << i;
  EXPECT_EQ(received.size(), static_cast<size_t>(kTexts + 2 + kAway));
}

// Both hosts show their conversation with each other and answer every new
// message and read mark with a read update, as the chat page does. Through
// 20 texts each posts at most one read mark per message of the
// conversation. Once the last marks have travelled, a read update posts only
// the point a host still owes: its own last text, whose serial came with the
// send's answer after the other side's mark for it had been answered, and
// that once; a read update after that posts nothing.
TEST_F(DemoService, OpenConversationsPostReadMarksOnlyForNewMessages) {
  const std::string a = kAccounts[0].account;
  const std::string b = kAccounts[1].account;
  auto hostA = SignIn(0);
  auto hostB = SignIn(1);
  constexpr int kReadUpdate = -1;  // the child's own line before each read update
  constexpr int kLastRead = 200208;
  hostA->Call("open " + b);
  hostB->Call("open " + a);

  constexpr int kTexts = 20;
  for (int i = 0; i < kTexts; ++i) {
    TDemoChild& from = i % 2 == 0 ? *hostA : *hostB;
    TDemoChild& to = i % 2 == 0 ? *hostB : *hostA;
    const size_t before = to.EventsOf(kMessage).size();
    const int row = from.CallInt("send " + (i % 2 == 0 ? b : a) + " 0 text " + std::to_string(i));
    ASSERT_EQ(from.AnswerOf(kSend, row).status, 0);
    ASSERT_TRUE(to.WaitCount(kMessage, before + 1)) << "text " << i;
  }

  // The read marks each account posted, as the service received them.
  auto marks = [&](const std::string& from) {
    std::vector<int64_t> ids;
    for (const TPeerRequest& request : service->http.Requests())
      if (request.path == "/im/readed/user/readed.do") {
        const Json::Value body = ParsePeerJson(request.body);
        if (body["from"].asString() == from) ids.push_back(body["id"].asInt64());
      }
    return ids;
  };
  auto posts = [&](const std::string& from) { return marks(from).size(); };
  // Settled: every read update of both hosts answered, every posted mark
  // arrived at the other side, and neither host changed while the service
  // was counted.
  auto settled = [&] {
    const size_t eventsA = hostA->Events().size();
    const size_t eventsB = hostB->Events().size();
    const bool answered = hostA->EventsOf(kLastRead).size() == hostA->EventsOf(kReadUpdate).size() &&
                          hostB->EventsOf(kLastRead).size() == hostB->EventsOf(kReadUpdate).size();
    const bool arrived = hostB->EventsOf(kMaxReaded).size() == posts(a) &&
                         hostA->EventsOf(kMaxReaded).size() == posts(b);
    return answered && arrived && hostA->Events().size() == eventsA && hostB->Events().size() == eventsB;
  };
  const size_t bound = kTexts;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!settled() && posts(a) <= bound && posts(b) <= bound && std::chrono::steady_clock::now() < deadline)
    hostA->WaitFor([](const std::vector<TEvent>&) { return false; }, std::chrono::milliseconds(20));
  EXPECT_LE(posts(a), bound) << "read marks posted in answer to read marks";
  EXPECT_LE(posts(b), bound) << "read marks posted in answer to read marks";
  ASSERT_TRUE(settled());
  EXPECT_GE(posts(b), kTexts / 2u) << "each text A sent was marked read by B";
  for (const std::string& account : {a, b}) {
    const std::vector<int64_t> ids = marks(account);
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size()) << account << " posted a point twice";
  }

  // The newest point of the conversation a host stored, and what it owes.
  auto newest = [](TDemoChild& host) {
    const auto rows = host.Query("select max(serialid) from vd_message where totype=0 and deleted=0");
    return rows.empty() ? int64_t{0} : std::stoll(rows[0][0]);
  };
  struct Reader {
    TDemoChild* host;
    std::string account;
    std::string other;
  };
  for (const Reader& reader : {Reader{hostA.get(), a, b}, Reader{hostB.get(), b, a}}) {
    const std::vector<int64_t> before = marks(reader.account);
    const int64_t point = newest(*reader.host);
    ASSERT_FALSE(before.empty());
    const int64_t posted = *std::max_element(before.begin(), before.end());
    ASSERT_GE(point, posted);
    const size_t owed = point > posted ? 1 : 0;
    for (size_t round = 0; round < 2; ++round) {
      const int dialog = reader.host->CallInt("read " + reader.other);
      EXPECT_EQ(reader.host->AnswerOf(kLastRead, dialog).status, 0);
      const std::vector<int64_t> after = marks(reader.account);
      ASSERT_EQ(after.size(), before.size() + owed) << reader.account << (round ? ": a point posted twice" : "");
      EXPECT_EQ(*std::max_element(after.begin(), after.end()), point) << reader.account;
    }
  }
}

// A text to the group of the five reaches the other four once each; a
// member removed from the group gets no more and may not send to it.
TEST_F(DemoService, GroupTextsReachTheMembersAndNotARemovedOne) {
  std::vector<std::unique_ptr<TDemoChild>> hosts;
  for (int n = 0; n < 5; ++n) hosts.push_back(SignIn(n));
  const std::string group = TPeerDemo::kDemoGroup;
  hosts[0]->Call("send " + group + " 0 hello group");
  for (int n = 1; n < 5; ++n) {
    ASSERT_TRUE(hosts[n]->WaitCount(kMessage, 1)) << "member " << n;
    EXPECT_EQ(GroupRows(*hosts[n], group, "hello group"), 1u) << "member " << n;
  }

  ASSERT_TRUE(service->users->Groups().EditGroup(group, [&](TPeerGroup& g) { g.members.erase(kAccounts[4].account); }));
  const int refused = hosts[4]->CallInt("send " + group + " 0 still here");
  EXPECT_EQ(hosts[4]->AnswerOf(kSend, refused).status, TPeerRelayService::kNotMember);
  hosts[0]->Call("send " + group + " 0 after the removal");
  for (int n = 1; n < 4; ++n) {
    ASSERT_TRUE(hosts[n]->WaitCount(kMessage, 2)) << "member " << n;
    EXPECT_EQ(GroupRows(*hosts[n], group, "after the removal"), 1u);
    EXPECT_EQ(GroupRows(*hosts[n], group, "still here"), 0u);
  }
  EXPECT_EQ(GroupRows(*hosts[4], group, "after the removal"), 0u) << "the removed member";
}

// A group made by the second account is its own: it owns it, each member
// lists it, its rename reaches the other members' libraries as one group
// notice each, and its removal of a member reaches that member.
TEST_F(DemoService, GroupCommandsActAsTheirAccountAndNoticesReachEachMember) {
  constexpr int kGroupNotice = 100009;
  std::vector<std::unique_ptr<TDemoChild>> hosts;
  for (int n = 0; n < 3; ++n) hosts.push_back(SignIn(n));
  const std::string one = kAccounts[0].account;
  const std::string two = kAccounts[1].account;
  const std::string three = kAccounts[2].account;
  const std::string group = NewGroupAccount(*hosts[1], two);
  auto post = [&](TDemoChild& host, const std::string& body) {
    const TEvent answer =
        host.AnswerOf(kPost, host.CallInt("post /group/info/process.do GROUPSERVER " + body));
    EXPECT_EQ(answer.status, 0) << body;
    return answer.text;
  };
  // The group notices of the kind among a host's events.
  auto notices = [&](const std::vector<TEvent>& events, const std::string& kind) {
    size_t n = 0;
    for (const TEvent& e : events)
      n += e.method == kGroupNotice && e.text.find("\"notify\":\"" + kind + "\"") != std::string::npos && e.text.find(group) != std::string::npos;
    return n;
  };
  auto allAcknowledged = [&] {
    return service->im.WaitFor([&] { return service->im.UnackedPushes() == 0; }, 60000);
  };

  post(*hosts[1], "{\"cmd\":\"create\",\"transid\":\"$transid\",\"groupaccount\":\"" + group +
                      "\",\"groupname\":\"Two's\",\"type\":\"0\",\"user\":[{\"id\":\"" + one + "\"},{\"id\":\"" +
                      three + "\"}]}");
  const std::optional<TPeerGroup> made = service->users->Groups().Group(group);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->members, (std::map<std::string, int>{{one, 3}, {two, 1}, {three, 3}}));
  // Each account's list holds the new group and no group it is not in.
  for (int n = 0; n < 3; ++n) {
    const Json::Value listed = ParsePeerJson(
        post(*hosts[n], "{\"cmd\":\"getupdate\",\"transid\":\"$transid\",\"fromid\":0,\"group\":[]}"));
    std::set<std::string> ids;
    for (const Json::Value& element : listed["result"]["group"]) ids.insert(element["groupid"].asString());
    EXPECT_EQ(ids.count(group), 1u) << "account " << n;
    for (const std::string& id : ids)
      EXPECT_EQ(service->users->Groups().Group(id)->members.count(kAccounts[static_cast<size_t>(n)].account), 1u)
          << "account " << n << " is sent " << id;
  }

  post(*hosts[1], "{\"cmd\":\"set\",\"transid\":\"$transid\",\"groupid\":\"" + group +
                      "\",\"groupname\":\"Renamed by Two\"}");
  for (int n : {0, 2})
    ASSERT_TRUE(hosts[n]->WaitFor([&](const std::vector<TEvent>& events) { return notices(events, "set") > 0; }))
        << "account " << n << " hears of the rename";
  ASSERT_TRUE(allAcknowledged());
  for (int n : {0, 2}) EXPECT_EQ(notices(hosts[n]->Events(), "set"), 1u) << "account " << n;

  post(*hosts[1], "{\"cmd\":\"remove\",\"transid\":\"$transid\",\"groupid\":\"" + group +
                      "\",\"user\":[{\"id\":\"" + three + "\"}]}");
  ASSERT_TRUE(hosts[2]->WaitFor([&](const std::vector<TEvent>& events) { return notices(events, "remove") > 0; }))
      << "the removed member hears of it";
  ASSERT_TRUE(allAcknowledged());
  EXPECT_EQ(notices(hosts[2]->Events(), "remove"), 1u);

  // The transfer: the new owner hears it, and so does the previous one, a
  // member now.
  post(*hosts[1], "{\"cmd\":\"grantuser\",\"transid\":\"$transid\",\"groupid\":\"" + group +
                      "\",\"owner\":[{\"id\":\"" + one + "\"}]}");
  ASSERT_TRUE(hosts[0]->WaitFor([&](const std::vector<TEvent>& events) { return notices(events, "grantowner") > 0; }))
      << "the new owner hears of it";
  ASSERT_TRUE(hosts[1]->WaitFor([&](const std::vector<TEvent>& events) { return notices(events, "grantmember") > 0; }))
      << "the previous owner hears of it";
}

// The service restarts on its state: both accounts sign in again with their
// saved databases, the conversation is there and goes on with new ids; a
// group made and renamed by a program keeps its name and members and takes
// sends; a picture, a file and an object uploaded before still download,
// and a new upload takes a place of its own.
TEST_F(DemoService, ARestartKeepsTheState) {
  const std::string a = kAccounts[0].account;
  const std::string b = kAccounts[1].account;
  const std::string c = kAccounts[2].account;
  std::string group;
  struct Upload {
    int msgtype;
    std::string name;
    std::string bytes;
    std::string url = "";  // as B stored it
  };
  std::vector<Upload> uploads = {{2, "picture.png", std::string("\x89PNG\r\n\x1a\n") + std::string(5000, 'p')},
                                 {3, "notes.txt", "meeting notes\n" + std::string(20000, 'n')}};
  const std::string objectKey = "/2026-12-13/avatar-10001.png";
  const std::string objectBytes = "avatar " + std::string(3000, 'a');
  {
    auto hostA = SignIn(0);
    auto hostB = SignIn(1);
    hostA->Call("send " + b + " 0 before the restart");
    ASSERT_TRUE(hostB->WaitCount(kMessage, 1));
    hostB->Call("send " + a + " 0 an answer");
    ASSERT_TRUE(hostA->WaitCount(kMessage, 1));

    group = NewGroupAccount(*hostA, a);
    for (const std::string& body :
         {"{\"cmd\":\"create\",\"transid\":\"$transid\",\"groupaccount\":\"" + group +
              "\",\"groupname\":\"Made here\",\"type\":\"0\",\"user\":[{\"id\":\"" + b + "\"},{\"id\":\"" + c + "\"}]}",
          "{\"cmd\":\"set\",\"transid\":\"$transid\",\"groupid\":\"" + group + "\",\"groupname\":\"Renamed here\"}"}) {
      const int id = hostA->CallInt("post /group/info/process.do GROUPSERVER " + body);
      EXPECT_EQ(hostA->AnswerOf(kPost, id).status, 0) << body;
    }
    // The rename's notice reaches B as a message of the group: counted
    // before the uploads' messages are.
    ASSERT_TRUE(hostB->WaitFor([](const std::vector<TEvent>& events) {
      bool notice = false;
      for (const TEvent& e : events) {
        if (notice && e.method == kMessage) return true;
        notice = notice || e.method == 100009;
      }
      return false;
    })) << "the rename's notice";

    for (Upload& upload : uploads) {
      const std::string path = dir.File(upload.name);
      std::ofstream(path, std::ios::binary) << upload.bytes;
      const int row = hostA->CallInt("file " + b + " " + std::to_string(upload.msgtype) + " " + path);
      EXPECT_EQ(hostA->AnswerOf(kSendFile, row).status, 0);
      // Waits for the file's own row: a message event counted here may be
      // an earlier notice's.
      const std::string query = "select content from vd_message where fromuser='" + a +
                                "' and msgtype=" + std::to_string(upload.msgtype);
      std::vector<std::vector<std::string>> got;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while ((got = hostB->Query(query)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(got.size(), 1u) << upload.name;
      upload.url = got[0][0];
    }
  }
  EXPECT_EQ(ObjectRequest("PUT", objectKey, objectBytes).status, 200);

  RestartService();
  auto hostA = SignIn(0);
  auto hostB = SignIn(1);
  auto hostC = SignIn(2);
  hostA->Call("send " + b + " 0 after the restart");
  ASSERT_TRUE(hostB->WaitFor([&](const std::vector<TEvent>& events) {
    for (const TEvent& e : events)
      if (e.method == kMessage && e.text.find("after the restart") != std::string::npos) return true;
    return false;
  }));
  std::vector<std::vector<std::string>> rows;  // the texts, without the uploads
  for (const auto& row : Rows(*hostB, a))
    if (row[4] == "0") rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "before the restart");
  EXPECT_EQ(rows[1][2], "after the restart");
  EXPECT_EQ(rows[1][1], "5") << "the serial ids go on after two texts and two uploads";
  EXPECT_GT(std::stoll(rows[1][0]), std::stoll(rows[0][0])) << "message ids are never given twice";
  EXPECT_EQ(Rows(*hostA, b).size(), 1u) << "A keeps B's answer";

  // The program's group: its name and members, and a send reaches the others.
  const std::optional<TPeerGroup> made = service->users->Groups().Group(group);
  ASSERT_TRUE(made.has_value()) << "the group made before the restart";
  EXPECT_EQ(made->name, "Renamed here");
  EXPECT_EQ(made->members, (std::map<std::string, int>{{a, 1}, {b, 3}, {c, 3}}));
  const int sent = hostB->CallInt("send " + group + " 0 group after the restart");
  EXPECT_EQ(hostB->AnswerOf(kSend, sent).status, 0);
  for (TDemoChild* member : {hostA.get(), hostC.get()}) {
    ASSERT_TRUE(member->WaitFor([&](const std::vector<TEvent>& events) {
      for (const TEvent& e : events)
        if (e.method == kMessage && e.text.find("group after the restart") != std::string::npos) return true;
      return false;
    }));
    EXPECT_EQ(GroupRows(*member, group, "group after the restart"), 1u);
  }

  // A new upload does not take the place of an earlier one; each earlier
  // one downloads as it was.
  const std::string later = dir.File("later.txt");
  std::ofstream(later, std::ios::binary) << "uploaded after the restart";
  const int row = hostA->CallInt("file " + b + " 3 " + later);
  EXPECT_EQ(hostA->AnswerOf(kSendFile, row).status, 0);
  for (const Upload& upload : uploads) {
    const std::string copy = dir.File("copy-" + upload.name);
    const int download = hostB->CallInt("download " + upload.url + " " + copy);
    EXPECT_EQ(hostB->AnswerOf(kDownload, download).status, 0) << upload.name;
    EXPECT_TRUE(ReadFile(copy) == upload.bytes) << upload.name << " downloads as it was";
  }
  const TPeerReply object = ObjectRequest("GET", objectKey, "");
  EXPECT_EQ(object.status, 200);
  EXPECT_TRUE(object.body == objectBytes) << "the object as it was";
}

// The echoing account reads each text and answers it.
TEST_F(DemoService, TheEchoAccountReadsAndAnswers) {
  auto host = SignIn(0);
  host->Call(std::string("send ") + TPeerDemo::kEchoAccount + " 0 are you there");
  ASSERT_TRUE(host->WaitFor([&](const std::vector<TEvent>& events) {
    bool read = false, answered = false;
    for (const TEvent& e : events) {
      read |= e.method == kMaxReaded && e.text.find(TPeerDemo::kEchoAccount) != std::string::npos;
      answered |= e.method == kMessage && e.text.find("Echo: are you there") != std::string::npos;
    }
    return read && answered;
  }));
}

// A profile the account changed comes back with its next sign-in: the
// login reply carries the new name and summary under a newer version, not
// the ones the account started with.
TEST_F(DemoService, AChangedProfileComesWithTheNextSignIn) {
  {
    auto host = SignIn(0);
    const int id = host->CallInt(std::string("post ") + TPeerUserService::kUserCommandPath +
                                 " USERSERVER {\"transid\":\"$transid\",\"cmd\":\"modify\",\"userid\":\"" +
                                 kAccounts[0].userId + "\",\"name\":\"RenamedOne\",\"summary\":\"Back at noon\"}");
    EXPECT_EQ(host->AnswerOf(kPost, id).status, 0);
  }
  auto again = SignIn(0);
  const std::vector<TEvent> logins = again->EventsOf(kLoginAccepted);
  ASSERT_FALSE(logins.empty());
  const Json::Value reply = ParsePeerJson(logins.front().text);
  EXPECT_EQ(reply["result"]["name"].asString(), "RenamedOne") << logins.front().text;
  EXPECT_EQ(reply["result"]["summary"].asString(), "Back at noon") << logins.front().text;
  EXPECT_GT(std::stoi(reply["result"]["userversion"].asString()), kAccounts[0].userVersion) << "a newer profile";
}

// Refusals come back as the send's status: an unknown addressee, and a
// sender the addressee has blocked.
TEST_F(DemoService, RefusedSendsReportTheServiceCode) {
  auto hostA = SignIn(0);
  const int unknown = hostA->CallInt("send 55555@vorda.test 0 anybody");
  EXPECT_EQ(hostA->AnswerOf(kSend, unknown).status, TPeerRelayService::kUnknownAccount);
  {
    auto hostB = SignIn(1);
    const int id = hostB->CallInt(std::string("post ") + TPeerUserService::kSetBlackPath +
                                  " USERSERVER {\"transid\":\"$transid\",\"adduser\":\"" + kAccounts[0].account + "\"}");
    EXPECT_EQ(hostB->AnswerOf(kPost, id).status, 0);
  }
  const int blocked = hostA->CallInt("send " + kAccounts[1].account + " 0 let me in");
  EXPECT_EQ(hostA->AnswerOf(kSend, blocked).status, TPeerRelayService::kBlocked);
}

// A text the service stored though its answer never reached the sender,
// sent again once more than a page of newer messages of the conversation
// came in: the resend finds the stored copy however far back it lies, posts
// nothing, and the sender's row takes the copy's ids. Each side holds the
// text once, also after both sign in again and synchronise their history.
TEST_F(DemoService, AResentTextWhoseAnswerWasLostIsKeptOnceBehindManyNewerMessages) {
  const std::string a = kAccounts[0].account;
  const std::string b = kAccounts[1].account;
  auto hostA = SignIn(0);
  auto hostB = SignIn(1);
  // The send path stores each text; while losing is set, the next answer is
  // lost on its way back.
  const auto losing = std::make_shared<std::atomic<bool>>(false);
  const TestPeer::Handler send = service->http.HandlerOf(TPeerMessageService::kUserSend);
  ASSERT_TRUE(send);
  service->http.SetHandler(TPeerMessageService::kUserSend, [losing, send](const TPeerRequest& request) {
    const TPeerReply reply = send(request);
    return losing->exchange(false) ? TPeerMessageService::ServerError() : reply;
  });
  const auto rowsOf = [](TDemoChild& host, const std::string& text) {
    return host.Query("select msgid, sendstate from vd_message where content='" + text + "'");
  };
  for (const int newer : {21, 101}) {
    SCOPED_TRACE(std::to_string(newer) + " newer messages");
    const std::string text = "lost answer " + std::to_string(newer);
    *losing = true;
    const size_t receivedByB = hostB->EventsOf(kMessage).size();
    const int row = hostA->CallInt("send " + b + " 0 " + text);
    ASSERT_NE(hostA->AnswerOf(kSend, row).status, 0);
    ASSERT_TRUE(hostB->WaitCount(kMessage, receivedByB + 1)) << "the stored text reaches the receiver";

    const size_t receivedByA = hostA->EventsOf(kMessage).size();
    for (int i = 0; i < newer; ++i) ASSERT_EQ(service->relay->Send(b, a, "msg", "newer " + std::to_string(i), "").code, 1);
    ASSERT_TRUE(hostA->WaitCount(kMessage, receivedByA + static_cast<size_t>(newer)));

    const size_t relayed = service->relay->Relayed();
    hostA->Call("resend " + std::to_string(row));
    ASSERT_TRUE(hostA->WaitFor([&](const std::vector<TEvent>& events) {
      return std::count_if(events.begin(), events.end(),
                           [&](const TEvent& e) { return e.method == kSend && e.dialog == row; }) == 2;
    }));
    EXPECT_EQ(hostA->EventsOf(kSend).back().status, 0);
    EXPECT_EQ(service->relay->Relayed(), relayed) << "nothing is posted again";

    // Both sign in again: the login's history brings no second copy.
    hostA->Quit();
    hostB->Quit();
    hostA = SignIn(0);
    hostB = SignIn(1);
    const auto atB = rowsOf(*hostB, text);
    const auto atA = rowsOf(*hostA, text);
    ASSERT_EQ(atB.size(), 1u) << "the receiver holds the text once";
    ASSERT_EQ(atA.size(), 1u) << "the sender holds the text once";
    EXPECT_EQ(atA[0][1], "1") << "sent";
    EXPECT_EQ(atA[0][0], atB[0][0]) << "the sender's row has the service's id";
  }
}

}  // namespace

// The large account's first sign-in: every friend's profile, every group,
// the newest one-to-one page and the newest message of each group it asks
// for, each conversation unread exactly when the service holds unread
// messages in it; no page exceeds the client's reply buffer (the relay's
// failures, checked at the end).
TEST_F(DemoService, TheLargeAccountSignsInWithItsNewestPages) {
  options.largeAccount = true;
  RestartService();
  TDemoChild host(service->http.HttpPort(), dir.File("large.db"), TPeerLarge::Account().phone);
  // Thousands of rows: a sanitizer build on a busy machine needs minutes.
  ASSERT_TRUE(host.SignedIn(std::chrono::minutes(4)));
  auto count = [&](const std::string& sql) { return std::stoi(host.Query(sql).at(0).at(0)); };
  EXPECT_EQ(count("select count(*) from vd_contact where isfriend=1"), TPeerLarge::kFriends + 1) << "and Echo";
  EXPECT_EQ(count("select count(*) from vd_group"), TPeerLarge::kGroups + 1) << "and the demo group";
  // The newest page of one-to-one messages: the last message of each of the
  // last 100 conversations with friends.
  const auto personal = host.Query("select account, unread from vd_messagenew where totype=0 order by account");
  ASSERT_EQ(personal.size(), 100u);
  for (int n = 0; n < 100; ++n) {
    const int c = TPeerLarge::kPersonal - 100 + n;
    EXPECT_EQ(personal[n][0], TPeerLarge::User(c));
    EXPECT_EQ(personal[n][1] != "0", TPeerLarge::Unread(c) > 0) << personal[n][0];
  }
  const auto groups = host.Query("select account, unread from vd_messagenew where totype=1");
  EXPECT_EQ(groups.size(), 300u) << "the groups of a first download";
  for (const auto& row : groups) {
    const int g = std::stoi(row[0]) - 50001;
    EXPECT_EQ(row[1] != "0", TPeerLarge::Unread(TPeerLarge::kPersonal + g) > 0) << row[0];
  }
  EXPECT_EQ(count("select count(*) from vd_message"), 400);
}
