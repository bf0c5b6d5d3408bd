#include "conversations/im_session_manager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <algorithm>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_thread.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/msg_content.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/singletons.h"
#include "core/sql_literal.h"
#include "core/store_if_changed.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"

namespace {

constexpr int kSessionPageSize = 30;
constexpr int kHistoryBatch = 60;
constexpr int kAtRefillSettleMs = 200;
const char* const kSessionTimeFormat = "yyyy-MM-dd hh:mm:ss";
const QString kSessionColumns =
    "id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,sendflag,"
    "sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

bool isSessionRecallNotice(int msgtype) { return msgtype == HGlobal::Revoke || msgtype == HGlobal::VDRevoke; }

// The rows of one conversation in vd_message (deleted rows excluded); ""
// for a type that has no conversation of messages.
QString conversationFilter(const QString& account, int type) {
  const QString who = sqlLiteral(account);
  if (type == 0) return "(fromuser=" + who + " or touser=" + who + ") and totype=0 and deleted=0";
  if (type == 1) return "(touser=" + who + ") and totype=1 and deleted=0 and touser=fromgroup";
  return QString();
}

// The conversation a message map belongs to by meaning: the group for a
// group message, else the other party.
QString sessionConversationOf(const QVariantMap& map) {
  if (map.value("totype").toInt() != 0) return map.value("touser").toString();
  return ImUiInterface::getSessionAccount(map.value("fromuser").toString(), map.value("touser").toString());
}

// The first cell of a query as a number; 0 when there is none.
qlonglong selectNumber(const QString& sql) {
  const long handle = core()->DBSelectSql(utf8(sql).constData());
  qlonglong value = 0;
  if (handle != 0 && core()->DBGetRecordCount(handle) > 0)
    value = QString::fromUtf8(core()->DBGetStrValue(handle, 0, 0)).toLongLong();
  core()->DBRelease(handle);
  return value;
}

// Whether recalling message id takes one off the unread count of
// conversation key: a received message the user has not read yet (its
// serial id above the conversation's read mark).
bool recallLowersCount(int id, const QString& key) {
  return selectNumber("SELECT count(*) FROM vd_message WHERE id=" + QString::number(id) +
                      " and sendflag=0 and serialid>coalesce((SELECT maxreadsid FROM vd_messagenew WHERE account=" +
                      sqlLiteral(key) + "),0)") > 0;
}

}  // namespace

ImSessionManagerPrivate::ImSessionManagerPrivate() : m_pMsgThread(std::make_unique<ImMsgThread>(ImUiInterface::instance())) {}

ImSessionManagerPrivate::~ImSessionManagerPrivate() = default;

ImSessionManager* ImSessionManager::instance() { return HSingleton<ImSessionManager>::instance(); }

ImSessionManager::ImSessionManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImSessionManagerPrivate>()) {
  traceCall("ImSessionManager");
  d->q = this;
  d->m_pMsgThread->setResultHandler([this](const QVariantMap& map) { updateDataToView(map); });
  subscribeToNotify(this);
  connect(this, &ImSessionManager::downloadHistoryFinished, this, &ImSessionManager::doLoadMoreHistory);
  setMyAccount(QString::fromUtf8(core()->GetMyAccount()));
}

ImSessionManager::~ImSessionManager() {
  traceCall("~ImSessionManager");
  d->m_pMsgThread.reset();
  clearData();
}

QString ImSessionManager::getQuerySql(const QString& account, int type, int offset, int count) {
  const QString limit = QString(" LIMIT %1,%2").arg(offset).arg(count);
  if (isGroupNotifyAccount(account))
    return "SELECT id,msgid,groupaccount,content,seeflag,sendtime FROM vd_groupnotifymessage where deleted=0 "
           "ORDER BY sendtime DESC, id DESC" +
           limit;
  const QString filter = conversationFilter(account, type);
  if (filter.isEmpty()) return QString();
  return "SELECT " + kSessionColumns + " FROM vd_message WHERE " + filter + " ORDER BY sendtime DESC, id DESC" + limit;
}

