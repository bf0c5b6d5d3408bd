// Stand-in for the history browser model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImHistoryManager : public ImSessionBase {
  Q_OBJECT
 public:
  static ImHistoryManager* instance();
  ~ImHistoryManager() override;

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImHistoryManager>;
  ImHistoryManager();

  QList<QObject*> m_rows;
};
