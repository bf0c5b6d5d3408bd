// The sweep of the real program's controls: VordaChat of the test build type
// signed in as the first demo account against vorda-peer (the journey's
// machinery, support/program_driver.h), the second demo account's library
// host sending it a text, a picture and a file, one to one and in the demo
// group, and during the cases a shared card, a text it takes back, and the
// demo service's voice, video and location as its phone would. Each step reaches a control as a person would and checks what the
// person then sees; what goes to the desktop (a picture for its viewer, a
// folder for the file manager) is checked as the URL the program hands over.
// The cases share one signed-in program (each also runs alone); any QML
// warning or script error the program prints fails the case it came in.
// The pictures go to build/screenshots/sweep/.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "../host/demo_harness.h"
#include "demo_service.h"
#include "support/build_file.h"
#include "support/program_driver.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

using demo_harness::TDemoChild;
using namespace program_driver;

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();
const QString kSecond = QString::fromStdString(kAccounts[1].account);
const QString kGroup = QString::fromUtf8(TPeerDemo::kDemoGroup);
const QString kReceivedText = "Sweep: a text from Demo Two";
const QString kGroupText = "Sweep: a group text from Demo Two";
const QString kList = "@mainPage/sessionListView";
// The rows of the open chat of a message kind, and the picture and file
// Demo Two sends by name (the demo's media bring another of each).
QString OfType(int msgtype) { return kList + "/HSessionDelegate[modelData.msgtype=" + QString::number(msgtype) + "]"; }
const QString kSky = kList + "/HSessionDelegate[modelData.fileName=sky.png]";
const QString kMinutes = kList + "/HSessionDelegate[modelData.fileName=minutes.txt]";
// A card of Demo Three that Demo Two shares.
const QString kCard = QString("{\"type\":1,\"account\":\"%1\",\"name\":\"Demo Three\",\"vordaChatId\":\"%2\"}")
                          .arg(QString::fromStdString(kAccounts[2].account), QString::fromStdString(kAccounts[2].userId));
// The message menu's entries stand in the window's overlay; multi-select
// is on for every message kind the demo sends.
const QString kMenuOpen = "menuMultiSelect";

// The signed-in program and the second account's host, shared by the cases.
struct World {
  TempDir dir;
  std::unique_ptr<DemoService> service;
  std::unique_ptr<TDemoChild> second;
  std::unique_ptr<Program> program;
  std::unique_ptr<Person> me;
};
World* g_world = nullptr;

// Demo Two's host sends (its "send" or "file" command); whether the
// service took it.
bool Sent(const std::string& command) {
  TDemoChild& two = *g_world->second;
  const int row = two.CallInt(command);
  return two.AnswerOf(command.rfind("file", 0) == 0 ? demo_harness::kSendFile : demo_harness::kSend, row).status == 0;
}

// The rows of the open chat of a kind, by their row component.
QString Rows(const QString& component) { return kList + "/" + component; }

class Sweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_world = new World;
    World& w = *g_world;
    ChooseEnglish();
    const QString folder = QString::fromStdString(w.dir.path());
    w.service = std::make_unique<DemoService>(folder, BuildFile(VORDA_PEER_PROGRAM));
    // Demo Two sends Demo One a file, a picture and a text, and writes in
    // the demo group, before Demo One signs in.
    w.second = std::make_unique<TDemoChild>(w.service->httpPort(), w.dir.File("second.db"), kAccounts[1].phone);
    ASSERT_TRUE(w.second->SignedIn());
    QImage sky(240, 160, QImage::Format_RGB32);
    sky.fill(QColor("#5AA0E0"));
    ASSERT_TRUE(sky.save(w.dir.File("sky.png").c_str()));
    QFile notes(w.dir.File("minutes.txt").c_str());
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(3000, 'm'));
    notes.close();
    const std::string one = kAccounts[0].account;
    for (const std::string& command :
         {"file " + one + " 3 " + w.dir.File("minutes.txt"), "file " + one + " 2 " + w.dir.File("sky.png"),
          "send " + one + " 0 " + kReceivedText.toStdString(),
          "send " + kGroup.toStdString() + " 0 " + kGroupText.toStdString()})
      EXPECT_TRUE(Sent(command)) << command;
    w.program = std::make_unique<Program>(BuildFile(VORDA_JOURNEY_PROGRAM), BuildFile(VORDA_TEST_AGENT_LIBRARY),
                                          *w.service, qEnvironmentVariable("XDG_RUNTIME_DIR") + "/sweep-agent");
    ASSERT_TRUE(w.program->Connect()) << "no agent in the program of the test build type";
    w.me = std::make_unique<Person>(*w.program, QString(VORDA_SCREENSHOT_DIR) + "/sweep");
    SignIn(*w.me, false);
  }
  static void TearDownTestSuite() {
    delete g_world;
    g_world = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_world->me) << "the program did not start";
    ASSERT_TRUE(me().Visible("@mainPage/leftBar")) << "signed in";
  }
  // No closed window is left twice (one opened per click and never
  // destroyed); the lines the program printed during the case that are page
  // faults.
  void TearDown() override {
    if (g_world->me && g_world->program->process().state() == QProcess::Running) me().ExpectNoWindowTwice();
    g_world->program->EndCase();
  }

  Person& me() { return *g_world->me; }

  // Right-clicks path and waits for the message menu.
  void OpenMenu(const QString& path) {
    ASSERT_TRUE(me().WaitVisible(path)) << path.toStdString();
    // Rows move while pictures load and the list keeps its end in view: a
    // row that moved out of view between the scroll and the click is
    // brought into view again. The click that lands opens the menu.
    bool clicked = false;
    for (int attempt = 0; attempt < 5 && !clicked; ++attempt)
      clicked = me().ScrollTo(path, kList) && me().TryClick(path, {{"button", "right"}});
    ASSERT_TRUE(clicked) << path.toStdString() << " stays out of view: " << me().ScrollSeen().toStdString();
    ASSERT_TRUE(me().WaitVisible(kMenuOpen)) << "the message menu opens on " << path.toStdString();
  }
  // The message menu's entries shown, by name.
  QStringList MenuEntries() {
    QStringList shown;
    for (const char* name : {"menuDownload", "menuCopy", "menuForward", "menuRecall", "menuFixedOnTop",
                             "menuCanceledOnTop", "menuPause", "menuPlay", "menuStop", "menuSave", "menuTranslate",
                             "menuChatHistories", "menuMultiSelect", "menuDelete"})
      // The conversation row's menu has a "menuDelete" too, hidden.
      if (me().Visible(QString(name) + "[visible=true]")) shown << name;
    return shown;
  }
  void CloseMenu() {
    me().Key("Escape");
    ASSERT_TRUE(me().WaitGone(kMenuOpen));
  }
  // Opens the chat with Demo Two.
  void OpenSecond() { OpenBySearch(me(), "Demo Two", kSecond); }
  // Sends a text from the input of the open chat; its row once sent.
  QString SendText(const QString& text) {
    me().ClickAndType("@mainPage/textArea", text);
    me().Click("@mainPage/sendButton");
    const QString row = RowOf(text);
    EXPECT_TRUE(Until([&] { return me().Prop(row, "modelData.sendstate").toInt() == 1; }, 60)) << "sent";
    return row;
  }
  // The conversation row's menu of account, opened by one right-click.
  void OpenRowMenu(const QString& account) {
    const QString row = "@mainPage/sessionList/sessionRow_" + account;
    ASSERT_TRUE(me().ClickOnce(row, [&] { return me().Visible("menuNotifications"); }, {{"button", "right"}}))
        << "the row's menu opens on " << account.toStdString() << "; " << me().Windows();
  }
  // Chooses a menu's entry by one click, once the menu takes clicks: the
  // menu closes.
  void Choose(const QString& entry) {
    ASSERT_TRUE(me().ClickOnce(entry, [&] { return !me().Visible(entry); }))
        << entry.toStdString() << " taken; " << me().Windows();
  }
  // Demo Two's phone sends one of the demo's media (kind "voice", "video",
  // "location") to account, with a sign-in of its own; its row of msgtype
  // in the open chat of it, once there.
  QString Arrives(const QString& kind, int msgtype, const QString& to) {
    const QString row = OfType(msgtype);
    const std::string token = TPeerDemo::SignInOverHttp(g_world->service->httpPort(), 1);
    EXPECT_TRUE(g_world->service->Get("/demo/media?from=" + kSecond + "&to=" + to + "&kind=" + kind, token))
        << kind.toStdString();
    EXPECT_TRUE(me().WaitVisible(row, 60)) << kind.toStdString() << " comes";
    return row;
  }
  // Closes a window of the program by its close button.
  void CloseWindow(const QString& window, const QString& button = "closeButton") {
    me().Click("@" + window + "/" + button);
    ASSERT_TRUE(Until([&] { return !me().WindowNames().contains(window); })) << me().Windows();
  }
};

// Each kind of message the demo sends offers its entries: received text,
// picture and file one to one, a received text in a group, an own text.
TEST_F(Sweep, TheMessageMenuOffersTheEntriesOfEachKind) {
  OpenSecond();
  const QString own = SendText("Sweep: my own text");
  struct Case {
    const char* what;
    QString path;
    QStringList entries;
  };
  const QList<Case> cases = {
      {"a received text", RowOf(kReceivedText) + "/messageText",
       {"menuCopy", "menuForward", "menuTranslate", "menuMultiSelect", "menuDelete"}},
      {"a received picture", kSky + "/picture",
       {"menuCopy", "menuForward", "menuSave", "menuMultiSelect", "menuDelete"}},
      {"a received file not downloaded", kMinutes + "/fileName",
       {"menuDownload", "menuCopy", "menuForward", "menuMultiSelect", "menuDelete"}},
      {"an own text", own + "/messageText",
       {"menuCopy", "menuForward", "menuRecall", "menuTranslate", "menuMultiSelect", "menuDelete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenMenu(c.path);
    EXPECT_EQ(MenuEntries(), c.entries);
    CloseMenu();
  }
  OpenBySearch(me(), "Demo group", kGroup);
  OpenMenu(RowOf(kGroupText) + "/messageText");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuCopy", "menuForward", "menuTranslate", "menuChatHistories",
                                        "menuMultiSelect", "menuDelete"}))
      << "a group's received text also offers the sender's history";
  ASSERT_TRUE(me().ClickOnce("menuChatHistories", "historyList")) << "the sender's history opens";
  me().Key("Escape");
}

