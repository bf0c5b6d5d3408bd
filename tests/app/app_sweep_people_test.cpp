// The sweep of the controls that belong to people and groups, in the real
// program: VordaChat of the test build type signed in as the first demo
// account against vorda-peer (support/program_driver.h), with a friend
// request from the third demo account waiting. The contacts tab's rows and
// the contact card, the person's drawer, the input's "sync to", the group
// drawer as a manager (the account manages one demo group) and as a plain
// member (of another), and last the avatar card's quit. Each step reaches a
// control as a person would and checks what the person then sees. The
// cases share one signed-in program (each also runs alone; quit comes
// last); any QML warning or script error the program prints fails the case
// it came in. The pictures go to build/screenshots/sweep/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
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
const QString kThird = QString::fromStdString(kAccounts[2].account);
const QString kGroup = QString::fromUtf8(TPeerDemo::kDemoGroup);
// Demo Two's groups: the first account manages one and is a plain member of
// the other; it owns a third.
const QString kOwned = "1@group.vorda.test";
// Pinned in the demo: its row stands at the top of the conversations.
const QString kPinned = "2@group.vorda.test";
const QString kManaged = "3@group.vorda.test";
const QString kManagedName = QString::fromUtf8("\xE4\xBA\xA7\xE5\x93\x81\xE8\xAE\xBE\xE8\xAE\xA1\xE7\xBB\x84");
const QString kJoined = "4@group.vorda.test";
const QString kJoinedName = QString::fromUtf8("\xE6\x8A\x80\xE6\x9C\xAF\xE4\xBA\xA4\xE6\xB5\x81");
const QString kRequest = "Sweep: Demo Three asks to be friends";
const QString kContacts = "@mainPage/contactsPage";
const QString kPersonDrawer = "@mainPage/singleChatDrawer";
const QString kGroupDrawer = "@mainPage/groupSettingsDrawer";
const QString kManagerDrawer = "@mainPage/groupSettingsManagerDrawer";

// The signed-in program and the third account's host, shared by the cases.
struct World {
  TempDir dir;
  std::unique_ptr<DemoService> service;
  std::unique_ptr<TDemoChild> third;
  std::unique_ptr<Program> program;
  std::unique_ptr<Person> me;
};
World* g_world = nullptr;

