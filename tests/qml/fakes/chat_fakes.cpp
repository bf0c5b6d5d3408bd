/*
 * Stands in for an open conversation: calls are recorded, and a few also change the rows.
 * entrySession() replaces the rows, loadMoreMsg() appends older ones at the end and sendTextMsg()
 * prepends one. The counter oldest_ runs on from opening into paging, so the older rows continue
 * the numbering.
 */
#include "fakes/chat_fakes.h"

#include "conversations/im_msg_entity.h"

QObject* FakeSessionManager::row(const QString& content, int sendflag) {
  const int id = nextId_++;
  return new ImMsgEntity({{"id", id}, {"msgtype", 1}, {"content", content}, {"sendflag", sendflag},
                          {"sendstate", 1}, {"totype", 0}});
}

void FakeSessionManager::entrySession(QString sessionId, int type, bool isFromContact, QString name, QString icon) {
  record("entrySession", {sessionId, type, isFromContact, name, icon});
  clearData();
  currentSessionId_ = sessionId;
  currentSessionType_ = type;
  emit currentSessionIdChanged();
  emit currentSessionTypeChanged();
  // Newest first, as the real model keeps them; the older rows are the
  // ones that paging adds at the end.
  QList<QObject*> opened;
  const int openRows = result("openRows").toInt();
  // With openRows 3 the texts end in 2, 1, 0 from the top and the send flags are 0, 1, 0. The loop
  // leaves oldest_ at 3 for loadMoreMsg().
  for (oldest_ = 0; oldest_ < openRows; ++oldest_)
    opened << row(QString("%1 message %2").arg(sessionId).arg(openRows - 1 - oldest_), oldest_ % 2);
  beginResetModel();
  appendList(opened, true);
  endResetModel();
  emit itemCountChanged();
}

void FakeSessionManager::loadMoreMsg(bool isFirstEnter) {
  record("loadMoreMsg", {isFirstEnter});
  QList<QObject*> older;
  const int pageRows = result("pageRows").toInt();
  // After 3 opening rows, a page of 2 adds "older message 3" and "older message 4".
  for (int i = 0; i < pageRows; ++i, ++oldest_)
    older << row(QString("older message %1").arg(oldest_), oldest_ % 2);
  appendList(older, false);
}

void FakeSessionManager::sendTextMsg(QString toUser, QString content, int totype, bool atAll, QStringList atList) {
  record("sendTextMsg", {toUser, content, totype, atAll, atList});
  // The row appears whatever toUser is, even if another conversation is open.
  prepend(row(content, 1));
}

void FakeSessionManager::sendPicMsg(QString toUser, QString filePath, int totype) {
  record("sendPicMsg", {toUser, filePath, totype});
}

void FakeSessionManager::sendGifMsg(QString toUser, QString content, int totype) {
  record("sendGifMsg", {toUser, content, totype});
}

void FakeSessionManager::sendFileMsg(QString toUser, QString filePath, int totype) {
  record("sendFileMsg", {toUser, filePath, totype});
}

void FakeSessionManager::sendSyncTextMsg(QStringList toList, QString content, int totype) {
  record("sendSyncTextMsg", {toList, content, totype});
}

int FakeSessionManager::select(int fromIndex, int toIndex) {
  record("select", {fromIndex, toIndex});
  // Both ends count and direction does not matter: 2 to 5 and 5 to 2 both give 4.
  return qAbs(toIndex - fromIndex) + 1;
}
