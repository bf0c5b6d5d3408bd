// The message rows of a fixture conversation (one message of every kind and
// state, own and received) in a real window under Xvfb, written screen by
// screen to build/screenshots/bubbles/, and with the message menus open on a
// text, a picture, a file and a notice. Any QML warning or picture load
// error fails the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "core/h_translator.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/temp_dir.h"

namespace {

QStringList g_warnings;

// The progress bar widget is still the style's own, whose animation picture
// Qt's style cannot read here; that one line is not the rows'.
void KeepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (text.contains("Controls.2/Imagine/images/progressbar-animation")) return;
  g_warnings << text;
}

// A picture of w x h with a few bands, so crops and fits show.
QString WritePicture(const TempDir& dir, const char* name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  const QColor colours[] = {"#4FA3F7", "#FAE100", "#03C087", "#F7334B"};
  for (int band = 0; band < 4; ++band)
    painter.fillRect(QRect(band * w / 4, 0, w / 4 + 1, h), colours[band]);
  painter.setPen(Qt::white);
  painter.drawEllipse(QPoint(w / 2, h / 2), std::min(w, h) / 3, std::min(w, h) / 3);
  const QString path = QString::fromStdString(dir.File(name));
  image.save(path);
  return path;
}

QImage Grab(QQuickWindow* window) {
  QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
  if (grab.isNull()) return {};
  bool ready = false;
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
  return RunEventsUntil([&] { return ready; }) ? grab->image() : QImage();
}

