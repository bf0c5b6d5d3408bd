// The contacts page's people end to end, in the real main window under
// Xvfb with the program's renderer (software here, and the web engine's
// compositing with it): the program signed in through the
// login window as the first demo account of the demo service running in
// this process, and a second library (a child host) signed in as the third
// demo account, a stranger to the first. Its friend request is listed under
// new friends and accepting it reaches the service and makes a friend;
// searching a phone finds an account and the request carries the note
// typed; a contact card opens the conversation on the chat tab; the report
// form loads the service's page and its submit reaches the service.
// Screenshots go to build/screenshots/contacts/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

#include "../host/demo_harness.h"
#include "contacts/im_contacts_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "support/demo_program.h"
#include "support/qml_warning_gate.h"
#include "support/window_driver.h"

namespace {

using demo_harness::TDemoChild;

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();
const TPeerAccount& Me() { return kAccounts[0]; }
const TPeerAccount& Stranger() { return kAccounts[2]; }

struct Service : DemoProgram {
  std::unique_ptr<TDemoChild> stranger;
};
Service* g_service = nullptr;

class ServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_service = new Service;
    Service& s = *g_service;
    s.StartWithRootPage(TPeerDemoOptions());
    if (::testing::Test::HasFatalFailure()) return;
    s.stranger = std::make_unique<TDemoChild>(s.demo.http.HttpPort(), s.dir.File("stranger.db"), Stranger().phone);
    ASSERT_TRUE(s.stranger->SignedIn());
  }

  void TearDown() override {
    g_service->stranger.reset();
    g_service->Stop();
    delete g_service;
  }
};

QQuickWindow* CurrentWindow() { return g_service->CurrentWindow(); }

// Whether the page in the web view shows an element whose text is text at
// (x, y) of the view, within the usual wait: the page is asked again, each
// time its last answer is in, until it answers so.
bool PageShows(QQuickItem* view, int x, int y, const QString& text) {
  QQmlEngine* engine = qmlEngine(view);
  QObject answer;
  QQmlEngine::setObjectOwnership(&answer, QQmlEngine::CppOwnership);
  const QJSValue keep =
      engine->evaluate("(function(holder) { return function(result) { holder.objectName = String(result); }; })")
          .call({engine->newQObject(&answer)});
  const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  const QString script = QString("(function() { var e = document.elementFromPoint(%1, %2); "
                                 "return e !== null && e.textContent.trim() === %3[0]; })()")
                             .arg(x)
                             .arg(y)
                             .arg(quoted);
  bool asked = false;
  return RunEventsUntil([&] {
    if (answer.objectName() == "true") return true;
    if (!asked || !answer.objectName().isEmpty()) {
      answer.setObjectName(QString());
      QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, keep));
      asked = true;
    }
    return false;
  });
}

std::vector<TPeerRequest> RequestsOf(const std::string& path) {
  std::vector<TPeerRequest> found;
  for (TPeerRequest& request : g_service->demo.http.Requests())
    if (request.path == path) found.push_back(std::move(request));
  return found;
}

// The last request to the path whose body holds every text, waited for.
bool Reached(const std::string& path, const std::vector<std::string>& texts) {
  return RunEventsUntil([&] {
    const std::vector<TPeerRequest> sent = RequestsOf(path);
    if (sent.empty()) return false;
    for (const std::string& text : texts)
      if (sent.back().body.find(text) == std::string::npos) return false;
    return true;
  });
}

QQuickItem* Part(QQuickItem* item, const char* name) { return item ? FindItem(item, name) : nullptr; }
QQuickItem* Part(QQuickWindow* window, const char* name) { return window ? FindItem(window->contentItem(), name) : nullptr; }

// The item of that name, once it exists.
QQuickItem* WaitPart(QQuickItem* root, const QString& name) {
  QQuickItem* found = nullptr;
  RunEventsUntil([&] { return (found = FindItem(root, name)) != nullptr; });
  return found;
}

// The friend's row on the contacts list once shown, jumping to its letter
// again while the list is still being laid out (a row off screen is not made).
QQuickItem* RowAtLetter(QQuickItem* page, const QString& account, const QString& letter) {
  QQuickItem* found = nullptr;
  RunEventsUntil([&] {
    QMetaObject::invokeMethod(page, "jumpToLetter", Q_ARG(QVariant, letter));
    return (found = FindItem(page, "contactRow_" + account)) != nullptr;
  });
  return found;
}

