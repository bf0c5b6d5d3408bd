// The global helper's file and text helpers: paths from URLs, file kinds by
// suffix and by content on fixtures written as bytes, icons, picture sizes,
// showing a file in its folder (a recorder, and the desktop's file manager
// on a session bus), the one opening of a received file, Base64 and MD5,
// pinyin, rich text to plain text, the recall windows on a stepped clock,
// the transfer states and the emoji list.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/file_kinds.h"
#include "core/h_file_manager.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "shell/manager_links.h"
#include "support/png_bytes.h"
#include "support/qstring_print.h"
#include "support/skip.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"
#include "support/window_driver.h"

namespace {

// ---- Fixtures written as bytes ----

QByteArray Bytes(const char* data, int size) { return QByteArray(data, size); }

// A RIFF/WAVE header with an empty data chunk.
QByteArray Wav() {
  // The length is given because the literal contains NUL bytes; a conversion from a plain C string
  // would stop at the first one, after five bytes.
  return Bytes("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0", 44);
}

// One empty file entry of a POSIX tar archive and the closing blocks.
QByteArray Tar() {
  // Four blocks of 512 bytes: the entry's header and zeros behind it, which include the two zero
  // blocks that end an archive.
  QByteArray tar(2048, '\0');
  tar.replace(0, 5, "a.txt");
  // The literal is split because "\000" would be read as one octal escape. Joined from two parts
  // it gives a NUL followed by two digits, eight bytes in all, at the offset where a tar header
  // keeps its magic.
  tar.replace(257, 8, Bytes("ustar\0" "00", 8));
  return tar;
}

// Only the tag's ten-byte header is real; no audio frame follows. That is enough for the content
// to be recognised as audio/mpeg in the table below.
QByteArray Id3Mp3() { return Bytes("ID3\x03\0\0\0\0\0\0", 10) + QByteArray(100, '\0'); }

// An ISO media file's first box with the given major brand.
QByteArray Ftyp(const char* brand) {
  // The box states its size as 0x18, which is 24: 8 bytes here, 4 of brand and 12 behind. The
  // brand must therefore have exactly four characters, hence the trailing space in "M4A ". The
  // split after \x18 keeps the "f" of "ftyp" from being read as another hex digit.
  return Bytes("\0\0\0\x18" "ftyp", 8) + QByteArray(brand, 4) + Bytes("\0\0\0\0isommp42", 12);
}

// A signature and padding without any entry, so nothing inside can tell an Office file from a
// plain archive. Under the name report.docx it counts as a Word file, under backup.tar.gz as no
// kind at all.
QByteArray Zip() { return Bytes("PK\x03\x04\x14\0\0\0\0\0", 10) + QByteArray(40, '\0'); }

// A compound document (the container of .doc and .xls) header.
QByteArray Ole() { return Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'); }

// The ASF header object's GUID.
QByteArray Asf() {
  // This signature has a NUL in its middle, so it too needs its length of 16 given.
  return Bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) + QByteArray(100, '\0');
}

// ---- The kind tests, by name ----

struct NamedTest {
  const char* name;
  std::function<bool(const QString&)> test;
};

const std::vector<NamedTest>& KindTests() {
  // Built on the first call and shared afterwards. The order of the entries is part of the
  // expectations: TrueTests returns names in this order, and the strings in the tables have to
  // list them the same way.
  static const std::vector<NamedTest> tests = {
      {"fileExists", HGlobal::fileExists},
      {"isDir", HGlobal::isDir},
      {"isImage", HGlobal::isImage},
      {"isTextFile", HGlobal::isTextFile},
      {"isZip", HGlobal::isZip},
      {"isPages", HGlobal::isPages},
      {"isNumbers", HGlobal::isNumbers},
      {"isKeynote", HGlobal::isKeynote},
      {"isPDF", HGlobal::isPDF},
      {"isPS", HGlobal::isPS},
      {"isAI", HGlobal::isAI},
      {"isWordFile", HGlobal::isWordFile},
      {"isExcelFile", HGlobal::isExcelFile},
      {"isPPTFile", HGlobal::isPPTFile},
      {"isAudio", HGlobal::isAudio},
      {"isVideo", HGlobal::isVideo},
      {"mimeTypeIsAudio", HGlobal::mimeTypeIsAudio},
      {"mimeTypeIsImage", HGlobal::mimeTypeIsImage},
      {"mimeTypeIsVideo", HGlobal::mimeTypeIsVideo},
      {"mimeTypeIsTextFile", HGlobal::mimeTypeIsTextFile},
      {"mimeTypeIsZip", HGlobal::mimeTypeIsZip},
      {"mimeTypeIsPages", HGlobal::mimeTypeIsPages},
      {"mimeTypeIsNumbers", HGlobal::mimeTypeIsNumbers},
      {"mimeTypeIsKeynote", HGlobal::mimeTypeIsKeynote},
      {"mimeTypeIsPDF", HGlobal::mimeTypeIsPDF},
      {"mimeTypeIsPS", HGlobal::mimeTypeIsPS},
      {"mimeTypeIsAI", HGlobal::mimeTypeIsAI},
      {"mimeTypeIsWordFile", HGlobal::mimeTypeIsWordFile},
      {"mimeTypeIsExcelFile", HGlobal::mimeTypeIsExcelFile},
      {"mimeTypeIsPPTFile", HGlobal::mimeTypeIsPPTFile}};
  return tests;
}

// The names of the kind tests that hold for a file name, space-separated.
QString TrueTests(const QString& fileName) {
  // Because every test in the list is asked, one string pins the false answers as well as the true
  // ones. For movie.m4a the result is "fileExists isAudio isVideo mimeTypeIsVideo"; a further test
  // that began to hold would add its name and fail the row.
  QStringList names;
  for (const NamedTest& named : KindTests()) {
    if (named.test(fileName)) names << named.name;
  }
  return names.join(' ');
}

QString Icon(const char* kind) { return QString("qrc:/images/session_page/files/file_icon_%1.png").arg(kind); }

class GlobalFilesTest : public ::testing::Test {
 protected:
  // Only composes the name and creates nothing, which the tests use to ask about files that do not
  // exist.
  QString path(const QString& name) const { return QString::fromStdString(dir_.path()) + "/" + name; }
  QString write(const QString& name, const QByteArray& data) const {
    QFile file(path(name));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method has
    // to return a path. The QFile closes when the method ends, so the content is written out
    // before the caller uses the name.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(data);
    return path(name);
  }

