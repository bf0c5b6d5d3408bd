// The login window end to end, in a real window under Xvfb: the program's
// QML pages with the real library signing in to the in-process test peer.
// The phone form asks for a code, refuses a wrong one and signs in with the
// right one; the QR code shown decodes to the text whose poll the peer
// confirms; a sign-in refused after the scan says so and leaves a code to
// refresh. The system's TLS authorities are read, and Qt's SQLite driver is
// loaded, once the window has drawn, off the GUI thread. Screenshots of the
// window and its popups go to build/screenshots/.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QTest>
#include <QPointer>
#include <QThread>
#include <QUrlQuery>
#include <atomic>
#include <memory>
#include <qzxing/QZXing.h>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/tls_defaults.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login_service.h"
#include "login_side.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/window_driver.h"

namespace {

constexpr int kLoginSuccess = 100004;
constexpr char kQrUser[] = "qr-user-1";
constexpr char kCheckCodePath[] = "/navigation/user/sendcheckcode.do";

// The peer, the core and the program's objects, once per process. The test
// environment's build talks plain HTTP and downloads no configuration.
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

// The reads of the system's TLS authorities, the thread of the last, and
// their number when the root page had loaded.
std::atomic<int> g_authorityReads{0};
std::atomic<QThread*> g_authorityReader{nullptr};
int g_authorityReadsAtLoad = -1;
// Whether Qt's SQLite driver (a plugin) was loaded when the root page had
// loaded.
int g_sqlDriverAtLoad = -1;

bool SqlDriverLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libqsqlite") != std::string::npos) return true;
  return false;
}

QList<QSslCertificate> CountedAuthorities() {
  g_authorityReader = QThread::currentThread();
  ++g_authorityReads;
  return {};  // this build talks plain HTTP
}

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
    account.ucUserId = kQrUser;
    account.proxyServer = "127.0.0.1:" + std::to_string(s.im.Port());
    s.login->AddAccount(account);
    // No QR code is scanned until a case confirms one.
    s.login->SetQRScript(0, 200, false);
    s.recorder = std::make_unique<TDeliveryRecorder>();
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>());
    // The texts the cases read are the English ones.
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    s.engine = std::make_unique<QQmlApplicationEngine>();
    s.factory = std::make_shared<ImCreateClassManager>(s.engine->rootContext(), nullptr);
    s.factory->initPreClass();
    setSystemAuthorityReader(CountedAuthorities);
    ASSERT_EQ(loadRootPage(*s.engine, qApp, s.factory.get(), ImLoginManager::instance()), 0);
    g_authorityReadsAtLoad = g_authorityReads;
    g_sqlDriverAtLoad = SqlDriverLoaded() ? 1 : 0;
  }

  void TearDown() override {
    releaseProgram(g_service->factory, g_service->engine);
    setSystemAuthorityReader(nullptr);
    g_service->recorder.reset();
    // The listeners stop before the services their handlers call.
    g_service->im.Stop();
    g_service->peer.Stop();
    g_service->side.reset();
    g_service->login.reset();
    delete g_service;
  }
};

QObject* Splash() { return g_service->engine->rootObjects().value(0); }
QQuickWindow* CurrentWindow() { return qobject_cast<QQuickWindow*>(Splash()->property("currentWindow").value<QObject*>()); }

QQuickItem* Part(QQuickWindow* window, const char* name) {
  return window ? FindItem(window->contentItem(), name) : nullptr;
}

void SaveScreenshot(QQuickWindow* window, const QString& name) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));
  EXPECT_TRUE(window->grabWindow().save(QString(VORDA_SCREENSHOT_DIR) + "/" + name + ".png")) << name.toStdString();
}

// Whether no picture under item is still loading (the window's backdrops
// load off the GUI thread).
bool PicturesLoaded(QQuickItem* item) {
  constexpr int kLoading = 2;  // Image.Loading
  for (const QMetaObject* type = item->metaObject(); type; type = type->superClass())
    if (qstrcmp(type->className(), "QQuickImageBase") == 0 && item->property("status").toInt() == kLoading) return false;
  for (QQuickItem* child : item->childItems())
    if (!PicturesLoaded(child)) return false;
  return true;
}

