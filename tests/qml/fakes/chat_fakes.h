// Fakes of the two conversation models the chat page binds to: the open
// conversation as a real list model over message rows made from fixture
// maps, and the conversation list. Both record the calls the page makes.
#pragma once

#include <QStringList>
#include <QVariantMap>

#include "core/im_base_list_model.h"

class FakeSessionManager : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QString currentSessionId MEMBER currentSessionId_ NOTIFY currentSessionIdChanged)
  Q_PROPERTY(int currentSessionType MEMBER currentSessionType_ NOTIFY currentSessionTypeChanged)
  Q_PROPERTY(bool noMoreMsg MEMBER noMoreMsg_ NOTIFY noMoreMsgChanged)
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
  // Rows a conversation opens with, and rows each loadMoreMsg() adds.
  Q_PROPERTY(int openRows MEMBER openRows_)
  Q_PROPERTY(int pageRows MEMBER pageRows_)

 public:
  explicit FakeSessionManager(QObject* parent = nullptr);
  ~FakeSessionManager() override;

  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clearCalls();
  // Empties the model and forgets the conversation.
  Q_INVOKABLE void clearAll();
  // Prepends one received text as the newest row.
  Q_INVOKABLE void receive(const QString& content);

  Q_INVOKABLE void entrySession(QString sessionId, int type, bool isFromContact = false, QString name = QString(),
                                QString icon = QString());
  Q_INVOKABLE void loadMoreMsg(bool isFirstEnter = false);
  Q_INVOKABLE void sendTextMsg(QString toUser, QString content, int totype = 0, bool atAll = false,
                               QStringList atList = QStringList());
  Q_INVOKABLE void sendPicMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendGifMsg(QString toUser, QString content, int totype = 0);
  Q_INVOKABLE void sendFileMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendSyncTextMsg(QStringList toList, QString content, int totype = 0);
  Q_INVOKABLE int select(int fromIndex, int toIndex);
  Q_INVOKABLE void reselect() { record("reselect"); }
  Q_INVOKABLE void removeSelectedMsg() { record("removeSelectedMsg"); }
  Q_INVOKABLE void recallSelectedMsg() { record("recallSelectedMsg"); }
  Q_INVOKABLE void setAllMessageRead(QString account, int type) { record("setAllMessageRead", {account, type}); }
  Q_INVOKABLE void updateUnReadMsgCount() { record("updateUnReadMsgCount"); }
  Q_INVOKABLE void clearAtFlag(QString sessionId) { record("clearAtFlag", {sessionId}); }
  Q_INVOKABLE void resetStatus() { record("resetStatus"); }
  Q_INVOKABLE int getToLastAtMessage() { return -1; }

 signals:
  void currentSessionIdChanged();
  void currentSessionTypeChanged();
  void noMoreMsgChanged();
  void callsChanged();
  void listViewToEnd();
  void needReloadMsg(QString account);
  void downloadHistoryFinished(bool success);
  void sendFailed(int reason);

 private:
  void record(const QString& name, const QVariantList& arguments = {});
  QObject* row(const QString& content, int sendflag);

  QList<QObject*> rows_;
  QStringList calls_;
  QString currentSessionId_;
  int currentSessionType_ = 0;
  bool noMoreMsg_ = false;
  int openRows_ = 0;
  int pageRows_ = 0;
  int nextId_ = 1;
  int oldest_ = 0;
};

class FakeSessionListManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit FakeSessionListManager(QObject* parent = nullptr) : QObject(parent) {}

  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clearCalls();
  Q_INVOKABLE void setUnread(const QString& account, int count) { unread_[account] = count; }

  Q_INVOKABLE int unReadMsgCount(QString account) { return unread_.value(account).toInt(); }
  Q_INVOKABLE void resetUnReadMsgCount(QString account);
  Q_INVOKABLE void removeSession(QString account);

 signals:
  void callsChanged();
  void currentSessionUnReadMsgReceived(int unReadMsgCount);

 private:
  QStringList calls_;
  QVariantMap unread_;
};
