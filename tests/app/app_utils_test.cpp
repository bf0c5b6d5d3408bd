// The bridge's file, size, JSON and picture utilities.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <string>
#include <vector>

#include "core/content_type.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/popup_placement.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

// GoogleTest builds a new fixture object for each test, so dir_ is constructed anew each time and
// a test has to create the files it relies on itself.
class UtilsTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return QString::fromStdString(dir_.path()) + "/" + name; }
  // Returns the full path, so a test can create a file and name it in one step. The QFile is
  // closed by its destructor on return, which flushes the data before the caller reads the file. A
  // failed open is reported but does not stop the test.
  QString touch(const QString& name, const QByteArray& data = "x") const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path(name);
  }
  static QString url(const QString& localPath) { return QUrl::fromLocalFile(localPath).toString(); }

  TempDir dir_;
};

// A JPEG as a camera stores it: its pixels as given, with an orientation tag
// (6: turn 90 degrees clockwise to show) unless orientation is 0.
QByteArray Encoded(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

// Splices the tag in behind the two-byte start-of-image marker, leaving the encoded pixels
// untouched. So Jpeg(4000, 3000, 6) is stored 4000 wide but is to be shown 3000 wide.
QByteArray Jpeg(int width, int height, int orientation) {
  const QByteArray bytes = Encoded(width, height, "JPEG");
  if (orientation == 0) return bytes;
  // The length 34 counts itself and what follows, but not the two marker bytes: the array holds 36
  // bytes. Adding an entry means raising both this length and the entry count.
  const char exif[] = {
      '\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,   // APP1, length, "Exif"
      'M', 'M', 0, 42, 0, 0, 0, 8,                       // big-endian TIFF header, first IFD at 8
      0, 1,                                              // one entry
      1, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<char>(orientation), 0, 0,  // Orientation, SHORT
      0, 0, 0, 0};                                       // no next IFD
  // The size is passed explicitly because the array contains zero bytes, at which a plain C string
  // would end.
  return bytes.left(2) + QByteArray(exif, sizeof exif) + bytes.mid(2);
}

// Gives the size of the stored pixels, without applying an orientation tag. An output file thus
// has the expected size only if its pixels were really turned.
QSize SizeOnDisk(const QString& file) { return QImageReader(file).size(); }

TEST_F(UtilsTest, FileUrlsAreReadAsTheirLocalPaths) {
  const QString file = touch("a b.txt", "12345");
  const QString plainUrl = "file://" + file;  // "file:///tmp/..."
  EXPECT_EQ(ImUiInterface::removeFilePrefix(plainUrl), file) << "an absolute path, not a relative one";
  EXPECT_EQ(ImUiInterface::removeFilePrefix(url(file)), file) << "encoded blanks decoded";
  EXPECT_EQ(ImUiInterface::removeFilePrefix(file), file);

  const struct {
    QString text;
    bool exists;
  } rows[] = {
      {file, true}, {plainUrl, true}, {url(file), true},
      {QString::fromStdString(dir_.path()), false},  // a folder
      {path("missing.txt"), false}, {"file://" + path("missing.txt"), false},
  };
  for (const auto& row : rows) EXPECT_EQ(ImUiInterface::checkFileExists(row.text), row.exists) << row.text.toStdString();

  EXPECT_EQ(ImUiInterface::getFileName(plainUrl), "a b.txt");
  EXPECT_EQ(ImUiInterface::getFileSize(url(file)), 5);
  // A missing file gives an empty name, not the last part of its path. Its size is 0, the same as
  // for an empty file, so the size alone does not show that a file exists.
  EXPECT_EQ(ImUiInterface::getFileName(path("missing.txt")), "");
  EXPECT_EQ(ImUiInterface::getFileSize(path("missing.txt")), 0);
}

TEST_F(UtilsTest, AFreeNameKeepsTheWholeBaseNameAndTheLastSuffix) {
  touch("a.txt");
  touch("a_1.txt");
  touch("a.tar.gz");
  touch("name");
  touch("name.");
  const struct {
    QString file;
    QString expected;
  } rows[] = {
      {path("a.txt"), path("a_2.txt")},
      {path("a.tar.gz"), path("a.tar_1.gz")},
      {path("name"), path("name_1")},
      {path("name."), path("name_1")},
      {"file://" + path("a.tar.gz"), path("a.tar_1.gz")},
      {path("free.txt"), path("free.txt")},  // no file there: unchanged
  };
  for (const auto& row : rows) EXPECT_EQ(ImUiInterface::distinct(row.file), row.expected) << row.file.toStdString();
}

// A size moves to the next unit only when it exceeds 1024 of the current one, and fractions are
// cut off. So 1048576 stays "1024KB", while 5000000, about 4.77 MB, becomes "4MB".
TEST(SizeText, IsAWholeNumberOfTheLargestUnitAbove1024) {
  const std::vector<std::pair<qint64, QString>> rows = {
      {0, "0B"},
      {1024, "1024B"},
      {1025, "1KB"},
      {1536, "1KB"},
      {1048000, "1023KB"},
      {1048576, "1024KB"},
      {5000000, "4MB"},
      {qint64(3) << 30, "3GB"},
      {qint64(1) << 60, "1048576TB"},  // no unit above TB
  };
  for (const auto& row : rows) EXPECT_EQ(ImUiInterface::getSizeStr(row.first), row.second) << row.first;
}

TEST_F(UtilsTest, FoldersNamesAndFilesAreMadeAndRemoved) {
  const QString nested = path("x/y/z");
  EXPECT_TRUE(ImUiInterface::makePath(nested));
  EXPECT_TRUE(QDir(nested).exists());
  // Making a folder that is already there counts as success, so callers need not check first.
  EXPECT_TRUE(ImUiInterface::makePath(nested));

  // Both kinds of separator are dropped and the remaining parts joined, so the result can't name a
  // subfolder.
  EXPECT_EQ(ImUiInterface::formatFileName("a/b\\c.txt"), "abc.txt");

  const QString file = touch("gone.txt");
  EXPECT_TRUE(ImUiInterface::removeFile(url(file)));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(ImUiInterface::removeFile(file));
  EXPECT_FALSE(ImUiInterface::removeFile(nested)) << "a folder is not removed";
  EXPECT_TRUE(QDir(nested).exists());
}

TEST(JsonText, OnlyAnObjectGivesMembers) {
  const QVariantMap map = ImUiInterface::convJsonToVariantMap("{\"code\":1,\"msg\":\"OK\",\"result\":{\"a\":2}}");
  EXPECT_EQ(map.value("code").toInt(), 1);
  EXPECT_EQ(map.value("msg").toString(), "OK");
  EXPECT_EQ(map.value("result").toMap().value("a").toInt(), 2);
  // An array, an empty text, a truncated object and a bare number all give an empty map, with no
  // separate sign of failure.
  for (const char* text : {"[1,2]", "", "{\"code\":", "12"})
    EXPECT_TRUE(ImUiInterface::convJsonToVariantMap(text).isEmpty()) << text;
}

TEST(SessionAccount, IsTheOtherPartyOfTheOwnAccount) {
  // HConfig is one shared instance and these values are not put back afterwards, so a later test
  // that depends on either key has to set its own.
  HConfig::instance()->setValue("LastloginAccount", "session-account-test");
  HConfig::instance()->setValue("MY_ACCOUNT", "me@vorda");
  EXPECT_EQ(ImUiInterface::getSessionAccount("peer@vorda", "me@vorda"), "peer@vorda");
  EXPECT_EQ(ImUiInterface::getSessionAccount("me@vorda", "peer@vorda"), "peer@vorda");
  // When neither party is the own account, the second argument is returned.
  EXPECT_EQ(ImUiInterface::getSessionAccount("a@vorda", "b@vorda"), "b@vorda");
}

TEST(ContentType, JpegIsRecognisedByEitherSuffix) {
  EXPECT_TRUE(HContentType::isJpeg("jpg"));
  EXPECT_TRUE(HContentType::isJpeg("jpeg"));
  EXPECT_TRUE(HContentType::isJpeg("JPG"));
  EXPECT_FALSE(HContentType::isJpeg("png"));
}

// Sizes are those of the picture as shown, after turning. The rows fit a box of 720 by 1280 with
// the proportions kept: the camera picture, shown as 3000 by 4000, is scaled by 720/3000 to 720 by
// 960, and the tall one by 1280/2000 to 640 by 1280.
TEST_F(UtilsTest, PicturesAreShrunkIntoTheirBoxShownTheRightWayUp) {
  const QString camera = touch("camera.jpg", Jpeg(4000, 3000, 6));
  const QString plain = touch("plain.jpeg", Jpeg(4000, 3000, 0));
  const QString tall = touch("tall.png", Encoded(1000, 2000, "PNG"));
  // Whichever suffix the MIME database prefers for JPEG, the tag is applied.
  EXPECT_TRUE(HContentType::isJpeg(HContentType::format(camera))) << HContentType::format(camera).toStdString();
  EXPECT_EQ(ImUiInterface::getImageSize(camera), QSize(3000, 4000));
  EXPECT_EQ(ImUiInterface::getImageSize(url(plain)), QSize(4000, 3000));
  EXPECT_EQ(ImUiInterface::getImageSize(tall), QSize(1000, 2000));
  // A file that can't be read gives the invalid size -1 by -1, not 0 by 0.
  EXPECT_EQ(ImUiInterface::getImageSize(path("none.png")), QSize(-1, -1));

  const struct {
    QString in;
    QSize expected;
  } rows[] = {
      {camera, QSize(720, 960)},
      {plain, QSize(720, 540)},
      {tall, QSize(640, 1280)},
  };
  for (const auto& row : rows) {
    // The suffix ".out" names no picture format, so the format of the result has to come from the
    // input.
    const QString out = row.in + ".out";
    // The returned path tells which file to use: the output if one was written, else the input.
    // The check is fatal because the lines below read the output.
    ASSERT_EQ(ImUiInterface::reducePixel(row.in, out, true), out) << row.in.toStdString();
    EXPECT_EQ(SizeOnDisk(out), row.expected) << row.in.toStdString();
    EXPECT_EQ(QImageReader(out).format(), QImageReader(row.in).format()) << "saved in the format it came in";
  }

  const QString upright = path("upright.jpg");
  const QString small = touch("small.jpg", Jpeg(400, 300, 6));
  ASSERT_EQ(ImUiInterface::reducePixel(small, upright, false), upright);
  EXPECT_EQ(SizeOnDisk(upright), QSize(300, 400)) << "only turned, not shrunk";
}

// Each input is refused for a different reason: the first holds a readable PNG but is named .gif,
// the second is no picture by name or content, and the third has an accepted suffix but can't be
// decoded.
TEST_F(UtilsTest, WhatIsNoPictureToShrinkIsLeftAlone) {
  const QString gif = touch("anim.gif", Encoded(50, 50, "PNG"));  // the suffix decides
  const QString text = touch("notes.txt", "hello");
  const QString broken = touch("broken.png", "not a picture");
  for (const QString& in : {gif, text, broken}) {
    const QString out = in + ".out";
    EXPECT_EQ(ImUiInterface::reducePixel(in, out, true), in) << in.toStdString();
    EXPECT_FALSE(QFile::exists(out)) << in.toStdString();
  }
}

}  // namespace

