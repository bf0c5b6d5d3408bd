// The global helper's file operations: paths from the URLs QML handles, file
// kinds by suffix and by content, icons, picture sizes, showing a file in its
// folder, and the one opening of a received file by the desktop.
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <memory>

#include "core/app_log.h"
#include "core/content_type.h"
#include "core/file_kinds.h"
#include "core/h_file_manager.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/im_ui_interface.h"

namespace {

const QString kIconPrefix = QStringLiteral("qrc:/images/session_page/files/file_icon_");
const QString kGenericIcon = kIconPrefix + QStringLiteral("others.png");

// The kinds known by one suffix and one exact content type.
const QString kPagesType = QStringLiteral("application/vnd.apple.pages");
const QString kNumbersType = QStringLiteral("application/vnd.apple.numbers");
const QString kKeynoteType = QStringLiteral("application/vnd.apple.keynote");
const QString kPdfType = QStringLiteral("application/pdf");
const QString kPsType = QStringLiteral("image/vnd.adobe.photoshop");
const QString kAiType = QStringLiteral("application/illustrator");

// The suffix the kind tests read: the last "."-part of the text, lower case.
QString KindSuffix(const QString& fileName) { return HGlobal::suffixOnlyByFileName(fileName).toLower(); }

bool InTable(HFileKinds::Kind kind, const QString& fileName) {
  return HFileKinds::table(kind).contains(KindSuffix(fileName));
}

bool ContentIs(HFileKinds::Kind kind, const QString& fileName) {
  const QString suffix = KindSuffix(fileName);
  if (!HFileKinds::table(kind).contains(suffix)) return false;
  return HFileKinds::agrees(kind, suffix, HContentType::contentType(HGlobal::urlToPath(fileName)));
}

bool ContentIsExactly(const QString& type, const QString& fileName) {
  return HGlobal::mimeType(fileName).toLower() == type;
}

// A kind a received file's name can claim, by the name's test, and whether
// the content is of that kind.
struct ClaimedKind {
  bool (*named)(const QString&);
  bool (*holds)(const QString&);
};

// The kinds in the order they are asked; the first the name claims decides.
const ClaimedKind kClaimedKinds[] = {
    // An audio name holding video (mp4, m4a) holds it rightly when the name
    // is a video name too.
    {HGlobal::isAudio,
     [](const QString& file) {
       return HGlobal::mimeTypeIsAudio(file) || (HGlobal::isVideo(file) && HGlobal::mimeTypeIsVideo(file));
     }},
    {HGlobal::isVideo, HGlobal::mimeTypeIsVideo},
    {HGlobal::isTextFile, HGlobal::mimeTypeIsTextFile},
    {HGlobal::isZip, HGlobal::mimeTypeIsZip},
    {HGlobal::isPages, HGlobal::mimeTypeIsPages},
    {HGlobal::isNumbers, HGlobal::mimeTypeIsNumbers},
    {HGlobal::isKeynote, HGlobal::mimeTypeIsKeynote},
    {HGlobal::isPDF, HGlobal::mimeTypeIsPDF},
    {HGlobal::isPS, HGlobal::mimeTypeIsPS},
    {HGlobal::isAI, HGlobal::mimeTypeIsAI},
    {HGlobal::isWordFile, HGlobal::mimeTypeIsWordFile},
    {HGlobal::isExcelFile, HGlobal::mimeTypeIsExcelFile},
    {HGlobal::isPPTFile, HGlobal::mimeTypeIsPPTFile},
    {HGlobal::isImage, HGlobal::mimeTypeIsImage},
};

// What the one opening does with an existing local file.
enum class Opening { Open, ShowInFolder, WrongContent };

// A name of no kind, or of a kind whose handler runs what it holds, is only
// shown in its folder; content of another kind than the name claims is not
// opened.
Opening OpeningOf(const QString& local) {
  if (HFileKinds::runsContent(KindSuffix(local))) return Opening::ShowInFolder;
  for (const ClaimedKind& kind : kClaimedKinds) {
    if (kind.named(local)) return kind.holds(local) ? Opening::Open : Opening::WrongContent;
  }
  return Opening::ShowInFolder;
}

// The file manager in place: the desktop's until a test sets another.
std::unique_ptr<HFileManager>& FileManager() {
  static std::unique_ptr<HFileManager> manager;
  if (!manager) manager = std::make_unique<HDesktopFileManager>();
  return manager;
}

}  // namespace

