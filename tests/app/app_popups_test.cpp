// Where the main window's popups stand, end to end under Xvfb on a
// 1366 x 768 screen: the program signed in to the demo service in this
// process through its login window, each popup opened as a person opens
// it, and its place on the screen checked against what opened it. It runs
// without a window manager and, when VORDA_WINDOW_MANAGER names one
// (openbox), under that window manager started on the test's display.
// Pictures of the whole screen go to build/screenshots/newcomer/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_session_list_manager.h"
#include "core/h_global.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/demo_program.h"
#include "support/qml_warning_gate.h"
#include "support/window_driver.h"

namespace {

DemoProgram* g_program = nullptr;
const TPeerAccount& FirstAccount() {
  static const TPeerAccount account = TPeerDemo::Accounts().front();
  return account;
}

// The window manager named by VORDA_WINDOW_MANAGER, started on the display
// before any window shows; "" without one.
QString WindowManager() { return qEnvironmentVariable("VORDA_WINDOW_MANAGER"); }

class WindowManagerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (WindowManager().isEmpty()) return;
    // The window manager runs its start-up command once it manages the
    // screen: the file it makes says so.
    const QString ready = folder_.filePath("ready");
    manager_.start(WindowManager(), {"--sm-disable", "--startup", "touch " + ready});
    ASSERT_TRUE(manager_.waitForStarted()) << WindowManager().toStdString();
    ASSERT_TRUE(RunEventsUntil([&] { return QFile::exists(ready); }));
  }
  void TearDown() override {
    if (manager_.state() == QProcess::NotRunning) return;
    manager_.terminate();
    manager_.waitForFinished();
  }

 private:
  QTemporaryDir folder_;
  QProcess manager_;
};

QQuickItem* Part(QQuickWindow* window, const char* name) {
  return window ? FindItem(window->contentItem(), name) : nullptr;
}

// The main window, signed in through the login window's phone form once
// per process.
QQuickWindow* MainWindow() {
  QQuickWindow* window = g_program->CurrentWindow();
  if (window && window->objectName() == "mainPage") return window;
  window->setProperty("qrcodeLogin", false);
  Part(window, "phoneInput")->setProperty("text", QString::fromStdString(FirstAccount().phone));
  Part(window, "codeInput")->setProperty("text", QString::fromStdString(FirstAccount().verifyCode));
  if (!RunEventsUntil([window] { return g_program->CurrentWindow() != window; })) return nullptr;
  QQuickWindow* main = g_program->CurrentWindow();
  return QTest::qWaitForWindowExposed(main) && StandingStill(main->contentItem()) ? main : nullptr;
}

QRect OnScreen(QQuickItem* item) {
  return QRectF(item->mapToGlobal(QPointF(0, 0)), QSizeF(item->width(), item->height())).toRect();
}

// Where a popup stands on the screen: a window's frame, or the item a popup
// drawn in a window is shown by.
QRect OnScreen(QObject* popup) {
  if (auto* window = qobject_cast<QWindow*>(popup)) return window->geometry();
  auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
  return content && content->parentItem() ? OnScreen(content->parentItem()) : QRect();
}

std::string Describe(const QRect& r) {
  return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height()) + ")";
}

// The whole screen, so that a popup's place beside its window shows.
void SaveScreen(QQuickWindow* window, const QString& name) {
  QTest::qWait(200);
  const QString folder = QString(VORDA_SCREENSHOT_DIR) + "/newcomer";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString setUp = WindowManager().isEmpty() ? "no_wm" : "openbox";
  EXPECT_TRUE(window->screen()->grabWindow(0).save(folder + "/" + name + "_" + setUp + ".png"));
}

// The program destroys the emoji picker and each dialog it makes a
// millisecond after the window closes (a press beside the picker may do it
// while the click runs): the test holds such a window by a guard, and asks
// only this of it once it may have closed.
bool HiddenOrGone(const QPointer<QQuickWindow>& window) { return !window || !window->isVisible(); }

QObject* Held(QQuickWindow* main, const char* holder) {
  QQuickItem* item = Part(main, holder);
  return item ? item->property("object").value<QObject*>() : nullptr;
}

// The first one-to-one conversation of the list open, its rows laid out.
QQuickItem* OpenConversation(QQuickWindow* main) {
  ImSessionListManager* sessions = ImSessionListManager::instance();
  // The friends' load, which the contacts page starts, brings the list.
  ImContactsManager::instance()->initData();
  if (!RunEventsUntil([sessions] { return sessions->rowCount() > 0; })) return nullptr;
  QString account;
  for (int row = 0; row < sessions->rowCount() && account.isEmpty(); ++row)
    if (!sessions->getSessionAccount(row).contains("@group.")) account = sessions->getSessionAccount(row);
  QQuickItem* page = Part(main, "sessionListPage");
  QMetaObject::invokeMethod(page, "openSession", Q_ARG(QVariant, account), Q_ARG(QVariant, false));
  QQuickItem* list = Part(main, "sessionListView");
  if (!RunEventsUntil([list] { return list->property("count").toInt() > 1; })) return nullptr;
  return StandingStill(list);
}

