// The screenshot tool on a real X display of two screens side by side
// (Xvfb with Xinerama): a window painted in known colours stands in the
// second screen's bottom-right corner; the tool opens there from a point on
// that screen, a selection is dragged and moved with the arrow keys to the
// screen's edges, and what is confirmed, put on the clipboard and saved must
// be exactly the colours of the cut area. Grabs of the tool go to
// build/screenshots/capture/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/h_translator.h"
#include "desktop/h_screen_image.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/gl_driver.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

const QColor kRed(0xd0, 0x20, 0x30);
const QColor kBlue(0x20, 0x40, 0xe0);
const QColor kGreen(0x10, 0xb0, 0x40);
const QColor kBackground(Qt::black);  // Xvfb's root window with -br

// The fixture in the second screen's coordinates: 400 x 200 in its
// bottom-right corner, red on the left half, blue on the right, with a
// green band over its lowest 40 rows.
const QRect kFixture(966, 568, 400, 200);

QColor ColourAt(const QPoint& point) {
  if (!kFixture.contains(point)) return kBackground;
  if (point.y() >= kFixture.bottom() - 39) return kGreen;
  return point.x() < kFixture.center().x() + 1 ? kRed : kBlue;
}

// True when every colour within `radius` of the point is the point's own.
bool UniformAround(const QPoint& point, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (ColourAt(point + QPoint(dx, dy)) != ColourAt(point)) return false;
  return true;
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The first pixel of the picture that differs from the known colours of
// the screen rectangle it was cut from; empty when all match. A lossy
// picture (tolerance > 0) is read only away from the colour edges.
std::string Mismatch(const QImage& picture, const QRect& cut, int tolerance = 0) {
  if (picture.size() != cut.size())
    return "size " + std::to_string(picture.width()) + "x" + std::to_string(picture.height());
  for (int y = 0; y < cut.height(); ++y)
    for (int x = 0; x < cut.width(); ++x) {
      const QPoint point = cut.topLeft() + QPoint(x, y);
      const QColor expected = ColourAt(point);
      if (tolerance > 0 && !UniformAround(point, 8)) continue;
      if (!Near(QColor(picture.pixel(x, y)), expected, tolerance))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
               QColor(picture.pixel(x, y)).name().toStdString() + ", not " + expected.name().toStdString();
    }
  return {};
}

class FixtureWindow : public QRasterWindow {
 public:
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, 200, 160, kRed);
    painter.fillRect(200, 0, 200, 160, kBlue);
    painter.fillRect(0, 160, 400, 40, kGreen);
    painted = true;
  }
};

// Stands in for the chat page around the tool: the main window's save
// dialog (its file chosen by the test, the save itself the real one) and
// the chat input that takes the confirmed picture.
const char kHost[] = R"(
import QtQuick 2.9
import HFileSaveDialog 1.0
import "qrc:/qml/screenshot"

Item {
    property alias tool: screenshot
    property alias saveDialog: fileSaveDialog
    property string insertedPicture: ""

    HFileSaveDialog { id: realSaveDialog }
    Item {
        id: fileSaveDialog
        property url fileUrl
        property int opened: 0
        signal accepted()
        signal rejected()
        signal saveAsScreenCaptureResult(bool successed)
        function setAndOpenDialog(type, fileName) { opened += 1 }
        function saveAsScreenCapture(fileUrl) { realSaveDialog.saveAsScreenCapture(fileUrl) }
        Connections {
            target: realSaveDialog
            function onSaveAsScreenCaptureResult(successed) { fileSaveDialog.saveAsScreenCaptureResult(successed) }
        }
    }
    HScreenshot {
        id: screenshot
        onConfirmed: insertedPicture = fileUrl
    }
}
)";

class ScreenshotToolTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(QGuiApplication::screens().size(), 2) << "run under Xvfb with two screens and +xinerama";
    second_ = QGuiApplication::screens().at(1)->geometry();
    ASSERT_EQ(second_.size(), QSize(1366, 768));
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);

    fixture_.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    fixture_.setGeometry(kFixture.translated(second_.topLeft()));
    fixture_.show();
    ASSERT_TRUE(RunEventsUntil([&] { return fixture_.isExposed() && fixture_.painted; }));
    // The X server shows the window once its contents are flushed.
    HScreenImage probe;
    ASSERT_TRUE(RunEventsUntil([&] {
      probe.positionScreenGeometry(second_.x() + 10, 10);
      return probe.pixelRgb(1000, 600) == QVariantList{kRed.red(), kRed.green(), kRed.blue()} &&
             probe.pixelRgb(1300, 760) == QVariantList{kGreen.red(), kGreen.green(), kGreen.blue()};
    }));

    prepareQmlEngine(engine_, QCoreApplication::instance(), nullptr, nullptr);
    QQmlComponent component(&engine_);
    component.setData(kHost, QUrl("qrc:/tests/screenshot_host.qml"));
    host_.reset(component.create());
    ASSERT_NE(host_, nullptr) << component.errorString().toStdString();
    tool_ = qobject_cast<QQuickWindow*>(host_->property("tool").value<QObject*>());
    ASSERT_NE(tool_, nullptr);
  }

  void TearDown() override {
    if (tool_) tool_->close();
    host_.reset();
    fixture_.close();
  }

  // An item of the tool by object name, delegates included.
  QQuickItem* Part(const char* name, QQuickItem* from = nullptr) {
    QQuickItem* item = from ? from : tool_->contentItem();
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = Part(name, child)) return found;
    return nullptr;
  }
  QRect Selection() {
    QQuickItem* area = Part("captureArea");
    return QRect(int(area->x()), int(area->y()), int(area->width()), int(area->height()));
  }

  // Opens the tool from a point of the second screen, as the chat page's
  // button there does.
  void Open() {
    QMetaObject::invokeMethod(tool_, "openAndPostion", Q_ARG(QVariant, second_.x() + 40),
                              Q_ARG(QVariant, second_.y() + 40));
    ASSERT_TRUE(RunEventsUntil([&] { return tool_->isExposed() && tool_->isActive(); }));
    ASSERT_EQ(tool_->geometry(), second_);
  }
  void Drag(const QPoint& from, const QPoint& to) {
    QTest::mousePress(tool_, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(tool_, (from + to) / 2);
    QTest::mouseMove(tool_, to);
    QTest::mouseRelease(tool_, Qt::LeftButton, Qt::NoModifier, to);
  }
  void Press(Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(tool_, key);
  }
  QString Text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
  void Shot(const char* file) {
    const QString dir = QString(VORDA_SCREENSHOT_DIR) + "/capture";
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(tool_->grabWindow().save(dir + "/" + file)) << file;
  }

  QRect second_;
  FixtureWindow fixture_;
  QQmlEngine engine_;
  std::unique_ptr<QObject> host_;
  QQuickWindow* tool_ = nullptr;
};

