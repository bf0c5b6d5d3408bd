#include "fakes/list_fakes.h"

#include <QQmlPropertyMap>

FakeListModel::FakeListModel(QObject* parent) : ImBaseListModel(parent, &rows_) {}

FakeListModel::~FakeListModel() { clearData(); }

void FakeListModel::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

void FakeListModel::setRows(const QVariantList& maps) {
  clearData();
  emit itemCountChanged();
  QList<QObject*> rows;
  for (const QVariant& map : maps) {
    auto* row = new QQmlPropertyMap;
    const QVariantMap values = map.toMap();
    for (auto it = values.begin(); it != values.end(); ++it) row->insert(it.key(), it.value());
    rows << row;
  }
  appendList(rows, false);
}

void FakeListModel::record(const QString& name, const QVariantList& arguments) {
  QStringList texts;
  for (const QVariant& argument : arguments) texts << argument.toString();
  calls_ << name + "(" + texts.join(",") + ")";
  emit callsChanged();
}

QString FakeListModel::rowValue(int index, const char* key) const {
  auto* row = qobject_cast<QQmlPropertyMap*>(rows_.value(index));
  return row ? row->value(key).toString() : QString();
}

int FakeListModel::indexOf(const QString& account) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rowValue(i, "account") == account) return i;
  return -1;
}

void FakeSessionListModel::wipeData() {
  record("wipeData", {});
  clearData();
  emit itemCountChanged();
}
