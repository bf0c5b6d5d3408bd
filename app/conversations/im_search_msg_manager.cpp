/*
 * Serves message searches as a list model. A search clears the rows, takes a new ticket and reads
 * its matches as plain maps, which are completed with names and pictures before parseData turns
 * them into rows. filterMsg and filterMsgByAccount do all of this within the call; grepMsg sends
 * the key, account and ticket to the search thread, and onFinished takes the answer later. The
 * ticket decides whether that answer still belongs to the latest search.
 */
#include "conversations/im_search_msg_manager.h"

#include "contacts/im_contacts_manager.h"
#include "conversations/im_search_msg_thread.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_manager.h"

ImSearchMsgManager* ImSearchMsgManager::instance() { return HSingleton<ImSearchMsgManager>::instance(); }

ImSearchMsgManager::ImSearchMsgManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImSearchMsgManagerPrivate>()) {
  traceCall("ImSearchMsgManager");  // the factory's order of construction is observed here
  d->m_pThread = std::make_unique<ImSearchMsgThread>();
  qRegisterMetaType<ImSearchMsgManager*>("ImSearchMsgManager*");
  connect(d->m_pThread.get(), &ImSearchMsgThread::grepMsgFinished, this, &ImSearchMsgManager::onFinished);
}

ImSearchMsgManager::~ImSearchMsgManager() {
  traceCall("~ImSearchMsgManager");
  // Has to run here: it reaches d through the virtual sessionData(), which the base destructor
  // could no longer do.
  wipeData();
  d->m_pThread.reset();
}

QString ImSearchMsgManager::getQuerySql(const QString&, int, int, int) { return QString(); }

QString ImSearchMsgManager::getMyAccount() { return QString::fromUtf8(ImUiInterface::instance()->GetMyAccount()); }

ImSessionBasePrivate* ImSearchMsgManager::sessionData() { return d.get(); }

quint64 ImSearchMsgManager::startSearch() {
  wipeData();
  // If grepMsg took ticket 5 and filterMsg then raises it to 6, the answer carrying 5 is dropped
  // in onFinished.
  return ++d->m_nTicket;
}

void ImSearchMsgManager::filterMsg(QString key, int size) {
  VLOG << "key = " << key << " size = " << size;
  startSearch();
  showConversations(SearchMsgWorker::grepConversations(key, size, HConfig::instance()->currentAccount()));
}

void ImSearchMsgManager::filterMsgByAccount(QString key, QString sAccountId, bool isGroup) {
  VLOG << "key = " << key << " sAccountId = " << sAccountId << " isGroup = " << isGroup;
  startSearch();
  QList<QVariantMap> maps = SearchMsgWorker::doFilterMsgByAccount(key, sAccountId, isGroup);
  // These rows keep their senders' names and pictures, so showConversations is not used.
  finishMaps(&maps);
  parseData(maps, false);
  emit grepMsgFinished();
}

void ImSearchMsgManager::grepMsg(QString key, int size) {
  VLOG << "key = " << key << " size = " << size;
  const quint64 ticket = startSearch();
  if (SearchMsgWorker::searchPattern(key).isEmpty()) {
    emit grepMsgFinished();
    return;
  }
  emit d->m_pThread->grepMsg(key, size, HConfig::instance()->currentAccount(), ticket);
}

void ImSearchMsgManager::onFinished(QList<QVariantMap> maps, quint64 ticket) {
  if (ticket != d->m_nTicket) {
    VLOG << "superseded search dropped: " << ticket;
    return;
  }
  showConversations(std::move(maps));
}

void ImSearchMsgManager::showConversations(QList<QVariantMap> maps) {
  finishMaps(&maps);
  ImContactsManager* contacts = ImContactsManager::instance();
  ImGroupManager* groups = ImGroupManager::instance();
  // The row shows its conversation, not the sender of its message.
  for (QVariantMap& map : maps) {
    const QString account = map.value("account").toString();
    if (map.value("totype").toInt() == 1) {
      map.insert("name", groups->getGroupname(account));
      map.insert("icon", groups->getGrouplogo(account));
      // Zeros replace the badges of the message's sender, which finishMaps has just entered; a
      // group shows none.
      map.insert("champflag", 0);
      map.insert("crowntype", 0);
      map.insert("authtype", 0);
      map.insert("title", groups->getTitle(account));
    } else {
      contacts->insertUserCard(account, &map);
      map.insert("title", 0);
    }
  }
  parseData(maps, false);
  emit grepMsgFinished();
}
