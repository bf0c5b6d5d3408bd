// The contacts manager's requests to the service and the local operations
// that go with them (muting, the friend check, the pages' small caches).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_p.h"
#include "contacts/im_contacts_thread.h"
#include "contacts/im_search_user_manager.h"
#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/layer_links.h"
#include "core/ui_core.h"

namespace {

// The indented JSON text of a body, with its transaction id.
QByteArray bodyOf(QVariantMap body) {
  // The map is this function's own copy, so the caller's body stays unchanged. A "transid" already
  // in it would be replaced, since insert overwrites an existing key.
  body.insert("transid", QString::fromUtf8(core()->NewTransID("")));
  return QJsonDocument(QJsonObject::fromVariantMap(body)).toJson();
}

// A local file named by a "file:" URL as its path; other texts unchanged.
QString localPath(const QString& text) { return text.startsWith("file:") ? QUrl(text).toLocalFile() : text; }

// The caller creates the dialog id and stores it in its member before calling, so the answer can
// be matched however soon it arrives. Only the log line is masked; the command gets the full text.
void sendCommand(int (TAPIInterface::*command)(int, const char*), int did, const QVariantMap& body) {
  const QByteArray text = bodyOf(body);
  VLOG << maskSecrets(text);
  (core()->*command)(did, text.constData());
}

}  // namespace

// The id is written to *did before SendPost runs, so an answer is never compared with the previous
// request's id. Overwriting it also makes an earlier request of the same kind stale.
void ImContactsManager::sendPost(const char* path, int* did, QVariantMap body, bool language) {
  const QString url = core()->getUrl(path);
  VLOG << "sUrl = " << maskSecrets(url);
  *did = core()->CreateDialogID();
  if (language) body.insert("language", HTranslator::instance()->currentLanguageString());
  const QByteArray text = bodyOf(body);
  core()->SendPost(*did, url.toUtf8().constData(), text.constData());
}

void ImContactsManager::addFriend(const QString& account, const QString& msg) {
  VLOG << account << msg;
  sendPost("/friend/add.do", &d->m_nFriendAddDid, {{"friend", account}, {"invitemsg", msg}}, true);
}

void ImContactsManager::acceptFriend(const QString& account, const QString& cacheName) {
  VLOG << account << cacheName;
  cachedAcceptAccount() = account;
  // checkMoreMembers adds this list to its question, so a repeated acceptance must not enter the
  // account twice.
  if (!acceptedAccounts().contains(account)) acceptedAccounts() << account;
  cachedAcceptName() = cacheName;
  sendPost("/friend/accept.do", &d->m_nFriendAcceptDid, {{"friend", account}}, true);
}

void ImContactsManager::delFriend(const QString& account) {
  VLOG << account;
  // Kept until the answer comes, which is passed on together with this account. A second deletion
  // started before then replaces it, along with the dialog id.
  d->m_sFriendDelAccount = account;
  sendPost("/friend/delete.do", &d->m_nFriendDelDid, {{"friend", account}}, true);
}

void ImContactsManager::getFriendNotifyList(int pageSize, int startIndex) {
  VLOG << pageSize << startIndex;
  sendPost("/friend/getlist.do", &d->m_nFriendGetListDid, {{"pagesize", pageSize}, {"startindex", startIndex}}, true);
}

// The body starts empty, so only "language" and "transid" are sent.
void ImContactsManager::hasNewFriend() { sendPost("/friend/hasnewreq.do", &d->m_nFriendHasNewDid, {}, true); }

void ImContactsManager::addBlack(const QString& account) {
  VLOG << account;
  sendPost("/userinfo/user/setblack.do", &d->m_nAddBlackDid, {{"adduser", account}}, false);
}

// Uses the same path as addBlack; the key "deluser" instead of "adduser" selects the direction,
// and the separate dialog id keeps the two answers apart.
void ImContactsManager::removeBlack(const QString& account) {
  VLOG << account;
  sendPost("/userinfo/user/setblack.do", &d->m_nRemoveBlackDid, {{"deluser", account}}, false);
}

void ImContactsManager::setRemark(const QString& account, const QString& remark) {
  VLOG << account << remark;
  d->m_sRemarkAccount = account;
  sendPost("/userinfo/user/setremark.do", &d->m_nSetRemarkDid, {{"friend", account}, {"name", remark}}, false);
}

void ImContactsManager::getDetail(const QString& account) {
  VLOG << account;
  // Done before the request goes out, so the answer cannot set the flag first and then have it
  // cleared here. Other accounts leave the flag alone.
  if (account == ImConversationLink::installed()->currentSessionId()) setUpdateFinished(false);
  d->m_sDetailAccount = account;
  sendPost("/userinfo/user/getdetail.do", &d->m_nGetDetail, {{"account", account}}, false);
}

void ImContactsManager::searchAccount(const QString& key) {
  VLOG << key;
  // Emptied before sending, so rows of the previous search do not stand beside the new matches.
  ImSearchUserManager::instance()->wipeData();
  sendPost("/navigation/user/searchaccount.do", &d->m_nSearchAccountDid, {{"text", key}}, false);
}

void ImContactsManager::doBatchInvite(const QStringList& mobiles) {
  VLOG << mobiles;
  if (mobiles.isEmpty()) {
    emit batchInviteComplete(0);
    return;
  }
  // The numbers travel as one text: "111" and "222" become "111,222".
  sendPost("/userinfo/user/sendinviesm.do", &d->m_nBatchInviteDid, {{"mobiles", mobiles.join(',')}}, false);
}