  TempDir dir_;
};

TEST_F(GlobalFilesTest, UrlsTurnIntoLocalPathsAndBack) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"qrc:/images/a.png", ":/images/a.png"},
      {"file:///home/u/a.png", "/home/u/a.png"},
      {"file:///home/u/a%20b%25%23.png", "/home/u/a b%#.png"},
      {"file:///home/u/%E4%B8%AD.txt", "/home/u/中.txt"},
      {"/home/u/a.png", "/home/u/a.png"},
      {"images/a.png", "images/a.png"},
      {"http://example.com/a.png", "http://example.com/a.png"},
      {"", ""},
  };
  // Only the "qrc:" and "file:" forms change. An http address and a relative path come back as
  // given, and percent escapes are decoded only in the "file:" form.
  for (const auto& c : cases) {
    EXPECT_EQ(HGlobal::urlToPath(c.url), QString::fromUtf8(c.path)) << c.url;
  }

  const QString local = path("a b%#.png");
  const QString url = HGlobal::localPathToUrl(local);
  EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
  // The percent sign and the hash must be escaped: unescaped, the first would start an escape and
  // the second a fragment, and the way back would lose part of the name. The space stays as it is.
  EXPECT_TRUE(url.endsWith("/a b%25%23.png")) << url.toStdString();
  EXPECT_EQ(HGlobal::urlToPath(url), local);
}

// Every path operation reads the same file through its "file:" URL as
// through its path, and every kind test is asked of every fixture.
TEST_F(GlobalFilesTest, KindsComeFromTheSuffixAndTheContent) {
  // A folder with a picture's name separates the two families of tests: isImage goes by the suffix
  // and holds, while mimeTypeIsImage does not, since the content type is inode/directory.
  QDir(QString::fromStdString(dir_.path())).mkdir("album.png");
  const struct {
    const char* name;
    QByteArray content;  // null: no file
    // Empty for a file that does not exist, although its name has a suffix: gone.mp3 gives "" here
    // and "mp3" in the next column. The folder album.png exists and keeps its "png".
    const char* suffix;
    const char* suffixOnly;  // null: the whole text (no dot)
    // Taken from the content where there is some, so text named notes.mp3 is text/plain. A missing
    // file is application/octet-stream, and then mimeTypeIsAudio still holds for gone.mp3 but not
    // for gone.m4a, whose suffix audio and video share.
    const char* mime;
    // Follows the content when that is recognised, so notes.mp3 gives "txt", movie.m4a "mp4" and
    // clip.wmv "asf". With nothing to recognise, as in empty.mp3 and gone.avi, the suffix in the
    // name is used.
    const char* format;
    const char* trueTests;
    // For the shared suffix m4a the content decides: the brand "isom" gives the video icon and
    // "M4A " the audio one. Without a file, gone.m4a falls to audio. Text named notes.mp3 still
    // keeps the audio icon of its name.
    const char* icon;
  } cases[] = {
      {"a b%#.png", PngBytes(4, 3), "png", "png", "image/png", "png", "fileExists isImage mimeTypeIsImage", "others"},
      {"PHOTO.PNG", PngBytes(4, 3), "PNG", "PNG", "image/png", "png", "fileExists isImage mimeTypeIsImage", "others"},
      {"song.wav", Wav(), "wav", "wav", "audio/x-wav", "wav", "fileExists isAudio mimeTypeIsAudio", "audio"},
      {"files.tar", Tar(), "tar", "tar", "application/x-tar", "tar", "fileExists isZip mimeTypeIsZip", "zip"},
      {"tune.mp3", Id3Mp3(), "mp3", "mp3", "audio/mpeg", "mp3", "fileExists isAudio mimeTypeIsAudio", "audio"},
      {"LOUD.MP3", Id3Mp3(), "MP3", "MP3", "audio/mpeg", "mp3", "fileExists isAudio mimeTypeIsAudio", "audio"},
      {"voice.m4a", Ftyp("M4A "), "m4a", "m4a", "audio/mp4", "m4a", "fileExists isAudio isVideo mimeTypeIsAudio",
       "audio"},
      {"movie.m4a", Ftyp("isom"), "m4a", "m4a", "video/mp4", "mp4", "fileExists isAudio isVideo mimeTypeIsVideo",
       "video"},
      {"report.docx", Zip(), "docx", "docx", "application/zip", "zip", "fileExists isWordFile mimeTypeIsWordFile",
       "word"},
      {"backup.tar.gz", Zip(), "gz", "gz", "application/zip", "zip", "fileExists", "others"},
      {"old.doc", Ole(), "doc", "doc", "application/x-ole-storage", "doc", "fileExists isWordFile mimeTypeIsWordFile",
       "word"},
      {"clip.wmv", Asf(), "wmv", "wmv", "application/vnd.ms-asf", "asf", "fileExists isVideo mimeTypeIsVideo",
       "video"},
      {"notes.mp3", "some text\n", "mp3", "mp3", "text/plain", "txt", "fileExists isAudio", "audio"},
      {"empty.mp3", QByteArray(""), "mp3", "mp3", "application/x-zerosize", "mp3", "fileExists isAudio", "audio"},
      {"gone.mp3", QByteArray(), "", "mp3", "application/octet-stream", "mp3", "isAudio mimeTypeIsAudio", "audio"},
      {"gone.avi", QByteArray(), "", "avi", "application/octet-stream", "avi", "isVideo", "video"},
      {"gone.m4a", QByteArray(), "", "m4a", "application/octet-stream", "m4a", "isAudio isVideo", "audio"},
      {"talk.key", "not a keynote\n", "key", "key", "text/plain", "txt", "fileExists isKeynote", "keynote"},
      {"README", "read me\n", "", nullptr, "text/plain", "txt", "fileExists", "others"},
      {"album.png", QByteArray(), "png", "png", "inode/directory", "png", "fileExists isDir isImage", "others"},
  };
  for (const auto& c : cases) {
    // A null array means that nothing is written, an empty one that an empty file is. This is the
    // difference between gone.mp3 and empty.mp3, so the rows must not swap QByteArray() and
    // QByteArray("").
    const QString local = c.content.isNull() ? path(c.name) : write(c.name, c.content);
    for (const QString& name : {local, HGlobal::localPathToUrl(local)}) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_EQ(HGlobal::suffix(name), c.suffix);
      // Without a dot the argument comes back whole, so README expects the full path in the first
      // round and the full URL in the second, not the bare name.
      EXPECT_EQ(HGlobal::suffixOnlyByFileName(name), c.suffixOnly ? QString(c.suffixOnly) : name);
      EXPECT_EQ(HGlobal::mimeType(name), c.mime);
      EXPECT_EQ(HGlobal::format(name), c.format);
      EXPECT_EQ(TrueTests(name), c.trueTests);
      EXPECT_EQ(HGlobal::fileIconQrc(name), Icon(c.icon));
    }
  }
}

