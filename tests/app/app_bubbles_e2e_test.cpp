// The message rows end to end, in a real window under Xvfb: the chat page
// with the real library signed in as the first demo account to the demo
// service running in this process. The second account's picture, voice
// message, video, file and location arrive in the open conversation through
// the relay, download with progress and show; the voice plays through the
// shared player, the file is shown in its folder and the video opened (both
// recorded, nothing started), a picture is copied to the clipboard, and an
// own text recalled within the two minutes reaches the service and turns
// into the recall notice with its re-edit link. A screenshot of the rows
// goes to build/screenshots/bubbles/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <set>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "core/h_file_manager.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "demo_media.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "support/demo_program.h"
#include "support/post_login.h"
#include "support/qml_warning_gate.h"
#include "support/window_driver.h"

namespace {

constexpr int kLoginSuccess = 100004;
constexpr int kHistoryDone = 100013;
const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();

// What the desktop is asked to show or open; nothing is started.
class TRecordingFileManager : public HFileManager {
 public:
  explicit TRecordingFileManager(QStringList* shown) : shown_(shown) {}
  void showInFolder(const QString& path, bool) override { *shown_ << path; }

 private:
  QStringList* shown_;
};

// The service, the program signed in as the first account, and the window
// holding the chat page with the row menus and the player; once per process.
struct Service : DemoProgram {
  TPeerDemoMedia media;
  std::unique_ptr<TDeliveryRecorder> recorder;
  std::unique_ptr<QObject> window;
  QStringList shownInFolder;
};
Service* g_service = nullptr;

class ServiceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_service = new Service;
    Service& s = *g_service;
    s.StartService(TPeerDemoOptions());
    if (::testing::Test::HasFatalFailure()) return;
    s.media = PublishDemoMedia(s.demo.http);
    s.recorder = std::make_unique<TDeliveryRecorder>();
    s.PrepareProgram();
    HGlobal::setFileManager(std::make_unique<TRecordingFileManager>(&s.shownInFolder));
    prepareQmlEngine(*s.engine, qApp, s.factory.get(), ImLoginManager::instance());
    CreatePostClassOnLoginSuccess(*s.factory);
    ImLoginManager::instance()->login(QString::fromStdString(kAccounts[0].phone), "86", "123456");
    ASSERT_TRUE(RunEventsUntil([&] { return !s.recorder->of(kLoginSuccess).empty(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(RunEventsUntil([&] { return !s.recorder->of(kHistoryDone).empty(); }, std::chrono::seconds(60)));
    HGlobal::instance()->setActive(true);

    s.window = s.ChatPageWindow("bubbles_e2e_test");
  }

  void TearDown() override {
    g_service->window.reset();
    g_service->Stop();
    g_service->recorder.reset();
    delete g_service;
  }
};

QQuickWindow* Window() { return qobject_cast<QQuickWindow*>(g_service->window.get()); }
QObject* Child(const char* name) { return g_service->window->findChild<QObject*>(name); }
QQuickItem* Part(const char* name) { return FindItem(Window()->contentItem(), name); }
QQuickItem* Page() { return Part("chatPage"); }
QQuickItem* List() { return Part("sessionListView"); }
ImSessionManager* Model() { return ImSessionManager::instance(); }
ImMsgEntity* Row(int index) { return qobject_cast<ImMsgEntity*>(Model()->get(index)); }
QString Own() { return QString::fromStdString(kAccounts[0].account); }
QString Other() { return QString::fromStdString(kAccounts[1].account); }

void SaveScreenshot(const QString& name) {
  const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/bubbles";
  ASSERT_TRUE(QDir().mkpath(dir));
  QTest::qWait(50);
  EXPECT_TRUE(Window()->grabWindow().save(dir + "/" + name + ".png")) << name.toStdString();
}

void Open(const QString& account) {
  QMetaObject::invokeMethod(Page(), "openSession", Q_ARG(QVariant, account), Q_ARG(QVariant, false));
  ASSERT_TRUE(RunEventsUntil([] { return Page()->property("isCurrentAccountLoading").toBool(); }));
  ASSERT_TRUE(RunEventsUntil([] { return !Page()->property("isCurrentAccountLoading").toBool(); }));
}

int IndexOf(const ImMsgEntity* row) {
  for (int i = 0; i < Model()->rowCount(); ++i)
    if (Row(i) == row) return i;
  return -1;
}

// The row's delegate, scrolled into the middle of the view.
QQuickItem* Shown(const ImMsgEntity* row) {
  const int index = IndexOf(row);
  EXPECT_GE(index, 0);
  QMetaObject::invokeMethod(List(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* Center */));
  QQuickItem* item = nullptr;
  RunEventsUntil([&] {
    QMetaObject::invokeMethod(List(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item != nullptr && item->height() > 30;
  });
  return item;
}

// The row's menu, opened as a right click on its content opens it.
void OpenMenu(const ImMsgEntity* row) {
  QQuickItem* item = Shown(row);
  ASSERT_NE(item, nullptr);
  QMetaObject::invokeMethod(item, "rightClicked", Q_ARG(QVariant, 60), Q_ARG(QVariant, 20), Q_ARG(QVariant, QString()));
  QObject* menu = Child("chatItemMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(RunEventsUntil([menu] { return menu->property("opened").toBool(); }));
}

// Clicks an entry of an open menu by its object name once the menu has laid
// it out and come to rest (it fits itself into the window after sizing).
void ClickEntry(QObject* menu, const char* entry) {
  QQuickItem* item = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    for (int i = 0; i < menu->property("count").toInt() && !item; ++i) {
      QQuickItem* at = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
      if (at && at->objectName() == entry) item = at;
    }
    return item != nullptr && item->isVisible() && item->width() > 0 && item->height() > 0;
  })) << entry;
  QPointF at(-1, -1);
  int still = 0;
  ASSERT_TRUE(RunEventsUntil([&] {
    const QPointF now = item->mapToScene(QPointF(0, 0));
    still = now == at ? still + 1 : 0;
    at = now;
    return still >= 5;
  }));
  // A menu takes no entry until its double-click guard has run out.
  ASSERT_TRUE(RunEventsUntil([menu] { return menu->property("avoidDoubleClickTimerNotRunning").toBool(); }));
  Click(item);
}

// Every download of the second account's media: the progress values each
// row went through, caught as they came.
struct Arrivals {
  std::map<int, ImMsgEntity*> byType;
  std::map<ImMsgEntity*, std::set<int>> progress;
};

TEST(BubblesEndToEnd, MediaArriveDownloadShowPlayAndOpen) {
  Open(Other());
  Arrivals arrivals;
  const QMetaObject::Connection watch =
      QObject::connect(Model(), &QAbstractItemModel::rowsInserted, [&arrivals](const QModelIndex&, int first, int) {
        ImMsgEntity* row = Row(first);
        if (row->fromuser() != Other()) return;
        arrivals.byType[row->msgtype()] = row;
        QObject::connect(row, &ImMsgEntity::progressChanged, [row, &arrivals] {
          arrivals.progress[row].insert(row->progress());
        });
      });
  SendDemoMedia(*g_service->demo.relay, g_service->media, kAccounts[1].account, kAccounts[0].account);
  const std::vector<int> shownKinds = {HGlobal::Picture, HGlobal::Audio, HGlobal::Video, HGlobal::HLocation};
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        if (arrivals.byType.size() < 5) return false;
        for (int kind : shownKinds)
          if (arrivals.byType[kind]->downloadState() != HGlobal::Downloaded) return false;
        return true;
      },
      std::chrono::seconds(60)));

