#include "conversations/im_history_manager.h"

#include <utility>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/sql_literal.h"
#include "core/ui_core.h"
#include "core/ui_message.h"

namespace {

constexpr int kPageSize = 30;
constexpr int kServerBatch = 60;
constexpr int kSpecialHistoryReply = 200402;
const QString kColumns =
    "id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,sendflag,"
    "sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath";

bool isRecallNotice(int msgtype) { return msgtype == HGlobal::Revoke || msgtype == HGlobal::VDRevoke; }

// The member's messages in the group: the filter of a page.
QString memberFilter(const QString& member, const QString& group) {
  return "(fromuser=" + sqlLiteral(member) + " AND touser=" + sqlLiteral(group) + ") and deleted=0";
}

}  // namespace

ImHistoryManager* ImHistoryManager::instance() { return HSingleton<ImHistoryManager>::instance(); }

ImHistoryManager::ImHistoryManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImHistoryManagerPrivate>()) {
  traceCall("ImHistoryManager");
  qRegisterMetaType<ImHistoryManager*>("ImHistoryManager*");
  subscribeToNotify(this);
  connect(this, &ImHistoryManager::grepMoreHistoryFinished, this, &ImHistoryManager::doGrepMoreHistory);
}

ImHistoryManager::~ImHistoryManager() {
  traceCall("~ImHistoryManager");
  wipeData();
  clearData();
}

QString ImHistoryManager::getQuerySql(const QString& account, int, int offset, int count) {
  if (account.isEmpty() || d->m_sCurrentSessionId.isEmpty()) return QString();
  // Ties of send time by id, so that pages at any offset follow one order.
  const QString sql = "SELECT " + kColumns + " FROM vd_message WHERE " + memberFilter(account, d->m_sCurrentSessionId) +
                      " ORDER BY sendtime DESC, id DESC LIMIT " + QString("%1,%2").arg(offset).arg(count);
  VLOG << sql;
  return sql;
}

QString ImHistoryManager::getMyAccount() { return QString::fromUtf8(core()->GetMyAccount()); }

ImSessionBasePrivate* ImHistoryManager::sessionData() { return d.get(); }

void ImHistoryManager::grepSession(QString sessionId, QString useraccount, int type) {
  VLOG << "sessionId = " << sessionId << " useraccount = " << useraccount << " type = " << type;
  setNoMoreMsg(false);
  setCurrentSessionId(sessionId);
  d->m_sUserAccount = useraccount;
  setCurrentSessionType(type);
  loadMessage(useraccount, type, d->m_nLoadedCount, false, kPageSize);
  grepMoreMsg();
}

void ImHistoryManager::grepMoreMsg() {
  emit aboutToGrepMoreMsg();
  if (!HGlobal::instance()->isOnline()) {
    emit grepMoreHistoryFinished(true);
    return;
  }
  int beginId = -1;
  if (!m_rows.isEmpty()) {
    // The oldest row the server knows. Rows without a server id are the
    // member's own messages not sent yet, newer than anything the server
    // has: with only those the newest server page (-1) is asked for.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
      const int msgid = static_cast<ImMsgEntity*>(m_rows.at(i))->msgid();
      if (msgid > 0) {
        beginId = msgid;
        break;
      }
    }
    VLOG << "getList() == NULL || getList()->size() == 0 false beginId: " << beginId;
  } else {
    VLOG << "getList() == NULL || getList()->size() == 0 true";
  }
  d->historyDialogId = core()->GetSpecialHistoryMsg(d->m_sCurrentSessionId.toUtf8().constData(),
                                                   d->m_sUserAccount.toUtf8().constData(), beginId, kServerBatch);
}

void ImHistoryManager::doGrepMoreHistory(bool success) {
  VLOG << "success = " << success;
  if (!success) {
    setNoMoreMsg(true);
    return;
  }
  const int read = loadMessage(d->m_sUserAccount, d->m_nCurrentSessionType, d->m_nLoadedCount, false, kPageSize);
  setNoMoreMsg(read <= 0);
}

void ImHistoryManager::onNotify(const UIMessage* pMsg) {
  if (pMsg->m_Method == kSpecialHistoryReply) {
    VLOG << "_REQUEST_HTTP_GETSPECIALMSG " << pMsg->m_nStatus;
    // A failed fetch still shows what the database holds.
    if (d->historyDialogId != 0 && pMsg->m_nDialogID == d->historyDialogId) {
      d->historyDialogId = 0;
      emit grepMoreHistoryFinished(true);
    }
  }
  VLOG << "end";
}

