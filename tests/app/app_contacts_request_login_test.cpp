// The contacts manager's requests end to end: the login manager signs the
// real libplugin.so in to the in-process test peer (its friend server, user
// service, group server, file storage and IM server), and each request is
// checked as the service received it and by what the manager makes of the
// answer: result signals, rows, the detail card and the own profile.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_search_user_manager.h"
#include "contacts/im_user_entity.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/sql_literal.h"
#include "friend_service.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login_service.h"
#include "login_side.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/png_bytes.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "user_service.h"

namespace {

// These numbers are the delivery types by which the tests look up what the recorder has collected.
constexpr int kLoginSuccess = 100004;
constexpr int kFriendNotice = 100010;
constexpr int kHistoryDone = 100013;
constexpr int kFriendsDeleted = 100031;
constexpr const char* kAnn = "20001@vorda.test";
constexpr const char* kBo = "20002@vorda.test";
constexpr const char* kCy = "20003@vorda.test";
constexpr const char* kAsker = "20009@vorda.test";
constexpr const char* kStranger = "20010@vorda.test";
constexpr const char* kStrangerPhone = "13900000010";
constexpr const char* kGroup = "30001@group.vorda.test";

ImUiInterface* bridge() { return ImUiInterface::instance(); }
ImContactsManager* contacts() { return ImContactsManager::instance(); }
HConfig* config() { return HConfig::instance(); }

TBridgePeer g_peer;
TestImServer g_im;
TPeerAccount g_account;
// Counts the conversation list's dataComplete signals from just before the login on. The friend
// request test compares it before and after a second friend notice.
int g_listLoads = 0;
// The four services are built on the HTTP side of g_peer, so they are made in SetUp once the peer
// has started and are released in TearDown after it has stopped.
std::unique_ptr<TPeerLoginService> g_login;
std::unique_ptr<TPeerLoginSide> g_side;
std::unique_ptr<TPeerUserService> g_users;
std::unique_ptr<TPeerFriendService> g_friends;
// Created before the bridge is initialised, so that it sees the deliveries of the login itself;
// TearDown deletes it.
TDeliveryRecorder* g_recorder = nullptr;

TPeerUser DirectoryUser(const std::string& id, const std::string& name, int isfriend) {
  TPeerUser user;
  user.userid = id;
  user.account = id + "@vorda.test";
  user.mobile = "139000" + id;
  user.name = name;
  user.fullspell = name;
  user.initspell = name.substr(0, 1);
  user.isfriend = isfriend;
  return user;
}

QString Own() { return QString::fromStdString(g_account.account); }

// Stores and lists a conversation with the account, as a message would.
bool ListConversationWith(const QString& account) {
  // Both values go into one arg() call, which fills the places in a single pass, so a percent sign
  // inside an account isn't taken for another place. %1 appears twice because the other side is
  // both the conversation's account and the sender.
  const bool stored = bridge()->execSql(
      QString("insert into vd_messagenew(account,fromuser,touser,totype,crtime) values(%1,%1,%2,0,'2030-01-01 00:00:00')")
          .arg(sqlLiteral(account), sqlLiteral(Own())));
  ImSessionListManager* list = ImSessionListManager::instance();
  // The insert alone doesn't show in the list, so the same conversation is also handed to the list
  // model. The result is true when the row was stored and the list can find it.
  list->updateData({{"fromuser", account}, {"touser", Own()}, {"totype", 0}});
  return stored && list->getSession(account);
}

// Signs in once per process: three friends, one user asking to be a friend,
// one stranger, the own account in the directory, and a group shared with Ann.
class SignedIn : public ::testing::Environment {
 public:
  // The order matters throughout: listeners start first because their ports go into the account,
  // the directory is filled before anyone signs in, and the recorder and managers exist before the
  // login begins to deliver. A failed ASSERT leaves the function at that point.
  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(false));
    ASSERT_TRUE(g_im.Start());
    g_im.SetSessionSide(true);
    g_login = std::make_unique<TPeerLoginService>(g_peer.http());
    g_side = std::make_unique<TPeerLoginSide>(g_peer.http());
    g_users = std::make_unique<TPeerUserService>(g_peer.http());
    // Keeps working with the user service and the IM server it is given here, so both have to be
    // there before it and outlive it.
    g_friends = std::make_unique<TPeerFriendService>(g_peer.http(), *g_users, &g_im, g_account.account);
    // The ports are known once the servers have started, so the addresses are filled in here,
    // before the login service is given the account.
    g_account.proxyServer = "127.0.0.1:" + std::to_string(g_im.Port());
    g_account.upServer = "127.0.0.1:" + std::to_string(g_peer.storage().TrackerPort());
    g_login->AddAccount(g_account);

