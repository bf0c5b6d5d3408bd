// The main window end to end under Xvfb (a 1366 x 768 screen) with the
// program's renderer: the real
// library signs in to the in-process demo service as its first account
// through the login window; the main window replaces it at 915 x 600 with
// the peer's name and picture, the badge counts what the library stored,
// the profile and the black list reach the peer, and quitting from the
// tray logs out. Its states are grabbed to build/screenshots/main/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <memory>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "core/tls_defaults.h"
#include "desktop/h_file_save_dialog.h"
#include "desktop/h_system_tray_icon.h"
#include "contacts/im_contacts_manager.h"
#include "conversations/im_session_list_manager.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/window_driver.h"

namespace {

// The demo service over a state of its own, and the program's objects,
// once per process.
struct Service {
  QTemporaryDir folder;
  TPeerDemo demo;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::shared_ptr<ImCreateClassManager> factory;
};
Service* g_service = nullptr;

std::string ExchangeHost() {
  return "127.0.0.1:" + std::to_string(g_service->demo.http.HttpsPort()) + TPeerDemo::kExchangePagePath;
}

class ServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_service = new Service;
    Service& s = *g_service;
    TPeerDemoOptions options;
    options.stateFile = s.folder.filePath("demo.sqlite").toStdString();
    ASSERT_TRUE(s.demo.Start(options));
    setenv("VORDA_SERVER", ("127.0.0.1:" + std::to_string(s.demo.http.HttpPort())).c_str(), 1);
    setenv("VORDA_OSS", ("127.0.0.1:" + std::to_string(s.demo.http.HttpsPort())).c_str(), 1);
    setenv("VORDA_PRO_HOST", ExchangeHost().c_str(), 1);
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>());
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    s.engine = std::make_unique<QQmlApplicationEngine>();
    s.factory = std::make_shared<ImCreateClassManager>(s.engine->rootContext(), nullptr);
    s.factory->initPreClass();
    ASSERT_EQ(loadRootPage(*s.engine, qApp, s.factory.get(), ImLoginManager::instance()), 0);
  }

  void TearDown() override {
    releaseProgram(g_service->factory, g_service->engine);
    g_service->demo.Stop();
    delete g_service;
  }
};

const TPeerAccount& FirstAccount() {
  static const TPeerAccount account = TPeerDemo::Accounts().front();
  return account;
}

QObject* Splash() { return g_service->engine->rootObjects().value(0); }
QQuickWindow* CurrentWindow() {
  return qobject_cast<QQuickWindow*>(Splash()->property("currentWindow").value<QObject*>());
}

