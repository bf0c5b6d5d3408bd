// The group code dialogs end to end under Xvfb: the real library signed in
// to the in-process peer as the demo user, the dialogs typed into on the
// screen. The demo friend's group gets the code 4321 at the peer and the
// demo user joins it by that code; a group whose owner approves each join
// first says that the request waits, then lets him in, and a second
// request, refused, clears the boxes with the refusal; the code of a group
// he is in opens its chat at once; a wrong code says so. The manager's
// view of an existing code shows its time left. There is no window manager:
// each dialog must take the keyboard itself when it opens, and the code
// dialog again when the group's card it opened closes; digits go to the
// window that has the keyboard, as a person's do. Grabs of each state go to
// build/screenshots/groups/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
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

// Whether the window has the keyboard and, in it, that box.
bool HasKeyboard(QQuickWindow* window, QQuickItem* box) {
  return QGuiApplication::focusWindow() == window && box && box->hasActiveFocus();
}

// A dialog as the main window's factory makes it: standing over the window
// it belongs to, shown without anything else activating it.
class Dialog {
 public:
  Dialog(QQmlEngine& engine, const char* file, QWindow* owner) {
    QQmlComponent component(&engine, QUrl(QString("qrc:/qml/popups/") + file));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window_) ADD_FAILURE() << component.errorString().toStdString();
    if (window_) window_->setTransientParent(owner);
  }
  QQuickWindow* window() const { return window_.get(); }
  QQuickItem* Part(const char* name) const { return Find(window_->contentItem(), name); }
  QString Text(const char* name) const {
    QQuickItem* item = Part(name);
    return item && item->isVisible() ? item->property("text").toString() : QString();
  }
  // Shows the dialog; true once it shows with the keyboard in its first
  // empty box, caret showing.
  bool Show() {
    window_->show();
    return RunEventsUntil([&] { return window_->isExposed(); }) && HasKeyboardInFirstEmptyBox();
  }
  // The first box when all are filled, without a caret then.
  bool HasKeyboardInFirstEmptyBox() const {
    QQuickItem* box = Part("first");
    while (box && !box->property("text").toString().isEmpty())
      box = box->property("nextBox").value<QQuickItem*>();
    const bool filled = box == nullptr;
    if (filled) box = Part("first");
    return RunEventsUntil([&] {
      QQuickItem* caret = box ? Find(box, "caret") : nullptr;
      return HasKeyboard(window_.get(), box) && caret && caret->isVisible() != filled;
    });
  }
  // Types into the window that has the keyboard, which must be this one.
  void Type(const char* digits) {
    ASSERT_TRUE(RunEventsUntil([&] { return QGuiApplication::focusWindow() == window_.get(); }));
    for (const char* digit = digits; *digit; ++digit) QTest::keyClick(QGuiApplication::focusWindow(), *digit);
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

// The demo user signed in once for the whole suite (a process signs in
// once), the demo friend's group holding the code 4321, and a window of the
// program's with the keyboard, which the dialogs stand over as they stand
// over the main window.
class GroupCodes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    online_ = std::make_unique<TOnlineAccount>();
    AddPeerDemoGroups(online_->users());
    codes_ = std::make_unique<TPeerGroupCodes>(online_->users().Groups());
    AddPeerDemoCodeGroups(online_->users(), *codes_);
    online_->users().Groups().SetImServer(&online_->im());
    // The owner sets the code of his group.
    ASSERT_TRUE(online_->users().Groups().EditGroup(kPeerDemoCodeGroup, [](TPeerGroup& g) { g.code = "4321"; }));
    ASSERT_TRUE(online_->SignIn()) << online_->Seen();
    ASSERT_TRUE(online_->WaitFor(kHistoryDone)) << online_->Seen();
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    prepareQmlEngine(online_->engine(), QCoreApplication::instance(), nullptr, ImLoginManager::instance());
    owner_ = std::make_unique<QQuickWindow>();
    owner_->resize(800, 600);
    owner_->show();
    signedIn_ = true;
  }
  static void TearDownTestSuite() {
    owner_.reset();
    codes_.reset();
    online_.reset();
  }
  // Each case begins in the owner window, as a person does in the main one.
  void SetUp() override {
    ASSERT_TRUE(signedIn_);
    owner_->requestActivate();
    ASSERT_TRUE(RunEventsUntil([] { return QGuiApplication::focusWindow() == owner_.get(); }));
  }

  static inline std::unique_ptr<TOnlineAccount> online_;
  static inline std::unique_ptr<TPeerGroupCodes> codes_;
  static inline std::unique_ptr<QQuickWindow> owner_;
  static inline bool signedIn_ = false;
};

