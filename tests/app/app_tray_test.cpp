// The tray icon and its menu, declared in QML as the main page declares
// them and driven directly: the menu built from the children, clicks,
// blinking, balloons and the mention account.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>

#include "core/h_config.h"
#include "core/h_global.h"
#include "support/tray_fixture.h"

namespace {

// Feeds the tray icon from both sides and watches what comes out: HGlobal's signals and direct
// calls bring alerts and messages in, emitted QSystemTrayIcon signals stand in for the user's
// clicks, and spies count the resulting trigger and messageAtMeClicked signals. Each test has an
// icon of its own, but HConfig and HGlobal are shared by the process. SetUp therefore turns
// notifications on and makes the program inactive again, since a test may leave either changed.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = fixture_.tray();
    // A fatal failure in SetUp keeps the test body from running, so the tests use tray_ without
    // checking it.
    ASSERT_NE(tray_, nullptr) << fixture_.error().toStdString();
    HConfig::instance()->setDesktopNotificationVisible(true);
    HGlobal::instance()->setActive(false);
  }

  TTrayFixture fixture_;
  HSystemTrayIcon* tray_ = nullptr;
};

TEST_F(TrayTest, MenuIsBuiltFromTheChildrenInOrderWhateverTheirObjectNames) {
  ASSERT_NE(tray_->menu(), nullptr);
  QMenu* menu = tray_->menu()->menu();
  EXPECT_EQ(tray_->trayIcon()->contextMenu(), menu);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Restore");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), "Quit");

  QSignalSpy trigger(tray_, &HSystemTrayIcon::trigger);
  actions[0]->trigger();
  EXPECT_EQ(trigger.size(), 1);
}

TEST_F(TrayTest, MenuWidgetGoesWithItsItem) {
  // QPointer turns null when the widget is destroyed, so it can still be asked after the delete.
  QPointer<QMenu> menu = tray_->menu()->menu();
  delete tray_->menu();
  EXPECT_TRUE(menu.isNull());
  EXPECT_EQ(tray_->menu(), nullptr);
  EXPECT_EQ(tray_->trayIcon()->contextMenu(), nullptr);
}

TEST_F(TrayTest, ClicksAndDoubleClicksTrigger) {
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    int triggers;
  } cases[] = {{QSystemTrayIcon::Trigger, 1},
               {QSystemTrayIcon::DoubleClick, 1},
               {QSystemTrayIcon::Context, 0},
               {QSystemTrayIcon::MiddleClick, 0},
               {QSystemTrayIcon::Unknown, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    QSignalSpy trigger(tray_, &HSystemTrayIcon::trigger);
    emit tray_->trayIcon()->activated(c.reason);
    EXPECT_EQ(trigger.size(), c.triggers);
  }
}

TEST_F(TrayTest, IconUrlsAndVisibility) {
  QSignalSpy changed(tray_, &HSystemTrayIcon::iconChanged);
  tray_->setIcon(QUrl("qrc:/images/other.png"));
  // Setting the same URL again signals nothing, hence one change for two calls.
  tray_->setIcon(QUrl("qrc:/images/other.png"));
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(tray_->icon(), QUrl("qrc:/images/other.png"));

  EXPECT_FALSE(tray_->isVisible());
  EXPECT_FALSE(tray_->trayIcon()->isVisible());
  tray_->setVisible(true);
  EXPECT_TRUE(tray_->trayIcon()->isVisible());
  tray_->hideApp();
  EXPECT_FALSE(tray_->trayIcon()->isVisible());
}

TEST_F(TrayTest, AlertsBlinkUntilTheWindowIsActive) {
  // Calls the blink step by name, so the test moves it on without waiting.
  auto tick = [this] { QMetaObject::invokeMethod(tray_, "flashing"); };
  emit HGlobal::instance()->messagesReceivedAlert();
  EXPECT_TRUE(tray_->blinking());
  tick();
  EXPECT_EQ(HSystemTrayIcon::currentBlinkIcon(), ":/images/vorda_chat_transparent.ico");
  tick();
  EXPECT_EQ(HSystemTrayIcon::currentBlinkIcon(), ":/vorda_chat.ico");
  // By the alternation above, this third step shows the transparent icon again, so the normal icon
  // found at the end must have been put back by the stop.
  tick();
  EXPECT_TRUE(tray_->blinking());
  HGlobal::instance()->setActive(true);
  // The end of the blinking is checked after one more step, which finds the window active.
  tick();
  EXPECT_FALSE(tray_->blinking());
  EXPECT_EQ(HSystemTrayIcon::currentBlinkIcon(), ":/vorda_chat.ico");
  EXPECT_EQ(tray_->icon(), QUrl("qrc:/vorda_chat.ico"));
}

TEST_F(TrayTest, BalloonClicksNameTheMentionedAccount) {
  QSignalSpy clicked(HGlobal::instance(), &HGlobal::messageAtMeClicked);
  auto click = [this] { emit tray_->trayIcon()->messageClicked(); };

  emit HGlobal::instance()->showDesktopAtMessage("T", "M", "u1");
  click();
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toString(), "u1");
  // A click does not use up the account: a second one signals again.
  click();
  EXPECT_EQ(clicked.size(), 2);

  HConfig::instance()->setDesktopNotificationVisible(false);
  // With notifications off, the mention is dropped along with its account, so the next click still
  // names u1 and not u2.
  tray_->showAtMessage("T", "M", "u2");
  click();
  EXPECT_EQ(clicked.at(2).at(0).toString(), "u1");

  HConfig::instance()->setDesktopNotificationVisible(true);
  // A plain message clears the remembered account: its click signals nothing and the count stays
  // at 3.
  tray_->showMessage("T", "M");
  click();
  EXPECT_EQ(clicked.size(), 3);
}

}  // namespace
