// The group drawers and administration popups end to end in the real main
// window under Xvfb (OpenGL): the program signed in through the login
// window as the first demo account of the demo service running in this
// process, and driven as a person would, by clicks and keys on the items.
// From the one-to-one chat with the second demo account the user makes a
// group with him and two friends, renames it, publishes its notice, adds
// members, makes a manager (past the managers' limit first), silences and
// allows a member, hands the group over and leaves it; in the official main
// group he unbinds a child group and binds another group of his for
// duplicate removal. The drawers' rows and buttons open the popups through
// the main window's factory, and the main window's confirmation box takes
// every answer. Each step reaches the service, and what comes back shows in
// the drawer, its member grid and the conversation list. Grabs go to
// build/screenshots/groups/.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_user_entity.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "demo_service.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "groups/im_group_manager.h"
#include "peer_json.h"
#include "shell/manager_links.h"
#include "support/delivery_recorder.h"
#include "support/demo_program.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/window_driver.h"

namespace {

constexpr const char* kMe = "10001@vorda.test";
constexpr const char* kPartner = "10002@vorda.test";
constexpr const char* kFriendA = "20102@vorda.test";
constexpr const char* kFriendB = "20103@vorda.test";
constexpr const char* kFriendC = "20104@vorda.test";
constexpr const char* kFriendD = "20105@vorda.test";
// The official main group of the demo account and one of its child groups.
constexpr const char* kMainGroup = "1@group.vorda.test";
constexpr const char* kChildGroup = "6@group.vorda.test";
constexpr const char* kOtherOwnGroup = "2@group.vorda.test";
// A demo group the user administers.
constexpr const char* kManagedGroup = "3@group.vorda.test";

DemoProgram* g_service = nullptr;

TPeerGroupService& Server() { return g_service->demo.users->Groups(); }

// Holds every "getinfo" of one group at the service until another group (or
// none) is named: the group's information is slow to come. Whatever is
// held goes on when the hold ends, and the service's own route is put back.
class HeldInformation {
 public:
  HeldInformation() : state_(std::make_shared<State>()), answer_(g_service->demo.http.HandlerOf(kPath)) {
    g_service->demo.http.SetHandler(kPath, [state = state_, answer = answer_](const TPeerRequest& request) {
      const Json::Value body = ParsePeerJson(request.body);
      const std::string group = body["cmd"].asString() == "getinfo" ? body["groupid"].asString() : "";
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.wait(lock, [&] { return group.empty() || group != state->group; });
      lock.unlock();
      return answer(request);
    });
  }
  ~HeldInformation() {
    Hold("");
    g_service->demo.http.SetHandler(kPath, answer_);
  }
  void Hold(const std::string& group) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->group = group;
    state_->changed.notify_all();
  }

 private:
  static constexpr const char* kPath = "/group/info/process.do";
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string group;
  };
  std::shared_ptr<State> state_;
  TestPeer::Handler answer_;
};

int RoleAt(const std::string& group, const std::string& account) {
  const std::optional<TPeerGroup> g = Server().Group(group);
  if (!g) return 0;
  auto member = g->members.find(account);
  return member == g->members.end() ? 0 : member->second;
}

QQuickItem* Part(QQuickItem* item, const QString& name) { return item ? FindItem(item, name) : nullptr; }
QQuickItem* Part(QQuickWindow* window, const QString& name) {
  return window ? FindItem(window->contentItem(), name) : nullptr;
}

// Scrolls each list or flickable holding the item until it is in view, as
// a person scrolls to what he wants to click.
void Reveal(QQuickItem* item) {
  for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
    if (!view->inherits("QQuickFlickable")) continue;
    auto* content = view->property("contentItem").value<QQuickItem*>();
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal shown = view->property("contentY").toReal();
    if (top >= shown && top + item->height() <= shown + view->height()) continue;
    const qreal end = std::max(0.0, view->property("contentHeight").toReal() - view->height());
    view->setProperty("contentY", std::clamp(top + item->height() / 2 - view->height() / 2, 0.0, end));
  }
}

// The item of that name once it exists and shows, scrolled into view and
// still; looked up again when a list replaced it meanwhile.
QQuickItem* Shown(QQuickItem* root, const QString& name) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    QQuickItem* found = nullptr;
    RunEventsUntil([&] {
      found = Part(root, name);
      return found && found->isVisible();
    });
    if (!found || !found->isVisible()) return nullptr;
    Reveal(found);
    if (QQuickItem* item = StandingStill(found)) return item;
  }
  return nullptr;
}

// The shown top-level window of that object name (the factory's popups and
// the windows the drawers hold).
QQuickWindow* ShownWindow(const QString& name) {
  QQuickWindow* found = nullptr;
  RunEventsUntil([&] {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      auto* quick = qobject_cast<QQuickWindow*>(window);
      if (quick && quick->objectName() == name && quick->isVisible()) found = quick;
    }
    return found != nullptr && QTest::qWaitForWindowExposed(found, 50);
  });
  return found;
}

// How many shown items below the root bear that name (a list shows a
// person in one row).
int ShownCount(QQuickItem* root, const QString& name) {
  if (!root->isVisible()) return 0;
  int count = root->objectName() == name ? 1 : 0;
  for (QQuickItem* child : root->childItems()) count += ShownCount(child, name);
  return count;
}

// Whether a popup window has closed: hidden, or destroyed as the main
// window's factory does with a closed popup.
bool Hidden(const QPointer<QQuickWindow>& window) { return !window || !window->isVisible(); }

