// The service's quotation currencies, one ImCurrencyEntity row each, keyed
// by the currency's id. Filled by the reply to the login manager's currency
// query; not published to the pages. GUI thread only.
#pragma once

#include <QJsonArray>
#include <QList>
#include <memory>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
class ImCurrencyManagerPrivate;

class ImCurrencyManager : public ImBaseListModel {
  Q_OBJECT

 public:
  // The one list, created on first use; deleted with the other singletons.
  static ImCurrencyManager* instance();
  ~ImCurrencyManager() override;

  // Appends one row per element in array order, then signals the count
  // once. An id already there now names the new row; the older row stays.
  Q_INVOKABLE void addData(QJsonArray array);
  // Removes and deletes the row the id names; nothing for an unknown id.
  Q_INVOKABLE void removeData(int id);
  // Deletes every row.
  Q_INVOKABLE void wipeData();

 private:
  friend class HSingleton<ImCurrencyManager>;
  ImCurrencyManager(QObject* parent = nullptr);

  std::unique_ptr<QList<QObject*>> m_rows;
  std::unique_ptr<ImCurrencyManagerPrivate> d;
};

Q_DECLARE_METATYPE(ImCurrencyManager*)