TEST(BubblesScreenshot, EveryKindOfRowAndTheMenus) {
  g_warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  TempDir dir;
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  engine.rootContext()->setContextProperty("widePicture", WritePicture(dir, "wide.png", 1000, 100));
  engine.rootContext()->setContextProperty("landscapePicture", WritePicture(dir, "landscape.png", 1000, 500));
  engine.rootContext()->setContextProperty("smallPicture", WritePicture(dir, "small.png", 100, 100));
  engine.rootContext()->setContextProperty("tallPicture", WritePicture(dir, "tall.png", 300, 900));
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import "qrc:/qml"
import "qrc:/qml/popups"
import "qrc:/qml/settings"
import HGlobal 1.0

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

    function closeMenus() {
        chatItemMenu.close()
        notificationItemMenu.close()
    }
    // One message of every kind and state, own and received.
    function rows() {
        var T = HMessageType
        var D = HDownloadState
        var S = HSendstate
        var now = new Date()
        var stamp = function(minutesAgo) {
            return Qt.formatDateTime(new Date(now.getTime() - minutesAgo * 60000), "yyyy-MM-dd hh:mm:ss")
        }
        var id = 0
        var make = function(own, fields) {
            var row = { id: ++id, msgtype: T.Message, sendflag: own ? HSendflag.Send : HSendflag.Receive,
                        sendstate: S.SendSuccessed, revokeflag: 0, showTime: false, sendtime: stamp(1),
                        content: "", remark: "", translation: "", audioText: "", seconds: 0, playflag: 0,
                        selected: false, fromuser: own ? "me" : "mia", name: own ? "Me" : "Mia",
                        icon: "", authType: 0, crownType: 0, champflag: 0, isOwner: false, isAdmin: false,
                        localpath: "", orilocalpath: "", fileurl: "", fileName: "", fileSize: "", width: 0,
                        height: 0, downloadState: D.Downloaded, oriDownloadState: D.Downloaded, progress: 0 }
            for (var key in fields)
                row[key] = fields[key]
            return row
        }
        var share = function(type, fields) {
            var card = { type: type, title: "Markets open higher as the week starts",
                         summary: "A short summary of the shared page", url: "http://127.0.0.1/x?y=1" }
            for (var key in fields)
                card[key] = fields[key]
            return { msgtype: T.Share, content: JSON.stringify(card) }
        }
        var transfer = function(state) {
            return { msgtype: T.Transfer, remark: JSON.stringify({ transferurl: encodeURIComponent(
                "vorda://transfer?id=t" + state + "&total=25&moneyname=USD&state=" + state) }) }
        }
        return [
            make(false, { msgtype: T.GroupNotify, content: "Mia invited Leo to the group", showTime: true, sendtime: stamp(60 * 24 * 400) }),
            make(false, { content: "Hello! Are we still meeting at www.example.org tomorrow? [smile]", isOwner: true, showTime: true, sendtime: stamp(60 * 30) }),
            make(true, { content: "Yes, see you at ten." }),
            make(true, { content: "This one is still on its way", sendstate: S.Sending }),
            make(true, { content: "This one failed", sendstate: S.SendFailed }),
            make(false, { content: "<img src=http://127.0.0.1:9/x.png> stays text", isAdmin: true, translation: "<b>also text</b>" }),
            make(false, { msgtype: T.Picture, localpath: widePicture, width: 1000, height: 100 }),
            make(true, { msgtype: T.Picture, localpath: landscapePicture, width: 1000, height: 500 }),
            make(false, { msgtype: T.Picture, localpath: smallPicture, width: 100, height: 100, downloadState: D.DownloadFailed }),
            make(true, { msgtype: T.Picture, localpath: tallPicture, width: 300, height: 900, sendstate: S.Sending }),
            make(false, { msgtype: T.Audio, seconds: 1 }),
            make(true, { msgtype: T.Audio, seconds: 95 }),
            make(false, { msgtype: T.File, fileName: "quarterly report.pdf", fileSize: "1.2 MB", localpath: "/tmp/quarterly report.pdf" }),
            make(false, { msgtype: T.File, fileName: "install.sh", fileSize: "2 KB", downloadState: D.DownloadNone }),
            make(false, { msgtype: T.File, fileName: "movie.mp4", fileSize: "80 MB", downloadState: D.Downloading, progress: 400 }),
            make(true, { msgtype: T.File, fileName: "notes.txt", fileSize: "3 KB", sendstate: S.Sending, progress: 700 }),
            make(false, { msgtype: T.Video, localpath: landscapePicture, width: 1000, height: 500, oriDownloadState: D.Downloading, progress: 300 }),
            make(true, { msgtype: T.Video, localpath: smallPicture, width: 100, height: 100 }),
            make(false, { msgtype: T.HLocation, localpath: landscapePicture, width: 1000, height: 500,
                          remark: JSON.stringify({ titleName: "Central Station", title: "1 Station Square", longitude: 1, latitude: 2 }) }),
            make(false, { msgtype: T.Gif, content: "gif_2_weixiao" }),
            make(false, { msgtype: T.KLine, coin: "BTC", close: 43210.129, amount: 1234.5, high: 44000, low: 42000.444 }),
            make(false, { msgtype: T.Red, content: "" }),
            make(true, { msgtype: T.Red, remark: JSON.stringify({ redtype: 2 }) }),
            make(true, transfer(0)),
            make(false, transfer(1)),
            make(false, { msgtype: T.HExchange, remark: JSON.stringify({ tototal: 10, tomoney: "USD", frommoney: "EUR", status: 1 }) }),
            make(false, share(HShareType.News)),
            make(true, share(HShareType.Agency)),
            make(false, share(HShareType.Activity)),
            make(true, share(HShareType.Circle)),
            make(false, share(HShareType.External)),
            make(false, share(HShareType.Product, { skuName: "Travel mug, steel, 350 ml", price: "12.5", coinName: "USD" })),
            make(false, share(HShareType.Author)),
            make(true, share(HShareType.Quickly)),
            make(false, share(HShareType.Project, { cnName: "Alpha", tags: ["defi", "layer 2"], currentPrice: "1.25",
                                                     increase: "-0.05", increasePercent: "-3.8", todayHigh: "1.31" })),
            make(false, share(HShareType.VordaCard, { account: "leo", name: "Leo", vordaChatId: "100234" })),
            make(false, share(42)),
            make(true, { msgtype: 99 }),
            make(true, { revokeflag: 1, remark: "You recalled a message", sendtime: stamp(1) }),
            make(false, { revokeflag: 1, remark: "Mia recalled a message" })
        ]
    }

    function openMenuOn(row) {
        list.positionViewAtIndex(row, ListView.Center)
        var item = list.itemAtIndex(row)
        item.rightClicked(60, 20, "")
        return chatItemMenu.opened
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
        model: page.rows()
        delegate: HSessionDelegate {}
    }
    HChatItemMenu {
        id: chatItemMenu
    }
    HNotificationItemMenu {
        id: notificationItemMenu
    }
    HFileOpenOptionsMenu {
        id: fileOpenOptionsMenu
    }
}
)",
                    QUrl("qrc:/qml/screenshot_bubbles.qml"));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_TRUE(RunEventsUntil([&] { return window->isExposed(); }));
  auto* list = object->property("list").value<QQuickItem*>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR "/bubbles"));
  const auto save = [&](const QString& name) {
    QTest::qWait(300);
    const QImage shot = Grab(window);
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(VORDA_SCREENSHOT_DIR "/bubbles/" + name + ".png")) << name.toStdString();
  };
  // Screen after screen of rows.
  const double contentHeight = list->property("contentHeight").toDouble();
  int screen = 0;
  for (double y = 0; y < contentHeight; y += window->height() - 40) {
    list->setProperty("contentY", y);
    save(QString("rows_%1").arg(++screen, 2, 10, QChar('0')));
  }
  EXPECT_GE(screen, 3);
  // The menus on a text, a picture, a file and a notice.
  const struct {
    const char* function;
    int row;
    const char* file;
  } menus[] = {{"openMenuOn", 1, "menu_text"}, {"openMenuOn", 6, "menu_picture"},
               {"openMenuOn", 12, "menu_file"}, {"openNoticeMenu", 0, "menu_notice"}};
  for (const auto& menu : menus) {
    QVariant opened;
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), menu.function, Q_RETURN_ARG(QVariant, opened),
                                          Q_ARG(QVariant, menu.row)));
    EXPECT_TRUE(opened.toBool()) << menu.file;
    save(menu.file);
    QMetaObject::invokeMethod(object.get(), "closeMenus");
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join("\n").toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  installManagerLinks();
  return RUN_ALL_TESTS();
}
