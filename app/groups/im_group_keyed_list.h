// The base of the lists around the current group (admins, members, child
// groups, banned members): rows of entity objects, each listed under its key
// (an account or a group id) in a map beside the rows, never twice. The
// model creates and deletes the row objects; they have no parent. GUI
// thread only.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "core/im_base_list_model.h"

class ImGroupKeyedList : public ImBaseListModel {
  Q_OBJECT
 public:
  // Empties the list, deleting every row object.
  ~ImGroupKeyedList() override;
  ImGroupKeyedList(const ImGroupKeyedList&) = delete;
  ImGroupKeyedList& operator=(const ImGroupKeyedList&) = delete;

  // Removes the key's row and deletes its object; nothing for an empty or
  // unlisted key.
  Q_INVOKABLE void removeData(const QString& key);
  // Empties the map and the rows, deleting every row object; nothing (not
  // even a reset) when nothing is listed.
  Q_INVOKABLE virtual void wipeData();

  // Whether the key is listed.
  Q_INVOKABLE bool isListed(const QString& key) const { return m_keyed.contains(key); }
  // Every listed key in key order.
  QStringList listedKeys() const;

 protected:
  // keyName: the map key and row property that lists a row.
  ImGroupKeyedList(const char* keyName);

  // Creates a row object for each element of the array, in array order,
  // whose key is neither empty nor listed nor met earlier in the array (a
  // non-object element reads as an empty map), and lists it. The objects
  // are returned, not yet shown: the caller puts them in the rows.
  QList<QObject*> listNew(const QJsonArray& array, const std::function<QObject*(const QVariantMap&)>& make);
  // listNew for maps already read.
  QList<QObject*> listNew(const QList<QVariantMap>& maps, const std::function<QObject*(const QVariantMap&)>& make);
  // Sets a boolean property ("added", "selected") of the key's row; nothing
  // for an unlisted key.
  void setFlag(const QString& key, const char* name, bool value);
  // The property of the key's row; false for an unlisted key.
  bool flag(const QString& key, const char* name) const;

 private:
  QList<QObject*> m_rows;
  QHash<QString, QObject*> m_keyed;
  const char* m_keyName;
};