TEST_F(GlobalFilesTest, NamesAloneGiveTheIconOfTheirKind) {
  const struct {
    const char* name;
    const char* icon;
  } cases[] = {
      {"a.txt", "txt"},   {"a.json", "txt"},      {"a.zip", "zip"},       {"a.7z", "zip"},    {"a.mkv", "video"},
      {"a.mp4", "video"}, {"a.m3u8", "video"},    {"a.flac", "audio"},    {"a.docx", "word"}, {"a.xlsx", "excel"},
      {"a.pptx", "ppt"},  {"a.pdf", "pdf"},       {"a.pages", "pages"},   {"a.numbers", "numbers"},
      {"a.psd", "ps"},    {"a.AI", "ai"},         {"a.exe", "others"},    {"a.", "others"},
  };
  for (const auto& c : cases) {
    // None of these files is written, so there is no content to look at. The row "a.AI" shows that
    // letter case does not matter, and "a." that an empty suffix belongs to no kind.
    EXPECT_EQ(HGlobal::fileIconQrc(path(c.name)), Icon(c.icon)) << c.name;
  }
}

// A page, script, package or Office file that may carry macros (the old
// binary formats as much as the "m" ones) runs what it holds when its
// handler opens it, in any letter case; it keeps the icon of its kind, but
// its file message offers only its folder. So does a playlist or media
// redirector, whose player fetches every address in it. Documents without
// macros and media themselves still open; a name without a kind's icon
// offers only its folder too.
TEST_F(GlobalFilesTest, FilesWhoseHandlerRunsThemKeepTheirIconButAreNotOpened) {
  const struct {
    const char* suffix;
    const char* icon;
    bool runs;
    // Not simply the opposite of the column before. A name opens directly when it does not run its
    // content and also has an icon other than "others": mp3 opens, html fails the first condition,
    // and png and exe fail the second.
    bool opens;
  } cases[] = {
      {"html", "txt", true, false},      {"htm", "txt", true, false},       {"js", "txt", true, false},
      {"svg", "others", true, false},    {"deb", "zip", true, false},       {"udeb", "zip", true, false},
      {"docm", "word", true, false},     {"dotm", "word", true, false},     {"doc", "word", true, false},
      {"dot", "word", true, false},      {"xlsm", "excel", true, false},    {"xlam", "excel", true, false},
      {"xltm", "excel", true, false},    {"xlsb", "excel", true, false},    {"xla", "excel", true, false},
      {"xlm", "excel", true, false},     {"xls", "excel", true, false},     {"xlt", "excel", true, false},
      {"xlw", "excel", true, false},     {"pptm", "ppt", true, false},      {"potm", "ppt", true, false},
      {"ppam", "ppt", true, false},      {"ppsm", "ppt", true, false},      {"sldm", "ppt", true, false},
      {"ppt", "ppt", true, false},       {"pot", "ppt", true, false},       {"pps", "ppt", true, false},
      {"m3u", "video", true, false},     {"m3u8", "video", true, false},    {"pls", "audio", true, false},
      {"xspf", "audio", true, false},    {"wax", "audio", true, false},     {"ram", "audio", true, false},
      {"rmp", "audio", true, false},     {"asx", "audio", true, false},     {"wvx", "audio", true, false},
      {"wmx", "audio", true, false},     {"m4u", "video", true, false},     {"mxu", "video", true, false},
      {"opml", "txt", true, false},      {"jad", "txt", true, false},       {"wml", "txt", true, false},
      {"wmls", "txt", true, false},      {"curl", "txt", true, false},      {"qml", "txt", true, false},
      {"mp3", "audio", false, true},     {"ra", "audio", false, true},      {"asf", "video", false, true},
      {"ics", "txt", false, true},       {"log", "txt", false, true},
      {"txt", "txt", false, true},       {"json", "txt", false, true},      {"css", "txt", false, true},
      {"zip", "zip", false, true},       {"docx", "word", false, true},     {"dotx", "word", false, true},
      {"xlsx", "excel", false, true},    {"pptx", "ppt", false, true},      {"pdf", "pdf", false, true},
      {"mp4", "video", false, true},     {"png", "others", false, false},   {"exe", "others", false, false},
      {"sh", "others", false, false},    {"desktop", "others", false, false},
  };
  for (const auto& c : cases) {
    for (const QString& suffix : {QString(c.suffix), QString(c.suffix).toUpper()}) {
      // The files are never created, so all four answers below rest on the name alone, in lower
      // and in upper case.
      const QString name = path("invoice." + suffix);
      EXPECT_EQ(HFileKinds::runsContent(suffix), c.runs) << suffix.toStdString();
      EXPECT_EQ(HGlobal::opensDirectly(name), c.opens) << suffix.toStdString();
      EXPECT_EQ(HGlobal::opensDirectly(HGlobal::localPathToUrl(name)), c.opens) << suffix.toStdString();
      EXPECT_EQ(HGlobal::fileIconQrc(name), Icon(c.icon)) << suffix.toStdString();
    }
  }
}