class People : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_world = new World;
    World& w = *g_world;
    ChooseEnglish();
    const QString folder = QString::fromStdString(w.dir.path());
    w.service = std::make_unique<DemoService>(folder, BuildFile(VORDA_PEER_PROGRAM));
    // Demo Three, a stranger, asks Demo One to be friends before Demo One
    // signs in.
    w.third = std::make_unique<TDemoChild>(w.service->httpPort(), w.dir.File("third.db"), kAccounts[2].phone);
    ASSERT_TRUE(w.third->SignedIn());
    const int asked = w.third->CallInt("post /friend/add.do FRIENDSERVER {\"transid\":\"$transid\",\"friend\":\"" +
                                       kAccounts[0].account + "\",\"invitemsg\":\"" + kRequest.toStdString() + "\"}");
    EXPECT_EQ(w.third->AnswerOf(demo_harness::kPost, asked).status, 0) << "the request is sent";
    w.program = std::make_unique<Program>(BuildFile(VORDA_JOURNEY_PROGRAM), BuildFile(VORDA_TEST_AGENT_LIBRARY),
                                          *w.service, qEnvironmentVariable("XDG_RUNTIME_DIR") + "/sweep-people");
    ASSERT_TRUE(w.program->Connect()) << "no agent in the program of the test build type";
    w.me = std::make_unique<Person>(*w.program, QString(VORDA_SCREENSHOT_DIR) + "/sweep");
    SignIn(*w.me, false);
  }
  static void TearDownTestSuite() {
    delete g_world;
    g_world = nullptr;
  }

  // Each case starts from the conversations.
  void SetUp() override {
    ASSERT_TRUE(g_world->me) << "the program did not start";
    ASSERT_TRUE(me().Visible("@mainPage/leftBar")) << "signed in";
    me().Click("@mainPage/chatIcon");
    ASSERT_TRUE(me().WaitVisible("@mainPage/sessionList"));
  }
  // No closed window is left twice (one opened per click and never
  // destroyed); the lines the program printed during the case that are page
  // faults.
  void TearDown() override {
    if (g_world->me && g_world->program->process().state() == QProcess::Running) me().ExpectNoWindowTwice();
    g_world->program->EndCase();
  }

  Person& me() { return *g_world->me; }

  void ShowContacts() {
    me().Click("@mainPage/contactsIcon");
    ASSERT_TRUE(me().WaitVisible(kContacts + "/contactsTypeTab")) << "the contacts tab shows";
  }
  // Whether the chat page shows the conversation with account.
  bool ChatShows(const QString& account) {
    return me().Visible("@mainPage/textArea") &&
           me().Prop("@mainPage/sessionListPage", "currentAccount").toString() == account;
  }
  // A drawer stands in place, or is gone (it slides out and turns clear).
  bool DrawerIn(const QString& drawer) { return me().Prop(drawer, "isShowing").toBool(); }
  bool DrawerOut(const QString& drawer) {
    return !me().Prop(drawer, "isShowing").toBool() && me().Prop(drawer, "opacity").toDouble() == 0;
  }
  // The title bar's button opens the drawer; once it stands in place its
  // content is there.
  void OpenDrawer(const QString& button, const QString& drawer) {
    ASSERT_TRUE(me().ClickOnce(button, [&] { return DrawerIn(drawer); })) << drawer.toStdString() << " opens";
  }
  // A second click on the button while the drawer slides in takes it back
  // out: it never stands in place, frame by frame, after the second click
  // has reached the program. On a loaded machine the second click can come
  // after the slide has ended; such a try proves nothing and is made again.
  // The second lands beside the first: where the first was, the agent
  // would wait out the double-click time, longer than the slide.
  void ClickTwiceWhileSliding(const QString& button, const QString& drawer) {
    for (int tries = 0; tries < 5; ++tries) {
      me().Record(drawer, {"isShowing"}, true);
      me().Click(button, {{"dx", 0.8}});
      ASSERT_TRUE(Until([&] { return me().Prop(drawer, "opacity").toDouble() > 0; })) << "it starts sliding in";
      me().Click(button, {{"dx", 0.2}});
      ASSERT_TRUE(Until([&] { return DrawerOut(drawer); })) << "the second click takes it out again";
      const QJsonArray states = me().Recorded(drawer);
      int clicks = 0;
      bool inPlace = false;  // at the second click
      bool cameInLater = false;
      for (const QJsonValue& state : states) {
        if (state.toObject().contains("clicked")) {
          ++clicks;
          continue;
        }
        const bool showing = state["props"]["isShowing"].toBool();
        if (clicks < 2) inPlace = showing;
        else cameInLater = cameInLater || showing;
      }
      ASSERT_EQ(clicks, 2) << "both clicks are marked";
      if (inPlace) continue;
      EXPECT_FALSE(cameInLater) << "it stood in place after the second click";
      return;
    }
    FAIL() << "the second click never came while the drawer slid in";
  }
  // A switch of a drawer, brought into view and clicked; its new state.
  bool Turn(const QString& drawer, const QString& name) {
    const QString path = drawer + "/" + name;
    const bool next = !me().Prop(path, "checked").toBool();
    EXPECT_TRUE(me().ScrollTo(path, drawer)) << name.toStdString();
    me().Click(path + "/delaySwitch");
    EXPECT_TRUE(Until([&] { return me().Prop(path, "checked").toBool() == next; })) << name.toStdString();
    return next;
  }
  // A row of a drawer that asks first: the alert shows, and cancel keeps
  // everything as it was.
  void AsksFirst(const QString& drawer, const QString& row) {
    ASSERT_TRUE(me().ScrollTo(drawer + "/" + row, drawer)) << row.toStdString();
    me().Click(drawer + "/" + row);
    ASSERT_TRUE(me().WaitVisible("@mainPage/alertBox")) << row.toStdString() << " asks first";
    me().Click("@mainPage/alertBox/leftButton");
    EXPECT_TRUE(me().WaitGone("@mainPage/alertBox"));
  }
  bool WindowShown(const QString& window) { return me().WindowNames().contains(window); }
  // The window holding the X input focus, where a person's keys go.
  QString XFocus() { return g_world->program->Ask({{"op", "windows"}})["xFocus"].toString(); }
  // The group drawer closed by its button and opened again, with the
  // group's information asked anew of the service.
  void ReopenGroupDrawer() {
    me().Click("@mainPage/groupSettingsButton");
    ASSERT_TRUE(Until([&] { return DrawerOut(kGroupDrawer); })) << "the button closes the drawer";
    OpenDrawer("@mainPage/groupSettingsButton", kGroupDrawer);
    ASSERT_TRUE(me().WaitGone(kGroupDrawer + "/infoPlaceholder")) << "the group's information comes";
  }
  void OpenManagerDrawer() {
    ASSERT_TRUE(me().ScrollTo(kGroupDrawer + "/groupManagerRow", kGroupDrawer));
    ASSERT_TRUE(me().ClickOnce(kGroupDrawer + "/groupManagerRow", [&] { return DrawerIn(kManagerDrawer); }));
  }
  // A switch takes its change to the service a second after the click:
  // the drawers, opened again (by reopen) until then, show it from the
  // service's answer.
  bool ReadsBack(const QString& path, bool expected, const std::function<void()>& reopen) {
    return Until([&] {
      reopen();
      return me().Prop(path, "checked").toBool() == expected;
    }, 30);
  }
};

