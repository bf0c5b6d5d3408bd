// Stand-in for the admin list of the current group: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QJsonArray>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupAdminManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImGroupAdminManager* instance();
  ~ImGroupAdminManager() override;

  Q_INVOKABLE void initData(const QJsonArray& array);
  Q_INVOKABLE void wipeData();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupAdminManager>;
  ImGroupAdminManager();

  QList<QObject*> m_rows;
};
