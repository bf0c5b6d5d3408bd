// The manager factory: what QML sees before and after createPostClass, the
// proxies' sources, the re-announced member counts, and the program's end
// deleting every manager once, newest first (in a process of its own, under
// ASan and LSan in that build).
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <memory>

#include "conversations/im_session_list_manager.h"
#include "core/stand_in_calls.h"
#include "groups/im_group_manager.h"
#include "shell/im_create_class_manager.h"
#include "support/bridge_peer.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"

namespace {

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

// Constructions of the stand-ins, in order.
QStringList Constructions() {
  QStringList made;
  for (const QString& call : standInCalls())
    if (!call.contains("::") && !call.startsWith('~')) made << call;
  return made;
}

TEST(Factory, QmlSeesTwoNamesBeforeLoginThenTheSixteenOnce) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  clearStandInCalls();
  QQmlEngine engine;
  QQmlContext* root = engine.rootContext();
  auto typeOf = [&](const QString& name) {
    QQmlExpression expression(root, nullptr, "typeof " + name);
    return expression.evaluate().toString();
  };
  auto factory = std::make_unique<ImCreateClassManager>(root, nullptr);
  factory->initPreClass();
  EXPECT_EQ(typeOf("classManager"), "object");
  EXPECT_EQ(typeOf("imLoginManager"), "object");
  for (const QString& name : kPostLoginNames) EXPECT_EQ(typeOf(name), "undefined") << name.toStdString();
  EXPECT_EQ(Constructions(), (QStringList{"ImGroupManager", "ImSessionListManager", "ImLoginManager"}));

  QSignalSpy memberCounts(ImGroupManager::instance(), &ImGroupManager::memberCountChanged);
  emit ImSessionListManager::instance()->dataComplete();
  EXPECT_EQ(memberCounts.count(), 1) << "a loaded conversation list re-announces the member counts";

  factory->createPostClass();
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
  EXPECT_EQ(source("contactsManagerproxy"), root->contextProperty("contactsManager").value<QObject*>());
  EXPECT_EQ(source("groupManagerproxy"), ImGroupManager::instance());
  EXPECT_EQ(source("groupManagerproxyForContactsListPage"), ImGroupManager::instance());
  EXPECT_EQ(source("groupChildManagerProxy"), root->contextProperty("groupChildManager").value<QObject*>());
  EXPECT_EQ(source("groupSingleUserBanManagerProxy"),
            root->contextProperty("groupSingleUserBanManager").value<QObject*>());

  const QStringList before = Constructions();
  factory->createPostClass();
  EXPECT_EQ(Constructions(), before) << "nothing new";
  for (int i = 0; i < kPostLoginNames.size(); ++i)
    EXPECT_EQ(root->contextProperty(kPostLoginNames[i]).value<QObject*>(), published[i]);

  factory.reset();
  EXPECT_TRUE(standInCalls().filter(QRegularExpression("^~")).isEmpty()) << "the factory deletes nothing";
  peer.Stop();
}

TEST(Factory, TheProgramsEndDeletesEveryManagerOnceNewestFirst) {
  THelperProcess lifecycle(HelperPath(), {"lifecycle"}, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(lifecycle.WaitForExit());
  EXPECT_EQ(lifecycle.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lifecycle.process().exitCode(), 0) << lifecycle.process().readAllStandardError().right(2000).toStdString();
  QStringList made;
  QStringList deleted;
  for (const QString& line : lifecycle.Lines()) {
    if (line.startsWith('~')) deleted << line.mid(1);
    else if (!line.contains("::")) made << line;
  }
  ASSERT_EQ(made.size(), 17);
  QStringList newestFirst(made.crbegin(), made.crend());
  EXPECT_EQ(deleted, newestFirst);
}

}  // namespace