// The contacts tab: the friends with their letters, the new friend's
// request accepted, the groups by role, one-click exit's editing, the
// invitation view; a friend's and a group's row open their chats.
TEST_F(People, TheContactsTabRows) {
  ShowContacts();
  const QString second = kContacts + "/contactRow_" + kSecond;
  ASSERT_TRUE(me().WaitVisible(second, 60)) << "Demo Two is a friend";
  EXPECT_EQ(me().Prop(second + "/contactName", "text").toString(), "Demo Two");
  EXPECT_TRUE(me().Prop(kContacts + "/contactsTitle", "text").toString().startsWith("Contacts("));
  EXPECT_TRUE(me().Visible(kContacts + "/friendsIndexBar")) << "the index letters";

  ASSERT_TRUE(me().ClickOnce(kContacts + "/newFriendEntry", kContacts + "/requestsList"));
  const QString request = kContacts + "/requestRow_" + kThird;
  ASSERT_TRUE(me().WaitVisible(request)) << "Demo Three's request is listed";
  EXPECT_EQ(me().Prop(request + "/requestMessage", "text").toString(), kRequest);
  me().Picture(51, "new_friend_request", request);
  ASSERT_TRUE(me().ClickOnce(request + "/acceptButton", request + "/addedLabel")) << "accepted";
  ASSERT_TRUE(me().ClickOnce(kContacts + "/myFriendEntry", kContacts + "/friendsList"));
  EXPECT_TRUE(me().WaitVisible(kContacts + "/contactRow_" + kThird, 60)) << "the new friend is listed";

  // The groups by the account's role in them (the groups joined, many,
  // start with the search demo's).
  ASSERT_TRUE(me().ClickOnce(kContacts + "/groupsTypeEntry", kContacts + "/groupsList"));
  const struct {
    int role;
    const char* title;
    QString group;
  } roles[] = {{1, "Groups I created", kOwned},
               {3, "Groups I joined", "101@group.vorda.test"},
               {2, "Groups I manage", kManaged}};
  for (const auto& role : roles) {
    SCOPED_TRACE(role.title);
    me().Click(kContacts + "/groupRoleEntry" + QString::number(role.role));
    EXPECT_TRUE(Until([&] { return me().Prop(kContacts + "/contactsTitle", "text").toString().startsWith(role.title); }))
        << me().Prop(kContacts + "/contactsTitle", "text").toString().toStdString();
    EXPECT_TRUE(me().WaitVisible(kContacts + "/groupRow_" + role.group, 10)) << "the group is listed under its role";
  }
  // One-click exit's editing: every group checked by "select all", then
  // left without leaving any.
  me().Click(kContacts + "/groupsEditButton");
  ASSERT_TRUE(me().WaitVisible(kContacts + "/groupsEditHeader")) << "the editing header";
  EXPECT_TRUE(me().Visible(kContacts + "/groupRow_" + kManaged + "/groupCheckBox"));
  me().Click(kContacts + "/selectAllArea");
  const int count = me().Prop(kContacts + "/groupsList", "count").toInt();
  EXPECT_TRUE(Until([&] {
    return me().Prop(kContacts + "/selectedCountText", "text").toString().endsWith(
        QString("(%1/%1)").arg(count));
  })) << me().Prop(kContacts + "/selectedCountText", "text").toString().toStdString();
  EXPECT_TRUE(me().Prop(kContacts + "/oneClickExitButton", "enabled").toBool());
  me().Click(kContacts + "/finishEditButton");
  ASSERT_TRUE(me().WaitGone(kContacts + "/groupsEditHeader")) << "editing ends";
  EXPECT_FALSE(me().Visible(kContacts + "/groupRow_" + kManaged + "/groupCheckBox"));

  ASSERT_TRUE(me().ClickOnce(kContacts + "/inviteEntry", kContacts + "/inviteView")) << "the invitation view";
  EXPECT_TRUE(me().Visible(kContacts + "/inviteView/chooseFileButton"));

  // A group's row opens its chat.
  ASSERT_TRUE(me().ClickOnce(kContacts + "/groupsTypeEntry", kContacts + "/groupsList"));
  me().Click(kContacts + "/groupRoleEntry2");
  me().Click(kContacts + "/groupRow_" + kManaged);
  EXPECT_TRUE(Until([&] { return ChatShows(kManaged); })) << "the group's chat opens";
  // And a friend's row the friend's.
  ShowContacts();
  me().Click(second);
  EXPECT_TRUE(Until([&] { return ChatShows(kSecond); })) << "the friend's chat opens";
}

