// The push dispatcher end to end: after a real login through the facade the
// test peer pushes one envelope of every kind, and the test looks at the
// events the host gets (code, status, dialog id, text), the rows of the
// account databases, the requests the peer receives and the IM log.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/api_packet.h"
#include "im/im_connection.h"
#include "im/im_session.h"
#include "net/http_task_manager.h"
#include "default_replies.h"
#include "peer_json.h"
#include "support/net_helpers.h"
#include "support/push_e2e_fixture.h"
#include "support/transaction_log.h"

namespace {

constexpr char kAnna[] = "20001@vorda.test";
constexpr char kGroup[] = "30001@group.vorda.test";
constexpr char kTime[] = "2026-03-01 10:00:00";

// The events a push can raise (the login's synchronisation raises others).
const std::set<int> kPushEvents = {
    _EVENT_COME_IMMESSAGE,     _EVENT_COME_GROUPNOTIFY,      _EVENT_RECV_KICKOUT,       _EVENT_REPORT_JLHB,
    _EVENT_REPORT_SYSKICKOUT,  _EVENT_REPORT_UPDATEMYDETAIL, _EVENT_MOMENTS_NOTICE,     _EVENT_PROMPT_MESSAGE,
    _EVENT_COM_MAXREADED,      _EVENT_ACTIVITY_NOTICE,       _EVENT_REPORT_MODIFYTOP,   _EVENT_VOICECALL_SIGNAL,
    _EVENT_REPORT_INVITEFRIEND, _EVENT_REPORT_DELETEFRIEND,  _EVENT_REPORT_SYNCMESSAGE};

struct Expected {
  int code;
  int dialogID;
  std::string text;
};

bool operator==(const Expected& a, const Expected& b) {
  return a.code == b.code && a.dialogID == b.dialogID && a.text == b.text;
}

std::ostream& operator<<(std::ostream& out, const Expected& e) {
  return out << e.code << "/" << e.dialogID << " " << e.text;
}

// Quotes and backslashes escaped, as in the event texts.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

class PushDispatch : public PushEndToEnd {
 protected:
  void SetUp() override {
    defaults_ = std::make_unique<TPeerDefaultReplies>(http);
    PushEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    users->AddUser(User(kAnna, "Anna", 1));
    // Every request the engine posts is seen here, then run as usual.
    Engine().SetRequestSink([this](std::unique_ptr<TAPIPacket> packet) {
      {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(packet->code);
      }
      Engine().HttpTaskManager().PostTask(std::move(packet));
    });
  }
  void TearDown() override {
    if (GetAPIEngine()) Engine().SetRequestSink(nullptr);
    PushEndToEnd::TearDown();
    // The peer's threads end before its services are freed.
    http.Stop();
    im.Stop();
  }

  int Posted(int code) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    int n = 0;
    for (int c : posted_) n += c == code;
    return n;
  }
  // The push events since `from` (the marker prompts left out).
  std::vector<Expected> PushEventsSince(size_t from) {
    std::vector<Expected> out;
    const std::vector<HostEvent> all = host.Events();
    for (size_t i = from; i < all.size(); ++i) {
      const HostEvent& e = all[i];
      if (!kPushEvents.count(e.method) || e.text.find("\"content\": \"marker-") != std::string::npos) continue;
      // The group list's notice of the login's synchronisation.
      if (e.method == _EVENT_COME_GROUPNOTIFY && e.text.find("\"notify\": \"status\"") != std::string::npos) continue;
      EXPECT_EQ(e.status, 0) << e.method;
      out.push_back({e.method, e.dialogID, e.text});
    }
    return out;
  }
  int RowOfMsgid(int64_t msgid) { return Db().QueryInt("select id from vd_message where msgid=?", 0, {msgid}); }
  std::string Column(int row, const std::string& column) {
    return Db().QueryString("select " + column + " from vd_message where id=?", {int64_t{row}});
  }
  // The event text of a stored chat message from Anna to the own account.
  std::string ChatJson(int row, const PeerChatPush& push, int msgtype, const std::string& content,
                       const std::string& remark, int revokeflag) {
    return "{\"id\": " + std::to_string(row) + ",\"accountid\": 20001,\"msgid\": " + push.id +
           ",\"msgtype\": " + std::to_string(msgtype) + ",\"fromuser\": \"" + push.from +
           "\",\"fromgroup\": \"\",\"fromver\": " + push.fromversion + ",\"device\": " + push.fromdev +
           ",\"touser\": \"" + push.to + "\",\"totype\": 0,\"content\": \"" + Escaped(content) +
           "\",\"remark\": \"" + Escaped(remark) + "\",\"sendflag\": 0,\"atflag\": 0,\"sendtime\": \"" + kTime +
           "\",\"revokeflag\": " + std::to_string(revokeflag) + ",\"serialid\": " + push.serialid + "}";
  }