// The text of the last message row the list shows.
QQuickItem* LastText(QQuickItem* list) {
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  QQuickItem* last = nullptr;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == "messageText" && item->isVisible()) {
      if (!last || OnScreen(item).bottom() > OnScreen(last).bottom()) last = item;
    }
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(list);
  return StandingStill(last);
}

// A right click at point of item's window.
void RightClick(QQuickItem* item, const QPointF& point) {
  QTest::mouseClick(item->window(), Qt::RightButton, {}, item->mapToScene(point).toPoint());
}

// A right click at point of item opens menu at the pointer, from its
// top-left corner where the room under and right of the pointer holds it,
// else from the corner that has the room; whole inside the window
// (made gives the menu, which the first click makes).
void ExpectMenuAtThePointer(QQuickItem* item, const QPointF& point, const std::function<QObject*()>& made,
                            const char* name) {
  QQuickWindow* window = item->window();
  const QPoint pointer = item->mapToGlobal(point).toPoint();
  RightClick(item, point);
  QObject* menu = made();
  ASSERT_NE(menu, nullptr) << name;
  ASSERT_TRUE(RunEventsUntil([menu] { return menu->property("opened").toBool(); })) << name;
  const QRect shown = OnScreen(menu);
  const QRect room = window->geometry();
  const bool below = pointer.y() + shown.height() <= room.bottom() + 1;
  const bool right = pointer.x() + shown.width() <= room.right() + 1;
  EXPECT_LE(std::abs((right ? shown.left() : shown.right() + 1) - pointer.x()), 1)
      << name << " " << Describe(shown) << " at " << pointer.x();
  EXPECT_LE(std::abs((below ? shown.top() : shown.bottom() + 1) - pointer.y()), 1)
      << name << " " << Describe(shown) << " at " << pointer.y();
  EXPECT_TRUE(room.contains(shown)) << name << " " << Describe(shown) << " in " << Describe(room);
  SaveScreen(window, name);
}

// The "+" menu hangs under its "+", the emoji picker stands over its
// button, the message menu opens at the pointer, towards the room there is:
// each inside its window or the screen.
TEST(Popups, OpenByWhatOpenedThemInsideTheScreen) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  const QRect screen = main->screen()->availableGeometry();

  QQuickItem* plus = Part(main, "sessionAddButton");
  Click(plus);
  QObject* plusMenu = Held(main, "addButtonMenuHolder");
  ASSERT_NE(plusMenu, nullptr);
  ASSERT_TRUE(RunEventsUntil([plusMenu] { return plusMenu->property("opened").toBool(); }));
  const QRect button = OnScreen(plus);
  const QRect menu = OnScreen(plusMenu);
  EXPECT_LE(std::abs(menu.left() - button.left()), 1) << Describe(menu) << " by " << Describe(button);
  EXPECT_LE(std::abs(menu.top() - (button.bottom() + 1)), 1) << Describe(menu) << " by " << Describe(button);
  EXPECT_TRUE(main->geometry().contains(menu)) << Describe(menu);
  SaveScreen(main, "plus_menu");
  QMetaObject::invokeMethod(plusMenu, "close");

  QQuickItem* list = OpenConversation(main);
  ASSERT_NE(list, nullptr);
  QQuickItem* emojiButton = Part(main, "sendEmoji");
  Click(emojiButton);
  QQuickItem* page = Part(main, "sessionListPage");
  const QPointer<QQuickWindow> emoji = qobject_cast<QQuickWindow*>(page->property("popup").value<QObject*>());
  ASSERT_FALSE(emoji.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(emoji));
  const QRect face = OnScreen(emojiButton);
  const QRect picker = emoji->geometry();
  EXPECT_LE(std::abs(picker.bottom() + 1 - face.top()), 1) << Describe(picker) << " by " << Describe(face);
  EXPECT_LE(std::abs(picker.center().x() - face.center().x()), 1) << Describe(picker) << " by " << Describe(face);
  EXPECT_TRUE(screen.contains(picker)) << Describe(picker);
  SaveScreen(main, "emoji_picker");
  // A press beside it closes it, also where no window manager moves the
  // activation to the window pressed.
  Click(list);
  EXPECT_TRUE(RunEventsUntil([emoji] { return HiddenOrGone(emoji); })) << "the picker stays after a press beside it";
  if (emoji) emoji->close();

  // The message menu opens at the pointer on the last message.
  QQuickItem* text = LastText(list);
  ASSERT_NE(text, nullptr);
  auto itemMenu = [main] { return Held(main, "chatItemMenuHolder"); };
  ExpectMenuAtThePointer(text, QPointF(text->width() / 2, text->height() / 2), itemMenu, "message_menu");
  QMetaObject::invokeMethod(itemMenu(), "close");

  // Near the window's bottom edge the input's menu has no room under the
  // pointer: it opens upwards from it, whole inside the window.
  // A selected text gives the menu most of its entries.
  QQuickItem* textArea = Part(main, "textArea");
  textArea->setProperty("text", "Popups stay by what opened them.");
  QMetaObject::invokeMethod(textArea, "selectAll");
  QQuickItem* input = FindItem(textArea, "inputMenuArea");
  ASSERT_NE(input, nullptr);
  const QPointF low(20, input->height() - 5);
  auto inputMenu = [input] { return input->property("menu").value<QObject*>(); };
  ExpectMenuAtThePointer(input, low, inputMenu, "input_menu");
  EXPECT_LT(OnScreen(inputMenu()).top(), input->mapToGlobal(low).y()) << "opened downwards";
  QMetaObject::invokeMethod(inputMenu(), "close");
}