TEST_F(ScreenshotToolTest, ConfirmedCutIsTheSelectedScreenAreaOnTheClipboardAndInTheInput) {
  Open();
  // Before any selection the magnifier follows the pointer and reads the grab.
  QTest::mouseMove(tool_, QPoint(1001, 601));
  QQuickItem* magnifier = Part("magnifier");
  ASSERT_TRUE(RunEventsUntil([&] { return magnifier->isVisible(); }));
  EXPECT_EQ(Text(Part("positionText")), "POS: (1000, 600)");
  EXPECT_EQ(Text(Part("rgbText")), "RGB: (208, 32, 48)");
  Shot("magnifier.png");

  Drag(QPoint(1100, 650), QPoint(1200, 700));
  ASSERT_EQ(Selection(), QRect(1100, 650, 100, 50));
  EXPECT_EQ(Text(Part("sizeText")), "100 * 50");
  QQuickItem* bar = Part("settingsBar");
  EXPECT_EQ(bar->y(), 700 + 13) << "under the selection";
  Shot("selection.png");

  // Right and down as far as they go: the selection stops at the edges.
  Press(Qt::Key_Right, 300);
  Press(Qt::Key_Down, 120);
  ASSERT_EQ(Selection(), QRect(1266, 718, 100, 50));
  EXPECT_EQ(bar->y(), 768 - 53) << "within 55 px of the bottom: inside";
  EXPECT_EQ(bar->x(), 1366 - 153);
  Shot("settings_bar.png");

  QSignalSpy confirmed(tool_, SIGNAL(confirmed(QString)));
  Press(Qt::Key_Return);
  ASSERT_EQ(confirmed.count(), 1);
  const QString path = confirmed.at(0).at(0).toString();
  EXPECT_EQ(host_->property("insertedPicture").toString(), path);
  // The picture for the input is a JPEG file.
  EXPECT_EQ(Mismatch(QImage(path), QRect(1266, 718, 100, 50), 24), "");
  EXPECT_EQ(Mismatch(QGuiApplication::clipboard()->image(), QRect(1266, 718, 100, 50)), "");
  EXPECT_TRUE(RunEventsUntil([&] { return !tool_->isVisible(); }));

  // Confirming with nothing selected hands over nothing, not the last cut.
  Open();
  QMetaObject::invokeMethod(tool_, "confirmCapture");
  ASSERT_EQ(confirmed.count(), 2);
  EXPECT_EQ(confirmed.at(1).at(0).toString(), "");
}

TEST_F(ScreenshotToolTest, SavedFileHoldsTheCutAndEscapeWritesNothing) {
  TempDir dir;
  QObject* saveDialog = host_->property("saveDialog").value<QObject*>();
  QSignalSpy saved(tool_, SIGNAL(saveAsResult(bool)));

  Open();
  Drag(QPoint(1150, 600), QPoint(1250, 660));
  QQuickItem* save = Part("saveButton");
  ASSERT_NE(save, nullptr);
  const QPointF centre = save->mapToScene(QPointF(save->width() / 2, save->height() / 2));
  QTest::mouseClick(tool_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  ASSERT_EQ(saveDialog->property("opened").toInt(), 1);
  const QString file = QString::fromStdString(dir.File("cut.png"));
  saveDialog->setProperty("fileUrl", QUrl::fromLocalFile(file));
  QMetaObject::invokeMethod(saveDialog, "accepted");
  ASSERT_TRUE(RunEventsUntil([&] { return saved.count() == 1; }));
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  EXPECT_EQ(Mismatch(QImage(file, "PNG"), QRect(1150, 600, 100, 60)), "");
  EXPECT_TRUE(RunEventsUntil([&] { return !tool_->isVisible(); }));

  QSignalSpy canceled(tool_, SIGNAL(canceled()));
  QSignalSpy confirmed(tool_, SIGNAL(confirmed(QString)));
  Open();
  Drag(QPoint(1000, 600), QPoint(1100, 650));
  Press(Qt::Key_Escape);
  EXPECT_EQ(canceled.count(), 1);
  EXPECT_EQ(confirmed.count(), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return !tool_->isVisible(); }));
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"cut.png"});
}

// The grab is in device pixels and the pointer in logical ones: at a ratio
// of 2 the point (600, 300) is the grab's pixel (1200, 600), in the blue
// half of the fixture, where the logical point itself is background.
TEST_F(ScreenshotToolTest, MagnifierScalesThePointerToTheGrabsPixels) {
  Open();
  QQuickItem* magnifier = Part("magnifier");
  for (const auto& [ratio, rgb] : {std::pair<double, const char*>{1, "RGB: (0, 0, 0)"}, {2, "RGB: (32, 64, 224)"}}) {
    magnifier->setProperty("devicePixelRatio", ratio);
    QTest::mouseMove(tool_, QPoint(601, 301));
    ASSERT_TRUE(RunEventsUntil([&] { return magnifier->isVisible(); }));
    EXPECT_EQ(Text(Part("rgbText")), rgb) << ratio;
    QTest::mouseMove(tool_, QPoint(700, 400));
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepOpenGlDriverLoaded();
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("WenQuanYi Micro Hei"));
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
