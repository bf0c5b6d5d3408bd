// Stand-in for the banned-member list of the current group: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QJsonArray>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupSingleUserBanManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImGroupSingleUserBanManager* instance();
  ~ImGroupSingleUserBanManager() override;

  void initData(const QJsonArray& array);

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupSingleUserBanManager>;
  ImGroupSingleUserBanManager();

  QList<QObject*> m_rows;
};
