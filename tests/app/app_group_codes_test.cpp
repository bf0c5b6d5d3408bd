// The group code dialogs end to end under Xvfb: the real library signed in
// to the in-process peer as the demo user, the dialogs typed into on the
// screen. The demo friend's group gets the code 4321 at the peer and the
// demo user joins it by that code; a group whose owner approves each join
// first says that the request waits, then lets him in, and a second
// request, refused, clears the boxes with the refusal; the code of a group
// he is in opens its chat at once; a wrong code says so. The manager's
// view of an existing code shows its time left. Grabs of each state go to
// build/screenshots/groups/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "demo_groups.h"
#include "group_codes.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "im_server.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/im_harness.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "user_service.h"

namespace {

constexpr int kHistoryDone = 100013;
constexpr const char* kOwnGroup = "2@group.vorda.test";

// An item of a window by object name, delegates included.
QQuickItem* Find(QQuickItem* from, const QString& name) {
  if (from->objectName() == name) return from;
  for (QQuickItem* child : from->childItems())
    if (QQuickItem* found = Find(child, name)) return found;
  return nullptr;
}

// Writes a grab of the window, the frame after the last change.
void Shot(QQuickWindow* window, const char* file) {
  const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/groups";
  ASSERT_TRUE(QDir().mkpath(dir));
  RunEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(window->grabWindow().save(dir + "/" + file)) << file;
}

class Dialog {
 public:
  Dialog(QQmlEngine& engine, const char* file) {
    QQmlComponent component(&engine, QUrl(QString("qrc:/qml/popups/") + file));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window_) ADD_FAILURE() << component.errorString().toStdString();
  }
  QQuickWindow* window() const { return window_.get(); }
  QQuickItem* Part(const char* name) const { return Find(window_->contentItem(), name); }
  QString Text(const char* name) const {
    QQuickItem* item = Part(name);
    return item && item->isVisible() ? item->property("text").toString() : QString();
  }
  // Shows the dialog and gives it the keyboard.
  bool Show() {
    window_->show();
    window_->requestActivate();
    return RunEventsUntil([&] { return window_->isExposed() && window_->isActive(); });
  }
  void Type(const char* digits) {
    window_->requestActivate();
    ASSERT_TRUE(RunEventsUntil([&] { return window_->isActive(); }));
    for (const char* digit = digits; *digit; ++digit) QTest::keyClick(window_.get(), *digit);
  }
  void Shot(const char* file) const { ::Shot(window_.get(), file); }

 private:
  std::unique_ptr<QQuickWindow> window_;
};

// The confirmation the code-entry dialog opened, once it shows.
QQuickWindow* Confirmation(const Dialog& dialog) {
  QQuickWindow* info = nullptr;
  RunEventsUntil([&] {
    info = qobject_cast<QQuickWindow*>(
        dialog.window()->property("groupCodeJoinGroupInfoPopupWindow").value<QObject*>());
    return info && info->isExposed();
  });
  return info;
}

// Presses a button of the dialogs (HButton's own signal).
void Press(QQuickItem* button) {
  ASSERT_NE(button, nullptr);
  QMetaObject::invokeMethod(button, "clicked");
}

