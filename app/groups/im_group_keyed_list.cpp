/*
 * Keeps the rows of a list and a hash from key to row object in step. Creating objects lists them
 * in the hash but leaves the rows to the caller, while removing and wiping take them out of both.
 * The flag methods reach a row's property through the hash, without a walk over the rows.
 */
#include "groups/im_group_keyed_list.h"

#include <QJsonObject>
#include <algorithm>

#include "core/app_log.h"

// Only the pointer is kept, so the name must outlive the list, as a string literal does.
ImGroupKeyedList::ImGroupKeyedList(const char* keyName) : ImBaseListModel(nullptr, &m_rows), m_keyName(keyName) {}

// The subclass is gone by now, so the list's own clearing runs.
ImGroupKeyedList::~ImGroupKeyedList() { ImGroupKeyedList::wipeData(); }

void ImGroupKeyedList::removeData(const QString& key) {
  VLOG << key;
  if (key.isEmpty()) return;
  QObject* row = m_keyed.take(key);
  if (!row) return;
  // The row leaves the model before its object is deleted, so that no view is left holding a
  // dangling pointer.
  remove(row);
  delete row;
}

void ImGroupKeyedList::wipeData() {
  VLOG << m_keyed.size();
  if (m_keyed.isEmpty()) return;
  m_keyed.clear();
  clearData();
}

QStringList ImGroupKeyedList::listedKeys() const {
  QStringList keys = m_keyed.keys();
  std::sort(keys.begin(), keys.end());
  return keys;
}

QList<QObject*> ImGroupKeyedList::listNew(const QList<QVariantMap>& maps,
                                          const std::function<QObject*(const QVariantMap&)>& make) {
  QList<QObject*> made;
  for (const QVariantMap& map : maps) {
    const QString key = map.value(QLatin1String(m_keyName)).toString();
    if (key.isEmpty() || m_keyed.contains(key)) continue;
    QObject* row = make(map);
    // Listing the object at once is what catches a repeat within the same batch: keys a, b, a make
    // two objects.
    m_keyed.insert(key, row);
    made << row;
  }
  return made;
}

QList<QObject*> ImGroupKeyedList::listNew(const QJsonArray& array,
                                          const std::function<QObject*(const QVariantMap&)>& make) {
  QList<QVariantMap> maps;
  maps.reserve(array.size());
  for (const QJsonValue& element : array) maps << element.toObject().toVariantMap();
  return listNew(maps, make);
}

void ImGroupKeyedList::setFlag(const QString& key, const char* name, bool value) {
  if (QObject* row = m_keyed.value(key)) row->setProperty(name, value);
}

bool ImGroupKeyedList::flag(const QString& key, const char* name) const {
  QObject* row = m_keyed.value(key);
  return row && row->property(name).toBool();
}