QQuickItem* Part(QQuickWindow* window, const char* name) {
  return window ? FindItem(window->contentItem(), name) : nullptr;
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
  FindItem(window->contentItem(), "phoneInput")->setProperty("text", QString::fromStdString(FirstAccount().phone));
  FindItem(window->contentItem(), "codeInput")->setProperty("text", QString::fromStdString(FirstAccount().verifyCode));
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
  EXPECT_EQ(HConfig::instance()->currentUserName().toStdString(), FirstAccount().name);
  EXPECT_TRUE(HConfig::instance()->currentUserLogo().contains("portrait_10001"))
      << HConfig::instance()->currentUserLogo().toStdString();
  SaveScreenshot(main, "chat_tab");

  for (auto tab : {std::make_pair("contactsIcon", "contacts_tab"), std::make_pair("webIcon", "web_tab")}) {
    Click(Part(main, tab.first));
    const int wanted = QString(tab.first) == "webIcon" ? 2 : 1;
    ASSERT_TRUE(RunEventsUntil([main, wanted] { return main->property("currentPageIndex").toInt() == wanted; }));
    if (wanted == 2) {
      QQuickItem* view = Part(main, "webView");
      ASSERT_NE(view, nullptr);
      // Loaded over HTTPS from the peer, its certificate verified against the
      // CA file the program was given (VORDA_CA), which the web engine's own
      // store does not hold; as root, the engine's sandbox is off.
      ASSERT_TRUE(RunEventsUntil([view] {
        return !view->property("loading").toBool() && view->property("title").toString() == "Vorda Exchange";
      })) << view->property("url").toString().toStdString() << " " << view->property("title").toString().toStdString();
      EXPECT_EQ(view->property("url").toUrl(), QUrl(QString::fromStdString("https://" + ExchangeHost())));
      ASSERT_TRUE(RunEventsUntil([main] { return !Part(main, "webPlaceholder")->isVisible(); }));
    }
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
  // The friends' load, which the contacts page starts (a stub here), brings
  // the conversation list; then a friend sends three messages.
  ImContactsManager::instance()->initData();
  ImSessionListManager* list = ImSessionListManager::instance();
  ASSERT_TRUE(RunEventsUntil([list] { return list->rowCount() > 0; }));
  TestImServer& im = g_service->demo.im;
  for (int i = 0; i < 3; ++i)
    im.SendChatPush(im.NextChat("20102@vorda.test", FirstAccount().account, "msg", "unread " + std::to_string(i)));
  QQuickItem* badge = Part(main, "unreadBadgeText");
  ASSERT_TRUE(RunEventsUntil([list, badge] {
    return list->unReadMsgCount("20102@vorda.test") >= 3
           && badge->property("text").toString().toInt() == list->getAllUnReadMsgCount();
  })) << list->getAllUnReadMsgCount() << " " << badge->property("text").toString().toStdString();
  int stored = 0;
  for (int row = 0; row < list->rowCount(); ++row) {
    const QString account = list->getSessionAccount(row);
    if (!ImContactsManager::instance()->checkMute(account)) stored += list->unReadMsgCount(account);
  }
  EXPECT_EQ(badge->property("text").toString().toInt(), stored);
  const int shown = sessions->property("unReadMsgCount").toInt();
  for (int count : {7, 100}) {
    sessions->setProperty("unReadMsgCount", count);
    SaveScreenshot(main, count == 7 ? "badge_7" : "badge_99_plus");
  }
  sessions->setProperty("unReadMsgCount", shown);
  // The IM server goes away while the window idles: the connection bar
  // shows within seconds (the library probes its quiet link every 3 s; the
  // rest is slack for a busy machine), leaving the open chat's title
  // readable, and goes once the library has logged in again after the
  // server's return.
  QMetaObject::invokeMethod(Part(main, "sessionListPage"), "openSession", Q_ARG(QVariant, "20102@vorda.test"),
                            Q_ARG(QVariant, false));
  QQuickItem* title = Part(main, "titleName");
  ASSERT_TRUE(RunEventsUntil([title] { return title->isVisible() && !title->property("text").toString().trimmed().isEmpty(); }));
  QQuickItem* bar = Part(main, "connectStatusBar");
  EXPECT_FALSE(bar->isVisible());
  const int port = im.Port();
  im.Stop();
  ASSERT_TRUE(RunEventsUntil([bar] { return bar->isVisible(); }, std::chrono::seconds(8)));
  const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
  EXPECT_FALSE(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).intersects(titleArea));
  SaveScreenshot(main, "connect_status_bar");
  im.SetPort(port);
  ASSERT_TRUE(im.Start());
  EXPECT_TRUE(RunEventsUntil([bar] { return !bar->isVisible(); }, std::chrono::seconds(60)));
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
  QQuickItem* legalize = Part(card, "legalizeLine");
  EXPECT_TRUE(legalize->isVisible());
  const std::optional<TPeerUser> user = g_service->demo.users->Users().UserById(FirstAccount().userId);
  ASSERT_TRUE(user.has_value());
  EXPECT_FALSE(user->legalizetag.empty());
  EXPECT_TRUE(legalize->property("text").toString().endsWith(QString::fromStdString(user->legalizetag)))
      << legalize->property("text").toString().toStdString();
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

}

