/*
 * Turns stored messages into list rows and keeps those rows current. A page goes from getQuerySql
 * to readMessageRows, which makes plain maps, then to finishMaps, which adds sender details,
 * sentences and file states, and last to appendRows, which creates an entity for each id not yet
 * in listMap. Core notifications and the fetch gate's signals later find their rows through
 * listMap. The shared state sits in the record returned by the virtual sessionData(), so a
 * subclass must have that record ready before these methods run.
 */
#include "conversations/im_session_base.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_request_register.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/msg_content.h"
#include "conversations/msg_sentences.h"
#include "conversations/send_time.h"
#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/sql_literal.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "core/unasked_fetch_gate.h"
#include "login/im_login_manager.h"

namespace {

constexpr int kRevokeStatusOk = 0;
// The core's status for a request it did not run: its session had ended.
constexpr int kStatusSessionEnded = 12;
const char* const kRowTimeFormat = "yyyy-MM-dd hh:mm:ss";

// The 23 columns of a message row in map order; true marks an int column.
struct TColumn {
  QString key;  // static text: copies share it without counting
  bool isInt;
};
// A column's position here is also its index in the query result, so a statement read with this
// table must select its columns in exactly this order. readMessageRows also reads msgid and
// msgtype by their bare indexes, 1 and 2.
const TColumn kRowColumns[] = {
    {QStringLiteral("id"), true}, {QStringLiteral("msgid"), true}, {QStringLiteral("msgtype"), true},
    {QStringLiteral("fromuser"), false}, {QStringLiteral("fromgroup"), false}, {QStringLiteral("fromver"), false},
    {QStringLiteral("device"), true}, {QStringLiteral("touser"), false}, {QStringLiteral("totype"), true},
    {QStringLiteral("content"), false}, {QStringLiteral("remark"), false}, {QStringLiteral("localpath"), false},
    {QStringLiteral("fileurl"), false}, {QStringLiteral("sendflag"), true}, {QStringLiteral("sendstate"), true},
    {QStringLiteral("localsend"), true}, {QStringLiteral("seeflag"), true}, {QStringLiteral("atflag"), true},
    {QStringLiteral("cancelflag"), true}, {QStringLiteral("sendtime"), false}, {QStringLiteral("deleted"), true},
    {QStringLiteral("revokeflag"), true}, {QStringLiteral("orilocalpath"), false}};

// The six columns of a group-notification row.
const TColumn kNotifyColumns[] = {
    {QStringLiteral("id"), true}, {QStringLiteral("msgid"), true}, {QStringLiteral("fromuser"), false},
    {QStringLiteral("content"), false}, {QStringLiteral("seeflag"), true}, {QStringLiteral("sendtime"), false}};

// The columns' positions in the order of their keys.
template <size_t N>
std::array<int, N> keyOrder(const TColumn (&columns)[N]) {
  // Entry k is the position of the k-th smallest key. For kNotifyColumns the result is 3, 2, 0, 1,
  // 4, 5: content, fromuser, id, msgid, seeflag, sendtime.
  std::array<int, N> order;
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&columns](int a, int b) { return columns[a].key < columns[b].key; });
  return order;
}

// The row's columns as a map, entered in key order at the map's end, so
// each insertion compares one key.
template <size_t N>
QVariantMap readColumns(TAPIInterface* db, long handle, int row, const TColumn (&columns)[N]) {
  // Computed once per array length, not per table. The two tables can share this template because
  // their lengths, 23 and 6, differ; another table of either length would be read in the wrong
  // order.
  static const std::array<int, N> order = keyOrder(columns);
  QVariantMap map;
  for (const int column : order) {
    if (columns[column].isInt)
      map.insert(map.cend(), columns[column].key, db->DBGetIntValue(handle, row, column));
    else
      map.insert(map.cend(), columns[column].key, QString::fromUtf8(db->DBGetStrValue(handle, row, column)));
  }
  return map;
}

bool isRecallRow(int msgtype) { return msgtype == HGlobal::Revoke || msgtype == HGlobal::VDRevoke; }

// The conversation a message belongs to: the group for group messages,
// else the other party.
QString conversationOf(const QVariantMap& row) {
  if (row.value("totype").toInt() != 0) return row.value("touser").toString();
  return ImUiInterface::getSessionAccount(row.value("fromuser").toString(), row.value("touser").toString());
}

