// The smaller operations the chat page offers on messages and
// conversations: deleting messages, clearing a conversation, the @ mark, a
// message's stored remark, translation through the speech server, and the
// addresses of the report and group-information pages.
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_request_register.h"
#include "conversations/im_msg_thread.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "conversations/msg_content.h"
#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/sql_literal.h"
#include "core/ui_core.h"

namespace {

const char* const kTranslatePath = "/speech/translate/process.do";
const char* const kReportPage = "/app-share/index.html#/report";
const char* const kTribalGroupPage = "/app-share/index.html#/Tribalgroup";

// A value inside a page address: every character but the unreserved ones
// percent-encoded, so "&", "#", "+" or "/" cannot cut or change the query.
QString urlValue(const QString& value) { return QString::fromUtf8(QUrl::toPercentEncoding(value)); }

// The address in its fully encoded form.
QString fullyEncoded(const QString& url) {
  VLOG << "sUrl = " << maskSecrets(url);
  const QString encoded = QString::fromUtf8(QUrl(url, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded));
  VLOG << "sUrl encoded = " << maskSecrets(encoded);
  return encoded;
}

}  // namespace

void ImSessionManager::removeMsg(int id) {
  VLOG << "id = " << id;
  ImHistoryManager* history = ImHistoryManager::instance();
  ImMsgEntity* row = d->listMap.value(id);
  // The history browser shows older rows the open conversation may not
  // have loaded: a delete from there reaches the store as well.
  ImMsgEntity* shown = row ? row : history->sessionData()->listMap.value(id);
  // The group-notification conversation's rows are notices, numbered in
  // their own table: a message of the same number is another row.
  const bool notice = row && isGroupNotifyAccount(d->m_sCurrentSessionId);
  if (shown) {
    if (row && indexOf(row) == 0) previewAfterNewest();
    if (notice) {
      if (!ImUiInterface::instance()->execSql("update vd_groupnotifymessage set deleted=1 where id=" +
                                              QString::number(id)))
        VWARN << "the notice was not deleted " << id;
    } else if (id > 0) {  // a row whose send failed before it was stored has nothing to delete
      if (core()->DeleteMessage(id) == 1)
        VLOG << "remove from db done! " << id;
      else
        VWARN << "remove from db failed " << id;
    }
    if (shown->sendflag() == 0 && carriesOwnFile(shown->msgtype())) {
      ImUiInterface::removeFile(shown->localpath());
      if (shown->msgtype() == HGlobal::Video) ImUiInterface::removeFile(shown->orilocalpath());
    }
    if (row) {
      d->listMap.remove(id);
      remove(row);
      delete row;
      noteRowRemoved();
    }
  }
  if (!notice) history->removeData(id);
}

void ImSessionManager::previewAfterNewest() {
  ImMsgEntity* session = ImSessionListManager::instance()->getSession(d->m_sCurrentSessionId);
  if (!session) return;
  VLOG << "remove the end index, modify sessionList info !!!";
  auto* next = qobject_cast<ImMsgEntity*>(get(1));
  if (!next) {
    session->setContent(QString());
    session->setFromName(QString());
    return;
  }
  // A row that arrived while the conversation was open carries its
  // sender's name but no "name: " prefix yet.
  QString fromName = next->fromName();
  if (fromName.isEmpty() && !next->name().isEmpty()) fromName = next->name() + ": ";
  session->setId(next->id());
  session->setContent(next->content());
  session->setMsgid(next->msgid());
  session->setMsgtype(next->msgtype());
  session->setFromName(fromName);
  session->setRevokeflag(next->revokeflag());
}

void ImSessionManager::removeSelectedMsg() {
  // Deleting changes listMap: the ids are taken first.
  QList<int> ids;
  for (auto it = d->listMap.cbegin(); it != d->listMap.cend(); ++it)
    if (it.value()->selected()) ids << it.key();
  VLOG << "ids = " << ids;
  for (int id : ids) removeMsg(id);
}