// Each dialog stands centred on the main window, inside the screen.
TEST(Popups, DialogsStandCentredOnTheMainWindow) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(OpenConversation(main), nullptr);
  const QRect screen = main->screen()->availableGeometry();
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  HGlobal* bus = HGlobal::instance();
  const struct {
    const char* name;
    std::function<void()> open;
    const char* slot;
  } dialogs[] = {
      {"add_friend", [bus] { emit bus->showSearchAddFriendPopupWindow(); }, "searchAddFriendPopupWindow"},
      {"create_group", [bus] { emit bus->createGroupChat(); }, "groupMembersManagerPopupWindow"},
      {"add_member", [bus] { emit bus->addMembersForSingleChat(); }, "groupMembersManagerPopupWindow"},
      {"forward", [bus] { emit bus->forwardMessage(1, false); }, "forwardPopupWindow"},
      {"code_enter_group", [bus] { emit bus->showCodeEnterGroupPopupWindow(); }, "codeEnterGroupPopupWindow"},
      {"system_settings", [factory] { QMetaObject::invokeMethod(factory, "systemSettingsClicked"); },
       "systemSettingsPopupWindow"},
      {"privacy", [bus] { emit bus->showPrivacySettingPopupWindow(); }, "privacySettingPopupWindow"},
  };
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    dialog.open();
    const QPointer<QQuickWindow> window = qobject_cast<QQuickWindow*>(factory->property(dialog.slot).value<QObject*>());
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(RunEventsUntil([window, main] {
      return (window->geometry().center() - main->geometry().center()).manhattanLength() <= 2;
    })) << Describe(window->geometry()) << " on " << Describe(main->geometry());
    EXPECT_TRUE(screen.contains(window->geometry())) << Describe(window->geometry());
    SaveScreen(main, dialog.name);
    window->close();
    ASSERT_TRUE(RunEventsUntil([window] { return HiddenOrGone(window); }));
  }
}

// The switch of each settings row stands inside its card, clear of the
// card's right edge.
void ExpectSwitchInside(QQuickWindow* main, QQuickWindow* card, const char* row, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
  QQuickItem* line = Part(card, row);
  ASSERT_NE(line, nullptr);
  ASSERT_FALSE(line->childItems().isEmpty());
  auto* indicator = qvariant_cast<QQuickItem*>(line->childItems().front()->property("indicator"));
  ASSERT_NE(indicator, nullptr);
  // The card is the window less its shadow.
  const int margins = card->property("popMargins").toInt();
  const QRect visible = card->geometry().adjusted(margins, margins, -margins, -margins);
  const QRect knob = OnScreen(indicator);
  EXPECT_LE(knob.right(), visible.right() - 10) << Describe(knob) << " in " << Describe(visible);
  SaveScreen(main, QString("switch_") + name);
  card->close();
}

TEST(Popups, SwitchesStayInsideTheirCards) {
  QQuickWindow* main = MainWindow();
  ASSERT_NE(main, nullptr);
  QQuickItem* bar = Part(main, "leftBar");
  Click(Part(main, "avatarArea"));
  ASSERT_TRUE(RunEventsUntil([bar] { return bar->property("avatarPopup").value<QObject*>() != nullptr; }));
  ExpectSwitchInside(main, qobject_cast<QQuickWindow*>(bar->property("avatarPopup").value<QObject*>()),
                     "autoMoveToTopRow", "settings_card");
  QObject* factory = main->property("backgroundObject").value<QObject*>();
  QMetaObject::invokeMethod(factory, "systemSettingsClicked");
  ExpectSwitchInside(main, qobject_cast<QQuickWindow*>(factory->property("systemSettingsPopupWindow").value<QObject*>()),
                     "desktopNotificationSwitch", "system_settings");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  prepareSceneGraph();
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::AddGlobalTestEnvironment(new WindowManagerEnvironment);
  ::testing::AddGlobalTestEnvironment(new DemoRootPageEnvironment(&g_program));
  return RUN_ALL_TESTS();
}
