// The bridge against the real libplugin.so and the in-process test peer:
// start-up with the product configuration, request URLs by server kind,
// deliveries of the core's callback on the GUI thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/im_ui_interface.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

constexpr int kNewMessageEvent = 100008;
constexpr int kPostAnswer = 200102;
constexpr int kObjectDownloadAnswer = 200209;

// One bridge serves the whole process, so a server, host or database that one test sets is still
// set in the tests after it.
ImUiInterface* bridge() { return ImUiInterface::instance(); }

// Peer and recorder are shared by all tests here, and the recorder keeps collecting from start-up
// on. Tests therefore pick out their own deliveries by code, dialog number or timer value instead
// of counting everything.
TBridgePeer g_peer;
TDeliveryRecorder* g_recorder = nullptr;

// Truncate matters because a shorter text would otherwise leave the tail of the former one. The
// file closes when the function returns, so a following initServerConfig reads the full text. A
// failed ASSERT leaves this helper only; the calling test goes on.
void WriteProductConfig(const QByteArray& text) {
  QFile file(bridge()->productCfgPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// The peer, a saved product configuration that names another port (which
// VORDA_SERVER beats), a receiver that hears everything from the start, then
// the core.
class BridgeEnvironment : public ::testing::Environment {
 public:
  // The order counts: the saved file must exist before initServerConfig reads it, and port 1
  // afterwards proves it was read. The peer must already listen when initInterface starts the
  // download of the product configuration.
  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(true));
    WriteProductConfig("{\"IM_SERVER_URL\":\"127.0.0.1\",\"IM_SERVER_PORT\":1}");
    bridge()->initServerConfig();
    ASSERT_EQ(bridge()->serverPort(), 1);
    // Created before initInterface, so that the answer to the start-up download cannot arrive
    // before anyone listens; the wait below and the BridgeStart tests depend on having recorded
    // it.
    g_recorder = new TDeliveryRecorder;
    bridge()->initInterface();
    // The start-up's download of the product configuration is over before
    // any test touches that file.
    ASSERT_TRUE(RunEventsUntil([] { return !g_recorder->of(kObjectDownloadAnswer).empty(); }));
  }
  // The bridge is released first, while the recorder that receives its deliveries still exists,
  // and the peer stays up until the core has stopped.
  void TearDown() override {
    bridge()->releaseInterface();
    delete g_recorder;
    g_peer.Stop();
  }
};
// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BridgeEnvironment);