// Resting on a friend's row shows the contact card; its button sends a
// message: the chat with the friend opens and the card goes, each time.
TEST_F(People, TheContactCard) {
  const QString second = kContacts + "/contactRow_" + kSecond;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ShowContacts();
    ASSERT_TRUE(me().WaitVisible(second, 60));
    me().Hover(second);
    ASSERT_TRUE(Until([&] { return WindowShown("contactCard"); })) << "the card shows; " << me().Windows();
    ASSERT_TRUE(Until([&] { return me().Prop("@contactCard/cardName", "text").toString() == "Demo Two"; }));
    EXPECT_EQ(me().Prop("@contactCard/cardButton", "text").toString(), "Send message");
    if (round == 0) me().Picture(52, "contact_card", "@contactCard/cardButton");
    me().Click("@contactCard/cardButton");
    EXPECT_TRUE(Until([&] { return !WindowShown("contactCard"); })) << "the card goes; " << me().Windows();
    EXPECT_TRUE(Until([&] { return ChatShows(kSecond); })) << "the chat with Demo Two opens";
  }
}

// The input's "sync to": its box and label turn it on and off; its picture
// first asks, then opens the targets; a text sent with it on goes to the
// chosen group too.
TEST_F(People, SyncToSendsACopyToTheChosenGroup) {
  OpenBySearch(me(), "Demo Two", kSecond);
  const QString sync = "@mainPage/syncRow";
  ASSERT_TRUE(me().WaitVisible(sync));
  EXPECT_FALSE(me().Prop(sync, "checked").toBool());
  for (const QString& part : {"syncCheck", "syncLabel"}) {
    me().Click("@mainPage/" + part);
    EXPECT_TRUE(Until([&] { return me().Prop(sync, "checked").toBool(); })) << part.toStdString() << " turns it on";
    me().Click("@mainPage/" + part);
    EXPECT_TRUE(Until([&] { return !me().Prop(sync, "checked").toBool(); })) << part.toStdString() << " and off";
  }
  me().Click("@mainPage/syncToContactsButton");
  ASSERT_TRUE(me().WaitVisible("@syncToContactsConfirmWindow/syncConfirmOkButton")) << "it asks first";
  me().Click("@syncToContactsConfirmWindow/syncConfirmOkButton");
  ASSERT_TRUE(Until([&] { return !WindowShown("syncToContactsConfirmWindow"); })) << me().Windows();
  EXPECT_TRUE(Until([&] { return me().Prop(sync, "checked").toBool(); })) << "agreeing turns it on";

  me().Click("@mainPage/syncToContactsButton");
  ASSERT_TRUE(me().WaitVisible("@syncToContactsWindow/syncPicker")) << "the targets";
  me().Click("@syncToContactsWindow/syncTab1");
  const QString groups = "@syncToContactsWindow/syncGroupsPage";
  ASSERT_TRUE(me().Settled(groups)) << "the groups' page slides in";
  me().ClickAndType(groups + "/syncSearchBar/searchInput", "Demo group");
  const QString target = groups + "/syncRow_" + kGroup;
  ASSERT_TRUE(me().WaitVisible(target)) << "the demo group is found";
  me().Click(target);
  ASSERT_TRUE(Until([&] { return me().Prop(target + "/syncCheckBox", "checked").toBool(); })) << "chosen";
  me().Picture(53, "sync_to", target);
  me().Click("@syncToContactsWindow/syncOkButton");
  ASSERT_TRUE(Until([&] { return !WindowShown("syncToContactsWindow"); })) << me().Windows();

  const QString text = "Sweep: said here and in the group";
  me().ClickAndType("@mainPage/textArea", text);
  me().Click("@mainPage/sendButton");
  ASSERT_TRUE(me().WaitVisible(RowOf(text))) << "sent to Demo Two";
  EXPECT_TRUE(Until([&] { return !me().Prop(sync, "checked").toBool(); })) << "sync is off after the send";
  OpenBySearch(me(), "Demo group", kGroup);
  EXPECT_TRUE(me().WaitVisible(RowOf(text), 60)) << "and a copy went to the demo group";
}