// The stored row of message id with the columns conversationOf reads;
// empty when there is none.
QVariantMap storedConversationColumns(int id) {
  const QString sql = "SELECT fromuser,touser,totype FROM vd_message WHERE id=" + QString::number(id);
  const long handle = core()->DBSelectSql(sql.toUtf8().constData());
  QVariantMap row;
  if (handle != 0 && core()->DBGetRecordCount(handle) > 0) {
    row.insert("fromuser", QString::fromUtf8(core()->DBGetStrValue(handle, 0, 0)));
    row.insert("touser", QString::fromUtf8(core()->DBGetStrValue(handle, 0, 1)));
    row.insert("totype", core()->DBGetIntValue(handle, 0, 2));
  }
  core()->DBRelease(handle);
  return row;
}

// The once-per-answer part of a successful recall: the recalled row, when a
// model showed it, replaces its conversation's preview; the conversation's
// list row is marked recalled when its last message is the recalled one.
void finishRecallInList(int id) {
  ImSessionListManager* list = ImSessionListManager::instance();
  QVariantMap row = ImMsgRequestRegister::instance()->takeRecalledRow(id);
  if (!row.isEmpty()) list->updateData(row);
  // No model kept a recalled row, so the conversation is found from the stored message; when that
  // is missing too, there is no list row to look for.
  if (row.isEmpty()) row = storedConversationColumns(id);
  if (row.isEmpty()) return;
  ImMsgEntity* session = list->getSession(conversationOf(row));
  // The id check matters when an older message is recalled: the list row then describes a newer
  // message and must not be marked.
  if (session && session->id() == id) session->setRevokeflag(1);
}

// The most bytes a download of a message's file may take: the size its
// remark announces plus a small allowance (a sender that counted a little
// differently: a header, a re-encoding), never above kMaxMessageFileSize;
// without an announcement, or for a video's full file (the announced size is
// its frame's), kMaxMessageFileSize.
qint64 downloadBound(const QString& remark, bool isVideo) {
  constexpr qint64 kAnnouncedSizeAllowance = 64 * 1024;
  const qint64 announced =
      isVideo ? 0 : ImUiInterface::convJsonToVariantMap(remark).value(QStringLiteral("filesize")).toLongLong();
  // An announced size of 1000000 gives 1000000 + 65536 = 1065536, or the ceiling if that is lower.
  // A missing or non-numeric size converts to 0 and so gives the ceiling.
  return announced > 0 ? qMin(announced + kAnnouncedSizeAllowance, kMaxMessageFileSize) : kMaxMessageFileSize;
}

}  // namespace

// Also runs on the search thread, through SearchMsgWorker, so lookups in the contacts and other
// GUI-side work belong in finishMaps instead. The time rule below expects the newest row first.
// The handle stays open for the caller to release.
TMessageRows readMessageRows(TAPIInterface* db, long handle, int fromMsgid, bool isGroupNotifyAccount,
                             QDateTime* lastTime) {
  TMessageRows result;
  const int nCount = db->DBGetRecordCount(handle);
  int limit = nCount;
  // Cuts the read after the row with this msgid, that row included: a match at index 4 gives a
  // limit of 5. The scan starts at the end, so the last of several matches counts; without a match
  // the whole result is read.
  if (fromMsgid > 0) {
    for (int i = nCount - 1; i >= 0; --i) {
      if (db->DBGetIntValue(handle, i, 1) == fromMsgid) {
        limit = i + 1;
        break;
      }
    }
  }
  result.maps.reserve(limit);
  // The send time of the previous row as an instant (invalid like
  // QDateTime's: an invalid time is never more than two minutes away).
  TSendTimeReader times;
  bool lastValid = lastTime->isValid();
  qint64 lastMsecs = lastValid ? lastTime->toMSecsSinceEpoch() : 0;
  QString lastText;
  bool timeRead = false;
  for (int i = 0; i < limit; ++i) {
    // Counted before any row is skipped, because paging moves its offset by rows of the query, not
    // by rows shown: 20 rows with 3 recall notices give 17 maps and a count of 20.
    ++result.rowsRead;
    // This test must come before the msgtype read: in a notification row index 2 is fromuser. Such
    // rows take no part in the time rule either.
    if (isGroupNotifyAccount) {
      result.maps.append(readColumns(db, handle, i, kNotifyColumns));
      continue;
    }
    const int msgtype = db->DBGetIntValue(handle, i, 2);
    // Skipped before the times are touched, so the next row is compared with the last message
    // kept, not with a notice nobody sees.
    if (isRecallRow(msgtype)) continue;
    QVariantMap map = readColumns(db, handle, i, kRowColumns);
    map.insert(QStringLiteral("progress"), 0);
    const QString sendtime = map.value(QStringLiteral("sendtime")).toString();
    qint64 thisMsecs = 0;
    const bool thisValid = times.read(sendtime, &thisMsecs);
    // The query's last row shows its time. Another row does so when its own time is unreadable or
    // the message before it is over 120000 ms newer: after 10:05:00, a row of 10:02:59 shows its
    // time and one of 10:03:00 does not. Row 0 gets no key unless it is also the last.
    if (i + 1 == nCount)
      map.insert(QStringLiteral("showTime"), true);
    else if (i > 0)
      map.insert(QStringLiteral("showTime"), !thisValid || (lastValid && lastMsecs - thisMsecs > 120000));
    lastValid = thisValid;
    lastMsecs = thisMsecs;
    lastText = sendtime;
    timeRead = true;
    // Only charts and files take keys from their remark; a recalled row's
    // remark is its recall record.
    const QString remark = map.value(QStringLiteral("remark")).toString();
    if (remarkGivesKeys(msgtype) && map.value(QStringLiteral("revokeflag")).toInt() != 1 && !remark.isEmpty())
      readRemarkKeys(msgtype, ImUiInterface::convJsonToVariantMap(remark),
                     map.value(QStringLiteral("content")).toString(), &map);
    result.maps.append(map);
  }
  // Only the final message's text is parsed into a QDateTime, for the next page to continue from.
  // A read that kept no message leaves the caller's value as it was.
  if (timeRead) *lastTime = QDateTime::fromString(lastText, kRowTimeFormat);
  return result;
}