// The server kinds each on a loopback address of its own, as an earlier
// login of the account saved them; opened once per process.
const char* const kKindHosts[][2] = {
    {"USERSERVER", "127.0.0.2"}, {"IMSERVER", "127.0.0.3"},     {"PUBSERVER", "127.0.0.1"},
    {"REDSERVER", "127.0.0.5"},  {"WEBSERVER", "127.0.0.6"},    {"FRIENDSERVER", "127.0.0.7"},
    {"SPEECHSERVER", "127.0.0.8"},
};
std::string KindAddress(const std::string& kind) {
  for (const auto& row : kKindHosts)
    if (kind == row[0]) return std::string(row[1]) + ":" + std::to_string(g_peer.http().HttpsPort());
  return g_peer.ServerAddress();  // LOGIN: the server the core was given
}
// Called by each test that needs the account, in whatever order or selection they run. The
// directory is static because the database stays open after the calling test ends.
void OpenAccountWithSavedKinds() {
  static TempDir dir;
  static bool opened = false;
  if (opened) return;
  std::vector<TSavedValue> kinds;
  for (const auto& row : kKindHosts) kinds.emplace_back(4, row[0], KindAddress(row[0]));
  // The saved kinds have to be in the info database before SetDatabase opens the account, since
  // they stand for what an earlier login left there.
  ASSERT_TRUE(SeedSavedValues(dir.File("VordaChat_info.db"), kinds));
  ASSERT_EQ(bridge()->SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  // Set only after both assertions passed, so after a failure the next caller tries again instead
  // of running on an account that was never opened.
  opened = true;
}

TEST(BridgeDeliveries, ReachTheGuiThreadOnceEachInTheOrderEachThreadSent) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  // Marks this test's deliveries in the timer field: thread 2 sends 777002. Deliveries with a
  // timer outside 777000 to 777003 come from elsewhere and are left out of the count.
  constexpr int kTimerMark = 777000;
  // Every tenth delivery is a worker's "running" report and every tenth the
  // pushed "moment" event: neither reaches a receiver.
  auto codeOf = [](int i) { return i % 10 == 3 ? 100001 : i % 10 == 7 ? 100023 : kNewMessageEvent; };
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([t, codeOf] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string text = std::to_string(t) + "-" + std::to_string(i);
        // Status carries the thread, dialogID the running index, and the text repeats both as
        // "2-17", so the receiving side can check order and content without sharing state with the
        // senders.
        ui_CallBack(codeOf(i), t, i, kTimerMark + t, text.c_str());
      }
    });
  }
  // 4 * 5000 * 8 / 10 = 16000, as two of every ten codes are held back. Multiplying before
  // dividing keeps the integer result exact.
  const size_t expected = kThreads * kPerThread * 8 / 10;
  auto ours = [&] {
    std::vector<TDelivery> found;
    for (const TDelivery& d : g_recorder->deliveries())
      if (d.timer >= kTimerMark && d.timer < kTimerMark + kThreads) found.push_back(d);
    return found;
  };
  // EXPECT, not ASSERT: returning here would destroy threads that are still joinable, which ends
  // the process. The wait handles events while the senders are still running, so sending and
  // delivering overlap.
  EXPECT_TRUE(RunEventsUntil([&] { return ours().size() >= expected; }));
  for (std::thread& sender : senders) sender.join();

  const std::vector<TDelivery> delivered = ours();
  EXPECT_EQ(delivered.size(), expected);
  // For each thread, the lowest index not yet seen. After index 2 arrives the entry is 3, which
  // codeOf holds back, so the loop below moves it to 4 and the next delivery must carry 4. A
  // repeated 2, a lost 4 or a swapped pair all fail the comparison.
  std::vector<int> next(kThreads, 0);
  for (const TDelivery& d : delivered) {
    const int t = d.timer - kTimerMark;
    ASSERT_TRUE(d.onGuiThread);
    ASSERT_EQ(d.method, kNewMessageEvent);
    ASSERT_EQ(d.status, t);
    while (codeOf(next[t]) != kNewMessageEvent) ++next[t];
    ASSERT_EQ(d.dialogID, next[t]) << "thread " << t << ": out of order or twice";
    ASSERT_EQ(d.text, QString("%1-%2").arg(t).arg(d.dialogID));
    ++next[t];
  }
  EXPECT_TRUE(g_recorder->of(100001).empty());
  EXPECT_TRUE(g_recorder->of(100023).empty());
}

TEST(BridgeDeliveries, TextsArriveDecodedAsUtf8) {
  constexpr int kFriendNotice = 100010;
  ui_CallBack(kFriendNotice, 0, 1, 0, "");
  ui_CallBack(kFriendNotice, 0, 2, 0, "\xE4\xBD\xA0\xE5\xA5\xBD, caf\xC3\xA9");
  // Waiting for the second delivery is enough: both come from this thread, and deliveries keep the
  // order in which a thread sent them.
  ASSERT_TRUE(RunEventsUntil([] { return g_recorder->find(kFriendNotice, 2) != nullptr; }));
  ASSERT_NE(g_recorder->find(kFriendNotice, 1), nullptr);
  EXPECT_EQ(g_recorder->find(kFriendNotice, 1)->text, "");
  EXPECT_EQ(g_recorder->find(kFriendNotice, 2)->text, QString::fromUtf8("你好, café"));
}

// Every message logged while it lives, from any thread.
class LogCapture {
 public:
  // The message handler is process-wide and replaced, not chained: while a capture lives, messages
  // go into the list and not to the previous handler, which the destructor puts back.
  LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList lines() {
    QMutexLocker lock(&mutex_);
    return lines_;
  }

 private:
  // Static, as Qt takes a plain function pointer with no object to pass along; hence the static
  // list too. Any thread may log at any moment, so each access to the list holds the mutex.
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&mutex_);
    lines_ << message;
  }
  QtMessageHandler previous_;
  static inline QMutex mutex_;
  static inline QStringList lines_;
};