// The login window, shown again when an earlier case of this process left
// the main window; waited for until it is exposed and its pictures loaded.
QQuickWindow* LoginWindow() {
  auto isLogin = [](QQuickWindow* window) { return window && window->property("qrcodeLoginOnly").isValid(); };
  if (!isLogin(CurrentWindow())) QMetaObject::invokeMethod(Splash(), "showLoginPage");
  QQuickWindow* window = CurrentWindow();
  if (!isLogin(window)) return nullptr;
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_TRUE(RunEventsUntil([window] { return PicturesLoaded(window->contentItem()); }));
  return window;
}

// The text of the login window's toast.
QString Warning(QQuickWindow* window) { return Part(window, "warningTip")->property("text").toString(); }

// Waits until the toast has grown to its text (500 ms, by when the label
// stack has settled too), for a picture of a refusal.
bool ToastFullyShown(QQuickWindow* window) {
  QQuickItem* tip = Part(window, "warningTip");
  QQuickItem* text = FindItem(tip, "warningText");
  return RunEventsUntil([tip, text] {
    return tip->property("showing").toBool() && tip->height() == text->property("implicitHeight").toReal() + 30;
  });
}

// What the peer was asked and what the program heard, for a failure's message.
std::string Seen() {
  std::string seen;
  for (const TPeerRequest& r : g_service->peer.http().Requests()) seen += r.target + " " + r.body.substr(0, 120) + "\n";
  for (const TDelivery& d : g_service->recorder->deliveries())
    seen += std::to_string(d.method) + ":" + std::to_string(d.status) + ":" + d.text.left(60).toStdString() + "\n";
  return seen;
}

TEST(LoginWindow, TheSystemAuthoritiesAreReadOnceOffTheGuiThreadAfterTheFirstFrame) {
  EXPECT_EQ(g_authorityReadsAtLoad, 0) << "read while the window was being made";
  ASSERT_NE(LoginWindow(), nullptr);
  ASSERT_TRUE(RunEventsUntil([] { return g_authorityReads > 0; })) << "never read";
  EXPECT_NE(g_authorityReader.load(), QThread::currentThread()) << "read on the GUI thread";
  // Later frames read nothing again.
  QQuickWindow* window = CurrentWindow();
  bool drawn = false;
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { drawn = true; }, Qt::QueuedConnection);
  window->update();
  ASSERT_TRUE(RunEventsUntil([&] { return drawn; }));
  EXPECT_EQ(g_authorityReads, 1);
}

// The models' database connection, made at a sign-in's first step, finds
// the driver loaded.
TEST(LoginWindow, TheSqliteDriverIsLoadedAfterTheFirstFrame) {
  EXPECT_EQ(g_sqlDriverAtLoad, 0) << "loaded while the window was being made";
  ASSERT_NE(LoginWindow(), nullptr);
  // The loading makes a connection of its own and drops it again.
  EXPECT_TRUE(RunEventsUntil(
      [] { return SqlDriverLoaded() && !QSqlDatabase::connectionNames().contains("vorda-driver-load"); }))
      << "never loaded, or the loading's connection stayed";
}

// One flow per process: a successful login leaves the main window.
TEST(LoginWindow, ThePhoneFormAsksForACodeRefusesAWrongOneAndSignsInWithTheRightOne) {
  QQuickWindow* login = LoginWindow();
  ASSERT_NE(login, nullptr);
  login->setProperty("qrcodeLogin", false);
  SaveScreenshot(login, "login_phone");

  Part(login, "phoneInput")->setProperty("text", "13800138000");
  Click(Part(login, "sendCodeButton"));
  ASSERT_TRUE(RunEventsUntil([] { return !g_service->peer.RequestsOf(kCheckCodePath).empty(); }));
  const TPeerRequest request = g_service->peer.RequestsOf(kCheckCodePath).front();
  EXPECT_NE(request.target.find("mobile=13800138000&chkcode=LOGIN&nationcode=+86&"), std::string::npos)
      << request.target;
  QQuickItem* label = Part(login, "verificationCodeLabel");
  ASSERT_TRUE(RunEventsUntil([label] { return label->property("text").toString() == "58s"; }))
      << label->property("text").toString().toStdString();

  QQuickItem* code = Part(login, "codeInput");
  code->setProperty("text", "65432");
  code->setProperty("text", "654321");
  EXPECT_EQ(Part(login, "loginButton")->property("state").toString(), "loading");
  SaveScreenshot(login, "login_loading");
  QPointer<QQuickWindow> alive(login);
  ASSERT_TRUE(RunEventsUntil([alive] { return !alive || Warning(alive) == "Error verification code, please re-enter"; }))
      << Seen();
  ASSERT_TRUE(alive) << "a wrong code signed in: " << Seen();
  EXPECT_TRUE(code->isEnabled());
  EXPECT_TRUE(Part(login, "phoneInput")->isEnabled());
  EXPECT_EQ(Part(login, "loginButton")->property("state").toString(), "normal");
  ASSERT_TRUE(ToastFullyShown(login));
  SaveScreenshot(login, "login_failure");

  code->setProperty("text", "12345");
  code->setProperty("text", "123456");
  const size_t logins = g_service->recorder->of(kLoginSuccess).size();
  ASSERT_TRUE(RunEventsUntil([login] { return CurrentWindow() != login; }));
  EXPECT_EQ(g_service->recorder->of(kLoginSuccess).size(), logins + 1);
  EXPECT_EQ(HConfig::instance()->value("LastLoginCountryCode").toString(), "+86");
  EXPECT_TRUE(CurrentWindow()->isVisible());
}