  std::unique_ptr<TPeerDefaultReplies> defaults_;
  std::mutex postedMutex_;
  std::vector<int> posted_;
};

// One row per push, in order: what the peer sends, then the push events the
// host gets for it and what the row checks in the databases.
TEST_F(PushDispatch, EveryPushReachesItsHandlerOrBecomesItsEvent) {
  struct Case {
    std::string what;
    std::function<std::string()> send;                       // returns the text sent, when a row needs it
    std::function<std::vector<Expected>(const std::string&)> expect;
    std::function<void()> check = [] {};
  };
  std::vector<Case> cases;
  const std::string own = kOwn;

  // Chat messages of every stored wire name, each with its row and the
  // message JSON of its event.
  struct Chat {
    const char* wire;
    int msgtype;
    std::string content;
    std::string remark;
  };
  const std::vector<Chat> chats = {
      {"msg", 0, "hello", ""},
      {"notify", 1, "a notice", ""},
      {"pic", 2, "http://h/p.jpg", "{\"width\":1}"},
      {"file", 3, "http://h/f.zip", ""},
      {"audio", 4, "http://h/a.amr", ""},
      {"video", 5, "http://h/v.mp4", ""},
      {"red", 7, "{\"packet\":1}", ""},
      {"gifpic", 8, "http://h/g.gif", ""},
      {"k-line", 10, "k", ""},
      {"share", 11, "{\"type\":3}", "{}"},
      {"transfer", 12, "{\"amount\":1}", "{}"},
      {"vdnotify", 13, "vd", ""},
      {"flashexchange", 15, "FX-1", "{\"v\":1}"},
      {"flashnotify", 16, "FN-1", "{\"status\":0}"},
      {"location", 17, "{\"lat\":1}", ""},
  };
  auto chat = std::make_shared<std::vector<PeerChatPush>>();
  for (const Chat& c : chats) {
    cases.push_back({std::string("chat ") + c.wire,
                     [this, c, chat] {
                       PeerChatPush push = im.NextChat(kAnna, kOwn, c.wire, c.content);
                       push.remark = c.remark;
                       chat->push_back(push);
                       return im.SendChatPush(push);
                     },
                     [this, c, chat](const std::string&) {
                       const PeerChatPush& push = chat->back();
                       const int row = RowOfMsgid(std::stoll(push.id));
                       EXPECT_EQ(Column(row, "msgtype"), std::to_string(c.msgtype));
                       return std::vector<Expected>{
                           {_EVENT_COME_IMMESSAGE, row, ChatJson(row, push, c.msgtype, c.content, c.remark, 0)}};
                     }});
  }
  cases.push_back({"chat voicecall: the call record is described",
                   [this, chat] {
                     PeerChatPush push =
                         im.NextChat(kAnna, kOwn, "voicecall", "{\"action\":\"hangup\",\"duration\":75,\"reason\":\"done\"}");
                     push.remark = "{}";
                     chat->push_back(push);
                     return im.SendChatPush(push);
                   },
                   [this, chat](const std::string&) {
                     const PeerChatPush& push = chat->back();
                     const int row = RowOfMsgid(std::stoll(push.id));
                     EXPECT_EQ(Column(row, "msgtype"), "18");
                     return std::vector<Expected>{
                         {_EVENT_COME_IMMESSAGE, row,
                          ChatJson(row, push, 18, push.content,
                                   "{\"duration\": \"01:15\",\"action\": 4,\"reason\": \"done\"}", 0)}};
                   }});
  // Recalls name a stored message of the sender: the first ("msg") and the
  // third ("pic"); the recall's row holds the target's row id.
  for (const auto& [wire, msgtype, target] : {std::tuple<const char*, int, int>{"revoke", 9, 0},
                                              std::tuple<const char*, int, int>{"vdrevoke", 14, 2}}) {
    cases.push_back({std::string("chat ") + wire,
                     [this, chat, wire = wire, target = target] {
                       PeerChatPush push = im.NextChat(kAnna, kOwn, wire, (*chat)[target].id);
                       chat->push_back(push);
                       return im.SendChatPush(push);
                     },
                     [this, chat, msgtype = msgtype, target = target](const std::string&) {
                       const PeerChatPush& push = chat->back();
                       const int row = RowOfMsgid(std::stoll(push.id));
                       const int targetRow = RowOfMsgid(std::stoll((*chat)[target].id));
                       EXPECT_EQ(Column(row, "msgtype"), std::to_string(msgtype));
                       EXPECT_EQ(Column(targetRow, "revokeflag"), "1");
                       EXPECT_EQ(Column(targetRow, "deleted"), msgtype == 14 ? "1" : "0");
                       const std::string remark = Column(targetRow, "remark");
                       EXPECT_NE(remark.find(kAnna), std::string::npos) << remark;
                       return std::vector<Expected>{{_EVENT_COME_IMMESSAGE, row,
                                                     ChatJson(row, push, msgtype, std::to_string(targetRow), remark, 1)}};
                     }});
  }
  auto none = [](const std::string&) { return std::vector<Expected>{}; };
  auto messageCount = std::make_shared<int>(0);
  cases.push_back({"chat of an unknown wire name",
                   [this, messageCount] {
                     *messageCount = Db().QueryInt("select count(*) from vd_message", -1);
                     return im.SendChatPush(im.NextChat(kAnna, kOwn, "sticker", "st"));
                   },
                   none,
                   [this, messageCount] { EXPECT_EQ(Db().QueryInt("select count(*) from vd_message", -1), *messageCount); }});
  cases.push_back({"the same chat message again", [this, chat] { return im.SendChatPush(chat->front()); }, none,
                   [this, chat] {
                     EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where msgid=?", -1,
                                             {std::stoll(chat->front().id)}),
                               1);
                   }});

  // The other "im" kinds.
  cases.push_back({"moment", [this] { return im.SendPush(kOwn, "im", {{"msgtype", "moment"}, {"content", "m"}}); },
                   [](const std::string& text) { return std::vector<Expected>{{_EVENT_MOMENTS_NOTICE, 0, text}}; }});
  cases.push_back({"activity", [this] { return im.SendPush(kOwn, "im", {{"msgtype", "activity"}, {"content", "a"}}); },
                   [](const std::string& text) { return std::vector<Expected>{{_EVENT_ACTIVITY_NOTICE, 0, text}}; }});
  cases.push_back({"maxreaded", [this] { return im.SendPush(kAnna, kOwn, "im", PeerMaxReadedParams(kAnna, 9)); },
                   [](const std::string&) { return std::vector<Expected>{{_EVENT_COM_MAXREADED, 0, kAnna}}; },
                   [this] {
                     EXPECT_EQ(Db().QueryString("select unread||'/'||maxreadsid from vd_messagenew where account=?",
                                                {kAnna}),
                               "0/9");
                   }});
  const std::string join = "{\"notify\":\"join\",\"userid\":\"20002@vorda.test\",\"membercount\":3}";
  cases.push_back({"groupnotify join", [this, join] { return im.SendGroupNotify(kGroup, "1", join); },
                   [this, join](const std::string&) {
                     const int row = Db().QueryInt("select max(id) from vd_message where msgtype=6", 0);
                     const std::string group = kGroup;
                     // The group cache announces the group it now knows, then
                     // the notice comes as itself and as a stored message.
                     return std::vector<Expected>{
                         {_EVENT_COME_GROUPNOTIFY, 0, "{\"notify\":\"groupchange\"}"},
                         {_EVENT_COME_GROUPNOTIFY, 0, join},
                         {_EVENT_COME_IMMESSAGE, row,
                          "{\"id\": " + std::to_string(row) + ",\"accountid\": 30001,\"msgid\": -1,\"msgtype\": 6,"
                          "\"fromuser\": \"server\",\"fromgroup\": \"" + group + "\",\"fromver\": 0,\"device\": 0,"
                          "\"touser\": \"" + group + "\",\"totype\": 1,\"content\": \"" + Escaped(join) +
                              "\",\"remark\": \"\",\"sendflag\": 0,\"atflag\": 0,\"sendtime\": \"" + kTime +
                              "\",\"revokeflag\": 0,\"serialid\": 0}"}};
                   },
                   [this] {
                     EXPECT_EQ(Db().QueryInt("select count(*) from vd_group where groupid=?", -1, {kGroup}), 1);
                   }});
  cases.push_back({"groupnotify msgack without msgids",
                   [this] { return im.SendGroupNotify(kGroup, "2", "{\"notify\":\"msgack\"}"); }, none,
                   [this] {
                     EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where msgtype=6", -1), 1);
                   }});

  cases.push_back({"invitefriend",
                   [this] { return im.SendPush(kOwn, "invitefriend", PeerInviteFriendParams("{\"from\":\"x\"}")); },
                   [](const std::string&) {
                     return std::vector<Expected>{{_EVENT_REPORT_INVITEFRIEND, 0, "{\"from\":\"x\"}"}};
                   }});
  cases.push_back({"prompt from another device",
                   [this] { return im.SendPush(kAnna, kOwn, "prompt", PeerPromptParams("1", "typing")); },
                   [](const std::string&) {
                     return std::vector<Expected>{
                         {_EVENT_PROMPT_MESSAGE, 0,
                          "{\"accountid\": 20001,\"fromuser\": \"20001@vorda.test\",\"touser\": "
                          "\"10001@vorda.test\",\"content\": \"typing\",\"remark\": \"\",\"sendtime\": \"" +
                              std::string(kTime) + "\"}"}};
                   }});
  cases.push_back({"prompt from the own device",
                   [this] {
                     return im.SendPush(kOwn, kAnna, "prompt", PeerPromptParams(std::to_string(kOwnDevice), "typing"));
                   },
                   none});

  // Calls: voice calls are signalled, other kinds ignored.
  cases.push_back({"call voice",
                   [this] {
                     return im.SendPush(kAnna, kOwn, "call",
                                        PeerCallParams("voice", "{\"cmd\":\"ring\",\"channelName\":\"c1\",\"reason\":\"\"}"));
                   },
                   [](const std::string&) {
                     return std::vector<Expected>{{_EVENT_VOICECALL_SIGNAL, 0,
                                                   "{\"action\": 5,\"account\": \"20001@vorda.test\",\"reason\": "
                                                   "\"\",\"channelName\": \"c1\"}"}};
                   }});
  cases.push_back({"call video",
                   [this] {
                     return im.SendPush(kAnna, kOwn, "call",
                                        PeerCallParams("video", "{\"cmd\":\"ring\",\"channelName\":\"c2\",\"reason\":\"\"}"));
                   },
                   none});

  // System pushes.
  auto sys = [this](const std::string& msgtype, const std::string& content = "", const std::string& remark = "",
                    const std::string& reason = "", const std::string& regsterid = "") {
    const PeerSysPush push{msgtype, content, remark, reason, regsterid};
    return [this, push] { return im.SendPush(kOwn, "sys", PeerSysParams(push)); };
  };
  cases.push_back({"sys jlhb", sys("jlhb", "{\"red\":1}"),
                   [](const std::string&) { return std::vector<Expected>{{_EVENT_REPORT_JLHB, 0, "{\"red\":1}"}}; }});
  cases.push_back({"sys syncmessage", sys("syncmessage", "s\"1", "r"),
                   [](const std::string&) {
                     return std::vector<Expected>{{_EVENT_REPORT_SYNCMESSAGE, 0, "{\"content\": \"s\\\"1\"}"}};
                   }});
  cases.push_back({"sys of an unknown msgtype", sys("weather", "sun"), none});
  cases.push_back({"sys updatefriend", sys("updatefriend"), none,
                   [this] { EXPECT_EQ(Posted(_REQUEST_SYNC_FRIENDLIST), 1); }});
  Engine().SetTop("1@vorda.test");
  cases.push_back({"sys updatetop with the same list", sys("updatetop", "1@vorda.test"), none,
                   [this] { EXPECT_EQ(Posted(_EVENT_REPORT_MODIFYTOP), 0); }});
  cases.push_back({"sys updatetop with another list", sys("updatetop", "1@vorda.test,2@vorda.test"),
                   [this](const std::string&) {
                     EXPECT_TRUE(host.WaitForCount(_EVENT_REPORT_MODIFYTOP, 1, Limit()));
                     return std::vector<Expected>{{_EVENT_REPORT_MODIFYTOP, 0, "1@vorda.test,2@vorda.test"}};
                   },
                   [this] {
                     EXPECT_EQ(Posted(_EVENT_REPORT_MODIFYTOP), 1);
                     EXPECT_STREQ(host.GetMyTop(), "1@vorda.test,2@vorda.test");
                   }});
  const std::string detail =
      "{\"name\":\"Neu\",\"logo\":\"l\",\"biglogo\":\"bl\",\"summary\":\"s\",\"userversion\":7,\"champflag\":1,"
      "\"legalizetag\":\"t\",\"unjoingroup\":1,\"crowntype\":2,\"authtype\":3,\"allowrecommand\":0}";
  cases.push_back({"sys updatedetail", sys("updatedetail", detail),
                   [detail](const std::string&) {
                     return std::vector<Expected>{{_EVENT_REPORT_UPDATEMYDETAIL, 0, detail}};
                   },
                   [this] {
                     EXPECT_STREQ(host.GetMyName(), "Neu");
                     EXPECT_STREQ(host.GetMyBigLogo(), "bl");
                     const std::vector<std::pair<const char*, const char*>> saved = {
                         {"NAME", "Neu"},      {"ICON", "l"},        {"BIGICON", "bl"},     {"SUMMARY", "s"},
                         {"VERSION", "7"},     {"CHAMPFLAG", "1"},   {"LEGALIZETAG", "t"},  {"UNJOINGROUP", "1"},
                         {"CROWNTYPE", "2"},   {"AUTHTYPE", "3"},    {"ALLOWRECOMMAND", "0"}};
                     for (const auto& [key, value] : saved) EXPECT_EQ(InfoDb().GetSaveInfo(1, key), value) << key;
                   }});
  cases.push_back({"sys updatedetail that is not JSON", sys("updatedetail", "{\"name\":"), none,
                   [this] { EXPECT_STREQ(host.GetMyName(), "Neu"); }});
  // JSON that is not an object, or an object with none of the profile's
  // members, carries no profile: nothing saved or set, no event.
  for (const char* content : {"5", "\"x\"", "[]", "[{\"name\":\"Listed\"}]", "true", "{}", "{\"nick\":\"Other\"}"}) {
    cases.push_back({std::string("sys updatedetail of ") + content, sys("updatedetail", content), none, [this] {
                       EXPECT_STREQ(host.GetMyName(), "Neu");
                       EXPECT_STREQ(host.GetMyBigLogo(), "bl");
                       for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
                                {"NAME", "Neu"}, {"BIGICON", "bl"}, {"VERSION", "7"}, {"ALLOWRECOMMAND", "0"}})
                         EXPECT_EQ(InfoDb().GetSaveInfo(1, key), value) << key;
                     }});
  }

  // Withdrawn media: the picture row becomes the placeholder, no event.
  cases.push_back({"sys illegalmedia",
                   [this, chat] {
                     const PeerChatPush& picture = (*chat)[2];
                     return im.SendPush(kOwn, "sys",
                                        PeerSysParams({"illegalmedia", "http://h/ill.jpg",
                                                       "{\"msgid\":\"" + picture.id + "\",\"from\":\"" + picture.from +
                                                           "\",\"to\":\"" + picture.to + "\"}",
                                                       "", ""}));
                   },
                   none,
                   [this, chat] {
                     const int row = RowOfMsgid(std::stoll((*chat)[2].id));
                     EXPECT_EQ(Column(row, "content"), "http://h/ill.jpg");
                     EXPECT_EQ(Column(row, "remark"),
                               "{\"width\":326,\"height\":326,\"filename\": \"154271543751841.jpeg\",\"filesize\": 15192}");
                   }});

  // Texts that are no push: a response, an unknown content type, a short
  // JSON text (a letter), a long text that is not JSON.
  cases.push_back({"a response envelope",
                   [this] {
                     PeerImEnvelope response;
                     response.kind = 2;
                     response.status = 1;
                     response.id = "s999@peer";
                     response.transid = "pt999";
                     response.from = "server";
                     response.to = kOwn;
                     im.SendEnvelope(response);
                     return response.ToText();
                   },
                   none});
  cases.push_back({"an unknown content type", [this] { return im.SendPush(kOwn, "weather", {{"msgtype", "sun"}}); },
                   none});
  cases.push_back({"a 9-character JSON text", [this] { im.SendText("{\"a\": 12}"); return std::string("{\"a\": 12}"); },
                   none});
  cases.push_back({"a 10-character text that is not JSON",
                   [this] { im.SendText("not-json!!"); return std::string("not-json!!"); }, none});

  // Kick-outs: a stale one is ignored; the latest login's one and the
  // system's end the session and log the account out.
  cases.push_back({"sys kickout of an older login", sys("kickout", "", "", "elsewhere", "old@transid"), none,
                   [this] { EXPECT_EQ(Engine().IMConnection().Session().State(), kSessionOnline); }});
  cases.push_back({"sys kickout of this login",
                   [this] {
                     return im.SendPush(kOwn, "sys",
                                        PeerSysParams({"kickout", "", "", "elsewhere",
                                                       Engine().IMConnection().Session().GetTransId()}));
                   },
                   [](const std::string&) { return std::vector<Expected>{{_EVENT_RECV_KICKOUT, 0, "elsewhere"}}; },
                   [this] {
                     EXPECT_EQ(Engine().IMConnection().Session().State(), kSessionNone);
                     EXPECT_EQ(host.IsLogin(), 0);
                   }});
  cases.push_back({"sys syskickout", sys("syskickout", "banned", "r\"1"),
                   [](const std::string&) {
                     return std::vector<Expected>{
                         {_EVENT_REPORT_SYSKICKOUT, 0, "{\"content\": \"banned\",\"remark\": \"r\\\"1\"}"}};
                   },
                   [this] {
                     EXPECT_EQ(Engine().IsLoggedIn(), 0);
                     EXPECT_EQ(host.IsLogin(), 0);
                   }});
  // Last: the companion database closed, the profile still changes.
  cases.push_back({"sys updatedetail with the companion database closed",
                   [this] {
                     InfoDb().Close();
                     return im.SendPush(kOwn, "sys", PeerSysParams({"updatedetail", "{\"name\":\"Zweit\"}", "", "", ""}));
                   },
                   [](const std::string&) {
                     return std::vector<Expected>{{_EVENT_REPORT_UPDATEMYDETAIL, 0, "{\"name\":\"Zweit\"}"}};
                   },
                   [this] { EXPECT_STREQ(host.GetMyName(), "Zweit"); }});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = host.Events().size();
    const std::string sent = c.send();
    Settle();
    EXPECT_EQ(PushEventsSince(before), c.expect(sent));
    c.check();
  }
}

