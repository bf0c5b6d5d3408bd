// The screen capture item (an injected grab) and the file-save dialog: cuts
// in device pixels, empty and off-grab cuts, the save operations (same
// file, failed copies, resource copies) and the stand-in dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>

#include "desktop/h_clipboard.h"
#include "desktop/h_file_save_dialog.h"
#include "desktop/h_screen_image.h"
#include "support/file_modes.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

// A 200 x 100 grab at ratio 1.5: each pixel's red is its x, green its y.
QImage knownGrab() {
  // The channels act as coordinates: both sides are under 256, so a value fits its byte, and the
  // pixel at (3, 6) is (3, 6, 7). One pixel of a cut is enough to tell where the cut began.
  QImage image(200, 100, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, 7));
  return image;
}

// The grab source is static state shared by every HScreenImage, so it is set for each test and
// emptied again after it. The lambda holds `this`; leaving it installed would let a later grab
// reach into a destroyed fixture.
class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HScreenImage::setGrabSource([this](int index) {
      // Records the index the item finally asks for, which lets a test see a corrected index and
      // count the grabs.
      grabbedIndexes_ << index;
      return HScreenImage::Grab{grab_, 1.5};
    });
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override { HScreenImage::setGrabSource({}); }

  QImage grab_ = knownGrab();
  QList<int> grabbedIndexes_;
  HScreenImage item_;
};

struct CutCase {
  const char* name;
  // The selection is in logical pixels; deviceRect is the same area in the grab's own pixels, at
  // ratio 1.5.
  QRect selection;
  bool result;
  QRect deviceRect;
};

TEST_F(ScreenImageTest, CutsAreScaledToDevicePixelsAndEmptyOrOffGrabCutsFail) {
  // 101 * 1.5 is 151.5, which must become 152. That cut starts at 15 and runs past the grab's 100
  // rows, yet its full size is expected: a cut partly outside is not shrunk. The last selection
  // begins at 300 * 1.5 = 450, beyond the 200 columns, and fails.
  const CutCase cases[] = {
      {"scaled, halves round up", QRect(10, 10, 101, 101), true, QRect(15, 15, 152, 152)},
      {"inside", QRect(2, 4, 20, 10), true, QRect(3, 6, 30, 15)},
      {"zero size", QRect(10, 10, 0, 0), false, {}},
      {"zero width", QRect(10, 10, 0, 30), false, {}},
      {"off the grab", QRect(300, 300, 10, 10), false, {}},
  };
  item_.setCurrentScreenIndex(0);
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Known text goes onto the clipboard first, so a failed cut that touched it would show.
    HClipboard::instance()->setText("before");
    // The captured image is static and carries over from row to row. The failing rows are
    // therefore compared with the cut left by the "inside" row, which must survive them.
    const QImage before = HScreenImage::captureImage();
    EXPECT_EQ(item_.capture(c.selection), c.result);
    if (!c.result) {
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
      EXPECT_EQ(HScreenImage::captureImage(), before);
      continue;
    }
    const QImage cut = HScreenImage::captureImage();
    EXPECT_EQ(cut.size(), c.deviceRect.size());
    // Since a pixel encodes its position, this checks the offset of the cut and not just its size:
    // in the "inside" row it must be the grab's pixel (3, 6).
    EXPECT_EQ(cut.pixel(0, 0), grab_.pixel(c.deviceRect.topLeft()));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), c.deviceRect.size());
  }
}

TEST_F(ScreenImageTest, ScreenIndexesThatNameNoScreenMeanScreenZero) {
  item_.setCurrentScreenIndex(7);
  EXPECT_EQ(HScreenImage::currentScreenIndex(), 0);
  // A point that lies on no screen gets the first screen's geometry, not an empty rectangle.
  EXPECT_EQ(item_.positionScreenGeometry(-100000, -100000), QGuiApplication::screens().first()->geometry());
  EXPECT_EQ(HScreenImage::currentScreenIndex(), 0);
  // Two calls, two grabs, both with the index already corrected to 0. Asking for the current index
  // takes no grab.
  EXPECT_EQ(grabbedIndexes_, (QList<int>{0, 0}));
}

TEST_F(ScreenImageTest, PixelColoursAndTheConfirmedCaptureFile) {
  item_.setCurrentScreenIndex(0);
  // pixelRgb counts in grab pixels and does not apply the ratio: scaled by 1.5, the point would
  // have read (180, 60, 7).
  EXPECT_EQ(item_.pixelRgb(120, 40), (QVariantList{120, 40, 7}));
  // Column 200 is one past the last. The blue of 0 tells this answer from a real pixel, whose blue
  // is 7.
  EXPECT_EQ(item_.pixelRgb(200, 0), (QVariantList{0, 0, 0}));
  ASSERT_TRUE(item_.capture(QRect(0, 0, 10, 10)));
  const QString path = item_.captureConfirmed();
  ASSERT_FALSE(path.isEmpty());
  // 10 logical pixels at ratio 1.5 give 15 in the file.
  EXPECT_EQ(QImage(path).size(), QSize(15, 15));
  QFile::remove(path);
}

