// The group manager's requests to the group server: one builder per
// command, muting (an HTTP request plus the local marks), the queue that
// leaves the selected groups one by one, and the raw test command.
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "contacts/im_search_user_manager.h"
#include "core/app_log.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/layer_links.h"
#include "core/ui_core.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_p.h"

namespace {

// The groups still to be left, in groupid order; one queue for the program.
QStringList& leaveQueue() {
  // Built on first use and returned by reference, so starting, continuing, cancelling and counting
  // all work on the same list.
  static QStringList queue;
  return queue;
}

// The dialog id of the last test command, 0 until one is sent. It is kept apart from the pending
// table, so take() and find() do not know it.
int s_nTestCommandDid = 0;

// The pause between a "leave" reply and the next queued leave.
constexpr int kLeaveQueueDelayMs = 500;

// The wire's account list: one {"id": account} per entry, in order.
QVariantList idList(const QStringList& accounts) {
  // Duplicates are kept, and an empty list gives an empty array rather than no member.
  QVariantList list;
  for (const QString& account : accounts) list << QVariantMap{{"id", account}};
  return list;
}

QString newTransId() { return QString::fromUtf8(core()->NewTransID("")); }

// The text of the first non-empty of the three ban switches read as a
// base-10 number (0 when it is none), under its member name.
void insertBanSwitch(QVariantMap& members, const QString& isAll, const QString& url, const QString& pic) {
  // The order of this table is the priority. With isAll empty and both url and pic "1", only
  // "url": 1 is inserted and pic is ignored.
  const std::pair<const char*, const QString*> switches[] = {{"all", &isAll}, {"url", &url}, {"pic", &pic}};
  for (const auto& [name, text] : switches) {
    // Empty means "not given", while "0" is a value: it is sent as the number 0 and ends the
    // search.
    if (text->isEmpty()) continue;
    members.insert(name, text->toInt());
    return;
  }
}

// A "file:" URL as its local path ("file:///home/u/a.png" is
// "/home/u/a.png"); any other text unchanged.
QString localLogoPath(const QString& logopath) {
  return logopath.startsWith("file:") ? QUrl(logopath).toLocalFile() : logopath;
}

// The join link's key: the part of the listed group's surl after its last
// "=" (the whole surl without one); empty when the group is not listed.
QString surlKey(ImGroupEntity* entity) {
  if (!entity) return QString();
  const QString surl = entity->surl();
  // For "x?a=1&k=AB" the last "=" is at index 7 and the key is "AB". Without a "=" lastIndexOf
  // gives -1, so mid(0) returns the whole text; a surl ending in "=" gives an empty key.
  return surl.mid(surl.lastIndexOf('=') + 1);
}

}  // namespace

// The common path of the group commands built here: it takes a dialog id, completes the members,
// records the request and hands the JSON to the core. The members set here (transid, cmd and,
// unless the language is kNone, language) replace entries of the same name from the caller.
int ImGroupManager::sendGroupCommand(const QString& cmd, QVariantMap members, CommandLanguage language, int* slot,
                                     ImGroupRequest request) {
  const int did = core()->CreateDialogID();
  // The slot and the table entry are both written before GroupCommand is called, so a reply can be
  // matched however soon it comes. Shared commands pass a null slot.
  if (slot) *slot = did;
  members.insert("transid", newTransId());
  if (language == CommandLanguage::kChinese) members.insert("language", "zh-CN");
  if (language == CommandLanguage::kCurrent)
    members.insert("language", HTranslator::instance()->currentLanguageString());
  members.insert("cmd", cmd);
  request.cmd = cmd;
  // Builders need not repeat the group id in the request. For commands without a "groupid" member,
  // such as "getbycode" or "approve", it stays empty.
  if (request.groupid.isEmpty()) request.groupid = members.value("groupid").toString();
  m_oPending.add(did, request);
  // Kept in a local variable because constData() points into it and must stay valid during the
  // call below.
  const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(members)).toJson();
  VLOG << maskSecrets(text);
  core()->GroupCommand(did, text.constData());
  return did;
}

