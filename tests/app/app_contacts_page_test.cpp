// The contacts page end to end, in a real window under Xvfb: the program
// signed in through the login window as the first demo account of the demo
// service running in this process, the page made with the real managers.
// The friends list shows the showcase's friends in index order with their
// remarks; a remark set on the page reaches the service and renames the
// row; a contacts file of three numbers sends one invitation with them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>
#include <tuple>
#include <stdlib.h>

#include "contacts/im_contacts_index_model.h"
#include "contacts/im_contacts_manager.h"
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

using Service = DemoProgram;
// Null until the environment registered in main fills it through the address it is given.
// Everything in this file reads it from suite set-up or from a test, which run after that.
Service* g_service = nullptr;

QQuickWindow* CurrentWindow() { return g_service->CurrentWindow(); }

// Moves the matching requests out of what Requests() returns, so that must be a snapshot and not
// the service's own log: callers compare the count before an action with the count after it.
std::vector<TPeerRequest> RequestsOf(const std::string& path) {
  std::vector<TPeerRequest> found;
  for (TPeerRequest& request : g_service->demo.http.Requests())
    if (request.path == path) found.push_back(std::move(request));
  return found;
}

// Signs in as the first demo account through the login window's phone
// form, then puts the contacts page into a window of its own, as the
// contacts tab shows it.
class ContactsPage : public ::testing::Test {
 protected:
  // Runs once for all tests of the suite, so they share one login, one window and one page, and
  // what one test changes is still there for the next.
  static void SetUpTestSuite() {
    QQuickWindow* login = CurrentWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    login->setProperty("qrcodeLogin", false);
    FindItem(login->contentItem(), "phoneInput")->setProperty("text", "13800138000");
    Click(FindItem(login->contentItem(), "sendCodeButton"));
    QQuickItem* code = FindItem(login->contentItem(), "codeInput");
    // The code is typed after the service has received the request for one, as a person would wait
    // for the message.
    ASSERT_TRUE(RunEventsUntil([] { return !RequestsOf("/navigation/user/sendcheckcode.do").empty(); }));
    code->setProperty("text", "123456");
    // A successful login shows as another window becoming current. The old pointer is compared but
    // not dereferenced, so it doesn't matter whether that window still exists.
    ASSERT_TRUE(RunEventsUntil([login] { return CurrentWindow() != login; }, std::chrono::milliseconds(60000)));
    ImContactsManager* contacts = ImContactsManager::instance();
    // The contacts go on loading after the window has changed, so the page is made once at least
    // 40 are there.
    ASSERT_TRUE(RunEventsUntil([contacts] { return contacts->itemCount() >= 40; }, std::chrono::milliseconds(60000)))
        << contacts->itemCount();

    window_ = new QQuickWindow;
    window_->resize(1366, 708);
    // Uses the program's own engine, so that the page finds the managers under the names set in
    // its root context.
    QQmlComponent component(g_service->engine.get(), QUrl("qrc:/qml/HContactsListPage.qml"));
    page_ = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(page_, nullptr) << component.errorString().toStdString();
    // This sets the visual parent, not the owner: the page appears in the window but still has to
    // be deleted by hand.
    page_->setParentItem(window_->contentItem());
    page_->setSize(QSizeF(1366, 708));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    page_->setProperty("curPageIndex", int(HGlobal::ContactPage));
  }

  // The page goes first, while the content item it sits in still exists. Both pointers start as
  // null, so this also works when set-up stopped before making them.
  static void TearDownTestSuite() {
    delete page_;
    delete window_;
  }

  // Searches the page anew at each call, because rows and views come into being while the page is
  // used; null means the part isn't there yet.
  QQuickItem* Part(const char* name) { return FindItem(page_, name); }

  static QQuickWindow* window_;
  static QQuickItem* page_;
};
QQuickWindow* ContactsPage::window_ = nullptr;
QQuickItem* ContactsPage::page_ = nullptr;

