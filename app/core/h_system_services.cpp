/*
 * Answers the helper's questions about time, processes and the network through Qt, and supplies
 * the defaults a fake inherits: a real timer and an openUrl that does nothing. Commands run
 * synchronously and block the caller, while detached starts do not wait for the program to end.
 * Changes of the online state bypass these methods and reach the helper by signal.
 */
#include "core/h_system_services.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkConfigurationManager>
#include <QProcess>
#include <QTimer>

#include "core/h_global.h"

// Qt 5 has no other view of the online state than the bearer manager.
QT_WARNING_DISABLE_DEPRECATED

namespace {

// How long a killed command may take to go.
constexpr int kKillWaitMs = 1000;

}  // namespace

void HSystemServices::singleShot(int msec, QObject* context, std::function<void()> action) {
  QTimer::singleShot(msec, context, std::move(action));
}

void HSystemServices::openUrl(const QUrl&) {}

HRealSystemServices::HRealSystemServices(HGlobal* helper) {
  auto* network = new QNetworkConfigurationManager;
  // Held as a plain QObject, which is why isOnline casts it back; its destruction together with
  // these services also ends the connection to the helper.
  m_network.reset(network);
  QObject::connect(network, &QNetworkConfigurationManager::onlineStateChanged, helper, &HGlobal::onlineStateChanged);
}

HRealSystemServices::~HRealSystemServices() = default;

qint64 HRealSystemServices::now() { return QDateTime::currentSecsSinceEpoch(); }

qint64 HRealSystemServices::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

int HRealSystemServices::run(const QString& program, const QStringList& arguments, int waitMs) {
  QProcess process;
  process.start(program, arguments, QIODevice::ReadOnly);
  // The limit applies to starting and finishing separately, so a waitMs of 3000 allows nearly 6000
  // ms before the kill.
  if (!process.waitForStarted(waitMs)) return -1;
  if (process.waitForFinished(waitMs)) return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  process.kill();
  process.waitForFinished(kKillWaitMs);
  return -1;
}

bool HRealSystemServices::startDetached(const QString& program, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProgram(program);
  process.setProcessEnvironment(environment);
  return process.startDetached();
}

bool HRealSystemServices::isOnline() { return static_cast<QNetworkConfigurationManager*>(m_network.get())->isOnline(); }

void HRealSystemServices::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
