// The members of the current group ("groupMemberManager"), loaded page by
// page: user rows keyed by account, with the pickers' added and selected
// marks. GUI thread only.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include "groups/im_group_keyed_list.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupMemberManager : public ImGroupKeyedList {
  Q_OBJECT
 public:
  static ImGroupMemberManager* instance();
  ~ImGroupMemberManager() override;

  // Appends the page's new accounts after the existing rows, in reverse
  // array order; listed accounts and elements without one are skipped.
  Q_INVOKABLE void addData(const QJsonArray& array);

  // Sets or clears the mark on each listed account of the list; unlisted
  // accounts are passed over.
  Q_INVOKABLE void updateAdded(const QStringList& accounts, bool added);
  Q_INVOKABLE void clearAdded();
  // The row's mark; false for an unlisted account.
  Q_INVOKABLE bool isAdded(const QString& account);
  Q_INVOKABLE void updateSelected(const QStringList& accounts, bool selected);
  Q_INVOKABLE void clearSelected();
  // The accounts whose selected mark is set, in account order.
  Q_INVOKABLE QStringList selectedAccounts();
  Q_INVOKABLE bool isSelected(const QString& account);

 public slots:
  // The events reach every manager; this list acts on none of them.
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupMemberManager>;
  ImGroupMemberManager();

  void setMarks(const QStringList& accounts, const char* name, bool value);
};