    TPeerUser own = DirectoryUser(g_account.userId, g_account.name, 0);
    // Replaces the derived mobile with the login phone. The search test looks up this number and
    // expects the service to find the own account by it.
    own.mobile = g_account.phone;
    g_users->Users().AddUser(own);
    TPeerFriendList list;
    // Takes the version from the account, so that the login data and the friend list name the same
    // one.
    list.version = g_account.friendVersion;
    for (const TPeerUser& user : {DirectoryUser("20001", "Ann", 1), DirectoryUser("20002", "Bo", 1),
                                  DirectoryUser("20003", "Cy", 1)}) {
      g_users->Users().AddUser(user);
      list.friends.push_back({user.account, 0});
    }
    g_users->SetFriendList(list);
    // Asker and Stranger are in the directory but not in the friend list: one becomes a friend
    // during the run, the other is there to be found by phone.
    g_users->Users().AddUser(DirectoryUser("20009", "Asker", 0));
    TPeerUser stranger = DirectoryUser("20010", "Stranger", 0);
    stranger.mobile = kStrangerPhone;
    g_users->Users().AddUser(stranger);
    TPeerGroup group;
    group.groupId = kGroup;
    group.name = "Traders";
    group.info = "We trade";
    // Bo and Cy are friends but not members, so the member check has both kinds to tell apart.
    group.members = {{g_account.account, 3}, {kAnn, 3}};
    g_users->Groups().SetGroup(group);
    g_users->Groups().SetAccount(g_account.account);

    g_recorder = new TDeliveryRecorder;
    bridge()->initInterface();
    // The own account is stored in the settings before the contacts manager is first asked for and
    // before the login starts.
    config()->setValue("LastloginAccount", Own());
    config()->setValue("MY_ACCOUNT", Own());
    // The returned pointer isn't used; the call makes sure the manager exists before the login's
    // deliveries arrive.
    contacts();
    // The list loads on the history's end and on the first friend notice.
    QObject::connect(ImSessionListManager::instance(), &ImSessionListManager::dataComplete, [] { ++g_listLoads; });
    // The account keeps the bare country code, while login() is given it with a leading plus.
    ImLoginManager::instance()->login(QString::fromStdString(g_account.phone),
                                      "+" + QString::fromStdString(g_account.nationCode),
                                      QString::fromStdString(g_account.verifyCode));
    ASSERT_TRUE(RunEventsUntil([] { return !g_recorder->of(kLoginSuccess).empty(); }));
    // Three rows, Ann, Bo and Cy, are the state the tests start from; the friendship test adds a
    // fourth and ends at three again.
    ASSERT_TRUE(RunEventsUntil([] { return contacts()->rowCount() == 3; })) << contacts()->rowCount();
    // The conversation list reloads itself when the history has come; the
    // tests start after that.
    ASSERT_TRUE(RunEventsUntil([] { return !g_recorder->of(kHistoryDone).empty(); }));
  }

  // Takes things down from the user's side to the service's: first the bridge, then the managers
  // that use it, then the recorder, and the peer last.
  void TearDown() override {
    bridge()->releaseInterface();
    HSingletons::DeleteAll();
    delete g_recorder;
    // The listeners stop before the services their handlers call.
    g_im.Stop();
    g_peer.Stop();
    // The friend service was built with a reference to the user service, so it goes before it.
    g_friends.reset();
    g_users.reset();
    g_side.reset();
    g_login.reset();
  }
};
// The initialiser registers the environment during static initialisation, before any test runs.
// GoogleTest owns the object, and the pointer is kept just to give the call a place at namespace
// scope.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SignedIn);

// The first argument of the spy's first emission, as text; "(none)" when
// nothing came in time.
QString FirstResult(QSignalSpy& spy) {
  if (!RunEventsUntil([&] { return spy.count() > 0; })) return "(none)";
  return spy.at(0).at(0).toString();
}

// Takes the friend's remark away as a person does, by setting an empty one;
// the friend's own name shows again.
void ClearRemark(const QString& account) {
  QSignalSpy cleared(contacts(), &ImContactsManager::setRemarkResult);
  contacts()->setRemark(account, "");
  ASSERT_NE(FirstResult(cleared), "(none)");
  EXPECT_EQ(contacts()->getRemark(account), "");
}

