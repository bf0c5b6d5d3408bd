// The manager factory: starts the IM core once the QML engine exists,
// creates the managers and list models through their singleton accessors
// and publishes them to QML as properties of the root context. Before login
// QML sees "classManager" and "imLoginManager"; createPostClass, called by
// the login page after a successful login, adds the sixteen others. The
// published objects belong to their accessors (deleted in reverse creation
// order when the program ends), never to the factory. GUI thread only.
#pragma once

#include <QObject>
#include <memory>

class QQmlContext;
class ImCreateClassManagerPrivate;

class ImCreateClassManager : public QObject {
  Q_OBJECT

 public:
  // Starts the IM core, publishes itself as "classManager", follows the
  // application's aboutToQuit, and creates the group manager and the
  // conversation list, whose dataComplete re-announces the member counts.
  ImCreateClassManager(QQmlContext* rootContext, QObject* parent);
  // Stops the IM core; deletes none of the published objects.
  ~ImCreateClassManager() override;

  // Publishes the login manager as "imLoginManager".
  Q_INVOKABLE void initPreClass();
  // Creates (once) and publishes the sixteen post-login objects in their
  // fixed order and gives the proxies their source models; a later call
  // publishes the same objects again.
  Q_INVOKABLE void createPostClass();

 public slots:
  void onQuit();

 private:
  std::unique_ptr<ImCreateClassManagerPrivate> d;
};