// Typing into the window's focused item, key by key.
void Type(QWindow* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

QPoint Centre(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void SaveScreenshot(QQuickWindow* window, const QString& name) {
  ASSERT_NE(window, nullptr);
  const QString folder = QString(VORDA_SCREENSHOT_DIR) + "/contacts";
  ASSERT_TRUE(QDir().mkpath(folder));
  QTest::qWait(100);  // the frames of what just changed
  EXPECT_TRUE(window->grabWindow().save(folder + "/" + name + ".png")) << name.toStdString();
}

// Signs in through the login window's phone form, once per process.
QQuickWindow* MainWindow() {
  QQuickWindow* window = CurrentWindow();
  if (window && window->objectName() == "mainPage") return window;
  window->setProperty("qrcodeLogin", false);
  FindItem(window->contentItem(), "phoneInput")->setProperty("text", QString::fromStdString(Me().phone));
  FindItem(window->contentItem(), "codeInput")->setProperty("text", QString::fromStdString(Me().verifyCode));
  if (!RunEventsUntil([window] { return CurrentWindow() != window; }, std::chrono::seconds(60))) return nullptr;
  QQuickWindow* main = CurrentWindow();
  return QTest::qWaitForWindowExposed(main) ? main : nullptr;
}

QObject* Factory(QQuickWindow* main) { return main->property("backgroundObject").value<QObject*>(); }

// The main window on its contacts tab, the page's friends loaded.
class ContactsTab : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = MainWindow();
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(ClickOnce(Part(main_, "contactsIcon"),
                           [this] { return main_->property("currentPageIndex").toInt() == 1; }));
    page_ = Part(Part(main_, "contactsPageLoader"), "contactsPage");
    ASSERT_NE(page_, nullptr);
    ImContactsManager* contacts = ImContactsManager::instance();
    ASSERT_TRUE(RunEventsUntil([contacts] { return contacts->itemCount() >= 40; }, std::chrono::seconds(60)));
  }

  QQuickWindow* main_ = nullptr;
  QQuickItem* page_ = nullptr;
};

TEST_F(ContactsTab, AStrangersRequestIsListedAndAcceptingItMakesAFriend) {
  const QString stranger = QString::fromStdString(Stranger().account);
  const std::string note = "<b>Hi</b>, we met at the fair";
  g_service->stranger->Call("post /friend/add.do FRIENDSERVER {\"transid\":\"$transid\",\"friend\":\"" +
                            Me().account + "\",\"invitemsg\":\"" + note + "\"}");
  ImContactsManager* contacts = ImContactsManager::instance();
  ASSERT_TRUE(RunEventsUntil([contacts] { return contacts->property("hasNewFriendReq").toBool(); }));
  ASSERT_TRUE(ClickOnce(Part(page_, "newFriendEntry"),
                         [this] { return page_->property("contactsSubIndex").toInt() == 21; }));
  QQuickItem* row = WaitPart(page_, "requestRow_" + stranger);
  ASSERT_NE(row, nullptr) << "rows " << Part(page_, "requestsList")->property("count").toInt() << " pages asked "
                          << RequestsOf("/friend/getlist.do").size() << " sub-view "
                          << page_->property("contactsSubIndex").toInt();
  EXPECT_EQ(Part(row, "requestName")->property("text").toString().toStdString(), Stranger().name);
  EXPECT_EQ(Part(row, "requestMessage")->property("text").toString().toStdString(), note);
  QQuickItem* accept = Part(row, "acceptButton");
  ASSERT_TRUE(accept->isVisible());
  EXPECT_EQ(accept->property("text").toString().trimmed(), "Accept");
  SaveScreenshot(main_, "new_friends_demo");

  Click(accept);
  ASSERT_TRUE(Reached("/friend/accept.do", {Stranger().account}));
  EXPECT_TRUE(RunEventsUntil([row] { return Part(row, "addedLabel")->isVisible(); }));
  EXPECT_FALSE(accept->isVisible());
  // The service's friend list now holds the stranger, and so does the page.
  EXPECT_TRUE(RunEventsUntil([contacts, &stranger] { return contacts->checkIsFriend(stranger); }));
  ASSERT_TRUE(ClickOnce(Part(page_, "myFriendEntry"),
                         [this] { return page_->property("contactsSubIndex").toInt() == 20; }));
  EXPECT_NE(RowAtLetter(page_, stranger, "D"), nullptr);
}

