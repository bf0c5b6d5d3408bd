// Small file, time, size, JSON and picture utilities of the bridge. They
// keep no state and run on the caller's thread.
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

#include "core/app_log.h"
#include "core/content_type.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/private_files.h"
#include "core/secret_mask.h"

namespace {

constexpr qint64 kUnitStep = 1024;
// Limits in pixels for reducePixel, kept in 64 bits so that its products with a picture's sides
// are computed without int overflow.
constexpr qint64 kLandscapeWidth = 720;
constexpr qint64 kPortraitHeight = 1280;
constexpr qint64 kPortraitWidth = 720;

}  // namespace

QString ImUiInterface::removeFilePrefix(const QString& url) {
  // QUrl gives the real local path on every platform (and decodes "%20").
  if (url.startsWith(QLatin1String("file:"))) return QUrl(url, QUrl::TolerantMode).toLocalFile();
  // A plain path is not decoded: a "%20" in it is taken as part of the name.
  return url;
}

bool ImUiInterface::checkFileExists(const QString& path) {
  // isFile is false for a folder, so the helpers that start with this check treat a folder like a
  // missing file.
  const bool bExists = QFileInfo(removeFilePrefix(path)).isFile();
  VLOG << path << " <<<< checkFileExists bExists = " << bExists;
  return bExists;
}