QString ImSessionManager::getMyAccount() { return myAccount(); }

ImSessionBasePrivate* ImSessionManager::sessionData() { return d.get(); }

QString ImSessionManager::myAccount() { return d->m_sMyAccount; }

void ImSessionManager::setMyAccount(const QString& account) {
  VLOG << "key = " << account;
  storeIfChanged(this, d->m_sMyAccount, account, &ImSessionManager::myAccountChanged);
}

int ImSessionManager::unReadMsgCount() { return d->m_nUnReadMsgCount; }

void ImSessionManager::setUnReadMsgCount(const int& count) {
  VLOG << "key = " << count;
  storeIfChanged(this, d->m_nUnReadMsgCount, count, &ImSessionManager::unReadMsgCountChanged);
}

int ImSessionManager::champflag() { return ImContactsManager::instance()->getChampflag(d->m_sCurrentSessionId); }

bool ImSessionManager::isMuted(const QString& key, int totype) {
  return totype == 0 ? ImContactsManager::instance()->checkMute(key) : ImGroupManager::instance()->checkMute(key);
}

void ImSessionManager::entrySession(QString sessionId, int type, bool isFromContact, QString name, QString icon) {
  VLOG << "sessionId = " << sessionId << " type = " << type << " isFromContact = " << isFromContact;
  core()->UpdateLastRead(core()->CreateDialogID(), utf8(d->m_sCurrentSessionId).constData());
  ImSessionListManager* sessions = ImSessionListManager::instance();
  if (ImMsgEntity* row = sessions->getSession(sessionId)) {
    const int count = row->unReadMsgCount();
    if (!isMuted(sessionId, type)) setUnReadMsgCount(std::max(d->m_nUnReadMsgCount - count, 0));
    row->setUnReadMsgCount(0);
  }
  if (type == 1)
    fillCurrentGroup(sessionId);
  else
    ImContactsManager::instance()->getDetail(sessionId);
  setCurrentSessionId(sessionId);
  HConfig::instance()->setValue("CURRENT_SESSION_ID", sessionId);
  setCurrentSessionType(type);
  HGlobal::instance()->clearTransferState();

  // One reset: the old rows leave and the first page arrives without row
  // signals in between. The old rows are taken off the list before they are
  // deleted, so their deletion announces nothing either.
  beginResetModel();
  setNoMoreMsg(false);
  const QList<QObject*> old = m_rows;
  m_rows.clear();
  d->listMap.clear();
  d->m_nPageCount = 0;
  d->m_nLoadedCount = 0;
  qDeleteAll(old);
  const int loaded = loadMessage(sessionId, type, d->m_nLoadedCount, true, kSessionPageSize);
  endResetModel();
  emit itemCountChanged();

  sessions->resetUnReadMsgCount(sessionId);
  sessions->resetAtflag(sessionId);
  if (isFromContact) {
    // The conversation may have no list row yet: a placeholder creates it
    // as an empty conversation, leaving an existing row's preview alone.
    const QVariantMap placeholder = {{"id", 999999999},
                                     {"fromuser", QString::fromUtf8(core()->GetMyAccount())},
                                     {"touser", sessionId},
                                     {"content", QString()},
                                     {"sendflag", 1},
                                     {"sendstate", 2},
                                     {"msgtype", 0},
                                     {"totype", type},
                                     {"fromgroup", type == 1 ? sessionId : QString()},
                                     {"icon", icon},
                                     {"name", name},
                                     {"sendtime", QDateTime::currentDateTime().toString(kSessionTimeFormat)}};
    sessions->updateData(placeholder, true);
  }
  if (loaded <= kSessionPageSize) loadMoreMsg(true);
  core()->UpdateLastRead(core()->CreateDialogID(), utf8(sessionId).constData());
  core()->SetCurChatSession(utf8(sessionId).constData());
}