// The person's drawer: a second click on its button while it slides in
// takes it out again; the remark is edited and shows in the contacts; pin,
// make a group, clearing the history and the groups in common, whose button
// opens a group's chat; another chat opened while it is in takes it away;
// deleting the friend asks first and takes the friend and the chat away.
TEST_F(People, ThePersonsDrawer) {
  OpenBySearch(me(), "Demo Two", kSecond);
  ClickTwiceWhileSliding("@mainPage/singleSettingsButton", kPersonDrawer);
  OpenDrawer("@mainPage/singleSettingsButton", kPersonDrawer);
  EXPECT_EQ(me().Prop(kPersonDrawer + "/drawerName", "text").toString(), "Demo Two");

  // The remark's input takes the keyboard: a person's keys, through the X
  // server, go to it.
  const QString remark = "Twoey";
  me().Click(kPersonDrawer + "/remarkEditIcon");
  ASSERT_TRUE(me().WaitVisible(kPersonDrawer + "/remarkInput")) << "the remark is edited in place";
  me().WaitKeyboard(kPersonDrawer + "/remarkInput");
  me().Key("A", "ctrl");
  me().Type(remark);
  me().Key("Return");
  ASSERT_TRUE(me().WaitGone(kPersonDrawer + "/remarkInput")) << me().Windows();
  EXPECT_TRUE(Until([&] { return me().Prop(kPersonDrawer + "/remarkLabel", "text").toString().endsWith(remark); }))
      << me().Prop(kPersonDrawer + "/remarkLabel", "text").toString().toStdString();

  const QString row = "@mainPage/sessionList/sessionRow_" + kSecond;
  const bool pinned = Turn(kPersonDrawer, "topSwitch");
  EXPECT_TRUE(Until([&] { return me().Visible(row + "/rowTop") == pinned; })) << "the row is pinned";
  Turn(kPersonDrawer, "topSwitch");
  EXPECT_TRUE(Until([&] { return me().Visible(row + "/rowTop") != pinned; })) << "and back";

  me().Click(kPersonDrawer + "/addMembersRow");
  ASSERT_TRUE(me().WaitVisible("@groupMembersManagerWindow/membersPicker")) << "a group is made from here";
  me().Click("@groupMembersManagerWindow/closeButton");
  ASSERT_TRUE(Until([&] { return !WindowShown("groupMembersManagerWindow"); })) << me().Windows();
  // The window it opened took the keyboard and gave it back: the drawer
  // is still there.
  ASSERT_TRUE(Until([&] { return DrawerIn(kPersonDrawer); })) << "the drawer stays while its window is open";
  AsksFirst(kPersonDrawer, "clearHistoryRow");

  // Another chat opened from the list takes the drawer away.
  me().Click("@mainPage/sessionList/sessionRow_" + kPinned);
  ASSERT_TRUE(Until([&] { return ChatShows(kPinned); }));
  EXPECT_TRUE(Until([&] { return DrawerOut(kPersonDrawer); })) << "the person's drawer goes with its chat";

  me().Click(row);
  ASSERT_TRUE(Until([&] { return ChatShows(kSecond); }));
  OpenDrawer("@mainPage/singleSettingsButton", kPersonDrawer);
  const QString common = kPersonDrawer + "/groupsInCommonRow";
  ASSERT_TRUE(Until([&] { return me().Prop(common + "/rowValue", "text").toString().toInt() > 0; }))
      << "Demo One and Demo Two share groups";
  const int shared = me().Prop(common + "/rowValue", "text").toString().toInt();
  me().Click(common);
  const QString list = "@groupsInCommonWindow/groupsInCommonList";
  ASSERT_TRUE(me().WaitVisible(list)) << "the groups in common";
  EXPECT_EQ(me().Prop(list, "count").toInt(), shared);
  const QString first = me().Prop(list, "currentItem").toString();
  ASSERT_TRUE(first.startsWith("commonGroup_")) << first.toStdString();
  me().Click(list + "/" + first + "/commonGroupSendButton");
  EXPECT_TRUE(Until([&] { return !WindowShown("groupsInCommonWindow"); })) << me().Windows();
  EXPECT_TRUE(Until([&] { return ChatShows(first.mid(QString("commonGroup_").size())); }))
      << "its button opens the group's chat";
  EXPECT_TRUE(Until([&] { return DrawerOut(kPersonDrawer); })) << "and the person's drawer goes";

  ShowContacts();
  EXPECT_TRUE(Until([&] {
    return me().Prop(kContacts + "/contactRow_" + kSecond + "/contactName", "text").toString() == remark;
  })) << "the contacts show the remark";

  me().Click("@mainPage/chatIcon");
  me().Click(row);
  ASSERT_TRUE(Until([&] { return ChatShows(kSecond); }));
  OpenDrawer("@mainPage/singleSettingsButton", kPersonDrawer);
  ASSERT_TRUE(me().ScrollTo(kPersonDrawer + "/delFriendRow", kPersonDrawer));
  me().Click(kPersonDrawer + "/delFriendRow");
  ASSERT_TRUE(me().WaitVisible("@mainPage/alertBox")) << "deleting asks first";
  me().Click("@mainPage/alertBox/rightButton");
  EXPECT_TRUE(me().WaitGone(row, 60)) << "the chat goes";
  EXPECT_TRUE(me().WaitVisible("@mainPage/emptyPage")) << "and no other conversation opens in its place";
  ShowContacts();
  EXPECT_TRUE(me().WaitGone(kContacts + "/contactRow_" + kSecond, 60)) << "and the friend";
}

