// VordaChat itself, in a real window under Xvfb against the test peer: the
// placeholder page loads with every object the pages use, a second start
// hands over and ends, and after the first is killed the next start comes
// up at once. The window's picture goes to build/screenshots/start.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"

namespace {

const QString kLoadedLine = "HSplashPage loaded; missing context properties: []; HMessageType.HLocation = 17";
constexpr QRgb kPageColor = 0xfff4f6f8;

QString LogFile() { return qEnvironmentVariable("XDG_DATA_HOME") + "/Vorda/Vorda Chat/log/vordachat.log"; }

int LoadedLines() {
  QFile log(LogFile());
  if (!log.open(QIODevice::ReadOnly)) return 0;
  return QString::fromUtf8(log.readAll()).count(kLoadedLine);
}

// The part of the screen painted in the page's colour, or a null rectangle.
QRect PageOnScreen(const QImage& screen) {
  QRect area;
  for (int y = 0; y < screen.height(); y += 2)
    for (int x = 0; x < screen.width(); x += 2)
      if (screen.pixel(x, y) == kPageColor) area |= QRect(x, y, 2, 2);
  return area.width() > 200 && area.height() > 100 ? area : QRect();
}

TEST(Program, StartsOnceShowsThePlaceholderAndTakesOverFromAKilledPrimary) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(true));
  auto first = std::make_unique<THelperProcess>(VORDA_PROGRAM, QStringList{});
  ASSERT_TRUE(RunEventsUntil([] { return LoadedLines() == 1; })) << LogFile().toStdString();

  QImage screen;
  QRect page;
  ASSERT_TRUE(RunEventsUntil([&] {
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    page = PageOnScreen(screen);
    return !page.isNull();
  }));
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));
  EXPECT_TRUE(screen.copy(page).save(QString(VORDA_SCREENSHOT_DIR) + "/start.png"));

  THelperProcess second(VORDA_PROGRAM, {"-path=\"vordachatclient://open\""});
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(LoadedLines(), 1) << "the second start shows nothing";

  first->process().kill();
  ASSERT_TRUE(first->WaitForExit());
  THelperProcess next(VORDA_PROGRAM, {});
  EXPECT_TRUE(RunEventsUntil([] { return LoadedLines() == 2; })) << "a killed primary does not hold the place";
  EXPECT_EQ(next.process().state(), QProcess::Running);
  peer.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