void Shot(QQuickWindow* window, const char* file) {
  ASSERT_NE(window, nullptr) << file;
  const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/groups";
  ASSERT_TRUE(QDir().mkpath(dir));
  QTest::qWait(150);  // the frames of what just changed
  EXPECT_TRUE(window->grabWindow().save(dir + "/" + file)) << file;
}

void Type(QWindow* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

QPoint Centre(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Whether the picker shows the account's own portrait (from the avatar
// cache, not the default one) on its candidate row and, when chosen, on its
// chosen row.
bool PortraitsShown(QQuickItem* picker, const QString& account, bool chosen) {
  std::vector<std::pair<QString, const char*>> rows = {{"candidate_" + account, "candidateAvatar"}};
  if (chosen) rows.push_back({"chosen_" + account, "chosenAvatar"});
  for (const auto& [row, avatar] : rows) {
    QQuickItem* image = Part(Part(picker, row), avatar);
    QObject* picture = image ? image->property("imageItem").value<QObject*>() : nullptr;
    if (!picture || image->property("showingDefault").toBool() ||
        picture->property("source").toUrl() == QUrl(HIconImageCacheHelper::defaultPortrait()))
      return false;
  }
  return true;
}

// Chooses a candidate of a picker by a click on its row.
bool Choose(QQuickItem* picker, const QString& account) {
  QQuickItem* row = Shown(picker, "candidate_" + account);
  QQuickItem* chosen = nullptr;
  return ClickOnce(row, [&] { return (chosen = Part(picker, "chosen_" + account)) != nullptr; });
}

// Takes a chosen row back by its remove button.
bool Unchoose(QQuickItem* picker, const QString& account) {
  QQuickItem* row = Part(picker, "chosen_" + account);
  return ClickOnce(Part(row, "removeChosen"), [&] { return Part(picker, "chosen_" + account) == nullptr; });
}

bool FinishPicker(QQuickItem* picker) {
  QQuickItem* button = Part(picker, "finishButton");
  if (!button || !RunEventsUntil([button] { return button->isEnabled(); })) return false;
  Click(button);
  return true;
}

class GroupDrawers : public ::testing::Test {
 protected:
  // Signs in through the login window's phone form, once per process; the
  // contacts are in.
  static void SetUpTestSuite() {
    QQuickWindow* login = g_service->CurrentWindow();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    login->setProperty("qrcodeLogin", false);
    Part(login, "phoneInput")->setProperty("text", "13800138000");
    Click(Part(login, "sendCodeButton"));
    ASSERT_TRUE(RunEventsUntil([] {
      for (const TPeerRequest& r : g_service->demo.http.Requests())
        if (r.path == "/navigation/user/sendcheckcode.do") return true;
      return false;
    }));
    Part(login, "codeInput")->setProperty("text", "123456");
    ASSERT_TRUE(RunEventsUntil([login] { return g_service->CurrentWindow() != login; }, std::chrono::seconds(60)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g_service->CurrentWindow()));
    ImContactsManager* contacts = ImContactsManager::instance();
    ASSERT_TRUE(RunEventsUntil([contacts] { return contacts->itemCount() >= 40; }, std::chrono::seconds(60)));
  }

  void SetUp() override {
    main_ = g_service->CurrentWindow();
    ASSERT_NE(main_, nullptr);
    ASSERT_EQ(main_->objectName(), "mainPage");
    main_->requestActivate();
    // The window makes the drawer on its first opening; these tests watch
    // it from before that.
    QQuickItem* holder = Part(main_, "groupSettingsDrawerHolder");
    ASSERT_NE(holder, nullptr);
    QMetaObject::invokeMethod(holder, "get");
    drawer_ = Part(main_, "groupSettingsDrawer");
    ASSERT_NE(drawer_, nullptr);
  }

  // Opens the one-to-one chat as a person does: the friend's card from the
  // contacts tab, its "Send message".
  void OpenChatWith(const QString& account, const char* letter) {
    ASSERT_TRUE(ClickOnce(Part(main_, "contactsIcon"), [this] { return main_->property("currentPageIndex") == 1; }));
    QQuickItem* page = Part(Part(main_, "contactsPageLoader"), "contactsPage");
    ASSERT_TRUE(ClickOnce(Part(page, "myFriendEntry"), [&] { return page->property("contactsSubIndex") == 20; }));
    // Jumps again while the list is still being laid out: a row off screen
    // is not made.
    RunEventsUntil([&] {
      QMetaObject::invokeMethod(page, "jumpToLetter", Q_ARG(QVariant, QString(letter)));
      return Part(page, "contactRow_" + account) != nullptr;
    });
    QQuickItem* row = Shown(page, "contactRow_" + account);
    ASSERT_NE(row, nullptr);
    // The pointer comes onto the row once, from beside its middle.
    QTest::mouseMove(main_, Centre(row) - QPoint(row->width() / 4, 0));
    QTest::mouseMove(main_, Centre(row));
    QQuickWindow* card = nullptr;
    ASSERT_TRUE(RunEventsUntil([&] {
      card = qobject_cast<QQuickWindow*>(page->property("popup").value<QObject*>());
      return card && card->isVisible();
    })) << "the contact's card shows on the first hover";
    ASSERT_TRUE(ClickOnce(Shown(card->contentItem(), "cardButton"),
                           [&] { return ImSessionManager::instance()->currentSessionId() == account; }));
    ASSERT_TRUE(RunEventsUntil([this] { return main_->property("currentPageIndex") == 0; }));
  }

  // Opens a conversation from the conversation list.
  void OpenConversation(const QString& account) {
    ASSERT_TRUE(ClickOnce(Part(main_, "chatIcon"), [this] { return main_->property("currentPageIndex") == 0; }));
    // The row is looked up once it stands still: the list may still be
    // reordering after the previous case, and a row reused for another
    // conversation would open that one.
    const auto opened = [&] { return ImSessionManager::instance()->currentSessionId() == account; };
    ASSERT_TRUE(ClickOnce(Shown(main_->contentItem(), "sessionRow_" + account), opened))
        << "open: " << ImSessionManager::instance()->currentSessionId().toStdString();
  }

  // The main window active again, as when a person comes back to it from a
  // popup window: the drawers' items take the focus only then.
  bool Activate() {
    main_->requestActivate();
    return QTest::qWaitForWindowActive(main_);
  }

  // Whether the group's drawer is about to reload itself: it does so, if it
  // shows, a second after a change of the managers or the owner, covering
  // its rows with the placeholder and closing the drawers it holds.
  bool ReloadPending() const { return drawer_->property("reloadPending").toBool(); }

  // The group's drawer shown with its information in and no reload pending,
  // opened from the chat page's title bar when closed. A drawer that is
  // closing (it stops taking input first, when a popup window took the focus)
  // is let close first; a closed one is transparent.
  bool OpenDrawer() {
    auto showing = [this] { return drawer_->property("isShowing").toBool(); };
    auto closed = [this] { return drawer_->opacity() == 0; };
    auto ready = [this, showing] {
      QQuickItem* placeholder = Part(drawer_, "infoPlaceholder");
      return showing() && placeholder && !placeholder->isVisible() && drawer_->isEnabled() && !ReloadPending();
    };
    if (!RunEventsUntil([&] { return ready() || closed(); })) return false;
    if (ready()) return true;
    return Activate() && ClickOnce(Shown(main_->contentItem(), "groupSettingsButton"), ready);
  }

  // A click on a row or icon of the drawer, opening it first when a popup
  // window took the focus and closed it.
  void Press(const char* name) {
    ASSERT_TRUE(OpenDrawer()) << "the drawer did not open for " << name;
    ASSERT_TRUE(Activate());
    QQuickItem* item = Shown(drawer_, name);
    ASSERT_NE(item, nullptr) << name << " never shown";
    Click(item);
  }

  // The management drawer opened from the group's drawer, in the active
  // main window; opened again when a reload of the group's drawer closed it,
  // until it shows with no reload pending.
  QQuickItem* OpenManagerDrawer() {
    QQuickItem* managerDrawer = Part(drawer_, "groupSettingsManagerDrawer");
    auto open = [&] {
      return managerDrawer->property("isShowing").toBool() && managerDrawer->isEnabled() &&
             QGuiApplication::focusWindow() == main_;
    };
    // Open, or closed and not opening (a closed drawer is transparent).
    auto stays = [&] {
      return RunEventsUntil([&] { return open() || managerDrawer->opacity() == 0; }, std::chrono::seconds(4)) &&
             open() &&
             RunEventsUntil([&] { return !open() || !ReloadPending(); }, std::chrono::seconds(3)) &&
             open();
    };
    if (open() && stays()) return managerDrawer;
    // Opened once no reload of the group's drawer is pending: a reload
    // closes the drawers it holds.
    EXPECT_TRUE(RunEventsUntil([this] { return !ReloadPending(); }));
    Press("groupManagerRow");
    if (stays()) return managerDrawer;
    ADD_FAILURE() << "the management drawer did not open and stay open at the first press";
    return nullptr;
  }

  // The drawer's code line as a person reads it: "" while it is hidden.
  QString CodeLine() {
    QQuickItem* line = Part(drawer_, "groupCodeText");
    return line && line->isVisible() ? line->property("text").toString() : QString();
  }

  QString DrawerText(const char* name) {
    QQuickItem* item = Part(drawer_, name);
    return item ? item->property("text").toString() : QString();
  }

  // The main window's confirmation box once shown, and a click on its button:
  // the box then goes, or says what followed (the same box shows the outcome).
  QQuickItem* Alert() { return Shown(main_->contentItem(), "alertBox"); }
  void Answer(const char* button) {
    QQuickItem* box = Alert();
    ASSERT_NE(box, nullptr) << "no confirmation box for " << button;
    QQuickItem* press = Shown(box, button);
    const auto title = [box] { return Part(box, "alertTitle")->property("text").toString(); };
    const QString asked = title();
    ASSERT_TRUE(ClickOnce(press, [&] { return !box->isVisible() || title() != asked; }))
        << "the box of " << asked.toStdString() << " stays";
  }

  QQuickWindow* main_ = nullptr;
  QQuickItem* drawer_ = nullptr;
};

TEST_F(GroupDrawers, AGroupsWholeLifeFromTheDrawerAndItsPopups) {
  ImGroupManager* groups = ImGroupManager::instance();
  QSignalSpy created(HGlobal::instance(), &HGlobal::createGroupChatSuccessed);

  // 1. From the one-to-one chat with the partner: a group with him and two
  // friends; the partner is not offered, yet he is in.
  OpenChatWith(kPartner, "D");
  ASSERT_TRUE(ClickOnce(Shown(main_->contentItem(), "singleSettingsButton"),
                         [this] { return Part(main_, "singleChatDrawer")->property("isShowing").toBool(); }));
  Click(Shown(Part(main_, "singleChatDrawer"), "addMembersRow"));
  const QPointer<QQuickWindow> maker = ShownWindow("groupMembersManagerWindow");
  ASSERT_NE(maker, nullptr);
  QQuickItem* picker = Part(maker, "membersPicker");
  QQuickItem* partnerRow = Part(picker, "candidate_" + QString(kPartner));
  EXPECT_TRUE(!partnerRow || !partnerRow->isVisible()) << "the partner is offered";
  ASSERT_TRUE(Choose(picker, kFriendA));
  ASSERT_TRUE(Choose(picker, kFriendB));
  for (const char* account : {kFriendA, kFriendB})
    EXPECT_TRUE(RunEventsUntil([&] { return PortraitsShown(picker, account, true); })) << "no portrait of " << account;
  Shot(maker, "picker_create.png");
  ASSERT_TRUE(FinishPicker(picker));
  ASSERT_TRUE(RunEventsUntil([&] { return created.count() == 1; })) << "no group made";
  const QString group = created.at(0).at(0).toString();
  const std::string groupId = group.toStdString();
  EXPECT_EQ(RoleAt(groupId, kMe), 1);
  for (const char* account : {kPartner, kFriendA, kFriendB}) EXPECT_EQ(RoleAt(groupId, account), 3) << account;
  EXPECT_TRUE(Hidden(maker));
  // The friends chosen are no longer marked once the window has gone: the
  // next picker would show them ticked while none is chosen.
  for (const char* account : {kFriendA, kFriendB}) {
    ImUserEntity* chosen = ImContactsManager::instance()->getUserEntity(account);
    ASSERT_NE(chosen, nullptr) << account;
    EXPECT_TRUE(RunEventsUntil([&] { return !chosen->selected(); })) << account << " stays marked";
  }

  // 2. The new group's conversation is open and loaded (which puts the focus
  // in its input); its drawer as the owner sees it.
  ASSERT_TRUE(RunEventsUntil([&] { return ImSessionManager::instance()->currentSessionId() == group; }));
  QQuickItem* chatPage = Part(main_, "sessionListPage");
  ASSERT_NE(chatPage, nullptr);
  ASSERT_TRUE(RunEventsUntil([&] { return !chatPage->property("isCurrentAccountLoading").toBool(); }));
  ASSERT_TRUE(OpenDrawer()) << "the group's information never came";
  EXPECT_EQ(DrawerText("memberCountText"), "(4/500)");
  EXPECT_EQ(DrawerText("introductionText"), "Group introduction: This group manager is lazy and leaves nothing...");
  QQuickItem* grid = Part(drawer_, "memberRepeater");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(RunEventsUntil([&] { return grid->property("count").toInt() >= 3; }));
  Shot(main_, "drawer_owner.png");

  // 3. Rename: typed into the name, ended with Return; the conversation
  // list's row follows.
  // A reload of the drawer that comes during the clicks (a late role change
  // on a busy machine) makes its rows again: the drawer is opened again and
  // the input looked up anew.
  QQuickItem* nameInput = nullptr;
  const auto nameFocused = [&] {
    nameInput = Part(drawer_, "nameInput");
    return nameInput && nameInput->hasActiveFocus();
  };
  ASSERT_TRUE(OpenDrawer());
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(ClickOnce(Shown(drawer_, "nameEditIcon"), nameFocused));
  QTest::keyClick(main_, Qt::Key_A, Qt::ControlModifier);
  Type(main_, "Weekend, crew!");
  EXPECT_EQ(nameInput->property("text").toString(), "Weekendcrew");
  QTest::keyClick(main_, Qt::Key_Return);
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->name == "Weekendcrew"; }));
  EXPECT_TRUE(RunEventsUntil([&] { return DrawerText("groupName") == "Weekendcrew"; }));
  EXPECT_TRUE(RunEventsUntil([&] {
    ImMsgEntity* row = ImSessionListManager::instance()->getSession(group);
    return row && row->property("name").toString() == "Weekendcrew";
  }));

  // 4. The notice: typed into its editor and published once the box asks;
  // it is posted to the group as an @-all text.
  const size_t relayedBefore = g_service->demo.relay->Relayed();
  Press("noticeOpenArea");
  QQuickItem* notice = Part(drawer_, "groupNoticeContent");
  ASSERT_TRUE(RunEventsUntil([&] { return notice->property("isShowing").toBool(); }));
  QQuickItem* noticeArea = Shown(notice, "noticeArea");
  ASSERT_TRUE(ClickOnce(noticeArea, [&] { return noticeArea->hasActiveFocus(); }));
  Type(main_, "Dinner at 7");
  Shot(main_, "notice_editor.png");
  Click(Part(notice, "noticePublishButton"));
  Answer("rightButton");
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->board.find("Dinner at 7") != std::string::npos; }));
  EXPECT_TRUE(RunEventsUntil([&] { return DrawerText("noticeText") == "Dinner at 7"; }));
  EXPECT_TRUE(RunEventsUntil([&] { return g_service->demo.relay->Relayed() > relayedBefore; }))
      << "the @-all text never went out";

  // 5. Two members added through the add picker: the members already in are
  // shown but cannot be chosen.
  Press("addMembersIcon");
  const QPointer<QQuickWindow> adder = ShownWindow("groupMembersManagerWindow");
  ASSERT_NE(adder, nullptr);
  QQuickItem* addPicker = Part(adder, "membersPicker");
  ASSERT_TRUE(RunEventsUntil([&] { return !QQmlProperty::read(addPicker, "placeholderShown").toBool(); }));
  QQuickItem* memberRow = Shown(addPicker, "candidate_" + QString(kFriendA));
  ASSERT_NE(memberRow, nullptr);
  Click(memberRow);
  EXPECT_EQ(Part(addPicker, "chosen_" + QString(kFriendA)), nullptr) << "a member is offered again";
  ASSERT_TRUE(Choose(addPicker, kFriendC));
  ASSERT_TRUE(Choose(addPicker, kFriendD));
  EXPECT_TRUE(RunEventsUntil([&] { return PortraitsShown(addPicker, kFriendC, true); })) << "no portrait";
  Shot(adder, "picker_add.png");
  QSignalSpy drawerOpened(drawer_, SIGNAL(opened()));
  ASSERT_TRUE(FinishPicker(addPicker));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendC) == 3 && RoleAt(groupId, kFriendD) == 3; }));
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(adder); }));
  EXPECT_TRUE(RunEventsUntil([&] { return groups->memberCount() == 6; }));
  // The drawer, open all along, lists the new members with the new count.
  EXPECT_TRUE(RunEventsUntil([&] {
    return Part(drawer_, "member_" + QString(kFriendC)) && Part(drawer_, "member_" + QString(kFriendD));
  })) << "the new members show only once the drawer is opened again";
  EXPECT_TRUE(drawer_->property("isShowing").toBool());
  EXPECT_EQ(drawerOpened.count(), 0);

  // 5b. The remove picker lists the members by the names the user knows,
  // and keeps them after the drawer that opened it has closed (as it does
  // when the picker's window takes the focus under a window manager).
  Press("removeMembersIcon");
  const QPointer<QQuickWindow> remover = ShownWindow("groupMembersManagerWindow");
  ASSERT_NE(remover, nullptr);
  QQuickItem* removePicker = Part(remover, "membersPicker");
  QQuickItem* removable = Shown(removePicker, "candidate_" + QString(kFriendC));
  ASSERT_NE(removable, nullptr) << "the members are listed";
  EXPECT_EQ(QQmlProperty::read(Part(removable, "candidateName"), "text").toString(),
            ImContactsManager::instance()->getName(kFriendC));
  QMetaObject::invokeMethod(drawer_, "closeImmediate");
  ASSERT_TRUE(RunEventsUntil([&] { return !drawer_->property("isShowing").toBool(); }));
  EXPECT_NE(Shown(removePicker, "candidate_" + QString(kFriendD)), nullptr) << "still listed";
  Shot(remover, "picker_remove.png");
  Click(Shown(remover->contentItem(), "closeButton"));
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(remover); }));

  // 6. Managers: with the owner listed, four may be chosen; a fifth raises
  // the limit alert, which hides the picker until it is answered. One
  // manager made: the drawer closes with its tip and lists him once open.
  Press("addManagersIcon");
  const QPointer<QQuickWindow> managers = ShownWindow("groupManagersManagerWindow");
  ASSERT_NE(managers, nullptr);
  QQuickItem* managersPicker = Part(managers, "managersPicker");
  for (const char* account : {kFriendA, kFriendB, kFriendC, kFriendD}) ASSERT_TRUE(Choose(managersPicker, account));
  Shot(managers, "picker_managers.png");
  Click(Shown(managersPicker, "candidate_" + QString(kPartner)));
  ASSERT_NE(Alert(), nullptr) << "no limit alert";
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(managers); }));
  EXPECT_EQ(Part(Alert(), "alertMessage")->property("text").toString().contains("4"), true);
  Shot(main_, "limit_managers.png");
  Answer("singleButton");
  ASSERT_TRUE(RunEventsUntil([&] { return managers && managers->isVisible(); })) << "the picker never came back";
  for (const char* account : {kFriendB, kFriendC, kFriendD}) ASSERT_TRUE(Unchoose(managersPicker, account));
  ASSERT_TRUE(FinishPicker(managersPicker));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendA) == 2; }));
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer_->property("isShowing").toBool(); })) << "no close on success";
  ASSERT_TRUE(OpenDrawer());
  EXPECT_TRUE(RunEventsUntil([&] { return OpenDrawer() && Part(drawer_, "manager_" + QString(kFriendA)); }));

  // 6b. The remove-managers picker lists the managers, the one made in this
  // session and one the group's fetched information brings, but not the
  // owner, and keeps them after the drawer that opened it has closed (as it
  // does when the picker's window takes the focus under a window manager).
  auto removeManagers = [&](std::initializer_list<const char*> listed) -> QPointer<QQuickWindow> {
    Press("removeManagersIcon");
    const QPointer<QQuickWindow> remove = ShownWindow("groupManagersManagerWindow");
    if (!remove) return nullptr;
    QMetaObject::invokeMethod(drawer_, "closeImmediate");
    EXPECT_TRUE(RunEventsUntil([&] { return !drawer_->property("isShowing").toBool(); }));
    QQuickItem* picker = Part(remove, "managersPicker");
    for (const char* account : listed)
      EXPECT_NE(Shown(picker, "candidate_" + QString(account)), nullptr) << account << " is not listed";
    const QQuickItem* owner = Part(picker, "candidate_" + QString(kMe));
    EXPECT_TRUE(owner == nullptr || !owner->isVisible()) << "the owner is offered";
    return remove;
  };
  QPointer<QQuickWindow> demoter = removeManagers({kFriendA});
  ASSERT_NE(demoter, nullptr);
  Shot(demoter, "picker_remove_managers.png");
  Click(Shown(demoter->contentItem(), "closeButton"));
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(demoter); }));
  ASSERT_TRUE(Server().EditGroup(groupId, [](TPeerGroup& group) { group.members[kFriendB] = 2; }));
  EXPECT_TRUE(RunEventsUntil([&] { return OpenDrawer() && Part(drawer_, "manager_" + QString(kFriendB)); }));
  demoter = removeManagers({kFriendA, kFriendB});
  ASSERT_NE(demoter, nullptr);
  ASSERT_TRUE(Choose(Part(demoter, "managersPicker"), kFriendB));
  ASSERT_TRUE(FinishPicker(Part(demoter, "managersPicker")));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendB) == 3; }));
  EXPECT_EQ(RoleAt(groupId, kFriendA), 2);
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(demoter); }));

  // 7. Silence a member from the ban list's add button, then allow him
  // there; the ban picker then offers him as silenced already.
  QQuickItem* managerDrawer = OpenManagerDrawer();
  ASSERT_NE(managerDrawer, nullptr);
  Shot(main_, "manager_drawer.png");
  // A switch is clicked on the switch itself; the change goes out a second later.
  Click(Shown(Part(managerDrawer, "banAllSwitch"), "delaySwitch"));
  EXPECT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->banall == 1; })) << "the switch did not act";
  Click(Shown(managerDrawer, "banListRow"));
  QQuickItem* banList = Part(drawer_, "groupBanListDrawer");
  ASSERT_TRUE(RunEventsUntil([&] { return banList->property("isShowing").toBool(); }));
  Click(Shown(banList, "addBanUsersButton"));
  QPointer<QQuickWindow> banWindow = ShownWindow("addSingleUserBanWindow");
  ASSERT_NE(banWindow, nullptr);
  QQuickItem* bans = Part(banWindow, "banPicker");
  // The mute holds plain members only: the owner (the user) and the manager
  // are not offered.
  ASSERT_NE(Shown(bans, "candidate_" + QString(kFriendC)), nullptr);
  for (const char* account : {kMe, kFriendA}) {
    const QQuickItem* row = Part(bans, "candidate_" + QString(account));
    EXPECT_TRUE(row == nullptr || !row->isVisible()) << account << " is offered";
  }
  ASSERT_TRUE(Choose(bans, kFriendB));
  Shot(banWindow, "picker_ban.png");
  ASSERT_TRUE(FinishPicker(bans));
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->banned.count(kFriendB) == 1; }));
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(banWindow); }));
  ASSERT_TRUE(RunEventsUntil([&] { return banList->property("isShowing").toBool(); }));
  QQuickItem* banRow = Shown(banList, "banRow_" + QString(kFriendB));
  ASSERT_NE(banRow, nullptr);
  Click(Shown(banList, "addBanUserIcon"));
  banWindow = ShownWindow("addSingleUserBanWindow");
  ASSERT_NE(banWindow, nullptr);
  bans = Part(banWindow, "banPicker");
  QQuickItem* silenced = Shown(bans, "candidate_" + QString(kFriendB));
  ASSERT_NE(silenced, nullptr);
  EXPECT_TRUE(RunEventsUntil([&] { return Part(silenced, "candidateCheck")->property("added").toBool(); }));
  Shot(banWindow, "limit_ban_silenced.png");
  banWindow->close();
  ASSERT_TRUE(RunEventsUntil([&] { return banList->property("isShowing").toBool() || !drawer_->property("isShowing").toBool(); }));
  ASSERT_TRUE(RunEventsUntil([&] { return banList->property("isShowing").toBool(); })) << "the ban list closed";
  banRow = Shown(banList, "banRow_" + QString(kFriendB));
  Shot(main_, "ban_list.png");
  QTest::mouseMove(main_, Centre(banRow));
  QQuickItem* allow = Shown(banRow, "allowButton");
  ASSERT_NE(allow, nullptr);
  Click(allow);
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(groupId)->banned.empty(); }));
  Click(Part(banList, "banListCloseButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return !banList->property("isShowing").toBool(); }));

  // 8. Inactive members: every one offered starts chosen; removing one is
  // confirmed in the box.
  ASSERT_NE(OpenManagerDrawer(), nullptr);
  Click(Shown(managerDrawer, "inactiveRow"));
  const QPointer<QQuickWindow> inactive = ShownWindow("removeInactiveWindow");
  ASSERT_NE(inactive, nullptr);
  Click(Shown(inactive->contentItem(), "days_30"));
  QQuickItem* idle = Shown(inactive->contentItem(), "inactive_" + QString(kFriendD));
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(Part(inactive, "inactive_" + QString(kFriendA)), nullptr) << "a manager is offered";
  for (const char* account : {kPartner, kFriendB, kFriendC}) Click(Shown(inactive->contentItem(), "inactive_" + QString(account)));
  Shot(inactive, "inactive.png");
  Click(Shown(inactive->contentItem(), "confirmRemoveButton"));
  Answer("rightButton");
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kFriendD) == 0; }));
  EXPECT_EQ(RoleAt(groupId, kFriendC), 3);
  inactive->close();

  // 8b. A code another manager set is in force: the code dialog shows it in
  // its boxes, with its time left, to the owner who did not set it.
  ASSERT_TRUE(Server().EditGroup(groupId, [](TPeerGroup& group) { group.code = "5678"; }));
  QMetaObject::invokeMethod(drawer_, "closeImmediate");
  ASSERT_TRUE(RunEventsUntil([&] { return drawer_->opacity() == 0; }));
  ASSERT_NE(OpenManagerDrawer(), nullptr);
  Click(Shown(managerDrawer, "groupCodeRow"));
  const QPointer<QQuickWindow> codeDialog = ShownWindow("createGroupCodeWindow");
  ASSERT_NE(codeDialog, nullptr);
  const auto boxes = [&] {
    QString code;
    for (const char* box : {"first", "second", "third", "fourth"}) code += Part(codeDialog, box)->property("text").toString();
    return code;
  };
  EXPECT_TRUE(RunEventsUntil([&] { return boxes() == "5678"; })) << "boxes: " << boxes().toStdString();
  EXPECT_TRUE(RunEventsUntil([&] {
    QQuickItem* result = Part(codeDialog, "resultText");
    return result && result->isVisible() && result->property("text").toString().startsWith("Time left ");
  }));
  Shot(codeDialog, "code_set_by_another.png");
  codeDialog->close();
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(codeDialog); }));

  // 9. Hand the group over to the partner. The members' pages list the
  // owner and the manager too; each is offered once, the owner never.
  ASSERT_NE(OpenManagerDrawer(), nullptr);
  Click(Shown(managerDrawer, "transferRow"));
  const QPointer<QQuickWindow> transfer = ShownWindow("transferGroupWindow");
  ASSERT_NE(transfer, nullptr);
  const std::vector<const char*> offered = {kPartner, kFriendA, kFriendB, kFriendC};
  ASSERT_TRUE(RunEventsUntil([&] {
    return std::all_of(offered.begin(), offered.end(), [&](const char* account) {
      return ShownCount(transfer->contentItem(), "transferRow_" + QString(account)) > 0;
    });
  }));
  for (const char* account : offered)
    EXPECT_EQ(ShownCount(transfer->contentItem(), "transferRow_" + QString(account)), 1) << account;
  EXPECT_EQ(ShownCount(transfer->contentItem(), "transferRow_" + QString(kMe)), 0);
  QQuickItem* heir = Shown(transfer->contentItem(), "transferRow_" + QString(kPartner));
  ASSERT_TRUE(ClickOnce(heir, [&] { return Part(transfer, "transferOkButton")->isEnabled(); }));
  Shot(transfer, "transfer.png");
  Click(Part(transfer, "transferOkButton"));
  ASSERT_TRUE(RunEventsUntil([&] { return RoleAt(groupId, kPartner) == 1; }));
  EXPECT_EQ(RoleAt(groupId, kMe), 3);
  EXPECT_TRUE(RunEventsUntil([&] { return Hidden(transfer); }));
  EXPECT_TRUE(RunEventsUntil([&] { return !groups->isOwner(); }));

  // 10. As a plain member now: no management, and leaving once the box
  // asks; the box then says he left.
  ASSERT_TRUE(OpenDrawer());
  EXPECT_FALSE(Part(drawer_, "groupManagerRow")->isVisible());
  EXPECT_FALSE(Part(drawer_, "addMembersIcon")->isVisible());
  Shot(main_, "drawer_member.png");
  QSignalSpy left(HGlobal::instance(), &HGlobal::leaveGroupSuccessed);
  Press("leaveRow");
  Shot(main_, "leave_confirmation.png");
  Answer("rightButton");
  ASSERT_TRUE(RunEventsUntil([&] { return left.count() == 1; }));
  Answer("singleButton");
  EXPECT_EQ(RoleAt(groupId, kMe), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer_->property("isShowing").toBool(); }));
}

