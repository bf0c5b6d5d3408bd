// The chat page end to end, in a real window under Xvfb: the program's
// pages with the real library signed in as the first demo account to the
// demo service running in this process, and a second library (a child host)
// signed in as the second demo account. Paging back fetches the history from
// the service; a typed text with an emoji goes from sending to sent and
// reaches the other account once; a dropped picture and file upload and
// arrive; a draft survives a switch; the other account's reply shows at the
// bottom without counting as unread. Screenshots go to
// build/screenshots/chat/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <memory>

#include "../host/demo_harness.h"
#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "core/im_base_list_model.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "demo_service.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "support/chat_program.h"
#include "support/window_driver.h"

namespace {

using demo_harness::TEvent;

constexpr int kMessage = ChatProgram::kMessage;
const std::vector<TPeerAccount>& kAccounts = ChatProgram::Accounts();

// The program with 80 texts between the first two accounts to page through.
ChatProgram* g_service = nullptr;

QQuickWindow* Window() { return g_service->Window(); }
QQuickItem* Part(const char* name) { return g_service->Part(name); }
QQuickItem* Page() { return g_service->Page(); }
ImSessionManager* Model() { return ImSessionManager::instance(); }
ImMsgEntity* Row(int index) { return qobject_cast<ImMsgEntity*>(Model()->get(index)); }
QString Other() { return QString::fromStdString(kAccounts[1].account); }
void SaveScreenshot(const QString& name) { g_service->SaveScreenshot(name); }
void Open(const QString& account, bool isGroup) { g_service->Open(account, isGroup); }

QPoint Centre(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

QString InputText() {
  QString text;
  QQuickItem* input = Part("textArea");
  EXPECT_TRUE(QMetaObject::invokeMethod(input, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                        Q_ARG(int, input->property("length").toInt())));
  return text;
}

void Type(const QString& text) {
  Click(Part("textArea"));
  EXPECT_TRUE(Part("textArea")->hasActiveFocus());
  for (const QChar c : text) QTest::keyClick(Window(), c.toLatin1());
}

// A wheel turn upwards over an item, as a mouse gives it.
void WheelUp(QQuickItem* item) {
  const QPointF at = Centre(item);
  QWheelEvent event(at, item->window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(item->window(), &event);
}

// Drags files from outside over an item and, with drop, lets them go.
void DragFiles(QQuickItem* item, const QStringList& paths, bool drop) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  const QPoint at = Centre(item);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Window(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Window(), &move);
  if (!drop) return;
  QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Window(), &dropped);
}

// Waits until the other account has heard a message holding needle.
bool OtherGot(const std::string& needle) {
  return g_service->other->WaitFor([&](const std::vector<TEvent>& events) {
    for (const TEvent& e : events)
      if (e.method == kMessage && e.text.find(needle) != std::string::npos) return true;
    return false;
  });
}

// Sends a text with the button and waits until the other account has it: a
// marker that arrives after everything sent before it.
void SendMarker(const std::string& text) {
  Type(QString::fromStdString(text));
  Click(Part("sendButton"));
  ASSERT_TRUE(OtherGot(text));
}

// The other account sends a text, and its row shows: the newest row.
void OtherSends(const std::string& text) {
  const int rows = Model()->rowCount();
  g_service->other->Call("send " + kAccounts[0].account + " 0 " + text);
  ASSERT_TRUE(RunEventsUntil([rows] { return Model()->rowCount() == rows + 1; }));
  EXPECT_EQ(Row(0)->content(), QString::fromStdString(text));
}

// The texts of the other account's message events, in arrival order.
std::vector<std::string> Received(const std::string& needle) {
  std::vector<std::string> found;
  for (const TEvent& e : g_service->other->Events())
    if (e.method == kMessage && e.text.find(needle) != std::string::npos) found.push_back(e.text);
  return found;
}

// One flow, as a person uses the page: the empty state, the conversation
// with the second account paged back to its start, a text with an emoji,
// a dropped picture and file, a draft across a switch and the other side's
// reply.
TEST(ChatPage, ReadingPagingSendingAndReceivingWithASecondAccount) {
  EXPECT_TRUE(Part("emptyPage")->isVisible());
  SaveScreenshot("empty");

  Open(Other(), false);
  QQuickItem* list = Part("sessionListView");
  const int firstPage = Model()->rowCount();
  ASSERT_GT(firstPage, 0);
  EXPECT_FALSE(Part("emptyPage")->isVisible());
  SaveScreenshot("one_to_one");

  // Up to the start of the history: a wheel turn at the top, and a second
  // later the next page comes, from the service once the local rows end.
  const auto hasOldest = [] {
    for (int i = Model()->rowCount() - 1; i >= 0; --i)
      if (Row(i)->content() == "History line 1") return true;
    return false;
  };
  for (int turn = 0; turn < 20 && !hasOldest(); ++turn) {
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    const int shown = Model()->rowCount();
    WheelUp(list);
    RunEventsUntil([shown] { return Model()->rowCount() != shown || Model()->noMoreMsg(); },
                   std::chrono::seconds(10));
  }
  EXPECT_TRUE(hasOldest());
  EXPECT_GE(Model()->rowCount(), 80);
  EXPECT_GT(Model()->rowCount(), firstPage);

  // A text with an emoji from the picker, sent with the button.
  Type("Hello there ");
  emit HGlobal::instance()->emojiClicked("[微笑]");
  std::vector<int> statesAtInsertion;
  const QMetaObject::Connection watch = QObject::connect(Model(), &QAbstractItemModel::rowsInserted, [&] {
    statesAtInsertion.push_back(Row(0)->sendstate());
  });
  Click(Part("sendButton"));
  QObject::disconnect(watch);
  ImMsgEntity* sent = Row(0);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->content(), "Hello there [微笑]");
  EXPECT_EQ(statesAtInsertion, std::vector<int>{2}) << "the row shows sending first";
  EXPECT_EQ(InputText(), "");
  ASSERT_TRUE(RunEventsUntil([sent] { return sent->sendstate() == 1; }));
  ASSERT_TRUE(OtherGot("Hello there"));
  ASSERT_NO_FATAL_FAILURE(SendMarker("Sent after the greeting"));
  EXPECT_EQ(Received("Hello there").size(), 1u);