void ImHistoryManager::addDataToView(QVariantMap map) {
  if (map.isEmpty()) return;
  const QString from = map.value("fromuser").toString();
  const QString key = ImUiInterface::getSessionAccount(from, map.value("touser").toString());
  VLOG << "sAccount = " << key << " p->m_sUserAccount = " << d->m_sUserAccount
       << " currentSessionId = " << d->m_sCurrentSessionId << " sFromUser = " << from;
  // The rows are the member's messages in the group this browser shows.
  if (d->m_sUserAccount.isEmpty() || key != d->m_sCurrentSessionId || from != d->m_sUserAccount) return;
  const int id = map.value("id").toInt();
  if (id <= 0 || d->listMap.contains(id)) return;
  const int msgtype = map.value("msgtype").toInt();
  if (isRecallNotice(msgtype)) {
    // The member's notice is stored among the rows paged here though never
    // shown: the next page starts one further down. A second-kind recall
    // also deletes its target from the store; when that is a row read
    // already, the two cancel out.
    if (!(msgtype == HGlobal::VDRevoke && d->listMap.contains(map.value("content").toString().toInt())))
      noteRowInserted();
    return;
  }
  if (!isGroupNotifyAccount(key)) {
    ImContactsManager::instance()->insertUserCard(from, &map);
  }
  VLOG << "atflag = " << map.value("atflag").toInt();
  auto* entity = new ImMsgEntity(map);
  d->listMap.insert(id, entity);
  insert(0, entity);
  // The stored row is the member's newest: the next page starts one
  // further down.
  noteRowInserted();
}

int ImHistoryManager::addData(QList<QVariantMap> array) {
  VLOG << "array.size() = " << array.size();
  if (array.isEmpty()) return 0;
  const QList<QObject*> collected = newRows(array);
  if (collected.isEmpty()) return 0;
  appendList(collected, true);
  VLOG << "itemList.size() = " << m_rows.size() << " listMap.size() = " << d->listMap.size();
  emit itemCountChanged();
  return array.size();
}

void ImHistoryManager::removeData(int id) {
  VLOG << "id = " << id;
  ImMsgEntity* row = d->listMap.take(id);
  if (!row) return;
  remove(row);
  emit itemCountChanged();
  delete row;
  // A row the database no longer lists among the member's messages leaves
  // a gap above the offset: the next page starts one row higher, or it
  // would skip a row.
  const QString sql = "SELECT count(*) FROM vd_message WHERE id=" + QString::number(id) + " and " +
                      memberFilter(d->m_sUserAccount, d->m_sCurrentSessionId);
  const long handle = core()->DBSelectSql(sql.toUtf8().constData());
  const bool stillListed = handle != 0 && core()->DBGetRecordCount(handle) > 0 && core()->DBGetIntValue(handle, 0, 0) > 0;
  core()->DBRelease(handle);
  if (!stillListed) noteRowRemoved();
}

QList<int> ImHistoryManager::selectedIds() const {
  QList<int> ids;
  for (auto it = d->listMap.cbegin(); it != d->listMap.cend(); ++it)
    if (it.value()->selected()) ids.append(it.key());
  return ids;
}

void ImHistoryManager::removeSelectedMsg() {
  // Each deletion changes listMap: the ids are collected first.
  for (int id : selectedIds()) {
    VLOG << "id = " << id;
    // The open conversation deletes it everywhere: the core, its own row
    // and this browser's row.
    ImSessionManager::instance()->removeMsg(id);
  }
}

void ImHistoryManager::reselect() {
  for (ImMsgEntity* row : qAsConst(d->listMap)) row->setSelected(false);
}

void ImHistoryManager::forwardOneByOne(QStringList toList, int totype) {
  ImSessionManager* conversation = ImSessionManager::instance();
  for (int id : selectedIds()) {
    VLOG << "id = " << id << " totype = " << totype;
    conversation->transmitMsg(toList, id, totype);
  }
}

void ImHistoryManager::updateRemark(int id, const QString& remark) {
  if (ImMsgEntity* row = d->listMap.value(id)) row->setRemark(remark);
}