// Sends a command whose kind cannot be told from its command word alone: "set" and "grantuser"
// each serve several kinds. The kind is stored with the request as well as beside the slot, so it
// survives when a later shared command takes the slot.
void ImGroupManager::sendSharedCommand(GroupOpKind kind, const QString& cmd, QVariantMap members,
                                       CommandLanguage language) {
  ImGroupRequest request;
  request.opKind = kind;
  // Read before the send, while owner() still names the old owner; transferGroup changes it right
  // afterwards.
  if (kind == kGroupOpTransferOwner) request.previousOwner = owner();
  m_oPending.m_nSharedDid = sendGroupCommand(cmd, std::move(members), language, nullptr, request);
  m_oPending.m_nOpKind = kind;
}

// ---- Requests with their own slot ----

void ImGroupManager::createGroup(const QString& parentid, const QString& groupname, const QString& type,
                                 const QStringList& userList) {
  // No argument is checked here: an empty userList is sent as an empty "user" array.
  sendGroupCommand("create",
                   {{"groupname", groupname},
                    {"type", type},
                    {"nick", QString::fromUtf8(core()->GetMyName())},
                    {"parentid", parentid},
                    {"user", idList(userList)}},
                   CommandLanguage::kChinese, &m_oPending.m_nCreateGroupDid, {});
}

void ImGroupManager::setGroupPassword(const QString& groupid, const QString& password) {
  // The length is counted in UTF-16 units and the characters themselves are not checked. On
  // refusal the signal comes before the method returns, nothing is sent and the slot keeps its
  // earlier id. The other methods that emit 9999 refuse in the same way.
  if (groupid.isEmpty() || password.size() != 4) {
    emit setGroupPasswordResult(9999);
    return;
  }
  sendGroupCommand("setcode", {{"groupid", groupid}, {"code", password}}, CommandLanguage::kChinese,
                   &m_oPending.m_nSetCodeDid, {});
}

void ImGroupManager::getGroupByPassword(const QString& password, const QString& reason) {
  if (password.size() != 4) {
    emit getGroupByPasswordResult(9999, QString());
    return;
  }
  QVariantMap members{{"code", password}};
  if (!reason.isEmpty()) members.insert("reason", reason);
  sendGroupCommand("getbycode", members, CommandLanguage::kChinese, &m_oPending.m_nGetByCodeDid, {});
}

void ImGroupManager::leaveGroup(const QString& groupid) {
  // Overwritten by each leave, including those taken from the queue, so it names only the latest
  // group.
  m_oPending.m_sLeavingGroupId = groupid;
  sendGroupCommand("leave", {{"groupid", groupid}}, CommandLanguage::kChinese, &m_oPending.m_nLeaveGroupDid, {});
}

void ImGroupManager::deleteGroupMember(const QString& groupid, const QStringList& userList, bool noLongerAccept) {
  if (groupid.isEmpty() || userList.isEmpty()) {
    emit delGroupMemResult(9999);
    return;
  }
  sendGroupCommand("remove", {{"groupid", groupid}, {"reason", QString("")}, {"user", idList(userList)}},
                   CommandLanguage::kChinese, &m_oPending.m_nRemoveMemberDid, {});
  // The deny is a second request with its own dialog id and slot, sent without waiting for the
  // reply to the removal. Either one can therefore fail alone.
  if (noLongerAccept) noLongerAcceptGroupMember(groupid, userList);
}

void ImGroupManager::noLongerAcceptGroupMember(const QString& groupid, const QStringList& userList) {
  if (groupid.isEmpty() || userList.isEmpty()) {
    emit noLongerAcceptGroupMemberResult(9999);
    return;
  }
  // 876000 hours are 36500 days, about a hundred years.
  sendGroupCommand("deny", {{"groupid", groupid}, {"hour", 876000}, {"user", idList(userList)}},
                   CommandLanguage::kChinese, &m_oPending.m_nDenyDid, {});
}

void ImGroupManager::addGroupMembers(const QString& groupid, const QStringList& userList) {
  if (groupid.isEmpty() || userList.isEmpty()) {
    emit addGroupMemResult(9999, 0, 0, QString());
    return;
  }
  sendGroupCommand("adduser", {{"groupid", groupid}, {"user", idList(userList)}}, CommandLanguage::kChinese,
                   &m_oPending.m_nAddMemberDid, {});
}

