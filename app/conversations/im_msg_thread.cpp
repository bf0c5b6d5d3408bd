#include "conversations/im_msg_thread.h"

#include <QDateTime>
#include <atomic>

#include "api/api_interface.h"
#include "core/app_log.h"
#include "core/im_ui_interface.h"

namespace {

const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

// The text of column of stored message id; invalid when there is no such row.
QVariant storedMsgValue(TAPIInterface* core, int id, const char* column) {
  const QByteArray sql =
      (QStringLiteral("SELECT %1 FROM vd_message WHERE id=%2").arg(QLatin1String(column)).arg(id)).toUtf8();
  const long handle = core->DBSelectSql(sql.constData());
  QVariant value;
  if (handle != 0 && core->DBGetRecordCount(handle) > 0) value = QString::fromUtf8(core->DBGetStrValue(handle, 0, 0));
  core->DBRelease(handle);
  return value;
}

}  // namespace

QString storedMsgRemark(TAPIInterface* core, int id) { return storedMsgValue(core, id, "remark").toString(); }

int nextUnstoredMsgId() {
  static std::atomic<int> next{0};
  return --next;
}

QVariantMap submitPreparedMsg(TAPIInterface* core, const QVariantMap& prepared) {
  const QByteArray touser = prepared.value("touser").toString().toUtf8();
  const QByteArray content = prepared.value("content").toString().toUtf8();
  const QByteArray extension = prepared.value("extension").toString().toUtf8();
  const int type = prepared.value("msgtype").toInt();
  const int id = prepared.value("file").toBool()
                     ? core->SendMsgFile(touser.constData(), type, content.constData(), extension.constData())
                     : core->SendMsgIM(touser.constData(), type, content.constData(), extension.constData());
  QVariantMap map = prepared.value("map").toMap();
  if (id > 0) {
    map.insert("id", id);
  } else {
    // Nothing was stored: the row shows the failure under an id of its own
    // instead of staying "sending" under 0, which any later such row shares.
    const int unstored = nextUnstoredMsgId();
    VWARN << "not stored: " << touser << " type " << type << " shown as " << unstored;
    map.insert("id", unstored);
    map.insert("sendstate", 0);
  }
  return map;
}

void MsgWorker::doSyncTextMsg(QVariantList messages) {
  VLOG << "doSyncTextMsg begin " << ImUiInterface::getCurrentTime();
  for (const QVariant& message : qAsConst(messages)) emit buildMsgResult(submitPreparedMsg(m_pCore, message.toMap()));
  VLOG << "doSyncTextMsg end " << ImUiInterface::getCurrentTime();
}

void MsgWorker::doTransmitMsg(QVariantMap source, QVariantList targets) {
  const int id = source.value("id").toInt();
  VLOG << "id = " << id << " msgtype = " << source.value("msgtype").toInt() << " targets = " << targets.size();
  if (id <= 0) return;  // never stored: nothing the core could copy
  for (const QVariant& item : qAsConst(targets)) {
    const QVariantMap target = item.toMap();
    const QString touser = target.value("touser").toString();
    const int newId = m_pCore->FwSendMsg(touser.toUtf8().constData(), id);
    QVariantMap map = source;
    map.insert("fromuser", target.value("fromuser"));
    map.insert("fromName", target.value("fromName"));
    map.insert("touser", touser);
    map.insert("sendflag", 1);
    map.insert("sendstate", 2);
    map.insert("totype", target.value("totype").toInt());
    map.insert("fromgroup", target.value("fromgroup").toString());
    map.insert("showTime", false);
    map.insert("icon", QString());
    map.insert("name", QString());
    map.insert("msgid", 0);
    map.insert("atflag", 0);
    map.insert("revokeflag", 0);
    map.insert("sendtime", QDateTime::currentDateTime().toString(kTimeFormat));
    if (newId > 0) {
      map.insert("id", newId);
      map.insert("remark", storedMsgRemark(m_pCore, newId));
    } else {
      const int unstored = nextUnstoredMsgId();
      VWARN << "forward of " << id << " to " << touser << " not stored; shown as " << unstored;
      map.insert("id", unstored);
      map.insert("sendstate", 0);
    }
    emit buildMsgResult(map);
  }
}

ImMsgThread::ImMsgThread(TAPIInterface* core, QObject* parent)
    : QObject(parent), m_pCore(core), m_pWorker(new MsgWorker(core)) {
  m_thread.setObjectName("ImMsgThread");
  m_pWorker->moveToThread(&m_thread);
  connect(this, &ImMsgThread::syncTextMsg, m_pWorker, &MsgWorker::doSyncTextMsg);
  connect(this, &ImMsgThread::transmitMsg, m_pWorker, &MsgWorker::doTransmitMsg);
  connect(m_pWorker, &MsgWorker::buildMsgResult, this, &ImMsgThread::onBuildMsgResult);
  m_thread.start(QThread::InheritPriority);
}

ImMsgThread::~ImMsgThread() {
  m_thread.quit();
  m_thread.wait();
  // The loop has ended, so nothing runs on the worker any more; deleted here
  // rather than by a deferred delete, which needs an event loop that may be
  // gone at the program's end. Results still queued to this object go with it.
  delete m_pWorker;
}

void ImMsgThread::onBuildMsgResult(QVariantMap map) {
  // The core may answer a stored row's send before the row gets here, and
  // that answer found no row to mark. The core records the outcome before it
  // answers, so the state stored now is either the final one or one whose
  // answer is still to come and will find the row.
  const int id = map.value("id").toInt();
  if (id > 0) {
    const QVariant state = storedMsgValue(m_pCore, id, "sendstate");
    if (state.isValid()) map.insert("sendstate", state.toInt());
  }
  if (m_onResult) m_onResult(map);
}