// The entries' effects: copy puts the text on the clipboard, forward opens
// the forward window, recall leaves the recall notice, delete takes the row
// away, download brings the file, whose link opens it and whose options
// open its folder.
TEST_F(Sweep, TheMessageMenuEntriesDoWhatTheySay) {
  OpenSecond();
  OpenMenu(RowOf(kReceivedText) + "/messageText");
  Choose("menuCopy");
  EXPECT_TRUE(Until([] { return QGuiApplication::clipboard()->text() == kReceivedText; }))
      << "copied: " << QGuiApplication::clipboard()->text().toStdString();

  OpenMenu(kSky + "/picture");
  ASSERT_TRUE(me().ClickOnce("menuForward", "@forwardPopupWindow/forwardPicker")) << "the forward window opens";
  CloseWindow("forwardPopupWindow");

  const QString recalled = SendText("Sweep: a text to recall");
  OpenMenu(recalled + "/messageText");
  Choose("menuRecall");
  ASSERT_TRUE(me().WaitVisible(Rows("HRevokeNotifyMsgCom"))) << "the recall notice shows";
  EXPECT_TRUE(me().WaitGone(recalled + "/messageText")) << "the text is gone";

  const QString deleted = SendText("Sweep: a text to delete");
  OpenMenu(deleted + "/messageText");
  Choose("menuDelete[visible=true]");
  EXPECT_TRUE(me().WaitGone(deleted)) << "the deleted text is gone";

  const QString file = kMinutes;
  OpenMenu(file + "/fileName");
  Choose("menuDownload");
  ASSERT_TRUE(me().WaitVisible(file + "/fileOpenLink", 60)) << "the file comes and can be opened";
  const QString local = me().Prop(kMinutes, "modelData.localpath").toString();
  ASSERT_TRUE(QFile::exists(local)) << local.toStdString();
  const int before = me().Opened().size();
  me().Click(file + "/fileOpenLink", {{"link", local}});
  ASSERT_TRUE(Until([&] { return me().Opened().size() == before + 1; })) << "the link opens the file";
  EXPECT_EQ(QUrl(me().Opened().last()).toLocalFile(), local);
  ASSERT_TRUE(me().ClickOnce(file + "/fileOpenOptions", "menuOpenFolder"));
  Choose("menuOpenFolder");
  const QString folder = QFileInfo(local).absolutePath();
  EXPECT_TRUE(Until([&] {
    return me().Opened().size() == before + 2 && QUrl(me().Opened().last()).toLocalFile() == folder;
  })) << "its folder is shown: " << me().Opened().join(" ").toStdString();
}

// The menu of a received text offers translate; the demo service's
// translation shows under the text.
TEST_F(Sweep, TranslateShowsTheTranslationUnderTheText) {
  OpenSecond();
  const QString row = RowOf(kReceivedText);
  OpenMenu(row + "/messageText");
  ASSERT_TRUE(me().ClickOnce("menuTranslate", row + "/translationText")) << "the translation shows";
  EXPECT_FALSE(me().Prop(row + "/translationText", "text").toString().isEmpty());
  EXPECT_NE(PlainText(me().Prop(row + "/translationText", "text").toString()), kReceivedText)
      << "a translation, not the text again";
  me().Picture(2, "translation", row);
}

// Multi-select from a text's menu: check boxes on the rows, that row
// checked, the bar in place of the input; another row's click checks it
// too; the bar's close leaves it.
TEST_F(Sweep, MultiSelectShowsCheckBoxesAndTheBar) {
  OpenSecond();
  const QString row = RowOf(kReceivedText);
  OpenMenu(row + "/messageText");
  ASSERT_TRUE(me().ClickOnce("menuMultiSelect", "@mainPage/forwardOption")) << "the multi-select bar shows";
  ASSERT_TRUE(me().WaitVisible(row + "/multiSelectCheck"));
  EXPECT_TRUE(me().Prop(row + "/multiSelectCheck", "checked").toBool()) << "the message chosen is checked";
  const QString picture = kSky;
  ASSERT_TRUE(me().WaitVisible(picture + "/multiSelectCheck")) << "every selectable row has its box";
  EXPECT_FALSE(me().Prop(picture + "/multiSelectCheck", "checked").toBool());
  me().Click(picture + "/multiSelectArea");
  EXPECT_TRUE(Until([&] { return me().Prop(picture + "/multiSelectCheck", "checked").toBool(); }))
      << "a click on a row checks it";
  me().Picture(1, "multi_select", "@mainPage/forwardOption");
  me().Click("@mainPage/closeOption");
  ASSERT_TRUE(me().WaitGone("@mainPage/forwardOption")) << "the bar goes";
  EXPECT_TRUE(me().WaitVisible("@mainPage/textArea")) << "the input is back";
  EXPECT_FALSE(me().Visible(row + "/multiSelectCheck"));
}

// The screenshot button opens the capture window over the screen; Escape
// closes it and the main window stays.
TEST_F(Sweep, TheScreenshotButtonOpensTheCapture) {
  OpenSecond();
  me().Click("@mainPage/screenshotButton");
  ASSERT_TRUE(Until([&] { return me().WindowNames().contains("screenshotTool"); })) << me().Windows();
  ASSERT_TRUE(me().WaitVisible("@screenshotTool/screenImage"));
  me().Picture(3, "screenshot_tool", "@screenshotTool/screenImage");
  me().Click("@screenshotTool/screenImage");
  me().Key("Escape");
  ASSERT_TRUE(Until([&] { return !me().WindowNames().contains("screenshotTool"); })) << me().Windows();
  EXPECT_TRUE(me().Visible("@mainPage/leftBar")) << "the main window shows again";
}