void ImSessionManager::fillCurrentGroup(const QString& groupid) {
  ImGroupManager* groups = ImGroupManager::instance();
  ImGroupEntity* group = groups->getGroupEntity(groupid);
  // Without a list row or a group entity the values are cleared, so the
  // previous group's name cannot stand for this one.
  QString groupname;
  QString groupIcon;
  int title = 0;
  if (ImMsgEntity* row = ImSessionListManager::instance()->getSession(groupid)) {
    groupname = row->name();
    groupIcon = row->icon();
    title = row->title();
  } else if (group) {
    groupname = group->groupname();
    groupIcon = group->grouplogo();
    title = group->title();
  }
  // The code and its time left come only with the group's own answer (its
  // information or its code): another group's must not stand for them.
  if (groupid != d->m_sCurrentSessionId) {
    groups->setCode(QString());
    groups->setCountdown(0);
  }
  groups->setGroupname(groupname);
  groups->setGroupIcon(groupIcon);
  groups->setTitle(title);
  groups->setMemberCount(groups->getMemberCount(groupid));
  if (group) {
    groups->setInfo(group->groupinfo());
    groups->setBoard(group->board());
    groups->setTopmsg(group->topmsg());
    groups->setType(group->type());
    groups->setRole(group->role());
    groups->setOwner(group->ownerId());
    groups->setAdmins(group->admins());
    groups->setMaxmember(group->maxmember());
  }
  if (groups->groupname().isEmpty() || groups->groupIcon().isEmpty() || groups->memberCount() == 0)
    groups->getGroupInfo(groupid, false);
}

void ImSessionManager::loadMoreMsg(bool isFirstEnter) {
  emit aboutToLoadMoreMsg();
  if (!HGlobal::instance()->isOnline()) {
    emit downloadHistoryFinished(true);
    return;
  }
  int beginId = -1;
  if (!m_rows.isEmpty() && !isFirstEnter) {
    // Rows of unsent messages carry no server id: the oldest row with one.
    int i = m_rows.size() - 1;
    while (i > 0 && static_cast<ImMsgEntity*>(m_rows.at(i))->msgid() < 1) --i;
    beginId = static_cast<ImMsgEntity*>(m_rows.at(i))->msgid();
  }
  VLOG << "account = " << d->m_sCurrentSessionId << " beginId = " << beginId;
  core()->GetHistoryMsg(utf8(d->m_sCurrentSessionId).constData(), beginId, kHistoryBatch);
}

void ImSessionManager::doLoadMoreHistory(bool success) {
  VLOG << "begin";
  if (!d->m_bIsLoadingAtMsg && success) {
    const int read = loadMessage(d->m_sCurrentSessionId, d->m_nCurrentSessionType, d->m_nLoadedCount, false, kSessionPageSize);
    setNoMoreMsg(read <= 0);
  } else {
    setNoMoreMsg(true);
  }
}

void ImSessionManager::addDataToView(QVariantMap map) {
  if (map.isEmpty()) return;
  const QString account = sessionConversationOf(map);
  if (account != d->m_sCurrentSessionId) {
    VLOG << account << " not this session! return !";
    return;
  }
  const int id = map.value("id").toInt();
  if (d->listMap.contains(id)) return;
  if (!isGroupNotifyAccount(account)) {
    ImContactsManager::instance()->insertUserCard(map.value("fromuser").toString(), &map);
  }
  auto* entity = new ImMsgEntity(map);
  d->listMap.insert(id, entity);
  insert(0, entity);
  // The stored row is now the newest of the conversation: the next page
  // starts one further down.
  noteRowInserted();
}

void ImSessionManager::updateDataToView(QVariantMap map) {
  addDataToView(map);
  ImSessionListManager::instance()->updateData(map);
  ImHistoryManager::instance()->addDataToView(map);
}

ImMsgEntity* ImSessionManager::getMsgEntity(int id) {
  ImMsgEntity* row = d->listMap.value(id);
  if (!row) VLOG << "not contants !!!";
  return row;
}

int ImSessionManager::getMsgIndexByid(int id) {
  for (int i = 0; i < m_rows.size(); ++i)
    if (static_cast<ImMsgEntity*>(m_rows.at(i))->id() == id) return i;
  return -1;
}