TEST_F(GlobalFilesTest, TheTablesHoldEverySuffixOnceExceptFourSharedByAudioAndVideo) {
  const struct {
    HFileKinds::Kind kind;
    // The number of suffixes in the table. Adding or removing one means changing this number and
    // the total of 242 below: 7 + 50 + 68 + 70 + 18 + 6 + 12 + 11.
    int keys;
    bool (*test)(const QString&);
  } tables[] = {
      {HFileKinds::Image, 7, HGlobal::isImage},        {HFileKinds::Audio, 50, HGlobal::isAudio},
      {HFileKinds::Video, 68, HGlobal::isVideo},       {HFileKinds::Text, 70, HGlobal::isTextFile},
      {HFileKinds::Archive, 18, HGlobal::isZip},       {HFileKinds::Word, 6, HGlobal::isWordFile},
      {HFileKinds::Spreadsheet, 12, HGlobal::isExcelFile}, {HFileKinds::Presentation, 11, HGlobal::isPPTFile},
  };
  // Counts in how many tables a suffix occurs. A QMap iterates in key order, so the list of shared
  // suffixes built from it comes out sorted and can be compared directly.
  QMap<QString, int> tablesOfSuffix;
  int keys = 0;
  for (const auto& t : tables) {
    EXPECT_EQ(HFileKinds::table(t.kind).size(), t.keys) << t.kind;
    keys += HFileKinds::table(t.kind).size();
    for (const QString& suffix : HFileKinds::table(t.kind).keys()) {
      ++tablesOfSuffix[suffix];
      // The suffix is asked in upper case to show that the test ignores case, and through the
      // public function to tie each table to the test that uses it.
      EXPECT_TRUE(t.test("a." + suffix.toUpper())) << suffix.toStdString();
    }
  }
  EXPECT_EQ(keys, 242);
  QStringList shared;
  for (auto it = tablesOfSuffix.cbegin(); it != tablesOfSuffix.cend(); ++it) {
    if (it.value() > 1) shared << it.key();
  }
  EXPECT_EQ(shared, QStringList({"m3u", "m3u8", "m4a", "mp4"}));
}

// The avatar cache's worker asks isImage and localPathToUrl before (and
// while) anything else does; the tables are built once for all threads.
TEST(GlobalFilesThreads, WorkersReadTheTablesTogether) {
  std::vector<std::unique_ptr<QThread>> threads;
  // Four threads add to it at once, so it has to be atomic. It counts complete rounds: 4 threads
  // with 200 rounds each must reach 800, and one wrong answer in any thread leaves it short.
  std::atomic<int> images{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back(QThread::create([&images] {
      for (int n = 0; n < 200; ++n) {
        if (HGlobal::isImage("a.JPG") && !HGlobal::isImage("a.doc") &&
            HGlobal::localPathToUrl("/tmp/a b.png") == "file:///tmp/a b.png") {
          ++images;
        }
      }
    }));
  }
  for (auto& thread : threads) thread->start();
  // QThread::create does not start the thread, hence the loop before this one. The wait has to
  // come before the count is read, since the workers hold a reference to it.
  for (auto& thread : threads) EXPECT_TRUE(thread->wait(PromptLimit(10000).count()));
  EXPECT_EQ(images.load(), 800);
}

TEST_F(GlobalFilesTest, PictureSizesComeFromTheHeaderTheContentNames) {
  const QString png = write("pic.png", PngBytes(40, 30));
  // The same PNG bytes under a JPEG name: the size must still be 40 by 30, so the reader may not
  // be chosen by the suffix.
  const QString misnamed = write("pic.jpg", PngBytes(40, 30));
  const struct {
    QString name;
    QSize size;
  } cases[] = {
      {png, QSize(40, 30)},
      {HGlobal::localPathToUrl(png), QSize(40, 30)},
      {misnamed, QSize(40, 30)},
      {path("missing.png"), QSize(-1, -1)},
      {write("text.png", "not a picture"), QSize(-1, -1)},
  };
  for (const auto& c : cases) {
    // A missing file and one that is no picture give the same answer, QSize(-1, -1), which Qt
    // treats as an invalid size.
    EXPECT_EQ(HGlobal::imageSize(c.name), c.size) << c.name.toStdString();
  }
}

// ---- Showing a file in its folder ----

class TRecordingFileManager : public HFileManager {
 public:
  // The list belongs to the test and the recorder to HGlobal. In a test with a local list the
  // recorder outlives it until TearDown installs another manager, so nothing may show a file in
  // between.
  explicit TRecordingFileManager(QStringList* calls) : calls_(calls) {}
  void showInFolder(const QString& path, bool isFolder) override {
    *calls_ << (isFolder ? "folder " : "file ") + path;
  }

 private:
  QStringList* calls_;
};

// Receives what QDesktopServices::openUrl is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Qt finds the slot by its name at run time, so "open" has to match the slot below and take a
  // QUrl.
  TUrlRecorder() { QDesktopServices::setUrlHandler("file", this, "open"); }
  // The handler is registered for the whole process; left in place, it would send later "file:"
  // addresses to a destroyed object.
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList opened;

 public slots:
  // toString() leaves harmless characters decoded, so the tests build what they expect with the
  // same call.
  void open(const QUrl& url) { opened << url.toString(); }
};