// A body with its transaction id's value blanked.
std::string WithoutTransId(const std::string& body) {
  return QString::fromStdString(body)
      .replace(QRegularExpression(R"("transid": "[^"]*")"), R"("transid": "")")
      .toStdString();
}

// ---- Requests as the service receives them ----

TEST(ContactsRequestsAtThePeer, EachRequestGoesToItsPathWithItsBodyAndItsAnswerComesBack) {
  // The language goes into some of the bodies, so the expected text takes it from the translator
  // and holds under any setting.
  const std::string lang = HTranslator::instance()->currentLanguageString().toStdString();
  struct {
    const char* path;
    std::function<void()> request;
    std::string body;
    const char* signal;  // the answer's signal, SIGNAL() form
    QString result;      // its argument; null: not compared
  } cases[] = {
      {"/friend/add.do", [] { contacts()->addFriend(kAsker, "hi 你好"); },
       "{\n    \"friend\": \"20009@vorda.test\",\n    \"invitemsg\": \"hi 你好\",\n    \"language\": \"" + lang +
           "\",\n    \"transid\": \"\"\n}\n",
       SIGNAL(addFriendResult(QString)), R"({"code":1,"msg":"OK"})"},
      {"/friend/getlist.do", [] { contacts()->getFriendNotifyList(20, 0); },
       "{\n    \"language\": \"" + lang + "\",\n    \"pagesize\": 20,\n    \"startindex\": 0,\n    \"transid\": \"\"\n}\n",
       SIGNAL(getFriendNotifyListResult(QString)), QString()},
      {"/friend/hasnewreq.do", [] { contacts()->hasNewFriend(); },
       "{\n    \"language\": \"" + lang + "\",\n    \"transid\": \"\"\n}\n", nullptr, QString()},
      {"/userinfo/user/setblack.do", [] { contacts()->addBlack(kCy); },
       "{\n    \"adduser\": \"20003@vorda.test\",\n    \"transid\": \"\"\n}\n", SIGNAL(addBlackResult(int)), "0"},
      {"/userinfo/user/setblack.do", [] { contacts()->removeBlack(kCy); },
       "{\n    \"deluser\": \"20003@vorda.test\",\n    \"transid\": \"\"\n}\n", SIGNAL(removeBlackResult(int)), "0"},
      {"/userinfo/user/setremark.do", [] { contacts()->setRemark(kBo, "Bo's"); },
       "{\n    \"friend\": \"20002@vorda.test\",\n    \"name\": \"Bo's\",\n    \"transid\": \"\"\n}\n",
       SIGNAL(setRemarkResult(int)), "0"},
      {"/userinfo/user/getdetail.do", [] { contacts()->getDetail(kBo); },
       "{\n    \"account\": \"20002@vorda.test\",\n    \"transid\": \"\"\n}\n", SIGNAL(getDetailResult(QString)),
       QString()},
      {"/navigation/user/searchaccount.do", [] { contacts()->searchAccount(kStrangerPhone); },
       "{\n    \"text\": \"13900000010\",\n    \"transid\": \"\"\n}\n", SIGNAL(searchAccountResult(int)), "1"},
      {"/userinfo/user/sendinviesm.do", [] { contacts()->doBatchInvite({"1 2", "3", "3"}); },
       "{\n    \"mobiles\": \"1 2,3,3\",\n    \"transid\": \"\"\n}\n", SIGNAL(batchInviteComplete(int)), "0"},
  };
  for (const auto& c : cases) {
    // Counted rather than just looked for, because a path can occur twice, as setblack does, and
    // the login may have used it too.
    const size_t before = g_peer.RequestsOf(c.path).size();
    // Made before the request goes out, and left null for the case that names no answer signal.
    std::unique_ptr<QSignalSpy> answer(c.signal ? new QSignalSpy(contacts(), c.signal) : nullptr);
    c.request();
    ASSERT_TRUE(RunEventsUntil([&] { return g_peer.RequestsOf(c.path).size() > before; })) << c.path;
    const TPeerRequest received = g_peer.RequestsOf(c.path).back();
    EXPECT_EQ(received.method, "POST") << c.path;
    // The target is the full request line's address, so equality with the path also shows that no
    // query was added.
    EXPECT_EQ(received.target, c.path);
    EXPECT_EQ(WithoutTransId(received.body), c.body) << c.path;
    if (!answer) continue;
    const QString result = FirstResult(*answer);
    if (!c.result.isNull()) {
      EXPECT_EQ(result, c.result) << c.path;
    }
    // Cases without an expected value still have to be answered in time.
    EXPECT_NE(result, "(none)") << c.path;
  }
  // GoogleTest evaluates the message when the check fails, so front() isn't called on an empty
  // list.
  EXPECT_TRUE(g_friends->Failures().empty()) << g_friends->Failures().front();

  QSignalSpy invited(contacts(), &ImContactsManager::batchInviteComplete);
  const size_t before = g_peer.RequestsOf(TPeerFriendService::kInvitePath).size();
  // No events are run between this call and the checks: the signal has to come from within the
  // call itself, with 0 as for a successful invitation, and the service must see no further
  // request.
  contacts()->doBatchInvite({});
  EXPECT_EQ(invited.count(), 1) << "an empty list is done at once";
  EXPECT_EQ(invited.at(0).at(0).toInt(), 0);
  EXPECT_EQ(g_peer.RequestsOf(TPeerFriendService::kInvitePath).size(), before);
}

// A failed transfer still answers the page.
TEST(ContactsRequestsAtThePeer, AFailedTransferAnswersMinus999) {
  // Two kinds of failure are scripted in turn, one with status 500 and one without a status, and
  // both must reach the page as the same -999.
  g_friends->ScriptFailure(TPeerFriendService::kInvitePath, 1, 500);
  QSignalSpy invited(contacts(), &ImContactsManager::batchInviteComplete);
  contacts()->doBatchInvite({"5"});
  EXPECT_EQ(FirstResult(invited), "-999");
  g_friends->ScriptFailure(TPeerFriendService::kInvitePath, 0);
  // A fresh spy, because FirstResult reads the first emission and the old one would still hold the
  // earlier answer.
  QSignalSpy refused(contacts(), &ImContactsManager::batchInviteComplete);
  contacts()->doBatchInvite({"5"});
  EXPECT_EQ(FirstResult(refused), "-999");
  // The service is shared by all tests, and a later one sends a real invitation over the same
  // path.
  g_friends->ClearFailures();
}

// ---- Black list and remarks ----

TEST(ContactsEndToEnd, BlackListAndRemark) {
  QSignalSpy added(contacts(), &ImContactsManager::addBlackResult);
  contacts()->addBlack(kBo);
  ASSERT_EQ(FirstResult(added), "0");
  // Checked right after the signal without another wait, so the manager must have updated its
  // black list by the time it reports the result.
  EXPECT_TRUE(contacts()->inBlackList(kBo));
  EXPECT_TRUE(contacts()->getContactsBlackList().contains(kBo));
  QSignalSpy removed(contacts(), &ImContactsManager::removeBlackResult);
  contacts()->removeBlack(kBo);
  ASSERT_EQ(FirstResult(removed), "0");
  EXPECT_FALSE(contacts()->inBlackList(kBo));
  EXPECT_FALSE(contacts()->getContactsBlackList().contains(kBo));

  QSignalSpy remarked(contacts(), &ImContactsManager::setRemarkResult);
  // The apostrophe would end an SQL literal that isn't escaped, and the Chinese characters show
  // that the text survives the way to the service and back.
  contacts()->setRemark(kAnn, "O'Brien 老王");
  ASSERT_EQ(FirstResult(remarked), "0");
  EXPECT_EQ(contacts()->getRemark(kAnn), "O'Brien 老王");
  // A remark names the friend from now on: the later tests see Ann's own name.
  ClearRemark(kAnn);
}

// A remark the service took names the friend at once in the conversation
// list, and again after the friend's detail arrives with its own name.
TEST(ContactsEndToEnd, ARemarkNamesTheFriendInTheList) {
  ImSessionListManager* list = ImSessionListManager::instance();
  ASSERT_TRUE(ListConversationWith(kAnn));

  QSignalSpy remarked(contacts(), &ImContactsManager::setRemarkResult);
  contacts()->setRemark(kAnn, "Annie");
  ASSERT_EQ(FirstResult(remarked), "0");
  EXPECT_EQ(contacts()->getName(kAnn), "Annie");
  // No wait here either: the row must already carry the remark when the result signal arrives.
  EXPECT_EQ(list->getSession(kAnn)->name(), "Annie");

  // The detail brings the name from the directory, which must not displace the remark in the row.
  QSignalSpy detail(contacts(), &ImContactsManager::getDetailResult);
  contacts()->getDetail(kAnn);
  ASSERT_NE(FirstResult(detail), "(none)");
  EXPECT_EQ(list->getSession(kAnn)->name(), "Annie");

  ClearRemark(kAnn);
  ImUserEntity* ann = contacts()->getUserEntity(kAnn);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(contacts()->getName(kAnn), ann->name()) << "without a remark the friend's own name";
  // The stored conversation goes first, then the rows in memory, so that a later reload of the
  // list can't bring it back.
  ASSERT_TRUE(bridge()->execSql("delete from vd_messagenew where account=" + sqlLiteral(kAnn)));
  list->wipeData();
}

// ---- The detail card ----

TEST(ContactsEndToEnd, DetailOfTheOpenConversationAfterARename) {
  // The conversation is stored as well as listed: the list may reload itself
  // (another history end) while the detail is on its way, which replaces
  // its rows, so the row is looked up when it is checked.
  ImSessionListManager* list = ImSessionListManager::instance();
  ASSERT_TRUE(ListConversationWith(kAnn));
  // The rename should reach both the card and the conversation's row, so Ann's conversation is
  // made the open one before her detail is asked for.
  ImSessionManager::instance()->setCurrentSessionId(kAnn);
  // The directory is keyed by the bare user id, not by the account. The change isn't undone, so
  // Ann is called "Ann Renamed" in the tests that follow.
  g_users->Users().ChangeUser("20001", [](TPeerUser& user) {
    user.name = "Ann Renamed";
    user.logo = "http://127.0.0.1/ann2.png";
    user.champflag = 6;
    user.legalizetag = "verified";
  });
  QSignalSpy finished(contacts(), &ImContactsManager::updateFinishedChanged);
  QSignalSpy result(contacts(), &ImContactsManager::getDetailResult);
  contacts()->getDetail(kAnn);
  // The flag must fall during the call itself and rise again with the answer, so it is read once
  // before any events run and once after the result.
  EXPECT_FALSE(contacts()->updateFinished());
  ASSERT_NE(FirstResult(result), "(none)");
  EXPECT_TRUE(contacts()->updateFinished());
  EXPECT_EQ(contacts()->account(), kAnn);
  EXPECT_EQ(contacts()->name(), "Ann Renamed");
  EXPECT_EQ(contacts()->logo(), "http://127.0.0.1/ann2.png");
  EXPECT_EQ(contacts()->champflag(), 6);
  EXPECT_EQ(contacts()->legalizetag(), "verified");
  EXPECT_EQ(contacts()->userid(), 20001);
  // The same answer has to update three places: the manager's own card properties, the friend's
  // entity and the row in the conversation list.
  ImUserEntity* ann = contacts()->getUserEntity(kAnn);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->name(), "Ann Renamed");
  EXPECT_EQ(ann->champflag(), 6);
  const ImMsgEntity* row = list->getSession(kAnn);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name(), "Ann Renamed");
  EXPECT_EQ(row->icon(), "http://127.0.0.1/ann2.png");

  // An unknown user's card is cleared.
  const QString unknown = "29999@vorda.test";
  ImSessionManager::instance()->setCurrentSessionId(unknown);
  QSignalSpy failed(contacts(), &ImContactsManager::getDetailResult);
  contacts()->getDetail(unknown);
  // An empty text is the failed answer; "(none)" would mean that no answer came at all.
  EXPECT_EQ(FirstResult(failed), "");
  EXPECT_TRUE(contacts()->updateFinished());
  EXPECT_EQ(contacts()->name(), "");
  EXPECT_EQ(contacts()->logo(), "");
  // The cleared card has empty texts and a crown type of -1 rather than 0.
  EXPECT_EQ(contacts()->crownType(), -1);
  EXPECT_EQ(contacts()->account(), kAnn) << "the account stays";

  // The managers live on after this test, so the open conversation is closed again before its row
  // is deleted.
  ImSessionManager::instance()->setCurrentSessionId(QString());
  ASSERT_TRUE(bridge()->execSql("delete from vd_messagenew where account=" + sqlLiteral(kAnn)));
  list->wipeData();
}

