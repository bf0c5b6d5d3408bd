#include "core/im_base_list_model.h"

#include <QQmlEngine>

#include "core/app_log.h"

ImBaseListModel::ImBaseListModel(QObject* parent, QList<QObject*>* list, RowLife life)
    : QAbstractListModel(parent), m_pList(list), m_watchRows(life == RowLife::Watched) {
  m_roles.insert(kObjectRole, "object");
}

ImBaseListModel::~ImBaseListModel() = default;

int ImBaseListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_pList->size();
}

int ImBaseListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ImBaseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= m_pList->size() || role != kObjectRole) return QVariant();
  return QVariant::fromValue(m_pList->at(index.row()));
}

bool ImBaseListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() < 0 || index.row() >= m_pList->size() || role != kObjectRole) return false;
  QObject* obj = value.value<QObject*>();
  markOwnedByCpp(obj);
  (*m_pList)[index.row()] = obj;
  return true;
}

QHash<int, QByteArray> ImBaseListModel::roleNames() const { return m_roles; }

namespace {

// The method indexes of a watch: QObject's destroyed(QObject*) and the
// model's removeDestroyedItem(QObject*), which keeps its index in every
// subclass.
int destroyedSignal() {
  static const int index = QObject::staticMetaObject.indexOfSignal("destroyed(QObject*)");
  return index;
}

int removeDestroyedSlot() {
  static const int index = ImBaseListModel::staticMetaObject.indexOfSlot("removeDestroyedItem(QObject*)");
  return index;
}

}  // namespace

void ImBaseListModel::markOwnedByCpp(QObject* obj) {
  if (obj) QQmlEngine::setObjectOwnership(obj, QQmlEngine::CppOwnership);
}

void ImBaseListModel::link(QObject* obj) {
  if (!obj || !m_watchRows) return;
  markOwnedByCpp(obj);
  QMetaObject::connect(obj, destroyedSignal(), this, removeDestroyedSlot());
}

void ImBaseListModel::unlink(QObject* obj) {
  if (obj && m_watchRows) QMetaObject::disconnectOne(obj, destroyedSignal(), this, removeDestroyedSlot());
}

void ImBaseListModel::reset() {
  beginResetModel();
  m_pList->clear();
  endResetModel();
  emit itemCountChanged();
}

void ImBaseListModel::move(int oldRow, int newRow) {
  const int count = m_pList->size();
  if (oldRow == newRow || oldRow < 0 || oldRow >= count || newRow < 0 || newRow >= count) return;
  beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(), oldRow < newRow ? newRow + 1 : newRow);
  m_pList->move(oldRow, newRow);
  endMoveRows();
}

void ImBaseListModel::removeItem(int index) {
  if (index < 0 || index >= m_pList->size()) return;
  removeAt(index);
}

QObject* ImBaseListModel::get(int index) {
  if (index < 0 || index >= m_pList->size()) return nullptr;
  return keepOwnedByCpp(m_pList->at(index));
}

void ImBaseListModel::append(QObject* obj) { insert(m_pList->size(), obj); }

void ImBaseListModel::prepend(QObject* obj) { insert(0, obj); }

void ImBaseListModel::insert(int row, QObject* obj) {
  beginInsertRows(QModelIndex(), row, row);
  m_pList->insert(row, obj);
  link(obj);
  endInsertRows();
  emit itemAdded(obj);
  emit itemCountChanged();
}

void ImBaseListModel::appendList(const QList<QObject*>& list, bool silent) {
  const int count = m_pList->size();
  const bool announce = !silent && !list.isEmpty();
  if (announce) beginInsertRows(QModelIndex(), count, count + list.size() - 1);
  m_pList->append(list);
  for (QObject* obj : list) link(obj);
  if (announce) endInsertRows();
  if (!silent) emit itemCountChanged();
}

void ImBaseListModel::prependList(const QList<QObject*>& list, bool silent) {
  const bool announce = !silent && !list.isEmpty();
  if (announce) beginInsertRows(QModelIndex(), 0, list.size() - 1);
  for (QObject* obj : list) {
    m_pList->prepend(obj);
    link(obj);
  }
  if (announce) endInsertRows();
  if (!silent) emit itemCountChanged();
}

int ImBaseListModel::indexOf(QObject* obj) const { return m_pList->indexOf(obj); }

int ImBaseListModel::itemCount() const { return m_pList->size(); }

void ImBaseListModel::remove(QObject* obj) {
  const int row = m_pList->indexOf(obj);
  if (row >= 0) removeAt(row);
}

// No roles named: a proxy whose filter reads the row's object would take
// role 257 alone for a change that leaves its filter role untouched.
void ImBaseListModel::announceRowChanged(QObject* obj) {
  const int row = m_pList->indexOf(obj);
  if (row < 0) return;
  const QModelIndex changed = index(row, 0);
  emit dataChanged(changed, changed);
}

// Only the destroyed object's address is used. Its watches go with it, so
// none is dropped here: one holding the object twice has both fire.
void ImBaseListModel::removeDestroyedItem(QObject* obj) {
  const int row = m_pList->indexOf(obj);
  if (row >= 0) dropRow(row);
}

void ImBaseListModel::removeAt(int row) {
  unlink(m_pList->at(row));
  dropRow(row);
}

void ImBaseListModel::dropRow(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  m_pList->removeAt(row);
  endRemoveRows();
  emit itemCountChanged();
}

// A watched row's deletion runs removeDestroyedItem at once (same thread),
// once per watch, so an object held twice leaves both rows with its first
// and is not deleted again; the row of an object of a model that owns its
// rows is dropped just before it is deleted. Either way each row leaves with
// its own removal signals inside the reset. An object still to be deleted is
// near the top of the list, so looking for it costs little.
void ImBaseListModel::clearData() {
  VLOG << "size = " << m_pList->size();
  beginResetModel();
  const QList<QObject*> rows = *m_pList;
  for (QObject* obj : rows) {
    if (obj && !m_pList->contains(obj)) continue;
    VLOG << obj;
    if (!obj) continue;
    if (!m_watchRows) removeDestroyedItem(obj);
    delete obj;
  }
  m_pList->clear();
  endResetModel();
  VLOG << "end";
}