// The desktop's file manager as the session bus offers it.
class TFakeFileManager1 : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList calls;

 public slots:
  // The slot's name and parameters form the method seen on the bus, and the class info gives the
  // interface name; changing either hides it from callers. The brackets make an empty startup id
  // visible as "[]".
  void ShowItems(const QStringList& uris, const QString& startupId) {
    calls << "ShowItems " + uris.join(',') + " [" + startupId + "]";
  }
  void ShowFolders(const QStringList& uris, const QString& startupId) {
    calls << "ShowFolders " + uris.join(',') + " [" + startupId + "]";
  }
};

class GlobalShowInFolderTest : public GlobalFilesTest {
 protected:
  void TearDown() override {
    // Replacing the manager destroys the recorder of the test, which holds a pointer to a list of
    // that test.
    HGlobal::setFileManager(std::make_unique<HDesktopFileManager>());
    // The finished calls' watchers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The session bus that dbus-run-session gives the test; the tests of the
  // desktop's file manager need one.
  static bool haveSessionBus() { return QDBusConnection::sessionBus().isConnected(); }
};

TEST_F(GlobalShowInFolderTest, TheFileManagerGetsTheLocalPathAndWhetherItIsAFolder) {
  QStringList calls;
  HGlobal::setFileManager(std::make_unique<TRecordingFileManager>(&calls));
  const QString file = write("a b.txt", "x");
  HGlobal::instance()->showFileInFolder(file);
  // The URL has to arrive at the manager as the same local path, space included. The folder flag
  // is worked out by showFileInFolder, since the caller passes only a name.
  HGlobal::instance()->showFileInFolder(HGlobal::localPathToUrl(file));
  HGlobal::instance()->showFileInFolder(QString::fromStdString(dir_.path()));
  HGlobal::instance()->showFileInFolder(HGlobal::localPathToUrl(QString::fromStdString(dir_.path())));
  EXPECT_EQ(calls, QStringList({"file " + file, "file " + file, "folder " + QString::fromStdString(dir_.path()),
                                "folder " + QString::fromStdString(dir_.path())}));
}

TEST_F(GlobalShowInFolderTest, WithoutABusTheFolderOpens) {
  TUrlRecorder recorder;
  // A connection name that was never opened gives a disconnected QDBusConnection, so this case
  // needs no session bus. The results are read without waiting, so the folder must open within the
  // call itself.
  HDesktopFileManager manager(QDBusConnection("no-such-bus"));
  const QString file = write("a.txt", "x");
  manager.showInFolder(file, false);
  manager.showInFolder(QString::fromStdString(dir_.path()), true);
  // The same address is expected twice: a file opens the folder that contains it, and a folder
  // opens itself.
  const QString folderUrl = QUrl::fromLocalFile(QString::fromStdString(dir_.path())).toString();
  EXPECT_EQ(recorder.opened, QStringList({folderUrl, folderUrl}));
}

TEST_F(GlobalShowInFolderTest, WithoutAFileManagerOnTheBusTheFolderOpens) {
  if (!haveSessionBus()) SKIP_IN_HAND_RUN("no session bus: run under dbus-run-session");
  // If a file manager were registered on this bus, it would answer and the folder would not open
  // through the recorder.
  ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"));
  TUrlRecorder recorder;
  HDesktopFileManager manager;
  manager.showInFolder(write("a.txt", "x"), false);
  // The missing service is noticed through the event loop, so unlike the case without a bus this
  // one has to wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.opened.isEmpty(); }, PromptLimit(10000).count()));
  EXPECT_EQ(recorder.opened, QStringList({QUrl::fromLocalFile(QString::fromStdString(dir_.path())).toString()}));
}

TEST_F(GlobalShowInFolderTest, TheDesktopFileManagerShowsItemsAndFolders) {
  if (!haveSessionBus()) SKIP_IN_HAND_RUN("no session bus: run under dbus-run-session");
  // A second connection with its own name, so that the fake is a separate peer on the bus although
  // it lives in the same process as the caller.
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
  TFakeFileManager1 fake;
  // The object is registered before the name, so whoever sees the service on the bus also finds
  // the object behind it.
  ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
  TUrlRecorder recorder;
  HGlobal::setFileManager(std::make_unique<HDesktopFileManager>());

  const QString file = write("a b#.txt", "x");
  HGlobal::instance()->showFileInFolder(HGlobal::localPathToUrl(file));
  HGlobal::instance()->showFileInFolder(QString::fromStdString(dir_.path()));
  // The calls are delivered by the event loop, and both have to arrive before the list is
  // compared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 2; }, PromptLimit(10000).count()));
  // The bus gets fully encoded addresses, so the space becomes %20 and the hash %23. The URL
  // passed in by localPathToUrl still had a plain space, so it is not simply handed on.
  const QString folder = QUrl::fromLocalFile(QString::fromStdString(dir_.path())).toString(QUrl::FullyEncoded);
  EXPECT_EQ(fake.calls, QStringList({"ShowItems " + folder + "/a%20b%23.txt []", "ShowFolders " + folder + " []"}));
  EXPECT_TRUE(recorder.opened.isEmpty());

  // The name has to be given back, because the test without a file manager asserts that nobody
  // holds it.
  service.unregisterService("org.freedesktop.FileManager1");
  service.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("fake-file-manager");
}

// ---- The one opening of a received file ----

class ReceivedFileOpeningTest : public GlobalShowInFolderTest {
 protected:
  void SetUp() override {
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>(&opened_));
    HGlobal::setFileManager(std::make_unique<TRecordingFileManager>(&shown_));
    // HGlobal lives longer than the fixture. With watch_ as the context object the connections end
    // when the fixture is destroyed, and no later signal reaches its lists.
    QObject::connect(HGlobal::instance(), &HGlobal::fileFormatError, &watch_, [this] { events_ << "format error"; });
    QObject::connect(HGlobal::instance(), &HGlobal::fileIsNotExists, &watch_, [this] { events_ << "missing"; });
  }
  void TearDown() override {
    // The recorder from SetUp points into this fixture, so one without a list takes its place
    // while the fixture still exists. The base method then does the same for the file manager.
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>());
    GlobalShowInFolderTest::TearDown();
  }

  QList<QUrl> opened_;
  QStringList shown_;
  QStringList events_;
  QObject watch_;
};