TEST(GroupCodesEndToEnd, JoinByCodeWithAndWithoutApprovalAndAsAMember) {
  TOnlineAccount online;
  AddPeerDemoGroups(online.users());
  TPeerGroupService& server = online.users().Groups();
  TPeerGroupCodes codes(server);
  AddPeerDemoCodeGroups(online.users(), codes);
  server.SetImServer(&online.im());
  // The owner sets the code of his group.
  ASSERT_TRUE(server.EditGroup(kPeerDemoCodeGroup, [](TPeerGroup& g) { g.code = "4321"; }));
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  ASSERT_TRUE(online.WaitFor(kHistoryDone)) << online.Seen();
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  prepareQmlEngine(online.engine(), QCoreApplication::instance(), nullptr, ImLoginManager::instance());
  QSignalSpy opened(HGlobal::instance(), &HGlobal::openChat);

  Dialog enter(online.engine(), "HCodeEnterGroupPopupWindow.qml");
  ASSERT_NE(enter.window(), nullptr);

  // 1. The code the owner set: the group shows for confirmation, and the
  // confirmed join opens it.
  ASSERT_TRUE(enter.Show());
  enter.Shot("empty.png");
  enter.Type("43");
  enter.Shot("typing.png");
  enter.Type("21");
  QQuickWindow* info = Confirmation(enter);
  ASSERT_NE(info, nullptr) << online.Seen();
  EXPECT_EQ(Find(info->contentItem(), "groupName")->property("text").toString(), "Code club");
  Shot(info, "confirmation.png");
  Press(Find(info->contentItem(), "confirmJoinButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return opened.count() == 1; })) << online.Seen();
  EXPECT_EQ(opened.at(0).at(0).toString(), kPeerDemoCodeGroup);
  EXPECT_TRUE(opened.at(0).at(1).toBool());
  EXPECT_TRUE(RunEventsUntil([&] { return !enter.window()->isVisible(); }));
  EXPECT_EQ(server.Group(kPeerDemoCodeGroup)->members.count(kPeerDemoUser), 1u);

  // 2. A code no group holds.
  ASSERT_TRUE(enter.Show());
  enter.Type("9999");
  ASSERT_TRUE(RunEventsUntil([&] { return enter.Text("resultText") == "Wrong code"; })) << online.Seen();
  EXPECT_EQ(enter.Text("first") + enter.Text("fourth"), "");
  enter.Shot("wrong_code.png");

  // 3. The owner approves each join: the answer says the request waits,
  // and his approval lets the user in and closes the dialog.
  enter.Type("8765");
  info = Confirmation(enter);
  ASSERT_NE(info, nullptr) << online.Seen();
  Press(Find(info->contentItem(), "confirmJoinButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return enter.Text("resultText") == TPeerGroupCodes::kWaitingText; }))
      << online.Seen();
  EXPECT_TRUE(codes.JoinWaiting());
  enter.Shot("waiting_approval.png");
  ASSERT_TRUE(codes.Decide(true));
  ASSERT_TRUE(RunEventsUntil([&] { return !enter.window()->isVisible(); })) << online.Seen();
  EXPECT_EQ(server.Group(kPeerDemoApprovalGroup)->members.count(kPeerDemoUser), 1u);

  // 4. Out again, he asks once more and the owner refuses: a second try is
  // rejected, the boxes cleared.
  ASSERT_TRUE(server.EditGroup(kPeerDemoApprovalGroup, [](TPeerGroup& g) { g.members.erase(kPeerDemoUser); }));
  ASSERT_TRUE(enter.Show());
  enter.Type("8765");
  info = Confirmation(enter);
  ASSERT_NE(info, nullptr) << online.Seen();
  Press(Find(info->contentItem(), "confirmJoinButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return codes.JoinWaiting(); })) << online.Seen();
  ASSERT_TRUE(codes.Decide(false));
  ASSERT_TRUE(RunEventsUntil([&] { return enter.Text("resultText") == TPeerGroupCodes::kWaitingText; }));
  enter.Type("8765");
  info = Confirmation(enter);
  ASSERT_NE(info, nullptr) << online.Seen();
  Press(Find(info->contentItem(), "confirmJoinButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return enter.Text("resultText") == "You cannot join this group"; }))
      << online.Seen();
  EXPECT_EQ(enter.Text("first") + enter.Text("second") + enter.Text("third") + enter.Text("fourth"), "");
  EXPECT_TRUE(enter.Part("cancelButton")->isVisible());
  enter.Shot("rejected.png");

  // 5. The code of a group he is in opens its chat at once.
  enter.Type("2468");
  ASSERT_TRUE(RunEventsUntil([&] { return opened.count() == 2; })) << online.Seen();
  EXPECT_EQ(opened.at(1).at(0).toString(), kOwnGroup);
  EXPECT_TRUE(RunEventsUntil([&] { return !enter.window()->isVisible(); }));
  EXPECT_EQ(enter.window()->property("groupCodeJoinGroupInfoPopupWindow").value<QObject*>(), nullptr);

  // 6. The owner's view of his group's code, with its time left.
  // The group's info, read when the conversation opens, carries no code:
  // the code is asked again until its answer is the last word.
  ImSessionManager::instance()->entrySession(kOwnGroup, 1);
  ImGroupManager* groups = ImGroupManager::instance();
  QSignalSpy codeAnswers(groups, &ImGroupManager::setGroupInfoCodeResult);
  int asked = 0;
  ASSERT_TRUE(RunEventsUntil([&] {
    if (groups->code() == "2468" && groups->countdown() > 0) return true;
    if (codeAnswers.count() == asked) {
      groups->requestGroupInfoCode(kOwnGroup);
      ++asked;
    }
    return false;
  })) << online.Seen();
  Dialog create(online.engine(), "HCreateGroupCodePopupWindow.qml");
  ASSERT_NE(create.window(), nullptr);
  ASSERT_TRUE(create.Show());
  ASSERT_TRUE(RunEventsUntil([&] { return create.Text("resultText").startsWith("Time left "); }));
  EXPECT_EQ(create.Text("first") + create.Text("second") + create.Text("third") + create.Text("fourth"), "2468");
  create.Shot("existing_code.png");
  create.window()->close();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("WenQuanYi Micro Hei"));
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
