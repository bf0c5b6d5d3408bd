/*
 * Turns a message's remark into the keys shown for it, picks the local path of a download and
 * writes the extension object of a sent message. File names from a remark or an address go through
 * shownFileName, both for display in readRemarkKeys and for disk in safeFileName. chooseLocalPath
 * builds on safeFileName and tests each candidate against the disk and the message table. It
 * creates neither a file nor a row, so a path stays free only until something else takes it.
 */
#include "conversations/msg_content.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "api/api_interface.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/invisible_chars.h"
#include "core/sql_literal.h"

namespace {

// Counted in bytes, not characters: common Linux file systems limit one path component to 255
// bytes.
constexpr int kMaxNameBytes = 255;

QString contentText(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }
int contentNumber(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toInt(); }

// base + suffix (with its dot) cut to limit UTF-8 bytes, shortening the
// base a character at a time so the suffix stays whole.
QString capName(QString base, const QString& suffix, int limit) {
  while (!base.isEmpty() && (base + suffix).toUtf8().size() > limit) base.chop(1);
  // A suffix longer than limit would come back whole and too long. splitName's bound of 32 UTF-16
  // units, at most 96 bytes, rules that out here.
  return base + suffix;
}

// The name split at its last dot; the suffix keeps its dot and is only
// kept when short enough to leave room for a base.
void splitName(const QString& name, QString* base, QString* suffix) {
  const int dot = name.lastIndexOf('.');
  // A leading dot does not start a suffix, so ".profile" is all base. "archive.tar.gz" gives
  // "archive.tar" and ".gz".
  if (dot > 0 && name.size() - dot <= 32) {
    *base = name.left(dot);
    *suffix = name.mid(dot);
  } else {
    *base = name;
    suffix->clear();
  }
}

// A file name from someone else as shown and stored: no folder separators,
// and no invisible characters, which could hide its real suffix
// ("report" + U+202E + "gpj.desktop" draws as "reportpotksed.jpg").
QString shownFileName(const QString& name) { return WithoutInvisibleChars(ImUiInterface::formatFileName(name)); }

// True when another message row holds path as its local or video path.
bool heldByAnotherRow(TAPIInterface* db, const QString& path, int id) {
  const QString literal = sqlLiteral(path);
  // The row's own id is left out, so a path it already holds does not count against it.
  const QString sql = "SELECT id FROM vd_message WHERE (localpath=" + literal + " OR orilocalpath=" + literal +
                      ") AND id<>" + QString::number(id) + " LIMIT 1";
  const long handle = db->DBSelectSql(sql.toUtf8().constData());
  // A zero handle counts as not held, which leaves the decision to the disk test.
  const bool held = handle != 0 && db->DBGetRecordCount(handle) > 0;
  db->DBRelease(handle);
  return held;
}

}  // namespace

bool isFileMessage(int msgtype) {
  switch (msgtype) {
    case HGlobal::Picture:
    case HGlobal::File:
    case HGlobal::Audio:
    case HGlobal::Video:
    case HGlobal::Gif:
    case HGlobal::HLocation:
      return true;
    default:
      return false;
  }
}

bool carriesOwnFile(int msgtype) { return msgtype != HGlobal::Gif && isFileMessage(msgtype); }

bool remarkGivesKeys(int msgtype) { return msgtype == HGlobal::KLine || isFileMessage(msgtype); }

void readRemarkKeys(int msgtype, const QVariantMap& remark, const QString& content, QVariantMap* map) {
  if (msgtype == HGlobal::KLine) {
    // A remark without a "kline" object gives an empty map here, so the keys are still inserted,
    // as empty texts and zeros.
    const QVariantMap kline = remark.value("kline").toMap();
    map->insert("coin", contentText(kline, "coin"));
    map->insert("coinImg", contentText(kline, "coinImg"));
    for (const char* key : {"amount", "high", "low", "close"})
      map->insert(key, static_cast<float>(kline.value(key).toDouble()));
    return;
  }
  if (!isFileMessage(msgtype)) return;
  const bool video = msgtype == HGlobal::Video;
  if (msgtype == HGlobal::Audio) {
    map->insert("audiotext", contentText(remark, "recordText"));
    map->insert("seconds", contentNumber(remark, "seconds"));
  }
  if (video) map->insert("duration", contentNumber(remark, "duration"));
  // A video's address is the remark's "orifile", and its name is that address's last segment. The
  // other kinds use the row's content and the remark's "filename".
  map->insert("fileurl", video ? contentText(remark, "orifile") : content);
  map->insert("fileName", shownFileName(video ? urlFileName(contentText(remark, "orifile")) : contentText(remark, "filename")));
  map->insert("fileSize", ImUiInterface::getSizeStr(remark.value("filesize").toLongLong()));
  if (msgtype != HGlobal::File && msgtype != HGlobal::Audio) {
    map->insert("width", contentNumber(remark, "width"));
    map->insert("height", contentNumber(remark, "height"));
  }
}

QString urlFileName(const QString& url) { return QUrl(url).fileName(); }

QString safeFileName(const QString& name, int id, const QString& url) {
  const QString cleaned = shownFileName(name);
  QString base, suffix;
  // "." and ".." name the folder itself and its parent, so they cannot serve as file names.
  if (cleaned.isEmpty() || cleaned == "." || cleaned == "..") {
    // The address comes from outside too, so its suffix is cleaned like a name. Id 42 with an
    // address ending in "photo.png" gives "42.png", and without a suffix "42".
    const QString urlSuffix = WithoutInvisibleChars(QFileInfo(urlFileName(url)).suffix());
    splitName(QString::number(id) + (urlSuffix.isEmpty() ? QString() : "." + urlSuffix), &base, &suffix);
  } else {
    splitName(cleaned, &base, &suffix);
  }
  return capName(base, suffix, kMaxNameBytes);
}

QString chooseLocalPath(TAPIInterface* db, const QString& folder, const QString& name, int id, const QString& url) {
  // Without a folder the bare name would be taken relative to the working directory.
  if (folder.isEmpty()) return QString();
  const QString safe = safeFileName(name, id, url);
  QString base, suffix;
  splitName(safe, &base, &suffix);
  // No separator is added, so folder must end with one.
  QString candidate = folder + safe;
  for (int n = 1; QFileInfo::exists(candidate) || heldByAnotherRow(db, candidate, id); ++n) {
    const QString tag = "_" + QString::number(n);
    // The tag is passed as part of the suffix, so a long name loses characters from its base and
    // never its number. Otherwise a 255-byte name could be cut back to the same candidate and the
    // loop would not advance. With "a.png" and "a_1.png" taken, the result is "a_2.png".
    candidate = folder + capName(base, tag + suffix, kMaxNameBytes);
  }
  return candidate;
}

QString writeMsgExtension(const TMsgExtension& e) {
  QJsonObject object;
  object.insert("from", QJsonObject{{"logo", e.fromLogo}, {"nick", e.fromNick}});
  object.insert("to", QJsonObject::fromVariantMap(e.to));
  object.insert("atAll", e.atAll);
  QJsonArray users;
  for (const QString& account : e.atUsers) users.append(QJsonObject{{"id", account}});
  object.insert("atUsers", users);
  // The size keys are left out altogether rather than written as 0 when there is no size.
  if (e.hasSize) {
    object.insert("width", e.width);
    object.insert("height", e.height);
  }
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}
