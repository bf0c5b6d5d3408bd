// The list of users a search found ("atSearchUserManager"): the account
// search of the contacts side and the member search of the groups side fill
// it batch after batch, in the order the server listed them, never with
// the signed-in account. With needAddedInfo set, a member batch leaves out
// the group's owner and admins and takes each member's picker marks from
// the group's member list. GUI thread only.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImSearchUserManagerPrivate;

class ImSearchUserManager : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(bool needAddedInfo READ needAddedInfo WRITE setNeedAddedInfo NOTIFY needAddedInfoChanged)

 public:
  static ImSearchUserManager* instance();
  // Clears the rows as wipeData does.
  ~ImSearchUserManager() override;

  // Appends one row per user of the array (see the class comment); a batch
  // that kept anyone announces itemCountChanged once. A batch in which a
  // member passed the owner and admin test clears needAddedInfo once it is
  // all marked.
  Q_INVOKABLE void addData(const QJsonArray& array);
  // Deletes every row.
  Q_INVOKABLE void wipeData();
  // Deletes the rows of the listed accounts; others are ignored.
  Q_INVOKABLE void removeData(const QStringList& accounts);
  // Deletes the rows of every account not listed; an empty list keeps all.
  Q_INVOKABLE void retainData(const QStringList& accounts);
  // The row's name, "" for an account not listed.
  Q_INVOKABLE QString name(const QString& account) const;
  Q_INVOKABLE void updateSelected(const QString& account, bool selected);
  // The selected accounts in ascending order.
  Q_INVOKABLE QStringList selectedAccounts();

  bool needAddedInfo() const;
  void setNeedAddedInfo(bool value);

 signals:
  void needAddedInfoChanged();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImSearchUserManager>;
  explicit ImSearchUserManager(QObject* parent = nullptr);

  // Removes the account's row from the model and the map and deletes it.
  void dropAccount(const QString& account);

  QList<QObject*> m_rows;
  std::unique_ptr<ImSearchUserManagerPrivate> d;
};
