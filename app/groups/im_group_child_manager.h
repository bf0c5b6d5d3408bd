// The child groups of the current group ("groupChildManager"): group rows
// keyed by group id, loaded from the child-group replies. GUI thread only.
#pragma once

#include <QJsonArray>
#include <QString>

#include "groups/im_group_keyed_list.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupChildManager : public ImGroupKeyedList {
  Q_OBJECT
 public:
  static ImGroupChildManager* instance();
  ~ImGroupChildManager() override;

  // Appends the new groups of the array after the existing rows, in array
  // order; listed groups and elements without a group id are skipped.
  Q_INVOKABLE void addData(const QJsonArray& array);
  // Sets the row's selected mark; nothing for an unlisted group.
  Q_INVOKABLE void updateSelected(const QString& account, bool selected);

 public slots:
  // The events reach every manager; this list acts on none of them.
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupChildManager>;
  ImGroupChildManager();
};
