// The base of every list model the pages show: one column of QObject rows
// (entities) under the single role 257, "object". It keeps the model's
// signals exact for every insertion, removal, move and reset, and (unless
// the subclass owns its rows' lives) drops a row by itself when its object is
// destroyed. Row objects stay owned by C++, so QML never collects an object
// it was handed while the model still points at it: QML takes as its own only
// an object without a parent that an invokable returns, so each object
// entering a watched model is marked at once, and a row of a model owning
// its rows when an invokable hands it out. The row list is allocated and
// owned by the subclass; the objects are deleted only by clearData. GUI
// thread only; nothing here locks.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

class ImBaseListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)

 public:
  static constexpr int kObjectRole = Qt::UserRole + 1;

  // Who ends the rows' objects. Watched: anyone may destroy one, and its
  // rows leave with it. OwnedByModel: each object is held in one row and
  // dies only after the subclass removed it, or in clearData, so no
  // destruction is watched and the objects are marked C++-owned only as an
  // invokable hands them to QML (get, and any of the subclass's own through
  // keepOwnedByCpp): a model of many rows then links and marks none as they
  // enter.
  enum class RowLife { Watched, OwnedByModel };

  ImBaseListModel(QObject* parent, QList<QObject*>* list, RowLife life = RowLife::Watched);
  ~ImBaseListModel() override;

  // Rows of the invalid parent only: a list has no children.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // The row's object for role 257; an invalid value for any other role or
  // a row out of range.
  QVariant data(const QModelIndex& index, int role) const override;
  // Replaces the row's object (role 257 and a row in range only), without a
  // signal and without watching the new object's destruction.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  // Empties the list without deleting or unlinking its objects.
  Q_INVOKABLE void reset();
  // Moves one row; nothing when the rows are equal or either is out of range.
  Q_INVOKABLE void move(int oldRow, int newRow);
  // Removes the row (its object stays); nothing when out of range.
  Q_INVOKABLE void removeItem(int index);
  // The row's object (marked C++-owned), null out of range.
  Q_INVOKABLE QObject* get(int index);

  void append(QObject* obj);
  void prepend(QObject* obj);
  // row must lie in 0..itemCount().
  void insert(int row, QObject* obj);
  // Appends in list order; silent emits nothing at all.
  void appendList(const QList<QObject*>& list, bool silent);
  // Puts each object at row 0 in list order, so the last ends up first.
  void prependList(const QList<QObject*>& list, bool silent);
  int indexOf(QObject* obj) const;
  QList<QObject*>* list() const { return m_pList; }
  int itemCount() const;
  // Removes the first row holding obj; nothing when absent.
  void remove(QObject* obj);
  // Announces that the first row holding obj shows changed data, so that
  // proxies filter and sort it again; nothing when absent.
  void announceRowChanged(QObject* obj);
  // Deletes every row's object inside one model reset, each row leaving with
  // its removal signals, and empties the list.
  void clearData();

 signals:
  void itemAdded(QObject* item);
  void itemCountChanged();

 protected:
  // Marks the object owned by C++, so QML never deletes it after an
  // invokable returned it; gives the object back.
  template <class Object>
  static Object* keepOwnedByCpp(Object* obj) {
    markOwnedByCpp(obj);
    return obj;
  }

 private slots:
  // Drops the first row holding the destroyed object; runs once per watch.
  // The object comes with the signal: asking Qt for the sender costs a walk
  // over every watched row.
  void removeDestroyedItem(QObject* obj);

 private:
  static void markOwnedByCpp(QObject* obj);
  // For watched rows: keeps the object owned by C++ and watches its
  // destruction (once per row it holds). A watch is a plain connection of
  // destroyed(QObject*) to removeDestroyedItem by method index: no slot
  // object and no table of watches, as a list of many rows links each one.
  void link(QObject* obj);
  // Drops one of the object's watches.
  void unlink(QObject* obj);
  // Removes the row and one watch of its object, with the removal signals.
  void removeAt(int row);
  // Removes the row with the removal signals and itemCountChanged.
  void dropRow(int row);

  QHash<int, QByteArray> m_roles;
  QList<QObject*>* m_pList;
  const bool m_watchRows;
};
