// Background network check: the owner's signals and a worker that pings the
// probe host (the "PingHost" setting) on whatever thread it lives on. The
// worker's two slots never overlap.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

class HCheckNetworkConnectionThread : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void checkNetworkConnection();
  void networkConnectionStateChanged(bool isOnline);
  void checkHardConnection();
  void hardConnectionStateChanged(bool isConnect);
};

class HCheckNetworkConnectionWorker : public QObject {
  Q_OBJECT

 public:
  // Reads the probe host where it is created (the GUI thread).
  explicit HCheckNetworkConnectionWorker(QObject* parent = nullptr);
  // The host the checks ping.
  static QString probeHost();

 signals:
  void resultReady(bool result);
  void resultCheckHardConnectionReady(bool result);

 public slots:
  void doWork();
  void doWorkCheckHardConnection();

 private:
  const QString m_host;
  QMutex m_mutex;
};