TEST(BridgeDeliveries, TheLogShowsADeliverysSizeAndItsTextOnlyWhenAskedFor) {
  constexpr int kFriendNotice = 100010;
  const QByteArray text = "{\"mobile\":\"13800138000\",\"msg\":\"meet at noon\"}";
  const QString size = QString::number(text.size()) + " bytes";
  const struct {
    const char* rules;
    bool sizeLine;
    bool textLine;
  } cases[] = {
      {"", false, false},
      {"vorda.app.debug=true", true, false},
      {"vorda.app.debug=true\nvorda.app.texts.debug=true", true, true},
  };
  // Incremented before each send, giving 901 to 903, so these deliveries stay apart from dialogs 1
  // and 2, which the decoding test sends under the same code.
  int dialog = 900;
  for (const auto& c : cases) {
    QLoggingCategory::setFilterRules(c.rules);
    QStringList lines;
    {
      // The capture spans the callback alone and its lines are read before events run, so what
      // counts is what ui_CallBack logs before it returns, not what the delivery on the GUI thread
      // logs later.
      LogCapture capture;
      ui_CallBack(kFriendNotice, 0, ++dialog, 0, text.constData());
      lines = LogCapture::lines();
    }
    // Reset ahead of the ASSERT, which may leave the test; otherwise the debug rules would stay on
    // for the tests that follow.
    QLoggingCategory::setFilterRules("");
    ASSERT_TRUE(RunEventsUntil([dialog] { return g_recorder->find(kFriendNotice, dialog) != nullptr; }));
    const QString joined = lines.join(QLatin1Char(10));
    const std::string all = joined.toStdString();
    EXPECT_EQ(joined.contains(size), c.sizeLine) << c.rules << ": " << all;
    EXPECT_EQ(joined.contains("meet at noon"), c.textLine) << c.rules << ": " << all;
    // Holds in all three cases: even with texts switched on, the message shows but the mobile
    // number inside the same text must not.
    EXPECT_FALSE(joined.contains("13800138000")) << c.rules << ": the phone number shows";
  }
}

TEST(BridgeAddress, IsTheFirstIPv4AddressThatIsNotLoopback) {
  std::set<std::string> others;
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // getifaddrs lists an interface without an address with a null ifa_addr, so that check must
    // come before the family is read.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text) != "127.0.0.1") others.insert(text);
  }
  freeifaddrs(list);

  const std::string first = bridge()->GetIPAddress(0);
  // A machine with no other IPv4 address, such as an isolated container, must fall back to
  // 127.0.0.1. Otherwise any address from the set passes, as the set does not keep the interfaces'
  // order.
  if (others.empty()) {
    EXPECT_EQ(first, "127.0.0.1");
  } else {
    EXPECT_EQ(others.count(first), 1u) << first;
  }
  // Indexes other than 0 give an empty string and not null; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(bridge()->GetIPAddress(1), "");
  EXPECT_STREQ(bridge()->GetIPAddress(-1), "");
}

