// The clipboard as another X11 client sees it (under Xvfb): text also in
// the selection, HTML beside the earlier text, images.
#include <gtest/gtest.h>

#include <QImage>

#include "desktop/h_clipboard.h"
#include "support/build_file.h"
#include "support/helper_process.h"

namespace {

// What the reader printed on its line starting with key.
QString readerLine(const QString& key) {
  THelperProcess reader(QString::fromStdString(BuildFile(VORDA_CLIPBOARD_READER)), {});
  const QString line = reader.WaitForLine(key + ":");
  reader.WaitForExit();
  return line.mid(key.size() + 1);
}

TEST(ClipboardX11Test, AnotherClientReadsWhatWasPut) {
  HClipboard* board = HClipboard::instance();
  board->setText("shared text");
  EXPECT_EQ(readerLine("TEXT"), "shared text");
  EXPECT_EQ(readerLine("SELECTION"), "shared text");

  board->setHtml("<i>rich</i>");
  EXPECT_EQ(readerLine("TEXT"), "shared text");
  EXPECT_TRUE(readerLine("HTML").contains("<i>rich</i>"));

  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(qRgb(0x12, 0x34, 0x56));
  board->setImage(image);
  EXPECT_EQ(readerLine("IMAGE"), "20x10:ff123456");
}

}  // namespace