// The group drawer of a group the account only joined: none of the
// managers' controls; the member's own switches turn, and clearing the
// history and leaving ask first.
TEST_F(People, TheGroupDrawerAsMember) {
  OpenBySearch(me(), kJoinedName, kJoined);
  OpenDrawer("@mainPage/groupSettingsButton", kGroupDrawer);
  ASSERT_TRUE(me().WaitGone(kGroupDrawer + "/infoPlaceholder")) << "the group's information comes";
  for (const char* name : {"localUpload", "nameEditIcon", "introductionEditIcon", "addManagersIcon",
                           "removeManagersIcon", "addMembersIcon", "removeMembersIcon", "clearNoticeIcon",
                           "childGroupArrow", "groupManagerRow"})
    EXPECT_FALSE(me().Visible(kGroupDrawer + "/" + name)) << name << " is not a member's";
  for (const char* name : {"topSwitch", "muteSwitch", "clearHistoryRow", "reportRow", "leaveRow"})
    EXPECT_TRUE(me().Visible(kGroupDrawer + "/" + name)) << name << " is everybody's";
  me().Picture(55, "group_drawer_member", kGroupDrawer);

  for (int turn = 0; turn < 2; ++turn) {
    const bool muted = Turn(kGroupDrawer, "muteSwitch");
    EXPECT_TRUE(ReadsBack(kGroupDrawer + "/muteSwitch", muted, [&] { ReopenGroupDrawer(); }))
        << "the group is muted: " << muted;
  }
  AsksFirst(kGroupDrawer, "clearHistoryRow");
  AsksFirst(kGroupDrawer, "leaveRow");
  EXPECT_TRUE(ChatShows(kJoined)) << "the group stays";
  me().Click("@mainPage/groupSettingsButton");
  EXPECT_TRUE(Until([&] { return DrawerOut(kGroupDrawer); }));
}

// Leaving a group: once agreed, the notice that the account has left shows
// over the conversation that opens in the group's place. While it shows it
// holds a person's keys (sent through the X server, to whatever holds its
// focus): none lands in the input behind; once it is closed, they do.
TEST_F(People, TheLeftGroupNoticeHoldsTheKeyboard) {
  OpenBySearch(me(), kJoinedName, kJoined);
  OpenDrawer("@mainPage/groupSettingsButton", kGroupDrawer);
  ASSERT_TRUE(me().WaitGone(kGroupDrawer + "/infoPlaceholder")) << "the group's information comes";
  ASSERT_TRUE(me().ScrollTo(kGroupDrawer + "/leaveRow", kGroupDrawer));
  me().Click(kGroupDrawer + "/leaveRow");
  ASSERT_TRUE(me().WaitVisible("@mainPage/alertBox")) << "leaving asks first";
  me().Click("@mainPage/alertBox/rightButton");
  ASSERT_TRUE(Until([&] {
    return me().Visible("@mainPage/alertBox") &&
           me().Prop("@mainPage/alertBox/alertMessage", "text").toString() == "You have left the group";
  })) << "the notice shows";
  const QString input = "@mainPage/textArea";
  // Opened once the page has taken the conversation's draft and asked
  // for the keyboard (its last conversation is the one shown).
  ASSERT_TRUE(Until([&] {
    const QJsonObject page =
        me().Item("@mainPage/sessionListPage", {"currentAccount", "lastAccount"})["props"].toObject();
    const QString open = page["currentAccount"].toString();
    return !open.isEmpty() && open != kJoined && page["lastAccount"].toString() == open && me().Visible(input);
  })) << "another conversation opens behind it";
  me().Type("123");
  EXPECT_TRUE(me().Visible("@mainPage/alertBox")) << "the box stays";
  EXPECT_EQ(PlainText(me().Prop(input, "text").toString()), "") << "no key reached the input behind the box";
  me().Click("@mainPage/alertBox/singleButton");
  ASSERT_TRUE(me().WaitGone("@mainPage/alertBox"));
  me().Type("45");
  EXPECT_TRUE(Until([&] { return PlainText(me().Prop(input, "text").toString()) == "45"; }))
      << "the input has the keyboard again: " << me().Prop(input, "text").toString().toStdString();
  me().Key("A", "ctrl");
  me().Key("Backspace");
}