// The desktop's handler gets only a file whose name claims a known kind
// that does not run its content, and whose content is of that kind. A
// program, a script, a launcher, a page, a vector picture, a package, an
// Office file that may carry macros (the old binary formats as much as the
// "m" ones) and a playlist, whose player would fetch the addresses the
// sender wrote in it, are shown in their folder instead, whatever they hold.
TEST_F(ReceivedFileOpeningTest, OnlyFilesOfAKindThatDoesNotRunTheirContentOpen) {
  const QByteArray script = "#!/bin/sh\necho opened\n";
  // Exactly one of the three lists below may get entries for a row; the other two must stay empty,
  // so a file that is both opened and shown would fail.
  enum Outcome { kOpened, kInFolder, kFormatError };
  const struct {
    // The last suffix counts: photo.png.sh is a script, and report.pdf.png claims to be a picture,
    // which its PDF content contradicts. photo.png opens here although opensDirectly says no for
    // png in the table above, since that answer goes by the icon and this one by the kind and the
    // content.
    const char* name;
    QByteArray content;
    Outcome outcome;
  } cases[] = {
      {"report.pdf", "%PDF-1.4\n%%EOF\n", kOpened},
      {"photo.png", PngBytes(2, 2), kOpened},
      {"notes.txt", "hello\n", kOpened},
      {"clip.mp4", Ftyp("isom"), kOpened},
      {"letter.docx", Zip(), kOpened},
      {"letter.doc", Ole(), kInFolder},
      {"LETTER.DOC", Ole(), kInFolder},
      {"form.dot", Ole(), kInFolder},
      {"budget.xls", Ole(), kInFolder},
      {"budget.xlt", Ole(), kInFolder},
      {"talk.ppt", Ole(), kInFolder},
      {"talk.pot", Ole(), kInFolder},
      {"letter.docm", Zip(), kInFolder},
      {"budget.xlsm", Zip(), kInFolder},
      {"logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", kInFolder},
      {"mix.m3u", "#EXTM3U\nhttp://127.0.0.1:8000/track\n", kInFolder},
      {"live.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\nhttp://127.0.0.1/seg0.ts\n", kInFolder},
      {"radio.pls", "[playlist]\nFile1=http://127.0.0.1:8000/\nNumberOfEntries=1\n", kInFolder},
      {"list.xspf", "<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
                    "<location>http://127.0.0.1/a.ogg</location></track></trackList></playlist>", kInFolder},
      {"show.asx", "<asx version=\"3.0\"><entry><ref href=\"http://127.0.0.1/a.wmv\"/></entry></asx>", kInFolder},
      {"stream.ram", "http://127.0.0.1/a.ra\n", kInFolder},
      {"invoice.html", "<html><script>alert(1)</script></html>", kInFolder},
      {"setup.exe", "MZ\x90", kInFolder},
      {"run.sh", script, kInFolder},
      {"x.desktop", "[Desktop Entry]\nExec=sh\n", kInFolder},
      {"README", script, kInFolder},
      {"photo.png.sh", script, kInFolder},
      {"report.pdf.png", "%PDF-1.4\n%%EOF\n", kFormatError},
      {"song.mp3", Ftyp("isom"), kFormatError},
  };
  for (const auto& c : cases) {
    const QString file = write(c.name, c.content);
    // The lists grow with every call, so they are emptied for each row; then its two calls, by
    // path and by URL, must leave exactly two equal entries.
    opened_.clear();
    shown_.clear();
    events_.clear();
    for (const QString& given : {file, HGlobal::localPathToUrl(file)}) {
      EXPECT_EQ(HGlobal::instance()->openLocalFile(given), c.outcome == kOpened) << c.name;
    }
    const QUrl url = QUrl::fromLocalFile(file);
    // Both ways of naming the file must hand the same "file:" URL to the desktop.
    EXPECT_EQ(opened_, c.outcome == kOpened ? QList<QUrl>({url, url}) : QList<QUrl>()) << c.name;
    const QString shown = "file " + file;
    EXPECT_EQ(shown_, c.outcome == kInFolder ? QStringList({shown, shown}) : QStringList()) << c.name;
    const QString error = "format error";
    EXPECT_EQ(events_, c.outcome == kFormatError ? QStringList({error, error}) : QStringList()) << c.name;
  }
}

TEST_F(ReceivedFileOpeningTest, WhatIsNoLocalFileIsMissing) {
  const QString folder = QString::fromStdString(dir_.path());
  // Four different ways not to be a local file: nothing there, a folder instead of a file, a web
  // address and a resource inside the program. Each is reported as missing, and none falls back to
  // showing a folder.
  for (const QString& given :
       {path("missing.png"), folder, QString("https://example.com/a.png"), QString("qrc:/images/logo.png")}) {
    EXPECT_FALSE(HGlobal::instance()->openLocalFile(given)) << given.toStdString();
  }
  EXPECT_EQ(events_, QStringList({"missing", "missing", "missing", "missing"}));
  EXPECT_TRUE(opened_.isEmpty());
  EXPECT_TRUE(shown_.isEmpty());
}

// ---- Texts ----