void ImSessionManager::rememberAtMsg(const QString& key, const QVariantMap& map) {
  VLOG << (d->m_oAtMsgs.contains(key) ? "update at msg:" : "new at msg:") << map.value("id").toInt();
  d->m_oAtMsgs.insert(key, map);
}

int ImSessionManager::getToLastAtMessage() {
  const auto at = d->m_oAtMsgs.constFind(d->m_sCurrentSessionId);
  if (at == d->m_oAtMsgs.constEnd()) return -1;
  const int id = at->value("id").toInt();
  if (d->listMap.contains(id)) {
    const int index = getMsgIndexByid(id);
    if (index >= 0) return index;
  }
  const QString account = d->m_sCurrentSessionId;
  const int type = d->m_nCurrentSessionType;
  const QString sendtime = at->value("sendtime").toString();
  d->m_bIsLoadingAtMsg = true;
  resetStatus();
  const QList<QVariantMap> newer = queryMessage(account, type, at->value("msgid").toInt(), sendtime);
  parseData(newer, false);
  // The older rows start below the last row read, counted in the page
  // order (notices included), so none is skipped or shown twice.
  const QString filter = conversationFilter(account, type);
  const int lastId = newer.isEmpty() ? 0 : newer.last().value("id").toInt();
  QString above = "sendtime>" + sqlLiteral(sendtime);
  if (lastId > 0) above += " or (sendtime=" + sqlLiteral(sendtime) + " and id>=" + QString::number(lastId) + ")";
  if (!filter.isEmpty()) {
    d->m_nLoadedCount = static_cast<int>(selectNumber("SELECT count(*) FROM vd_message WHERE " + filter + " and (" + above + ")"));
    loadMessage(account, type, d->m_nLoadedCount, false, kSessionPageSize);
  }
  HGlobal::instance()->singleShot(kAtRefillSettleMs, this, [this] { onFinishLoadAtMessage(); });
  return newer.size() - 1;
}

QVariantMap ImSessionManager::lastAtMe() {
  const auto at = d->m_oAtMsgs.constFind(d->m_sCurrentSessionId);
  if (at == d->m_oAtMsgs.constEnd() || at->value("atflag").toInt() != 1) return {};
  const int id = at->value("id").toInt();
  return {{"id", id}, {"index", d->listMap.contains(id) ? getMsgIndexByid(id) : -1}};
}

void ImSessionManager::onFinishLoadAtMessage() { d->m_bIsLoadingAtMsg = false; }

void ImSessionManager::updateGroupNotifyContentById(int id, int msgid) {
  const QString sql = "SELECT content FROM vd_groupnotifymessage WHERE msgid=" + QString::number(msgid);
  const long handle = core()->DBSelectSql(utf8(sql).constData());
  if (handle != 0 && core()->DBGetRecordCount(handle) > 0) {
    const QString content = QString::fromUtf8(
        QJsonDocument::fromJson(QByteArray(core()->DBGetStrValue(handle, 0, 0))).toJson(QJsonDocument::Indented));
    ImMsgEntity* row = d->listMap.value(id);
    if (row && row->msgid() == msgid) row->setContent(content);
  }
  core()->DBRelease(handle);
}

void ImSessionManager::updateUnReadMsgCount() { ImSessionListManager::instance()->doUpdateUnReadMsgCount(); }

QStringList ImSessionManager::livingAccounts() {
  QStringList accounts = ImGroupManager::instance()->isSyncAccounts();
  if (d->m_nCurrentSessionType == 1) accounts << d->m_sCurrentSessionId;
  accounts << ImContactsManager::instance()->isSyncAccounts();
  if (d->m_nCurrentSessionType == 0) accounts << d->m_sCurrentSessionId;
  return accounts;
}

void ImSessionManager::reselect() {
  for (ImMsgEntity* row : qAsConst(d->listMap)) row->setSelected(false);
}

void ImSessionManager::setAllMessageRead(QString account, int type) {
  traceCall("ImSessionManager::setAllMessageRead", account, type);
  core()->UpdateLastRead(core()->CreateDialogID(), utf8(account).constData());
}

