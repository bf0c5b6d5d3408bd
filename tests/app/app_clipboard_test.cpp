// The clipboard service: formats kept across changes, and the temporary
// pictures (exclusive owner-only files that never follow a planted link).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>

#include "desktop/h_clipboard.h"
#include "support/temp_dir.h"

namespace {

// Runs the process-wide HClipboard against a temporary directory that belongs to one test. SetUp
// points TMPDIR at that directory and empties the clipboard, because the service and the clipboard
// outlive each test while the fixture does not. Tests put content in through the service's
// setters, then check it through its getters or by looking at the files in the directory. TearDown
// restores TMPDIR before the fixture's members, and so the directory object, are destroyed.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(tmp_.path()));
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // Null means the variable was not set at all; one that was set but empty comes back as a
    // non-null empty array and is restored as empty.
    if (oldTmp_.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", oldTmp_);
  }

  QString tmp(const QString& name) const { return QString::fromStdString(tmp_.path()) + "/" + name; }
  QStringList tmpEntries() const {
    // System also lists links whose target is gone and Hidden lists dot files, so stray files show
    // up. Sorting by name is case-sensitive: capitals come before "kept.txt".
    return QDir(QString::fromStdString(tmp_.path())).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
  }
  static QImage picture() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  }

  HClipboard* board_ = HClipboard::instance();
  TempDir tmp_;
  QByteArray oldTmp_;
};

TEST_F(ClipboardTest, HtmlAndFilesKeepWhatIsOnTheClipboard) {
  board_->setText("plain before");
  board_->setHtml("<b>rich</b>");
  EXPECT_TRUE(board_->hasHtml());
  EXPECT_TRUE(board_->hasText());
  EXPECT_EQ(board_->text(), "plain before");
  EXPECT_EQ(board_->html(), "<b>rich</b>");

  board_->setFile("/tmp/first.txt");
  board_->setFile("/tmp/second.txt");
  // The second file replaces the first instead of joining it, while the text and HTML put earlier
  // stay.
  EXPECT_EQ(board_->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/second.txt")});
  EXPECT_EQ(board_->text(), "plain before");
  EXPECT_TRUE(board_->hasHtml());
}

TEST_F(ClipboardTest, ImagePathThatDoesNotLoadPutsANullImage) {
  board_->setImagePath(tmp("missing.png"));
  EXPECT_TRUE(board_->image().isNull());
  // The same call with a loadable file gives 8x6, so the null image above comes from the failed
  // load.
  ASSERT_TRUE(picture().save(tmp("real.png")));
  board_->setImagePath(tmp("real.png"));
  EXPECT_EQ(board_->image().size(), QSize(8, 6));
}

TEST_F(ClipboardTest, NothingToSaveWritesNoFile) {
  board_->setText("no picture here");
  EXPECT_EQ(board_->saveClipboardImageToTempDir(), "");
  EXPECT_EQ(board_->saveImageToTempDir(QImage()), "");
  EXPECT_TRUE(tmpEntries().isEmpty());
}

TEST_F(ClipboardTest, ClipboardImageBecomesAnOwnerOnlyJpeg) {
  board_->setImage(picture());
  const QString path = board_->saveClipboardImageToTempDir();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("VordaChat_tmp_"));
  EXPECT_TRUE(path.endsWith(".jpg"));
  struct stat info {};
  // lstat describes the entry itself, so a link at this path would fail the regular-file check
  // instead of passing through its target.
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  QImage back(path, "jpg");
  EXPECT_EQ(back.size(), QSize(8, 6));
}

// Links planted at every name the next seconds could use are left alone
// (their target keeps its bytes), and saves in the same millisecond never
// share a file.
TEST_F(ClipboardTest, SavesNeverFollowPlantedLinksNorOverwriteEachOther) {
  const QString victim = tmp("victim.txt");
  ASSERT_TRUE(WriteWholeFile(victim.toStdString(), "secret"));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // One link per millisecond, 3000 in all, covers the plain name of any save made within three
  // seconds of now.
  for (qint64 ms = now; ms < now + 3000; ++ms)
    ASSERT_TRUE(QFile::link(victim, tmp(QString("VordaChat_tmp_%1.jpg").arg(ms))));

  QStringList saved;
  for (int i = 0; i < 5; ++i) saved << board_->saveImageToTempDir(picture());
  EXPECT_EQ(ReadWholeFile(victim.toStdString()), "secret");
  // The set drops duplicates, so 5 means five different paths.
  EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), 5);
  for (const QString& path : saved) {
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
    // The optional second number admits names such as VordaChat_tmp_1700000000000_1.jpg beside the
    // plain form.
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^VordaChat_tmp_\\d+(_\\d+)?\\.jpg$")));
  }
}

TEST_F(ClipboardTest, DeletingTemporaryPicturesLeavesEverythingElse) {
  const QString kept = tmp("kept.txt");
  ASSERT_TRUE(WriteWholeFile(kept.toStdString(), "keep"));
  ASSERT_TRUE(WriteWholeFile(tmp("VordaChat_tmp_1.png").toStdString(), "other type"));
  ASSERT_TRUE(WriteWholeFile(tmp("Other_tmp_1.jpg").toStdString(), "other name"));
  // This link has a matching name and ending, unlike the two files above, which each miss one of
  // them. It must survive because it is a link.
  ASSERT_TRUE(QFile::link(kept, tmp("VordaChat_tmp_2.jpg")));
  const QString ours = board_->saveImageToTempDir(picture());
  ASSERT_FALSE(ours.isEmpty());

  board_->deleteTempImages();
  EXPECT_EQ(tmpEntries(), (QStringList{"Other_tmp_1.jpg", "VordaChat_tmp_1.png", "VordaChat_tmp_2.jpg", "kept.txt"}));
  EXPECT_EQ(ReadWholeFile(kept.toStdString()), "keep");
}

}  // namespace
