// The manager factory: what QML sees before and after createPostClass, the
// proxies' sources, the re-announced member counts, the program's end
// deleting every manager once, newest first (in a process of its own, under
// ASan and LSan in that build), and that end while the managers' workers
// still use the core.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <memory>

#include "conversations/im_msg_entity.h"
#include "conversations/im_search_msg_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/call_record.h"
#include "support/helper_process.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

// The sixteen names fill the published list in this order, so index i there and here must mean the
// same manager. Two of them, sessionListManager and groupManager, name managers built before
// login, which leaves fourteen for createPostClass to build.
const QStringList kPostLoginNames = {"contactsManager",
                                     "contactsManagerproxy",
                                     "sessionListManager",
                                     "sessionManager",
                                     "groupManager",
                                     "groupManagerproxy",
                                     "groupManagerproxyForContactsListPage",
                                     "groupAdminManager",
                                     "groupMemberManager",
                                     "atSearchUserManager",
                                     "groupChildManager",
                                     "groupChildManagerProxy",
                                     "historyManager",
                                     "searchMsgManager",
                                     "groupSingleUserBanManager",
                                     "groupSingleUserBanManagerProxy"};

// Constructions of the managers, in order.
QStringList Constructions() {
  QStringList made;
  // The trace holds a construction as the bare class name, a deletion as "~" plus the name and a
  // method call with "::", so dropping the last two kinds leaves the constructions.
  for (const QString& call : tracedCalls())
    if (!call.contains("::") && !call.startsWith('~')) made << call;
  return made;
}

TEST(Factory, QmlSeesTwoNamesBeforeLoginThenTheSixteenOnce) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  // Constructions() reads the whole trace, so entries made before the factory exists have to go
  // first.
  clearTracedCalls();
  QQmlEngine engine;
  QQmlContext* root = engine.rootContext();
  // In QML, typeof gives "undefined" for an unknown name instead of raising a reference error, so
  // the same expression works before and after publication.
  auto typeOf = [&](const QString& name) {
    QQmlExpression expression(root, nullptr, "typeof " + name);
    return expression.evaluate().toString();
  };
  auto factory = std::make_unique<ImCreateClassManager>(root, nullptr);
  factory->initPreClass();
  EXPECT_EQ(typeOf("classManager"), "object");
  EXPECT_EQ(typeOf("imLoginManager"), "object");
  for (const QString& name : kPostLoginNames) EXPECT_EQ(typeOf(name), "undefined") << name.toStdString();
  // ImGroupManager and ImSessionListManager already exist here although their names are still
  // undefined in QML: publishing is separate from constructing.
  EXPECT_EQ(Constructions(), (QStringList{"ImGroupManager", "ImSessionListManager", "ImLoginManager"}));

  // The count is read right after the emit with no event loop in between, so a queued connection
  // would fail this check.
  QSignalSpy memberCounts(ImGroupManager::instance(), &ImGroupManager::memberCountChanged);
  emit ImSessionListManager::instance()->dataComplete();
  EXPECT_EQ(memberCounts.count(), 1) << "a loaded conversation list re-announces the member counts";

  factory->createPostClass();
  // The pointers are kept to show later that a second createPostClass leaves every property on the
  // same object.
  QList<QObject*> published;
  for (const QString& name : kPostLoginNames) {
    EXPECT_EQ(typeOf(name), "object") << name.toStdString();
    published << root->contextProperty(name).value<QObject*>();
  }
  EXPECT_EQ(Constructions(),
            (QStringList{"ImGroupManager", "ImSessionListManager", "ImLoginManager", "ImContactsManager",
                         "ImContactsManagerProxy", "ImSessionManager", "ImGroupManagerProxy",
                         "ImGroupManagerProxyForContactsListPage", "ImGroupAdminManager", "ImGroupMemberManager",
                         "ImSearchUserManager", "ImGroupChildManager", "ImGroupChildManagerProxy",
                         "ImHistoryManager", "ImSearchMsgManager", "ImGroupSingleUserBanManager",
                         "ImGroupSingleUserBanManagerProxy"}));
  auto source = [&](const char* proxy) {
    return qobject_cast<QSortFilterProxyModel*>(root->contextProperty(proxy).value<QObject*>())->sourceModel();
  };
  // A proxy has to filter the very object QML gets under the plain name. The two group proxies
  // share one source, the ImGroupManager instance built before login.
  EXPECT_EQ(source("contactsManagerproxy"), root->contextProperty("contactsManager").value<QObject*>());
  EXPECT_EQ(source("groupManagerproxy"), ImGroupManager::instance());
  EXPECT_EQ(source("groupManagerproxyForContactsListPage"), ImGroupManager::instance());
  EXPECT_EQ(source("groupChildManagerProxy"), root->contextProperty("groupChildManager").value<QObject*>());
  EXPECT_EQ(source("groupSingleUserBanManagerProxy"),
            root->contextProperty("groupSingleUserBanManager").value<QObject*>());

  // An unchanged construction list alone would not notice a property moved to another existing
  // object, so the pointers are compared as well.
  const QStringList before = Constructions();
  factory->createPostClass();
  EXPECT_EQ(Constructions(), before) << "nothing new";
  for (int i = 0; i < kPostLoginNames.size(); ++i)
    EXPECT_EQ(root->contextProperty(kPostLoginNames[i]).value<QObject*>(), published[i]);

  // The engine is declared before the factory and is still alive here, so a "~" entry at this
  // point could only come from the factory's own destruction.
  factory.reset();
  EXPECT_TRUE(tracedCalls().filter(QRegularExpression("^~")).isEmpty()) << "the factory deletes nothing";
  peer.Stop();
}