TEST(ScreenImageEmptyTest, CaptureBeforeAnyGrabFailsAndLeavesTheClipboard) {
  // Not part of the fixture, whose SetUp would supply a real picture. An empty Grab stands for a
  // screen that gave none.
  HScreenImage::setGrabSource([](int) { return HScreenImage::Grab{}; });
  HScreenImage item;
  item.updateScreenImage();
  HClipboard::instance()->setText("kept");
  EXPECT_FALSE(item.capture(QRect(0, 0, 10, 10)));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  HScreenImage::setGrabSource({});
}

// A home of its own while it lives.
class HomeOverride {
 public:
  explicit HomeOverride(const QString& home) { qputenv("HOME", QFile::encodeName(home)); }
  ~HomeOverride() { qputenv("HOME", kept_); }

 private:
  // As a member initialiser this runs before the constructor's body, so it reads the old HOME
  // before qputenv replaces it.
  const QByteArray kept_ = qgetenv("HOME");
};

class SaveDialogTest : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return QString::fromStdString(dir_.File(name.toStdString())); }
  std::string read(const QString& path) const { return ReadWholeFile(path.toStdString()); }
  // Permission bits only. A file that cannot be examined gives 0, so a missing file fails the
  // comparisons below instead of passing unnoticed.
  static unsigned mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  TempDir dir_;
  HFileSaveDialog dialog_;
  // Must stay declared after dialog_, because members are built in order and the spy connects to
  // the dialog at once.
  QSignalSpy results_{&dialog_, &HFileSaveDialog::saveAsResult};
};