  // A file waits for the user; the rest came with progress on the way and
  // show their pictures.
  ImMsgEntity* file = arrivals.byType[HGlobal::File];
  EXPECT_EQ(file->downloadState(), HGlobal::DownloadNone);
  EXPECT_EQ(file->fileName(), "demo notes.txt");
  for (int kind : shownKinds) {
    ImMsgEntity* row = arrivals.byType[kind];
    const std::set<int>& seen = arrivals.progress[row];
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 1000; }))
        << "kind " << kind << " showed no progress on the way";
    EXPECT_EQ(row->progress(), 1000) << "kind " << kind;
    if (kind == HGlobal::Audio) continue;
    QQuickItem* picture = FindItem(Shown(row), "picture");
    ASSERT_NE(picture, nullptr) << "kind " << kind;
    EXPECT_TRUE(RunEventsUntil([picture] { return picture->property("status").toInt() == 1; })) << "kind " << kind;
    EXPECT_TRUE(picture->isVisible()) << "kind " << kind << " is drawn nowhere";
  }
  EXPECT_EQ(QImage(arrivals.byType[HGlobal::Picture]->localpath()).size(), QSize(480, 320));

  // The voice plays through the shared player: its position moves. The first
  // play starts the media engine, which takes long under a sanitizer.
  QObject* player = Child("globalQMLMediaPlayer");
  ImMsgEntity* voice = arrivals.byType[HGlobal::Audio];
  Click(FindItem(Shown(voice), "audioBubble"));
  ASSERT_TRUE(RunEventsUntil([player] { return player->property("position").toLongLong() > 0; },
                             std::chrono::seconds(90)))
      << player->property("errorString").toString().toStdString();
  EXPECT_EQ(player->property("modelId").toInt(), voice->id());
  EXPECT_EQ(player->property("playbackState").toInt(), 1);
  SaveScreenshot("e2e_media");
  QMetaObject::invokeMethod(player, "stop");

  // The file: downloaded on a click with progress, then shown in its folder
  // through the open options.
  Click(FindItem(Shown(file), "fileState"));
  ASSERT_TRUE(RunEventsUntil([file] { return file->downloadState() == HGlobal::Downloaded; },
                             std::chrono::seconds(60)));
  const std::set<int>& fileProgress = arrivals.progress[file];
  EXPECT_TRUE(std::any_of(fileProgress.begin(), fileProgress.end(), [](int p) { return p > 0 && p < 1000; }));
  EXPECT_EQ(QFileInfo(file->localpath()).size(), static_cast<qint64>(g_service->media.fileBytes));
  QQuickItem* options = FindItem(Shown(file), "fileOpenOptions");
  ASSERT_TRUE(RunEventsUntil([options] { return options->isVisible(); }));
  Click(options);
  QObject* fileMenu = Child("fileOpenOptionsMenu");
  ASSERT_TRUE(RunEventsUntil([fileMenu] { return fileMenu->property("opened").toBool(); }));
  ClickEntry(fileMenu, "menuOpenFolder");
  ASSERT_TRUE(RunEventsUntil([] { return !g_service->shownInFolder.isEmpty(); }));
  EXPECT_EQ(g_service->shownInFolder, QStringList{file->localpath()});
  EXPECT_EQ(g_service->openedUrls, QList<QUrl>{}) << "the file itself was opened";
  ASSERT_TRUE(RunEventsUntil([fileMenu] { return !fileMenu->property("visible").toBool(); }));

  // The video: a click fetches the whole clip, which then opens with the
  // desktop's player.
  ImMsgEntity* video = arrivals.byType[HGlobal::Video];
  Click(FindItem(Shown(video), "picture"));
  ASSERT_TRUE(RunEventsUntil([&] { return !g_service->openedUrls.isEmpty(); }, std::chrono::seconds(60)))
      << "the clip's state " << video->property("oriDownloadState").toInt() << " at "
      << video->property("orilocalpath").toString().toStdString();
  EXPECT_EQ(video->property("oriDownloadState").toInt(), HGlobal::Downloaded);
  EXPECT_EQ(QFileInfo(g_service->openedUrls.value(0).toLocalFile()).size(), static_cast<qint64>(g_service->media.videoBytes));

  // Copy on a picture puts the picture itself on the clipboard.
  QApplication::clipboard()->clear();
  OpenMenu(arrivals.byType[HGlobal::Picture]);
  ClickEntry(Child("chatItemMenu"), "menuCopy");
  ASSERT_TRUE(RunEventsUntil([] { return !QApplication::clipboard()->image().isNull(); }));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(480, 320));
  QObject::disconnect(watch);
}

