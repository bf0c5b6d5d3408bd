#include "conversations/im_session_thread.h"

#include <QThread>

#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "core/sql_literal.h"

void SessionWorker::doUpdateMsgCount(QString account, int type, quint64 ticket) {
  if (type != 0 && type != 1) return;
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

void SessionWorker::doUpdateAtFlag(QString account) {
  TAPIInterface* core = ImUiInterface::instance();
  const QByteArray text = account.toUtf8();
  const int a2 = core->SearchAtMsg(text.constData(), 2);
  const int a1 = core->SearchAtMsg(text.constData(), 1);
  emit msgAtFlagChange(account, a1 > 0 ? 1 : a2 > 0 ? 2 : 0);
}

ImSessionThread::ImSessionThread(QObject* parent)
    : QObject(parent), m_pThread(new QThread(this)), m_pWorker(new SessionWorker) {
  SessionWorker* worker = m_pWorker;
  connect(worker, &SessionWorker::msgCountChange, this, &ImSessionThread::msgCountChange);
  connect(worker, &SessionWorker::msgAtFlagChange, this, &ImSessionThread::msgAtFlagChange);
  worker->moveToThread(m_pThread);
  connect(this, &ImSessionThread::updateMsgCount, worker, &SessionWorker::doUpdateMsgCount);
  connect(this, &ImSessionThread::updateAtFlag, worker, &SessionWorker::doUpdateAtFlag);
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
