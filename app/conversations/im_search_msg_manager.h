// Stand-in for the message search model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImSearchMsgManager : public ImSessionBase {
  Q_OBJECT
 public:
  static ImSearchMsgManager* instance();
  ~ImSearchMsgManager() override;

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSearchMsgManager>;
  ImSearchMsgManager();

  QList<QObject*> m_rows;
};
