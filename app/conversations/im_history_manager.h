// Stand-in for the history browser model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <memory>

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
struct UIMessage;

// The private record: the base's head only, until the model is built.
struct ImHistoryManagerPrivate : ImSessionBasePrivate {};

class ImHistoryManager : public ImSessionBase {
  Q_OBJECT
 public:
  static ImHistoryManager* instance();
  ~ImHistoryManager() override;

  // Nothing to page through yet: the empty query.
  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  // The core's signed-in account.
  QString getMyAccount() override;
  ImSessionBasePrivate* sessionData() override;

  // A new or changed message of any conversation; noted with its id.
  void addDataToView(QVariantMap map);
  // The remark of message id changed (a recall); noted.
  void updateRemark(int id, const QString& remark);
  // Removes the row of a local message id; noted.
  Q_INVOKABLE void removeData(int id);

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImHistoryManager>;
  ImHistoryManager();

  QList<QObject*> m_rows;
  std::unique_ptr<ImHistoryManagerPrivate> d;
};