// The group drawer of a group the account manages: a second click while it
// slides in takes it out; a manager may rename and edit the introduction,
// add and remove members and open the management drawer, but not choose
// managers, hand the group on or disband it; the ban on private chats set
// there reaches the service (the drawer opened again reads it back); a
// conversation opened while it is in takes it away.
TEST_F(People, TheGroupDrawerAsManager) {
  OpenBySearch(me(), kManagedName, kManaged);
  ClickTwiceWhileSliding("@mainPage/groupSettingsButton", kGroupDrawer);
  OpenDrawer("@mainPage/groupSettingsButton", kGroupDrawer);
  ASSERT_TRUE(me().WaitGone(kGroupDrawer + "/infoPlaceholder")) << "the group's information comes";
  // (Its only members are its owner and managers: no member to remove.)
  for (const char* name : {"nameEditIcon", "introductionEditIcon", "addMembersIcon", "groupManagerRow"})
    EXPECT_TRUE(me().Visible(kGroupDrawer + "/" + name)) << name << " is a manager's";
  for (const char* name : {"addManagersIcon", "removeManagersIcon"})
    EXPECT_FALSE(me().Visible(kGroupDrawer + "/" + name)) << name << " is the owner's";
  me().Picture(54, "group_drawer_manager", kGroupDrawer);

  OpenManagerDrawer();
  for (const char* name : {"transferRow", "disbandRow"})
    EXPECT_FALSE(me().Visible(kManagerDrawer + "/" + name)) << name << " is the owner's";
  const bool banned = Turn(kManagerDrawer, "banChatSwitch");
  EXPECT_TRUE(ReadsBack(kManagerDrawer + "/banChatSwitch", banned, [&] {
    me().Click(kManagerDrawer + "/managerCloseButton");
    Until([&] { return DrawerOut(kManagerDrawer); });
    ReopenGroupDrawer();
    OpenManagerDrawer();
  })) << "the service keeps the ban on private chats";
  me().Click(kManagerDrawer + "/managerCloseButton");
  ASSERT_TRUE(Until([&] { return DrawerOut(kManagerDrawer); }));

  me().Click("@mainPage/sessionList/sessionRow_" + kPinned);
  ASSERT_TRUE(Until([&] { return ChatShows(kPinned); }));
  EXPECT_TRUE(Until([&] { return DrawerOut(kGroupDrawer); })) << "the group's drawer goes with another chat";
}