TEST(Factory, TheProgramsEndDeletesEveryManagerOnceNewestFirst) {
  THelperProcess lifecycle(HelperPath(), {"lifecycle"}, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(lifecycle.WaitForExit());
  EXPECT_EQ(lifecycle.process().exitStatus(), QProcess::NormalExit);
  // The last 2000 characters of the error output are enough to show how the helper ended.
  EXPECT_EQ(lifecycle.process().exitCode(), 0) << lifecycle.process().readAllStandardError().right(2000).toStdString();
  QStringList made;
  QStringList deleted;
  // Lines have the format of the trace. Removing the "~" lets the deleted names compare directly
  // with the constructed ones.
  for (const QString& line : lifecycle.Lines()) {
    if (line.startsWith('~')) deleted << line.mid(1);
    else if (!line.contains("::")) made << line;
  }
  // Three managers before login and fourteen after it make 17. The size is asserted first because
  // a silent helper would leave two empty lists, which compare equal.
  ASSERT_EQ(made.size(), 17);
  // Comparing whole lists covers order and number together: a manager deleted twice or not at all
  // changes the length.
  QStringList newestFirst(made.crbegin(), made.crend());
  EXPECT_EQ(deleted, newestFirst);
}

// A singleton still alive when the application object goes ends with it, not
// at exit: a thread it owns must stop while Qt's process-wide objects exist.
TEST(Factory, SingletonsLeftAliveEndWithTheApplicationObject) {
  THelperProcess helper(HelperPath(), {"singleton"}, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(helper.WaitForExit());
  EXPECT_EQ(helper.process().exitCode(), 0);
  // The order of the two lines is the point: the probe has to report its end before the helper
  // reports that the application is gone.
  EXPECT_EQ(helper.Lines(), (QStringList{"probe ended with the application", "application gone"}));
}

TEST(Factory, TheProgramsEndLetsTheWorkersFinishBeforeTheCoreStops) {
  // The seeded ids run from 1 to this number, so it also serves at the end as the border between
  // seeded rows and forwarded copies.
  constexpr int kMessages = 20000;
  constexpr int kTargets = 50;
  const QString ann = "20001@vorda.test";
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  TTableRows messages{"vd_message",
                      {"id", "msgid", "accountid", "msgtype", "fromuser", "touser", "totype", "content", "sendtime"},
                      {}};
  // Every content begins with "abc", so the search below matches all rows. Send times lie one
  // second apart: id 1 is at 00:00:01 and id 20000 at 05:33:20 of the same day.
  for (int id = 1; id <= kMessages; ++id)
    messages.rows.push_back({id, id, 20001, 0, ann, kHarnessAccount, 0, "abc " + QString::number(id),
                             QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(id).toString("yyyy-MM-dd hh:mm:ss")});
  // The account has to outlive the release of the program, because its database file is read again
  // afterwards.
  TOfflineAccount account({}, {messages});
  auto engine = std::make_unique<QQmlApplicationEngine>();
  auto factory = std::make_shared<ImCreateClassManager>(engine->rootContext(), nullptr);
  factory->initPreClass();
  factory->createPostClass();

  ImSessionManager* conversation = ImSessionManager::instance();
  conversation->setMyAccount(kHarnessAccount);
  ImLoginManager::instance()->setIsRelogin(true);
  conversation->entrySession(ann, 0);
  // The next step selects row 0, so an empty conversation must end the test here.
  ASSERT_GT(conversation->rowCount(), 0);
  conversation->setSelected(qobject_cast<ImMsgEntity*>(conversation->get(0))->id(), true);
  QStringList targets;
  // One selected message sent to the fifty accounts 40000 to 40049 makes fifty copies, the number
  // counted at the end.
  for (int i = 0; i < kTargets; ++i) targets << QString("%1@vorda.test").arg(40000 + i);
  conversation->forwardOneByOne(targets, 0, true);
  ImSearchMsgManager::instance()->grepMsg("abc", 0);
  // Quit while the message worker copies and the search thread reads.
  releaseProgram(factory, engine);

  // A reader of its own opens the file after the release, so it counts what reached the database.
  // The condition id>20000 leaves out the seeded rows.
  EXPECT_EQ(TDbReader(account.databasePath()).Value("SELECT count(*) FROM vd_message WHERE id>?", {kMessages}).toInt(),
            kTargets)
      << "every copy the worker had taken on is stored";
  peer.Stop();
}

// No OpenGL: no display for the offscreen platform to draw through.
TEST(ProgramStart, WithoutOpenGLTheLoginWindowIsDrawnInSoftware) {
  // Qt Quick's software renderer keeps its window textures past the
  // application object (Qt's own allocations, named in lsan_window.supp).
  THelperProcess window(HelperPath(), {"window"},
                        {"QT_QPA_PLATFORM=offscreen", "DISPLAY=", "QT_QUICK_BACKEND=",
                         "LSAN_OPTIONS=suppressions=" VORDA_LSAN_WINDOW_SUPPRESSIONS});
  ASSERT_TRUE(window.WaitForExit(std::chrono::seconds(60)));
  EXPECT_EQ(window.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(window.process().exitCode(), 0) << window.process().readAllStandardError().right(2000).toStdString();
  const QStringList lines = window.Lines();
  // Here the lines are only searched, not compared as a list, so the helper may print others
  // around them.
  EXPECT_TRUE(lines.contains("backend software")) << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.filter(QRegularExpression("^shown HLoginPage")).isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