// A click and a double click on a received picture hand it to the
// desktop's picture viewer, once per gesture: the clicks are a person's as
// the X server delivers them, each taken by the program before the click
// returns.
TEST_F(Sweep, AReceivedPictureOpensInTheViewer) {
  OpenSecond();
  const QString picture = kSky + "/picture";
  ASSERT_TRUE(me().WaitVisible(picture));
  ASSERT_TRUE(Until([&] { return me().Prop(picture, "status").toInt() == 1; })) << "the picture is downloaded";
  const QString local = me().Prop(kSky, "modelData.localpath").toString();
  const int before = me().Opened().size();
  me().Click(picture);
  ASSERT_EQ(me().Opened().size(), before + 1) << "a click opens the viewer";
  EXPECT_EQ(QUrl(me().Opened().last()).toLocalFile(), local);
  me().Click(picture, {{"double", true}});
  EXPECT_EQ(me().Opened().size(), before + 2) << "so does a double click, once: " << me().Opened().join(" ").toStdString();
  me().Picture(4, "picture_viewer", picture);
}

// A conversation opened places itself at its newest row; a person who
// scrolls back before that (the wheel and keys through the X server) keeps
// the place they scrolled to. The wheel
// must turn after the opening has begun and before the placement: a try
// that missed that moment proves nothing and is made again.
TEST_F(Sweep, AConversationScrolledBackWhileOpeningStaysThere) {
  const QString history = "150@group.vorda.test";
  const QString page = "@mainPage/sessionListPage";
  for (int tries = 0; tries < 5; ++tries) {
    OpenSecond();
    ASSERT_TRUE(Until([&] { return !me().Prop(page, "isCurrentAccountLoading").toBool(); })) << "Demo Two's is placed";
    Search(me(), "History demo");
    ASSERT_TRUE(Until([&] { return me().Prop("@mainPage/searchResultView", "currentAccount").toString() == history; }));
    me().Key("Return");
    // Opening: the page has taken the conversation (its last one is the
    // one shown) and not placed it yet.
    if (!Until([&] {
          const QJsonObject props =
              me().Item(page, {"currentAccount", "lastAccount", "isCurrentAccountLoading"})["props"].toObject();
          return props["currentAccount"].toString() == history && props["lastAccount"].toString() == history &&
                 props["isCurrentAccountLoading"].toBool();
        }, 3) ||
        !me().Visible(kList))
      continue;
    // Whether the list shows its newest row, frame by frame from before the
    // wheel turns until the conversation is placed.
    me().Record(kList, {"atYEnd"});
    me().Wheel(kList, 5);
    const bool beforePlacing = me().Prop(page, "isCurrentAccountLoading").toBool();
    ASSERT_TRUE(Until([&] {
      const QJsonObject list = me().Item(kList, {"moving"})["props"].toObject();
      return !me().Prop(page, "isCurrentAccountLoading").toBool() && !list["moving"].toBool();
    })) << "the conversation has opened";
    const QJsonArray states = me().Recorded(kList);
    bool away = false;
    bool back = false;
    for (const QJsonValue& state : states) {
      const bool atEnd = state["props"]["atYEnd"].toBool();
      away = away || !atEnd;
      back = back || (away && atEnd);
    }
    // A wheel that came after the placement, or before the rows could
    // scroll, proves nothing.
    if (!beforePlacing || !away) continue;
    EXPECT_FALSE(back) << "once scrolled back, the list stays there: "
                       << QJsonDocument(states).toJson(QJsonDocument::Compact).toStdString();
    return;
  }
  FAIL() << "the wheel never turned while the conversation opened";
}