void HGlobal::setFileManager(std::unique_ptr<HFileManager> fileManager) { FileManager() = std::move(fileManager); }

QString HGlobal::urlToPath(const QString& url) {
  if (url.startsWith(QLatin1String("qrc:/"))) return url.mid(3);
  return ImUiInterface::removeFilePrefix(url);
}

QString HGlobal::localPathToUrl(const QString& localPath) {
  const QString url = QUrl::fromLocalFile(localPath).toString();
  VLOG << url;
  return url;
}

bool HGlobal::fileExists(const QString& fileName) { return QFileInfo::exists(urlToPath(fileName)); }

bool HGlobal::isDir(const QString& fileName) {
  const bool dir = QFileInfo(urlToPath(fileName)).isDir();
  VLOG << fileName << " isDir: " << dir;
  return dir;
}

void HGlobal::showFileInFolder(const QString& path) {
  const QString local = urlToPath(path);
  FileManager()->showInFolder(QFileInfo(local).absoluteFilePath(), QFileInfo(local).isDir());
}

bool HGlobal::openLocalFile(const QString& path) {
  const QString local = urlToPath(path);
  const QFileInfo file(local);
  // A resource path (":/...") is no file the desktop can read.
  if (local.startsWith(QLatin1Char(':')) || !file.isFile()) {
    emit fileIsNotExists();
    return false;
  }
  switch (OpeningOf(local)) {
    case Opening::ShowInFolder:
      showFileInFolder(local);
      return false;
    case Opening::WrongContent:
      emit fileFormatError();
      return false;
    case Opening::Open:
      break;
  }
  systemServices().openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
  return true;
}

QString HGlobal::suffix(const QString& fileName) {
  const QFileInfo info(urlToPath(fileName));
  return info.exists() ? info.suffix() : QString();
}

QString HGlobal::suffixOnlyByFileName(const QString& fileName) { return fileName.section('.', -1); }

QString HGlobal::format(const QString& fileName) { return HContentType::format(urlToPath(fileName)); }

QString HGlobal::mimeType(const QString& fileName) { return HContentType::mimeType(urlToPath(fileName)); }

bool HGlobal::mimeTypeIsAudio(const QString& fileName) {
  VLOG << "fileSuffix: " << KindSuffix(fileName);
  return ContentIs(HFileKinds::Audio, fileName);
}

bool HGlobal::mimeTypeIsImage(const QString& fileName) {
  VLOG << "fileSuffix: " << KindSuffix(fileName);
  return ContentIs(HFileKinds::Image, fileName);
}

bool HGlobal::mimeTypeIsVideo(const QString& fileName) { return ContentIs(HFileKinds::Video, fileName); }
bool HGlobal::mimeTypeIsTextFile(const QString& fileName) { return ContentIs(HFileKinds::Text, fileName); }
bool HGlobal::mimeTypeIsZip(const QString& fileName) { return ContentIs(HFileKinds::Archive, fileName); }
bool HGlobal::mimeTypeIsWordFile(const QString& fileName) { return ContentIs(HFileKinds::Word, fileName); }
bool HGlobal::mimeTypeIsExcelFile(const QString& fileName) { return ContentIs(HFileKinds::Spreadsheet, fileName); }
bool HGlobal::mimeTypeIsPPTFile(const QString& fileName) { return ContentIs(HFileKinds::Presentation, fileName); }
bool HGlobal::mimeTypeIsPages(const QString& fileName) { return ContentIsExactly(kPagesType, fileName); }
bool HGlobal::mimeTypeIsNumbers(const QString& fileName) { return ContentIsExactly(kNumbersType, fileName); }
bool HGlobal::mimeTypeIsKeynote(const QString& fileName) { return ContentIsExactly(kKeynoteType, fileName); }
bool HGlobal::mimeTypeIsPDF(const QString& fileName) { return ContentIsExactly(kPdfType, fileName); }
bool HGlobal::mimeTypeIsPS(const QString& fileName) { return ContentIsExactly(kPsType, fileName); }
bool HGlobal::mimeTypeIsAI(const QString& fileName) { return ContentIsExactly(kAiType, fileName); }