ImSessionBase::ImSessionBase(QObject* parent, QList<QObject*>* list) : ImBaseListModel(parent, list) {
  // Only connections are made in this constructor. sessionData() is overridden by the subclass,
  // whose part does not exist yet, so the record cannot be used here.
  if (ImNotifyManager* hub = ImUiInterface::instance()->notifyManager())
    connect(hub, &ImNotifyManager::notify, this, &ImSessionBase::onNotify);
  connect(UnaskedFetchGate::instance(), &UnaskedFetchGate::ended, this,
          [this](const QString&, const QString& path, int state) { applyUnaskedEnd(path, state); });
  connect(UnaskedFetchGate::instance(), &UnaskedFetchGate::roomMade, this, &ImSessionBase::askAgainForWaitingRows);
}

ImSessionBase::~ImSessionBase() = default;

QString ImSessionBase::currentSessionId() { return sessionData()->m_sCurrentSessionId; }

void ImSessionBase::setCurrentSessionId(const QString& id) {
  // An unchanged value emits nothing, which keeps bindings from being evaluated again; the other
  // two setters follow the same rule.
  if (sessionData()->m_sCurrentSessionId == id) return;
  sessionData()->m_sCurrentSessionId = id;
  emit currentSessionIdChanged();
}

int ImSessionBase::currentSessionType() { return sessionData()->m_nCurrentSessionType; }

void ImSessionBase::setCurrentSessionType(int type) {
  if (sessionData()->m_nCurrentSessionType == type) return;
  sessionData()->m_nCurrentSessionType = type;
  emit currentSessionTypeChanged();
}

bool ImSessionBase::noMoreMsg() { return sessionData()->m_bNoMoreMsg; }

void ImSessionBase::setNoMoreMsg(bool noMore) {
  VLOG << "key = " << noMore;
  if (sessionData()->m_bNoMoreMsg == noMore) return;
  sessionData()->m_bNoMoreMsg = noMore;
  emit noMoreMsgChanged();
}

QList<QVariantMap> ImSessionBase::parseSqlParamToMsgs(long sqlparam, int fromMsgid, bool isgroupnotifyaccount) {
  // The handle is not released here, unlike in readPage, which opens and releases its own. The
  // stored last message time is updated, so successive calls continue one run of the time rule.
  TMessageRows rows =
      readMessageRows(core(), sqlparam, fromMsgid, isgroupnotifyaccount, &sessionData()->m_oLastMessageTime);
  if (!isgroupnotifyaccount) finishMaps(&rows.maps);
  return rows.maps;
}

QList<QVariantMap> ImSessionBase::parseSqlParamToMsgs(long sqlparam, bool isgroupnotifyaccount) {
  return parseSqlParamToMsgs(sqlparam, -1, isgroupnotifyaccount);
}

