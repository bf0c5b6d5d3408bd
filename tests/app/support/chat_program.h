// The chat page end to end as its tests start it, once per process: the
// demo service in this process, the program signed in to it as the first
// demo account, the second demo account's library in a child host, and a
// window of the screen's size holding the chat page. Screenshots go to
// build/screenshots/chat/.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../host/demo_harness.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/demo_program.h"
#include "support/post_login.h"
#include "support/qml_warning_gate.h"
#include "support/window_driver.h"

struct ChatProgram : DemoProgram {
  static constexpr int kLoginSuccess = 100004;
  static constexpr int kHistoryDone = 100013;
  static constexpr int kMessage = 100008;

  std::unique_ptr<TDeliveryRecorder> recorder;
  std::unique_ptr<demo_harness::TDemoChild> other;
  std::unique_ptr<QObject> window;

  static const std::vector<TPeerAccount>& Accounts() {
    static const std::vector<TPeerAccount> accounts = TPeerDemo::Accounts();
    return accounts;
  }

  void Start(const TPeerDemoOptions& options, const char* windowName) {
    StartService(options);
    if (::testing::Test::HasFatalFailure()) return;
    recorder = std::make_unique<TDeliveryRecorder>();
    PrepareProgram();
    prepareQmlEngine(*engine, qApp, factory.get(), ImLoginManager::instance());
    CreatePostClassOnLoginSuccess(*factory);
    ImLoginManager::instance()->login(QString::fromStdString(Accounts()[0].phone), "86", "123456");
    ASSERT_TRUE(RunEventsUntil([&] { return !recorder->of(kLoginSuccess).empty(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(RunEventsUntil([&] { return !recorder->of(kHistoryDone).empty(); }, std::chrono::seconds(60)));
    HGlobal::instance()->setActive(true);
    other = std::make_unique<demo_harness::TDemoChild>(demo.http.HttpPort(), dir.path() + "/other.db",
                                                       Accounts()[1].phone);
    ASSERT_TRUE(other->WaitCount(kHistoryDone, 1));
    window = ChatPageWindow(windowName);
  }

  void Finish() {
    window.reset();
    other.reset();
    Stop();
    recorder.reset();
  }

  QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(window.get()); }
  QQuickItem* Part(const char* name) const { return FindItem(Window()->contentItem(), name); }
  QQuickItem* Page() const { return Part("chatPage"); }

  // Opens a conversation as the column or the contacts page would, and
  // waits until the page has positioned its rows.
  void Open(const QString& account, bool isGroup) const {
    QMetaObject::invokeMethod(Page(), "openSession", Q_ARG(QVariant, account), Q_ARG(QVariant, isGroup));
    ASSERT_TRUE(RunEventsUntil([this] { return Page()->property("isCurrentAccountLoading").toBool(); }));
    ASSERT_TRUE(RunEventsUntil([this] { return !Page()->property("isCurrentAccountLoading").toBool(); }));
  }

  void SaveScreenshot(const QString& name) const {
    const QString folder = QString(VORDA_SCREENSHOT_DIR) + "/chat";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two frames, so that what just changed is drawn.
    QTest::qWait(50);
    EXPECT_TRUE(Window()->grabWindow().save(folder + "/" + name + ".png")) << name.toStdString();
  }
};

// Starts the chat program before the tests and ends it after them.
class ChatProgramEnvironment : public ::testing::Environment {
 public:
  ChatProgramEnvironment(ChatProgram** program, TPeerDemoOptions options, const char* windowName)
      : program_(program), options_(std::move(options)), windowName_(windowName) {}
  void SetUp() override {
    *program_ = new ChatProgram;
    (*program_)->Start(options_, windowName_);
  }
  void TearDown() override {
    (*program_)->Finish();
    delete *program_;
    *program_ = nullptr;
  }

 private:
  ChatProgram** program_;
  TPeerDemoOptions options_;
  const char* windowName_;
};

// The main of a chat end-to-end binary: the application, the program's
// manager links, and the chat program around the tests.
inline int RunChatProgramTests(int argc, char** argv, ChatProgram** program, TPeerDemoOptions options,
                               const char* windowName) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ChatProgramEnvironment(program, std::move(options), windowName));
  return RUN_ALL_TESTS();
}
