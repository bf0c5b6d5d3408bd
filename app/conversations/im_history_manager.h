// The history browser ("historyManager"): one member's messages in the group
// open in the chat page, newest first. It pages back through the account
// database 30 rows at a time and asks the server for 60 more of the
// member's messages whenever the view reaches the end; messages the member
// sends while it is open join at the top. Rows can be selected, recalled,
// deleted and forwarded. GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

struct ImHistoryManagerPrivate : ImSessionBasePrivate {
  // The dialog id of the last server-history request.
  int historyDialogId = 0;
  // The member whose messages are shown.
  QString m_sUserAccount;
};

class ImHistoryManager : public ImSessionBase {
  Q_OBJECT
 public:
  static ImHistoryManager* instance();
  ~ImHistoryManager() override;

  // One page of the member's (account's) messages in the group shown,
  // newest first, ties of send time by id, every text bound as a literal;
  // "" while no member or group is set.
  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  // The core's signed-in account.
  QString getMyAccount() override;
  ImSessionBasePrivate* sessionData() override;

  // Opens the history of a member in a conversation: the first local page,
  // then a server request. The caller clears the rows first (resetStatus).
  Q_INVOKABLE void grepSession(QString sessionId, QString useraccount, int type);
  // Asks the server for older messages of the member; offline, loads the
  // next local page at once.
  Q_INVOKABLE void grepMoreMsg();
  // Adds one new message as the newest row when it is the member's in the
  // group shown and not shown yet.
  void addDataToView(QVariantMap map);
  // Rows from message maps not shown yet, appended without row signals;
  // the page offset is left alone. Returns the size of the array, or 0 when
  // nothing was new.
  Q_INVOKABLE int addData(QList<QVariantMap> array);
  // Removes the row of a local message id, if shown.
  Q_INVOKABLE void removeData(int id);
  // Deletes every selected message through the open conversation.
  Q_INVOKABLE void removeSelectedMsg();
  Q_INVOKABLE void reselect();
  // Forwards every selected message to each target, oldest first; the
  // selection stays.
  Q_INVOKABLE void forwardOneByOne(QStringList toList, int totype = 0);
  // The remark of a shown row changed (a recall).
  void updateRemark(int id, const QString& remark);

 signals:
  void grepMoreHistoryFinished(bool success);
  // Declared for the view; noMoreMsg notifies through the base's signal.
  void noMoreMsgChanged();
  void aboutToGrepMoreMsg();

 public slots:
  void onNotify(const UIMessage* pMsg);
  // Loads the next local page; a failure ends the history.
  void doGrepMoreHistory(bool success);

 private:
  friend class HSingleton<ImHistoryManager>;
  ImHistoryManager();

  // The ids of the selected rows, ascending.
  QList<int> selectedIds() const;

  QList<QObject*> m_rows;
  std::unique_ptr<ImHistoryManagerPrivate> d;
};

Q_DECLARE_METATYPE(ImHistoryManager*)