// Changes the maps in place and has effects beyond them: file rows may get a path written to the
// database and may start a download.
void ImSessionBase::finishMaps(QList<QVariantMap>* maps) {
  ImContactsManager* contacts = ImContactsManager::instance();
  // A page has few senders: each is looked up once.
  QHash<QString, QVariantMap> senders;
  for (QVariantMap& map : *maps) {
    const QString from = map.value("fromuser").toString();
    auto sender = senders.find(from);
    if (sender == senders.end()) {
      const QString name = contacts->getName(from);
      sender = senders.insert(from, {{"name", name},
                                     {"fromName", name + ": "},
                                     {"icon", contacts->getLogo(from)},
                                     {"champflag", contacts->getChampflag(from)},
                                     {"crowntype", contacts->getCrownType(from)},
                                     {"authtype", contacts->getAuthType(from)}});
    }
    // Replaces keys of the same name already in the map. A caller that wants other values there,
    // as the conversation search does, has to enter them after this method.
    for (auto key = sender->begin(); key != sender->end(); ++key) map.insert(key.key(), key.value());
    const int msgtype = map.value("msgtype").toInt();
    if (map.value("revokeflag").toInt() == 1) {
      // A recalled row reads as its sentence, whatever its remark holds, and
      // fetches nothing.
      const QString revoker = ImUiInterface::convJsonToVariantMap(map.value("remark").toString()).value("Revoker").toString();
      map.insert("remark", getRevokeMsgRemarkString(revoker, from, map.value("sendflag").toInt()));
      continue;
    }
    if (msgtype == HGlobal::GroupNotify)
      map.insert("content", getGroupNotifyContent(map.value("content").toString()));
    else if (isFileMessage(msgtype))
      finishFileRow(&map);
  }
}

void ImSessionBase::chooseVideoPath(QVariantMap* map) {
  const QString oriPath = map->value("orilocalpath").toString();
  // A stored path is kept while its file exists. Otherwise a path is chosen again and written to
  // both the database and the map, so that the two agree; an empty choice changes neither.
  if (!oriPath.isEmpty() && checkFileExists(oriPath)) return;
  const QString url = map->value("fileurl").toString();
  const QString path = chooseLocalPath(core(), ImLoginManager::instance()->getLocalDataPath(HGlobal::Video),
                                       urlFileName(url), map->value("id").toInt(), url);
  if (!path.isEmpty() && path != oriPath) {
    updateORILocalPath(map->value("id").toInt(), path);
    map->insert("orilocalpath", path);
  }
}

// A video has two files: localpath is its picture, fetched from the address in content, and
// orilocalpath is the video itself, whose address is fileurl. Other file messages have just
// localpath, fetched from fileurl.
void ImSessionBase::finishFileRow(QVariantMap* map) {
  const int id = map->value("id").toInt();
  const int msgtype = map->value("msgtype").toInt();
  const bool video = msgtype == HGlobal::Video;
  const QString content = map->value("content").toString();
  ImLoginManager* login = ImLoginManager::instance();
  if (video) {
    chooseVideoPath(map);
  }
  // A path already stored is kept even if its file is gone, so a new download goes to the same
  // place.
  if (map->value("localpath").toString().isEmpty()) {
    const QString folder = login->getLocalDataPath(video ? HGlobal::Picture : msgtype);
    const QString name = video ? urlFileName(content) : map->value("fileName").toString();
    const QString path = chooseLocalPath(core(), folder, name, id, video ? content : map->value("fileurl").toString());
    if (!path.isEmpty()) {
      updateLocalPath(id, path);
      map->insert("localpath", path);
    }
  }
  const QString localPath = map->value("localpath").toString();
  const bool exists = checkFileExists(localPath);
  // A starting value only. fetchUnasked may replace it through showFileState, and the register's
  // check at the end has the last word, so these three steps must keep their order.
  map->insert("downloadState", exists ? HGlobal::Downloaded : HGlobal::DownloadNone);
  QString address;
  if (video) {
    const bool videoPresent = checkFileExists(map->value("orilocalpath").toString());
    map->insert("oriDownloadState", videoPresent ? HGlobal::Downloaded : HGlobal::DownloadNone);
    // 1000 stands for a complete file; a video's progress follows the video, not its picture.
    map->insert("progress", videoPresent ? 1000 : 0);
    address = content;
  } else {
    map->insert("progress", exists ? 1000 : 0);
    address = map->value("fileurl").toString();
  }
  // Plain files are fetched on request only; nothing is fetched without an
  // address or a place to put it.
  if (!exists && msgtype != HGlobal::File && !address.isEmpty() && !localPath.isEmpty())
    fetchUnasked(map, address, localPath);
  // A download under way, begun just now or while another page showed the
  // row, shows as one rather than as a file to fetch.
  const ImMsgRequestRegister* requests = ImMsgRequestRegister::instance();
  if (requests->isDownloading(id, false)) map->insert("downloadState", HGlobal::Downloading);
  if (video && requests->isDownloading(id, true)) map->insert("oriDownloadState", HGlobal::Downloading);
}

