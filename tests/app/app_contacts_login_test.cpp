// The friends list end to end: the login manager signs the real libplugin.so in to the
// in-process test peer as an account with five friends (a Chinese name, a
// remark, a blocked friend), the core's synchronisation stores them, and on
// each friend notice the hub delivers, the contacts model loads them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_user_entity.h"
#include "core/h_config.h"
#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login_service.h"
#include "login_side.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "user_service.h"

namespace {

// Checks the contacts model against two sources: what the test services were told to serve and
// what the database file holds after the sign-in. The servers and their data are set up first, and
// the notice handler is connected before the login starts, so no friend notice is missed. From
// then on the test only runs the event loop until a delivery with one of these method numbers, or
// the expected row count, appears. A last part fetches a stranger's details and expects the model
// to know the name afterwards.
constexpr int kLoginSuccess = 100004;
constexpr int kFriendNotice = 100010;
constexpr int kPostAnswer = 200102;

ImUiInterface* bridge() { return ImUiInterface::instance(); }

// The accounts of the friend rows, in the order the file holds them.
QStringList FriendRowsOf(const std::string& path) {
  QStringList accounts;
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  // If the file does not open or the query does not compile, the list stays empty and the caller's
  // comparison fails. The query has no order clause, so rows come in whatever order SQLite walks
  // the table.
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "select account from vd_contact where isfriend = 1", -1, &select, nullptr) == SQLITE_OK) {
    while (sqlite3_step(select) == SQLITE_ROW)
      accounts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
  }
  // Finalizing comes first because sqlite3_close refuses a connection with open statements. A null
  // statement is accepted, and the handle needs closing even after a failed open.
  sqlite3_finalize(select);
  sqlite3_close(db);
  return accounts;
}

TPeerUser DirectoryUser(const std::string& id, const std::string& name, const std::string& fullspell,
                        const std::string& initspell) {
  TPeerUser user;
  user.userid = id;
  user.account = id + "@vorda.test";
  user.name = name;
  user.fullspell = fullspell;
  user.initspell = initspell;
  user.isfriend = 1;
  return user;
}