void ImSessionManager::setAllMessageRead() {
  traceCall("ImSessionManager::setAllMessageRead");
  core()->DBExecSql("UPDATE vd_messagenew SET unread=0, maxreadsid=serialid");
}

QList<QVariantMap> ImSessionManager::queryMessage(const QString& account, int type, int msgid, const QString& sendtime) {
  const QString filter = conversationFilter(account, type);
  if (filter.isEmpty()) return {};
  const QString sql = "SELECT " + kSessionColumns + " FROM vd_message WHERE " + filter + " and sendtime>=" + sqlLiteral(sendtime) +
                      " ORDER BY sendtime DESC, id DESC";
  const long handle = core()->DBSelectSql(utf8(sql).constData());
  QList<QVariantMap> maps;
  if (handle != 0) maps = parseSqlParamToMsgs(handle, msgid, false);
  core()->DBRelease(handle);
  return maps;
}

void ImSessionManager::wipeData() {
  traceCall("ImSessionManager::wipeData");
  d->m_oAtMsgs.clear();
  ImSessionBase::wipeData();
}

void ImSessionManager::onNotify(const UIMessage* pMsg) {
  switch (pMsg->m_Method) {
    case 100008:
      onMessageStored(pMsg);
      break;
    case 100011:
      if (pMsg->m_Arg1 == d->m_sCurrentSessionId) {
        VLOG << "emit needReloadMsg";
        emit needReloadMsg(pMsg->m_Arg1);
      }
      break;
    case 200201:
    case 200202:
      if (isEndedSessionAnswer(pMsg)) break;
      if (pMsg->m_nStatus == 0) {
        VLOG << "send reply " << maskSecrets(pMsg->m_Arg1);
      } else {
        VWARN << "send reply " << pMsg->m_nStatus << " " << maskSecrets(pMsg->m_Arg1);
      }
      if (ImMsgEntity* row = d->listMap.value(pMsg->m_nDialogID)) row->setSendstate(pMsg->m_nStatus == 0 ? 1 : 0);
      break;
    case 200401:
      VLOG << "_REQUEST_GETHISTORY emit downloadHistoryFinished(true)";
      emit downloadHistoryFinished(true);
      break;
    default:
      break;
  }
}