// The code line of the group's drawer speaks of the open group only. Opened
// on another group, it shows no code until that group's own information
// comes (held back at the service meanwhile), then that group's code; the
// first group's information, coming once the other group is open, never
// shows there.
TEST_F(GroupDrawers, TheCodeLineShowsTheOpenGroupsCodeOnly) {
  const QString first = kOtherOwnGroup;
  const QString second = kManagedGroup;
  ASSERT_TRUE(Server().EditGroup(first.toStdString(), [](TPeerGroup& group) { group.code = "2468"; }));
  ASSERT_TRUE(Server().EditGroup(second.toStdString(), [](TPeerGroup& group) { group.code = "3579"; }));
  ImGroupManager* groups = ImGroupManager::instance();
  // Each code the manager held while the second group was open: the one
  // it had as the group opened, and each it took after.
  QStringList codesOfSecond;
  const auto noteCode = [&] {
    if (ImSessionManager::instance()->currentSessionId() == second) codesOfSecond << groups->code();
  };
  const QMetaObject::Connection watchCode = QObject::connect(groups, &ImGroupManager::codeChanged, noteCode);
  const QMetaObject::Connection watchOpen =
      QObject::connect(ImSessionManager::instance(), &ImSessionManager::currentSessionIdChanged, noteCode);
  HeldInformation held;
  const auto openDrawerUnloaded = [this] {
    return ClickOnce(Shown(main_->contentItem(), "groupSettingsButton"),
                     [this] { return drawer_->property("isShowing").toBool(); });
  };

  OpenConversation(first);
  ASSERT_TRUE(OpenDrawer());
  ASSERT_TRUE(RunEventsUntil([&] { return CodeLine().contains("2468") && CodeLine().contains("Time left"); }))
      << CodeLine().toStdString();

  // 1. The second group's information held back: no code shows.
  held.Hold(second.toStdString());
  OpenConversation(second);
  ASSERT_TRUE(openDrawerUnloaded());
  EXPECT_EQ(CodeLine(), QString());
  EXPECT_EQ(groups->code(), QString());
  EXPECT_EQ(groups->countdown(), 0);
  Shot(main_, "drawer_code_held.png");
  EXPECT_FALSE(codesOfSecond.contains("2468")) << codesOfSecond.join(' ').toStdString();
  held.Hold("");
  ASSERT_TRUE(RunEventsUntil([&] { return CodeLine().contains("3579"); })) << CodeLine().toStdString();

  // 2. The first group's information held back, then let go once the
  // second group is open again: it is not the second group's.
  held.Hold(first.toStdString());
  OpenConversation(first);
  QSignalSpy answered(groups, &ImGroupManager::getGroupInfoResult);
  OpenConversation(second);
  held.Hold("");
  ASSERT_TRUE(RunEventsUntil([&] {
    for (const QList<QVariant>& answer : answered)
      if (answer.at(1).toString() == first) return true;
    return false;
  })) << "the first group's information never came";
  ASSERT_TRUE(OpenDrawer());
  EXPECT_TRUE(RunEventsUntil([&] { return CodeLine().contains("3579"); })) << CodeLine().toStdString();
  EXPECT_FALSE(codesOfSecond.contains("2468")) << codesOfSecond.join(' ').toStdString();
  QObject::disconnect(watchCode);
  QObject::disconnect(watchOpen);
  QMetaObject::invokeMethod(drawer_, "closeImmediate");
  ASSERT_TRUE(Server().EditGroup(second.toStdString(), [](TPeerGroup& group) { group.code.clear(); }));
}

