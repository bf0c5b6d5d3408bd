// Stand-in for the open-conversation model: the class with its base, its accessor and the
// members other code calls, noting each call (core/stand_in_calls.h) and
// keeping the unread total.
#pragma once

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImSessionManager : public ImSessionBase {
  Q_OBJECT
  Q_PROPERTY(int unReadMsgCount READ unReadMsgCount WRITE setUnReadMsgCount NOTIFY unReadMsgCountChanged)

 public:
  static ImSessionManager* instance();
  ~ImSessionManager() override;

  // The total unread count the program shows.
  int unReadMsgCount();
  void setUnReadMsgCount(const int& count);

 signals:
  void unReadMsgCountChanged();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSessionManager>;
  ImSessionManager();

  QList<QObject*> m_rows;
  int m_unReadMsgCount = 0;
};