// ---- Account search ----

TEST(ContactsEndToEnd, SearchFindsOthersByPhoneButNeverTheOwnAccount) {
  struct {
    QString key;
    QString code;
    QStringList rows;
  } cases[] = {
      {kStrangerPhone, "1", {kStranger}},
      {"13999999999", "-5", {}},
      {QString::fromStdString(g_account.phone), "1", {}},
  };
  ImSearchUserManager* found = ImSearchUserManager::instance();
  for (const auto& c : cases) {
    QSignalSpy result(contacts(), &ImContactsManager::searchAccountResult);
    contacts()->searchAccount(c.key);
    EXPECT_EQ(FirstResult(result), c.code) << c.key.toStdString();
    // The found user's row follows the code in the same answer.
    QStringList rows;
    // Each row is an object of the model, cast to the user type to read its account.
    for (int i = 0; i < found->rowCount(); ++i) rows << qobject_cast<ImUserEntity*>(found->get(i))->account();
    EXPECT_EQ(rows, c.rows) << c.key.toStdString();
  }
}

// ---- Friend requests and the friendship they lead to ----

TEST(ContactsEndToEnd, AnInvitationAnAcceptedRequestAndAnEndedFriendship) {
  // An earlier test has already asked the service about new requests, so the flag is lowered first
  // and the push must be what raises it.
  contacts()->setHasNewFriendReq(false);
  g_im.SendPush(g_account.account, "invitefriend", PeerInviteFriendParams("{\"from\":\"20009@vorda.test\"}"));
  EXPECT_TRUE(RunEventsUntil([] { return contacts()->hasNewFriendReq(); }));

  // The push just announced a request; the list comes from the service, so the request is added
  // there separately. It carries an account and a message, and the name "Asker" expected below
  // comes from the directory.
  TPeerFriendRequest asked;
  asked.from = kAsker;
  asked.invitemsg = "let us trade";
  g_friends->AddRequest(asked);
  QSignalSpy listed(contacts(), &ImContactsManager::getFriendNotifyListResult);
  contacts()->getFriendNotifyList(20, 0);
  const QJsonObject page = QJsonDocument::fromJson(FirstResult(listed).toUtf8()).object();
  EXPECT_EQ(page.value("code").toInt(), 1);
  const QJsonObject first = page.value("result").toObject().value("array").toArray().at(0).toObject();
  EXPECT_EQ(first.value("account").toString(), kAsker);
  EXPECT_EQ(first.value("invitemsg").toString(), "let us trade");
  EXPECT_EQ(first.value("name").toString(), "Asker");

  // Taken before the acceptance, which brings another friend notice: the number of notices must
  // grow while the number of list loads stays the same.
  const int loads = g_listLoads;
  EXPECT_GE(loads, 1) << "the first friend notice after the login loaded the conversation list";
  const size_t notices = g_recorder->of(kFriendNotice).size();
  QSignalSpy accepted(contacts(), &ImContactsManager::acceptFriendResult);
  contacts()->acceptFriend(kAsker, "Asker");
  EXPECT_EQ(QJsonDocument::fromJson(FirstResult(accepted).toUtf8()).object().value("code").toInt(), 1);
  EXPECT_EQ(contacts()->cacheAcceptFriendAccount(), kAsker);
  // The answer to the acceptance doesn't wait for the new contact, so the row is waited for
  // separately.
  ASSERT_TRUE(RunEventsUntil([] { return contacts()->containsUserEntity(kAsker); }));
  EXPECT_GT(g_recorder->of(kFriendNotice).size(), notices);
  EXPECT_EQ(qobject_cast<ImUserEntity*>(contacts()->get(0))->account(), kAsker) << "a new friend goes on top";
  EXPECT_EQ(contacts()->getName(kAsker), "Asker");
  EXPECT_EQ(g_listLoads, loads) << "loaded once per run";

  QSignalSpy deleted(contacts(), &ImContactsManager::delFriendResult);
  contacts()->delFriend(kAsker);
  const QJsonObject deletion = QJsonDocument::fromJson(FirstResult(deleted).toUtf8()).object();
  EXPECT_EQ(deletion.value("code").toInt(), 1);
  EXPECT_EQ(deletion.value("account").toString(), kAsker) << "the answer names the friend the request named";
  // The deletion is announced; the next load drops the former friend's row.
  ASSERT_TRUE(RunEventsUntil([] {
    for (const TDelivery& d : g_recorder->of(kFriendsDeleted))
      if (d.text.contains(kAsker)) return true;
    return false;
  }));
  contacts()->initData();
  EXPECT_FALSE(contacts()->containsUserEntity(kAsker));
  // Back to the three friends of the login, which the later tests count on.
  EXPECT_EQ(contacts()->rowCount(), 3);
}

