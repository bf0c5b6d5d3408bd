// The friends list of the contacts page in index order: each row gets the
// letter it is filed under (the first letter of the name's pinyin, the
// name's own first letter when it is Latin, else "#"), the rows are sorted
// by that letter with "#" last, then by spelling and name. The letters
// present are published for the index bar, and firstRowOf() finds where a
// letter starts. The friend's own name decides (a remark only changes what
// the row shows). Rows are any objects with a "name" property. GUI thread
// only.
#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

class ImContactsIndexModel : public QSortFilterProxyModel {
  Q_OBJECT
  Q_PROPERTY(QStringList letters READ letters NOTIFY lettersChanged)

 public:
  // The letter of each row, beside the source's "object" role.
  static const int kSectionRole;

  explicit ImContactsIndexModel(QObject* parent = nullptr);
  ~ImContactsIndexModel() override;

  void setSourceModel(QAbstractItemModel* sourceModel) override;
  QHash<int, QByteArray> roleNames() const override;
  QVariant data(const QModelIndex& index, int role) const override;

  QStringList letters() const { return m_letters; }
  // The first row filed under the letter, -1 when none is.
  Q_INVOKABLE int firstRowOf(const QString& letter) const;

  // "A".."Z" or "#" for a name whose full pinyin spelling is given.
  static QString indexLetter(const QString& name, const QString& fullspell);

 signals:
  void lettersChanged();

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  struct Key {
    QString letter;
    QString order;
  };
  // The key of a row's name, worked out once per name: the pinyin of every
  // friend is not spelt again on each sort or source change.
  const Key& keyOf(const QModelIndex& sourceIndex) const;
  void refreshLetters();

  mutable QHash<QString, Key> m_keys;
  QStringList m_letters;
};