QVariantMap ImUiInterface::convJsonToVariantMap(const QString& json) {
  VLOG << maskSecrets(json);
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
  // A valid JSON array also ends up as an empty map, so callers cannot tell it from broken text or
  // from "{}".
  return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

QString ImUiInterface::distinct(const QString& file) {
  VLOG << "file = " << file;
  // The text comes back as given, including a "file:" prefix; for an existing file the result is a
  // local path instead.
  if (!checkFileExists(file)) return file;
  const QFileInfo info(removeFilePrefix(file));
  const QString sBaseName = info.completeBaseName();
  const QString sSuffix = info.suffix();
  const QString sAbsolutePath = info.absolutePath();
  VLOG << "sBaseName = " << sBaseName << " sSuffix = " << sSuffix << " sAbsolutePath = " << sAbsolutePath;
  QString sPath = info.filePath();
  // sPath starts as the existing file, so at least one new name is built. For "/a/b.tar.gz" the
  // base is "b.tar" and the first try "/a/b.tar_1.gz", then "/a/b.tar_2.gz". A folder of that name
  // also counts as taken.
  for (int n = 1; QFileInfo::exists(sPath); ++n) {
    sPath = sAbsolutePath + "/" + sBaseName + "_" + QString::number(n) + (sSuffix.isEmpty() ? "" : "." + sSuffix);
  }
  VLOG << "sPath = " << sPath;
  return sPath;
}

// The statement is passed on unaltered, so values inside it must already be quoted by the caller.
bool ImUiInterface::execSql(const QString& sql) { return DBExecSql(sql.toUtf8().constData()) != 0; }

QString ImUiInterface::formatFileName(const QString& name) {
  VLOG << "name = " << name;
  QString result = name;
  // Separators are dropped, not replaced: "a/b\c" becomes "abc", and a name made only of
  // separators becomes empty.
  result.remove('/').remove('\\');
  VLOG << "result = " << result;
  return result;
}

QString ImUiInterface::getSessionAccount(const QString& fromuser, const QString& touser) {
  const QString own = HConfig::instance()->currentAccount();
  // If both parties are the own account the result is that account; if neither is, it is touser.
  const QString sAccount = touser == own ? fromuser : touser;
  VLOG << "touser = " << touser << " fromuser = " << fromuser << " MY_ACCOUNT = " << own
       << " sAccount 1 = " << sAccount;
  return sAccount;
}

// Local time of day without a date, milliseconds last, as in "09:05:03:007".
QString ImUiInterface::getCurrentTime() { return QTime::currentTime().toString("hh:mm:ss:zzz"); }

QString ImUiInterface::getCurrentMSecs() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

QString ImUiInterface::getFileName(const QString& path) {
  if (!checkFileExists(path)) {
    VLOG << "file not exists !!!";
    return QString();
  }
  return QFileInfo(removeFilePrefix(path)).fileName();
}

qint64 ImUiInterface::getFileSize(const QString& path) {
  if (!checkFileExists(path)) {
    VLOG << "file not exists !!!";
    // An existing empty file also gives 0, so the result alone does not prove that the file is
    // missing.
    return 0;
  }
  return QFileInfo(removeFilePrefix(path)).size();
}

QSize ImUiInterface::getImageSize(const QString& path) {
  if (!checkFileExists(path)) return QSize(-1, -1);
  const QString local = removeFilePrefix(path);
  const QString format = HContentType::format(local);
  QImageReader reader(local, format.toLocal8Bit());
  QSize size = reader.size();
  // A JPEG's orientation tag decides which way up it is shown.
  if (HContentType::isJpeg(format) && size.isValid() &&
      (reader.transformation() & QImageIOHandler::TransformationRotate90)) {
    // The 90-degree bit is also part of the 270-degree value, so both quarter turns swap the sides
    // (4000x3000 becomes 3000x4000), while a half turn leaves them.
    size.transpose();
  }
  return size.isValid() ? size : QSize(-1, -1);
}

QString ImUiInterface::getSizeStr(qint64 size) {
  QString result = QString::number(size) + s_sizeUnits.value(0);
  if (size > kUnitStep) {
    qint64 value = size;
    int unit = 0;
    // Each division drops the remainder: 1536 gives "1KB". The comparison is strict, so 1048576
    // stops at "1024KB". The second condition ends the loop at the last unit, however large the
    // value.
    while (value > kUnitStep && unit + 1 < s_sizeUnits.size()) {
      value /= kUnitStep;
      ++unit;
    }
    result = QString::number(value) + s_sizeUnits.value(unit);
  }
  VLOG << result;
  return result;
}

bool ImUiInterface::makePath(const QString& path) {
  VLOG << "path = " << path;
  const bool made = makePrivateFolder(path);
  VLOG << (made ? "success to make  path : " : "fail to make path : ") << path;
  return made;
}

// Filters by suffix when compressing, then decodes, scales and writes the copy. Getting pathIn
// back means no usable copy was made, so callers compare the result with newPath to learn which
// file they hold.
QString ImUiInterface::reducePixel(const QString& pathIn, const QString& newPath, bool compress) {
  if (compress) {
    VLOG << "----------------------------------------";
    VLOG << "  sMimeType = " << HContentType::mimeType(pathIn);
    VLOG << "  reducePixel  pathIn : " << pathIn;
    VLOG << "  reducePixel  newpath : " << newPath;
    VLOG << "----------------------------------------";
    static const char* const kPictures[] = {".bmp", ".jpg", ".jpeg", ".png", ".gif", ".svg", ".tif"};
    const bool picture = std::any_of(std::begin(kPictures), std::end(kPictures), [&](const char* suffix) {
      return pathIn.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    });
    // A GIF is handed back whole, since the single read below would take just one frame of an
    // animation.
    if (!picture || pathIn.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) return pathIn;
  }
  QImageReader reader(pathIn);
  // Turns the picture while reading, so the width and height compared below are those it is
  // displayed with.
  reader.setAutoTransform(true);
  // Asked before read(), because the reader may report no format once the image has been consumed.
  // The copy is saved in this format, whatever suffix newPath has.
  const QByteArray format = reader.format();
  QImage image = reader.read();
  if (image.isNull()) return pathIn;
  if (compress) {
    const qint64 width = image.width();
    const qint64 height = image.height();
    QSize box = image.size();
    if (height < width) {
      // Multiplying before dividing keeps the ratio in whole numbers: 4000x3000 gives 720 * 3000 /
      // 4000 = 540, hence 720x540.
      if (width > kLandscapeWidth) box = QSize(kLandscapeWidth, static_cast<int>(kLandscapeWidth * height / width));
    } else if (height > kPortraitHeight) {
      // Squares come here too. For 1000x3000 the width is 1280 * 1000 / 3000 = 426; for 3000x4000
      // it would be 960, is capped at 720, and KeepAspectRatio then lowers the height to 960.
      box = QSize(static_cast<int>(std::min(kPortraitWidth, kPortraitHeight * width / height)), kPortraitHeight);
    }
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  // The copy lives in the account's folders: owner-only, as all there.
  const int fd = openPrivateFile(newPath, O_WRONLY | O_TRUNC);
  if (fd < 0) return pathIn;
  QFile out;
  // With AutoCloseHandle the QFile closes the descriptor itself; only when open fails does it
  // remain to be closed by hand.
  if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return pathIn;
  }
  // Qt reads GIF but does not write it, so a GIF passed without compress ends here. The file
  // already opened at newPath is removed so that no partial copy stays behind.
  if (!image.save(&out, format.constData())) {
    out.close();
    QFile::remove(newPath);
    return pathIn;
  }
  VLOG << "--------reducePixel---done!!!!";
  return newPath;
}

bool ImUiInterface::removeFile(const QString& path) {
  VLOG << "path = " << path;
  bool removed = false;
  if (checkFileExists(path)) {
    VLOG << "file exists!";
    removed = QFile::remove(removeFilePrefix(path));
  }
  VLOG << "result = " << removed;
  return removed;
}
