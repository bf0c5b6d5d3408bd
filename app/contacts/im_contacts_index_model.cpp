/*
 * Sorts and sections friend rows by a key worked out from each row's name. The comparison, the
 * section role, the letter search and the published letters all read that key through keyOf, so
 * order and sections agree. Changes in the source reach the proxy's own row, reset and layout
 * signals, which rebuild the letters from the sorted rows and announce them only when they differ.
 */
#include "contacts/im_contacts_index_model.h"

#include "core/h_global.h"
#include "core/im_base_list_model.h"

const int ImContactsIndexModel::kSectionRole = ImBaseListModel::kObjectRole + 1;

namespace {

const QString kOther = QStringLiteral("#");

bool isLatinLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

QObject* objectAt(const QModelIndex& index) {
  return index.data(ImBaseListModel::kObjectRole).value<QObject*>();
}

}  // namespace

ImContactsIndexModel::ImContactsIndexModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
  connect(this, &QAbstractItemModel::modelReset, this, &ImContactsIndexModel::refreshLetters);
  connect(this, &QAbstractItemModel::rowsInserted, this, &ImContactsIndexModel::refreshLetters);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &ImContactsIndexModel::refreshLetters);
  connect(this, &QAbstractItemModel::layoutChanged, this, &ImContactsIndexModel::refreshLetters);
}

ImContactsIndexModel::~ImContactsIndexModel() = default;

void ImContactsIndexModel::setSourceModel(QAbstractItemModel* model) {
  QSortFilterProxyModel::setSourceModel(model);
  // Setting the dynamic filter alone picks no column: until sort is called the rows keep the
  // source's order.
  if (model) sort(0);
  refreshLetters();
}

QHash<int, QByteArray> ImContactsIndexModel::roleNames() const {
  return {{ImBaseListModel::kObjectRole, "object"}, {kSectionRole, "sectionKey"}};
}

QVariant ImContactsIndexModel::data(const QModelIndex& index, int role) const {
  if (role == kSectionRole) return index.isValid() ? keyOf(mapToSource(index)).letter : QVariant();
  return QSortFilterProxyModel::data(index, role);
}

// The name's own first letter wins over the spelling: " bob" gives "B", and "7up" spelt "7up"
// gives "#".
QString ImContactsIndexModel::indexLetter(const QString& name, const QString& fullspell) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return kOther;
  if (isLatinLetter(trimmed.at(0))) return trimmed.left(1).toUpper();
  if (!fullspell.isEmpty() && isLatinLetter(fullspell.at(0))) return fullspell.left(1).toUpper();
  return kOther;
}

const ImContactsIndexModel::Key& ImContactsIndexModel::keyOf(const QModelIndex& sourceIndex) const {
  // A row without an object counts as "#"; its bare "~" is a prefix of the other "#" keys, so it
  // comes before them.
  static const Key kNone{kOther, QStringLiteral("~")};
  const QObject* row = objectAt(sourceIndex);
  if (!row) return kNone;
  const QString name = row->property("name").toString();
  auto found = m_keys.constFind(name);
  if (found != m_keys.constEnd()) return *found;
  const QString fullspell = HGlobal::getFullspell(name.trimmed()).toLower();
  const QString letter = indexLetter(name, fullspell);
  // "#" sorts after every letter; within a letter the syllables ("li,wei"
  // before "liu,fang"), then the name itself, decide.
  const QString order = (letter == kOther ? QStringLiteral("~") : letter) + HGlobal::getPinyin(name.trimmed()).toLower() +
                        QChar(1) + name.toLower();
  return *m_keys.insert(name, Key{letter, order});
}

bool ImContactsIndexModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // Plain code unit comparison, which "~" relies on to follow "Z"; a locale-aware one could place
  // it elsewhere.
  return keyOf(left).order < keyOf(right).order;
}

int ImContactsIndexModel::firstRowOf(const QString& letter) const {
  const int rows = rowCount();
  for (int row = 0; row < rows; ++row)
    if (keyOf(mapToSource(index(row, 0))).letter == letter) return row;
  return -1;
}

void ImContactsIndexModel::refreshLetters() {
  QStringList letters;
  const int rows = rowCount();
  for (int row = 0; row < rows; ++row) {
    const QString& letter = keyOf(mapToSource(index(row, 0))).letter;
    // Comparing with the last letter is enough, since sorting keeps equal letters together: rows
    // A, A, B, # give A, B, #.
    if (letters.isEmpty() || letters.last() != letter) letters << letter;
  }
  if (letters == m_letters) return;
  m_letters = letters;
  emit lettersChanged();
}