// A popup goes on its side of the anchor while the room there holds it,
// else on the side with more room, and always inside the bounds.
TEST(PopupPlacement, OpensTowardsTheRoomThereIsAndStaysInside) {
  const QRectF bounds(0, 0, 1000, 600);
  // A zero-size anchor is a pointer position, and "at" is the popup's top left corner. Near the
  // bottom, 500 + 150 passes 600, so the popup ends at the pointer: 500 - 150 = 350. BelowLeft
  // lines up the right edges: 500 + 27 - 120 = 407. In the last row both sides have 300 of room,
  // too little for 400; Below is kept and the popup is pushed up to 600 - 400 = 200.
  const struct {
    const char* name;
    QRectF anchor;
    QSizeF size;
    HPopupSide::Side side;
    QPointF at;
  } cases[] = {
      {"room under and right of the pointer", {100, 100, 0, 0}, {200, 150}, HPopupSide::Below, {100, 100}},
      {"near the bottom: upwards", {100, 500, 0, 0}, {200, 150}, HPopupSide::Below, {100, 350}},
      {"near the right edge: leftwards", {900, 100, 0, 0}, {200, 150}, HPopupSide::Below, {700, 100}},
      {"under a button, from its left edge", {500, 50, 27, 22}, {120, 90}, HPopupSide::Below, {500, 72}},
      {"leftwards from a button's right edge", {500, 50, 27, 22}, {120, 90}, HPopupSide::BelowLeft, {407, 72}},
      {"no room on the left: rightwards", {50, 50, 27, 22}, {120, 90}, HPopupSide::BelowLeft, {50, 72}},
      {"over a button, centred", {500, 500, 20, 20}, {400, 350}, HPopupSide::Above, {310, 150}},
      {"no room over it: under it", {500, 100, 20, 20}, {400, 350}, HPopupSide::Above, {310, 120}},
      {"centred", {100, 50, 800, 500}, {300, 200}, HPopupSide::Centre, {350, 200}},
      {"centred past the edge: pushed inside", {-300, 0, 400, 300}, {300, 200}, HPopupSide::Centre, {0, 50}},
      {"larger than the bounds: its corner inside", {100, 100, 0, 0}, {1200, 700}, HPopupSide::Below, {0, 0}},
      {"no room either way: the larger side, pushed in", {100, 300, 0, 0}, {200, 400}, HPopupSide::Below, {100, 200}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlacePopup(c.anchor, c.size, bounds, c.side), c.at) << c.name;
}