// The friends in the order of their letters, each name as the list shows
// it, with the remark where the user gave one.
TEST_F(ContactsPage, TheShowcasesFriendsAreListedInIndexOrderWithTheirRemarks) {
  QQuickItem* list = Part("friendsList");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(RunEventsUntil([list] { return list->property("count").toInt() >= 40; }));
  // The cast yields null if the list is bound to some other kind of model, which the next check
  // reports.
  auto* index = qobject_cast<ImContactsIndexModel*>(list->property("model").value<QObject*>());
  ASSERT_NE(index, nullptr);
  QStringList letters;
  QStringList names;
  for (int row = 0; row < index->rowCount(); ++row) {
    letters << index->data(index->index(row, 0), ImContactsIndexModel::kSectionRole).toString();
    names << index->data(index->index(row, 0), ImBaseListModel::kObjectRole).value<QObject*>()->property("name").toString();
  }
  QStringList sorted = letters;
  // "#" is compared as "~", which comes after the letters A to Z in ASCII, so names without a
  // letter belong at the end: Z, #, A sorts to A, Z, #.
  std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return (a == "#" ? QString("~") : a) < (b == "#" ? QString("~") : b);
  });
  EXPECT_EQ(letters, sorted) << names.join(",").toStdString();
  const int li = names.indexOf(QString::fromUtf8("李伟"));
  const int liu = names.indexOf(QString::fromUtf8("刘芳"));
  // indexOf gives -1 for a missing name. With li at 0 or more, liu > li also proves that the
  // second name was found.
  EXPECT_TRUE(li >= 0 && liu > li) << "li before liu: " << names.join(",").toStdString();
  // The rows of the two friends with remarks show them.
  for (const auto& [account, letter, remark] :
       {std::make_tuple("20101@vorda.test", "Z", QString::fromUtf8("老张")),
        std::make_tuple("20107@vorda.test", "W", QString("Fang at work"))}) {
    // A list view creates items for the rows near its visible part, so the list is moved to the
    // letter before the row is looked up. Functions written in QML take their arguments as
    // QVariant.
    QMetaObject::invokeMethod(page_, "jumpToLetter", Q_ARG(QVariant, QString(letter)));
    QQuickItem* row = nullptr;
    // The condition stores the row it finds, so the pointer is ready for use when the wait ends.
    ASSERT_TRUE(RunEventsUntil([&] { return (row = Part(qPrintable(QString("contactRow_") + account))) != nullptr; }))
        << account;
    EXPECT_EQ(FindItem(row, "contactName")->property("text").toString(), remark) << account;
  }
  QDir().mkpath(VORDA_SCREENSHOT_DIR "/contacts");
  window_->grabWindow().save(VORDA_SCREENSHOT_DIR "/contacts/friends_list_demo.png");
}

TEST_F(ContactsPage, ARemarkReachesTheServiceAndRenamesTheRow) {
  ImContactsManager* contacts = ImContactsManager::instance();
  const QString account = "20102@vorda.test";
  // The spy exists before the call, so the answer can't slip past it.
  QSignalSpy answered(contacts, &ImContactsManager::setRemarkResult);
  contacts->setRemark(account, "Boss");
  ASSERT_TRUE(RunEventsUntil([&answered] { return answered.count() > 0; }));
  EXPECT_EQ(answered.at(0).at(0).toInt(), 0);
  const std::vector<TPeerRequest> sent = RequestsOf("/userinfo/user/setremark.do");
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.back().body.find("Boss"), std::string::npos) << sent.back().body;
  EXPECT_TRUE(RunEventsUntil([contacts, &account] { return contacts->getRemark(account) == "Boss"; }))
      << contacts->getRemark(account).toStdString();
  QMetaObject::invokeMethod(page_, "jumpToLetter", Q_ARG(QVariant, QString("Z")));
  QQuickItem* row = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] { return (row = Part("contactRow_20102@vorda.test")) != nullptr; }));
  EXPECT_TRUE(RunEventsUntil([row] { return FindItem(row, "contactName")->property("text").toString() == "Boss"; }));
}

TEST_F(ContactsPage, AContactsFileOfThreeNumbersSendsOneInvitation) {
  TempDir dir;
  const QString path = QString::fromStdString(dir.File("three.vcf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Writes one card for each number, with the CRLF line ends of the vCard format.
  for (const char* number : {"13900000001", "13900000002", "13900000003"})
    file.write(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;CELL:") + number + "\r\nEND:VCARD\r\n");
  // Closing flushes the cards to disk before the page is given the path.
  file.close();
  Click(Part("inviteEntry"));
  QQuickItem* view = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] { return (view = Part("inviteView")) != nullptr; }));
  const size_t before = RequestsOf("/userinfo/user/sendinviesm.do").size();
  // Sets the property directly, in place of choosing a file in a dialog.
  view->setProperty("selectedUrl", QUrl::fromLocalFile(path).toString());
  // Emits the button's signal without a mouse event, so the button's position doesn't matter.
  QMetaObject::invokeMethod(FindItem(view, "inviteStartButton"), "clicked");
  ASSERT_TRUE(RunEventsUntil([before] { return RequestsOf("/userinfo/user/sendinviesm.do").size() > before; }));
  const TPeerRequest sent = RequestsOf("/userinfo/user/sendinviesm.do").back();
  // All three numbers stand in one body, joined by commas in the order of the file.
  EXPECT_NE(sent.body.find("13900000001,13900000002,13900000003"), std::string::npos) << sent.body;
  QQuickItem* text = FindItem(view, "inviteOverlayText");
  EXPECT_TRUE(RunEventsUntil([text] { return text->property("text").toString() == "Invitation sent"; }))
      << text->property("text").toString().toStdString();
  // The page is shared by the suite, so the test switches back from the invitation to the
  // contacts.
  Click(Part("contactsTypeEntry"));
}

}  // namespace

// GoogleTest takes its own flags out of argv before Qt reads it. The environment is registered
// last and set up inside RUN_ALL_TESTS, when the application object and the manager links are in
// place; GoogleTest owns and deletes it.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Set before the application exists, so that web engine processes started later inherit it.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  // The login window gives way to another during the run; quitting with the last window would end
  // the event handling the tests wait on.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new DemoRootPageEnvironment(&g_service));
  return RUN_ALL_TESTS();
}
