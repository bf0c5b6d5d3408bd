// The message rows of a fixture conversation (one message of every kind and
// state, own and received) in a real window under Xvfb, written screen by
// screen to build/screenshots/bubbles/, and with the message menus open on a
// text, a picture, a file and a notice. Any QML warning or picture load
// error fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "core/h_translator.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/bubble_fixture.h"
#include "support/delivery_recorder.h"
#include "support/qml_warning_gate.h"
#include "support/temp_dir.h"

namespace {

// Grabbing is asynchronous: grabToImage only queues the request, and the image exists once ready
// has fired, so the event loop has to run in between. The shared pointer keeps the result alive
// during that wait. A grab that cannot start, or whose wait ends without the signal, gives a null
// image, which the caller has to check for.
QImage Grab(QQuickWindow* window) {
  QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
  if (grab.isNull()) return {};
  bool ready = false;
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
  return RunEventsUntil([&] { return ready; }) ? grab->image() : QImage();
}

TEST(BubblesScreenshot, EveryKindOfRowAndTheMenus) {
  // Set before the page is created, so its texts are English from their first evaluation.
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  TempDir dir;
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  // The page's bindings, such as the list's model, look up bubblePictures in the root context, so
  // the context is filled before create() runs.
  PrepareBubblePictures(engine.rootContext(), QString::fromStdString(dir.path()));
  QQmlPropertyMap conversation;
  PrepareBubbleConversation(engine.rootContext(), &conversation);
  QQmlComponent component(&engine);
  // With cacheBuffer at 0 the list keeps hardly any delegates outside the view, and itemAtIndex
  // gives null for a row that has none. Both menu functions therefore position the list on the row
  // before they touch its item.
  component.setData(WithBubbleRows(R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import "qrc:/qml"
import "qrc:/qml/commons"
import "qrc:/qml/popups"
import "qrc:/qml/settings"
import HGlobal 1.0
import "BUBBLE_ROWS" as Rows

Window {
    id: page
    width: 900
    height: 768
    visible: true
    color: "#F5F5F5"

    property bool isGroupChat: true
    property bool isGroupManager: true
    property string currentName: "Mia"
    property alias list: list
    // The shared player holding the received voice message with recognised
    // text, paused at its middle: its strip and playback line show.
    property QtObject globalQMLMediaPlayer: QtObject {
        property int modelId: 14
        property int playbackState: 2
        property real position: 3000
        property real duration: 6000
        signal playing()
        function sourceModelId() { return modelId }
    }

    function closeMenus() {
        if (chatItemMenu.object !== null)
            chatItemMenu.object.close()
        notificationItemMenu.close()
    }
    function openMenuOn(row) {
        list.positionViewAtIndex(row, ListView.Center)
        var item = list.itemAtIndex(row)
        item.rightClicked(60, 20, "")
        return chatItemMenu.object !== null && chatItemMenu.object.opened
    }
    function openNoticeMenu(row) {
        list.positionViewAtIndex(row, ListView.Center)
        notificationItemMenu.modelId = "1"
        notificationItemMenu.x = 300
        notificationItemMenu.y = list.itemAtIndex(row).y - list.contentY + 40
        notificationItemMenu.open()
        return notificationItemMenu.opened
    }

    Rectangle {
        anchors.fill: parent
        color: "#F5F5F5"
    }
    ListView {
        id: list
        anchors.fill: parent
        cacheBuffer: 0
        model: Rows.rows(bubblePictures)
        delegate: HSessionDelegate {}
    }
    HLazyItem {
        id: chatItemMenu
        anchors.fill: parent
        component: HChatItemMenu {}
    }
    HNotificationItemMenu {
        id: notificationItemMenu
    }
    HLazyItem {
        id: fileOpenOptionsMenu
        anchors.fill: parent
        component: HFileOpenOptionsMenu {}
    }
}
)"),
                    QUrl("qrc:/qml/screenshot_bubbles.qml"));
  // Declared after the engine and the conversation map, so it is destroyed first and the page's
  // bindings never outlive what they read.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_TRUE(RunEventsUntil([&] { return window->isExposed(); }));
  auto* list = object->property("list").value<QQuickItem*>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR "/bubbles"));
  // The wait runs the event loop, giving pictures and menus time to settle before the grab. A
  // failed ASSERT here leaves only the lambda, so the test goes on to the next shot.
  const auto save = [&](const QString& name) {
    QTest::qWait(300);
    const QImage shot = Grab(window);
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(VORDA_SCREENSHOT_DIR "/bubbles/" + name + ".png")) << name.toStdString();
  };
  // Screen after screen of rows.
  const double contentHeight = list->property("contentHeight").toDouble();
  int screen = 0;
  // Each step is 40 pixels short of the window height, so neighbouring shots overlap: at a height
  // of 768 the list stops at 0, 728, 1456 and so on.
  for (double y = 0; y < contentHeight; y += window->height() - 40) {
    list->setProperty("contentY", y);
    // Incremented before use, so the names start at rows_01 and screen ends as the number of
    // shots.
    save(QString("rows_%1").arg(++screen, 2, 10, QChar('0')));
  }
  // At a height of 768 a third shot needs content taller than 1456 pixels, so a list that lost
  // many of its rows fails here.
  EXPECT_GE(screen, 3);
  // The menus on a text, a picture, a file and a notice.
  const struct {
    const char* function;
    // Zero-based index into the list's model, so it depends on the order of the fixture's rows.
    int row;
    const char* file;
  } menus[] = {{"openMenuOn", 1, "menu_text"}, {"openMenuOn", 6, "menu_picture"},
               {"openMenuOn", 15, "menu_file"}, {"openNoticeMenu", 0, "menu_notice"}};
  for (const auto& menu : menus) {
    QVariant opened;
    // QML functions with untyped parameters take and return QVariant, so the row is wrapped in
    // one; a wrong name or argument type makes the call return false.
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), menu.function, Q_RETURN_ARG(QVariant, opened),
                                          Q_ARG(QVariant, menu.row)));
    EXPECT_TRUE(opened.toBool()) << menu.file;
    save(menu.file);
    // Closed before the next turn, since the text, picture and file rows share one chat menu and
    // an open one would show in the following shot.
    QMetaObject::invokeMethod(object.get(), "closeMenus");
  }
}

}  // namespace

// GoogleTest goes first to take its own flags out of argv before QApplication reads the rest.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