TMessageRows ImSessionBase::readPage(const QString& account, int type, int offset, int count) {
  VLOG << "account = " << account;
  const QString sql = getQuerySql(account, type, offset, count);
  VLOG << "sSql = " << sql;
  TMessageRows rows;
  // A model that does not page returns an empty statement, as ImSearchMsgManager does, and no
  // query is run.
  if (sql.isEmpty()) return rows;
  const long handle = core()->DBSelectSql(sql.toUtf8().constData());
  if (handle != 0) {
    const bool notifyAccount = isGroupNotifyAccount(account);
    rows = readMessageRows(core(), handle, -1, notifyAccount, &sessionData()->m_oLastMessageTime);
    // Notification maps hold six columns and no msgtype, which finishMaps needs to choose its
    // treatment, so they stay as read.
    if (!notifyAccount) finishMaps(&rows.maps);
  }
  core()->DBRelease(handle);
  return rows;
}

QList<QVariantMap> ImSessionBase::queryMessages(const QString& account, int type, int offset, int count) {
  return readPage(account, type, offset, count).maps;
}

QList<QObject*> ImSessionBase::newRows(const QList<QVariantMap>& array) {
  ImSessionBasePrivate* d = sessionData();
  QList<QObject*> collected;
  for (const QVariantMap& map : array) {
    const int id = map.value("id").toInt();
    // Skips ids already shown and ids repeated within the array. A map without an id counts as id
    // 0, so one such row at most is created.
    if (d->listMap.contains(id)) continue;
    auto* entity = new ImMsgEntity(map);
    // The entity can be found by id from here on, before it is in the list; the caller therefore
    // has to append what this method returns.
    d->listMap.insert(id, entity);
    collected.append(entity);
  }
  return collected;
}

int ImSessionBase::appendRows(const QList<QVariantMap>& array, int rowsRead, bool noRowSignals) {
  VLOG << "array.size() = " << array.size();
  ImSessionBasePrivate* d = sessionData();
  const QList<QObject*> collected = newRows(array);
  // With nothing new, neither counter moves; loadMessage relies on this and then advances the
  // offset itself.
  if (collected.isEmpty()) return 0;
  appendList(collected, noRowSignals);
  ++d->m_nPageCount;
  d->m_nLoadedCount += rowsRead;
  // The list was told to add its rows without signals, so the new count is announced here once.
  if (noRowSignals) emit itemCountChanged();
  return collected.size();
}

int ImSessionBase::parseData(const QList<QVariantMap>& array, bool noRowSignals) {
  // Reports the size of the array, not the number of rows added. With 5 maps of which 2 are
  // already shown, 3 rows are added, the loaded count grows by 5 and 5 is returned; if all 5 are
  // shown, the result is 0.
  return appendRows(array, array.size(), noRowSignals) > 0 ? array.size() : 0;
}

int ImSessionBase::loadMessage(const QString& account, int type, int offset, bool noRowSignals, int count) {
  // The loaded count grows by rowsRead exactly once per page: inside appendRows when it added a
  // row, otherwise below.
  const TMessageRows rows = readPage(account, type, offset, count);
  // Rows skipped (recall notices, rows already shown) still move the
  // offset, so a page of them does not end the history early.
  if (appendRows(rows.maps, rows.rowsRead, noRowSignals) == 0) sessionData()->m_nLoadedCount += rows.rowsRead;
  return rows.rowsRead;
}

// The loaded count serves as the paging offset, and a row added at the new end shifts the older
// ones. With 20 loaded and one inserted, the next page has to start at 21, or it would read a
// shown row again.
void ImSessionBase::noteRowInserted() { ++sessionData()->m_nLoadedCount; }

void ImSessionBase::noteRowRemoved() {
  // Stops at 0, so the count cannot become a negative offset.
  if (sessionData()->m_nLoadedCount > 0) --sessionData()->m_nLoadedCount;
}

void ImSessionBase::fetchUnasked(QVariantMap* row, const QString& url, const QString& filePath) {
  const int id = row->value(QStringLiteral("id")).toInt();
  // The flag is false even for a video's row, because what is fetched unasked is its picture, and
  // the remark announces the picture's size.
  const qint64 bound = downloadBound(row->value(QStringLiteral("remark")).toString(), false);
  const UnaskedFetchGate::TAnswer answer = UnaskedFetchGate::instance()->ask(url, bound, filePath);
  switch (answer.verdict) {
    case UnaskedFetchGate::Fetch:
      if (ImMsgRequestRegister::instance()->isDownloading(id, false)) {
        // The person asked for its file already: that download brings it.
        UnaskedFetchGate::instance()->end(url, HGlobal::DownloadNone, 0);
        showFileState(row, HGlobal::Downloading, QString());
      } else {
        // The register gets the address along with this download, which marks it as unasked; the
        // core is given the same distinction.
        startDownload(id, url, filePath, false, bound, true);
      }
      break;
    case UnaskedFetchGate::Copied:
      showFileState(row, HGlobal::Downloaded, answer.path);
      break;
    case UnaskedFetchGate::InFlight:
      // Another request is already bringing this file. The row takes over that download's path,
      // because applyUnaskedEnd finds the rows to finish by path.
      if (!answer.path.isEmpty()) showFileState(row, HGlobal::Downloading, answer.path);
      break;
    case UnaskedFetchGate::Failed:
      showFileState(row, answer.failedState, QString());
      break;
    case UnaskedFetchGate::OverBudget:
      showFileState(row, HGlobal::DownloadWaitsForClick, QString());
      break;
    case UnaskedFetchGate::Later:
      // Nothing is being fetched yet, but the row shows as downloading: askAgainForWaitingRows
      // retries only rows still in that state.
      sessionData()->m_oWaitingForRoom.insert(id, url);
      showFileState(row, HGlobal::Downloading, QString());
      break;
    case UnaskedFetchGate::Elsewhere:
      // The row keeps the state it had before the question.
      break;
  }
}