TEST_F(SaveDialogTest, SaveAsCopiesReplacesAndKeepsTargetsOnFailure) {
  ASSERT_TRUE(WriteWholeFile(dir_.File("source.txt"), "new bytes"));
  ASSERT_TRUE(WriteWholeFile(dir_.File("old.txt"), "old bytes"));
  // Group and owner may only read, so replacing this target cannot rely on opening it for writing.
  QFile::setPermissions(file("old.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  ASSERT_TRUE(WriteWholeFile(dir_.File("kept.txt"), "kept bytes"));
  ASSERT_TRUE(QDir().mkpath(file("folder")));

  // The rows share files and run in order. kept.txt is used by three of them and must hold its
  // bytes throughout, even when the source is a folder and cannot be read. The successful rows add
  // only new.txt and url.txt to the three files written above, hence the count of 5 at the end; a
  // stray a.txt or b.txt from a failed row would raise it.
  struct Case {
    const char* name;
    QString source;
    QString target;
    bool result;
    std::string targetBytes;
  } cases[] = {
      {"empty source", "", file("a.txt"), false, ""},
      {"empty target", file("source.txt"), "", false, ""},
      {"missing source", file("none.txt"), file("b.txt"), false, ""},
      {"new target", file("source.txt"), file("new.txt"), true, "new bytes"},
      {"file URLs", QUrl::fromLocalFile(file("source.txt")).toString(), QUrl::fromLocalFile(file("url.txt")).toString(),
       true, "new bytes"},
      {"read-only target is replaced", file("source.txt"), file("old.txt"), true, "new bytes"},
      {"same file is left as it is", file("kept.txt"), file("kept.txt"), true, "kept bytes"},
      {"same file by another path", file("kept.txt"), file("folder/../kept.txt"), true, "kept bytes"},
      {"a source that cannot be read keeps the target", file("folder"), file("kept.txt"), false, "kept bytes"},
      {"target folder missing", file("source.txt"), file("nowhere/x.txt"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per row, so that the size of 1 below means exactly one signal for this call, on
    // failure as on success.
    results_.clear();
    EXPECT_EQ(dialog_.saveAs(c.source, c.target), c.result);
    ASSERT_EQ(results_.size(), 1);
    EXPECT_EQ(results_.at(0).at(0).toBool(), c.result);
    if (c.target.isEmpty()) continue;
    // A plain path has no scheme, so isLocalFile is false and it is used as it stands; only the
    // file URL row is converted.
    const QString target = QUrl(c.target).isLocalFile() ? QUrl(c.target).toLocalFile() : c.target;
    EXPECT_EQ(read(target), c.targetBytes);
    // For old.txt this shows that the read-only mode of the replaced file is not carried over to
    // the new one.
    if (c.result) EXPECT_EQ(mode(target) & 0600, 0600u);
  }
  // No copy left beside the targets.
  EXPECT_EQ(QDir(QString::fromStdString(dir_.path())).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

// A file saved where the person chose gets the usual mode of a new file
// there, not the source's: a received file is its owner's alone.
TEST_F(SaveDialogTest, SavedFilesGetTheUsualModeWhateverTheSource) {
  // The expected mode is 0666 without the umask's bits: 022 gives 0644, 077 gives 0600 and 002
  // gives 0664. The source's mode plays no part, as the two rows with umask 022 show.
  struct Case {
    mode_t umask;
    mode_t source;
    unsigned saved;
  } cases[] = {{022, 0600, 0644}, {022, 0444, 0644}, {077, 0644, 0600}, {002, 0600, 0664}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", source " << c.source);
    TUmaskScope umask(c.umask);
    ASSERT_TRUE(WriteWholeFile(dir_.File("received.bin"), "bytes"));
    // chmod ignores the umask, so the source has exactly the mode of the row.
    ASSERT_EQ(::chmod(dir_.File("received.bin").c_str(), c.source), 0);
    // Without this the later rows would replace an existing file instead of making a new one.
    QFile::remove(file("saved.bin"));
    ASSERT_TRUE(dialog_.saveAs(file("received.bin"), file("saved.bin")));
    EXPECT_EQ(mode(file("saved.bin")), c.saved);
  }
}

TEST_F(SaveDialogTest, ResourceCopiesAreWritableByTheirOwner) {
  // Qt's resource files are read-only and a plain QFile copy takes that mode along. The second
  // round also replaces the copy made by the first.
  for (const QString& source : {QString(":/res/vCard/contacts.vcf"), QString("qrc:/res/vCard/contacts.vcf")}) {
    SCOPED_TRACE(source.toStdString());
    EXPECT_TRUE(dialog_.saveAs(source, file("copy.vcf")));
    EXPECT_EQ(mode(file("copy.vcf")) & 0600, 0600u);
  }
}

TEST_F(SaveDialogTest, ContactTemplateIsTwoVCardsWithCrLf) {
  QSignalSpy vcard(&dialog_, &HFileSaveDialog::saveVCardFileResult);
  // An empty path is refused before any copy is tried: only the template's own signal comes, and
  // saveAsResult stays silent.
  dialog_.saveVCardFile("");
  EXPECT_EQ(results_.size(), 0);
  ASSERT_EQ(vcard.size(), 1);
  EXPECT_FALSE(vcard.at(0).at(0).toBool());

  // The template is saved by way of saveAs, so listeners to saveAsResult hear of it too, and
  // before the template's own result.
  QList<QString> order;
  QObject::connect(&dialog_, &HFileSaveDialog::saveAsResult, [&] { order << "saveAs"; });
  QObject::connect(&dialog_, &HFileSaveDialog::saveVCardFileResult, [&] { order << "vcard"; });
  dialog_.saveVCardFile(file("contacts.vcf"));
  EXPECT_EQ(order, (QList<QString>{"saveAs", "vcard"}));
  EXPECT_TRUE(vcard.at(1).at(0).toBool());
  const QString text = QString::fromStdString(read(file("contacts.vcf")));
  EXPECT_EQ(text.count("BEGIN:VCARD\r\nVERSION:2.1\r\n"), 2);
  EXPECT_EQ(text.count(QRegularExpression("\r\nTEL;CELL:\\+?\\d+\r\n")), 2);
  // A line feed without its carriage return would make the first count larger.
  EXPECT_EQ(text.count("\n"), text.count("\r\n"));
  EXPECT_TRUE(text.endsWith("END:VCARD\r\n"));
}

TEST_F(SaveDialogTest, ScreenCaptureIsSavedInTheFormatOfItsSuffix) {
  QSignalSpy saved(&dialog_, &HFileSaveDialog::saveAsScreenCaptureResult);
  // Ratio 1 keeps the numbers plain: the saved picture must have the size of the selection itself.
  HScreenImage::setGrabSource([](int) { return HScreenImage::Grab{knownGrab(), 1}; });
  HScreenImage item;
  item.setCurrentScreenIndex(0);
  ASSERT_TRUE(item.capture(QRect(10, 20, 30, 40)));
  // The dialog is never handed the item; it finds the picture in the capture state that
  // HScreenImage shares.
  dialog_.saveAsScreenCapture(QUrl::fromLocalFile(file("cut.png")).toString());
  dialog_.saveAsScreenCapture("");
  HScreenImage::setGrabSource({});
  ASSERT_EQ(saved.size(), 2);
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  EXPECT_FALSE(saved.at(1).at(0).toBool());
  QImage back;
  // Naming the format makes the load fail if the bytes are not PNG, whatever the suffix says.
  ASSERT_TRUE(back.load(file("cut.png"), "png"));
  EXPECT_EQ(back.size(), QSize(30, 40));
  EXPECT_EQ(back.pixel(0, 0), knownGrab().pixel(10, 20));
}

// Where the theme has no native dialog a window-modal QFileDialog stands
// in, made at the first opening (it is slow to build) and used again after:
// driven here as a user would.
TEST_F(SaveDialogTest, StandInDialogAcceptsAndRejects) {
  // Counts hidden dialogs as well, unlike `shown` below, so it can tell a reused dialog from a
  // second one.
  auto made = [] {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<QFileDialog*>(widget) != nullptr;
    return count;
  };
  EXPECT_EQ(made(), 0);
  EXPECT_TRUE(dialog_.valid());
  dialog_.setTitle("Save file");
  dialog_.setNameFilters({"Text (*.txt)"});
  dialog_.setFilename(file("chosen.txt"));
  // The spies start after the setters, so only what opening and closing cause is counted.
  QSignalSpy urlChanged(&dialog_, &HFileSaveDialog::fileUrlChanged);
  QSignalSpy accepted(&dialog_, &HFileSaveDialog::accepted);
  QSignalSpy rejected(&dialog_, &HFileSaveDialog::rejected);
  QSignalSpy opening(&dialog_, &HFileSaveDialog::aboutToOpen);

  auto shown = [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return static_cast<QFileDialog*>(nullptr);
  };
  for (int round = 0; round < 2; ++round) {
    dialog_.open();
    QFileDialog* native = shown();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->windowTitle(), "Save file");
    EXPECT_EQ(native->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(native->nameFilters(), QStringList{"Text (*.txt)"});
    EXPECT_EQ(native->windowModality(), Qt::WindowModal);
    // accept is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's version. chosen.txt is never written here, so there is no overwrite question
    // to answer.
    static_cast<QDialog*>(native)->accept();
    EXPECT_EQ(shown(), nullptr);
  }
  EXPECT_EQ(made(), 1);
  EXPECT_EQ(opening.size(), 2);
  EXPECT_EQ(accepted.size(), 2);
  // Both rounds choose the same file, and an unchanged URL is not announced again.
  EXPECT_EQ(urlChanged.size(), 1);
  EXPECT_EQ(dialog_.fileUrl(), QUrl::fromLocalFile(file("chosen.txt")));

  dialog_.open();
  ASSERT_NE(shown(), nullptr);
  shown()->reject();
  EXPECT_EQ(rejected.size(), 1);
  EXPECT_EQ(shown(), nullptr);
}

// A name to save starts in the folder where a person keeps such files, made
// in a fresh home where it is missing, never in the working directory.
TEST_F(SaveDialogTest, ANameStartsInThePicturesOrDocumentsFolder) {
  // Restores HOME on leaving the test, also when an ASSERT returns early.
  const HomeOverride home(file("home"));
  struct Case {
    const char* name;
    int type;
    QString filename;
    QString folder;
  };
  const Case cases[] = {
      {"received picture", HFileSaveDialog::ChatRightMenu, "photo.PNG", "home/Pictures"},
      {"received document", HFileSaveDialog::ChatRightMenu, "report.pdf", "home/Documents"},
      {"screen capture without a suffix", HFileSaveDialog::ScreenCapture, "VordaChat_20260101", "home/Pictures"},
      {"contacts template", HFileSaveDialog::SaveTemplate, "contacts.vcf", "home/Documents"},
      {"a name with folders keeps only its last part", HFileSaveDialog::ChatRightMenu, "../../x.png", "home/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_.setSaveAsType(c.type);
    dialog_.setFilename(c.filename);
    dialog_.open();
    QFileDialog* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) shown = dialog;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->directory().absolutePath(), file(c.folder));
    // The test itself makes neither the home nor its folders, so opening the dialog must have done
    // it.
    EXPECT_TRUE(QFileInfo(file(c.folder)).isDir());
    // "../../x.png" must come out as x.png inside Pictures, not climb out of the folder.
    EXPECT_EQ(shown->selectedFiles(), QStringList{file(c.folder) + "/" + QFileInfo(c.filename).fileName()});
    // Hides the dialog, so that the search in the next round can only find one that was opened
    // again.
    shown->reject();
  }
}

}  // namespace
