// The filtered view of the group list ("groupManagerproxy"): the search
// result view, the forward and sync pickers and the cross-group
// de-duplicate popup. A non-empty text shows the first 3 groups that match
// it in list order (20 when more are asked for, every one for the pickers); rows arriving later while
// the text stays count on from there. An empty text shows every group, or
// those of one role once sortByRole chose it. In de-duplicate mode it shows
// the groups the user owns or administers that match, less the group of
// the open conversation, without a limit. Every proxy keeps its own state,
// and a reset of the source starts the count again. GUI thread only.
#pragma once

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

template <class T>
class HSingleton;
class ImGroupEntity;

class ImGroupManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImGroupManagerProxy* instance();
  ~ImGroupManagerProxy() override;

  void setSourceModel(QAbstractItemModel* sourceModel) override;

 public slots:
  void startFilterBase(const QString& text, bool crossGroupRemoveDuplicateMembers, bool filterMore);
  void startFilter(const QString& text, bool crossGroupRemoveDuplicateMembers = false);
  void startFilterMore(const QString& text);
  // Every match, for the pickers, whose rows are choices and not a preview.
  void startFilterAll(const QString& text);

 protected:
  friend class HSingleton<ImGroupManagerProxy>;
  ImGroupManagerProxy();
  // A subclass notes its own name for construction and destruction.
  explicit ImGroupManagerProxy(const QString& traceName);

  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  // The role an empty text shows (0 or less: every role).
  int m_nFilterRole = 0;

 private:
  ImGroupEntity* entityAt(int sourceRow, const QModelIndex& sourceParent) const;
  // Whether the text shows the group, counting it when it is shown.
  bool acceptMatch(const ImGroupEntity* entity) const;
  void startFilterLimited(const QString& text, bool crossGroupRemoveDuplicateMembers, int limit);

  QString m_traceName;
  QString m_sText;
  bool m_bCrossGroupRemoveDuplicateMembers = false;
  int m_nLimit = 3;
  // The groups the text shows, by groupid, and how many there are.
  mutable QSet<QString> m_oShown;
  mutable int m_nFilterHits = 0;
};