// A new name reaches the peer and comes back on the card.
TEST(MainWindow, EditingTheProfileReachesThePeer) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  QMetaObject::invokeMethod(factory, "editUserInfoClickedAndClearSelectedIcon");
  QQuickWindow* edit = WindowOf(factory->property("userInfoEditPopupWindow"));
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
  FindItem(edit->contentItem(), "nickInput")->setProperty("text", "Ada 2!");
  FindItem(edit->contentItem(), "introductionInput")->setProperty("text", " Likes charts ");
  Click(FindItem(edit->contentItem(), "finishArea"));
  ASSERT_TRUE(RunEventsUntil([edit] { return !edit->isVisible(); }));
  const std::optional<TPeerUser> user = g_service->demo.users->Users().UserById(FirstAccount().userId);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->name, "Ada2");
  EXPECT_EQ(user->summary, "Likes charts");
  ASSERT_TRUE(RunEventsUntil([] { return HConfig::instance()->currentUserName() == "Ada2"; }));
  // The saved profile is confirmed over the main window; its OK lets the
  // avatar be clicked again.
  QQuickItem* box = Part(main, "alertBox");
  ASSERT_TRUE(RunEventsUntil([box] { return box->isVisible(); }));
  EXPECT_EQ(Part(main, "alertTitle")->property("text").toString(), "Updated");
  Click(Part(main, "singleButton"));
  ASSERT_TRUE(RunEventsUntil([] { return !HGlobal::instance()->alertMessageShowing(); }));
  QQuickItem* bar = Part(main, "leftBar");
  Click(Part(main, "avatarArea"));
  ASSERT_TRUE(RunEventsUntil([bar] { return bar->property("avatarPopup").value<QObject*>() != nullptr; }));
  QQuickWindow* card = WindowOf(bar->property("avatarPopup"));
  EXPECT_EQ(Part(card, "userName")->property("text").toString(), "Ada2");
  card->close();
}

bool Blocked(const std::string& other) {
  for (const TPeerRelayTie& tie : g_service->demo.store.Ties())
    if (tie.owner == FirstAccount().account && tie.other == other) return tie.blocked;
  return false;
}

// The peer's two blocked people are listed; taking one off reaches the peer
// and the list reloads.
TEST(MainWindow, TheBlackListShowsThePeersTwoAndRemovesOne) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  emit HGlobal::instance()->showPrivacySettingPopupWindow();
  QQuickWindow* privacy = WindowOf(factory->property("privacySettingPopupWindow"));
  ASSERT_NE(privacy, nullptr);
  QQuickItem* list = Part(privacy, "blackListView");
  ASSERT_TRUE(RunEventsUntil([list] { return list->property("count").toInt() == 2; }))
      << list->property("count").toInt();
  SaveScreenshot(privacy, "privacy_black_list");
  ASSERT_TRUE(Blocked("20139@vorda.test"));
  QQuickItem* row = Part(privacy, "blackRow_20139@vorda.test");
  ASSERT_NE(row, nullptr);
  Click(FindItem(row, "removeBlackButton"));
  ASSERT_TRUE(RunEventsUntil([list] { return list->property("count").toInt() == 1; }));
  EXPECT_FALSE(Blocked("20139@vorda.test"));
  EXPECT_TRUE(Blocked("20140@vorda.test"));

  Click(FindItem(Part(privacy, "blackRow_20140@vorda.test"), "removeBlackButton"));
  ASSERT_TRUE(RunEventsUntil([list] { return list->property("count").toInt() == 0; }));
  EXPECT_FALSE(Blocked("20140@vorda.test"));
  EXPECT_TRUE(Part(privacy, "blackListEmpty")->isVisible());
  SaveScreenshot(privacy, "privacy_empty");
  privacy->close();
}