TEST(BridgeUrls, EachRequestPathGoesToItsServerKind) {
  OpenAccountWithSavedKinds();
  // The whole path decides the kind, not its first part: under /navigation/, getsysconfig.do goes
  // to REDSERVER while checkaccount.do goes to LOGIN. A new request path needs a row of its own.
  const char* const rows[][2] = {
      {"/navigation/user/sendcheckcode.do", "LOGIN"},      {"/navigation/national/areanumber.do", "LOGIN"},
      {"/navigation/user/checkaccount.do", "LOGIN"},       {"/userinfo/user/getdetail.do", "USERSERVER"},
      {"/userinfo/user/sendinviesm.do", "USERSERVER"},     {"/navigation/qrcode/getuserinfo.do", "LOGIN"},
      {"/speech/translate/process.do", "SPEECHSERVER"},    {"/userinfo/user/setblack.do", "USERSERVER"},
      {"/userinfo/user/setremark.do", "USERSERVER"},       {"/navigation/user/searchaccount.do", "LOGIN"},
      {"/public/info/querycurrency.do", "PUBSERVER"},      {"/im/message/group/getprevhistory.do", "IMSERVER"},
      {"/public/info/checkversion.do", "PUBSERVER"},       {"/navigation/info/getsysconfig.do", "REDSERVER"},
      {"/userinfo/user/settop.do", "USERSERVER"},          {"/userinfo/user/getticket.do", "USERSERVER"},
      {"/redquestion/randomQuestion", "WEBSERVER"},        {"/userinfo/user/setinfo.do", "USERSERVER"},
      {"/friend/add.do", "FRIENDSERVER"},                  {"/friend/accept.do", "FRIENDSERVER"},
      {"/friend/delete.do", "FRIENDSERVER"},               {"/friend/getlist.do", "FRIENDSERVER"},
      {"/friend/hasnewreq.do", "FRIENDSERVER"},            {"/userinfo/user/exit.do", "USERSERVER"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(bridge()->getUrl(row[0]).toStdString(), "https://" + KindAddress(row[1]) + row[0]) << row[0];
  }
  // Matching is exact: another letter case, an added query, a missing leading slash or an unlisted
  // path gives an empty URL, not a guess at a server.
  for (const char* unknown : {"/friend/GetList.do", "/friend/getlist.do?x=1", "friend/getlist.do", "", "/a.do"}) {
    EXPECT_EQ(bridge()->getUrl(unknown), "") << unknown;
  }
}

TEST(BridgeUrls, WebPagesJoinTheOpenApiHostWithOneSlash) {
  const struct {
    const char* host;
    const char* report;
  } rows[] = {
      {"", "/app-share/index.html#/report"},
      {"https://h5.test", "https://h5.test/app-share/index.html#/report"},
      {"https://h5.test/", "https://h5.test/app-share/index.html#/report"},
      {"https://h5.test//", "https://h5.test//app-share/index.html#/report"},  // only one "/" goes
  };
  for (const auto& row : rows) {
    bridge()->setOpenApiHost(row.host);
    EXPECT_EQ(bridge()->getUrl("/app-share/index.html#/report"), row.report) << row.host;
  }
  EXPECT_EQ(bridge()->getUrl("/app-share/index.html#/Tribalgroup"), "https://h5.test//app-share/index.html#/Tribalgroup");
  EXPECT_EQ(bridge()->getUrl("/app-share/index.html#/tribalgroup"), "");
  bridge()->setOpenApiHost("");
}

// Decoding before splitting would turn "a%26b%3Dc" into "a&b=c" and cut the value to "a". The rows
// also fix that the first of two equal keys wins, and that a missing key, a missing query or an
// empty key gives an empty string.
TEST(BridgeUrls, QueryValuesAreDecodedAfterTheQueryIsSplit) {
  const struct {
    const char* url;
    const char* key;
    const char* value;
  } rows[] = {
      {"vorda://red?redtext=a%26b%3Dc&x=1", "redtext", "a&b=c"},
      {"vorda://red?x=1&redtext=%E7%BA%A2%E5%8C%85", "redtext", "红包"},
      {"vorda://red?redtext=first&redtext=second", "redtext", "first"},
      {"vorda://red?x=1", "redtext", ""},
      {"vorda://red", "redtext", ""},
      {"", "redtext", ""},
      {"vorda://red?redtext=1", "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(bridge()->queryUrlItemValue(row.url, row.key), QString::fromUtf8(row.value)) << row.url;
  }
}

TEST(BridgeServer, TheProductConfigurationReplacesOnlyValidValues) {
  const QByteArray base = "{\"IM_SERVER_URL\":\"base.test\",\"IM_SERVER_PORT\":4000}";
  const struct {
    QByteArray config;  // empty: no file
    const char* host;
    int port;
  } rows[] = {
      {"{\"IM_SERVER_PORT\":5000}", "base.test", 5000},
      {"{\"IM_SERVER_URL\":\"other.test\"}", "other.test", 4000},
      {"{\"IM_SERVER_URL\":\"other.test\",\"IM_SERVER_PORT\":65535,\"X\":1}", "other.test", 65535},
      {"{\"IM_SERVER_URL\":12}", "base.test", 4000},
      {"{\"IM_SERVER_URL\":\"\"}", "base.test", 4000},
      {"{\"IM_SERVER_URL\":null,\"IM_SERVER_PORT\":null}", "base.test", 4000},
      {"{\"IM_SERVER_PORT\":0}", "base.test", 4000},
      {"{\"IM_SERVER_PORT\":70000}", "base.test", 4000},
      {"{\"IM_SERVER_PORT\":\"5000\"}", "base.test", 4000},
      {"{\"IM_SERVER_PORT\":5000.5}", "base.test", 4000},
      {"[\"other.test\",5000]", "base.test", 4000},
      {"not json", "base.test", 4000},
      {"", "base.test", 4000},
  };
  for (const auto& row : rows) {
    // Each row starts by loading the base values, because the bridge keeps what it loaded last. A
    // rejected value then shows as base.test or 4000, not as a leftover of the previous row.
    WriteProductConfig(base);
    bridge()->initServerConfig();
    if (row.config.isEmpty()) {
      QFile::remove(bridge()->productCfgPath());
    } else {
      WriteProductConfig(row.config);
    }
    bridge()->initServerConfig();
    EXPECT_EQ(bridge()->serverAddress(), row.host) << row.config.toStdString();
    EXPECT_EQ(bridge()->serverPort(), row.port) << row.config.toStdString();
  }
  // Puts the peer's configuration back both on disk and in the bridge; later tests compare the
  // file with ProductConfig() and the bridge's server with the peer's address.
  WriteProductConfig(QByteArray::fromStdString(g_peer.ProductConfig()));
  bridge()->initServerConfig();
}

TEST(BridgeServer, VordaServerBeatsTheBuiltInAndTheSavedServer) {
  EXPECT_EQ(bridge()->serverAddress().toStdString() + ":" + std::to_string(bridge()->serverPort()),
            g_peer.ServerAddress());
  EXPECT_EQ(bridge()->getUrl("/navigation/user/checkaccount.do").toStdString(),
            "https://" + g_peer.ServerAddress() + "/navigation/user/checkaccount.do");
}

TEST(BridgeStart, FetchesTheProductConfigurationForTheNextStart) {
  // Start-up is over by now, as SetUp waited for this answer. One answer and one request also show
  // that the repeated initServerConfig calls of other tests download nothing.
  ASSERT_EQ(g_recorder->of(kObjectDownloadAnswer).size(), 1u);
  const TDelivery answer = g_recorder->of(kObjectDownloadAnswer).front();
  EXPECT_EQ(answer.status, 0);
  EXPECT_TRUE(answer.onGuiThread);
  const std::vector<TPeerRequest> fetched = g_peer.RequestsOf(TBridgePeer::kProductConfigObject);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].scheme, "https");
  EXPECT_EQ(fetched[0].method, "GET");
  QFile file(bridge()->productCfgPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), g_peer.ProductConfig());
}