void ImSessionManager::onMessageStored(const UIMessage* pMsg) {
  ImLoginManager::instance()->setIsRelogin(false);
  // Pushed messages, and messages of the history synchronisation only into
  // a database made at this login.
  if (pMsg->m_nStatus != 0 && !(pMsg->m_nStatus == 1 && !HConfig::instance()->hasDb())) return;
  QVariantMap map = ImUiInterface::convJsonToVariantMap(pMsg->m_Arg1);
  HGlobal* global = HGlobal::instance();
  const QString from = map.value("fromuser").toString();
  if (from == global->accountSubscriptionNotify() || from == global->accountVordapayNotify() ||
      from == global->accountVordaclubNotify())
    return;
  const int totype = map.value("totype").toInt();
  const int sendflag = map.value("sendflag").toInt();
  const QString touser = map.value("touser").toString();
  const QString key = totype != 0 || sendflag == 1 ? touser : from;
  if (key == d->m_sMyAccount) return;
  if (totype == 1 && touser != map.value("fromgroup").toString()) return;

  const int msgtype = map.value("msgtype").toInt();
  const bool recall = isSessionRecallNotice(msgtype);
  // Whether this very message dissolves its group; an earlier notice of
  // any model must not decide it.
  bool dissolves = false;
  if (msgtype == HGlobal::GroupNotify) {
    map.insert("content", getGroupNotifyContent(map.value("content").toString()));
    dissolves = totype == 1 && d->m_sNotify == "destroy";
  } else if (msgtype == HGlobal::Red) {
    map.insert("content", HTranslator::instance()->getString("hint_sdhbqzsjsck"));
  } else if (recall) {
    applyRecallNotice(map, key);
  }

  map.insert("progress", 0);
  const QString remark = map.value("remark").toString();
  ImContactsManager* contacts = ImContactsManager::instance();
  const QString name = contacts->getName(from);
  const QString logo = contacts->getLogo(from);
  const int id = map.value("id").toInt();
  const bool video = msgtype == HGlobal::Video;
  if (!remark.isEmpty() && !recall) {
    readRemarkKeys(msgtype, ImUiInterface::convJsonToVariantMap(remark), map.value("content").toString(), &map);
    if (isFileMessage(msgtype) && map.value("localpath").toString().isEmpty()) {
      const QString folder = ImLoginManager::instance()->getLocalDataPath(video ? HGlobal::Picture : msgtype);
      const QString address = video ? map.value("content").toString() : map.value("fileurl").toString();
      const QString fileName = video ? urlFileName(address) : map.value("fileName").toString();
      const QString path = chooseLocalPath(core(), folder, fileName, id, address);
      if (!path.isEmpty() && updateLocalPath(id, path)) map.insert("localpath", path);
    }
    if (video) chooseVideoPath(&map);
  }

  const bool open = key == d->m_sCurrentSessionId;
  if (open) {
    if (sendflag == 1) map.insert("sendstate", 1);
    if (!recall) {
      addDataToView(map);
      ImHistoryManager::instance()->addDataToView(map);
    } else if (!(msgtype == HGlobal::VDRevoke && d->listMap.contains(map.value("content").toString().toInt()))) {
      // The notice is stored among the conversation's rows though never
      // shown: the next page starts one further down. A second-kind recall
      // also deletes its target from the store, a row read already, so the
      // two cancel out.
      noteRowInserted();
    }
    emit listViewToEnd();
    const QString localPath = map.value("localpath").toString();
    const QString address = video ? map.value("content").toString() : map.value("fileurl").toString();
    if (isFileMessage(msgtype) && msgtype != HGlobal::File && !localPath.isEmpty() && !address.isEmpty() &&
        !checkFileExists(localPath))
      fetchUnasked(&map, address, localPath);
  }

  map.insert("fromName", name.isEmpty() ? QString() : name + ": ");
  ImSessionListManager* sessions = ImSessionListManager::instance();
  if (dissolves) {
    emit destroyGroupNotify(key);
    d->m_sNotify.clear();
  } else if (!recall) {
    sessions->updateData(map);
  }

  if (from != HConfig::instance()->currentAccount() && !open) {
    if (pMsg->m_nStatus == 0 && !isMuted(key, totype)) {
      global->playSound(HGlobal::MESSAGE);
      emit global->messagesReceivedAlert();
      if (!recall && sendflag != 1) setUnReadMsgCount(d->m_nUnReadMsgCount + 1);
    }
    if (!recall && sendflag != 1) {
      if (ImMsgEntity* row = sessions->getSession(key)) row->setUnReadMsgCount(row->unReadMsgCount() + 1);
    }
  }

  const int atflag = map.value("atflag").toInt();
  if (atflag > 0) {
    if (!dissolves) rememberAtMsg(key, map);
    emit atMsgNotify(key, name, logo, atflag);
  }
}

void ImSessionManager::applyRecallNotice(const QVariantMap& notice, const QString& key) {
  const int target = notice.value("content").toString().toInt();
  ImMsgEntity* row = d->listMap.value(target);
  if (row) {
    const QString revoker =
        ImUiInterface::convJsonToVariantMap(notice.value("remark").toString()).value("Revoker").toString();
    const QString sentence = getRevokeMsgRemarkString(revoker, row->fromuser(), notice.value("sendflag").toInt());
    row->setRevokeflag(1);
    row->setRemark(sentence);
    ImHistoryManager::instance()->updateRemark(target, sentence);
  }
  ImSessionListManager* sessions = ImSessionListManager::instance();
  ImMsgEntity* session = sessions->getSession(key);
  if (!session) return;
  // The list row changes only when the recalled message is its last one.
  if (session->id() == target) {
    if (row)
      sessions->updateData(row->getData());
    else
      session->setRevokeflag(1);
  }
  if (session->unReadMsgCount() > 0 && recallLowersCount(target, key))
    session->setUnReadMsgCount(session->unReadMsgCount() - 1);
}