TEST(GlobalTextTest, DecodeTakesStrictBase64OrGivesTheTextBack) {
  // Text that does not decode comes back unchanged. "YWJ" has three characters and no padding, so
  // it stays; "YW==" gives "a", with the surplus bits dropped. White space and the hyphen are
  // skipped, while an asterisk makes the whole text count as plain. Decoding ends at the padding,
  // so "YQ==YWJj" is just "a".
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YW==", "a"},
      {"YQ==YWJj", "a"},
      {"Y===", "Y==="},
      {"=WJj", "=WJj"},
      {"YWJ", "YWJ"},
      {"YWJjZA", "YWJjZA"},
      {"Y W\tJ\nj\r", "abc"},
      {"YW-Jj", "abc"},
      {"YW*j", "YW*j"},
      {"é", "é"},
      {"YWJjé", "YWJjé"},
      {"w6nkuK0=", "é中"},
      {"YWJj\nZGVm", "abcdef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HGlobal::decode(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
  }
}

TEST(GlobalTextTest, EncodeAndTheLenientDecoderMeetEachOther) {
  EXPECT_EQ(HGlobal::encode("abc"), "YWJj");
  // The explicit length carries the NUL into the text. Encoding stops there, so only "a" is
  // encoded and the "b" is lost.
  EXPECT_EQ(HGlobal::encode(QString::fromUtf8("a\0b", 3)), "YQ==");
  EXPECT_EQ(HGlobal::encode(QString::fromUtf8("é中")), "w6nkuK0=");
  EXPECT_EQ(HGlobal::encode(""), "");
  // This decoder drops characters outside the alphabet instead of refusing the text: "Y*W!J j"
  // gives "abc", where decode would return a text with an asterisk as it came.
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"YWJj", "abc"},
      {"Y*W!J j", "abc"},
      {"w6nk\nuK0=", "é中"},
      {"YQBi", "a"},  // "a\0b": up to the NUL
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HGlobal::fromBase64(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
  }
}

