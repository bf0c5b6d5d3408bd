// Fakes of the list models the conversation column and the global search
// read: rows given by a test as property maps (named as the real rows'
// properties), every invokable recorded as "name(arguments)". Each subclass
// carries only members of the real object it stands for.
#pragma once

#include <QStringList>
#include <QVariantList>

#include "core/im_base_list_model.h"

class FakeListModel : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit FakeListModel(QObject* parent = nullptr);
  ~FakeListModel() override;

  QStringList calls() const { return calls_; }
  Q_INVOKABLE void clearCalls();
  // Replaces the rows, one QQmlPropertyMap per map.
  Q_INVOKABLE void setRows(const QVariantList& maps);

 signals:
  void callsChanged();

 protected:
  void record(const QString& name, const QVariantList& arguments);
  QString rowValue(int index, const char* key) const;
  int indexOf(const QString& account) const;

 private:
  QList<QObject*> rows_;
  QStringList calls_;
};

// sessionListManager.
class FakeSessionListModel : public FakeListModel {
  Q_OBJECT
  Q_PROPERTY(int toppedSessionCount MEMBER toppedSessionCount_ NOTIFY toppedSessionCountChanged)

 public:
  using FakeListModel::FakeListModel;

  Q_INVOKABLE QString getSessionAccount(int index) { return rowValue(index, "account"); }
  Q_INVOKABLE int getSessionTotype(int index) { return rowValue(index, "totype").toInt(); }
  Q_INVOKABLE int getSessionIndex(const QString& account) { return indexOf(account); }
  Q_INVOKABLE void wipeData();
  Q_INVOKABLE void removeSession(const QString& account) { record("removeSession", {account}); }
  Q_INVOKABLE void resetUnReadMsgCount(const QString& account) { record("resetUnReadMsgCount", {account}); }
  Q_INVOKABLE void setTop(const QString& account) { record("setTop", {account}); }
  Q_INVOKABLE void cancelTop(const QString& account) { record("cancelTop", {account}); }

 signals:
  void toppedSessionCountChanged();
  void setTopSessionExceedAllowMaximum();

 private:
  int toppedSessionCount_ = 0;
};

// searchMsgManager.
class FakeSearchMsgModel : public FakeListModel {
  Q_OBJECT

 public:
  using FakeListModel::FakeListModel;

  Q_INVOKABLE void filterMsg(const QString& key, int size = 3) { record("filterMsg", {key, size}); }
  Q_INVOKABLE void filterMsgByAccount(const QString& key, const QString& sAccountId, bool isGroup) {
    record("filterMsgByAccount", {key, sAccountId, isGroup});
  }
};

// contactsManagerproxy.
class FakeContactsProxyModel : public FakeListModel {
  Q_OBJECT

 public:
  using FakeListModel::FakeListModel;

 public slots:
  void startFilter(const QString& text, bool filterMore) { record("startFilter", {text, filterMore}); }
  void startFilter(const QString& text) { record("startFilter", {text}); }
};

// groupManagerproxy.
class FakeGroupsProxyModel : public FakeListModel {
  Q_OBJECT

 public:
  using FakeListModel::FakeListModel;

 public slots:
  void startFilter(const QString& text) { record("startFilter", {text}); }
  void startFilterMore(const QString& text) { record("startFilterMore", {text}); }
};