// Each code dialog has the keyboard in its first box as it opens, and the
// code dialog has it again when the group's card it opened is cancelled:
// typed digits fill the boxes at once.
TEST_F(GroupCodes, EachCodeDialogTakesTheKeyboardAsItOpensAndComesBack) {
  Dialog enter(online_->engine(), "HCodeEnterGroupPopupWindow.qml", owner_.get());
  ASSERT_NE(enter.window(), nullptr);
  ASSERT_TRUE(enter.Show()) << "the code dialog opened without the keyboard";
  enter.Type("43");
  EXPECT_EQ(enter.Text("first") + enter.Text("second"), "43");
  enter.Type("21");
  QQuickWindow* info = Confirmation(enter);
  ASSERT_NE(info, nullptr) << online_->Seen();
  Press(Find(info->contentItem(), "cancelJoinButton"));
  EXPECT_TRUE(enter.HasKeyboardInFirstEmptyBox()) << "the code dialog came back without the keyboard";
  EXPECT_EQ(enter.Text("first") + enter.Text("fourth"), "");
  enter.Type("9");
  EXPECT_EQ(enter.Text("first"), "9");
  enter.window()->close();

  Dialog create(online_->engine(), "HCreateGroupCodePopupWindow.qml", owner_.get());
  ASSERT_NE(create.window(), nullptr);
  ASSERT_TRUE(create.Show()) << "the group code dialog opened without the keyboard";
  create.Type("12");
  EXPECT_EQ(create.Text("first") + create.Text("second"), "12");
  create.window()->close();
}

TEST_F(GroupCodes, JoinByCodeWithAndWithoutApprovalAndAsAMember) {
  TOnlineAccount& online = *online_;
  TPeerGroupService& server = online.users().Groups();
  TPeerGroupCodes& codes = *codes_;
  QSignalSpy opened(HGlobal::instance(), &HGlobal::openChat);

  Dialog enter(online.engine(), "HCodeEnterGroupPopupWindow.qml", owner_.get());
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
  // The code comes with the group's info, read when the conversation
  // opens, or is asked for until an answer carrying it is the last word.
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
  Dialog create(online.engine(), "HCreateGroupCodePopupWindow.qml", owner_.get());
  ASSERT_NE(create.window(), nullptr);
  ASSERT_TRUE(create.Show());
  ASSERT_TRUE(RunEventsUntil([&] { return create.Text("resultText").startsWith("Time left "); }));
  EXPECT_EQ(create.Text("first") + create.Text("second") + create.Text("third") + create.Text("fourth"), "2468");
  create.Shot("existing_code.png");
  create.window()->close();
}

// A manager types a code another group holds: it is in use, and closing
// the dialog then leaves the group without a code, at the service and in
// the program. Typed again, such a code is refused as before, and another
// code typed at once, in the same boxes, is set.
TEST_F(GroupCodes, ACodeTakenThenCloseLeavesNoCodeAndAnotherIsSetAtOnce) {
  TPeerGroupService& server = online_->users().Groups();
  const QString group = kPeerDemoMutedGroup;  // the demo user's own group, without a code
  ImGroupManager* groups = ImGroupManager::instance();
  ImSessionManager::instance()->entrySession(group, 1);
  // Its information read: it has no code.
  ASSERT_TRUE(RunEventsUntil([&] {
    return groups->isOwner() && groups->groupname() == QString::fromUtf8("开发讨论群") && groups->code().isEmpty();
  })) << online_->Seen();
  QSignalSpy codeAnswers(groups, &ImGroupManager::setGroupInfoCodeResult);
  const QString kCodeTaken = "The code is already in use";

  Dialog create(online_->engine(), "HCreateGroupCodePopupWindow.qml", owner_.get());
  ASSERT_NE(create.window(), nullptr);
  ASSERT_TRUE(create.Show());
  create.Type("2468");
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return create.Text("resultText") == kCodeTaken; })) << online_->Seen();
  create.Shot("code_existed.png");
  const int answered = codeAnswers.count();
  Press(create.Part("actionButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return !create.window()->isVisible() && codeAnswers.count() > answered; }))
      << online_->Seen();
  EXPECT_EQ(server.Group(group.toStdString())->code, "") << "closing put a code in force";
  EXPECT_EQ(groups->code(), "");
  EXPECT_EQ(groups->countdown(), 0);

  ASSERT_TRUE(create.Show());
  create.Type("2468");
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return create.Text("resultText") == kCodeTaken; })) << online_->Seen();
  QQuickItem* fourth = create.Part("fourth");
  ASSERT_TRUE(RunEventsUntil([&] { return HasKeyboard(create.window(), fourth); }))
      << "the boxes lost the keyboard after the refusal";
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Backspace);
  create.Type("1");
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return create.Text("resultText").startsWith("Time left "); })) << online_->Seen();
  EXPECT_EQ(server.Group(group.toStdString())->code, "2461");
  EXPECT_EQ(groups->code(), "2461");
  create.Shot("another_code_set.png");
  create.window()->close();
  ASSERT_TRUE(server.EditGroup(group.toStdString(), [](TPeerGroup& g) { g.code.clear(); }));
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