void ImSessionBase::showFileState(QVariantMap* row, int state, const QString& path) {
  const int id = row->value(QStringLiteral("id")).toInt();
  // While a page is being read the row usually has no entity yet and the map carries the state
  // into it. On a later retry the map is a copy and the entity is what the view shows, so both are
  // written.
  ImMsgEntity* shown = sessionData()->listMap.value(id);
  // An empty path means that the row keeps the one it has.
  if (!path.isEmpty() && path != row->value(QStringLiteral("localpath")).toString()) {
    updateLocalPath(id, path);
    row->insert(QStringLiteral("localpath"), path);
    if (shown) shown->setLocalpath(path);
  }
  const int progress = state == HGlobal::Downloaded ? 1000 : 0;
  row->insert(QStringLiteral("downloadState"), state);
  row->insert(QStringLiteral("progress"), progress);
  if (shown) {
    shown->setDownloadState(state);
    shown->setProgress(progress);
  }
}

void ImSessionBase::applyUnaskedEnd(const QString& path, int state) {
  for (ImMsgEntity* row : std::as_const(sessionData()->listMap)) {
    // Several rows may wait for one file, so the match is by path, not by id. Rows that are not
    // downloading keep their state, even with the same path.
    if (row->localpath() != path || row->downloadState() != HGlobal::Downloading) continue;
    row->setDownloadState(state);
    if (state == HGlobal::Downloaded) row->setProgress(1000);
  }
}

void ImSessionBase::askAgainForWaitingRows() {
  // Newest first, as the page shows them first.
  const QMap<int, QString> waiting = std::exchange(sessionData()->m_oWaitingForRoom, {});
  // The waiting map was emptied before this loop because fetchUnasked may enter a row again when
  // there is still no room; the loop walks its own copy. Keys ascend, so ids 3, 7 and 9 are asked
  // in the order 9, 7, 3.
  for (auto it = waiting.end(); it != waiting.begin();) {
    --it;
    // Rows that were wiped, have finished or are being downloaded on request meanwhile are dropped
    // here, which is why wipeData can leave the waiting map alone.
    ImMsgEntity* shown = sessionData()->listMap.value(it.key());
    if (!shown || shown->downloadState() != HGlobal::Downloading ||
        ImMsgRequestRegister::instance()->isDownloading(it.key(), false))
      continue;
    QVariantMap row = shown->getData();
    fetchUnasked(&row, it.value(), shown->localpath());
  }
}

void ImSessionBase::downloadFile(int id, QString url, QString filePath, bool isVideo) {
  // Without a shown row there is no remark and so no announced size; the bound is then the general
  // ceiling.
  const ImMsgEntity* row = sessionData()->listMap.value(id);
  startDownload(id, url, filePath, isVideo, downloadBound(row ? row->remark() : QString(), isVideo), false);
}

void ImSessionBase::startDownload(int id, const QString& url, const QString& filePath, bool isVideo, qint64 bound,
                                  bool unasked) {
  VLOG << "id = " << id << " url = " << maskSecrets(url) << " filePath = " << filePath << " bound = " << bound;
  ImSessionBasePrivate* d = sessionData();
  d->m_oIsVideoDownloadMap.insert(id, isVideo);
  const QByteArray urlBytes = url.toUtf8();
  const QByteArray pathBytes = ImUiInterface::removeFilePrefix(filePath).toUtf8();
  // The callback holds the byte arrays by value, so their data stays valid whenever the register
  // runs it. The address is handed over only for an unasked download; an empty one marks a request
  // by the person.
  ImMsgRequestRegister::instance()->startDownload(id, isVideo, filePath, unasked ? url : QString(),
                                                  [id, urlBytes, pathBytes, bound, unasked] {
                                                    core()->DownloadFile(id, urlBytes.constData(),
                                                                         pathBytes.constData(), 1, bound, !unasked);
                                                  });
  if (ImMsgEntity* row = d->listMap.value(id)) {
    if (isVideo)
      row->setOriDownloadState(HGlobal::Downloading);
    else
      row->setDownloadState(HGlobal::Downloading);
  }
}