void ImGroupManager::banuser(const QString& groupid, const QString& isAll, const QString& url, const QString& pic,
                             const QStringList& ban, const QStringList& allow) {
  if (groupid.isEmpty()) {
    emit banuserResult(9999);
    return;
  }
  // Both lists are sent even when empty, as []. At most one of the three switches joins them, so
  // changing two switches takes two calls.
  QVariantMap members{{"groupid", groupid}, {"ban", idList(ban)}, {"allow", idList(allow)}};
  insertBanSwitch(members, isAll, url, pic);
  sendGroupCommand("banuser", members, CommandLanguage::kChinese, &m_oPending.m_nBanUserDid, {});
}

void ImGroupManager::banChat(const QString& groupid, const QString& chat) { sendBanSwitch(groupid, "chat", chat); }

void ImGroupManager::banScreenshot(const QString& groupid, const QString& screenshot) {
  sendBanSwitch(groupid, "screenshot", screenshot);
}

// Sends one named switch without the ban and allow lists. It uses the same slot as banuser, so the
// slot holds the latest of the chat, screenshot and general ban requests.
void ImGroupManager::sendBanSwitch(const QString& groupid, const char* name, const QString& value) {
  if (groupid.isEmpty()) {
    emit banuserResult(9999);
    return;
  }
  QVariantMap members{{"groupid", groupid}};
  // Text that is not a number is sent as 0; an empty value leaves the switch out and only the
  // group id goes.
  if (!value.isEmpty()) members.insert(name, value.toInt());
  sendGroupCommand("banuser", members, CommandLanguage::kChinese, &m_oPending.m_nBanUserDid, {});
}

void ImGroupManager::setUsersBan(const QString& groupid, const QStringList& users, bool isBan) {
  if (groupid.isEmpty()) {
    emit setUsersBanResult(9999);
    return;
  }
  ImGroupRequest request;
  // The command word is the same as banuser's, so this flag is what tells the two apart in the
  // pending table.
  request.usersBan = true;
  // The same list goes under "ban" or "allow" depending on isBan. An empty list is not refused; it
  // is sent as [].
  sendGroupCommand("banuser", {{"groupid", groupid}, {isBan ? "ban" : "allow", idList(users)}},
                   CommandLanguage::kChinese, &m_oPending.m_nUsersBanDid, request);
}

void ImGroupManager::getGroupInfo(const QString& groupid, bool isFromGroupInfoPage) {
  // A background refresh while one for the group is on its way would only
  // take the slot from it; the reply on its way brings the same answer.
  if (!isFromGroupInfoPage && m_oPending.infoPending(groupid)) {
    VLOG << groupid << "already asked for";
    return;
  }
  // Set only when a request really goes out, so a skipped refresh does not change the origin of
  // the one in flight. The copy in the request stays right even when a later "getinfo" overwrites
  // this member. A call from the information page is sent even if another is pending.
  m_oPending.m_bFromInfoPage = isFromGroupInfoPage;
  ImGroupRequest request;
  request.fromInfoPage = isFromGroupInfoPage;
  sendGroupCommand("getinfo", {{"groupid", groupid}}, CommandLanguage::kChinese, &m_oPending.m_nGetInfoDid, request);
}

void ImGroupManager::getGroupVersion(const QString& groupid) {
  sendGroupCommand("getversion", {{"groupid", groupid}}, CommandLanguage::kChinese, &m_oPending.m_nGetVersionDid,
                   {});
}

void ImGroupManager::loadMoreMembers(const QString& groupid, int fromid) {
  ImGroupRequest request;
  // Kept with the request too, so that the page asked for can be read from the pending entry and
  // not only from the text sent.
  request.fromid = fromid;
  sendGroupCommand("getuser", {{"groupid", groupid}, {"fromid", fromid}}, CommandLanguage::kChinese,
                   &m_oPending.m_nGetUserDid, request);
}

void ImGroupManager::searchMembers(const QString& groupid, const QString& nick, int fromid, bool ban) {
  ImSearchUserManager::instance()->wipeData();
  ImGroupRequest request;
  request.fromid = fromid;
  // kNone means that no language member is added. The ban filter goes as 1 or 0, not as a JSON
  // boolean.
  sendGroupCommand("search",
                   {{"groupid", groupid}, {"fromid", fromid}, {"nick", nick}, {"num", 20}, {"ban", ban ? 1 : 0}},
                   CommandLanguage::kNone, &m_oPending.m_nSearchDid, request);
}

