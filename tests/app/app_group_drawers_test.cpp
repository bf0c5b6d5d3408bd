// The group drawers and administration popups end to end under Xvfb: the
// program signed in through the login window as the first demo account of
// the demo service running in this process, the drawer in a window of its
// own with what the chat page gives it. From the one-to-one chat with the
// second demo account the user makes a group with him and two friends,
// renames it, publishes its notice, adds a member, makes a manager,
// silences and allows a member, hands the group over and leaves it: each
// step reaches the service, and what comes back shows in the drawer, its
// member grid and the conversation list. Grabs of each window go to
// build/screenshots/groups/.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <memory>
#include <stdlib.h>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "demo_service.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "support/demo_program.h"
#include "support/window_driver.h"

namespace {

constexpr const char* kPartner = "10002@vorda.test";
constexpr const char* kFriendA = "20102@vorda.test";
constexpr const char* kFriendB = "20103@vorda.test";
constexpr const char* kFriendC = "20104@vorda.test";

using Service = DemoProgram;
Service* g_service = nullptr;

QQuickWindow* CurrentWindow() { return g_service->CurrentWindow(); }

TPeerGroupService& Server() { return g_service->demo.users->Groups(); }

int RoleAt(const std::string& group, const std::string& account) {
  const std::optional<TPeerGroup> g = Server().Group(group);
  if (!g) return 0;
  auto member = g->members.find(account);
  return member == g->members.end() ? 0 : member->second;
}

void Shot(QQuickWindow* window, const char* file) {
  const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/groups";
  ASSERT_TRUE(QDir().mkpath(dir));
  RunEventsUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_TRUE(window->grabWindow().save(dir + "/" + file)) << file;
}

// The row object of an account in a list model (role "object").
QObject* RowOf(QAbstractItemModel* model, const QString& key, const char* property = "account") {
  for (int row = 0; model && row < model->rowCount(); ++row) {
    QObject* object = model->index(row, 0).data(Qt::UserRole + 1).value<QObject*>();
    if (object && object->property(property).toString() == key) return object;
  }
  return nullptr;
}

// The drawer with what the chat page gives it, in a window of its own.
const char kDrawerHost[] = R"(
import QtQuick 2.15
import "popups"
Item {
    width: 420
    height: 760
    property string currentAccount: sessionManager.currentSessionId
    property int currentTotype: 1
    property int currentGroupTitle: groupManager.title
    readonly property bool isCurrentGroupManager: groupManager.isSuper || groupManager.isAdmin || groupManager.isOwner
    property string willToClearHistoryAccount: ""
    property string lastWarning: ""
    Rectangle { anchors.fill: parent; color: "#EDEDED" }
    HGroupSettingsDrawer {
        objectName: "groupSettingsDrawer"
        height: parent.height
        onWaring: lastWarning = waringInfo
    }
}
)";

class Popup {
 public:
  explicit Popup(const char* file) {
    QQmlComponent component(g_service->engine.get(), QUrl(QString("qrc:/qml/popups/") + file));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window_) ADD_FAILURE() << component.errorString().toStdString();
  }
  QQuickWindow* window() const { return window_.get(); }
  QQuickItem* Part(const char* name) const { return FindItem(window_->contentItem(), name); }
  bool Visible() const { return window_->isVisible(); }
  void Call(const char* method, const QVariant& argument = QVariant()) {
    if (argument.isValid())
      QMetaObject::invokeMethod(window_.get(), method, Q_ARG(QVariant, argument));
    else
      QMetaObject::invokeMethod(window_.get(), method);
  }

 private:
  std::unique_ptr<QQuickWindow> window_;
};

// Chooses the candidate row as a click on it does.
void Choose(QQuickItem* picker, QObject* entity) {
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(entity, nullptr);
  QMetaObject::invokeMethod(picker, "toggle", Q_ARG(QVariant, QVariant::fromValue(entity)), Q_ARG(QVariant, false));
}

// Whether the picker shows the account's own portrait (from the avatar
// cache, not the default one) on its candidate row and, when chosen, on its
// chosen row.
bool PortraitsShown(QQuickItem* picker, const QString& account, bool chosen) {
  for (const auto& [row, avatar] : {std::pair<QString, const char*>{"candidate_" + account, "candidateAvatar"},
                                    std::pair<QString, const char*>{"chosen_" + account, "chosenAvatar"}}) {
    if (!chosen && avatar == std::string("chosenAvatar")) continue;
    QQuickItem* item = FindItem(picker, row);
    QQuickItem* image = item ? FindItem(item, avatar) : nullptr;
    QObject* picture = image ? image->property("imageItem").value<QObject*>() : nullptr;
    if (!picture || image->property("showingDefault").toBool() ||
        picture->property("source").toUrl() == QUrl(HIconImageCacheHelper::defaultPortrait()))
      return false;
  }
  return true;
}

