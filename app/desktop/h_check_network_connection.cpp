/*
 * Pings one host, read once when the worker is built, and reports each result through the signal
 * that belongs to the slot called. Both slots share one mutex, so a second check waits for the
 * running one.
 */
#include "desktop/h_check_network_connection.h"

#include <QMutexLocker>

#include "core/app_log.h"
#include "core/build_type.h"
#include "core/h_config.h"
#include "core/h_global.h"

QString HCheckNetworkConnectionWorker::probeHost() {
  return HConfig::instance()
      ->valueInGroup(QStringLiteral("PingHost"), QString(), QString::fromLatin1(kBuiltInServerHost))
      .toString();
}

HCheckNetworkConnectionWorker::HCheckNetworkConnectionWorker(QObject* parent) : QObject(parent), m_host(probeHost()) {}

void HCheckNetworkConnectionWorker::doWork() {
  // Held through the emit too: a directly connected receiver must not call either slot, as the
  // mutex is not recursive.
  QMutexLocker lock(&m_mutex);
  const bool result = HGlobal::instance()->ping(m_host);
  VLOG << "Current network connection status: " << result;
  emit resultReady(result);
}

void HCheckNetworkConnectionWorker::doWorkCheckHardConnection() {
  QMutexLocker lock(&m_mutex);
  const bool result = HGlobal::instance()->ping(m_host);
  emit resultCheckHardConnectionReady(result);
}
