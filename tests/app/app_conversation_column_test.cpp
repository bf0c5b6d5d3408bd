// The conversation column end to end, in a real window under Xvfb: the
// real library signed in as the first demo account to the in-process demo
// service (its relay delivers the showcase history), the column and the
// global search view on the real managers, driven by clicks, keys and the
// search bar's text. Screenshots go to build/screenshots/conversations/.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_search_msg_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "core/singletons.h"
#include "demo_groups.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/im_harness.h"
#include "support/post_login.h"
#include "support/png_bytes.h"
#include "support/qml_warning_gate.h"
#include "shell/manager_links.h"
#include "support/qstring_print.h"
#include "support/window_driver.h"

namespace {

constexpr int kLoginSuccess = 100004;
constexpr int kLoginFailure = 100005;
constexpr int kMessageStored = 100008;
constexpr int kShowcaseConversations = 30;
const char* const kMarkupFriend = "20104";  // 张敏, whose name the peer turns into markup

// The machine as the global object sees it: the wall clock, online, no
// command run or program started.
class WallClockServices : public HSystemServices {
 public:
  qint64 now() override { return QDateTime::currentSecsSinceEpoch(); }
  int run(const QString&, const QStringList&, int) override { return 0; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return true; }
};

ImSessionListManager* List() { return ImSessionListManager::instance(); }

class ConversationColumn : public ::testing::Test {
 protected:
  void SetUp() override {
    PinTimeZone();
    me_ = TPeerDemo::Accounts(1).front();
    ForgetAccount(QString::fromStdString(me_.phone));
    TPeerDemoOptions options;
    options.stateFile = dir_.File("peer.db");
    options.echoDelayMs = 600000;
    ASSERT_TRUE(demo_.Start(options));
    setenv("VORDA_SERVER", ("127.0.0.1:" + std::to_string(demo_.http.HttpPort())).c_str(), 1);
    setenv("VORDA_OSS", ("127.0.0.1:" + std::to_string(demo_.http.HttpsPort())).c_str(), 1);
    markupName_ = "<img src=http://127.0.0.1:" + std::to_string(demo_.http.HttpPort()) + "/x>张敏";
    ASSERT_TRUE(demo_.users->Users().ChangeUser(kMarkupFriend, [this](TPeerUser& user) { user.name = markupName_; }));

    HGlobal::instance()->setSystemServices(std::make_unique<WallClockServices>());
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    engine_ = std::make_unique<QQmlEngine>();
    factory_ = std::make_unique<ImCreateClassManager>(engine_->rootContext(), nullptr);
    prepareQmlEngine(*engine_, qApp, factory_.get(), ImLoginManager::instance());
    recorder_ = std::make_unique<TDeliveryRecorder>();
    factory_->initPreClass();
    CreatePostClassOnLoginSuccess(*factory_);
    ImLoginManager::instance()->login(QString::fromStdString(me_.phone), "+86",
                                      QString::fromStdString(me_.verifyCode));
    ASSERT_TRUE(RunEventsUntil([this] {
      return !recorder_->of(kLoginSuccess).empty() || !recorder_->of(kLoginFailure).empty();
    }));
    ASSERT_FALSE(recorder_->of(kLoginSuccess).empty()) << "the sign-in failed";
    ASSERT_TRUE(RunEventsUntil([] { return List()->itemCount() >= kShowcaseConversations; },
                               std::chrono::seconds(60)))
        << List()->itemCount();
    ASSERT_TRUE(RunEventsUntil([] { return ImContactsManager::instance()->itemCount() > 0; }))
        << "no friends list";

    QQmlComponent component(engine_.get(), QUrl::fromLocalFile(VORDA_COLUMN_HOST));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(window_, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    column_ = window_->property("leftContainer").value<QQuickItem*>();
    ASSERT_NE(column_, nullptr);
  }

  void TearDown() override {
    window_.reset();
    factory_.reset();
    engine_.reset();
    HSingletons::DeleteAll();
    recorder_.reset();
    CloseModelsConnection();
    demo_.Stop();
    ForgetAccount(QString::fromStdString(me_.phone));
  }

  QQuickItem* Part(const char* name) { return FindItem(window_->contentItem(), name); }
  QQuickItem* List_() { return Part("sessionList"); }

  // The row item of a conversation, after scrolling the list to it.
  QQuickItem* Row(const QString& account) {
    const int index = List()->getSessionIndex(account);
    QMetaObject::invokeMethod(List_(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 3));
    QMetaObject::invokeMethod(List_(), "forceLayout");
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(List_(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    return row;
  }

  QString RowText(const QString& account, const char* part) {
    QQuickItem* row = Row(account);
    QQuickItem* item = row ? FindItem(row, part) : nullptr;
    return item ? item->property("text").toString() : QString("<no ") + part + ">";
  }

  void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(item, nullptr);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window_.get(), button, {}, centre);
  }

  void Screenshot(const QString& name) {
    const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/conversations";
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(window_->grabWindow().save(dir + "/" + name + ".png")) << name.toStdString();
  }

  void Search(const QString& text) {
    Part("sessionSearchBar")->setProperty("text", text);
    QQuickItem* view = Part("searchResultView");
    ASSERT_TRUE(RunEventsUntil([view, text] {
      return view->isVisible() && view->property("searchText").toString() == text;
    }));
  }

  int Requests(const std::string& path) {
    int count = 0;
    for (const TPeerRequest& request : demo_.http.Requests()) count += request.path == path;
    return count;
  }
  // The latest request to path (other requests, a picture's or a list's,
  // may come after it).
  TPeerRequest Request(const std::string& path) {
    const std::vector<TPeerRequest> all = demo_.http.Requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->path == path) return *it;
    return {};
  }