// The demo's other kinds as they come from Demo Two, each then the newest
// row: its menu's entries, and what a click on it does. The voice plays in
// the program; the video's clip is fetched and goes to the desktop's
// player, again on a double click; the location's map page goes to the
// browser; the shared card opens the person's card. In the group the same
// kinds also offer the sender's history.
TEST_F(Sweep, TheOtherKindsOfferTheirEntriesAndOpen) {
  OpenSecond();
  const QString one = QString::fromStdString(kAccounts[0].account);
  const QString voice = Arrives("voice", 4, one);
  ASSERT_TRUE(Until([&] { return me().Prop(voice, "modelData.downloadState").toInt() == 1; }, 60)) << "it comes down";
  OpenMenu(voice + "/audioBubble");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuPlay", "menuMultiSelect", "menuDelete"}));
  CloseMenu();
  const QString audio = voice + "/HMessageAudio";
  me().Record(audio, {"playing"});
  me().Click(voice + "/audioBubble");
  // Played to its end (two seconds): the bubble showed it playing.
  EXPECT_TRUE(Until([&] { return me().Prop(audio, "player.position").toInt() > 0; }, 60))
      << me().Prop(audio, "player.errorString").toString().toStdString();
  EXPECT_TRUE(Until([&] { return !me().Prop(audio, "playing").toBool(); }, 60)) << "it stops at its end";
  const QJsonArray states = me().Recorded(audio);
  EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                          [](const QJsonValue& state) { return state["props"].toObject()["playing"].toBool(); }))
      << "the voice played";

  const QString video = Arrives("video", 5, one);
  OpenMenu(video + "/picture");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuDownload", "menuForward", "menuMultiSelect", "menuDelete"}))
      << "its clip not fetched yet";
  CloseMenu();
  const int before = me().Opened().size();
  me().Click(video + "/picture");
  ASSERT_TRUE(Until([&] { return me().Opened().size() == before + 1; }, 60)) << "the clip comes and opens";
  const QString clip = me().Prop(video, "modelData.orilocalpath").toString();
  EXPECT_EQ(QUrl(me().Opened().last()).toLocalFile(), clip);
  EXPECT_GT(QFileInfo(clip).size(), 0) << clip.toStdString();
  me().Click(video + "/picture", {{"double", true}});
  EXPECT_TRUE(Until([&] { return me().Opened().size() > before + 1; })) << "a double click opens it again";
  EXPECT_EQ(QUrl(me().Opened().last()).toLocalFile(), clip);
  OpenMenu(video + "/picture");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuForward", "menuPlay", "menuSave", "menuMultiSelect", "menuDelete"}))
      << "its clip fetched";
  CloseMenu();

  const QString location = Arrives("location", 17, one);
  ASSERT_TRUE(Until([&] { return me().Prop(location, "modelData.downloadState").toInt() == 1; }, 60));
  OpenMenu(location + "/picture");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuForward", "menuSave", "menuMultiSelect", "menuDelete"}));
  CloseMenu();
  const int opened = me().Opened().size();
  me().Click(location + "/picture");
  ASSERT_TRUE(Until([&] { return me().Opened().size() == opened + 1; })) << "the map page opens";
  EXPECT_TRUE(me().Opened().last().startsWith("https://")) << me().Opened().last().toStdString();
  EXPECT_TRUE(me().Opened().last().contains("116.39,39.91")) << me().Opened().last().toStdString();
  const QString map = me().Opened().last();
  me().Click(location + "/picture", {{"double", true}});
  EXPECT_TRUE(Until([&] { return me().Opened().size() > opened + 1; })) << "a double click opens it again";
  EXPECT_EQ(me().Opened().last(), map);

  EXPECT_TRUE(Sent("send " + kAccounts[0].account + " 11 " + kCard.toStdString()));
  const QString card = OfType(11) + "/HMessageShareVordaCard";
  ASSERT_TRUE(me().WaitVisible(card, 60)) << "the card comes";
  me().Picture(7, "shared_card", card);
  OpenMenu(card);
  EXPECT_EQ(MenuEntries(), (QStringList{"menuMultiSelect", "menuDelete"}));
  CloseMenu();
  EXPECT_EQ(me().Prop(card + "/cardTitle", "text").toString(), "Demo Three");
  me().Click(card);
  ASSERT_TRUE(Until([&] { return me().WindowNames().contains("contactCard"); })) << me().Windows();
  EXPECT_TRUE(Until([&] { return me().Prop("@contactCard/cardName", "text").toString() == "Demo Three"; }))
      << "the card of Demo Three: " << me().Prop("@contactCard/cardName", "text").toString().toStdString();
  me().Picture(5, "card", "@contactCard/cardName");

  OpenBySearch(me(), "Demo group", kGroup);
  const QString groupVoice = Arrives("voice", 4, kGroup);
  ASSERT_TRUE(Until([&] { return me().Prop(groupVoice, "modelData.downloadState").toInt() == 1; }, 60));
  OpenMenu(groupVoice + "/audioBubble");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuPlay", "menuChatHistories", "menuMultiSelect", "menuDelete"}));
  CloseMenu();
  const QString groupLocation = Arrives("location", 17, kGroup);
  OpenMenu(groupLocation + "/picture");
  EXPECT_TRUE(MenuEntries().contains("menuChatHistories")) << MenuEntries().join(" ").toStdString();
  CloseMenu();
}

// Recalled messages: Demo Two takes a text back, which leaves its notice
// and no menu; an own recalled text offers its re-edit, which puts it back
// into the input and gives the input the keyboard, the cursor after the
// text: a person's next keys and Enter (through the X server, to whatever
// holds its focus) go on the text and send it.
TEST_F(Sweep, RecalledMessagesShowTheirNotice) {
  OpenSecond();
  const QString taken = "Sweep: a text Demo Two takes back";
  TDemoChild& two = *g_world->second;
  const int row = two.CallInt("send " + kAccounts[0].account + " 0 " + taken.toStdString());
  ASSERT_EQ(two.AnswerOf(demo_harness::kSend, row).status, 0);
  ASSERT_TRUE(me().WaitVisible(RowOf(taken) + "/messageText", 60)) << "the text comes";
  two.Call("revoke " + std::to_string(row));
  const QString notice = RowOf(taken) + "/HRevokeNotifyMsgCom";
  ASSERT_TRUE(me().WaitVisible(notice, 60)) << "its notice replaces it";
  EXPECT_FALSE(me().Prop(notice + "/revokeText", "text").toString().contains("<a")) << "no re-edit for another's";
  me().Click(notice + "/revokeText", {{"button", "right"}});
  EXPECT_FALSE(me().WaitVisible(kMenuOpen, 1)) << "a recalled message has no menu";

  const QString mine = "Sweep: a text to take back and edit";
  const QString own = SendText(mine);
  OpenMenu(own + "/messageText");
  Choose("menuRecall");
  ASSERT_TRUE(me().WaitVisible(own + "/HRevokeNotifyMsgCom/revokeText"));
  // The recall entry hides as the message is recalled, before the menu has
  // closed: a press while the menu still shows would only close it.
  ASSERT_TRUE(me().WaitGone(kMenuOpen)) << "the menu closes";
  me().Click(own + "/HRevokeNotifyMsgCom/revokeText", {{"link", "vordachat:recallreedit"}});
  ASSERT_TRUE(Until([&] { return PlainText(me().Prop("@mainPage/textArea", "text").toString()) == mine; }))
      << "the text is back in the input: " << me().Prop("@mainPage/textArea", "text").toString().toStdString()
      << "; the notice: " << me().Prop(own + "/HRevokeNotifyMsgCom/revokeText", "text").toString().toStdString();
  const QJsonObject input = me().Item("@mainPage/textArea", {"cursorPosition", "length"})["props"].toObject();
  EXPECT_TRUE(me().HasKeyboard("@mainPage/textArea")) << "the input has the keyboard; " << me().Windows();
  EXPECT_EQ(input["cursorPosition"].toInt(), input["length"].toInt()) << "the cursor stands after the text";
  const QString edited = mine + " again";
  me().Type(" again");
  EXPECT_TRUE(Until([&] { return PlainText(me().Prop("@mainPage/textArea", "text").toString()) == edited; }))
      << "the keys go on the text: " << me().Prop("@mainPage/textArea", "text").toString().toStdString();
  me().Key("Return");
  EXPECT_TRUE(Until([&] { return me().Prop(RowOf(edited), "modelData.sendstate").toInt() == 1; }, 60))
      << "Enter sends it";
}

