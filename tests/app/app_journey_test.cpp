// A person's first hour with VordaChat, end to end: the program of the test
// build type (the one ./scripts/run builds) in a process of its own, under
// Xvfb with fresh settings and data folders, against vorda-peer in another,
// a demo account's library host beside them. The test sees and touches the
// program only as a person would, through the test agent the program loads
// (app_journey_agent.cpp): items found by object name, clicks and keys as
// input events, pictures of the windows. Any QML warning or picture that
// does not load fails it. The pictures of the tour go to
// build/screenshots/journey/ (docs/tour.md shows them).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSettings>
#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

#include "../host/demo_harness.h"
#include "demo_service.h"
#include "support/build_file.h"
#include "support/program_driver.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

using demo_harness::TDemoChild;
using namespace program_driver;

const int kSlowdown = Slowdown();
const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();
const QString kEcho = QString::fromUtf8(TPeerDemo::kEchoAccount);
const QString kPictures = QString(VORDA_SCREENSHOT_DIR) + "/journey";

QString SocketPath() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/journey-agent"; }

// The program of the test build type, started.
std::unique_ptr<Program> Start(const DemoService& service) {
  return std::make_unique<Program>(BuildFile(VORDA_JOURNEY_PROGRAM), BuildFile(VORDA_TEST_AGENT_LIBRARY), service,
                                   SocketPath());
}

class Journey : public ::testing::Test {
 protected:
  TempDir dir;
};

// The program of the default build type, given the agent, never loads it:
// its login window comes up and no agent answers.
TEST_F(Journey, TheDefaultBuildTypeHasNoAgent) {
  DemoService service(QString::fromStdString(dir.path()), BuildFile(VORDA_PEER_PROGRAM));
  Program program(BuildFile(VORDA_DEFAULT_PROGRAM), BuildFile(VORDA_TEST_AGENT_LIBRARY), service, SocketPath());
  const QString log = qEnvironmentVariable("XDG_DATA_HOME") + "/Vorda/Vorda Chat/log/vordachat.log";
  ASSERT_TRUE(Until([&] {
    QFile file(log);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("Root page loaded.");
  }, 60)) << log.toStdString();
  QLocalSocket link;
  link.connectToServer(SocketPath());
  EXPECT_FALSE(link.waitForConnected(1000));
  EXPECT_FALSE(QFile::exists(SocketPath()));
}

// The groups a demo account's library host is told it is in.
std::set<QString> GroupsOf(TDemoChild& host) {
  const int asked = host.CallInt(
      "post /group/info/process.do GROUPSERVER {\"cmd\":\"getupdate\",\"transid\":\"$transid\",\"fromid\":0,"
      "\"group\":[]}");
  const demo_harness::TEvent answer = host.AnswerOf(demo_harness::kPost, asked);
  EXPECT_EQ(answer.status, 0) << answer.text;
  std::set<QString> groups;
  for (const QJsonValue& group :
       QJsonDocument::fromJson(QByteArray::fromStdString(answer.text))["result"]["group"].toArray())
    groups.insert(group["groupid"].toString());
  return groups;
}

std::set<QString> Added(const std::set<QString>& now, const std::set<QString>& before) {
  std::set<QString> added;
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::inserter(added, added.end()));
  return added;
}

// Whether the host hears of the group's change that shows the text: one
// of the group's notices, waited for.
bool ToldOf(TDemoChild& host, const QString& group, const QString& text) {
  constexpr int kGroupNotice = 100009;
  return host.WaitFor([&](const std::vector<demo_harness::TEvent>& events) {
    return std::any_of(events.begin(), events.end(), [&](const demo_harness::TEvent& event) {
      const QString said = QString::fromStdString(event.text);
      return event.method == kGroupNotice && said.contains(group) && said.contains(text);
    });
  }, std::chrono::seconds(30 * kSlowdown));
}