// The text of the QR code the window shows, read from the screen as a phone
// would; empty when no code could be read.
QString ShownQrText(QQuickWindow* login) {
  QQuickItem* holder = Part(login, "qrcodeHolder");
  QQuickItem* image = Part(login, "qrcodeImage");
  if (!RunEventsUntil([image] { return image->property("status").toInt() == 1; })) return QString();
  QString text;
  RunEventsUntil([&] {
    const QImage screen = login->grabWindow();
    const QRectF area = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height()));
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    text = decoder.decodeImage(screen.copy(area.toAlignedRect()));
    return !text.isEmpty();
  });
  return text;
}

std::string AuidOf(const QString& qrText) { return QUrlQuery(QUrl(qrText).query()).queryItemValue("auid").toStdString(); }

// The phone scans the code but the sign-in it leads to is refused: the
// window says so above the QR view, and the code, whose poll has ended,
// waits for a click that shows a new one.
TEST(LoginWindow, ASignInRefusedAfterTheScanShowsWhyAndADeadCode) {
  QQuickWindow* login = LoginWindow();
  ASSERT_NE(login, nullptr);
  login->setProperty("qrcodeLogin", true);
  const std::string auid = AuidOf(ShownQrText(login));
  ASSERT_FALSE(auid.empty());

  g_service->login->ScriptNext("/userinfo/user/login.do", R"({"code":-8})");
  g_service->login->ConfirmQRAuid(auid, 200);
  QPointer<QQuickWindow> alive(login);
  ASSERT_TRUE(RunEventsUntil([alive] { return !alive || Warning(alive) == "Login failed"; },
                             std::chrono::milliseconds(60000)))
      << Seen();
  ASSERT_TRUE(alive) << "a refused sign-in signed in: " << Seen();
  EXPECT_FALSE(login->property("loginResult").toBool());
  QQuickItem* refresh = Part(login, "qrcodeRefresh");
  EXPECT_TRUE(refresh->isVisible());
  QQuickItem* holder = Part(login, "qrcodeHolder");
  ASSERT_TRUE(RunEventsUntil([holder] { return holder->opacity() < 0.21; }));
  ASSERT_TRUE(ToastFullyShown(login));
  SaveScreenshot(login, "login_qr_refused");

  Click(Part(login, "qrcodeRefreshArea"));
  ASSERT_TRUE(RunEventsUntil([holder] { return holder->opacity() == 1.0; }));
  const std::string next = AuidOf(ShownQrText(login));
  EXPECT_FALSE(next.empty());
  EXPECT_NE(next, auid);
  ASSERT_TRUE(RunEventsUntil([next] {
    for (const auto& poll : g_service->login->QRPollQueries())
      if (poll.auid == next) return true;
    return false;
  }));
  // The window as a newcomer finds it: pointer away, toast gone.
  QTest::mouseMove(login, QPoint(5, 5));
  QQuickItem* tip = Part(login, "warningTip");
  ASSERT_TRUE(RunEventsUntil([tip] { return tip->height() == 0.0; }));
  EXPECT_FALSE(refresh->isVisible());
}

