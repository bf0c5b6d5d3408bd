// A second X11 client for the clipboard test: prints what the clipboard
// and the selection hold, one line each, then ends.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QClipboard* board = QGuiApplication::clipboard();
  const QImage image = board->image();
  std::printf("TEXT:%s\n", board->text().toUtf8().constData());
  std::printf("SELECTION:%s\n", board->text(QClipboard::Selection).toUtf8().constData());
  std::printf("HTML:%s\n", board->mimeData()->html().toUtf8().constData());
  std::printf("IMAGE:%dx%d:%08x\n", image.width(), image.height(), image.isNull() ? 0u : image.pixel(0, 0));
  std::fflush(stdout);
  return 0;
}