void ImGroupManager::setGrantInfo(const QString& groupid, const QStringList& owner, const QStringList& admin,
                                  const QStringList& member) {
  if (groupid.isEmpty()) {
    emit setGrantInfoResult(9999);
    return;
  }
  QVariantMap members{{"groupid", groupid}};
  // A role without accounts is left out instead of being sent as an empty list. With all three
  // empty the command carries only the group id.
  if (!owner.isEmpty()) members.insert("owner", idList(owner));
  if (!admin.isEmpty()) members.insert("admin", idList(admin));
  if (!member.isEmpty()) members.insert("member", idList(member));
  sendGroupCommand("grantuser", members, CommandLanguage::kChinese, &m_oPending.m_nGrantUserDid, {});
}

void ImGroupManager::joinGroup(const QString& groupid, const QString& nick) {
  QVariantMap members{{"groupid", groupid}, {"nick", nick}};
  const QString surl = surlKey(getGroupEntity(groupid));
  // Left out for an unlisted group or an empty key; the join is sent all the same.
  if (!surl.isEmpty()) members.insert("surl", surl);
  sendGroupCommand("join", members, CommandLanguage::kChinese, &m_oPending.m_nJoinDid, {});
}

void ImGroupManager::getChildGroups(const QString& groupid, int fromid) {
  ImGroupRequest request;
  request.fromid = fromid;
  sendGroupCommand("getchild", {{"groupid", groupid}, {"fromid", fromid}, {"num", 50}}, CommandLanguage::kChinese,
                   &m_oPending.m_nGetChildDid, request);
}

void ImGroupManager::releaseGroup(const QString& groupid, const QString& parentid, const QStringList& childList) {
  // The children go as one comma-joined string, not as an id list: "7" and "8" become "7,8", and
  // no children become an empty string.
  sendGroupCommand("release", {{"groupid", groupid}, {"parentid", parentid}, {"childid", childList.join(',')}},
                   CommandLanguage::kChinese, &m_oPending.m_nReleaseDid, {});
}

void ImGroupManager::destroyGroup(const QString& groupid) {
  sendGroupCommand("destroy", {{"groupid", groupid}}, CommandLanguage::kChinese, &m_oPending.m_nDestroyDid, {});
}

void ImGroupManager::getBanUsers(const QString& groupid, int fromid) {
  ImGroupRequest request;
  request.fromid = fromid;
  sendGroupCommand("getban", {{"groupid", groupid}, {"fromid", fromid}}, CommandLanguage::kChinese,
                   &m_oPending.m_nGetBanDid, request);
}

// ---- Requests on the shared slot ----

void ImGroupManager::setGroupInfoName(const QString& groupid, const QString& groupName) {
  // The setters on the shared slot return silently on a missing argument, without the 9999 signal
  // that the methods with their own slot emit.
  if (groupid.isEmpty() || groupName.isEmpty()) return;
  sendSharedCommand(kGroupOpName, "set", {{"groupid", groupid}, {"groupname", groupName}});
}

void ImGroupManager::setGroupInfoLogo(const QString& groupid, const QString& logopath) {
  if (groupid.isEmpty() || logopath.isEmpty()) return;
  sendSharedCommand(kGroupOpLogo, "set", {{"groupid", groupid}, {"logopath", localLogoPath(logopath)}});
}

void ImGroupManager::setGroupInfoInfo(const QString& groupid, const QString& info) {
  // Only the group id is required: an empty info is sent, so the text can be cleared.
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpInfo, "set", {{"groupid", groupid}, {"info", info}});
}

void ImGroupManager::setGroupInfoType(const QString& groupid, int type) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpType, "set", {{"groupid", groupid}, {"type", type}});
}

void ImGroupManager::setGroupInfoCoinname(const QString& groupid, const QString& coinname) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpCoinName, "set", {{"groupid", groupid}, {"coinname", coinname}});
}