// ---- Groups in common and the member check ----

// The group commands of one "cmd" the peer received; the core's own group
// requests share their path and may arrive at any time.
std::vector<TPeerRequest> GroupCommands(const QString& cmd) {
  std::vector<TPeerRequest> out;
  for (const TPeerRequest& r : g_peer.RequestsOf(TPeerUserService::kGroupProcessPath))
    if (QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("cmd").toString() == cmd)
      out.push_back(r);
  return out;
}

TEST(ContactsEndToEnd, CommonGroupsAndTheMemberCheck) {
  QSignalSpy counted(contacts(), &ImContactsManager::getCommonGroupsResult);
  contacts()->getCommonGroups(kAnn);
  ASSERT_EQ(FirstResult(counted), "1");
  // value(0) on an empty list gives an empty map, so a missing group shows as failed comparisons
  // rather than an access out of range.
  const QVariantMap group = contacts()->commonGroups().value(0).toMap();
  EXPECT_EQ(group.value("groupid").toString(), kGroup);
  EXPECT_EQ(group.value("groupname").toString(), "Traders");
  EXPECT_EQ(group.value("info").toString(), "We trade");

  // The first page holds every friend (in load order) and every account
  // accepted in this run; the service lists those not in the group.
  contacts()->resetAllAddState(true);
  QSignalSpy checked(contacts(), &ImContactsManager::checkMoreMembersResult);
  const size_t asked = GroupCommands("checkuser").size();
  contacts()->checkMoreMembers(kGroup);
  ASSERT_EQ(FirstResult(checked), "0");
  const std::vector<TPeerRequest> requests = GroupCommands("checkuser");
  // Exactly one more request: the first page must go out in a single command.
  ASSERT_EQ(requests.size(), asked + 1);
  QStringList ids;
  for (const QJsonValue& user :
       QJsonDocument::fromJson(QByteArray::fromStdString(requests.back().body)).object().value("user").toArray())
    ids << user.toObject().value("id").toString();
  // The request has to begin with all friends in the model's order. What follows may be Asker,
  // accepted earlier in the run; if this test runs alone there is nothing after the friends and
  // the loop has no pass.
  const QStringList friends = contacts()->friendAccounts();
  ASSERT_GE(ids.size(), friends.size());
  EXPECT_EQ(ids.mid(0, friends.size()), friends);
  for (const QString& id : ids.mid(friends.size())) EXPECT_EQ(id, kAsker) << "accepted in this run";
  // The service returns those who aren't members, so Ann is marked by being absent from its
  // answer, while Bo and Cy are named in it and stay unmarked.
  EXPECT_TRUE(contacts()->getUserEntity(kAnn)->added()) << "a member";
  EXPECT_FALSE(contacts()->getUserEntity(kBo)->added());
  EXPECT_FALSE(contacts()->getUserEntity(kCy)->added());
  // The answered page moved the index on: the next page is past the friends.
  contacts()->checkMoreMembers(kGroup);
  // Gives a wrongly sent request a chance to go out before the count is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(GroupCommands("checkuser").size(), asked + 1);
  contacts()->resetAllAddState(false);
}

