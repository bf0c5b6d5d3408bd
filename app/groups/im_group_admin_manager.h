// The owner and the admins of the current group ("groupAdminManager"):
// user rows keyed by account, loaded from a group's information reply.
// GUI thread only.
#pragma once

#include <QJsonArray>
#include <QString>

#include "groups/im_group_keyed_list.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupAdminManager : public ImGroupKeyedList {
  Q_OBJECT
 public:
  static ImGroupAdminManager* instance();
  ~ImGroupAdminManager() override;

  // Puts the new accounts of the array at the top of the list, in array
  // order; listed accounts and elements without one are skipped. The list
  // is not cleared first.
  Q_INVOKABLE void initData(const QJsonArray& array);
  // Sets the row's selected mark; nothing for an unlisted account.
  Q_INVOKABLE void updateSelected(const QString& account, bool selected);

 public slots:
  // The events reach every manager; this list acts on none of them.
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupAdminManager>;
  ImGroupAdminManager();
};