void ImGroupManager::setGroupInfoBoard(const QString& groupid, const QString& groupBoard) {
  if (groupid.isEmpty()) return;
  // Written by the JSON writer, so quotes, backslashes and line breaks in
  // the board stay inside "content".
  const QByteArray board = QJsonDocument(QJsonObject{{"content", groupBoard}}).toJson(QJsonDocument::Compact);
  // The board is a JSON text carried inside a JSON string, so it is escaped twice. The board a"b
  // becomes {"content":"a\"b"} here, and the outer writer escapes that again.
  sendSharedCommand(kGroupOpBoard, "set", {{"groupid", groupid}, {"groupboard", QString::fromUtf8(board)}});
}

void ImGroupManager::approve(const QString& id, const QString& status) {
  if (id.isEmpty() || status.isEmpty()) return;
  // A list holding a single entry. There is no group id among the members, so the pending request
  // has none either.
  sendSharedCommand(kGroupOpApproval, "approve", {{"approval", QVariantList{QVariantMap{{"id", id}, {"status", status}}}}});
}

void ImGroupManager::setGroupInfoCode(const QString& groupid, const QString& code) {
  if (groupid.isEmpty()) return;
  // Setting, asking for and removing the code share one kind; the request's cmd tells them apart.
  // Unlike setGroupPassword, which sends the same "setcode" with its own slot, this one does not
  // check the length.
  sendSharedCommand(kGroupOpJoinCode, "setcode", {{"groupid", groupid}, {"code", code}});
}

void ImGroupManager::requestGroupInfoCode(const QString& groupid) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpJoinCode, "getcode", {{"groupid", groupid}});
}

void ImGroupManager::removeGroupInfoCode(const QString& groupid) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpJoinCode, "removecode", {{"groupid", groupid}});
}

void ImGroupManager::setGroupInfoTopmsg(const QString& groupid, int id, const QString& content) {
  Q_UNUSED(id);
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpPinnedMessage, "set", {{"groupid", groupid}, {"topmsg", content}});
}

void ImGroupManager::removeGroupInfoTopmsg(const QString& groupid) {
  if (groupid.isEmpty()) return;
  // There is no separate remove command: an empty "topmsg" is set, just as setGroupInfoTopmsg does
  // with empty content.
  sendSharedCommand(kGroupOpPinnedMessage, "set", {{"groupid", groupid}, {"topmsg", QString("")}});
}

void ImGroupManager::transferGroup(const QString& groupid, const QString& newOwner) {
  if (groupid.isEmpty()) return;
  // Must come before setOwner: sendSharedCommand records owner() as the previous owner, and after
  // the change it would record the new one, leaving nothing to restore.
  sendSharedCommand(kGroupOpTransferOwner, "grantuser", {{"groupid", groupid}, {"owner", idList({newOwner})}});
  // The new owner is set at once, before the reply.
  setOwner(newOwner);
}

void ImGroupManager::addGroupAdmins(const QString& groupid, const QStringList& admins) {
  if (groupid.isEmpty() || admins.isEmpty()) return;
  sendSharedCommand(kGroupOpAddAdmins, "grantuser", {{"groupid", groupid}, {"admin", idList(admins)}});
}

void ImGroupManager::delGroupAdmins(const QString& groupid, const QStringList& members) {
  if (groupid.isEmpty() || members.isEmpty()) return;
  // Admins are taken down by granting them the "member" role; addGroupAdmins sends the same
  // command with "admin".
  sendSharedCommand(kGroupOpRemoveAdmins, "grantuser", {{"groupid", groupid}, {"member", idList(members)}});
}

void ImGroupManager::deduplicate(const QString& groupid, const QStringList& deduplicate) {
  if (groupid.isEmpty()) return;
  // An empty account list is not refused here; it is sent as [] together with "remove": true.
  sendSharedCommand(kGroupOpDeduplicate, "deduplicate",
                    {{"groupid", groupid}, {"remove", true}, {"deduplicate", idList(deduplicate)}},
                    CommandLanguage::kCurrent);
}

void ImGroupManager::getDeduplicate(const QString& groupid) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpDeduplicateQuery, "getdeduplicate", {{"groupid", groupid}}, CommandLanguage::kCurrent);
}

