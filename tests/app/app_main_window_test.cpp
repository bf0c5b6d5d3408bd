// The main window end to end under Xvfb (a 1366 x 768 screen): the real
// library signs in to the in-process test peer through the login window,
// the main window replaces it at 915 x 600 with the peer's name, and its
// tabs, settings popups, "+" menu and web popup are shown and grabbed to
// build/screenshots/main/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <memory>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login_service.h"
#include "login_side.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"

namespace {

constexpr char kUser[] = "main-user-1";

class RecordedSystemServices : public HSystemServices {
 public:
  qint64 now() override { return QDateTime::currentSecsSinceEpoch(); }
  int run(const QString&, const QStringList&, int) override { return 0; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return true; }
};

// The peer, the core and the program's objects, once per process.
struct Service {
  TBridgePeer peer;
  TestImServer im;
  std::unique_ptr<TPeerLoginService> login;
  std::unique_ptr<TPeerLoginSide> side;
  std::unique_ptr<TDeliveryRecorder> recorder;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::shared_ptr<ImCreateClassManager> factory;
};
Service* g_service = nullptr;

class ServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_service = new Service;
    Service& s = *g_service;
    ASSERT_TRUE(s.peer.Start(false));
    ASSERT_TRUE(s.im.Start());
    s.im.SetSessionSide(true);
    s.login = std::make_unique<TPeerLoginService>(s.peer.http());
    s.side = std::make_unique<TPeerLoginSide>(s.peer.http());
    TPeerAccount account;
    account.ucUserId = kUser;
    account.proxyServer = "127.0.0.1:" + std::to_string(s.im.Port());
    s.login->AddAccount(account);
    s.login->SetQRScript(0, 200, false);
    s.recorder = std::make_unique<TDeliveryRecorder>();
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>());
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    s.engine = std::make_unique<QQmlApplicationEngine>();
    s.factory = std::make_shared<ImCreateClassManager>(s.engine->rootContext(), nullptr);
    s.factory->initPreClass();
    ASSERT_EQ(loadRootPage(*s.engine, qApp, s.factory.get(), ImLoginManager::instance()), 0);
  }

  void TearDown() override {
    releaseProgram(g_service->factory, g_service->engine);
    g_service->recorder.reset();
    g_service->side.reset();
    g_service->login.reset();
    g_service->im.Stop();
    g_service->peer.Stop();
    delete g_service;
  }
};

QObject* Splash() { return g_service->engine->rootObjects().value(0); }
QQuickWindow* CurrentWindow() {
  return qobject_cast<QQuickWindow*>(Splash()->property("currentWindow").value<QObject*>());
}

QQuickItem* FindItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = FindItem(child, name)) return found;
  return nullptr;
}

QQuickItem* Part(QQuickWindow* window, const char* name) {
  return window ? FindItem(window->contentItem(), name) : nullptr;
}

void Click(QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
}

void SaveScreenshot(QQuickWindow* window, const QString& name) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::qWait(300);
  const QString folder = QString(VORDA_SCREENSHOT_DIR) + "/main";
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window->grabWindow().save(folder + "/" + name + ".png")) << name.toStdString();
}

QQuickWindow* WindowOf(const QVariant& value) { return qobject_cast<QQuickWindow*>(value.value<QObject*>()); }

// Signs in through the login window's phone form, once per process.
QQuickWindow* MainWindow() {
  QQuickWindow* window = CurrentWindow();
  if (window && window->objectName() == "mainPage") return window;
  window->setProperty("qrcodeLogin", false);
  FindItem(window->contentItem(), "phoneInput")->setProperty("text", "13800138000");
  QQuickItem* code = FindItem(window->contentItem(), "codeInput");
  code->setProperty("text", "12345");
  code->setProperty("text", "123456");
  if (!RunEventsUntil([window] { return CurrentWindow() != window; })) return nullptr;
  QQuickWindow* main = CurrentWindow();
  return QTest::qWaitForWindowExposed(main) ? main : nullptr;
}

TEST(MainWindow, ReplacesTheLoginWindowAtItsSizeAndShowsEachTab) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->objectName(), "mainPage");
  EXPECT_EQ(main->screen()->size(), QSize(1366, 768));
  EXPECT_EQ(main->width(), 915);
  EXPECT_EQ(main->height(), 600);
  EXPECT_EQ(main->x(), (1366 - main->width()) / 2);
  SaveScreenshot(main, "chat_tab");

  for (auto tab : {std::make_pair("contactsIcon", "contacts_tab"), std::make_pair("webIcon", "web_tab")}) {
    Click(Part(main, tab.first));
    const int wanted = QString(tab.first) == "webIcon" ? 2 : 1;
    ASSERT_TRUE(RunEventsUntil([main, wanted] { return main->property("currentPageIndex").toInt() == wanted; }));
    SaveScreenshot(main, tab.second);
  }
  main->setProperty("currentPageIndex", 3);
  SaveScreenshot(main, "apps_tab");
  main->setProperty("currentPageIndex", 0);
}