// A text Demo Two refuses shows failed with its retry mark and the menu of
// an own text; once Demo Two takes texts again, the mark sends it.
TEST_F(Sweep, AFailedTextIsSentAgainByItsMark) {
  OpenSecond();
  auto block = [](bool blocked) {
    TDemoChild& two = *g_world->second;
    const std::string body = std::string("{\"") + (blocked ? "adduser" : "deluser") + "\":\"" +
                             kAccounts[0].account + "\",\"transid\":\"$transid\"}";
    const int dialog = two.CallInt("post /userinfo/user/setblack.do USERSERVER " + body);
    return two.AnswerOf(demo_harness::kPost, dialog).status == 0;
  };
  ASSERT_TRUE(block(true));
  const QString text = "Sweep: a text Demo Two refuses";
  me().ClickAndType("@mainPage/textArea", text);
  me().Click("@mainPage/sendButton");
  const QString row = RowOf(text);
  const bool failed = Until([&] { return me().Prop(row, "modelData.sendstate").toInt() == 0; }, 60);
  EXPECT_TRUE(block(false));
  ASSERT_TRUE(failed) << "the send fails";
  ASSERT_TRUE(me().WaitVisible(row + "/HSendFailedButton")) << "its retry mark shows";
  me().Picture(6, "failed_text", row);
  OpenMenu(row + "/messageText");
  EXPECT_EQ(MenuEntries(), (QStringList{"menuCopy", "menuForward", "menuTranslate", "menuMultiSelect", "menuDelete"}))
      << "a text the service never took cannot be recalled";
  CloseMenu();
  me().Click(row + "/HSendFailedButton");
  EXPECT_TRUE(Until([&] { return me().Prop(row, "modelData.sendstate").toInt() == 1; }, 60)) << "sent again";
  EXPECT_TRUE(me().WaitGone(row + "/HSendFailedButton"));
}

// Save as on a received picture: the file dialog (the program's own where
// the desktop has none) takes a path typed into it, and the picture is
// written there.
TEST_F(Sweep, SaveAsWritesThePictureWhereTheDialogSays) {
  OpenSecond();
  // By now the picture is far above the newest rows: the list builds only
  // the rows near its view, and places itself at its newest row a moment
  // after opening, so the row is brought into view (again) until it reads
  // as downloaded.
  ASSERT_TRUE(Until([&] {
    return me().ScrollTo(kSky, kList) && me().Prop(kSky, "modelData.downloadState").toInt() == 1;
  }, 60)) << "the picture shows downloaded; " << me().ScrollSeen().toStdString() << ", state "
          << me().Prop(kSky, "modelData.downloadState").toInt();
  const QString local = me().Prop(kSky, "modelData.localpath").toString();
  OpenMenu(kSky + "/picture");
  Choose("menuSave");
  ASSERT_TRUE(Until([&] { return me().Dialogs().contains("Save as"); })) << "the save dialog opens";
  const QString target = QDir(QString::fromStdString(g_world->dir.path())).filePath("saved/sky copy.png");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
  QFile::remove(target);
  me().KeyIn("Save as", "A", "ctrl");
  me().TypeIn("Save as", target);
  me().KeyIn("Save as", "Return");
  ASSERT_TRUE(Until([&] { return !me().Dialogs().contains("Save as"); })) << "the dialog takes the path";
  ASSERT_TRUE(Until([&] { return QFile::exists(target); })) << target.toStdString();
  QFile saved(target), original(local);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), original.readAll()) << "the picture's bytes";
  EXPECT_TRUE(Until([&] { return me().Prop("@mainPage/warningRect", "text").toString() == "File saved"; }))
      << me().Prop("@mainPage/warningRect", "text").toString().toStdString();
}

