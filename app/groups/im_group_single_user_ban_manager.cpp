#include "groups/im_group_single_user_ban_manager.h"

#include <QJsonObject>
#include <QMetaType>
#include <QSet>
#include <QThread>
#include <algorithm>

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_ui_interface.h"
#include "core/layer_links.h"
#include "core/singletons.h"
#include "groups/im_group_manager.h"

namespace {

// A number as it comes, a text as a decimal number; anything else is 0.
int IntOf(const QJsonValue& value) {
  if (value.isDouble()) return value.toInt();
  if (value.isString()) return value.toString().toInt();
  return 0;
}

}  // namespace

void ImGroupSingleUserBanManagerWorker::doGetUserInfoMap(const QJsonArray& array, const QStringList& listed) {
  QSet<QString> seen(listed.begin(), listed.end());
  QList<QVariantMap> maps;
  for (const QJsonValue& element : array) {
    const QJsonObject user = element.toObject();
    if (!user.contains(QLatin1String("account"))) continue;
    // The mute holds members only: the owner and the admins are never held,
    // and a row of theirs could not be freed by whoever opens the list.
    const int role = IntOf(user.value(QLatin1String("role")));
    if (role == 1 || role == 2) continue;
    const QString account = user.value(QLatin1String("account")).toString();
    if (seen.contains(account)) continue;
    seen.insert(account);
    maps << QVariantMap{{"account", account},
                        {"name", user.value(QLatin1String("name")).toString()},
                        {"logo", user.value(QLatin1String("logo")).toString()},
                        {"champflag", IntOf(user.value(QLatin1String("champflag")))},
                        {"crowntype", IntOf(user.value(QLatin1String("crowntype")))},
                        {"authtype", IntOf(user.value(QLatin1String("authtype")))},
                        {"userid", IntOf(user.value(QLatin1String("userid")))}};
  }
  emit getUserInfoMapFinished(maps);
}

bool ImGroupSingleUserBanManager::s_bUsersBanPending = false;

ImGroupSingleUserBanManager* ImGroupSingleUserBanManager::instance() {
  return HSingleton<ImGroupSingleUserBanManager>::instance();
}

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupSingleUserBanManager::ImGroupSingleUserBanManager()
    : ImGroupKeyedList("account"), m_pThread(new QThread(this)), m_pWorker(new ImGroupSingleUserBanManagerWorker) {
  traceCall("ImGroupSingleUserBanManager");
  qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
  m_pWorker->moveToThread(m_pThread);
  connect(this, &ImGroupSingleUserBanManager::getUserInfoMap, m_pWorker,
          &ImGroupSingleUserBanManagerWorker::doGetUserInfoMap);
  connect(m_pWorker, &ImGroupSingleUserBanManagerWorker::getUserInfoMapFinished, this,
          &ImGroupSingleUserBanManager::doInitData);
  connect(ImGroupManager::instance(), &ImGroupManager::setUsersBanResult, this,
          &ImGroupSingleUserBanManager::setUsersBanResult);
  subscribeToNotify(this);
  m_pThread->start();
}

ImGroupSingleUserBanManager::~ImGroupSingleUserBanManager() {
  traceCall("~ImGroupSingleUserBanManager");
  ImGroupKeyedList::wipeData();
  m_pThread->quit();
  m_pThread->wait();
  // The thread's loop has ended, so nothing runs on the worker any more;
  // deleted here rather than by a deferred delete, which needs an event
  // loop that may be gone at the program's end.
  delete m_pWorker;
}

void ImGroupSingleUserBanManager::initData(const QJsonArray& array) {
  VLOG << array.size();
  if (array.isEmpty()) {
    emit initDataFinished(0);
    return;
  }
  ++m_nConversionsSent;
  emit getUserInfoMap(array, listedKeys());
}

void ImGroupSingleUserBanManager::wipeData() {
  m_nDroppedUpTo = m_nConversionsSent;
  ImGroupKeyedList::wipeData();
}

void ImGroupSingleUserBanManager::doInitData(const QList<QVariantMap>& maps) {
  VLOG << maps.size();
  if (++m_nConversionsDone <= m_nDroppedUpTo) {
    VLOG << "asked before the list was wiped";
    emit initDataFinished(0);
    return;
  }
  // The list may have changed since the worker's copy was taken.
  QList<QObject*> made = listNew(maps, [](const QVariantMap& map) { return new ImUserEntity(map, nullptr); });
  if (!made.isEmpty()) {
    std::reverse(made.begin(), made.end());
    appendList(made, false);
  }
  emit initDataFinished(made.size());
}

void ImGroupSingleUserBanManager::updateSelected(const QString& account, bool selected) {
  VLOG << account << selected;
  setFlag(account, "selected", selected);
}

bool ImGroupSingleUserBanManager::containsAccount(const QString& account) { return isListed(account); }

QStringList ImGroupSingleUserBanManager::banUsers() { return listedKeys(); }

void ImGroupSingleUserBanManager::setUsersBan(const QString& groupid, const QStringList& users, bool isBan) {
  VLOG << groupid << users << isBan;
  s_bUsersBanPending = true;
  m_sPendingGroupId = groupid;
  m_oPendingUsers = users;
  m_bPendingBan = isBan;
  ImGroupManager::instance()->setUsersBan(groupid, users, isBan);
}

void ImGroupSingleUserBanManager::setUsersBan(const QString& groupid, const QStringList& users) {
  setUsersBan(groupid, users, true);
}

void ImGroupSingleUserBanManager::setUsersBanResult(int result) {
  VLOG << result << s_bUsersBanPending;
  if (!s_bUsersBanPending) return;
  s_bUsersBanPending = false;
  if (result != 0) return;
  if (m_sPendingGroupId == ImConversationLink::installed()->currentSessionId()) {
    if (m_bPendingBan) {
      ImGroupManager::instance()->getBanUsers(m_sPendingGroupId, 0);
    } else {
      for (const QString& account : m_oPendingUsers) removeData(account);
    }
  }
  emit setUsersBanIsOk(m_bPendingBan);
}

void ImGroupSingleUserBanManager::onNotify(const UIMessage*) {}