  // A picture and a file dropped on the messages: the tip shows while they
  // hover, both upload and arrive.
  const QString picture = QString::fromStdString(g_service->dir.path()) + "/drop.png";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor("#4A90D9"));
  ASSERT_TRUE(image.save(picture));
  const QString file = QString::fromStdString(g_service->dir.path()) + "/notes.txt";
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("notes for the demo\n");
  }
  DragFiles(Part("messageArea"), {picture, file}, false);
  EXPECT_TRUE(Part("dropToSendTip")->isVisible());
  SaveScreenshot("drop_tip");
  const int before = Model()->rowCount();
  DragFiles(Part("messageArea"), {picture, file}, true);
  EXPECT_FALSE(Part("dropToSendTip")->isVisible());
  ASSERT_EQ(Model()->rowCount(), before + 2);
  ImMsgEntity* pictureRow = Row(1);
  ImMsgEntity* fileRow = Row(0);
  EXPECT_EQ(pictureRow->msgtype(), 2);
  EXPECT_EQ(fileRow->fileName(), "notes.txt");
  ASSERT_TRUE(RunEventsUntil([&] { return pictureRow->sendstate() == 1 && fileRow->sendstate() == 1; },
                             std::chrono::seconds(60)));
  ASSERT_TRUE(OtherGot("notes.txt"));

  // A draft stays with its conversation.
  Type("half a thought");
  ASSERT_EQ(InputText(), "half a thought");
  Open(QString::fromUtf8(TPeerDemo::kEchoAccount), false);
  EXPECT_EQ(InputText(), "");
  Open(Other(), false);
  EXPECT_EQ(InputText(), "half a thought");

  // The other side answers: the reply is the newest row, and the open
  // conversation counts nothing unread.
  ASSERT_NO_FATAL_FAILURE(OtherSends("Got it, thanks"));
  ASSERT_NO_FATAL_FAILURE(OtherSends("And one more"));
  EXPECT_EQ(ImSessionListManager::instance()->unReadMsgCount(Other()), 0);

  // The new-messages pill over rows scrolled away from the bottom, and the
  // multi-select bar.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  QMetaObject::invokeMethod(Part("jumpToMessage"), "show", Q_ARG(QVariant, true), Q_ARG(QVariant, 3));
  QQuickItem* pill = Part("jumpToMessage");
  ASSERT_TRUE(RunEventsUntil([pill] { return pill->x() + pill->width() <= Part("messageArea")->width(); }));
  SaveScreenshot("jump_pill");
  QMetaObject::invokeMethod(pill, "hide");
  ASSERT_TRUE(RunEventsUntil([pill] { return !pill->isVisible(); }));
  Page()->setProperty("isMultiSelecting", true);
  Page()->setProperty("selectedMsgCount", 2);
  SaveScreenshot("multi_select");
  Page()->setProperty("isMultiSelecting", false);
}