TEST(GlobalTextTest, DigestsAndNumbers) {
  EXPECT_EQ(HGlobal::stringMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(HGlobal::stringMd5(QString::fromUtf8("中文")), "a7bac2239fcdcb3a067903d8077c4a07");
  // Despite its name the function returns the number as it is. The smallest int is written as a
  // difference because the literal 2147483648 does not fit into an int.
  for (int n : {0, 1, 5, 1023, -7, 2147483647, -2147483647 - 1}) EXPECT_EQ(HGlobal::decimalToBinary(n), n);
}

TEST(GlobalTextTest, PinyinSpellsNamesForSearch) {
  // Each Chinese character gives one syllable and a run of Latin letters one lower-case word, with
  // commas between them. In "中,文" the name's own comma is kept beside the separating one, hence
  // two commas in the first form, one in the full spelling and none in the initials. The
  // traditional 張 has no reading here and gives empty texts.
  const struct {
    const char* name;
    const char* pinyin;
    const char* full;
    const char* initials;
  } cases[] = {
      {"张三", "zhang,san", "zhangsan", "zs"},
      {"李Lei", "li,lei", "lilei", "ll"},
      {"中,文", "zhong,,wen", "zhong,wen", "zw"},
      {"張", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(HGlobal::getPinyin(name), c.pinyin) << c.name;
    EXPECT_EQ(HGlobal::getFullspell(name), c.full) << c.name;
    EXPECT_EQ(HGlobal::getInitspell(name), c.initials) << c.name;
  }
}

// A document of these paragraphs, as the input field holds them.
std::unique_ptr<QTextDocument> Document(const QStringList& paragraphs) {
  auto document = std::make_unique<QTextDocument>();
  QTextCursor cursor(document.get());
  for (int i = 0; i < paragraphs.size(); ++i) {
    // A new document already has one empty paragraph, so a block is inserted only from the second
    // text on; otherwise every document would begin with an extra empty line.
    if (i > 0) cursor.insertBlock();
    cursor.insertText(paragraphs[i]);
  }
  return document;
}

TEST(GlobalTextTest, RichTextBecomesItsParagraphsJoinedByLineFeeds) {
  // A break inside a paragraph, as opposed to a new paragraph. Both come out as a line feed.
  const QString lineBreak(QChar::LineSeparator);
  // Empty paragraphs count at the start and in the middle but not at the end: {"", "b"} gives
  // "\nb", while {"a", ""} gives only "a". The no-break space stays what it is.
  const struct {
    QStringList paragraphs;
    QString text;
  } cases[] = {
      {{"a"}, "a"},
      {{"a", "b"}, "a\nb"},
      {{"a", "b", "c"}, "a\nb\nc"},
      {{"a", "", "c"}, "a\n\nc"},
      {{"", "b"}, "\nb"},
      {{"a", ""}, "a"},
      {{""}, ""},
      {{"l1" + lineBreak + "l2"}, "l1\nl2"},
      {{QString::fromUtf8("x\u00A0 y  & < > \" 中")}, QString::fromUtf8("x\u00A0 y  & < > \" 中")},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<QTextDocument> document = Document(c.paragraphs);
    const QString html = document->toHtml();
    EXPECT_EQ(HGlobal::htmlTextToPlainText(html), c.text) << html.toStdString();
    // The second function is held to Qt's own plain text instead, which differs in places: {"a",
    // ""} gives "a\n" there, and a no-break space becomes an ordinary one.
    EXPECT_EQ(HGlobal::getPlainText(html), document->toPlainText()) << html.toStdString();
  }
  // No line feed of the text is taken for the writer's.
  EXPECT_EQ(HGlobal::htmlTextToPlainText("\n<p>a<br />b</p>"), "a\nb");
  // A line feed inside the paragraph's text is kept, not folded into a space as a browser would
  // do.
  EXPECT_EQ(HGlobal::htmlTextToPlainText("<p>a\nb</p>"), "a\nb");
  // Reading stops at the first XML error.
  EXPECT_EQ(HGlobal::htmlTextToPlainText("<p>a&nbsp;b</p>"), "a");
}

// ---- Recall windows, transfer states, emoji ----

// A clock the test steps by hand.
class TSteppedClock : public HSystemServices {
 public:
  // Whole seconds cannot tell 120000 ms after the send time from 120001 ms, so the recall limits
  // in the test below hold only if the milliseconds are used.
  qint64 now() override { return ms / 1000; }
  qint64 nowMs() override { return ms; }
  int run(const QString&, const QStringList&, int) override { return -1; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return false; }
  bool isOnline() override { return true; }
  // Set directly by the test; time does not move between two assignments.
  qint64 ms = 0;
};

TEST(GlobalStateTest, MessagesMayBeRecalledForTwoMinutesAndReeditedForSix) {
  auto clock = std::make_unique<TSteppedClock>();
  // The plain pointer is taken before ownership moves to HGlobal and is used to step the clock
  // afterwards. It is valid for as long as this clock stays installed.
  TSteppedClock* stepped = clock.get();
  HGlobal* global = HGlobal::instance();
  global->setSystemServices(std::move(clock));
  // The text carries no time zone and is read as local time. The clock is set from the same value,
  // so the result does not depend on the zone of the machine.
  const QDateTime sent = QDateTime::fromString("2026-03-04 05:06:07", "yyyy-MM-dd hh:mm:ss");
  const QString sendtime = sent.toString("yyyy-MM-dd hh:mm:ss");
  const struct {
    // Both limits are inclusive: at 120000 ms the message can still be recalled and one
    // millisecond later not, and likewise at 360000 ms for editing. The negative value is a send
    // time five seconds ahead of the local clock, which passes both checks.
    qint64 afterMs;
    bool recallable;
    bool editable;
  } cases[] = {
      {0, true, true},          {120000, true, true},    {120001, false, true}, {121000, false, true},
      {360000, false, true},    {360001, false, false},  {361000, false, false}, {-5000, true, true},
  };
  for (const auto& c : cases) {
    stepped->ms = sent.toMSecsSinceEpoch() + c.afterMs;
    EXPECT_EQ(global->isRecallable(sendtime), c.recallable) << c.afterMs;
    EXPECT_EQ(global->isRecallMessageEditable(sendtime), c.editable) << c.afterMs;
  }
  // The clock stands at the send time, where a well-formed text passes both checks, so the
  // refusals below come from the format and not from age.
  stepped->ms = sent.toMSecsSinceEpoch();
  for (const char* malformed : {"", "2026-03-04", "2026-13-04 05:06:07", "04.03.2026 05:06:07", "now"}) {
    EXPECT_FALSE(global->isRecallable(malformed)) << malformed;
    EXPECT_FALSE(global->isRecallMessageEditable(malformed)) << malformed;
  }
}

// A later state (received after pending) replaces the stored one, so a
// rebuilt transfer bubble shows the newest.
TEST(GlobalStateTest, ATransferKeepsItsNewestStateUntilCleared) {
  HGlobal* global = HGlobal::instance();
  // The states live in the process-wide instance, so whatever an earlier test stored has to go
  // first.
  global->clearTransferState();
  // An unknown transfer gives 0, so 0 cannot be told apart from "nothing stored".
  EXPECT_EQ(global->transferState("t1"), 0);
  EXPECT_EQ(global->updateTransferState("t1", 2), 2);
  EXPECT_EQ(global->updateTransferState("t1", 3), 3);
  EXPECT_EQ(global->updateTransferState("t2", 1), 1);
  EXPECT_EQ(global->transferState("t1"), 3);
  // States are kept per transfer: the later change to t2 leaves t1 at 3, and t1 does not affect
  // t2.
  EXPECT_EQ(global->transferState("t2"), 1);
  global->clearTransferState();
  EXPECT_EQ(global->transferState("t1"), 0);
  EXPECT_EQ(global->updateTransferState("t1", 3), 3);
  EXPECT_EQ(global->transferState("t1"), 3);
}

TEST(GlobalStateTest, TheAnimatedEmojiAreListedOnceWithTheirBareNames) {
  HGlobal* global = HGlobal::instance();
  const QStringList paths = global->getEmojiVordaGifNames();
  const QStringList names = global->getEmojiVordaGifOnlyNames();
  ASSERT_EQ(paths.size(), 24);
  ASSERT_EQ(names.size(), 24);
  const QRegularExpression bare("^gif_([0-9]+)_[a-z]+$");
  QSet<int> numbers;
  for (int i = 0; i < paths.size(); ++i) {
    // The two lists run in parallel: entry i of one is entry i of the other without folder and
    // suffix.
    EXPECT_EQ(paths[i], ":/images/emoji/vordachat_gif/" + names[i] + ".gif");
    const QRegularExpressionMatch match = bare.match(names[i]);
    ASSERT_TRUE(match.hasMatch()) << names[i].toStdString();
    numbers << match.captured(1).toInt();
    // The format is read from the resource itself, so a path without a readable picture behind it
    // gives an empty text and fails.
    EXPECT_EQ(QImageReader(paths[i]).format(), "gif") << paths[i].toStdString();
  }
  // 24 distinct numbers with a minimum of 1 and a maximum of 24 can only be 1 to 24 without a gap
  // or a repetition.
  EXPECT_EQ(numbers.size(), 24);
  EXPECT_EQ(*std::min_element(numbers.cbegin(), numbers.cend()), 1);
  EXPECT_EQ(*std::max_element(numbers.cbegin(), numbers.cend()), 24);
  // Asking a second time must give the same lists, not lists that have grown.
  EXPECT_EQ(global->getEmojiVordaGifNames(), paths);
  EXPECT_EQ(global->getEmojiVordaGifOnlyNames(), names);
}

}  // namespace

// Rich text needs the GUI application (fonts); nothing here draws.
int main(int argc, char** argv) {
  // GoogleTest removes its own options from the arguments, so Qt sees only what remains.
  testing::InitGoogleTest(&argc, argv);
  // Qt derives the places of settings and application data from these two names, so they are set
  // before anything can ask for one.
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QGuiApplication app(argc, argv);
  installManagerLinks();
  return RUN_ALL_TESTS();
}

#include "app_global_helpers_test.moc"