// The official main group: a child group unbound from the child groups'
// window, and another group of the user's bound for duplicate removal,
// which the window lists again when reopened.
TEST_F(GroupDrawers, TheMainGroupUnbindsAChildAndBindsAGroupForDuplicates) {
  OpenConversation(kMainGroup);
  ASSERT_TRUE(OpenDrawer());
  ASSERT_NE(Shown(drawer_, "child_" + QString(kChildGroup)), nullptr);
  Press("childGroupArrow");
  const QPointer<QQuickWindow> children = ShownWindow("removeChildWindow");
  ASSERT_NE(children, nullptr);
  QQuickItem* finish = Shown(children->contentItem(), "childFinishButton");
  ASSERT_TRUE(ClickOnce(finish, [&] { return finish->property("text").toString() == "Finished"; }));
  Click(Shown(children->contentItem(), "childRow_" + QString(kChildGroup)));
  ASSERT_TRUE(RunEventsUntil([&] { return finish->isEnabled(); }));
  Shot(children, "child_groups.png");
  Click(finish);
  ASSERT_TRUE(RunEventsUntil([&] { return Server().Group(kChildGroup)->parentid.empty(); }));
  EXPECT_FALSE(Server().Group("7@group.vorda.test")->parentid.empty()) << "the other child was unbound too";
  EXPECT_TRUE(RunEventsUntil([&] { return !drawer_->property("isShowing").toBool(); })) << "no close on success";
  ASSERT_TRUE(OpenDrawer());
  EXPECT_TRUE(RunEventsUntil([&] { return Part(drawer_, "child_" + QString(kChildGroup)) == nullptr; }));

  QQuickItem* managerDrawer = OpenManagerDrawer();
  ASSERT_NE(managerDrawer, nullptr);
  Click(Shown(managerDrawer, "duplicatesRow"));
  const QPointer<QQuickWindow> duplicates = ShownWindow("crossGroupDuplicatesWindow");
  ASSERT_NE(duplicates, nullptr);
  QQuickItem* picker = Part(duplicates, "duplicatesPicker");
  ASSERT_TRUE(RunEventsUntil([&] { return !QQmlProperty::read(duplicates, "loading").toBool(); }));
  EXPECT_EQ(Part(picker, "candidate_" + QString(kMainGroup)), nullptr) << "the group itself is offered";
  ASSERT_TRUE(Choose(picker, kOtherOwnGroup));
  Shot(duplicates, "picker_duplicates.png");
  ASSERT_TRUE(FinishPicker(picker));
  ASSERT_TRUE(RunEventsUntil([&] {
    for (const TPeerRequest& r : g_service->demo.http.Requests())
      if (r.body.find("\"deduplicate\"") != std::string::npos && r.body.find(kOtherOwnGroup) != std::string::npos &&
          r.body.find("getdeduplicate") == std::string::npos)
        return true;
    return false;
  })) << "the binding never reached the service";
  // Reopened with the service's bindings: the bound group is chosen already.
  EXPECT_TRUE(RunEventsUntil([&] {
    return duplicates->isVisible() && !QQmlProperty::read(duplicates, "loading").toBool() &&
           QQmlProperty::read(duplicates, "initSelectedCount").toInt() == 1 &&
           Part(picker, "chosen_" + QString(kOtherOwnGroup)) != nullptr;
  }));
  Shot(duplicates, "picker_duplicates_bound.png");
  duplicates->close();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QApplication::setFont(QFont("WenQuanYi Micro Hei"));
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new DemoRootPageEnvironment(&g_service));
  return RUN_ALL_TESTS();
}