// The second account blocks the first (or lets it through again) and the
// service answered: the next text of the first is refused (or relayed).
void SetBlocked(bool blocked) {
  const std::string body =
      std::string("{\"") + (blocked ? "adduser" : "deluser") + "\":\"" + kAccounts[0].account + "\"}";
  const int dialog = g_service->other->CallInt("post /userinfo/user/setblack.do USERSERVER " + body);
  ASSERT_GT(dialog, 0);
  ASSERT_TRUE(g_service->other->WaitFor([dialog](const std::vector<TEvent>& events) {
    for (const TEvent& e : events)
      if (e.method == demo_harness::kPost && e.dialog == dialog) return true;
    return false;
  }));
}

// The failed-send mark of a row, once the row shows it.
QQuickItem* FailedMark(ImMsgEntity* entity) {
  for (int i = 0; i < Model()->rowCount(); ++i) {
    if (Row(i) != entity) continue;
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(Part("sessionListView"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
    return row ? FindItem(row, "HSendFailedButton") : nullptr;
  }
  return nullptr;
}

// Return sends as the button does; a text the other side refuses shows
// failed, and once it accepts again the retry mark sends it, once.
TEST(ChatPage, ReturnSendsAndARefusedSendIsSentAgain) {
  Open(Other(), false);
  QMetaObject::invokeMethod(Part("textArea"), "clear");
  Type("Sent with Return");
  QTest::keyClick(Window(), Qt::Key_Return);
  ASSERT_NE(Row(0), nullptr);
  EXPECT_EQ(Row(0)->content(), "Sent with Return");
  EXPECT_EQ(InputText(), "");
  ASSERT_TRUE(OtherGot("Sent with Return"));

  SetBlocked(true);
  Type("Are you there");
  const int before = Model()->rowCount();
  QTest::keyClick(Window(), Qt::Key_Return);
  ASSERT_GT(Model()->rowCount(), before);
  ImMsgEntity* refused = Row(Model()->rowCount() - before - 1);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->content(), "Are you there");
  ASSERT_TRUE(RunEventsUntil([refused] { return refused->sendstate() == 0; }, std::chrono::seconds(60)));
  ASSERT_TRUE(RunEventsUntil([refused] { return FailedMark(refused) && FailedMark(refused)->isVisible(); }));
  SaveScreenshot("failed_send");

  SetBlocked(false);
  Click(FailedMark(refused));
  ASSERT_TRUE(RunEventsUntil([] {
    for (int i = 0; i < Model()->rowCount(); ++i)
      if (Row(i)->content() == "Are you there" && Row(i)->sendstate() == 1) return true;
    return false;
  }, std::chrono::seconds(60)));
  ASSERT_TRUE(OtherGot("Are you there"));
  ASSERT_NO_FATAL_FAILURE(SendMarker("Sent after the retry"));
  EXPECT_EQ(Received("Are you there").size(), 1u);
}

// A group with a mention being typed.
TEST(ChatPage, AGroupWithAMentionTyped) {
  Open("2@group.vorda.test", true);
  ASSERT_GT(Model()->rowCount(), 0);
  HGlobal::instance()->atSomebody(Other(), "Demo Two");
  Type("@Demo Two see the plan");
  SaveScreenshot("group_mention");
}

// A popup window of the page's, drawn and saved on its own.
void SavePopup(QObject* popup, const QString& name) {
  QQuickWindow* window = qobject_cast<QQuickWindow*>(popup);
  ASSERT_NE(window, nullptr) << name.toStdString();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::qWait(100);
  const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/chat";
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(window->grabWindow().save(dir + "/" + name + ".png")) << name.toStdString();
}

QObject* CreatePopup(const char* file) {
  QQmlComponent component(g_service->engine.get(), QUrl(QString("qrc:/qml/popups/") + file + ".qml"));
  QObject* popup = component.create();
  EXPECT_NE(popup, nullptr) << component.errorString().toStdString();
  return popup;
}

// The chat's popups over the demo data: the emoji pages, the @-picker in a
// group, forwarding two selected messages to a friend and a group, a
// translation, and one member's history paged back.
TEST(ChatPage, ThePopupsOfTheChat) {
  // The emoji picker, page by page.
  Open(Other(), false);
  Click(Part("sendEmoji"));
  QObject* emoji = Page()->property("popup").value<QObject*>();
  ASSERT_NE(emoji, nullptr);
  for (int tab = 0; tab < 5; ++tab) {
    emoji->setProperty("currentTab", tab);
    QTest::qWait(400);
    SavePopup(emoji, QString("emoji_page_%1").arg(tab));
  }
  QMetaObject::invokeMethod(emoji, "close");

  // Two messages chosen and forwarded one by one to a friend and a group:
  // both arrive, in order.
  g_service->other->Call("send " + kAccounts[0].account + " 0 Forward me first");
  ASSERT_TRUE(RunEventsUntil([] { return Row(0) && Row(0)->content() == "Forward me first"; }));
  g_service->other->Call("send " + kAccounts[0].account + " 0 Forward me second");
  ASSERT_TRUE(RunEventsUntil([] { return Row(0)->content() == "Forward me second"; }));
  EXPECT_EQ(Model()->select(0, 1), 2);
  Page()->setProperty("isMultiSelecting", true);
  // The friends and groups as the contacts page loads them.
  ImContactsManager::instance()->initData();
  ImGroupManager::instance()->initData();
  std::unique_ptr<QObject> forward(CreatePopup("HForwardPopupWindow"));
  ASSERT_NE(forward, nullptr);
  QMetaObject::invokeMethod(forward.get(), "open", Q_ARG(QVariant, 0), Q_ARG(QVariant, true));
  QQuickWindow* forwardWindow = qobject_cast<QQuickWindow*>(forward.get());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(forwardWindow));
  ASSERT_TRUE(RunEventsUntil([&] {
    QQuickItem* list = FindItem(FindItem(forwardWindow->contentItem(), "forwardContactsPage"), "forwardList");
    return list && list->property("count").toInt() > 0;
  }));
  QQuickItem* friendRow = nullptr;
  // The friend searched by name, as a person finds one among many.
  FindItem(FindItem(forwardWindow->contentItem(), "forwardContactsPage"), "forwardSearchBar")
      ->setProperty("text", ImContactsManager::instance()->getName(Other()));
  ASSERT_TRUE(RunEventsUntil([&] { return (friendRow = FindItem(forwardWindow->contentItem(), "forwardRow_" + Other())); }));
  Click(friendRow);
  // The friend is chosen, and nothing of the groups' page sliding away.
  EXPECT_EQ(ImContactsManager::instance()->selectedAccounts(), QStringList{Other()});
  EXPECT_TRUE(ImGroupManager::instance()->selectedAccounts().isEmpty());
  forward->setProperty("currentTabIndex", 1);
  QString groupName;
  for (int i = 0; i < ImGroupManager::instance()->rowCount(); ++i)
    if (ImGroupManager::instance()->get(i)->property("groupid").toString() == TPeerDemo::kDemoGroup)
      groupName = ImGroupManager::instance()->get(i)->property("groupname").toString();
  ASSERT_FALSE(groupName.isEmpty());
  FindItem(FindItem(forwardWindow->contentItem(), "forwardGroupsPage"), "forwardSearchBar")->setProperty("text", groupName);
  QQuickItem* groupRow = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    groupRow = FindItem(forwardWindow->contentItem(), QString("forwardRow_") + TPeerDemo::kDemoGroup);
    return groupRow && groupRow->mapToScene(QPointF(0, 0)).x() >= 0 && groupRow->mapToScene(QPointF(0, 0)).x() < 20;
  }));
  Click(groupRow);
  EXPECT_EQ(forward->property("selectedCount").toInt(), 2);
  EXPECT_EQ(ImGroupManager::instance()->selectedAccounts(), QStringList{TPeerDemo::kDemoGroup});
  SavePopup(forward.get(), "forward");
  const size_t mark = g_service->other->Events().size();
  Click(FindItem(forwardWindow->contentItem(), "forwardOkButton"));
  ASSERT_TRUE(RunEventsUntil([] { return !Page()->property("isMultiSelecting").toBool(); }));
  // The second account hears each text twice after the forward, once to
  // itself and once in the group, the first text before the second each time.
  const auto forwarded = [mark](const std::vector<TEvent>& events, const std::string& needle) {
    std::vector<size_t> at;
    for (size_t i = mark; i < events.size(); ++i)
      if (events[i].method == kMessage && events[i].text.find(needle) != std::string::npos) at.push_back(i);
    return at;
  };
  ASSERT_TRUE(g_service->other->WaitFor([&](const std::vector<TEvent>& events) {
    return forwarded(events, "Forward me first").size() >= 2 && forwarded(events, "Forward me second").size() >= 2;
  }));
  const std::vector<TEvent> events = g_service->other->Events();
  const std::vector<size_t> first = forwarded(events, "Forward me first");
  const std::vector<size_t> second = forwarded(events, "Forward me second");
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_LT(first[0], second[0]);
  EXPECT_LT(first[1], second[1]);
  // Only the chosen group had the texts: no other conversation shows them.
  for (int i = 0; i < ImSessionListManager::instance()->rowCount(); ++i) {
    auto* row = qobject_cast<ImMsgEntity*>(ImSessionListManager::instance()->get(i));
    if (row && row->content().startsWith("Forward me")) {
      const QString account = row->property("account").toString();
      EXPECT_TRUE(account == Other() || account == TPeerDemo::kDemoGroup) << account.toStdString();
    }
  }

  // The friend's copies land in the open conversation as the user's own
  // messages; the translation below waits for them to settle.
  ASSERT_TRUE(RunEventsUntil([] {
    return Row(0) && Row(0)->content() == "Forward me second" && Row(0)->sendflag() == 1 &&
           Row(0)->sendstate() == HGlobal::SendSuccessed;
  }));
  // A translation of the newest message into French, as the service gives it.
  QMetaObject::invokeMethod(Page(), "showTranslationSwitchMenu", Q_ARG(QVariant, 400), Q_ARG(QVariant, 300),
                            Q_ARG(QVariant, Row(0)->content()), Q_ARG(QVariant, Row(0)->id()));
  QObject* translation = Page()->property("translationSwitchMenu").value<QObject*>();
  ASSERT_NE(translation, nullptr);
  SavePopup(translation, "translation");
  QQuickWindow* translationWindow = qobject_cast<QQuickWindow*>(translation);
  Click(FindItem(translationWindow->contentItem(), "translationCell_fra"));
  ImMsgEntity* translated = Row(0);
  ASSERT_TRUE(RunEventsUntil([translated] { return translated->translation() == "[fra] " + translated->content(); },
                             std::chrono::seconds(20)));

  // The @-picker in a group, after "@".
  Open(TPeerDemo::kDemoGroup, true);
  Type("@");
  ASSERT_TRUE(RunEventsUntil([] { return Part("atSomebodyPopup")->isVisible() &&
                                         Part("atSomebodyPopup")->property("count").toInt() > 0; }));
  SaveScreenshot("at_picker");
  QTest::keyClick(Window(), Qt::Key_Escape);
  QMetaObject::invokeMethod(Part("atSomebodyPopup"), "close");
  QMetaObject::invokeMethod(Part("textArea"), "clear");
}