// The input's tool bar: the emoji button opens the picker, whose emoji goes
// into the input; the title bar's button opens the person's drawer and
// closes it again.
TEST_F(Sweep, TheToolBarAndTheTitleBar) {
  OpenSecond();
  me().Click("@mainPage/sendEmoji");
  ASSERT_TRUE(Until([&] { return me().WindowNames().contains("emojiPopupWindow"); })) << me().Windows();
  me().Click("@emojiPopupWindow/emojiPage0/emojiCell");
  EXPECT_TRUE(Until([&] { return !me().WindowNames().contains("emojiPopupWindow"); }))
      << "picking an emoji closes the picker; " << me().Windows();
  EXPECT_TRUE(Until([&] { return me().Prop("@mainPage/textArea", "text").toString().contains("<img"); }))
      << "the emoji is in the input";
  me().Click("@mainPage/singleSettingsButton");
  const QString drawer = "@mainPage/singleChatDrawer";
  ASSERT_TRUE(Until([&] { return me().Prop(drawer, "isShowing").toBool(); })) << "the person's drawer opens";
  EXPECT_EQ(me().Prop(drawer + "/drawerName", "text").toString(), "Demo Two");
  me().Click("@mainPage/singleSettingsButton");
  EXPECT_TRUE(Until([&] { return me().Prop(drawer, "opacity").toDouble() == 0; })) << "the button closes it again";
  EXPECT_FALSE(me().Prop(drawer, "isShowing").toBool());
}

// The conversation row's menu: pin and unpin, mute and unmute, mark read,
// delete.
TEST_F(Sweep, TheConversationRowMenu) {
  const QString group = "@mainPage/sessionList/sessionRow_" + kGroup;
  OpenRowMenu(kGroup);
  const bool pinned = me().Visible(group + "/rowTop");
  EXPECT_EQ(me().Prop("menuTop", "text").toString(), pinned ? "Unpin chat" : "Pin chat");
  Choose("menuTop");
  EXPECT_TRUE(Until([&] { return me().Visible(group + "/rowTop") != pinned; })) << "pinned or unpinned";
  OpenRowMenu(kGroup);
  EXPECT_EQ(me().Prop("menuTop", "text").toString(), pinned ? "Pin chat" : "Unpin chat");
  Choose("menuTop");
  EXPECT_TRUE(Until([&] { return me().Visible(group + "/rowTop") == pinned; })) << "back as it was";

  OpenRowMenu(kGroup);
  const QString mute = me().Prop("menuNotifications", "text").toString();
  Choose("menuNotifications");
  EXPECT_TRUE(Until([&] {
    OpenRowMenu(kGroup);
    const QString now = me().Prop("menuNotifications", "text").toString();
    me().Key("Escape");
    me().WaitGone("menuNotifications");
    return now != mute;
  })) << "the entry now offers the other way: " << mute.toStdString();

  // Demo Two writes while another chat is open: its row counts it unread.
  OpenBySearch(me(), "Demo group", kGroup);
  const QString second = "@mainPage/sessionList/sessionRow_" + kSecond;
  EXPECT_TRUE(Sent("send " + kAccounts[0].account + " 0 Sweep: unread"));
  ASSERT_TRUE(me().WaitVisible(second + "/rowBadge", 60)) << "the text counts as unread";
  OpenRowMenu(kSecond);
  Choose("menuMarkedAsRead");
  EXPECT_TRUE(me().WaitGone(second + "/rowBadge")) << "marked read";

  OpenRowMenu(kSecond);
  Choose("menuDelete[visible=true]");
  EXPECT_TRUE(me().WaitGone(second)) << "the conversation is removed";
}

// The left bar's tabs, the "+" menu's entries and the avatar card's rows
// each open what they name.
TEST_F(Sweep, TheLeftBarThePlusMenuAndTheAvatarCard) {
  me().Click("@mainPage/contactsIcon");
  ASSERT_TRUE(me().WaitVisible("@mainPage/contactsSearchBar")) << "the contacts";
  me().Click("@mainPage/webIcon");
  ASSERT_TRUE(me().WaitVisible("@mainPage/webViewLoader")) << "the web tab";
  me().Click("@mainPage/chatIcon");
  ASSERT_TRUE(me().WaitVisible("@mainPage/sessionList")) << "the conversations";

  // Each opens its window, which its close (or cancel) button closes.
  struct Entry {
    const char* opener;  // the "+" button or the avatar
    const char* item;
    const char* window;
    const char* shows;
    const char* closer;
  };
  const Entry entries[] = {
      {"@mainPage/sessionAddButton", "addFriendItem", "searchAddFriendWindow", "addFriendSearchBar", "closeButton"},
      {"@mainPage/sessionAddButton", "codeEnterGroupItem", "codeEnterGroupWindow", "codeRow", "cancelButton"},
      {"@mainPage/sessionAddButton", "addGroupItem", "groupMembersManagerWindow", "membersPicker", "closeButton"},
      {"@mainPage/avatarArea", "systemSettingsRow", "systemSettingsWindow", "desktopNotificationSwitch",
       "closeButton"},
      {"@mainPage/avatarArea", "privacyRow", "privacySettingWindow", "joinGroupSwitch", "closeButton"},
      {"@mainPage/avatarArea", "editUserInfoButton", "userInfoEditWindow", "nickInput", "closeButton"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.item);
    const QString window = QString("@") + entry.window;
    ASSERT_TRUE(me().ClickOnce(entry.opener, entry.item)) << me().Windows();
    ASSERT_TRUE(me().ClickOnce(entry.item, window + "/" + entry.shows)) << me().Windows();
    CloseWindow(entry.window, entry.closer);
  }
  ASSERT_TRUE(me().ClickOnce("@mainPage/avatarArea", "versionRowValue"));
  EXPECT_FALSE(me().Prop("versionRowValue", "text").toString().isEmpty()) << "the card shows the version";
  me().Key("Escape");
}