  TempDir dir_;
  TPeerDemo demo_;
  TPeerAccount me_;
  std::string markupName_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<ImCreateClassManager> factory_;
  std::unique_ptr<TDeliveryRecorder> recorder_;
  std::unique_ptr<QQuickWindow> window_;
  QQuickItem* column_ = nullptr;
};

// One sign-in per process: the whole walk through the column.
TEST_F(ConversationColumn, ListsPinsSearchesAndOpensTheDemoConversations) {
  // The library's rows in its order, each with its stored unread count; the
  // pinned block first.
  const QStringList accounts = RowIds(*List(), "account");
  const int pinned = List()->toppedSessionCount();
  ASSERT_EQ(pinned, 3);
  for (int i = 0; i < accounts.size(); ++i) {
    SCOPED_TRACE(accounts[i].toStdString());
    QQuickItem* row = Row(accounts[i]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->objectName(), "sessionRow_" + accounts[i]);
    EXPECT_EQ(FindItem(row, "rowTop")->isVisible(), i < pinned);
    const int unread = List()->getSession(accounts[i])->unReadMsgCount();
    EXPECT_EQ(FindItem(row, "rowBadge")->isVisible(), unread > 0 && unread <= 99);
    if (unread > 0 && unread <= 99)
      EXPECT_EQ(FindItem(row, "rowBadge")->childItems().value(0)->property("text").toString(), QString::number(unread));
  }
  EXPECT_EQ(RowText("2@group.vorda.test", "rowTag"), "[Someone @ me]");
  // A name holding markup shows its characters and fetches nothing.
  EXPECT_EQ(RowText(QString(kMarkupFriend) + "@vorda.test", "rowName").toStdString(), markupName_);
  QMetaObject::invokeMethod(List_(), "positionViewAtBeginning");
  Screenshot("demo_list");

  // A pushed message moves its row to the top of the unpinned block and
  // raises its count.
  const QString pusher = "20120@vorda.test";
  const int before = List()->getSession(pusher)->unReadMsgCount();
  demo_.im.SendChatPush(demo_.im.NextChat(pusher.toStdString(), me_.account, "msg", "Are you coming?"));
  ASSERT_TRUE(RunEventsUntil([&] { return List()->getSessionIndex(pusher) == pinned; })) << List()->getSessionIndex(pusher);
  ASSERT_TRUE(RunEventsUntil([&] { return RowText(pusher, "rowPreview") == "Are you coming?"; }))
      << RowText(pusher, "rowPreview").toStdString();
  EXPECT_EQ(List()->getSession(pusher)->unReadMsgCount(), before + 1);
  EXPECT_EQ(RowText(pusher, "rowTime").size(), 5);

  // Pinning from the row menu reaches the peer and moves the row into the
  // pinned block.
  auto openMenu = [&](const QString& account) {
    Click(Row(account), Qt::RightButton);
    QObject* menuObject = column_->property("sessionListMenu").value<QObject*>();
    ASSERT_TRUE(RunEventsUntil([menuObject] { return menuObject->property("visible").toBool(); }));
    ASSERT_EQ(menuObject->property("currentAccount").toString(), account);
  };
  auto trigger = [&](const char* entry) {
    QObject* menuObject = column_->property("sessionListMenu").value<QObject*>();
    QObject* item = menuObject->findChild<QObject*>(entry);
    ASSERT_NE(item, nullptr) << entry;
    QMetaObject::invokeMethod(item, "triggered");
    QMetaObject::invokeMethod(menuObject, "close");
  };
  openMenu(pusher);
  ASSERT_NO_FATAL_FAILURE(Screenshot("row_menu"));
  demo_.http.ClearRequests();
  trigger("menuTop");
  ASSERT_TRUE(RunEventsUntil([&] { return Requests(TPeerUserService::kSetTopPath) == 1; }));
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(Request(TPeerUserService::kSetTopPath).body))
                .object()
                .value("adduser")
                .toString(),
            pusher);
  ASSERT_TRUE(RunEventsUntil([&] { return List()->toppedSessionCount() == pinned + 1; }));
  EXPECT_LT(List()->getSessionIndex(pusher), pinned + 1);
  EXPECT_TRUE(FindItem(Row(pusher), "rowTop")->isVisible());

  // A refused pin restores the row below the block.
  const QString refused = "20121@vorda.test";
  demo_.http.SetReply(TPeerUserService::kSetTopPath, TPeerReply{200, "application/json", {}, "{\"code\":0}"});
  openMenu(refused);
  trigger("menuTop");
  ASSERT_TRUE(RunEventsUntil([&] { return Requests(TPeerUserService::kSetTopPath) == 2; }));
  ASSERT_TRUE(RunEventsUntil([&] { return !List()->getSession(refused)->topFlag(); }));
  EXPECT_EQ(List()->toppedSessionCount(), pinned + 1);
  EXPECT_GE(List()->getSessionIndex(refused), pinned + 1);
  EXPECT_FALSE(FindItem(Row(refused), "rowTop")->isVisible());

  // A draft, the 99-plus picture and a muted conversation's grey count.
  QObject* drafts = window_->property("draftsMap").value<QObject*>();
  QMetaObject::invokeMethod(drafts, "put", Q_ARG(QVariant, "20105@vorda.test"), Q_ARG(QVariant, "<p>See you at eight</p>"));
  QMetaObject::invokeMethod(drafts, "draftsChanged");
  EXPECT_EQ(RowText("20105@vorda.test", "rowTag"), "[Draft]");
  EXPECT_EQ(RowText("20105@vorda.test", "rowPreview"), "See you at eight");
  List()->getSession("20101@vorda.test")->setUnReadMsgCount(120);
  EXPECT_TRUE(FindItem(Row("20101@vorda.test"), "rowBadgePlus")->isVisible());
  QMetaObject::invokeMethod(List_(), "positionViewAtBeginning");
  Screenshot("drafts_tags_99plus");
  ImMsgEntity* muted = List()->getSession(kPeerDemoMutedGroup);
  ASSERT_NE(muted, nullptr);
  EXPECT_TRUE(muted->isMute());
  muted->setUnReadMsgCount(7);
  QQuickItem* mutedBadge = FindItem(Row(kPeerDemoMutedGroup), "rowBadge");
  EXPECT_TRUE(mutedBadge->isVisible());
  EXPECT_EQ(mutedBadge->property("color").value<QColor>(), QColor("#7D8398"));
  Screenshot("muted_rows");

  // Searching a word finds the demo texts; all three sections for "demo".
  Search("demo");
  QQuickItem* view = Part("searchResultView");
  ASSERT_TRUE(RunEventsUntil([view] {
    return view->property("contactCount").toInt() > 0 && view->property("groupCount").toInt() > 0 &&
           view->property("chatCount").toInt() > 0;
  })) << view->property("contactCount").toInt() << " " << view->property("groupCount").toInt() << " "
      << view->property("chatCount").toInt();
  Screenshot("search_sections");
  Search("meeting");
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("chatCount").toInt() > 0; }));
  EXPECT_EQ(view->property("contactCount").toInt(), 0);
  ImMsgEntity* hit = qobject_cast<ImMsgEntity*>(ImSearchMsgManager::instance()->get(0));
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->name().startsWith("Search demo")) << hit->name().toStdString();
  EXPECT_TRUE(hit->content().contains("meeting")) << hit->content().toStdString();
  // Each friend's conversation holds two greetings.
  Search("hello from");
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("chatCount").toInt() > 0; }));
  // A conversation with several hits shows its records; an edited text
  // searches the same conversation again.
  int multi = -1;
  for (int i = 0; i < ImSearchMsgManager::instance()->itemCount() && multi < 0; ++i)
    if (qobject_cast<ImMsgEntity*>(ImSearchMsgManager::instance()->get(i))->sendMsgCount() > 1) multi = i;
  ASSERT_GE(multi, 0);
  const QString multiAccount = qobject_cast<ImMsgEntity*>(ImSearchMsgManager::instance()->get(multi))->account();
  QQuickItem* records = Part("chatsSection");
  QQuickItem* record = nullptr;
  QMetaObject::invokeMethod(records, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, record), Q_ARG(int, multi));
  Click(record);
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("searchMoreIndex").toInt() == 3; }));
  // The records of that conversation: its greetings, each naming it.
  auto onlyItsGreetings = [&] {
    const int count = ImSearchMsgManager::instance()->itemCount();
    for (int i = 0; i < count; ++i)
      if (!qobject_cast<ImMsgEntity*>(ImSearchMsgManager::instance()->get(i))->content().contains(multiAccount))
        return false;
    return count == 2;
  };
  ASSERT_TRUE(RunEventsUntil(onlyItsGreetings)) << ImSearchMsgManager::instance()->itemCount();
  Screenshot("chat_record_detail");
  Search("hello");
  EXPECT_EQ(view->property("searchMoreIndex").toInt(), 3);
  ASSERT_TRUE(RunEventsUntil(onlyItsGreetings)) << ImSearchMsgManager::instance()->itemCount();

  // No result.
  Part("sessionSearchBar")->setProperty("text", "");
  ASSERT_FALSE(view->isVisible());
  Search("qqqzzz");
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("resultCount").toInt() == 0; }));
  Screenshot("search_no_result");

  // The markup friend by its name: escaped, nothing fetched.
  Part("sessionSearchBar")->setProperty("text", "");
  Search("张敏");
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("contactCount").toInt() == 1; }));
  QQuickItem* contacts = Part("contactsSection");
  QQuickItem* contact = nullptr;
  QMetaObject::invokeMethod(contacts, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, contact), Q_ARG(int, 0));
  ASSERT_NE(contact, nullptr);
  EXPECT_TRUE(FindItem(contact, "resultName")->property("text").toString().startsWith("&lt;img src=http://127.0.0.1:"))
      << FindItem(contact, "resultName")->property("text").toString().toStdString();
  // A picture the row's own markup holds is fetched as soon as the row is
  // laid out. A picture of the same kind laid out after the grab must come
  // later than the name's would have: once it has been asked for, the
  // name's picture was never asked for.
  window_->grabWindow();
  const QByteArray picture = PngBytes(4, 4);
  demo_.http.SetReply("/after", TPeerReply{200, "image/png", {}, picture.toStdString()});
  QQmlComponent later(engine_.get());
  later.setData(QByteArray("import QtQuick 2.9\nText { textFormat: Text.StyledText; text: '<img src=\"http://127.0.0.1:") +
                    QByteArray::number(demo_.http.HttpPort()) + "/after\">' }",
                QUrl());
  std::unique_ptr<QQuickItem> afterName(qobject_cast<QQuickItem*>(later.create()));
  ASSERT_NE(afterName, nullptr) << later.errorString().toStdString();
  afterName->setParentItem(contact);
  window_->grabWindow();
  ASSERT_TRUE(RunEventsUntil([&] { return Requests("/after") > 0; }));
  EXPECT_EQ(Requests("/x"), 0);
  afterName.reset();

  // A friend by the initials of its name; opening the hit opens the
  // conversation.
  Part("sessionSearchBar")->setProperty("text", "");
  Search("wj");
  ASSERT_TRUE(RunEventsUntil([view] { return view->property("contactCount").toInt() == 1; }));
  EXPECT_EQ(view->property("currentAccount").toString(), "20110@vorda.test");
  // Return in the search bar opens the current hit (a click on the row lands
  // on whichever row the list has laid out there by then).
  QMetaObject::invokeMethod(view, "returnPressed");
  ASSERT_TRUE(RunEventsUntil([view] { return !view->isVisible(); }));
  EXPECT_EQ(window_->property("currentAccount").toString(), "20110@vorda.test");
  EXPECT_EQ(ImSessionManager::instance()->currentSessionId(), "20110@vorda.test");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