// A pushed own profile saves its eleven values in one transaction: a profile
// is never saved half old, half new. (The login's synchronisation may write
// other saved values meanwhile.)
TEST_F(PushDispatch, APushedProfileIsSavedInOneTransaction) {
  TransactionLog log(InfoDb());
  const size_t before = host.Events().size();
  im.SendPush(kOwn, "sys", PeerSysParams({"updatedetail", "{\"name\":\"Neu\",\"userversion\":7}", "", "", ""}));
  Settle();
  ASSERT_EQ(PushEventsSince(before).size(), 1u);
  std::vector<size_t> profileRows;  // per transaction that saved any
  for (const auto& transaction : log.Changes()) {
    size_t rows = 0;
    for (const TransactionLog::Change& change : transaction)
      rows += InfoDb().HasRows("select 1 from vd_saveinfo where rowid=? and type=1 and key in ('NAME','ICON',"
                               "'BIGICON','SUMMARY','VERSION','CHAMPFLAG','LEGALIZETAG','UNJOINGROUP','CROWNTYPE',"
                               "'AUTHTYPE','ALLOWRECOMMAND')",
                               {change.rowid});
    if (rows > 0) profileRows.push_back(rows);
  }
  EXPECT_EQ(profileRows, std::vector<size_t>{11});
  EXPECT_EQ(InfoDb().GetSaveInfo(1, "NAME"), "Neu");
  EXPECT_EQ(InfoDb().GetSaveInfo(1, "VERSION"), "7");
}