// The search view's sections: people and groups by name, a person's row
// opening the conversation; messages by a word, a hit opening the message.
TEST_F(Sweep, TheSearchViewSections) {
  const QString view = "@mainPage/searchResultView";
  Search(me(), "Demo");
  ASSERT_TRUE(Until([&] {
    return me().Prop(view, "contactCount").toInt() > 0 && me().Prop(view, "groupCount").toInt() > 0;
  })) << "people and groups named so";
  me().Click(view + "/contactsSection/resultName[text~=Two]");
  ASSERT_TRUE(me().WaitGone(view)) << "the row opens its conversation";
  EXPECT_TRUE(Until([&] { return me().Prop("@mainPage/sessionListPage", "currentAccount").toString() == kSecond; }));

  Search(me(), "seven");
  ASSERT_TRUE(Until([&] { return me().Prop(view, "chatCount").toInt() == 1; })) << "the message with the word";
  me().Click(view + "/chatsSection/recordText#0");
  ASSERT_TRUE(me().WaitVisible("showSearchMessageDialog")) << "the hit shows the message";
  EXPECT_EQ(me().Prop("showSearchMessageDialog", "text").toString(), "@Demo One see you at seven");
  me().Click("@mainPage/dialogShade", {{"dx", 0.95}, {"dy", 0.95}});
  EXPECT_TRUE(me().WaitGone("showSearchMessageDialog"));
}

// The group drawer of a group the account owns: its switches turn and
// turn back, the managers' drawer opens with its own switches, and clearing
// the history asks first.
TEST_F(Sweep, TheGroupDrawerAsOwner) {
  const QString owned = "1@group.vorda.test";
  me().Click("@mainPage/chatIcon");
  OpenBySearch(me(), QString::fromUtf8("\xE5\xBC\x80\xE5\x8F\x91\xE8\xAE\xA8\xE8\xAE\xBA\xE7\xBE\xA4"), owned);
  const QString drawer = "@mainPage/groupSettingsDrawer";
  ASSERT_TRUE(me().ClickOnce("@mainPage/groupSettingsButton", drawer + "/nameEditIcon")) << "an owner may rename";
  ASSERT_TRUE(me().WaitGone(drawer + "/infoPlaceholder")) << "the group's information comes";
  // Each switch, clicked twice, turns and turns back.
  for (const QString& name : {drawer + "/topSwitch", drawer + "/muteSwitch"}) {
    SCOPED_TRACE(name.toStdString());
    const bool was = me().Prop(name, "checked").toBool();
    ASSERT_TRUE(me().ScrollTo(name, drawer)) << "the drawer scrolls to it";
    for (const bool next : {!was, was}) {
      me().Click(name + "/delaySwitch");
      EXPECT_TRUE(Until([&] { return me().Prop(name, "checked").toBool() == next; }));
    }
  }
  ASSERT_TRUE(me().ScrollTo(drawer + "/groupManagerRow", drawer));
  ASSERT_TRUE(me().ClickOnce(drawer + "/groupManagerRow", "@mainPage/groupSettingsManagerDrawer/banChatSwitch"))
      << "the managers' drawer opens";
  const QString ban = "@mainPage/groupSettingsManagerDrawer/banChatSwitch";
  const bool banned = me().Prop(ban, "checked").toBool();
  ASSERT_TRUE(me().ScrollTo(ban, "@mainPage/groupSettingsManagerDrawer"));
  for (const bool next : {!banned, banned}) {
    me().Click(ban + "/delaySwitch");
    EXPECT_TRUE(Until([&] { return me().Prop(ban, "checked").toBool() == next; })) << "the ban on private chats";
  }
  me().Click("@mainPage/groupSettingsManagerDrawer/managerCloseButton");
  ASSERT_TRUE(me().ScrollTo(drawer + "/clearHistoryRow", drawer));
  me().Click(drawer + "/clearHistoryRow");
  ASSERT_TRUE(me().WaitVisible("@mainPage/alertBox")) << "clearing the history asks first";
  me().Click("@mainPage/alertBox/leftButton");
  EXPECT_TRUE(me().WaitGone("@mainPage/alertBox"));
}

// The one check of the program's output that the window tests of the real
// program share: our pages' warnings and script errors fail a test, Qt's
// own notes about the machine do not.
TEST(ProgramOutput, PageFaultsAreTold) {
  const struct {
    const char* line;
    bool fault;
  } cases[] = {
      {"[warning] default: qrc:/qml/HSessionListPage.qml:924: TypeError: Property 'x' of object is not a function",
       true},
      {"[warning] default: qrc:/qml/popups/HMenu.qml:12:5: QML Item: Binding loop detected for property \"width\"",
       true},
      {"[warning] default: <Unknown File>: ReferenceError: chatItemMenu is not defined", true},
      {"[warning] qml: 12:3 qrc:/qml/HGlobalQMLMediaPlayer.qml cannot open", true},
      {"[warning] default: qrc:/images/session_page/missing.png: no such picture", true},
      {"[critical] js: Error: a page threw", true},
      {"==123==ERROR: AddressSanitizer: heap-use-after-free", true},
      {"app/core/x.cpp:10:5: runtime error: signed integer overflow", true},
      {"[warning] default: QSystemTrayIcon::setVisible: No Icon set", false},
      {"[warning] vorda.app: int main(int, char**) Current Version:  1.3.2.39-test", false},
      {"[debug] default: qrc:/qml/HSessionListPage.qml loaded", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPageFault(c.line), c.fault) << c.line;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