void ImContactsManager::getCommonGroups(const QString& account) {
  const QByteArray text = bodyOf({{"language", "zh-CN"}, {"cmd", "getjoint"}, {"userid", account}});
  d->m_nGetCommonGroupsDid = core()->CreateDialogID();
  core()->GroupCommand(d->m_nGetCommonGroupsDid, text.constData());
}

void ImContactsManager::checkMoreMembers(const QString& groupid, const QStringList& accounts) {
  VLOG << groupid << accounts.size();
  // Returning before a dialog id is taken keeps an earlier check the latest one, so its answer
  // still counts. Accepted accounts alone do not cause a request, as only the list passed in is
  // tested.
  if (accounts.size() < 1) return;
  d->m_nCheckMoreMembersDid = core()->CreateDialogID();
  QVariantList users;
  // Accounts accepted during this run are added to every page. One that is also in the list passed
  // in is sent twice, as nothing removes duplicates here.
  for (const QString& account : accounts + acceptedAccounts()) users << QVariantMap{{"id", account}};
  sendCommand(&TAPIInterface::GroupCommand, d->m_nCheckMoreMembersDid,
              {{"language", "zh-CN"}, {"cmd", "checkuser"}, {"groupid", groupid}, {"user", users}});
}

// The page number is only read here, not advanced. With 250 friends and a page size of 100, page 2
// starts at 200 and mid returns the last 50; page 3 starts at 300, so an empty list goes to the
// other overload, which sends nothing.
void ImContactsManager::checkMoreMembers(const QString& groupid) {
  if (d->friendAccounts.isEmpty()) return;
  const int size = d->m_nCheckMoreMembersPageSize;
  const int start = d->m_nCheckMoreMembersPage * size;
  VLOG << d->m_nCheckMoreMembersPage << size << start << start + size;
  checkMoreMembers(groupid, start < d->friendAccounts.size() ? d->friendAccounts.mid(start, size) : QStringList());
}

void ImContactsManager::setUnjoingroup(int unJoin) {
  VLOG << unJoin;
  d->m_nSetUnjoingroupDid = core()->CreateDialogID();
  sendCommand(&TAPIInterface::UserCommand, d->m_nSetUnjoingroupDid,
              {{"cmd", "modify"}, {"userid", HConfig::instance()->value("MY_USERID")}, {"unjoingroup", unJoin}});
}

void ImContactsManager::updateUserInfo(const QString& name, const QString& summary, const QString& logo,
                                       const QString& bigLog) {
  VLOG << name << summary << logo << bigLog;
  d->m_nUpdateUserInfoDid = core()->CreateDialogID();
  sendCommand(&TAPIInterface::UserCommand, d->m_nUpdateUserInfoDid,
              {{"cmd", "modify"},
               {"userid", HConfig::instance()->value("MY_USERID")},
               {"name", name},
               {"summary", summary},
               {"logo", localPath(logo)},
               {"biglogo", localPath(bigLog)}});
}

void ImContactsManager::updateUsersInfo() {
  d->m_nUpdateUsersInfoDid = core()->CreateDialogID();
  VLOG << "m_nUpdateUsersInfoDid = " << d->m_nUpdateUsersInfoDid;
  core()->UpdateUsersInfo(d->m_nUpdateUsersInfoDid);
}

void ImContactsManager::batchInvite(const QString& filePath) {
  VLOG << filePath;
  // The signal belongs to the worker object and is connected to a slot living on the other thread,
  // so the call is queued and the file is read without blocking the GUI.
  emit d->worker->batchInvite(filePath);
}

void ImContactsManager::onMobilesRead(const QStringList& read) {
  // A telephone entry holding only spaces arrives as an empty text, because the worker strips
  // spaces. Dropping those first means a file without usable numbers reports
  // kUnreadableContactsFile, not the 0 that doBatchInvite gives for an empty list.
  QStringList mobiles;
  for (const QString& mobile : read)
    if (!mobile.isEmpty()) mobiles << mobile;
  VLOG << read.size() << mobiles.size();
  if (mobiles.isEmpty()) {
    emit batchInviteComplete(kUnreadableContactsFile);
    return;
  }
  doBatchInvite(mobiles);
}

// ---- Local operations ----

void ImContactsManager::muteNotifications(const QString& account, bool isMute) {
  VLOG << account << isMute;
  if (isMute)
    HConfig::instance()->addMutePeople(account);
  else
    HConfig::instance()->delMutePeople(account);
  // Only a friend has a row to mark; for anyone else the settings and the conversation still
  // change.
  if (ImUserEntity* entity = friendOf(account)) entity->setIsMute(isMute);
  ImConversationLink::installed()->applyMute(account, isMute);
}

// Asks the core and not the loaded rows, so the result can differ from containsUserEntity, for
// instance before initData has run. A null answer counts as not a friend.
bool ImContactsManager::checkIsFriend(const QString& account) {
  const char* flag = core()->GetUserInfo(account.toUtf8().constData(), 8);
  const QString text = QString::fromUtf8(flag ? flag : "");
  VLOG << text;
  return text == "1";
}

bool ImContactsManager::containsUserEntity(const QString& account) { return d->friendMap.contains(account); }

QString ImContactsManager::cacheAcceptFriendAccount() { return cachedAcceptAccount(); }

QString ImContactsManager::cacheAcceptFriendName() { return cachedAcceptName(); }

void ImContactsManager::cacheRequestAccounts(const QString& account) {
  if (!requestAccounts().contains(account)) requestAccounts() << account;
}

bool ImContactsManager::cacheRequestAccountsContains(const QString& account) {
  return requestAccounts().contains(account);
}

void ImContactsManager::cacheRequestAccountsClear() { requestAccounts().clear(); }