QString ImSessionBase::getGroupNotifyContent(QString content) {
  const QJsonObject obj = parseGroupNotify(content);
  // Leaves the notice's field behind in the record, so after a page it holds that of the last
  // notice processed. Going through a variant also accepts a number, for which QJsonValue's own
  // toString() gives an empty text.
  sessionData()->m_sNotify = obj.value("notify").toVariant().toString();
  return groupNotifySentence(obj, programSentenceWords(getMyAccount()));
}

QString ImSessionBase::getRevokeMsgRemarkString(QString revokerAccount, QString msgFromAccount, int sendFlag) {
  TSentenceWords words = programSentenceWords(getMyAccount());
  // Replaces the account from getMyAccount() with the one applyRecallReply passes as revoker, so
  // for one's own recall both values come from the same source.
  words.me = HConfig::instance()->currentAccount();
  return revokeSentence(revokerAccount, msgFromAccount, sendFlag, words);
}

bool ImSessionBase::checkFileExists(QString path) { return ImUiInterface::checkFileExists(path); }

void ImSessionBase::setSelected(int id, bool selected) {
  if (ImMsgEntity* row = sessionData()->listMap.value(id)) row->setSelected(selected);
}

int ImSessionBase::select(int fromIndex, int toIndex) {
  if (sessionData()->listMap.isEmpty()) return 0;
  int count = 0;
  // The ends may come in either order: 7 and 3 cover rows 3 to 7, both included. Indexes without a
  // message row are passed over.
  for (int i = qMin(fromIndex, toIndex); i <= qMax(fromIndex, toIndex); ++i) {
    auto* row = qobject_cast<ImMsgEntity*>(get(i));
    if (!row) continue;
    switch (row->msgtype()) {
      case HGlobal::Notify:
      case HGlobal::GroupNotify:
      case HGlobal::Red:
      case HGlobal::Transfer:
      case HGlobal::HExchange:
        // Continues the for loop, not just the switch: messages of these types are neither
        // selected nor counted.
        continue;
      default:
        break;
    }
    if (row->revokeflag() == 1) continue;
    row->setSelected(true);
    // Counts a row that was already selected as well, so the result is the number of selectable
    // rows in the range.
    ++count;
  }
  return count;
}

void ImSessionBase::recallMsg(int id) {
  VLOG << "id = " << id;
  // Only sends the request; the row changes when the reply reaches applyRecallReply.
  core()->RevokeMsg(id);
}

void ImSessionBase::recallSelectedMsg() {
  // A copy of the map, so the loop keeps its footing if listMap changes while requests are sent
  // and selections cleared.
  const QMap<int, ImMsgEntity*> rows = sessionData()->listMap;
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (!it.value()->selected()) continue;
    VLOG << "id = " << it.key();
    core()->RevokeMsg(it.key());
    it.value()->setSelected(false);
  }
}

bool ImSessionBase::checkVideoDownloadMap(int id) {
  QMap<int, bool>& flags = sessionData()->m_oIsVideoDownloadMap;
  // Asking about an unknown id also records it as not a video download.
  if (!flags.contains(id)) flags.insert(id, false);
  return flags.value(id);
}

void ImSessionBase::removeFromVideoDownloadMap(int id) { sessionData()->m_oIsVideoDownloadMap.remove(id); }

void ImSessionBase::resetStatus() {
  // The counters are reset first: wipeData returns early for an empty list, and otherwise emits
  // itemCountChanged, whose listeners should already find them at zero.
  sessionData()->m_nPageCount = 0;
  sessionData()->m_nLoadedCount = 0;
  wipeData();
}

void ImSessionBase::wipeData() {
  VLOG << metaObject()->className() << "    start";
  ImSessionBasePrivate* d = sessionData();
  if (d->listMap.isEmpty()) return;
  // The index is emptied before the rows go, so no lookup by id can reach an entity that clearData
  // is dropping.
  d->listMap.clear();
  clearData();
  emit itemCountChanged();
  VLOG << "    end";
}

bool ImSessionBase::updatePath(const char* column, int id, const QString& path) {
  VLOG << "id = " << id << " path = " << path;
  // The column name enters the statement as it is and must be a fixed name, as in the two callers
  // below; the path is data and goes through sqlLiteral.
  return ImUiInterface::instance()->execSql(QString("UPDATE vd_message SET ") + column + "=" + sqlLiteral(path) +
                                            " WHERE id=" + QString::number(id));
}