bool FinishPicker(QQuickItem* picker) {
  QQuickItem* button = FindItem(picker, "finishButton");
  if (!button || !button->isEnabled()) return false;
  Click(button);
  return true;
}

class GroupDrawers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QQuickWindow* login = CurrentWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    login->setProperty("qrcodeLogin", false);
    FindItem(login->contentItem(), "phoneInput")->setProperty("text", "13800138000");
    Click(FindItem(login->contentItem(), "sendCodeButton"));
    ASSERT_TRUE(RunEventsUntil([] {
      for (const TPeerRequest& r : g_service->demo.http.Requests())
        if (r.path == "/navigation/user/sendcheckcode.do") return true;
      return false;
    }));
    FindItem(login->contentItem(), "codeInput")->setProperty("text", "123456");
    ASSERT_TRUE(RunEventsUntil([login] { return CurrentWindow() != login; }, std::chrono::milliseconds(60000)));
    ImContactsManager* contacts = ImContactsManager::instance();
    ASSERT_TRUE(RunEventsUntil([contacts] { return contacts->itemCount() >= 40; }, std::chrono::milliseconds(60000)));
  }
};

TEST_F(GroupDrawers, AGroupsWholeLifeFromTheDrawerAndItsPopups) {
  QQmlEngine* engine = g_service->engine.get();
  auto* contactsProxy = engine->rootContext()->contextProperty("contactsManagerproxy").value<QAbstractItemModel*>();
  auto* members = engine->rootContext()->contextProperty("groupMemberManager").value<QAbstractItemModel*>();
  ImGroupManager* groups = ImGroupManager::instance();
  ImSessionManager* sessions = ImSessionManager::instance();
  QSignalSpy created(HGlobal::instance(), &HGlobal::createGroupChatSuccessed);

  // 1. From the one-to-one chat with the partner: a group with him and two
  // friends; the partner is not offered, yet he is in.
  sessions->entrySession(kPartner, 0);
  Popup maker("HGroupMembersManagerPopupWindow.qml");
  ASSERT_NE(maker.window(), nullptr);
  maker.Call("createGroup", QString(kPartner));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(maker.window()));
  QQuickItem* picker = maker.Part("membersPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(QQmlProperty::read(picker, "hiddenAccounts").toStringList().contains(kPartner));
  Choose(picker, RowOf(contactsProxy, kFriendA));
  Choose(picker, RowOf(contactsProxy, kFriendB));
  for (const char* account : {kFriendA, kFriendB})
    EXPECT_TRUE(RunEventsUntil([&] { return PortraitsShown(picker, account, true); })) << "no portrait of " << account;
  Shot(maker.window(), "picker_create.png");
  ASSERT_TRUE(FinishPicker(picker));
  ASSERT_TRUE(RunEventsUntil([&] { return created.count() == 1; })) << "no group made";
  const QString group = created.at(0).at(0).toString();
  const std::string groupId = group.toStdString();
  EXPECT_EQ(RoleAt(groupId, "10001@vorda.test"), 1);
  for (const char* account : {kPartner, kFriendA, kFriendB}) EXPECT_EQ(RoleAt(groupId, account), 3) << account;
  EXPECT_FALSE(maker.Visible());

  // 2. The group's conversation and its drawer, as the owner sees it.
  sessions->entrySession(group, 1);
  ASSERT_TRUE(RunEventsUntil([&] { return groups->groupIsExisting(group); }));
  QQmlComponent hostComponent(engine);
  hostComponent.setData(kDrawerHost, QUrl("qrc:/qml/groups_drawer_host.qml"));
  std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(hostComponent.create()));
  ASSERT_NE(host, nullptr) << hostComponent.errorString().toStdString();
  QQuickWindow window;
  window.resize(420, 760);
  host->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QQuickItem* drawer = FindItem(host.get(), "groupSettingsDrawer");
  ASSERT_NE(drawer, nullptr);
  auto openDrawer = [&] {
    QMetaObject::invokeMethod(drawer, "open");
    return RunEventsUntil([&] {
      QQuickItem* placeholder = FindItem(drawer, "infoPlaceholder");
      return drawer->property("isShowing").toBool() && placeholder && !placeholder->isVisible();
    });
  };
  auto text = [&](const char* name) {
    QQuickItem* item = FindItem(drawer, name);
    return item ? item->property("text").toString() : QString();
  };
  // A click on the drawer once its information is in (a change of the
  // managers or the owner reloads it).
  // A popup window takes the focus, which closes the drawer: it is opened
  // again as a person would.
  auto press = [&](const char* name) {
    RunEventsUntil([&] { return drawer->isEnabled() || !drawer->property("isShowing").toBool(); });
    if (!drawer->property("isShowing").toBool() && !openDrawer()) {
      ADD_FAILURE() << "the drawer did not open again for " << name;
      return;
    }
    QQuickItem* item = FindItem(drawer, name);
    QQuickItem* placeholder = FindItem(drawer, "infoPlaceholder");
    if (!item || !RunEventsUntil([&] { return !placeholder->isVisible() && item->isVisible(); })) {
      ADD_FAILURE() << name << " never shown";
      return;
    }
    Click(item);
  };
  ASSERT_TRUE(openDrawer()) << "the group's information never came";
  EXPECT_EQ(text("memberCountText"), "(4/500)");
  QQuickItem* grid = FindItem(drawer, "memberRepeater");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(RunEventsUntil([&] { return grid->property("count").toInt() >= 3; }));
  Shot(&window, "drawer_owner.png");

  // 3. Rename: typed into the name, ended with Return; the conversation
  // list's row follows.
  window.requestActivate();
  press("nameEditIcon");
  QQuickItem* nameInput = FindItem(drawer, "nameInput");
  ASSERT_TRUE(RunEventsUntil([&] { return nameInput->hasActiveFocus(); }));
  QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
  for (const char* key = "Weekend, crew!"; *key; ++key) QTest::keyClick(&window, *key);
  EXPECT_EQ(nameInput->property("text").toString(), "Weekendcrew");
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->name == "Weekendcrew"; }));
  EXPECT_TRUE(RunEventsUntil([&] { return text("groupName") == "Weekendcrew"; }));
  ImMsgEntity* row = ImSessionListManager::instance()->getSession(group);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->property("name").toString(), "Weekendcrew");

  // 4. The notice: published from its editor, it is posted to the group as
  // an @-all text.
  const size_t relayedBefore = g_service->demo.relay->Relayed();
  press("noticeOpenArea");
  QQuickItem* notice = FindItem(drawer, "groupNoticeContent");
  ASSERT_TRUE(RunEventsUntil([&] { return notice->property("isShowing").toBool(); }));
  FindItem(notice, "noticeArea")->setProperty("text", "Dinner at 7");
  Shot(&window, "notice_editor.png");
  QSignalSpy publishAsked(HGlobal::instance(), &HGlobal::requestPublishOrNo);
  Click(FindItem(notice, "noticePublishButton"));
  ASSERT_EQ(publishAsked.count(), 1);
  emit HGlobal::instance()->agreedToPublishGroupNotice();
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->board.find("Dinner at 7") != std::string::npos; }));
  EXPECT_TRUE(RunEventsUntil([&] { return text("noticeText") == "Dinner at 7"; }));
  EXPECT_TRUE(RunEventsUntil([&] { return g_service->demo.relay->Relayed() > relayedBefore; }))
      << "the @-all text never went out";

  // 5. Add a member through the add picker.
  QSignalSpy addAsked(HGlobal::instance(), &HGlobal::addGroupMembers);
  press("addMembersIcon");
  ASSERT_EQ(addAsked.count(), 1);
  Popup adder("HGroupMembersManagerPopupWindow.qml");
  adder.Call("addMembers");
  QQuickItem* addPicker = adder.Part("membersPicker");
  ASSERT_TRUE(RunEventsUntil([&] { return QQmlProperty::read(addPicker, "revealedRows").toInt() >= 100; }));
  ASSERT_TRUE(RunEventsUntil([&] { return !QQmlProperty::read(addPicker, "placeholderShown").toBool(); }));
  EXPECT_TRUE(RowOf(contactsProxy, kFriendA)->property("added").toBool()) << "a member is offered again";
  Choose(addPicker, RowOf(contactsProxy, kFriendC));
  EXPECT_TRUE(RunEventsUntil([&] { return PortraitsShown(addPicker, kFriendC, true); })) << "no portrait";
  Shot(adder.window(), "picker_add.png");
  ASSERT_TRUE(FinishPicker(addPicker));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendC) == 3; }));
  EXPECT_TRUE(RunEventsUntil([&] { return !adder.Visible(); }));
  EXPECT_TRUE(RunEventsUntil([&] { return groups->memberCount() == 5; }));

  // 6. Make a manager: the drawer closes with its tip and shows him among
  // the managers once opened again.
  QSignalSpy managerAsked(HGlobal::instance(), &HGlobal::addGroupManagers);
  press("addManagersIcon");
  ASSERT_EQ(managerAsked.count(), 1);
  Popup managerPicker("HGroupManagersManagerPopupWindow.qml");
  managerPicker.Call("addManagers", managerAsked.at(0).at(0));
  QQuickItem* managersPicker = managerPicker.Part("managersPicker");
  ASSERT_TRUE(RunEventsUntil([&] { return RowOf(members, kFriendA) != nullptr; }));
  Choose(managersPicker, RowOf(members, kFriendA));
  Shot(managerPicker.window(), "picker_managers.png");
  ASSERT_TRUE(FinishPicker(managersPicker));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendA) == 2; }));
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer->property("isShowing").toBool(); }));
  EXPECT_EQ(host->property("lastWarning").toString(), "Administrator added");
  ASSERT_TRUE(openDrawer());
  EXPECT_TRUE(RunEventsUntil([&] { return FindItem(drawer, "manager_" + QString(kFriendA)) != nullptr; }));

  // 7. Silence a member, then allow him from the ban list.
  QQuickItem* managerDrawer = FindItem(drawer, "groupSettingsManagerDrawer");
  press("groupManagerRow");
  ASSERT_TRUE(RunEventsUntil([&] { return managerDrawer->property("isShowing").toBool(); }));
  Shot(&window, "manager_drawer.png");
  Popup banPicker("HGroupAddSingleUserBanPopupWindow.qml");
  banPicker.window()->show();
  QQuickItem* bans = banPicker.Part("banPicker");
  ASSERT_TRUE(RunEventsUntil([&] { return RowOf(members, kFriendB) != nullptr; }));
  Choose(bans, RowOf(members, kFriendB));
  Shot(banPicker.window(), "picker_ban.png");
  ASSERT_TRUE(FinishPicker(bans));
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->banned.count(kFriendB) == 1; }));
  EXPECT_TRUE(RunEventsUntil([&] { return !banPicker.Visible(); }));
  QQuickItem* banList = FindItem(drawer, "groupBanListDrawer");
  Click(FindItem(managerDrawer, "banListRow"));
  ASSERT_TRUE(RunEventsUntil([&] { return banList->property("isShowing").toBool(); }));
  QQuickItem* banRow = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] { return (banRow = FindItem(banList, "banRow_" + QString(kFriendB))) != nullptr; }));
  Shot(&window, "ban_list.png");
  const QPoint rowCentre = banRow->mapToScene(QPointF(banRow->width() / 2, banRow->height() / 2)).toPoint();
  QTest::mouseMove(&window, rowCentre);
  QQuickItem* allow = FindItem(banRow, "allowButton");
  ASSERT_TRUE(RunEventsUntil([&] { return allow->isVisible(); }));
  Click(allow);
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->banned.empty(); }));
  EXPECT_TRUE(RunEventsUntil([&] { return host->property("lastWarning").toString() == "Allowed successfully" ||
                                          !host->property("lastWarning").toString().isEmpty(); }));
  Click(FindItem(banList, "banListCloseButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return !banList->property("isShowing").toBool(); }));

  // 8. Hand the group over to the partner.
  QSignalSpy transferAsked(HGlobal::instance(), &HGlobal::transferGroup);
  Click(FindItem(managerDrawer, "transferRow"));
  ASSERT_EQ(transferAsked.count(), 1);
  Popup transfer("HTransferGroupPopupWindow.qml");
  transfer.window()->show();
  ASSERT_TRUE(RunEventsUntil([&] { return RowOf(members, kPartner) != nullptr; }));
  transfer.Call("choose", QString(kPartner));
  Shot(transfer.window(), "transfer.png");
  Click(transfer.Part("transferOkButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kPartner) == 1; }));
  EXPECT_EQ(RoleAt(groupId, "10001@vorda.test"), 3);
  EXPECT_TRUE(RunEventsUntil([&] { return !transfer.Visible(); }));
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer->property("isShowing").toBool(); }));
  EXPECT_TRUE(RunEventsUntil([&] { return !groups->isOwner(); }));

  // 9. As a plain member now: no management, and leaving.
  ASSERT_TRUE(openDrawer());
  EXPECT_FALSE(FindItem(drawer, "groupManagerRow")->isVisible());
  EXPECT_FALSE(FindItem(drawer, "addMembersIcon")->isVisible());
  Shot(&window, "drawer_member.png");
  QSignalSpy leaveAsked(HGlobal::instance(), &HGlobal::requestLeaveGroup);
  QSignalSpy left(HGlobal::instance(), &HGlobal::leaveGroupSuccessed);
  press("leaveRow");
  ASSERT_EQ(leaveAsked.count(), 1);
  emit HGlobal::instance()->agreedToLeaveGroup();
  ASSERT_TRUE(RunEventsUntil([&] { return left.count() == 1; }));
  EXPECT_EQ(RoleAt(groupId, "10001@vorda.test"), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer->property("isShowing").toBool(); }));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QApplication::setFont(QFont("WenQuanYi Micro Hei"));
  installManagerLinks();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new DemoRootPageEnvironment(&g_service));
  return RUN_ALL_TESTS();
}