TEST_F(ContactsTab, APhoneSearchFindsTheAccountAndTheRequestCarriesTheNote) {
  const TPeerAccount& wanted = kAccounts[3];
  // The add menu from the button, and its first entry chosen once the
  // menu's guard against the clicks that opened it has ended and the entry
  // shows the pointer over it (the menu stands where the window placed it).
  QObject* menu = nullptr;
  ASSERT_TRUE(ClickOnce(Part(page_, "contactsAddButton"), [&] {
    menu = Part(main_, "indexPageBackground")->findChild<QObject*>("addButtonMenu");
    return menu && menu->property("opened").toBool();
  }));
  ASSERT_TRUE(RunEventsUntil([menu] { return menu->property("avoidDoubleClickTimerNotRunning").toBool(); }));
  QQuickItem* entry = StandingStill(Part(main_, "addFriendItem"));
  ASSERT_NE(entry, nullptr);
  QTest::mouseMove(main_, Centre(entry));
  ASSERT_TRUE(RunEventsUntil([entry] { return entry->property("containsMouse").toBool(); }));
  QQuickWindow* search = nullptr;
  const auto searchShown = [&] {
    search = qobject_cast<QQuickWindow*>(Factory(main_)->property("searchAddFriendPopupWindow").value<QObject*>());
    return search && search->property("settled").toBool();
  };
  ASSERT_TRUE(ClickOnce(entry, searchShown)) << "the add-friend window opens at the first click";
  ASSERT_TRUE(searchShown());
  EXPECT_EQ(Part(search, "addFriendSearchBar")->property("placeholderText").toString(),
            "Search phone number or Vorda Chat ID");
  search->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(search, 20000));
  // Keys go to the focused item: the bar's input takes focus once the
  // window has settled, which a loaded machine can leave for after the
  // window became active.
  QQuickItem* bar = Part(search, "addFriendSearchBar");
  ASSERT_TRUE(RunEventsUntil([&] {
    QQuickItem* focused = search->activeFocusItem();
    return focused && (focused == bar || bar->isAncestorOf(focused));
  }));
  Type(search, QString::fromStdString(wanted.phone));
  ASSERT_EQ(bar->property("text").toString().toStdString(), wanted.phone);
  QTest::keyClick(search, Qt::Key_Return);
  QQuickItem* hit = WaitPart(search->contentItem(), QString::fromStdString("addFriendResult_" + wanted.account));
  ASSERT_NE(hit, nullptr) << Part(search, "addFriendSearchBar")->property("text").toString().toStdString() << " result "
                         << search->property("currentResult").toInt() << " asked "
                         << RequestsOf("/navigation/user/searchaccount.do").size();
  EXPECT_EQ(Part(hit, "resultName")->property("text").toString().toStdString(), wanted.name);
  QTest::mouseMove(search, Centre(hit));
  QQuickItem* add = Part(hit, "resultButton");
  ASSERT_TRUE(RunEventsUntil([add] { return add->isVisible(); }));
  SaveScreenshot(search, "add_friend_hit_demo");
  Click(add);

  QQuickWindow* form = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    form = qobject_cast<QQuickWindow*>(Factory(main_)->property("requestBecomeFriendPopupWindow").value<QObject*>());
    return form && form->isVisible();
  }));
  form->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form, 20000));
  EXPECT_EQ(Part(form, "requestFormName")->property("text").toString().toStdString(), wanted.name);
  SaveScreenshot(form, "request_form_demo");
  QQuickItem* area = Part(form, "requestMessageArea");
  Click(area);
  QTest::keyClick(form, Qt::Key_A, Qt::ControlModifier);
  Type(form, "Hello from the fair");
  Click(Part(form, "requestSendButton"));
  EXPECT_TRUE(Reached("/friend/add.do", {wanted.account, "Hello from the fair"}));
  EXPECT_TRUE(RunEventsUntil([&] {
    return Factory(main_)->property("requestBecomeFriendPopupWindow").value<QObject*>() == nullptr;
  }));
}

TEST_F(ContactsTab, AContactCardOpensTheConversationOnTheChatTab) {
  const QString friendAccount = "20111@vorda.test";
  ASSERT_TRUE(ClickOnce(Part(page_, "myFriendEntry"),
                         [this] { return page_->property("contactsSubIndex").toInt() == 20; }));
  QQuickItem* row = RowAtLetter(page_, friendAccount, "L");
  ASSERT_NE(row, nullptr);
  QTest::mouseMove(main_, Centre(row));
  QQuickWindow* card = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    card = qobject_cast<QQuickWindow*>(page_->property("popup").value<QObject*>());
    return card && card->isVisible() && Part(card, "cardButton")->property("text").toString() == "Send message";
  })) << (card ? Part(card, "cardButton")->property("text").toString().toStdString() : "no card");
  SaveScreenshot(card, "contact_card_demo");
  Click(Part(card, "cardButton"));
  EXPECT_TRUE(RunEventsUntil([this] { return main_->property("currentPageIndex").toInt() == 0; }));
  EXPECT_TRUE(RunEventsUntil([&] { return ImSessionManager::instance()->currentSessionId() == friendAccount; }))
      << ImSessionManager::instance()->currentSessionId().toStdString();
}

