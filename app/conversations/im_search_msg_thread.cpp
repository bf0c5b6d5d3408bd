#include "conversations/im_search_msg_thread.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QThread>

#include "conversations/im_session_base.h"
#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "core/sql_literal.h"

namespace {

// The message columns in the order of the message map.
const QString kSearchColumns =
    "id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,sendflag,"
    "sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath";

// Plain text messages whose content holds the search pattern, bound to the
// one "?", neither deleted nor recalled, outside the system conversations
// (accountid is the number that leads the conversation's account).
const char kMatchFilter[] =
    "content like ? escape '\\' and msgtype = 0 and deleted = 0 and revokeflag = 0 and"
    " accountid not in (4000001, 4000002, 4000003, 4000004)";

// The statement with the search pattern bound: its handle, 0 when it fails.
long selectMatches(const QString& sql, const QString& pattern) {
  const QByteArray text = pattern.toUtf8();
  const char* texts[] = {text.constData()};
  return ImUiInterface::instance()->DBSelectSql(sql.toUtf8().constData(), texts, 1);
}

// Groups the user is in: listed and not left, removed or dissolved.
const char kJoinedGroups[] = "select groupid from vd_group where groupstate = 0";

// The rows of a statement as plain maps, with the search pattern bound when
// there is one; empty when it fails.
QList<QVariantMap> selectMaps(const QString& sql, const QString& pattern = QString()) {
  TAPIInterface* db = ImUiInterface::instance();
  const long handle = pattern.isEmpty() ? db->DBSelectSql(sql.toUtf8().constData()) : selectMatches(sql, pattern);
  QList<QVariantMap> maps;
  if (handle != 0) {
    // The showTime rule needs a previous row of this read only.
    QDateTime lastTime;
    maps = readMessageRows(db, handle, -1, false, &lastTime).maps;
  } else {
    VLOG << "query failed";
  }
  db->DBRelease(handle);
  return maps;
}

}  // namespace

QString SearchMsgWorker::searchPattern(const QString& key) {
  if (key.isEmpty()) return QString();
  QString escaped;
  for (const QChar c : key) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString SearchMsgWorker::conversationSearchSql(int size, const QString& me) {
  const QString self = sqlLiteral(me);
  // Each match is keyed by its conversation, so a partner's received and
  // sent messages make one result. The newest match is the greatest send
  // time, then id, as one text key; SQLite takes the bare id from the row
  // that holds the max().
  const QString matches =
      "select id, sendtime, totype, case when totype = 1 then fromgroup when fromuser = " + self +
      " then touser else fromuser end as account from vd_message where " + kMatchFilter +
      " and ((totype = 1 and fromgroup in (" + kJoinedGroups + ")) or (totype = 0 and (fromuser <> " + self +
      " or touser <> " + self + ")))";
  return "select id, account, cnt from (select id, account, count(1) as cnt,"
         " max(coalesce(sendtime, '') || printf('|%012d', id)) as newest from (" +
         matches + ") group by totype, account) order by newest desc limit " + QString::number(size > 0 ? size : 20);
}

QString SearchMsgWorker::messagesByIdSql(const QStringList& ids) {
  return "select " + kSearchColumns + " from vd_message where id in (" + ids.join(',') + ") order by sendtime desc, id desc";
}

QString SearchMsgWorker::accountSearchSql(const QString& sAccountId, bool isGroup) {
  const QString account = sqlLiteral(sAccountId);
  const QString conversation =
      isGroup ? "fromgroup = " + account + " and totype = 1 and fromgroup in (" + kJoinedGroups + ")"
              : "(fromuser = " + account + " or touser = " + account + ") and totype = 0";
  return "select " + kSearchColumns + " from vd_message where " + conversation + " and " + kMatchFilter +
         " order by sendtime desc, id desc";
}

QList<QVariantMap> SearchMsgWorker::grepConversations(const QString& key, int size, const QString& me) {
  const QString pattern = searchPattern(key);
  if (pattern.isEmpty()) return {};
  const QString sql = conversationSearchSql(size, me);
  VLOG << "searchSQL:" << sql;
  TAPIInterface* db = ImUiInterface::instance();
  const long handle = selectMatches(sql, pattern);
  if (handle == 0) {
    VLOG << "query failed";
    db->DBRelease(handle);
    return {};
  }
  QHash<int, QPair<QString, int>> found;
  QStringList ids;
  for (int row = 0, count = db->DBGetRecordCount(handle); row < count; ++row) {
    const int id = db->DBGetIntValue(handle, row, 0);
    found.insert(id, {QString::fromUtf8(db->DBGetStrValue(handle, row, 1)), db->DBGetIntValue(handle, row, 2)});
    ids << QString::number(id);
  }
  db->DBRelease(handle);
  if (ids.isEmpty()) return {};
  QList<QVariantMap> maps = selectMaps(messagesByIdSql(ids));
  for (QVariantMap& map : maps) {
    const QPair<QString, int> conversation = found.value(map.value("id").toInt());
    map.insert("account", conversation.first);
    map.insert("sendMsgCount", conversation.second);
  }
  return maps;
}

QList<QVariantMap> SearchMsgWorker::doFilterMsgByAccount(const QString& key, const QString& sAccountId, bool isGroup) {
  const QString pattern = searchPattern(key);
  if (pattern.isEmpty()) return {};
  const QString sql = accountSearchSql(sAccountId, isGroup);
  VLOG << "searchSql:" << sql;
  return selectMaps(sql, pattern);
}

void SearchMsgWorker::doGrepMsg(QString key, int size, QString me, quint64 ticket) {
  emit grepMsgFinished(grepConversations(key, size, me), ticket);
}

ImSearchMsgThread::ImSearchMsgThread(QObject* parent)
    : QObject(parent), m_pThread(new QThread(this)), m_pWorker(new SearchMsgWorker) {
  qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
  connect(m_pWorker, &SearchMsgWorker::grepMsgFinished, this, &ImSearchMsgThread::grepMsgFinished);
  m_pWorker->moveToThread(m_pThread);
  connect(this, &ImSearchMsgThread::grepMsg, m_pWorker, &SearchMsgWorker::doGrepMsg);
  m_pThread->start();
}

ImSearchMsgThread::~ImSearchMsgThread() {
  m_pThread->quit();
  m_pThread->wait();
  // The loop has ended, so nothing runs on the worker any more; deleted here
  // rather than by a deferred delete, which needs an event loop that may be
  // gone at the program's end.
  delete m_pWorker;
}