TEST(MainWindow, TheLeftBarBadgeAndTheConnectionBar) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QObject* sessions = g_service->engine->rootContext()->contextProperty("sessionManager").value<QObject*>();
  ASSERT_NE(sessions, nullptr);
  const int stored = sessions->property("unReadMsgCount").toInt();
  for (int count : {7, 100}) {
    sessions->setProperty("unReadMsgCount", count);
    SaveScreenshot(main, count == 7 ? "badge_7" : "badge_99_plus");
  }
  sessions->setProperty("unReadMsgCount", stored);
  ImLoginManager::instance()->setIsRelogin(true);
  EXPECT_TRUE(Part(main, "connectStatusBar")->isVisible());
  SaveScreenshot(main, "connect_status_bar");
  ImLoginManager::instance()->setIsRelogin(false);
  EXPECT_FALSE(Part(main, "connectStatusBar")->isVisible());
}

TEST(MainWindow, TheSettingsCardAndItsPopupsShowThePeersProfile) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QQuickItem* bar = Part(main, "leftBar");
  Click(Part(main, "avatarArea"));
  ASSERT_TRUE(RunEventsUntil([bar] { return bar->property("avatarPopup").value<QObject*>() != nullptr; }));
  QQuickWindow* card = WindowOf(bar->property("avatarPopup"));
  EXPECT_EQ(Part(card, "userName")->property("text").toString(), HConfig::instance()->currentUserName());
  EXPECT_FALSE(HConfig::instance()->currentUserName().isEmpty());
  SaveScreenshot(card, "settings_card");
  card->close();

  QObject* factory = main->property("backgroundObject").value<QObject*>();
  const std::pair<const char*, const char*> popups[] = {
      {"systemSettingsClicked", "systemSettingsPopupWindow"},
      {"checkUpdateClicked", "checkUpdatePopupWindow"},
      {"editUserInfoClicked", "userInfoEditPopupWindow"}};
  const char* const names[] = {"system_settings", "version_window", "profile_editing"};
  for (size_t i = 0; i < 3; ++i) {
    QMetaObject::invokeMethod(factory, popups[i].first);
    QQuickWindow* popup = WindowOf(factory->property(popups[i].second));
    ASSERT_NE(popup, nullptr) << popups[i].second;
    if (i == 2) FindItem(popup->contentItem(), "nickInput")->setProperty("text", "abcdefghij");
    SaveScreenshot(popup, names[i]);
    popup->close();
  }

  emit HGlobal::instance()->showPrivacySettingPopupWindow();
  QQuickWindow* privacy = WindowOf(factory->property("privacySettingPopupWindow"));
  ASSERT_NE(privacy, nullptr);
  SaveScreenshot(privacy, "privacy");
  privacy->close();
}

TEST(MainWindow, TheWebPopupAndThePlusMenu) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  emit HGlobal::instance()->showShareNewsPopupWindow("about:blank", HGlobal::News);
  QQuickWindow* web = WindowOf(factory->property("shareNewsPopupWindow"));
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->x(), main->x() + main->width() - 2);
  SaveScreenshot(web, "web_popup");
  web->close();

  QQmlComponent component(g_service->engine.get());
  component.setData("import QtQuick 2.9; import QtQuick.Window 2.2; import \"qrc:/qml/popups\" as P; "
                    "Window { width: 260; height: 200; visible: true; color: \"#F5F5F5\"; "
                    "property alias menu: plus; P.HAddButtonMenu { id: plus; x: 20; y: 20 } }",
                    QUrl("qrc:/qml/plus_menu_host.qml"));
  std::unique_ptr<QObject> host(component.create());
  ASSERT_NE(host, nullptr) << component.errorString().toStdString();
  QMetaObject::invokeMethod(host->property("menu").value<QObject*>(), "open");
  SaveScreenshot(qobject_cast<QQuickWindow*>(host.get()), "plus_menu");
}

// A window hidden to the tray comes back on the bus's request.
TEST(MainWindow, AHiddenWindowComesBackOnReshow) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  main->hide();
  emit HGlobal::instance()->reshowApp();
  EXPECT_TRUE(RunEventsUntil([main] { return main->isVisible(); }));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  installManagerLinks();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);
  return RUN_ALL_TESTS();
}
