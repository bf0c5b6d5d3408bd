// Stand-in for the member list of the current group: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupMemberManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImGroupMemberManager* instance();
  ~ImGroupMemberManager() override;

  Q_INVOKABLE void addData(const QJsonArray& array);
  Q_INVOKABLE bool isAdded(const QString& account);
  Q_INVOKABLE bool isSelected(const QString& account);
  // What isAdded and isSelected answer until the member list is built.
  void setStandInMarks(const QStringList& added, const QStringList& selected);

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupMemberManager>;
  ImGroupMemberManager();

  QList<QObject*> m_rows;
  QStringList m_added;
  QStringList m_selected;
};