// ---- The own profile ----

// The bytes behind a URL the peer serves.
std::string Fetch(const QString& url) {
  const QUrl parsed(url);
  httplib::Client client(parsed.host().toStdString(), parsed.port());
  const auto response = client.Get(parsed.path().toStdString());
  return response && response->status == 200 ? response->body : std::string("(not served)");
}

TEST(ContactsEndToEnd, UpdateUserInfoUploadsBothAvatarsAndStoresTheProfile) {
  TempDir dir;
  // Both names contain spaces, which are encoded in the file URL, so the upload works only if the
  // URL is turned back into a local path.
  const QString png = QString::fromStdString(dir.File("my avatar.png"));
  const QString jpeg = QString::fromStdString(dir.File("my big avatar.jpg"));
  const QByteArray pngBytes = PngBytes(4, 4);
  // Not a decodable picture: the test compares bytes, so the file must be uploaded as it is.
  const QByteArray jpegBytes("\xFF\xD8\xFF\xE0 not much of a picture \xFF\xD9");
  for (const auto& [path, bytes] : {std::pair{png, pngBytes}, std::pair{jpeg, jpegBytes}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Empties the record, so that entries 0 and 1 below are this test's small and big avatar, in
  // that order.
  g_peer.storage().ClearUploads();
  const size_t setnames = GroupCommands("setname").size();
  QSignalSpy success(contacts(), &ImContactsManager::updateUserInfoSuccess);
  contacts()->updateUserInfo("新名字", "s", QUrl::fromLocalFile(png).toString(), QUrl::fromLocalFile(jpeg).toString());
  ASSERT_TRUE(RunEventsUntil([&] { return success.count() == 1; }));

  const auto uploads = g_peer.storage().Uploads();
  ASSERT_EQ(uploads.size(), 2u) << "both avatars, each read from its local path";
  EXPECT_EQ(uploads[0].data, pngBytes.toStdString());
  EXPECT_EQ(uploads[1].data, jpegBytes.toStdString());
  const TPeerRequest command = g_peer.RequestsOf(TPeerUserService::kUserCommandPath).back();
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(command.body)).object();
  EXPECT_EQ(sent.value("name").toString(), "新名字");
  // The command carries a full address while the storage knows its own remote path, so just the
  // end is compared.
  EXPECT_TRUE(sent.value("logo").toString().endsWith(QString::fromStdString(uploads[0].remotePath))) << command.body;
  EXPECT_TRUE(sent.value("biglogo").toString().endsWith(QString::fromStdString(uploads[1].remotePath)));
  // Checked without waiting: the groups' command must have gone out before success is reported.
  EXPECT_EQ(GroupCommands("setname").size(), setnames + 1) << "the groups' setname";

  EXPECT_EQ(config()->currentUserName(), "新名字");
  // The settings and the bridge each keep the profile, and the two must agree after the update.
  EXPECT_EQ(config()->currentUserName(), QString::fromUtf8(bridge()->GetMyName()));
  EXPECT_EQ(config()->currentUserSummary(), "s");
  EXPECT_EQ(config()->currentUserLogo(), QString::fromUtf8(bridge()->GetMyLogo()));
  EXPECT_EQ(config()->currentUserBigLogo(), QString::fromUtf8(bridge()->GetMyBigLogo()));
  // Follows the stored address back to the storage, which proves that it leads to the uploaded
  // bytes.
  EXPECT_EQ(Fetch(config()->currentUserLogo()), pngBytes.toStdString());

  // The storage refuses: the command fails and the settings stay.
  g_peer.storage().SetTrackerReply(std::string("refused"));
  QSignalSpy failure(contacts(), &ImContactsManager::updateUserInfoFailure);
  // Passes one avatar and no big one; the upload that is left is enough to make the whole update
  // fail.
  contacts()->updateUserInfo("Other", "t", QUrl::fromLocalFile(png).toString(), QString());
  EXPECT_TRUE(RunEventsUntil([&] { return failure.count() == 1; }));
  // The storage goes back to its normal replies before the checks, since the later tests share it.
  g_peer.storage().SetTrackerReply(std::nullopt);
  EXPECT_EQ(config()->currentUserName(), "新名字");
  EXPECT_EQ(config()->currentUserSummary(), "s");

  // setUnjoingroup reports through the same success signal as updateUserInfo, so a new spy keeps
  // the earlier success out of the count.
  QSignalSpy unjoin(contacts(), &ImContactsManager::updateUserInfoSuccess);
  contacts()->setUnjoingroup(1);
  ASSERT_TRUE(RunEventsUntil([&] { return unjoin.count() == 1; }));
  EXPECT_EQ(config()->value("MY_UNJOIN_GROUP").toInt(), 1);
}

TEST(ContactsEndToEnd, APushedOwnDetailChangesOnlyWhatItCarries) {
  // The values are read first and compared with themselves later, so the test doesn't depend on
  // which profile an earlier test has left.
  const QString logo = config()->currentUserLogo();
  const QString summary = config()->currentUserSummary();
  QSignalSpy named(config(), &HConfig::currentUserNameChanged);
  // The detail travels as JSON text inside the push's parameters and has just the account and the
  // name. A missing logo or summary must leave the stored one alone, not empty it.
  g_im.SendPush(g_account.account, "sys",
                PeerSysParams({"updatedetail", "{\"account\":\"" + g_account.account + "\",\"name\":\"Pushed\"}", "",
                               "", ""}));
  ASSERT_TRUE(RunEventsUntil([&] { return config()->currentUserName() == "Pushed"; }));
  EXPECT_EQ(config()->currentUserLogo(), logo);
  EXPECT_EQ(config()->currentUserSummary(), summary);
}

// ---- Invitations from a contacts file, and the friends' refresh ----

TEST(ContactsEndToEnd, TheTemplatesNumbersAreInvited) {
  TempDir dir;
  const QString copy = QString::fromStdString(dir.File("my contacts.vcf"));
  // The template is a resource inside the program, so it is copied to a real file that batchInvite
  // can be given by its URL; the space in the name tests the decoding here too.
  ASSERT_TRUE(QFile::copy(":/res/vCard/contacts.vcf", copy));
  const size_t before = g_friends->Invitations().size();
  QSignalSpy invited(contacts(), &ImContactsManager::batchInviteComplete);
  contacts()->batchInvite(QUrl::fromLocalFile(copy).toString());
  EXPECT_EQ(FirstResult(invited), "0");
  // Both numbers must go out in a single invitation, joined by a comma in the file's order.
  ASSERT_EQ(g_friends->Invitations().size(), before + 1);
  EXPECT_EQ(g_friends->Invitations().back(), "+15550100001,+15550100002");
}

TEST(ContactsEndToEnd, UpdateUsersInfoAsksForTheFriendList) {
  // The login has already loaded the friends, so the test looks for a further request rather than
  // for the first one.
  const size_t before = g_peer.RequestsOf(TPeerUserService::kFriendListPath).size();
  contacts()->updateUsersInfo();
  EXPECT_TRUE(RunEventsUntil([&] { return g_peer.RequestsOf(TPeerUserService::kFriendListPath).size() > before; }));
}

}  // namespace