QSize HGlobal::imageSize(const QString& fileName) {
  // One reader serves every call (GUI thread); its file is let go after each.
  static QImageReader reader;
  const QString path = urlToPath(fileName);
  reader.setFormat(HContentType::format(path).toLocal8Bit());
  reader.setFileName(path);
  const QSize size = reader.size();
  reader.setFileName(QString());
  return size;
}

bool HGlobal::isImage(const QString& fileName) { return InTable(HFileKinds::Image, fileName); }
bool HGlobal::isTextFile(const QString& fileName) { return InTable(HFileKinds::Text, fileName); }
bool HGlobal::isZip(const QString& fileName) { return InTable(HFileKinds::Archive, fileName); }
bool HGlobal::isPages(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("pages"); }
bool HGlobal::isNumbers(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("numbers"); }
bool HGlobal::isKeynote(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("key"); }
bool HGlobal::isPDF(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("pdf"); }
bool HGlobal::isPS(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("psd"); }
bool HGlobal::isAI(const QString& fileName) { return KindSuffix(fileName) == QLatin1String("ai"); }
bool HGlobal::isWordFile(const QString& fileName) { return InTable(HFileKinds::Word, fileName); }
bool HGlobal::isExcelFile(const QString& fileName) { return InTable(HFileKinds::Spreadsheet, fileName); }
bool HGlobal::isPPTFile(const QString& fileName) { return InTable(HFileKinds::Presentation, fileName); }
bool HGlobal::isAudio(const QString& fileName) { return InTable(HFileKinds::Audio, fileName); }
bool HGlobal::isVideo(const QString& fileName) { return InTable(HFileKinds::Video, fileName); }
bool HGlobal::opensDirectly(const QString& fileName) {
  return !HFileKinds::runsContent(KindSuffix(fileName)) && fileIconQrc(fileName) != kGenericIcon;
}

QString HGlobal::fileIconQrc(const QString& fileName) {
  QString kind = QStringLiteral("others");
  if (isTextFile(fileName)) {
    kind = QStringLiteral("txt");
  } else if (isZip(fileName)) {
    kind = QStringLiteral("zip");
  } else if (isVideo(fileName)) {
    // The names both tables hold (m4a, mp4, ...) go by what the content
    // shows; content neither row names (a file not yet downloaded) goes by
    // the suffix's own type.
    const QString suffix = KindSuffix(fileName);
    const QMimeType content = HContentType::contentType(urlToPath(fileName));
    bool audio = HFileKinds::ownType(suffix).name().startsWith(QLatin1String("audio/"));
    if (HFileKinds::rowNames(HFileKinds::Video, suffix, content)) {
      audio = false;
    } else if (HFileKinds::rowNames(HFileKinds::Audio, suffix, content)) {
      audio = true;
    }
    kind = audio ? QStringLiteral("audio") : QStringLiteral("video");
  } else if (isAudio(fileName)) {
    kind = QStringLiteral("audio");
  } else if (isWordFile(fileName)) {
    kind = QStringLiteral("word");
  } else if (isExcelFile(fileName)) {
    kind = QStringLiteral("excel");
  } else if (isPPTFile(fileName)) {
    kind = QStringLiteral("ppt");
  } else if (isPDF(fileName)) {
    kind = QStringLiteral("pdf");
  } else if (isPages(fileName)) {
    kind = QStringLiteral("pages");
  } else if (isNumbers(fileName)) {
    kind = QStringLiteral("numbers");
  } else if (isKeynote(fileName)) {
    kind = QStringLiteral("keynote");
  } else if (isPS(fileName)) {
    kind = QStringLiteral("ps");
  } else if (isAI(fileName)) {
    kind = QStringLiteral("ai");
  }
  return kIconPrefix + kind + ".png";
}
