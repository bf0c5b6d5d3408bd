// Stand-in for the child-group list: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QJsonArray>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupChildManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImGroupChildManager* instance();
  ~ImGroupChildManager() override;

  Q_INVOKABLE void addData(const QJsonArray& array);
  Q_INVOKABLE void wipeData();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupChildManager>;
  ImGroupChildManager();

  QList<QObject*> m_rows;
};
