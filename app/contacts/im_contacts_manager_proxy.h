// The filtered view of the friends list ("contactsManagerproxy"): a
// non-empty text shows the first 3 friends whose name, pinyin or user id
// holds it (20 when more are asked for, every one for the pickers), never
// the signed-in account; an empty text shows everyone. The text is matched as plain text. The match
// count and the more flag are shared by every evaluation until the next
// startFilter. GUI thread only.
#pragma once

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

template <class T>
class HSingleton;

class ImContactsManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImContactsManagerProxy* instance();
  ~ImContactsManagerProxy() override;

 public slots:
  // Resets the match count and filters the rows again with the text.
  void startFilter(const QString& text, bool filterMore);
  void startFilter(const QString& text);
  // Every match, for the pickers, whose rows are choices and not a preview.
  void startFilterAll(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  friend class HSingleton<ImContactsManagerProxy>;
  ImContactsManagerProxy();
  void startFilterLimited(const QString& text, int limit);

  // The signed-in account, read from the settings at each startFilter and
  // on each change, not once per row.
  QString m_ownAccount;
  // The filter text of the last startFilter, lower-cased once for all rows.
  QString m_loweredText;
  // The accounts shown under that text, each counted once.
  mutable QSet<QString> m_shown;
};