// Each box that asks for text has the keyboard in its first field as it
// opens: a person's keys (through the X server) typed once its window holds
// the X input focus, or at once after the click for the notice, which
// slides in within the main window, land there. Closed, it gives the
// keyboard back where it was: the chat's input takes the next keys, also
// after the group drawer that the boxes of a group open from has closed.
TEST_F(People, EachBoxTakesTheKeyboardAsItOpensAndGivesItBack) {
  const QString input = "@mainPage/textArea";
  QString typed;  // what the chat's input should hold
  // The chat's input has the keyboard, and the next keys land in it.
  const auto inputTakes = [&](const QString& keys) {
    ASSERT_TRUE(Until([&] { return XFocus() == "mainPage"; })) << me().Windows();
    me().Type(keys);
    typed += keys;
    EXPECT_TRUE(Until([&] { return PlainText(me().Prop(input, "text").toString()) == typed; }))
        << "the chat's input takes \"" << typed.toStdString() << "\": it holds \""
        << PlainText(me().Prop(input, "text").toString()).toStdString() << "\"";
  };
  // Keys typed as soon as the box's window holds the X input focus land in
  // its first field, after what it held.
  const auto fieldTakes = [&](const QString& window, const QString& field, const QString& keys) {
    ASSERT_TRUE(Until([&] { return XFocus() == window; })) << me().Windows();
    const QString before = me().Prop("@" + window + "/" + field, "text").toString();
    me().Type(keys);
    EXPECT_TRUE(Until([&] { return me().Prop("@" + window + "/" + field, "text").toString() == before + keys; }))
        << window.toStdString() << " holds \"" << me().Prop("@" + window + "/" + field, "text").toString().toStdString()
        << "\"; " << me().Windows();
  };
  const auto closeWindow = [&](const QString& window) {
    me().Click("@" + window + "/closeButton");
    ASSERT_TRUE(Until([&] { return !WindowShown(window); })) << me().Windows();
  };

  OpenBySearch(me(), kManagedName, kManaged);
  me().Click(input);
  inputTakes("Boxes");
  me().Click("@mainPage/sendButton");
  const QString sent = RowOf("Boxes");
  ASSERT_TRUE(me().WaitVisible(sent)) << "sent";
  typed.clear();
  me().Click(input);

  me().Click(sent + "/messageText", {{"button", "right"}});
  ASSERT_TRUE(me().ClickOnce("menuForward", "@forwardPopupWindow/forwardPicker")) << "the forward window opens";
  fieldTakes("forwardPopupWindow", "forwardContactsPage/forwardSearchBar/searchInput", "Demo");
  closeWindow("forwardPopupWindow");
  inputTakes("a");

  ASSERT_TRUE(me().ClickOnce("@mainPage/avatarArea", "editUserInfoButton")) << me().Windows();
  ASSERT_TRUE(me().ClickOnce("editUserInfoButton", "@userInfoEditWindow/nickInput")) << "the profile editor opens";
  fieldTakes("userInfoEditWindow", "nickInput", "Ada");
  closeWindow("userInfoEditWindow");
  inputTakes("b");
  OpenDrawer("@mainPage/groupSettingsButton", kGroupDrawer);
  ASSERT_TRUE(me().WaitGone(kGroupDrawer + "/infoPlaceholder")) << "the group's information comes";

  me().Click(kGroupDrawer + "/addMembersIcon");
  fieldTakes("groupMembersManagerWindow", "pickerContactSearch/searchInput", "Demo");
  closeWindow("groupMembersManagerWindow");
  EXPECT_TRUE(DrawerIn(kGroupDrawer)) << "the drawer stays";

  // Typed at once: the keys come while the notice slides in.
  const QString notice = kGroupDrawer + "/groupNoticeContent";
  const QString meeting = "Meeting at 10";
  me().Click(kGroupDrawer + "/noticeOpenArea");
  me().Type(meeting);
  EXPECT_TRUE(Until([&] { return me().Prop(notice + "/noticeArea", "text").toString() == meeting; }))
      << "the notice holds \"" << me().Prop(notice + "/noticeArea", "text").toString().toStdString() << "\"";
  EXPECT_EQ(me().Prop(notice + "/noticeCounter", "text").toString(), "13/500");
  me().Click(notice + "/noticeCancelButton");
  ASSERT_TRUE(me().WaitVisible("@mainPage/alertBox")) << "leaving the edit asks first";
  me().Click("@mainPage/alertBox/rightButton");
  ASSERT_TRUE(Until([&] { return DrawerOut(notice); })) << "the notice closes";

  OpenManagerDrawer();
  ASSERT_TRUE(me().ScrollTo(kManagerDrawer + "/banListRow", kManagerDrawer));
  const QString banList = "@mainPage/groupBanListDrawer";
  ASSERT_TRUE(me().ClickOnce(kManagerDrawer + "/banListRow", [&] { return DrawerIn(banList); }));
  // Its add button or picture shows once the list has loaded.
  const QString addButton = banList + "/addBanUsersButton", addIcon = banList + "/addBanUserIcon";
  ASSERT_TRUE(Until([&] { return me().Visible(addButton) || me().Visible(addIcon); })) << "the ban list loads";
  me().Click(me().Visible(addButton) ? addButton : addIcon);
  fieldTakes("addSingleUserBanWindow", "pickerMemberSearch/memberSearchInput/searchInput", "Demo");
  closeWindow("addSingleUserBanWindow");
  EXPECT_TRUE(DrawerIn(banList)) << "the ban list stays";

  me().Click(banList + "/banListCloseButton");
  ASSERT_TRUE(Until([&] { return DrawerOut(banList); }));
  ASSERT_TRUE(me().ClickOnce("@mainPage/groupSettingsButton", [&] { return DrawerOut(kGroupDrawer); }));
  inputTakes("c");
  me().Key("A", "ctrl");
  me().Key("Backspace");
}

// Last: the avatar card's quit ends the program, cleanly.
TEST_F(People, QuitEndsTheProgram) {
  ASSERT_TRUE(me().ClickOnce("@mainPage/avatarArea", "quitRow")) << me().Windows();
  me().Click("quitRow");
  Program& program = *g_world->program;
  ASSERT_TRUE(program.WaitForExit()) << "quit ends the program";
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
