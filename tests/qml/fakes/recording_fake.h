// Fakes of the managers the pages reach through the root context. Each is a
// property map (later pages give it the properties they read) that records
// every call made through call() and answers with canned results.
#pragma once

#include <QQmlPropertyMap>
#include <QStringList>
#include <QVariantMap>

class QQmlContext;

class RecordingFake : public QQmlPropertyMap {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit RecordingFake(QObject* parent = nullptr);

  QStringList calls() const { return calls_; }
  // Records "name(arguments joined by ,)" and returns the canned result of
  // name (undefined when none was set).
  Q_INVOKABLE QVariant call(const QString& name, const QVariantList& arguments = {});
  Q_INVOKABLE void setResult(const QString& name, const QVariant& result) { results_[name] = result; }
  Q_INVOKABLE void clearCalls();

 signals:
  void callsChanged();

 protected:
  // For fakes with invokables of their own: the map serves the derived
  // class's meta-object.
  template <class Derived>
  RecordingFake(Derived* derived, QObject* parent) : QQmlPropertyMap(derived, parent) {}

 private:
  QStringList calls_;
  QVariantMap results_;
};

// The manager factory: createPostClass() publishes the post-login fakes,
// each once, under the names the pages use.
class FakeClassManager : public RecordingFake {
  Q_OBJECT

 public:
  FakeClassManager(QQmlContext* rootContext, QObject* parent = nullptr);

  Q_INVOKABLE void createPostClass();
  Q_INVOKABLE QObject* manager(const QString& name) const;

 private:
  QQmlContext* rootContext_;
  QMap<QString, RecordingFake*> managers_;
};