TEST_F(Journey, AFirstHourOnTheDemoService) {
  ChooseEnglish();
  const QString folder = QString::fromStdString(dir.path());
  DemoService service(folder, BuildFile(VORDA_PEER_PROGRAM));
  // The second demo account writes twice before the first signs in.
  TDemoChild second(service.httpPort(), dir.File("second.db"), kAccounts[1].phone);
  ASSERT_TRUE(second.SignedIn());
  for (const char* waiting : {"Are you there?", "Lunch at noon"})
    EXPECT_EQ(second.AnswerOf(demo_harness::kSend, second.CallInt("send " + kAccounts[0].account + " 0 " + waiting))
                  .status,
              0);
  auto program = Start(service);
  ASSERT_TRUE(program->Connect()) << "no agent in the program of the test build type";
  Person me(*program, kPictures);

  // 1. The login window; the phone form; a code; the main window with the
  // account's picture.
  [&] {
    SCOPED_TRACE("1. sign in");
    SignIn(me, true);
  }();
  if (HasFatalFailure()) return;

  // 2. The demo conversations with their unread counts; a text with an
  // emoji to Echo, sent; Echo's answer comes and its conversation is the top
  // row.
  const QString secondRow = "@mainPage/sessionList/sessionRow_" + QString::fromStdString(kAccounts[1].account);
  const QString echoRow = "@mainPage/sessionList/sessionRow_" + kEcho;
  const QString text = QString::fromUtf8("Hello Echo, a first text \xF0\x9F\x98\x80");
  [&] {
    SCOPED_TRACE("2. conversations and a text");
    ASSERT_TRUE(me.WaitVisible(secondRow + "/rowBadge", 60)) << "the waiting texts count as unread";
    EXPECT_TRUE(me.Visible(secondRow + "/rowBadge/*[text=2]"));
    me.Picture(2, "conversations", "@mainPage/sessionList");
    OpenBySearch(me, "Echo", kEcho);
    if (!me.Visible("@mainPage/textArea")) return;
    me.ClickAndType("@mainPage/textArea", text);
    // What the row showed, frame by frame, from before the send.
    me.Record(RowOf(text), {"modelData.sendstate"});
    me.Record(RowOf(text) + "/failedMark", {"active"});
    me.Click("@mainPage/sendButton");
    ASSERT_TRUE(me.WaitVisible(RowOf(text)));
    ASSERT_TRUE(Until([&] { return me.Prop(RowOf(text), "modelData.sendstate").toInt() == 1; })) << "sent";
    const QJsonArray states = me.Recorded(RowOf(text));
    const std::string seen = QJsonDocument(states).toJson().toStdString();
    EXPECT_EQ(states.first().toObject().value("found"), false) << "no row before the send: " << seen;
    for (const QJsonValue& state : states) {
      const int sendstate = state.toObject().value("props").toObject().value("modelData.sendstate").toInt(1);
      EXPECT_TRUE(sendstate == 1 || sendstate == 2) << "only sending, then sent: " << seen;
    }
    for (const QJsonValue& state : me.Recorded(RowOf(text) + "/failedMark"))
      EXPECT_NE(state.toObject().value("props").toObject().value("active"), true) << "never failed";
    EXPECT_EQ(me.Prop("@mainPage/textArea", "length").toInt(), 0) << "the input is empty again";
    ASSERT_TRUE(me.WaitVisible(RowOf("Echo: " + text))) << "Echo answers";
    ASSERT_TRUE(me.WaitVisible(echoRow));
    // Above it only the pinned conversations.
    QList<double> rows;
    for (int i = 0; i < me.Count("@mainPage/sessionList/rowName"); ++i) {
      const QJsonObject name = me.Item(QString("@mainPage/sessionList/rowName#%1").arg(i));
      if (name["visible"].toBool()) rows << name["y"].toDouble();
    }
    std::sort(rows.begin(), rows.end());
    int pinned = 0;
    for (int i = 0; i < me.Count("@mainPage/sessionList/rowTop"); ++i)
      pinned += me.Visible(QString("@mainPage/sessionList/rowTop#%1").arg(i));
    ASSERT_GT(rows.size(), pinned);
    EXPECT_EQ(me.Item(echoRow + "/rowName")["y"].toDouble(), rows[pinned])
        << "Echo's conversation is the first after the " << pinned << " pinned ones";
    me.Picture(3, "echo_answers", "@mainPage/textArea");
  }();

  // 3. A picture pasted and a file dropped, both sent: they show with their
  // sizes, the file with its link to open it.
  [&] {
    SCOPED_TRACE("3. a picture and a file");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor("#4A90D9"));
    QGuiApplication::clipboard()->setImage(image);
    me.Click("@mainPage/textArea");
    me.Key("V", "ctrl");
    ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/textArea", "text").toString().contains("<img"); }))
        << me.Prop("@mainPage/textArea", "text").toString().toStdString();
    me.Click("@mainPage/sendButton");
    const QString picture = "@mainPage/sessionListView/HSessionDelegate[modelData.msgtype=2]";
    ASSERT_TRUE(me.WaitVisible(picture + "/HSendImageMsgCom"));
    ASSERT_TRUE(Until([&] { return me.Prop(picture + "/picture", "status").toInt() == 1; }));
    const QJsonObject shown = me.Item(picture + "/picture");
    EXPECT_NEAR(shown["width"].toDouble() / shown["height"].toDouble(), 1.5, 0.05) << "the picture keeps its shape";

    const QString notes = folder + "/notes.txt";
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'n'));
    file.close();
    EXPECT_TRUE(me.Drop("@mainPage/messageArea", {notes})["accepted"].toBool());
    const QString fileRow = "@mainPage/sessionListView/HSessionDelegate[modelData.fileName=notes.txt]";
    ASSERT_TRUE(me.WaitVisible(fileRow + "/HSendFileMsgCom"));
    EXPECT_TRUE(me.Visible(fileRow + "/*[text=2KB]")) << me.Prop(fileRow, "modelData.fileSize").toString().toStdString();
    ASSERT_TRUE(Until([&] { return me.Prop(fileRow, "modelData.sendstate").toInt() == 1; }, 60));
    ASSERT_TRUE(Until([&] { return me.Prop(picture, "modelData.sendstate").toInt() == 1; }, 60));
    ASSERT_TRUE(me.WaitVisible(fileRow + "/fileOpenLink"));
    EXPECT_TRUE(me.Prop(fileRow + "/fileOpenLink", "text").toString().contains("href=\"" + notes + "\""))
        << "the row opens the file itself";
    me.Picture(4, "picture_and_file", "@mainPage/textArea");
  }();

  // 4. The text recalled: the notice with its re-edit link, which puts the
  // whole text back into the input and gives the input the keyboard.
  [&] {
    SCOPED_TRACE("4. recall and re-edit");
    me.Click(RowOf(text) + "/messageText", {{"button", "right"}});
    ASSERT_TRUE(me.WaitVisible("menuRecall", 5)) << "the message's menu offers the recall";
    const QString notice = "@mainPage/sessionListView/HRevokeNotifyMsgCom";
    ASSERT_TRUE(me.ClickOnce("menuRecall", notice)) << "the recall notice shows";
    ASSERT_TRUE(me.WaitGone("menuMultiSelect")) << "the menu closes";
    EXPECT_FALSE(me.Visible(RowOf(text) + "/messageText")) << "the text is gone";
    me.Picture(5, "recalled", "@mainPage/textArea");
    me.Click(notice + "/revokeText", {{"link", "vordachat:recallreedit"}});
    ASSERT_TRUE(Until([&] { return PlainText(me.Prop("@mainPage/textArea", "text").toString()) == text; }))
        << me.Prop("@mainPage/textArea", "text").toString().toStdString();
    EXPECT_TRUE(me.HasKeyboard("@mainPage/textArea")) << "the input has the keyboard; " << me.Windows();
  }();

  // 5. A word of the demo history: the search finds the message, and the hit
  // shows it whole with its conversation's name.
  [&] {
    SCOPED_TRACE("5. message search");
    Search(me, "seven");
    ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/searchResultView", "chatCount").toInt() == 1; }));
    me.Click("@mainPage/searchResultView/chatsSection/recordText#0");
    ASSERT_TRUE(me.WaitVisible("showSearchMessageDialog"));
    EXPECT_EQ(me.Prop("showSearchMessageDialog", "text").toString(), "@Demo One see you at seven");
    EXPECT_TRUE(me.Prop("showSearchMessageDialog", "windowTitle").toString().startsWith(QString::fromUtf8("周末聚餐")));
    me.Picture(6, "search", "showSearchMessageDialog");
    // A click beside the dialog closes it.
    me.Click("@mainPage/dialogShade", {{"dx", 0.95}, {"dy", 0.95}});
    ASSERT_TRUE(me.WaitGone("showSearchMessageDialog"));
  }();

  // Demo Three's library host, signed in once it is asked to be a friend.
  std::unique_ptr<TDemoChild> thirdHost;

  // 6. The third demo account found by its phone and asked to be a friend;
  // it accepts through its library host; it is among the contacts.
  [&] {
    SCOPED_TRACE("6. a new friend");
    const TPeerAccount& third = kAccounts[2];
    const QString thirdAccount = QString::fromStdString(third.account);
    ASSERT_TRUE(me.ClickOnce("@mainPage/sessionAddButton", "addFriendItem"));
    ASSERT_TRUE(me.ClickOnce("addFriendItem", "addFriendSearchBar/searchInput"))
        << "the add-friend window opens; " << me.Windows();
    // The new window takes the keyboard as it shows, its input with it: the
    // number is typed with no click into it (keys typed before the input
    // has the focus would go nowhere).
    const QString phoneInput = "addFriendSearchBar/searchInput";
    const QString phone = QString::fromStdString(third.phone);
    ASSERT_TRUE(Until([&] { return me.HasKeyboard(phoneInput); }, 10))
        << "the number's input takes the keyboard; " << me.Windows();
    me.Key("A", "ctrl");
    me.Type(phone);
    ASSERT_TRUE(Until([&] { return me.Prop(phoneInput, "text").toString() == phone; }))
        << me.Prop(phoneInput, "text").toString().toStdString();
    me.Key("Return");
    me.Hover("addFriendResult_" + thirdAccount);
    me.Click("addFriendResult_" + thirdAccount + "/resultButton");
    ASSERT_TRUE(me.WaitVisible("requestFormName"));
    EXPECT_EQ(me.Prop("requestFormName", "text").toString().toStdString(), third.name);
    me.Picture(7, "friend_request", "requestFormName");
    me.Click("requestSendButton");
    ASSERT_TRUE(me.WaitGone("requestFormName"));
    thirdHost = std::make_unique<TDemoChild>(service.httpPort(), dir.File("third.db"), third.phone);
    ASSERT_TRUE(thirdHost->SignedIn());
    const int accept =
        thirdHost->CallInt("post /friend/accept.do FRIENDSERVER {\"transid\":\"$transid\",\"friend\":\"" +
                           kAccounts[0].account + "\",\"language\":\"en\"}");
    EXPECT_EQ(thirdHost->AnswerOf(demo_harness::kPost, accept).status, 0);
    me.Click("@mainPage/contactsIcon");
    ASSERT_TRUE(me.WaitVisible("@mainPage/contactRow_" + thirdAccount, 60)) << "the new friend is a contact";
    me.Picture(8, "new_friend", "@mainPage/contactRow_" + thirdAccount);
    me.Click("@mainPage/chatIcon");
  }();

  // 7. A group made of two friends, Demo Two and Demo Three, picked from the
  // contacts: their library hosts list it and hear of its new name and its
  // notice.
  [&] {
    SCOPED_TRACE("7. a group");
    if (!thirdHost) return;
    const std::set<QString> before2 = GroupsOf(second), before3 = GroupsOf(*thirdHost);
    ASSERT_TRUE(me.ClickOnce("@mainPage/sessionAddButton", "addGroupItem"));
    ASSERT_TRUE(me.ClickOnce("addGroupItem", "@groupMembersManagerWindow/membersPicker"))
        << "the group's members are picked in a window of their own";
    me.ClickAndType("@groupMembersManagerWindow/pickerContactSearch/searchInput", "Demo");
    for (const TPeerAccount* friendOf : {&kAccounts[1], &kAccounts[2]}) {
      const QString account = QString::fromStdString(friendOf->account);
      me.Click("@groupMembersManagerWindow/candidate_" + account);
      EXPECT_TRUE(me.WaitVisible("@groupMembersManagerWindow/chosen_" + account)) << account.toStdString();
    }
    me.Picture(9, "new_group", "@groupMembersManagerWindow/membersPicker");
    me.Click("@groupMembersManagerWindow/finishButton");
    ASSERT_TRUE(me.WaitGone("@groupMembersManagerWindow/membersPicker")) << "the group is made";
    std::set<QString> new2, new3;
    ASSERT_TRUE(Until([&] {
      new2 = Added(GroupsOf(second), before2);
      new3 = Added(GroupsOf(*thirdHost), before3);
      return !new2.empty() && !new3.empty();
    })) << "both members are told of the group";
    ASSERT_EQ(new2.size(), 1u);
    EXPECT_EQ(new2, new3) << "the same group";
    const QString group = *new2.begin();

    // Its conversation; the drawer behind the title bar renames it and
    // publishes its notice, and both members are told of each.
    const QString groupRow = "@mainPage/sessionList/sessionRow_" + group;
    ASSERT_TRUE(me.WaitVisible(groupRow)) << "the new group is among the conversations";
    me.Click(groupRow);
    ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/sessionListPage", "currentAccount").toString() == group; }));
    const QString drawer = "@mainPage/groupSettingsDrawer";
    ASSERT_TRUE(me.ClickOnce("@mainPage/groupSettingsButton", drawer + "/nameEditIcon"));
    ASSERT_TRUE(me.WaitGone(drawer + "/infoPlaceholder")) << "the group's information comes";
    EXPECT_EQ(me.Prop(drawer + "/introductionText", "text").toString(),
              "Group introduction: This group manager is lazy and leaves nothing...")
        << "a new group has no introduction yet";
    ASSERT_TRUE(me.ClickOnce(drawer + "/nameEditIcon", drawer + "/nameInput")) << me.Windows();
    me.WaitKeyboard(drawer + "/nameInput");
    me.Key("A", "ctrl");
    me.Type("JourneyCrew");
    me.Key("Return");
    ASSERT_TRUE(Until([&] { return me.Prop(drawer + "/groupName", "text").toString() == "JourneyCrew"; }));
    for (TDemoChild* member : {&second, thirdHost.get()})
      EXPECT_TRUE(ToldOf(*member, group, "JourneyCrew")) << "a member hears of the new name";

    ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/titleName", "text").toString() == "JourneyCrew(3)"; }))
        << "the title bar follows: " << me.Prop("@mainPage/titleName", "text").toString().toStdString();

    // The notice, written in its editor; Publish asks the main window to
    // confirm.
    const QString notice = "Lunch together on Friday at noon";
    const QString editor = drawer + "/groupNoticeContent";
    me.Click(drawer + "/noticeOpenArea");
    ASSERT_TRUE(Until([&] { return me.Prop(editor, "isShowing").toBool(); })) << "the notice's editor opens";
    me.ClickAndType(editor + "/noticeArea", notice);
    ASSERT_TRUE(Until([&] { return me.Prop(editor + "/noticeArea", "text").toString() == notice; }))
        << me.Prop(editor + "/noticeArea", "text").toString().toStdString();
    me.Click(editor + "/noticePublishButton");
    ASSERT_TRUE(me.WaitVisible("@mainPage/alertBox")) << "publishing asks first";
    EXPECT_EQ(me.Prop("@mainPage/alertBox/alertMessage", "text").toString(),
              "This notice will inform all members, Will it be published?");
    ASSERT_TRUE(Until([&] { return me.Prop("@mainPage/alertBox/alertFace", "scale").toDouble() == 1; }))
        << "the box has grown for its picture";
    me.Picture(10, "group_notice", drawer);
    me.Click("@mainPage/alertBox/rightButton");
    ASSERT_TRUE(me.WaitGone("@mainPage/alertBox"));
    for (TDemoChild* member : {&second, thirdHost.get()})
      EXPECT_TRUE(ToldOf(*member, group, notice)) << "a member hears of the notice";
    ASSERT_TRUE(Until([&] { return me.Prop(drawer + "/noticeText", "text").toString() == notice; }))
        << "the drawer shows the notice: " << me.Prop(drawer + "/noticeText", "text").toString().toStdString();
    // The title bar's button closes the drawer again.
    EXPECT_TRUE(me.ClickOnce("@mainPage/groupSettingsButton", [&] { return !me.Prop(drawer, "isShowing").toBool(); }))
        << "the drawer closes";
    OpenBySearch(me, "Echo", kEcho);
  }();

  // 8. The profile's name changed on its card; the program quit and started
  // again, signed in: the conversations and messages are there.
  const QString name = "AdaJourney";
  [&] {
    SCOPED_TRACE("8. profile, quit, sign in again");
    ASSERT_TRUE(me.ClickOnce("@mainPage/avatarArea", "editUserInfoButton")) << me.Windows();
    me.Click("editUserInfoButton");
    // Keys go to the input once it has the focus, and the name is typed
    // over the old one once all of it is selected.
    me.Click("nickInput");
    ASSERT_TRUE(Until([&] { return me.HasKeyboard("nickInput"); })) << me.Windows();
    me.Key("A", "ctrl");
    ASSERT_TRUE(Until([&] {
      return me.Prop("nickInput", "selectedText").toString() == me.Prop("nickInput", "text").toString();
    }));
    me.Type(name);
    me.Click("finishArea");
    ASSERT_TRUE(me.WaitGone("nickInput"));
    // The main window confirms the saved profile.
    ASSERT_TRUE(me.WaitVisible("@mainPage/alertBox"));
    EXPECT_EQ(me.Prop("@mainPage/alertBox/alertTitle", "text").toString(), "Updated");
    me.Click("@mainPage/alertBox/singleButton");
    ASSERT_TRUE(me.WaitGone("@mainPage/alertBox"));
    ASSERT_TRUE(me.ClickOnce("@mainPage/avatarArea", "userName")) << "the card opens again; " << me.Windows();
    ASSERT_TRUE(Until([&] { return me.Prop("userName", "text").toString() == name; }))
        << me.Prop("userName", "text").toString().toStdString();
    me.Picture(11, "profile_card", "userName");
    me.Click("quitRow");
    ASSERT_TRUE(program->WaitForExit()) << "quit ends the program";
    EXPECT_TRUE(program->PageWarnings().isEmpty()) << program->PageWarnings().join("\n").toStdString();

    // The language is kept per account once one has signed in.
    QSettings(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Vorda/Vorda Chat.conf", QSettings::IniFormat)
        .setValue(QString::fromStdString(kAccounts[0].phone) + "/CurrentLanguage", 0);
    program = Start(service);
    ASSERT_TRUE(program->Connect());
    Person again(*program, kPictures);
    SignIn(again, false);
    if (!again.Visible("@mainPage/leftBar")) return;
    ASSERT_TRUE(again.WaitVisible(echoRow, 60));
    again.Click(echoRow);
    ASSERT_TRUE(again.WaitVisible(RowOf("Echo: " + text))) << "the messages are kept";
    EXPECT_TRUE(again.Visible("@mainPage/sessionListView/HSessionDelegate[modelData.fileName=notes.txt]"));
    EXPECT_TRUE(Until([&] { return again.Prop("@mainPage/titleName", "text").toString() == "Echo"; }))
        << "the title bar names the conversation: " << again.Prop("@mainPage/titleName", "text").toString().toStdString();
    again.Picture(12, "signed_in_again", "@mainPage/textArea");
    again.Click("@mainPage/avatarArea");
    ASSERT_TRUE(again.WaitVisible("userName")) << "the settings card opens";
    ASSERT_TRUE(Until([&] { return again.Prop("userName", "text").toString() == name; }))
        << "the new name is kept: " << again.Prop("userName", "text").toString().toStdString();
  }();

  EXPECT_TRUE(program->PageWarnings().isEmpty()) << program->PageWarnings().join("\n").toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
