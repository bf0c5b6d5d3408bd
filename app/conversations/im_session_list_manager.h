// Stand-in for the conversation-list model: the class with its base, its accessor and the
// members other code calls, noting each call (core/stand_in_calls.h) and
// answering from the conversation rows tests give it.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImMsgEntity;

class ImSessionListManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImSessionListManager* instance();
  ~ImSessionListManager() override;

  // Rebuilds the conversation list from the account database.
  Q_INVOKABLE void initData();
  // Removes every conversation row.
  Q_INVOKABLE void wipeData();
  Q_INVOKABLE bool containsSession(const QString& account);
  // The account's conversation row, or null.
  ImMsgEntity* getSession(const QString& account);
  // Updates or creates the conversation row of a message map; isEmpty
  // marks a conversation emptied of its messages.
  void updateData(QVariantMap map, bool isEmpty = false);
  // ---- Stand-in: what the open conversation calls ----
  // The row's unread count, or its @ flag, becomes 0; noted.
  void resetUnReadMsgCount(const QString& account);
  void resetAtflag(const QString& account);
  // Recounts the rows' unread counts into the total; noted.
  void doUpdateUnReadMsgCount();
  // ---- end ----

  // ---- Stand-in state ----
  // Tests give an account a conversation row (owned by the caller; null
  // removes it) and count the loads through standInCalls.
  void setSession(const QString& account, ImMsgEntity* row);

 signals:
  // The conversation list has finished loading.
  void dataComplete();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSessionListManager>;
  ImSessionListManager();

  QList<QObject*> m_rows;
  QMap<QString, ImMsgEntity*> m_sessions;
};