TEST(ContactsAfterLogin, FriendNoticesLoadTheStoredFriendsAndTheirRemarksAndBlocks) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  TestImServer im;
  ASSERT_TRUE(im.Start());
  im.SetSessionSide(true);
  TPeerLoginService login(peer.http());
  TPeerLoginSide loginSide(peer.http());
  TPeerUserService users(peer.http());
  TPeerAccount account;
  // The port is read from the running server, so this has to come after im.Start() and before the
  // account is registered.
  account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
  login.AddAccount(account);

  const std::vector<TPeerUser> friends = {
      DirectoryUser("20001", "张伟", "zhangwei", "zw"), DirectoryUser("20002", "Annie", "annie", "a"),
      DirectoryUser("20003", "Bob", "bob", "b"), DirectoryUser("20004", "Cy", "cy", "c"),
      DirectoryUser("20005", "Dee", "dee", "d")};
  TPeerFriendList list;
  list.version = account.friendVersion;
  for (const TPeerUser& user : friends) {
    users.Users().AddUser(user);
    list.friends.push_back({user.account, 0});
  }
  // Only 20002 has a remark and only 20004 is blocked, which leaves 20001 and 20003 for the
  // opposite checks.
  list.remarks = {{"20002@vorda.test", "Ann's remark"}};
  users.SetFriendList(list);
  users.SetBlackList({"20004@vorda.test"});
  TPeerUser stranger = DirectoryUser("20077", "Remote Name", "", "");
  stranger.isfriend = 0;
  // The stranger is in the directory but not in the friend list, so the synchronisation must not
  // add a sixth row.
  users.Users().AddUser(stranger);

  TDeliveryRecorder recorder;
  // What the peer was asked and what the hub delivered, for a failure's message.
  auto Seen = [&] {
    // Captured by reference, so the message shows the state at the moment of failure. Each
    // delivery appears as method:text, with the text cut to 60 characters.
    std::string seen;
    for (const TPeerRequest& r : peer.http().Requests()) seen += r.target + " ";
    for (const TDelivery& d : recorder.deliveries()) seen += std::to_string(d.method) + ":" + d.text.left(60).toStdString() + " ";
    return seen;
  };
  bridge()->initInterface();
  // This key selects the group that MY_ACCOUNT is written to, so it has to be set first.
  HConfig::instance()->setValue("LastloginAccount", QString::fromStdString(account.account));
  HConfig::instance()->setValue("MY_ACCOUNT", QString::fromStdString(account.account));
  ImContactsManager* contacts = ImContactsManager::instance();
  // Attached before rows arrive, so it watches the loading itself; a breach of the item model
  // rules ends the process.
  QAbstractItemModelTester tester(contacts, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QObject::connect(bridge()->notifyManager(), &ImNotifyManager::notify, contacts, [contacts](const UIMessage* m) {
    if (m->m_Method == kFriendNotice) contacts->initData();
  });

  // The login manager signs in; the core's synchronisation then fetches the
  // friend list and announces it.
  ImLoginManager::instance()->login(QString::fromStdString(account.phone), "+" + QString::fromStdString(account.nationCode),
                                    QString::fromStdString(account.verifyCode));
  ASSERT_TRUE(RunEventsUntil([&] { return !recorder.of(kLoginSuccess).empty(); })) << Seen();
  // A notice may come before all the data is stored, so the wait is for the row count, not for one
  // notice. The blocked friend counts among the five.
  ASSERT_TRUE(RunEventsUntil([&] { return contacts->rowCount() == 5; })) << contacts->rowCount() << " rows " << Seen();
  // The data folder is named after the phone number, not the account.
  const std::string db = (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" +
                          QString::fromStdString(account.phone) + "/VordaChat.db")
                             .toStdString();
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.http().HttpPort());

  QStringList rows;
  for (int row = 0; row < contacts->rowCount(); ++row)
    rows << qobject_cast<ImUserEntity*>(contacts->get(row))->account();
  EXPECT_EQ(rows, FriendRowsOf(db)) << "rows in the order the database holds them";
  ImUserEntity* zhang = contacts->getUserEntity("20001@vorda.test");
  ASSERT_NE(zhang, nullptr);
  EXPECT_EQ(zhang->name(), "张伟");
  EXPECT_EQ(contacts->getRemark("20002@vorda.test"), "Ann's remark");
  EXPECT_EQ(contacts->getRemark("20001@vorda.test"), "");
  EXPECT_TRUE(contacts->inBlackList("20004@vorda.test"));
  EXPECT_FALSE(contacts->inBlackList("20003@vorda.test"));
  // The signed-in account is not among the friend rows, yet its name resolves, to the same text
  // the bridge and the service give.
  EXPECT_EQ(contacts->getName(QString::fromStdString(account.account)), QString::fromUtf8(bridge()->GetMyName()));
  EXPECT_EQ(contacts->getName(QString::fromStdString(account.account)), QString::fromStdString(account.name));

  EXPECT_EQ(contacts->getName("20077@vorda.test"), "") << "a stranger nobody fetched";
  const int dialog = bridge()->CreateDialogID();
  bridge()->SendPost(dialog, (base + TPeerUserDetail::kDetailPath).c_str(), "{\"account\": \"20077@vorda.test\", \"transid\": \"t1\"}");
  // The answer arrives later through the hub; the dialog id tells it apart from other posts'
  // answers.
  ASSERT_TRUE(RunEventsUntil([&] { return recorder.find(kPostAnswer, dialog) != nullptr; }));
  EXPECT_EQ(contacts->getName("20077@vorda.test"), "Remote Name");

  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(users.Failures().empty()) << users.Failures().front();
  EXPECT_TRUE(login.Failures().empty()) << login.Failures().front();
  // The client side is wound down while both servers still run; they stop last.
  contacts->wipeData();
  bridge()->releaseInterface();
  im.Stop();
  peer.Stop();
}

}  // namespace
