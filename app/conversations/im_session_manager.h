// The model of the one conversation open in the chat page ("sessionManager"):
// its rows are the conversation's messages, newest first. It opens a
// conversation, pages through its history from the account database and the
// server, decides for each received message whether it joins the open
// conversation, only bumps an unread count or raises an @ notice, keeps the
// total unread count of all conversations, and hands new messages to the
// conversation list and the history browser. GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImMsgEntity;
class ImMsgThread;
class ImSessionManager;

struct ImSessionManagerPrivate : ImSessionBasePrivate {
  ImSessionManagerPrivate();
  ~ImSessionManagerPrivate();

  QString m_sMyAccount;
  // The total unread count shown on the chat tab.
  int m_nUnReadMsgCount = 0;
  // True while the rows are refilled to reach a mention.
  bool m_bIsLoadingAtMsg = false;
  // The last message mentioning the user, by conversation: a conversation
  // without one has no entry.
  QMap<QString, QVariantMap> m_oAtMsgs;
  std::unique_ptr<ImMsgThread> m_pMsgThread;

  // ---- sending ----
  // The model this record belongs to (its sendFailed signal).
  ImSessionManager* q = nullptr;
  // Builds one outgoing message, stores and queues it through the core and
  // returns the row's map; the empty map after sendFailed (file too small or
  // too large). Type 8 is sent as given, the file types are size-tested.
  QVariantMap buildMsg(const QString& toUser, const QString& content, int type, int totype, bool atAll,
                       const QStringList& atList);
};

class ImSessionManager : public ImSessionBase {
  Q_OBJECT
  Q_PROPERTY(QString myAccount READ myAccount WRITE setMyAccount NOTIFY myAccountChanged)
  Q_PROPERTY(int unReadMsgCount READ unReadMsgCount WRITE setUnReadMsgCount NOTIFY unReadMsgCountChanged)
  Q_PROPERTY(int champflag READ champflag NOTIFY champflagChanged)

 public:
  static ImSessionManager* instance();
  ~ImSessionManager() override;

  // The page SQL of a conversation: newest first, ties of send time by id,
  // the account bound as a literal.
  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  QString getMyAccount() override;
  ImSessionBasePrivate* sessionData() override;

  QString myAccount();
  void setMyAccount(const QString& account);
  int unReadMsgCount();
  void setUnReadMsgCount(const int& count);
  int champflag();

  // Opens a conversation: the first page in one model reset, the unread
  // count taken off the total, then older history asked for.
  Q_INVOKABLE void entrySession(QString sessionId, int type, bool isFromContact = false, QString name = QString(),
                                QString icon = QString());
  // Asks the server for older history; offline, loads the next local page.
  Q_INVOKABLE void loadMoreMsg(bool isFirstEnter = false);
  // Adds one message as the newest row when it belongs to the open
  // conversation and is not shown yet.
  void addDataToView(QVariantMap map);
  Q_INVOKABLE void updateDataToView(QVariantMap map);
  ImMsgEntity* getMsgEntity(int id);
  // Row of the last message mentioning the user in the open conversation,
  // refilling the rows down to it when needed; -1 without one.
  Q_INVOKABLE int getToLastAtMessage();
  // The open conversation's last message mentioning the user by name (not
  // all members): {"id", "index" (its row, -1 while not loaded)}; empty
  // without one. Loads nothing.
  Q_INVOKABLE QVariantMap lastAtMe();
  int getMsgIndexByid(int id);
  Q_INVOKABLE void updateGroupNotifyContentById(int id, int msgid);
  Q_INVOKABLE void updateUnReadMsgCount();
  Q_INVOKABLE QStringList livingAccounts();
  Q_INVOKABLE void reselect();
  // Reports the read position of a conversation to the core.
  Q_INVOKABLE void setAllMessageRead(QString account, int type);
  // Marks every stored conversation read.
  Q_INVOKABLE void setAllMessageRead();
  // The conversation's messages sent at or after sendtime, newest first,
  // ending with the one whose msgid is given when it is found.
  QList<QVariantMap> queryMessage(const QString& account, int type, int msgid, const QString& sendtime);
  // Drops the rows (also at logout); noted.
  void wipeData();