// The peer sends one push twice: one row and one event, and both copies are
// acknowledged.
TEST_F(PushDispatch, APushDuplicatedOnTheWayIsStoredOnceAndEachCopyAnswered) {
  PeerImRule twice;
  twice.direction = PeerImDirection::kOut;
  twice.match = PeerImMatch::kRequests;
  twice.action = PeerImAction::kDuplicate;
  im.AddRule(twice);
  const PeerChatPush push = im.NextChat(kAnna, kOwn, "msg", "twice");
  PeerImEnvelope sent;
  ASSERT_TRUE(sent.Parse(im.SendChatPush(push)));
  im.ClearRules();
  Settle();
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content='twice'", -1), 1);
  const std::vector<HostEvent> events = EventsOf(_EVENT_COME_IMMESSAGE);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dialogID, RowOfMsgid(std::stoll(push.id)));
  const auto answers = [&] {
    return im.CountReceived([&](const std::string& text) {
      PeerImEnvelope e;
      return e.Parse(text) && e.kind == 2 && e.id == sent.id;
    });
  };
  // Each copy is acknowledged as it arrives, and the repeat is answered once
  // more by the filter that drops it. The answers travel apart from the
  // events, so the count is awaited, then checked again after one more
  // round trip for an answer too many.
  EXPECT_TRUE(WaitForCondition([&] { return answers() >= 3; }, Limit()));
  Settle();
  EXPECT_EQ(answers(), 3);
}