bool ImSessionBase::updateLocalPath(int id, const QString& path) { return updatePath("localpath", id, path); }

bool ImSessionBase::updateORILocalPath(int id, const QString& path) { return updatePath("orilocalpath", id, path); }

bool ImSessionBase::isGroupNotifyAccount(const QString& account) {
  return account == HGlobal::instance()->accountGroupNotify();
}

int ImSessionBase::loadedCount() { return sessionData()->m_nLoadedCount; }

// Each model is connected to the same hub and gets the same message, so row is null in a model
// that does not show it. Work that must happen once per message, or after all models have seen it,
// goes through afterBroadcast.
void ImSessionBase::onNotify(const UIMessage* pMsg) {
  const int id = pMsg->m_nDialogID;
  VLOG << "m_Method = " << pMsg->m_Method << " m_nStatus = " << pMsg->m_nStatus << " m_nDialogID = " << id;
  ImMsgRequestRegister* requests = ImMsgRequestRegister::instance();
  ImMsgEntity* row = sessionData()->listMap.value(id);
  switch (pMsg->m_Method) {
    case 100002:  // upload progress: only a row still being sent
      if (row && row->sendstate() == 2) row->setProgress(pMsg->m_nStatus);
      break;
    case 100003: {  // download progress
      // The kind is checked as well as the row, since the dialog id of another sort of request may
      // equal a shown message's id.
      const ImMsgRequestRegister::Kind kind = requests->kindOf(id);
      if (row && (kind == ImMsgRequestRegister::MainDownload || kind == ImMsgRequestRegister::VideoDownload))
        row->setProgress(pMsg->m_nStatus);
      break;
    }
    case 200104: {  // download finished
      const ImMsgRequestRegister::Kind kind = requests->kindOf(id);
      if (kind != ImMsgRequestRegister::MainDownload && kind != ImMsgRequestRegister::VideoDownload) break;
      const int state = ImMsgRequestRegister::downloadStateAfter(pMsg->m_nStatus);
      if (row) {
        if (kind == ImMsgRequestRegister::VideoDownload)
          row->setOriDownloadState(state);
        else
          row->setDownloadState(state);
      }
      break;
    }
    case 200101:
    case 200102: {  // translation reply, under the dialog id its request was given
      // The reply's id names the request, not the message, so the row looked up above is not the
      // one to change; 0 means that no such request is known.
      const int msgId = requests->translationMessage(id);
      if (msgId == 0) break;
      const QVariantMap result = ImUiInterface::convJsonToVariantMap(pMsg->m_Arg1).value("result").toMap();
      const QString text = result.value("text").toString();
      VLOG << "sTranslate = " << text;
      ImMsgEntity* target = sessionData()->listMap.value(msgId);
      if (target && pMsg->m_nStatus == 0 && !text.isEmpty()) target->setTranslation(text);
      // Put off until the broadcast is over, because other models still need the request's entry
      // to find their own row.
      requests->afterBroadcast(pMsg, "translation", [id] { ImMsgRequestRegister::instance()->finishTranslation(id); });
      break;
    }
    case 200204:
      applyRecallReply(pMsg);
      break;
    default:
      break;
  }
}

bool ImSessionBase::isEndedSessionAnswer(const UIMessage* pMsg) { return pMsg->m_nStatus == kStatusSessionEnded; }

void ImSessionBase::applyRecallReply(const UIMessage* pMsg) {
  // The request was not run, so the row stays as it is and no result is announced.
  if (isEndedSessionAnswer(pMsg)) return;
  const int id = pMsg->m_nDialogID;
  if (pMsg->m_nStatus == kRevokeStatusOk) {
    if (ImMsgEntity* row = sessionData()->listMap.value(id)) {
      row->setRevokeflag(1);
      // The flag and the sentence are set before getData() is taken, so the kept row already reads
      // as recalled when finishRecallInList passes it to the conversation list.
      row->setRemark(getRevokeMsgRemarkString(HConfig::instance()->currentAccount(), row->fromuser(), row->sendflag()));
      ImMsgRequestRegister::instance()->keepRecalledRow(id, row->getData());
    }
    // Reached even when this model has no such row, since the conversation list must still learn
    // of the recall. Waiting for the end of the broadcast lets whichever model shows the message
    // keep its row first.
    ImMsgRequestRegister::instance()->afterBroadcast(pMsg, "recall", [id] { finishRecallInList(id); });
  }
  // Failures are announced too, with the core's status.
  emit recallMsgNotify(pMsg->m_nStatus);
}