TEST(BridgeStart, APostReachesThePeerOverHttpsAndItsAnswerTheGuiThread) {
  OpenAccountWithSavedKinds();
  const std::string reply = "{\"code\":1,\"msg\":\"OK\",\"result\":{\"version\":\"1.3.3\"}}";
  g_peer.http().SetReply("/public/info/checkversion.do", TPeerReply{200, "application/json", {}, reply});
  const std::string body = "{\n    \"transid\": \"t1\",\n    \"version\": \"1.3.2\"\n}\n";
  // The dialog number ties the answer to this request: SendPost returns it on success, and the
  // delivery carries it as its dialogID.
  const int dialog = bridge()->CreateDialogID();
  const QByteArray url = bridge()->getUrl("/public/info/checkversion.do").toUtf8();
  ASSERT_EQ(bridge()->SendPost(dialog, url.constData(), body.c_str()), dialog);

  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(kPostAnswer, dialog) != nullptr; }));
  const TDelivery answer = *g_recorder->find(kPostAnswer, dialog);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text.toStdString(), reply);
  EXPECT_TRUE(answer.onGuiThread);
  const std::vector<TPeerRequest> posts = g_peer.RequestsOf("/public/info/checkversion.do");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].scheme, "https");
  EXPECT_EQ(posts[0].method, "POST");
  // The body must arrive byte for byte, its line breaks and indentation included.
  EXPECT_EQ(posts[0].body, body);
}

TEST(BridgeStart, TheShippedNationPrefixesAreLoaded) {
  // Prefixes differ in length, +86 here and +852 below, so the cut has to come from the loaded
  // table and not from a fixed number of digits.
  EXPECT_STREQ(bridge()->RemoveNationPrefix("+8613800138000"), "13800138000");
  EXPECT_STREQ(bridge()->RemoveNationPrefix("+85291234567"), "91234567");
}

}  // namespace

TEST(BridgeStart, StatementsRunOnTheOpenAccountDatabase) {
  OpenAccountWithSavedKinds();
  EXPECT_TRUE(bridge()->execSql("insert into vd_remark(account,name) values('20001@vorda.test','Annie')"));
  const long rows = bridge()->DBSelectSql("select name from vd_remark where account='20001@vorda.test'");
  // The value is copied into a string before DBRelease gives up the result it was read from; keep
  // that order.
  EXPECT_EQ(std::string(bridge()->DBGetStrValue(rows, 0, 0)), "Annie");
  bridge()->DBRelease(rows);
  EXPECT_FALSE(bridge()->execSql("update nowhere set x=1"));
}
