// The open conversation as the pages bind to it: a real list model over
// message rows, recording every call (the conversation list's fake is in
// list_fakes.h).
#pragma once

#include <QStringList>

#include "fakes/recording_fake.h"

// The rows a conversation opens with and those each loadMoreMsg() adds are
// the canned results "openRows" and "pageRows" (setResult).
class FakeSessionManager : public RecordingListModel {
  Q_OBJECT
  Q_PROPERTY(QString currentSessionId MEMBER currentSessionId_ NOTIFY currentSessionIdChanged)
  Q_PROPERTY(int currentSessionType MEMBER currentSessionType_ NOTIFY currentSessionTypeChanged)
  Q_PROPERTY(bool noMoreMsg MEMBER noMoreMsg_ NOTIFY noMoreMsgChanged)
  Q_PROPERTY(int unReadMsgCount MEMBER unReadMsgCount_ NOTIFY unReadMsgCountChanged)

 public:
  explicit FakeSessionManager(QObject* parent = nullptr) : RecordingListModel(parent) {}

  // A QML call may leave out the last three arguments, but the record still holds five: false and
  // two empty strings fill the gap.
  Q_INVOKABLE void entrySession(QString sessionId, int type, bool isFromContact = false, QString name = QString(),
                                QString icon = QString());
  // The flag is only recorded; the number of rows added depends on "pageRows" alone, and without
  // that result no row is added.
  Q_INVOKABLE void loadMoreMsg(bool isFirstEnter = false);
  Q_INVOKABLE void sendTextMsg(QString toUser, QString content, int totype = 0, bool atAll = false,
                               QStringList atList = QStringList());
  Q_INVOKABLE void sendPicMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendGifMsg(QString toUser, QString content, int totype = 0);
  Q_INVOKABLE void sendFileMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendSyncTextMsg(QStringList toList, QString content, int totype = 0);
  Q_INVOKABLE int select(int fromIndex, int toIndex);
  Q_INVOKABLE void reselect() { record("reselect"); }
  // Only the call is recorded here; the row's own selection mark is not touched, so a test has to
  // look at the record.
  Q_INVOKABLE void setSelected(int id, bool selected) { record("setSelected", {id, selected}); }
  Q_INVOKABLE void removeSelectedMsg() { record("removeSelectedMsg"); }
  Q_INVOKABLE void recallSelectedMsg() { record("recallSelectedMsg"); }
  Q_INVOKABLE void setAllMessageRead(QString account, int type) { record("setAllMessageRead", {account, type}); }
  Q_INVOKABLE void updateUnReadMsgCount() { record("updateUnReadMsgCount"); }
  Q_INVOKABLE void clearAtFlag(QString sessionId) { record("clearAtFlag", {sessionId}); }
  Q_INVOKABLE void resetStatus() { record("resetStatus"); }
  // Without a canned result this gives -1. Converting the invalid value directly would give 0,
  // which is the index of the newest row.
  Q_INVOKABLE int getToLastAtMessage() {
    const QVariant index = call("getToLastAtMessage");
    return index.isValid() ? index.toInt() : -1;
  }
  // Read after every positioning: the canned "lastAtMe", not recorded.
  Q_INVOKABLE QVariantMap lastAtMe() { return result("lastAtMe").toMap(); }
  // The text is what call() returns, so it is empty when that value is invalid.
  Q_INVOKABLE QString getOpenReportUrl(const QString& toId, const QString& toName, int type, const QString& ticket) {
    return call("getOpenReportUrl", {toId, toName, type, ticket}).toString();
  }
  Q_INVOKABLE void clearMsg(const QString& sessionId) { call("clearMsg", {sessionId}); }
  Q_INVOKABLE void recallMsg(int id) { call("recallMsg", {id}); }
  // Taking a QVariant lets the page pass one id or a list, and it goes into the record in the form
  // received. No row is removed here.
  Q_INVOKABLE void removeMsg(const QVariant& id) { call("removeMsg", {id}); }
  Q_INVOKABLE void repeatSendMsg(int id) { call("repeatSendMsg", {id}); }
  Q_INVOKABLE void downloadFile(int id, const QString& url, const QString& path, bool original = false) {
    call("downloadFile", {id, url, path, original});
  }
  Q_INVOKABLE void translate(int id, const QString& from, const QString& to, const QString& text) {
    call("translate", {id, from, to, text});
  }
  Q_INVOKABLE void transmitMsg(const QStringList& toList, int id, int totype = 0) {
    call("transmitMsg", {toList, id, totype});
  }
  Q_INVOKABLE void forwardOneByOne(const QStringList& toList, int totype = 0, bool finished = false) {
    call("forwardOneByOne", {toList, totype, finished});
  }
  Q_INVOKABLE void updateGroupNotifyContentById(int id, int msgid) { call("updateGroupNotifyContentById", {id, msgid}); }
  // Ignores the result of call() and builds the text from the arguments, so a test can tell which
  // group and ticket were used: "g1" and "t1" end it with group=g1&ticket=t1. Neither value is
  // percent-encoded.
  Q_INVOKABLE QString getShowGroupInfoListUrl(const QString& groupId, const QString& ticket) {
    call("getShowGroupInfoListUrl", {groupId, ticket});
    return "https://127.0.0.1/list?group=" + groupId + "&ticket=" + ticket;
  }

 signals:
  // A write through the property emits this by itself, but entrySession() assigns the member
  // directly and so must emit it by hand. It does so even when the same conversation is opened
  // again.
  void currentSessionIdChanged();
  void currentSessionTypeChanged();
  void noMoreMsgChanged();
  void unReadMsgCountChanged();
  void listViewToEnd();
  void needReloadMsg(QString account);
  void downloadHistoryFinished(bool success);
  void sendFailed(int reason);
  void destroyGroupNotify(QString groupid);
  void atMsgNotify(QString account, QString name, QString logo, int atFlag);

 private:
  // Drops what call() returns, so a method that answers with a canned value has to use call() or
  // result() instead.
  void record(const QString& name, const QVariantList& arguments = {}) { call(name, arguments); }
  // Each row made uses up one id, whether it comes from opening, paging or sending.
  QObject* row(const QString& content, int sendflag);

  QString currentSessionId_;
  int currentSessionType_ = 0;
  // No method here changes it, not even a page of 0 rows; a test sets it through the property,
  // which also notifies the bindings.
  bool noMoreMsg_ = false;
  int unReadMsgCount_ = 0;
  // Not reset by entrySession(), so ids stay unique across the conversations opened on one fake.
  int nextId_ = 1;
  // Counts the rows made by opening and paging since the last entrySession(); sent texts are not
  // counted, so they do not shift the numbering.
  int oldest_ = 0;
};