void ImGroupManager::getUserInfo(const QString& groupid, const QString& account) {
  if (groupid.isEmpty() || account.isEmpty()) return;
  sendSharedCommand(kGroupOpMemberInfo, "getuserinfo", {{"groupid", groupid}, {"userid", account}},
                    CommandLanguage::kCurrent);
}

void ImGroupManager::getInactiveMembers(const QString& groupid, int days, int num, int fromid) {
  if (groupid.isEmpty()) return;
  sendSharedCommand(kGroupOpInactiveMembers, "getunactive",
                    {{"groupid", groupid}, {"days", days}, {"num", num}, {"fromid", fromid}},
                    CommandLanguage::kCurrent);
}

void ImGroupManager::getInfoByCode(const QString& groupcode) {
  if (groupcode.isEmpty()) return;
  sendSharedCommand(kGroupOpGroupByCode, "getinfobycode", {{"code", groupcode}}, CommandLanguage::kCurrent);
}

// ---- Muting, leaving the selection, the test command ----

void ImGroupManager::muteNotifications(const QString& groupid, bool isMute) {
  const QString url = core()->getUrl("/userinfo/user/setblack.do");
  const int did = core()->CreateDialogID();
  // This is an HTTP post, not a group command, so it does not pass through sendGroupCommand and
  // has to fill its slot and table entry itself, before SendPost.
  m_oPending.m_nMuteDid = did;
  ImGroupRequest request;
  request.cmd = "setblack";
  request.groupid = groupid;
  m_oPending.add(did, request);
  // The member's name carries the choice: the group id goes under "adduser" to mute and under
  // "deluser" to unmute.
  const QVariantMap body{{"transid", newTransId()}, {isMute ? "adduser" : "deluser", groupid}};
  const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(body)).toJson();
  VLOG << maskSecrets(url) << maskSecrets(text);
  core()->SendPost(did, url.toUtf8().constData(), text.constData());
  // The local marks change without waiting for the reply. A group that is not listed has no entity
  // to mark, but its conversation is still updated.
  if (ImGroupEntity* entity = getGroupEntity(groupid)) entity->setIsMute(isMute);
  ImConversationLink::installed()->applyMute(groupid, isMute);
}

QStringList ImGroupManager::selectedGroupIds() const {
  QStringList ids;
  for (ImGroupEntity* entity : d->m_oGroupMap)
    if (entity->selected()) ids << entity->groupid();
  return ids;
}

void ImGroupManager::leaveSelectedGroups() {
  // Replaces whatever an earlier call left in the queue; with nothing selected the queue ends up
  // empty and no leave is sent.
  leaveQueue() = selectedGroupIds();
  VLOG << leaveQueue();
  // The group is taken out before its request goes. With three selected, one is on its way and
  // leaveSelectedGroupsSize() reports 2.
  if (!leaveQueue().isEmpty()) leaveGroup(leaveQueue().takeFirst());
}

int ImGroupManager::leaveSelectedGroupsSize() { return leaveQueue().size(); }

// Only groups still waiting are dropped; a leave already sent is not withdrawn.
void ImGroupManager::cancelLeaveSelectedGroups() { leaveQueue().clear(); }

void ImGroupManager::continueLeaveQueue() {
  if (leaveQueue().isEmpty()) return;
  HGlobal::instance()->singleShot(kLeaveQueueDelayMs, this, [this] {
    // Tested again because the queue may have been cancelled or replaced during the 500 ms pause.
    // The group is taken when the timer fires, so it comes from the queue as it is then.
    if (!leaveQueue().isEmpty()) leaveGroup(leaveQueue().takeFirst());
  });
}

void ImGroupManager::testGroupCommand(const QString& testCommand) {
  // A raw command bypasses every builder's checks: only test builds send it.
  if (!ImUiInterface::instance()->isTest()) {
    VLOG << "refused outside a test build";
    return;
  }
  s_nTestCommandDid = core()->CreateDialogID();
  VLOG << s_nTestCommandDid << testCommand;
  // The text goes out exactly as given: no transid, language or cmd is added and no pending entry
  // is made, so the id kept above is the only trace of the request.
  core()->GroupCommand(s_nTestCommandDid, testCommand.toUtf8().constData());
}

int ImGroupManager::testCommandDid() { return s_nTestCommandDid; }
