#include "conversations/im_session_thread.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>

#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "core/sql_literal.h"

namespace {

// Requests waiting behind one before the worker reads every count at once:
// at least this many, and at least a sixth of the conversations last read,
// as one read of the whole table costs about as much as reads of one row
// for a sixth of it.
constexpr quint64 kMinBacklogForFullRead = 64;
constexpr quint64 kRowsPerOneRowRead = 6;

}  // namespace

SessionWorker::SessionWorker(const std::atomic<quint64>* issued, QObject* parent)
    : QObject(parent), m_issued(issued) {}

void SessionWorker::doUpdateMsgCount(const QString& account, int type, quint64 ticket) {
  if (type != 0 && type != 1) return;
  // With enough requests waiting, every count is read at once; a request
  // sent before that read began has its answer in it.
  const quint64 worthReadingAll =
      std::max(kMinBacklogForFullRead, static_cast<quint64>(m_counts.size()) / kRowsPerOneRowRead);
  if (ticket > m_countsCover && m_issued->load(std::memory_order_acquire) - ticket >= worthReadingAll) {
    const quint64 cover = m_issued->load(std::memory_order_acquire);
    if (readAllCounts()) m_countsCover = cover;
  }
  if (ticket <= m_countsCover) {
    emit msgCountChange(account, m_counts.value(account), ticket);
    return;
  }
  // The conversation key is the table's key: one row, whatever the peer's
  // side of its last message.
  const QString sql = "select unread from vd_messagenew where account=" + sqlLiteral(account);
  TAPIInterface* core = ImUiInterface::instance();
  const long handle = core->DBSelectSql(sql.toUtf8().constData());
  if (handle == 0) {
    VLOG << "query failed" << account;
    return;
  }
  const int count = core->DBGetRecordCount(handle) > 0 ? core->DBGetIntValue(handle, 0, 0) : 0;
  core->DBRelease(handle);
  emit msgCountChange(account, count, ticket);
}

void SessionWorker::doUpdateMsgCounts(QStringList accounts, QList<int> types, quint64 firstTicket) {
  const int count = std::min(accounts.size(), types.size());
  for (int i = 0; i < count; ++i) doUpdateMsgCount(accounts.at(i), types.at(i), firstTicket + static_cast<quint64>(i));
}

bool SessionWorker::readAllCounts() {
  TAPIInterface* core = ImUiInterface::instance();
  const long handle = core->DBSelectSql("select account, unread from vd_messagenew");
  if (handle == 0) {
    VLOG << "query failed";
    return false;
  }
  m_counts.clear();
  const int rows = core->DBGetRecordCount(handle);
  for (int row = 0; row < rows; ++row) {
    const char* values[2];
    core->DBGetRowValues(handle, row, values, 2);
    // A key stored twice answers with its first row, as the one-row read does.
    const QString account = QString::fromUtf8(values[0]);
    if (!m_counts.contains(account)) m_counts.insert(account, std::atoi(values[1]));
  }
  core->DBRelease(handle);
  return true;
}

void SessionWorker::doUpdateAtFlag(const QString& account) {
  TAPIInterface* core = ImUiInterface::instance();
  const QByteArray text = account.toUtf8();
  const int a2 = core->SearchAtMsg(text.constData(), 2);
  const int a1 = core->SearchAtMsg(text.constData(), 1);
  emit msgAtFlagChange(account, a1 > 0 ? 1 : a2 > 0 ? 2 : 0);
}

void SessionWorker::doUpdateAtFlags(QStringList accounts) {
  for (const QString& account : qAsConst(accounts)) doUpdateAtFlag(account);
}

ImSessionThread::ImSessionThread(QObject* parent)
    : QObject(parent), m_pThread(new QThread(this)), m_pWorker(new SessionWorker(&m_issued)) {
  SessionWorker* worker = m_pWorker;
  connect(worker, &SessionWorker::msgCountChange, this, &ImSessionThread::msgCountChange);
  connect(worker, &SessionWorker::msgAtFlagChange, this, &ImSessionThread::msgAtFlagChange);
  worker->moveToThread(m_pThread);
  connect(this, &ImSessionThread::updateMsgCounts, worker, &SessionWorker::doUpdateMsgCounts);
  connect(this, &ImSessionThread::updateAtFlags, worker, &SessionWorker::doUpdateAtFlags);
  m_pThread->start();
}

ImSessionThread::~ImSessionThread() {
  m_pThread->quit();
  m_pThread->wait();
  // The loop has ended, so nothing runs on the worker any more; deleted here
  // rather than by a deferred delete, which needs an event loop that may be
  // gone at the program's end.
  delete m_pWorker;
}