// An own text recalled at once: the service relays the recall to the other
// account, and the row becomes the notice with the re-edit link, which
// hands back the whole text.
TEST(BubblesEndToEnd, RecallOfAnOwnTextReachesTheServiceAndOffersReedit) {
  Open(Other());
  const QString text = "Meet at the north gate at 10:30";
  Model()->sendTextMsg(Other(), text);
  ImMsgEntity* sent = Row(0);
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->content(), text);
  ASSERT_TRUE(RunEventsUntil([sent] { return sent->sendstate() == 1; }));
  OpenMenu(sent);
  ClickEntry(Child("chatItemMenu"), "menuRecall");
  ASSERT_TRUE(RunEventsUntil([sent] { return sent->revokeflag() == 1; }));

  // The service holds the text and, from the same sender, the recall that
  // names it.
  std::string textId;
  bool relayed = false;
  for (const TPeerHistoryMessage& m : g_service->demo.store.Messages()) {
    if (m.fromuser != kAccounts[0].account || m.touser != kAccounts[1].account) continue;
    if (m.msgtype == "msg" && m.content == text.toStdString()) textId = std::to_string(m.id);
    relayed |= m.msgtype == "revoke" && !textId.empty() && m.content == textId;
  }
  EXPECT_FALSE(textId.empty());
  EXPECT_TRUE(relayed);

  QQuickItem* row = Shown(sent);
  ASSERT_NE(FindItem(row, "HRevokeNotifyMsgCom"), nullptr);
  QQuickItem* notice = FindItem(row, "revokeText");
  ASSERT_NE(notice, nullptr);
  // The re-edit link, found where the notice draws it, and clicked.
  QPointF link(-1, -1);
  for (qreal x = 0; x < notice->width() && link.x() < 0; x += 2) {
    QString href;
    QMetaObject::invokeMethod(notice, "linkAt", Q_RETURN_ARG(QString, href), Q_ARG(qreal, x),
                              Q_ARG(qreal, notice->height() / 2));
    if (!href.isEmpty()) link = QPointF(x + 4, notice->height() / 2);
  }
  ASSERT_GE(link.x(), 0) << "no re-edit link in " << notice->property("text").toString().toStdString();
  SaveScreenshot("e2e_recall");
  QSignalSpy reedit(HGlobal::instance(), &HGlobal::reeditRecallMessage);
  QTest::mouseClick(Window(), Qt::LeftButton, {}, notice->mapToScene(link).toPoint());
  ASSERT_EQ(reedit.size(), 1);
  EXPECT_EQ(reedit.at(0).at(0).toString(), text);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);
  return RUN_ALL_TESTS();
}

