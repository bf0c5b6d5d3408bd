// The search view of the banned-member list ("groupSingleUserBanManagerProxy"):
// a non-empty text shows the first 3 members whose name, pinyin or user id holds it;
// an empty text shows every row. The hit count goes on across the
// passes of one text (rows added later included) until the next
// startFilter. GUI thread only.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

template <class T>
class HSingleton;

class ImGroupSingleUserBanManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImGroupSingleUserBanManagerProxy* instance();
  ~ImGroupSingleUserBanManagerProxy() override;

  // Matching rows accepted since the last startFilter.
  static int hits() { return s_nBanFilterHits; }

 public slots:
  // Resets the hit count, then filters every row again with the text, in
  // row order.
  void startFilter(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  friend class HSingleton<ImGroupSingleUserBanManagerProxy>;
  ImGroupSingleUserBanManagerProxy();

  static int s_nBanFilterHits;
  QString m_sText;
  // Set while startFilter hides every row before the pass in row order.
  bool m_bHideAll = false;
};
