#include "core/unasked_fetch_gate.h"

#include <QFileInfo>
#include <QUrl>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/singletons.h"
#include "core/ui_core.h"

namespace {

// Where today's spending (the fetches ended) is kept, so that a restart
// does not renew it; the bounds held by running fetches are not, since a
// fetch cut off by the program's end took no more than it had read.
const QString kGroup = QStringLiteral("UnaskedFetches");
const QString kDayKey = QStringLiteral("day");
const QString kBytesKey = QStringLiteral("bytes");

// True when both the address as written and as Qt encodes it (which turns
// a decimal or hexadecimal host into dotted form, and may drop a default
// port) name the service's storage: whichever of them a fetch goes to.
bool onServiceStorage(const QString& url) {
  const QByteArray written = url.toUtf8();
  const QByteArray encoded = QUrl(url).toEncoded(QUrl::RemoveFragment);
  return core()->IsServiceFileUrl(written.constData()) && core()->IsServiceFileUrl(encoded.constData());
}

}  // namespace

UnaskedFetchGate* UnaskedFetchGate::instance() { return HSingleton<UnaskedFetchGate>::instance(); }

UnaskedFetchGate::UnaskedFetchGate() : QObject(nullptr) {}

UnaskedFetchGate::~UnaskedFetchGate() = default;

qint64 UnaskedFetchGate::spentToday() {
  const QDate today = m_today ? m_today() : QDate::currentDate();
  if (!m_day.isValid()) {
    m_day = QDate::fromString(HConfig::instance()->valueInGroup(kDayKey, kGroup, QString()).toString(), Qt::ISODate);
    m_spent = HConfig::instance()->valueInGroup(kBytesKey, kGroup, 0).toLongLong();
  }
  if (today != m_day) {
    m_day = today;
    m_spent = 0;
  }
  return m_spent;
}

qint64 UnaskedFetchGate::heldToday() const {
  qint64 held = 0;
  for (const TFetch& fetch : m_running)
    if (fetch.day == m_day) held += fetch.bound;
  return held;
}

int UnaskedFetchGate::mediaRunning() const {
  int count = 0;
  for (const TFetch& fetch : m_running) count += !fetch.path.isEmpty();
  return count;
}

UnaskedFetchGate::TAnswer UnaskedFetchGate::ask(const QString& url, qint64 bound, const QString& path) {
  if (url.isEmpty() || !onServiceStorage(url)) return {Elsewhere, QString()};
  if (!path.isEmpty()) {
    const auto copy = m_copies.constFind(url);
    if (copy != m_copies.constEnd()) {
      if (QFileInfo(*copy).isFile()) return {Copied, *copy};
      m_copies.erase(copy);
    }
  }
  const auto running = m_running.constFind(url);
  if (running != m_running.constEnd()) return {InFlight, path.isEmpty() ? QString() : running->path};
  const auto failure = m_failures.constFind(url);
  if (failure != m_failures.constEnd()) return {Failed, QString(), *failure};
  const qint64 left = m_budget - spentToday();
  if (bound > left) return {OverBudget, QString()};
  if (bound > left - heldToday() || (!path.isEmpty() && mediaRunning() >= kMediaFetchesAtOnce))
    return {Later, QString()};
  m_running.insert(url, {path, bound, m_day});
  return {Fetch, QString()};
}

void UnaskedFetchGate::end(const QString& url, int state, qint64 bytes) {
  const auto running = m_running.constFind(url);
  if (running == m_running.constEnd()) return;
  const TFetch fetch = *running;
  m_running.erase(running);
  const qint64 cost = state == HGlobal::DownloadTooLarge ? fetch.bound : qBound(qint64(0), bytes, fetch.bound);
  // A fetch begun on an earlier day counts on none: that day is over.
  const qint64 spent = spentToday();
  if (cost > 0 && fetch.day == m_day) {
    m_spent = spent + cost;
    HConfig::instance()->setValueInGroup(kDayKey, kGroup, m_day.toString(Qt::ISODate));
    HConfig::instance()->setValueInGroup(kBytesKey, kGroup, m_spent);
  }
  if (state == HGlobal::DownloadFailed || state == HGlobal::DownloadTooLarge) m_failures.insert(url, state);
  if (!fetch.path.isEmpty() && state != HGlobal::DownloadNone) {
    if (state == HGlobal::Downloaded) m_copies.insert(url, fetch.path);
    emit ended(url, fetch.path, state);
  }
  // Later, not from within this call: a caller asking again at once would
  // start its fetch inside the end of another.
  QMetaObject::invokeMethod(this, &UnaskedFetchGate::roomMade, Qt::QueuedConnection);
}

void UnaskedFetchGate::forget() {
  m_running.clear();
  m_copies.clear();
  m_failures.clear();
}

void UnaskedFetchGate::setDailyBudget(qint64 bytes) { m_budget = bytes; }

void UnaskedFetchGate::setToday(std::function<QDate()> today) { m_today = std::move(today); }
