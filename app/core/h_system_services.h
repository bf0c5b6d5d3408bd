// What the global helper asks of the system: the clock of its sleep check
// and recall windows, external commands (ping), starting the restarter,
// whether the machine is online, and the desktop's handlers of addresses. Tests put fakes in place (HGlobal::setSystemServices).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class HGlobal;
class QObject;

class HSystemServices {
 public:
  virtual ~HSystemServices() = default;
  // Seconds since the epoch.
  virtual qint64 now() = 0;
  // Milliseconds since the epoch; a clock stepped in seconds need not say.
  virtual qint64 nowMs() { return now() * 1000; }
  // Runs the program and waits up to waitMs for it: its exit code when it
  // ended normally in time; -1 when it could not start, crashed or was still
  // running (it is then killed, with a short wait).
  virtual int run(const QString& program, const QStringList& arguments, int waitMs) = 0;
  // Starts the program detached with the given environment; false when it
  // could not be started.
  virtual bool startDetached(const QString& program, const QProcessEnvironment& environment) = 0;
  // The system's view of the network.
  virtual bool isOnline() = 0;
  // Runs action once after msec on the GUI thread, unless context is
  // destroyed first (QTimer::singleShot; a stepped clock in tests).
  virtual void singleShot(int msec, QObject* context, std::function<void()> action);
  // Hands a checked address to the desktop's handler (HGlobal::openLink and
  // openLocalFile only). Fakes open nothing unless they say otherwise.
  virtual void openUrl(const QUrl& url);
};

// The real system: the wall clock, QProcess, and Qt's network configuration
// manager, whose changes of the online state go to the helper's
// onlineStateChanged while these services are in place.
class HRealSystemServices : public HSystemServices {
 public:
  explicit HRealSystemServices(HGlobal* helper);
  ~HRealSystemServices() override;
  qint64 now() override;
  qint64 nowMs() override;
  int run(const QString& program, const QStringList& arguments, int waitMs) override;
  bool startDetached(const QString& program, const QProcessEnvironment& environment) override;
  bool isOnline() override;
  void openUrl(const QUrl& url) override;

 private:
  std::unique_ptr<QObject> m_network;
};