// The single-chat drawer as the chat page holds it, over the main window:
// its report row asks the service for a ticket and the form opens.
TEST_F(ContactsTab, TheReportFormLoadsTheServicesPageAndItsSubmitReachesIt) {
  QQmlComponent component(g_service->engine.get());
  component.setData("import QtQuick 2.9\nimport \"qrc:/qml/popups\" as P\n"
                    "Item { anchors.fill: parent\n"
                    "  property string currentAccount: \"20102@vorda.test\"; property string currentName: \"王芳\"\n"
                    "  property string currentIcon: \"\"; property int currentAuthtype: -1\n"
                    "  property int currentCrowntype: -1; property int currentChampFlag: 0\n"
                    "  property string currentLegalize: \"\"; property string currentUid: \"20102\"\n"
                    "  property string currentSummery: \"\"; property int currentTotype: 0\n"
                    "  property string willToClearHistoryAccount: \"\"\n"
                    "  property alias drawer: drawer\n"
                    "  P.HSingleChatDrawer { id: drawer } }",
                    QUrl("qrc:/qml/single_chat_drawer_host.qml"));
  std::unique_ptr<QObject> host(component.beginCreate(g_service->engine->rootContext()));
  ASSERT_NE(host, nullptr) << component.errorString().toStdString();
  qobject_cast<QQuickItem*>(host.get())->setParentItem(main_->contentItem());
  component.completeCreate();
  QObject* drawer = host->property("drawer").value<QObject*>();
  QMetaObject::invokeMethod(drawer, "open");
  ASSERT_TRUE(RunEventsUntil([drawer] { return drawer->property("isShowing").toBool(); }));
  Click(WaitPart(main_->contentItem(), "reportRow"));

  QQuickWindow* report = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    report = qobject_cast<QQuickWindow*>(Factory(main_)->property("reportPopupWindow").value<QObject*>());
    return report && report->isVisible();
  }));
  QQuickItem* view = Part(report, "reportWebView");
  ASSERT_TRUE(RunEventsUntil([view] {
    return !view->property("loading").toBool() && view->property("title").toString() == "Report";
  }, std::chrono::seconds(60))) << view->property("url").toString().toStdString();
  const QString url = view->property("url").toString();
  EXPECT_TRUE(url.startsWith(QString::fromStdString(g_service->demo.http.HttpBase() + TPeerDemo::kWebPagesPath +
                                                    "/app-share/index.html#/report")))
      << url.toStdString();
  ASSERT_TRUE(RunEventsUntil([report] { return !Part(report, "reportPlaceholder")->isVisible(); }));
  SaveScreenshot(report, "report_form");

  // The first reason, then the step's submit, each clicked once as a person
  // would, once the page shows it under the pointer.
  const QPointF origin = view->mapToScene(QPointF(0, 0));
  ASSERT_TRUE(PageShows(view, 100, 64, "Harassment"));
  QTest::mouseClick(report, Qt::LeftButton, {}, (origin + QPointF(100, 64)).toPoint());
  ASSERT_TRUE(RunEventsUntil([&] { return report->property("windowTitle").toString() == "Harassment"; }))
      << view->property("url").toString().toStdString();
  EXPECT_TRUE(report->property("windowBackButtonVisible").toBool());
  ASSERT_TRUE(PageShows(view, 100, 174, "Submit"));
  SaveScreenshot(report, "report_form_reason");
  const std::string submit = std::string(TPeerDemo::kWebPagesPath) + "/app-share/report/submit";
  QTest::mouseClick(report, Qt::LeftButton, {}, (origin + QPointF(100, 174)).toPoint());
  EXPECT_TRUE(Reached(submit, {"\"ticket\":\"T-1\"", "\"toId\":\"20102@vorda.test\"", "\"reason\":\"Harassment\""}))
      << (RequestsOf(submit).empty() ? std::string("no submit") : RequestsOf(submit).back().body);
  // The page's console message closes the form.
  EXPECT_TRUE(RunEventsUntil([&] {
    return Factory(main_)->property("reportPopupWindow").value<QObject*>() == nullptr || !report->isVisible();
  }));
  EXPECT_EQ(RequestsOf(submit).size(), 1u) << "one click submits once";
  QMetaObject::invokeMethod(drawer, "closeImmediate");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  prepareSceneGraph();
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);
  return RUN_ALL_TESTS();
}
