// Stand-in for the user search list (the @-mention member search): the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImSearchUserManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImSearchUserManager* instance();
  ~ImSearchUserManager() override;

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSearchUserManager>;
  ImSearchUserManager();

  QList<QObject*> m_rows;
};