TEST(LoginWindow, TheQrCodeShownDecodesToTheTextWhosePollThePeerConfirms) {
  QQuickWindow* login = LoginWindow();
  ASSERT_NE(login, nullptr);
  login->setProperty("qrcodeLogin", true);
  const QString text = ShownQrText(login);
  SaveScreenshot(login, "login_qr");
  const std::string auid = AuidOf(text);
  ASSERT_FALSE(auid.empty()) << text.toStdString();
  EXPECT_NE(text.indexOf('&'), -1);

  const size_t logins = g_service->recorder->of(kLoginSuccess).size();
  g_service->login->ConfirmQRAuid(auid, 200);
  ASSERT_TRUE(RunEventsUntil([login] { return CurrentWindow() != login; }, std::chrono::milliseconds(60000)));
  EXPECT_EQ(g_service->recorder->of(kLoginSuccess).size(), logins + 1);
  bool polled = false;
  for (const auto& poll : g_service->login->QRPollQueries()) polled = polled || poll.auid == auid;
  EXPECT_TRUE(polled);
}

// A window made from QML text with the pages' folders imported.
std::unique_ptr<QObject> Create(const QByteArray& qml) {
  QQmlComponent component(g_service->engine.get());
  component.setData("import QtQuick 2.9\nimport QtQuick.Window 2.2\nimport HGlobal 1.0\n"
                    "import \"qrc:/qml/popups\" as Popups\n" + qml, QUrl("qrc:/qml/screenshot.qml"));
  std::unique_ptr<QObject> object(component.create());
  EXPECT_NE(object, nullptr) << component.errorString().toStdString();
  return object;
}

QQuickWindow* Shown(QObject* object) {
  auto* window = qobject_cast<QQuickWindow*>(object);
  EXPECT_NE(window, nullptr);
  if (window) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  return window;
}

// Pictures of the login window's other faces and of its popups for a
// reviewer.
TEST(LoginWindow, ScreenshotsOfTheTermsAndThePopups) {
  QQuickWindow* login = LoginWindow();
  ASSERT_NE(login, nullptr);
  login->setProperty("qrcodeLogin", false);
  QQuickItem* terms = Part(login, "termsContent");
  terms->setProperty("state", "show");
  ASSERT_TRUE(RunEventsUntil([terms] { return terms->opacity() == 1.0; }));
  SaveScreenshot(login, "login_terms");
  terms->setProperty("state", "hide");

  login->setProperty("loginAttempted", true);
  QQuickItem* selector = Part(login, "countryCodeSelector");
  QMetaObject::invokeMethod(selector, "togglePopup");
  auto* countries = qobject_cast<QQuickWindow*>(selector->property("popup").value<QObject*>());
  ASSERT_NE(countries, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(countries));
  SaveScreenshot(countries, "country_popup");
  QMetaObject::invokeMethod(selector, "togglePopup");

  std::unique_ptr<QObject> host = Create(
      "Window { width: 420; height: 320; visible: true; color: \"#FFFFFF\"; Popups.HAlertMessage {} }");
  QQuickWindow* alertWindow = Shown(host.get());
  ASSERT_NE(alertWindow, nullptr);
  emit HGlobal::instance()->requestDeleteGroupMembers();
  QQuickItem* face = Part(alertWindow, "alertFace");
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(RunEventsUntil([face] { return face->scale() == 1.0; }));
  SaveScreenshot(alertWindow, "alert_check_row");

  std::unique_ptr<QObject> kickOut = Create("Popups.HReceiveKickOutPopupWindow {}");
  QMetaObject::invokeMethod(kickOut.get(), "openForReason", Q_ARG(QVariant, int(HGlobal::SYSKICKOUT)), Q_ARG(QVariant, QString()));
  SaveScreenshot(Shown(kickOut.get()), "kick_out");

  std::unique_ptr<QObject> download = Create("Popups.HDownloadVordaChatAppPopupWindow { visible: true }");
  QQuickWindow* downloadWindow = Shown(download.get());
  QQuickItem* code = Part(downloadWindow, "downloadCode");
  ASSERT_TRUE(RunEventsUntil([code] { return code->property("status").toInt() == 1; }));
  SaveScreenshot(downloadWindow, "download_app");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);
  return RUN_ALL_TESTS();
}