// A thousand chat messages over five conversations, a fifth of the datagrams
// lost each way, the peer resending what is not acknowledged: every message
// is stored once and announced once.
TEST_F(PushDispatch, PushesSurviveLossBothWaysThroughServerResends) {
  std::vector<std::string> senders;
  for (int i = 1; i <= 5; ++i) {
    senders.push_back("2100" + std::to_string(i) + "@vorda.test");
    users->AddUser(User(senders.back(), "Sender " + std::to_string(i)));
  }
  // The senders' details are fetched once, before the loss starts.
  for (const std::string& sender : senders) im.SendChatPush(im.NextChat(sender, kOwn, "msg", "warm-up"));
  Settle();
  const size_t warmUp = EventsOf(_EVENT_COME_IMMESSAGE).size();
  ASSERT_EQ(warmUp, senders.size());

  im.SetPushResend(300);
  PeerImRule loss;
  loss.direction = PeerImDirection::kBoth;
  loss.probability = 0.2;
  im.AddRule(loss);
  constexpr int kPushes = 1000;
  std::set<std::string> ids;
  for (int i = 0; i < kPushes; ++i) {
    const PeerChatPush push = im.NextChat(senders[i % senders.size()], kOwn, "msg", "n" + std::to_string(i));
    ids.insert(push.id);
    im.SendChatPush(push);
  }
  ASSERT_TRUE(im.WaitFor([&] { return im.UnackedPushes() == 0; }, static_cast<int>(PromptLimit(120000).count())))
      << im.UnackedPushes() << " pushes never acknowledged";
  im.ClearRules();
  im.SetPushResend(0);
  Settle();
  EXPECT_GT(im.PushResends(), 0u);

  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content like 'n%'", -1), kPushes);
  EXPECT_EQ(Db().QueryInt("select count(distinct msgid) from vd_message where content like 'n%'", -1), kPushes);
  const std::vector<HostEvent> events = EventsOf(_EVENT_COME_IMMESSAGE);
  ASSERT_EQ(events.size(), warmUp + kPushes);
  std::set<int> rows;
  for (size_t i = warmUp; i < events.size(); ++i) rows.insert(events[i].dialogID);
  EXPECT_EQ(rows.size(), static_cast<size_t>(kPushes)) << "one event per row";
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content like 'n%' and id between ? and ?", -1,
                          {int64_t{*rows.begin()}, int64_t{*rows.rbegin()}}),
            kPushes);
}