void ImSessionManager::clearMsg(QString sessionId) {
  VLOG << "sessionId = " << sessionId;
  if (sessionId.isEmpty()) return;
  if (sessionId == d->m_sCurrentSessionId) {
    // No stored row of the conversation is left to page through.
    resetStatus();
  }
  d->m_oAtMsgs.remove(sessionId);
  ImSessionListManager* sessions = ImSessionListManager::instance();
  sessions->resetUnReadMsgCount(sessionId);
  sessions->resetAtflag(sessionId);
  if (ImMsgEntity* session = sessions->getSession(sessionId)) {
    session->setContent(QString());
    session->setFromName(QString());
  }
  if (!isGroupNotifyAccount(sessionId)) {
    if (core()->DeleteAllMessagesOfUser(sessionId.toUtf8().constData()) != 1)
      VWARN << "clearing the stored messages failed " << sessionId;
    return;
  }
  VLOG << "group notification account = " << sessionId;
  const QString account = sqlLiteral(sessionId);
  ImUiInterface* db = ImUiInterface::instance();
  if (!db->execSql("delete from vd_messagenew where account=" + account)) VWARN << "vd_messagenew not cleared";
  if (!db->execSql("update vd_groupnotifymessage set deleted=1")) VWARN << "vd_groupnotifymessage not cleared";
  if (!db->execSql("delete from vd_message where fromuser=" + account)) VWARN << "vd_message not cleared";
}

void ImSessionManager::clearAtFlag(QString sessionId) {
  VLOG << "sessionId = " << sessionId;
  core()->ClearAtFlag(sessionId.toUtf8().constData());
}

QString ImSessionManager::getMsgRemark(int id) {
  const QString remark = storedMsgRemark(core(), id);
  VLOG << "id = " << id << " remark = " << remark;
  return remark;
}

void ImSessionManager::translate(int id, QString from, QString to, QString text) {
  VLOG << "id = " << id << " from = " << from << " to = " << to << " text = " << text;
  const QString url = ImUiInterface::instance()->getUrl(kTranslatePath);
  const QJsonObject body{{"transid", QString::fromUtf8(core()->NewTransID(""))},
                         {"cmd", "translate"},
                         {"from", from},
                         {"to", to},
                         {"text", text}};
  // Replies to other requests can carry a number equal to a message id: the
  // request gets a dialog id of its own, which leads back to the message.
  const int dialogId = core()->CreateDialogID();
  ImMsgRequestRegister::instance()->registerTranslation(dialogId, id);
  const QByteArray json = QJsonDocument(body).toJson();
  core()->SendPost(dialogId, url.toUtf8().constData(), json.constData());
}

QString ImSessionManager::pageUrl(const QString& page, const QString& ticket) {
  return ImUiInterface::instance()->getUrl(page) + "?language=" + HTranslator::instance()->currentLanguageString() +
         "&ticket=" + urlValue(ticket);
}

QString ImSessionManager::getOpenReportUrl(QString toId, QString toName, int type, QString ticket) {
  VLOG << "toId = " << toId << " toName = " << toName << " type = " << type;
  return fullyEncoded(pageUrl(kReportPage, ticket) + "&fromMobile=" + urlValue(HConfig::instance()->currentUserMobile()) +
                      "&toId=" + urlValue(toId) + "&toName=" + urlValue(toName) + "&type=" + QString::number(type));
}

QString ImSessionManager::getShowGroupInfoListUrl(QString groupId, QString ticket) {
  VLOG << "groupId = " << groupId;
  return fullyEncoded(pageUrl(kTribalGroupPage, ticket) + "&groupId=" + urlValue(groupId));
}

QString ImSessionManager::decryptString(QString text, int version) {
  VLOG << "version = " << version;
  return QString::fromUtf8(core()->DecryptString(text.toUtf8().constData(), version));
}