// The file dialogs start where a person keeps such files, made in this
// fresh home when missing, never in the program's working directory (the
// source tree under ./scripts/run): the open dialog from its first showing.
TEST(MainWindow, TheFileDialogsStartInThePicturesOrDocumentsFolder) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  auto shown = [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return static_cast<QFileDialog*>(nullptr);
  };
  const QString home = QDir::homePath();
  QObject* openDialog = main->findChild<QObject*>("fileDialog");
  ASSERT_NE(openDialog, nullptr);
  const struct {
    const char* name;
    int type;
    QString folder;
  } opens[] = {
      {"a picture for the profile", HFileSaveDialog::EditUserIcon, home + "/Pictures"},
      {"a file to send", HFileSaveDialog::SendFile, home + "/Documents"},
      {"a picture for the group", HFileSaveDialog::EditGroupIcon, home + "/Pictures"},
  };
  for (const auto& c : opens) {
    SCOPED_TRACE(c.name);
    QMetaObject::invokeMethod(openDialog, "setAndOpenDialog", Q_ARG(QVariant, c.type));
    QFileDialog* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), c.folder);
    EXPECT_TRUE(QFileInfo(c.folder).isDir());
    dialog->reject();
    ASSERT_TRUE(RunEventsUntil([&] { return shown() == nullptr; }));
  }
  // Save as on a received picture offers its name in the pictures folder.
  QQuickItem* saveDialog = Part(main, "fileSaveDialog");
  ASSERT_NE(saveDialog, nullptr);
  QMetaObject::invokeMethod(saveDialog, "setAndOpenDialog", Q_ARG(QVariant, HFileSaveDialog::ChatRightMenu),
                            Q_ARG(QVariant, "photo.png"));
  QFileDialog* dialog = shown();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->directory().absolutePath(), home + "/Pictures");
  EXPECT_EQ(dialog->selectedFiles(), QStringList{home + "/Pictures/photo.png"});
  dialog->reject();
}

TEST(MainWindow, TheWebPopupAndThePlusMenu) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  // Only web addresses load there; nothing listens on this port.
  emit HGlobal::instance()->showShareNewsPopupWindow("http://127.0.0.1:9/", HGlobal::News);
  QQuickWindow* web = WindowOf(factory->property("shareNewsPopupWindow"));
  ASSERT_NE(web, nullptr);
  // Beside the main window's right edge there is no room for it on this
  // screen: it ends at that edge instead, inside the screen.
  EXPECT_EQ(web->x() + web->width(), main->x() + main->width() - 2);
  EXPECT_TRUE(main->screen()->availableGeometry().contains(web->geometry()));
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

QAction* TrayAction(QQuickWindow* main, const char* name) {
  auto* tray = qobject_cast<HSystemTrayIcon*>(Part(main, "systemTrayIcon"));
  if (!tray || !tray->menu()) return nullptr;
  for (QAction* action : tray->menu()->menu()->actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

// Restore brings a hidden window back; quit logs out (the peer gets the
// exit request).
TEST(MainWindow, TrayRestoreAndQuit) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  auto* tray = qobject_cast<HSystemTrayIcon*>(Part(main, "systemTrayIcon"));
  ASSERT_NE(tray, nullptr);
  QMenu* menu = tray->menu()->menu();
  menu->popup(QPoint(400, 300));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::qWait(200);
  EXPECT_TRUE(menu->grab().save(QString(VORDA_SCREENSHOT_DIR) + "/main/tray_menu.png"));
  menu->hide();

  main->hide();
  QAction* restore = TrayAction(main, "restoreAction");
  ASSERT_NE(restore, nullptr);
  restore->trigger();
  EXPECT_TRUE(RunEventsUntil([main] { return main->isVisible(); }));

  QAction* quit = TrayAction(main, "quitAction");
  ASSERT_NE(quit, nullptr);
  quit->trigger();
  // The program has asked to exit, so no event loop starts again: events are
  // processed by hand while the peer is watched.
  auto exitRequested = [] {
    for (const TPeerRequest& request : g_service->demo.http.Requests())
      if (request.target.rfind("/userinfo/user/exit.do", 0) == 0) return true;
    return false;
  };
  // Each pass sleeps until an event comes, at the latest the timer's: the
  // peer is looked at every 5 ms without spinning.
  QTimer look;
  look.start(5);
  QElapsedTimer waited;
  waited.start();
  while (!exitRequested() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(exitRequested());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The web engine's profile goes to a home of this process's own.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  prepareSceneGraph();
  prepareWebEngine();
  applyTlsDefaults(qEnvironmentVariable("VORDA_CA"));
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);
  return RUN_ALL_TESTS();
}