  // ---- Message edits, links and translation ----
  // Deletes one message when the open conversation or the history browser
  // shows it: in the store and on the server, a received file's download
  // too, the row here (the conversation list taking the next row's preview
  // when it was the newest), then the history browser's row. A row of the
  // open group-notification conversation is a notice, deleted in its own
  // table only.
  Q_INVOKABLE void removeMsg(int id);
  // removeMsg for every selected row of the open conversation.
  Q_INVOKABLE void removeSelectedMsg();
  // Clears a conversation's history: its rows here when it is open, its
  // counts, @ mark and list preview, and its stored messages (for the
  // group-notification account, its notices and conversation row).
  Q_INVOKABLE void clearMsg(QString sessionId);
  // The conversation's stored messages lose their @ flag.
  Q_INVOKABLE void clearAtFlag(QString sessionId);
  // The stored remark of a message; "" when there is none.
  Q_INVOKABLE QString getMsgRemark(int id);
  // Asks the speech server for a translation of a message's text; the
  // reply sets the row's translation in every model showing it.
  Q_INVOKABLE void translate(int id, QString from, QString to, QString text);
  // The fully encoded addresses of the report page and of a group's
  // information list, every value percent-encoded.
  Q_INVOKABLE QString getOpenReportUrl(QString toId, QString toName, int type, QString ticket);
  Q_INVOKABLE QString getShowGroupInfoListUrl(QString groupId, QString ticket);
  Q_INVOKABLE QString decryptString(QString text, int version);
  // ---- sending, resending and forwarding ----
  // Each build stores the message through the core (send state 2) and
  // returns its row's map; each send also shows it in every view.
  Q_INVOKABLE QVariantMap buildTextMsg(QString toUser, QString content, int totype = 0, bool atAll = false,
                                       QStringList atList = QStringList());
  Q_INVOKABLE QVariantMap buildPicMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE QVariantMap buildGifMsg(QString toUser, QString content, int totype = 0);
  Q_INVOKABLE QVariantMap buildFileMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE QVariantMap buildAudioMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE QVariantMap buildVideoMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendTextMsg(QString toUser, QString content, int totype = 0, bool atAll = false,
                               QStringList atList = QStringList());
  Q_INVOKABLE void sendPicMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendGifMsg(QString toUser, QString content, int totype = 0);
  Q_INVOKABLE void sendFileMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendAudioMsg(QString toUser, QString filePath, int totype = 0);
  Q_INVOKABLE void sendVideoMsg(QString toUser, QString filePath, int totype = 0);
  // Queues a stored message again; its shown rows go back to sending. A
  // message the core never stored (id <= 0) cannot be resent.
  Q_INVOKABLE void repeatSendMsg(int id);
  // Forwards message id, shown in the open conversation or the history
  // browser, to every target on the message worker.
  Q_INVOKABLE void transmitMsg(QStringList toList, int id, int totype = 0);
  // Forwards every selected message of both views, oldest first.
  Q_INVOKABLE void forwardOneByOne(QStringList toList, int totype = 0, bool finished = false);
  // One text to every target, stored and queued on the message worker.
  Q_INVOKABLE void sendSyncTextMsg(QStringList toList, QString content, int totype = 0);


 signals:
  void myAccountChanged();
  void unReadMsgCountChanged();
  void listViewToEnd();
  void champflagChanged();
  void updateProgress(int id, int progress);
  void updateFileState(int id, int state);
  void destroyGroupNotify(QString groupid);
  void atMsgNotify(QString account, QString name, QString logo, int atFlag);
  void needReloadMsg(QString account);
  void downloadHistoryFinished(bool success);
  void forwardOneByOneFinished(bool success);
  void sendFailed(int reason);
  void aboutToLoadMoreMsg();

 public slots:
  void onNotify(const UIMessage* pMsg);
  void onFinishLoadAtMessage();
  void doLoadMoreHistory(bool success);

 private:
  friend class HSingleton<ImSessionManager>;
  ImSessionManager();

  void onMessageStored(const UIMessage* pMsg);
  // The recall a notice carries; returns nothing, the notice is no row.
  void applyRecallNotice(const QVariantMap& notice, const QString& key);
  // The group manager's current-group values of the group about to open,
  // from its conversation row and entity; asks for its information when
  // they lack a name, icon or member count.
  void fillCurrentGroup(const QString& groupid);
  bool isMuted(const QString& key, int totype);
  void rememberAtMsg(const QString& key, const QVariantMap& map);
  // The conversation list's row of the open conversation shows the row
  // that follows the newest one, or nothing without one.
  void previewAfterNewest();
  // The start of a web page's address: the page, the language and the
  // ticket.
  QString pageUrl(const QString& page, const QString& ticket);

  // ---- sending ----
  // The row of message id in either view; null when neither shows it.
  ImMsgEntity* shownMsg(int id);

  QList<QObject*> m_rows;
  std::unique_ptr<ImSessionManagerPrivate> d;
};