// One member's history in the history demo group: the window pages back
// through the service until the member's oldest note.
TEST(ChatPage, SomeonesHistoryPagesBack) {
  Open("150@group.vorda.test", true);
  SaveScreenshot("group_title");
  emit HGlobal::instance()->showSomeoneHistoriesPopupWindow("20103@vorda.test");
  QObject* histories = FindItem(Window()->contentItem(), "chatPage")->findChild<QObject*>("someoneHistoriesPopupWindow");
  ASSERT_NE(histories, nullptr);
  QQuickWindow* window = qobject_cast<QQuickWindow*>(histories);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QQuickItem* list = FindItem(window->contentItem(), "historyList");
  ImBaseListModel* model = qobject_cast<ImBaseListModel*>(list->property("model").value<QObject*>());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(RunEventsUntil([model] { return model->rowCount() > 0; }));
  SavePopup(histories, "histories");
  const auto hasOldest = [model] {
    for (int i = model->rowCount() - 1; i >= 0; --i)
      if (model->get(i) && model->get(i)->property("content").toString() == "Member note 1") return true;
    return false;
  };
  QQuickItem* loading = FindItem(window->contentItem(), "historiesLoading");
  ASSERT_NE(loading, nullptr);
  for (int turn = 0; turn < 20 && !hasOldest(); ++turn) {
    const int shown = model->rowCount();
    // At the oldest row shown, as a person scrolls there, then one more
    // turn of the wheel: the page asks for more only from the very top.
    RunEventsUntil([list] {
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      return list->property("atYBeginning").toBool();
    }, std::chrono::seconds(5));
    WheelUp(list);
    // The loading mark shows when the page asks; a turn the page ignored
    // (the view was still placing itself) is simply turned again.
    const auto grown = [model, shown] { return model->rowCount() != shown; };
    if (RunEventsUntil([&] { return loading->isVisible() || grown(); }, std::chrono::seconds(3)))
      RunEventsUntil(grown, std::chrono::seconds(10));
  }
  EXPECT_TRUE(hasOldest());
  EXPECT_GE(model->rowCount(), 90);
  QMetaObject::invokeMethod(histories, "close");
}

}  // namespace

int main(int argc, char** argv) {
  TPeerDemoOptions options;
  options.chatHistory = true;
  return RunChatProgramTests(argc, argv, &g_service, options, "chat_page_test");
}