// The same host on a manual clock, with a group server that holds every
// "getinfo" until the test lets it go.
class HeldPushes : public PushDispatch {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    // The login waits on the clock (the probe's answers, the session timer):
    // the clock moves on whenever the command thread waits for it.
    std::atomic<bool> done{false};
    std::thread driver([&] {
      while (!done) {
        if (GetAPIEngine() && Engine().IMConnection().IsWaiting()) clock_.Advance(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    PushDispatch::SetUp();
    done = true;
    driver.join();
    if (HasFatalFailure()) return;
    http.SetHandler("/group/info/process.do", [this](const TPeerRequest& request) {
      if (ParsePeerJson(request.body).get("cmd", "").asString() != "getinfo")
        return PeerResultReply(Json::Value(Json::objectValue));
      std::unique_lock<std::mutex> lock(holdMutex_);
      const int mine = ++held_;
      holdCv_.notify_all();
      holdCv_.wait(lock, [this, mine] { return released_ >= mine; });
      return PeerCodeReply(0, "not found");
    });
  }
  void TearDown() override {
    Release(1000);
    PushDispatch::TearDown();
    SetClock(nullptr);
  }
  // Lets the first n held requests be answered.
  void Release(int n) {
    std::lock_guard<std::mutex> lock(holdMutex_);
    released_ = n;
    holdCv_.notify_all();
  }
  bool WaitHeld(int n) {
    std::unique_lock<std::mutex> lock(holdMutex_);
    return holdCv_.wait_for(lock, Limit(), [&] { return held_ >= n; });
  }
  // A notice that the own account joined a group this device does not know:
  // its handler asks the group server for the group.
  void JoinUnknownGroup(int n) {
    im.SendGroupNotify(std::to_string(31000 + n) + "@group.vorda.test", std::to_string(n),
                       "{\"notify\":\"join\",\"userid\":\"" + std::string(kOwn) + "\"}");
  }
  // One clock second, then until the command thread waits again and the
  // peer has sent everything on.
  bool Second() {
    clock_.Advance(1000);
    const auto deadline = std::chrono::steady_clock::now() + Limit();
    while (!(Engine().IMConnection().IsWaiting() && im.Undelivered() == 0)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  std::vector<std::string> AnnouncedContents() {
    std::vector<std::string> out;
    for (const HostEvent& e : EventsOf(_EVENT_COME_IMMESSAGE)) {
      const size_t at = e.text.find("\"content\": \"after-");
      if (at != std::string::npos) out.push_back(e.text.substr(at + 12, 7));
    }
    return out;
  }

  TManualClock clock_;
  std::mutex holdMutex_;
  std::condition_variable holdCv_;
  int held_ = 0;
  int released_ = 0;
};

// Four group notices in a row each wait 25 s for the group server. The
// pushes behind them wait and then come in their order, and the server's
// keep-alive answers, which arrive meanwhile, keep the session online
// through the 100 s in which no letter could be handled.
TEST_F(HeldPushes, PushesWaitBehindAHeldFetchWhileTheSessionStaysOnline) {
  im.SendChatPush(im.NextChat(kAnna, kOwn, "msg", "before"));
  Settle();
  constexpr int kNotices = 4;
  for (int n = 1; n <= kNotices; ++n) JoinUnknownGroup(n);
  for (int i = 1; i <= 5; ++i) im.SendChatPush(im.NextChat(kAnna, kOwn, "msg", "after-" + std::to_string(i)));
  const size_t offline = host.EventsOf(_EVENT_RELOGIN_FAIL).size();
  auto keepAlives = [this] {
    const PeerImSessionCounts counts = im.SessionCounts();
    return counts.keepAlives + counts.reports;
  };
  const int sent = keepAlives();
  for (int n = 1; n <= kNotices; ++n) {
    ASSERT_TRUE(WaitHeld(n)) << n;
    for (int second = 0; second < 25; ++second) ASSERT_TRUE(Second()) << "notice " << n << ", second " << second;
    EXPECT_TRUE(AnnouncedContents().empty()) << "the pushes behind the notices wait";
    Release(n);
  }
  Settle();
  EXPECT_EQ(AnnouncedContents(), (std::vector<std::string>{"after-1", "after-2", "after-3", "after-4", "after-5"}));
  EXPECT_EQ(host.EventsOf(_EVENT_RELOGIN_FAIL).size(), offline);
  EXPECT_EQ(Engine().IMConnection().Session().State(), kSessionOnline);
  EXPECT_GE(keepAlives(), sent + 2) << "keep-alives went out and were answered meanwhile";
}

// Chat pushes that queue up behind a held fetch are handled together once it
// ends: their rows commit in one transaction, and their events come after
// that commit, each once and in order.
TEST_F(HeldPushes, PushesHandledTogetherCommitOnceAndAnnounceAfterTheCommit) {
  im.SendChatPush(im.NextChat(kAnna, kOwn, "msg", "before"));
  Settle();
  TransactionLog log(Db(), [this] { return static_cast<int>(AnnouncedContents().size()); });
  JoinUnknownGroup(1);
  ASSERT_TRUE(WaitHeld(1));
  constexpr int kPushes = 10;
  std::set<std::string> ids;
  for (int i = 1; i <= kPushes; ++i) {
    PeerImEnvelope sent;
    ASSERT_TRUE(sent.Parse(im.SendChatPush(im.NextChat(kAnna, kOwn, "msg", "after-" + std::to_string(i)))));
    ids.insert(sent.id);
  }
  // Every push acknowledged: all wait in the client's queue.
  ASSERT_TRUE(WaitForCondition(
      [&] {
        return im.CountReceived([&](const std::string& text) {
                 PeerImEnvelope e;
                 return e.Parse(text) && e.kind == 2 && ids.count(e.id) > 0;
               }) >= kPushes;
      },
      Limit()));
  Release(1);
  ASSERT_TRUE(host.WaitFor([](const std::vector<HostEvent>& events) {
    int n = 0;
    for (const HostEvent& e : events) n += e.method == _EVENT_COME_IMMESSAGE && e.text.find("after-") != std::string::npos;
    return n >= kPushes;
  }, Limit()));
  Settle();
  std::set<int64_t> rows;
  for (const HostEvent& e : EventsOf(_EVENT_COME_IMMESSAGE))
    if (e.text.find("after-") != std::string::npos) rows.insert(e.dialogID);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPushes)) << "one event per row";
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content like 'after-%'", -1), kPushes);
  // The transaction that stored the rows holds all of them, and no event
  // of theirs came before it.
  const std::vector<std::vector<TransactionLog::Change>> transactions = log.Changes();
  const std::vector<int> announcedAtCommit = log.Probes();
  ASSERT_EQ(transactions.size(), announcedAtCommit.size());
  std::vector<size_t> holding;
  for (size_t t = 0; t < transactions.size(); ++t) {
    size_t stored = 0;
    for (const TransactionLog::Change& change : transactions[t])
      stored += change.table == "vd_message" && rows.count(change.rowid);
    if (stored > 0) {
      holding.push_back(t);
      EXPECT_EQ(stored, static_cast<size_t>(kPushes));
      EXPECT_EQ(announcedAtCommit[t], 0);
    }
  }
  EXPECT_EQ(holding.size(), 1u);
  // Rows in arrival order, events in row order.
  std::vector<std::string> contents;
  for (int64_t row : rows) contents.push_back(Column(static_cast<int>(row), "content"));
  std::vector<std::string> inOrder;
  for (int i = 1; i <= kPushes; ++i) inOrder.push_back("after-" + std::to_string(i));
  EXPECT_EQ(contents, inOrder);
  std::vector<int64_t> eventRows;
  for (const HostEvent& e : EventsOf(_EVENT_COME_IMMESSAGE))
    if (e.text.find("after-") != std::string::npos) eventRows.push_back(e.dialogID);
  EXPECT_EQ(eventRows, std::vector<int64_t>(rows.begin(), rows.end()));
}

TEST_F(HeldPushes, ReleaseDuringAHeldFetchReturnsPromptly) {
  JoinUnknownGroup(1);
  ASSERT_TRUE(WaitHeld(1));
  const auto start = std::chrono::steady_clock::now();
  host.Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(1000));
}

}  // namespace
