// Stand-in for the open-conversation model: the class with its base, its accessor and the
// members other code calls, noting each call (core/stand_in_calls.h) and
// keeping the unread total.
#pragma once

#include <memory>

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

// The private record: the base's head only, until the model is built.
struct ImSessionManagerPrivate : ImSessionBasePrivate {};

class ImSessionManager : public ImSessionBase {
  Q_OBJECT
  Q_PROPERTY(int unReadMsgCount READ unReadMsgCount WRITE setUnReadMsgCount NOTIFY unReadMsgCountChanged)

 public:
  static ImSessionManager* instance();
  ~ImSessionManager() override;

  // Nothing to page through yet: the empty query.
  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  // The core's signed-in account.
  QString getMyAccount() override;
  ImSessionBasePrivate* sessionData() override;

  // The total unread count the program shows.
  int unReadMsgCount();
  void setUnReadMsgCount(const int& count);
  // Noted, then the base drops the rows.
  void wipeData();

  // ---- Stand-in read marks for the conversation list ----
  // Noted only: marking one conversation's (or every) stored message read.
  void setAllMessageRead(const QString& account, int type);
  void setAllMessageRead();
  // ---- end of stand-in read marks ----

 signals:
  void unReadMsgCountChanged();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSessionManager>;
  ImSessionManager();

  QList<QObject*> m_rows;
  std::unique_ptr<ImSessionManagerPrivate> d;
  int m_unReadMsgCount = 0;
};
