// The group manager's events: the dispatch of every delivery it gets, the
// pushed group notices (event 100009) that change the group entities, the
// conversation rows and the current group, and the delayed icon refresh.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/layer_links.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_p.h"
#include "groups/im_group_single_user_ban_manager.h"

namespace {

constexpr int kGroupNotice = 100009;
constexpr int kNoticeHttpGet = 200101;
constexpr int kNoticeHttpPost = 200102;
constexpr int kGroupCommandReply = 200301;
constexpr int kIconRefreshDelayMs = 5000;

// The notice kinds that change a group's members.
const QStringList& memberKinds() {
  // "grantadmin" and "invite" have no branch of their own in applyMemberChange: they bring just
  // the counts, the icon and the name that it applies for every kind in this list.
  static const QStringList kinds{"leave",     "remove",      "destroy",    "removeuser", "add",   "addeduser",
                                 "grantmember", "grantadmin", "join",       "create",     "invite"};
  return kinds;
}

// Whether the notice concerns the account: one of the comma-separated
// entries of its "recvusers" is the account itself ("12@x" is not named by
// "112@x").
bool namesAccount(const QJsonObject& notice, const QString& account) {
  // The test for an empty account is needed because splitting an empty "recvusers" gives one empty
  // entry, which an empty account would match.
  return !account.isEmpty() && notice.value("recvusers").toString().split(',').contains(account);
}

// A member that is there and not null.
bool has(const QJsonObject& object, const char* key) {
  // 0, false and an empty text count as there; callers use this to tell a switch set to 0 from a
  // switch the notice does not mention.
  const QJsonValue value = object.value(QLatin1String(key));
  return !value.isUndefined() && !value.isNull();
}

// The "id" of each object of the notice's "members", in order.
QStringList memberIds(const QJsonObject& notice) {
  // A member without a text "id" still takes its place in the list, as an empty text, so the
  // callers have to deal with empty entries themselves.
  QStringList ids;
  for (const QJsonValue& member : notice.value("members").toArray()) ids << member.toObject().value("id").toString();
  return ids;
}

QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

void ImGroupManager::onNotify(const UIMessage* pMsg) {
  VLOG << pMsg->m_Method << pMsg->m_nStatus << pMsg->m_nDialogID;
  switch (pMsg->m_Method) {
    case kGroupNotice:
      onGroupNotice(pMsg);
      break;
    case kNoticeHttpGet:
    case kNoticeHttpPost: {
      // Only the mute request's replies are this manager's; other managers'
      // dialog ids are not in the table.
      const std::optional<ImGroupRequest> request = m_oPending.take(pMsg->m_nDialogID);
      if (request && request->cmd == "setblack") onMuteReply(pMsg, *request);
      break;
    }
    case kGroupCommandReply: {
      // The reply finds its own request, also when a later request of the
      // same kind has taken the slot since; a reply that comes twice is
      // handled once.
      const std::optional<ImGroupRequest> request = m_oPending.take(pMsg->m_nDialogID);
      // The request table is asked first; the test command's id is compared only when no request
      // was found, and the id 0 is ruled out so that it can't match by chance.
      if (request)
        onCommandReply(pMsg, *request);
      else if (pMsg->m_nDialogID != 0 && pMsg->m_nDialogID == testCommandDid())
        VLOG << "test command reply" << maskSecrets(pMsg->m_Arg1);
      break;
    }
    default:
      break;
  }
  VLOG << "end";
}

bool ImGroupManager::isCurrent(const QString& groupid) const {
  // Without the first test an empty group id would count as current whenever the session id is
  // empty too, and the manager's own properties would be overwritten.
  return !groupid.isEmpty() && groupid == ImConversationLink::installed()->currentSessionId();
}

void ImGroupManager::updateName(const QString& groupid, const QString& name) {
  // A group's data can show in three places: the manager's own properties, which describe the open
  // group only, the listed entity, and the conversation row. Each is updated by itself, since an
  // open group need not be listed and a listed one need not be open.
  if (isCurrent(groupid)) setGroupname(name);
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setGroupname(name);
  ImConversationLink::installed()->setRowProperty(groupid, "name", name);
}

void ImGroupManager::updateState(const QString& groupid, int state) {
  // The notices below use 1 once the group is removed or destroyed or this account is taken out of
  // it, and 0 when this account is added.
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setGroupstate(state);
  ImConversationLink::installed()->setRowProperty(groupid, "groupstate", state);
}

void ImGroupManager::updateOtherAdmins(const QString& groupid, const QString& admins) {
  ImGroupEntity* entity = entityOf(groupid);
  // An unlisted group has nowhere to keep the text, and an equal text is no change; both end here,
  // so the signal goes out only after an entity really changed.
  if (!entity || entity->admins() == admins) return;
  entity->setAdmins(admins);
  emit otherGroupAdminsChanged();
}

void ImGroupManager::updateBoard(const QString& groupid, const QString& boardJson) {
  const QString content =
      QJsonDocument::fromJson(boardJson.toUtf8()).object().value("content").toString();
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setBoard(content);
  if (isCurrent(groupid)) setBoard(content);
}

// ---- Event 100009 ----

void ImGroupManager::onGroupNotice(const UIMessage* pMsg) {
  if (pMsg->m_nStatus != 0) return;
  const QJsonDocument document = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8());
  if (!document.isObject()) return;
  const QJsonObject notice = document.object();
  const QString kind = notice.value("notify").toString();
  const QString groupid = notice.value("groupid").toString();
  VLOG << kind << groupid;
  // Null for a group that is not listed, so each branch tests it before use. The branches that
  // reload the list don't touch it afterwards.
  ImGroupEntity* entity = entityOf(groupid);

  if (kind == "info") {
    if (notice.contains("groupid") && notice.contains("logo"))
      updateGroupIcon(groupid, notice.value("logo").toString());
  } else if (kind == "status") {
    initData();
  } else if (kind == "groupchange") {
    wipeData();
    initData();
  } else if (kind == "groupban") {
    // For an unlisted group the whole notice is dropped, the banall signal included; "ban" and
    // "allow" below signal even then.
    if (!entity) return;
    const QString changer = notice.value("userid").toString();
    const QString changerNick = notice.value("nick").toString();
    if (has(notice, "banall")) {
      const int banall = notice.value("banall").toInt();
      entity->setBanall(banall);
      emit banallChanged(banall, groupid, changer, changerNick);
    }
    // Each switch is written only when the notice carries it: a notice with just "banpic" 1 leaves
    // the other switches as they were. Only banall has a signal here, and it names who made the
    // change.
    if (has(notice, "banurl")) entity->setBanUrl(notice.value("banurl").toInt());
    if (has(notice, "banpic")) entity->setBanPic(notice.value("banpic").toInt());
    if (has(notice, "banchat")) entity->setBanChat(notice.value("banchat").toInt());
    if (has(notice, "banscreenshot")) entity->setBanscreenshot(notice.value("banscreenshot").toInt());
  } else if (kind == "ban" || kind == "allow") {
    const int banned = kind == "ban" ? 1 : 0;
    if (entity) entity->setBanuser(banned);
    emit banChanged(banned, groupid, notice.value("userid").toString(), notice.value("nick").toString());
  } else if (memberKinds().contains(kind)) {
    applyMemberChange(kind, notice);
  } else if (kind == "approval" || kind == "approved") {
    applyApproval(notice);
  } else if (kind == "changeadmin" || kind == "changemember") {
    applyAdminChange(kind, notice);
    // Accounts that became admins are taken off the open group's mute list; "changemember" goes
    // the other way and leaves that list alone.
    if (kind == "changeadmin") dropFromMuteList(notice);
  } else if (kind == "set") {
    applySetNotice(notice);
  } else if (kind == "changeowner") {
    applyChangeOwner(notice);
    dropFromMuteList(notice);
  } else if (kind == "addusererr") {
    // The error is shown only to the account that the notice's "userid" names, and only while that
    // group is both listed and open. The page gets the whole notice as text.
    if (entity && isCurrent(groupid) && notice.value("userid").toString() == HConfig::instance()->currentAccount())
      emit addGroupMemResultError(compact(notice));
  }
}

void ImGroupManager::applyMemberChange(const QString& kind, const QJsonObject& notice) {
  // Works in two steps: first the fields any member kind may carry (counts, icon, name), then what
  // the kind itself asks for. Without a group id neither step has a target.
  if (!has(notice, "groupid")) return;
  const QString groupid = notice.value("groupid").toString();
  const bool current = isCurrent(groupid);
  // A listed group's entity follows its counts whether it is current or not.
  if (has(notice, "membercount")) {
    const int count = notice.value("membercount").toInt();
    if (current) setMemberCount(count);
    if (ImGroupEntity* entity = entityOf(groupid)) entity->setUsercount(count);
  }
  if (has(notice, "maxmember")) {
    const int maxmember = notice.value("maxmember").toInt();
    if (current) setMaxmember(maxmember);
    if (ImGroupEntity* entity = entityOf(groupid)) entity->setMaxmember(maxmember);
  }
  if (has(notice, "logo")) updateGroupIcon(groupid, notice.value("logo").toString());
  if (has(notice, "groupname")) updateName(groupid, notice.value("groupname").toString());

  // Decides below whether a kind is about this account or about another member of the group.
  const bool namesMe = namesAccount(notice, ImConversationLink::installed()->myAccount());
  // The open group's drawer lists its members: one who came or another who
  // left shows at once, its information read again as after a removal.
  if (current && (kind == "addeduser" || kind == "join" || (kind == "leave" && !namesMe)))
    getGroupInfo(groupid, true);
  if (kind == "leave") {
    if (namesMe) emit leaveGroupNotify(groupid);
  } else if (kind == "remove") {
    // "remove" and "destroy" set the state whoever is named, while "removeuser" does so only when
    // this account is among "recvusers".
    updateState(groupid, 1);
    updateGroupIconDelay(groupid, kIconRefreshDelayMs);
  } else if (kind == "destroy") {
    updateState(groupid, 1);
    const QString actor = notice.value("userid").toString();
    // The account that dissolved the group is not told of its own act; the state is set for it all
    // the same.
    if (actor != ImConversationLink::installed()->myAccount()) emit groupDissolvedNotify(groupid);
  } else if (kind == "removeuser") {
    if (namesMe) updateState(groupid, 1);
    getGroupInfo(groupid, true);
  } else if (kind == "add") {
    if (namesMe) updateState(groupid, 0);
    updateGroupIconDelay(groupid, kIconRefreshDelayMs);
  } else if (kind == "addeduser") {
    // An unlisted group is new to this account, so the list is loaded again. For a listed one the
    // counts applied above are enough.
    if (!entityOf(groupid)) {
      initData();
      updateGroupIconDelay(groupid, kIconRefreshDelayMs);
    }
  } else if (kind == "grantmember") {
    if (namesMe) emit delGroupAdminsNotify();
  } else if (kind == "join") {
    emit joinGroupNotifyReceived(groupid);
  } else if (kind == "create") {
    updateGroupIconDelay(groupid, kIconRefreshDelayMs);
  }
}

void ImGroupManager::applyApproval(const QJsonObject& notice) {
  const QString account = HGlobal::instance()->accountGroupNotify();
  const int id = notice.value("id").toInt();
  // The notice is wrapped as a message that the group-notify account sends to itself, so the
  // conversation code can take it like other messages. The whole notice travels as the content,
  // and its "id" serves as both ids (0 when it is missing).
  const QVariantMap message{{"id", id},
                            {"msgid", id},
                            {"totype", 0u},
                            {"sendflag", 0u},
                            {"fromuser", account},
                            {"touser", account},
                            {"fromgroup", account},
                            {"content", compact(notice)},
                            {"sendtime", notice.value("time").toString()}};
  ImConversationLink* conversations = ImConversationLink::installed();
  // With the notify conversation open the message is shown there at once; otherwise it goes to the
  // session list and the flag for a new group notice is raised. The flag is left alone in the
  // first case.
  if (conversations->currentSessionId() == account) {
    conversations->showInOpenConversation(message);
  } else {
    conversations->applyToSessionList(message);
    HGlobal::instance()->setHasNewGroupNotify(true);
  }
  updateGroupIconDelay(notice.value("groupid").toString(), kIconRefreshDelayMs);
}

void ImGroupManager::applyAdminChange(const QString& kind, const QJsonObject& notice) {
  const QString groupid = notice.value("groupid").toString();
  const bool current = isCurrent(groupid);
  ImGroupEntity* entity = entityOf(groupid);
  // The open group's text comes from the manager, which may hold it without an entity; other
  // groups' comes from the entity. An unlisted group that is not open starts empty, and
  // updateOtherAdmins later drops the result.
  const QString before = current ? d->m_sAdmins : entity ? entity->admins() : QString();
  // Empty entries are dropped, so that the first admin of an empty text
  // does not become ",a".
  QStringList admins = before.split(',', Qt::SkipEmptyParts);
  bool changed = false;
  for (const QString& id : memberIds(notice)) {
    if (id.isEmpty()) continue;
    // From "a,b", "changeadmin" for b and c gives "a,b,c": b is already in and is not doubled.
    // "changemember" for a then gives "b,c". An id that was no admin makes removeOne return false
    // and counts as no change.
    if (kind == "changeadmin" && !admins.contains(id)) {
      admins << id;
      changed = true;
    } else if (kind == "changemember" && admins.removeOne(id)) {
      changed = true;
    }
  }
  // A notice that comes twice changes nothing the second time, so no setter runs and no signal
  // goes out. The icon refresh below is still scheduled.
  if (changed) {
    const QString text = admins.join(',');
    if (current) {
      setAdmins(text);
      if (entity) entity->setAdmins(text);
    } else {
      updateOtherAdmins(groupid, text);
    }
  }
  updateGroupIconDelay(groupid, kIconRefreshDelayMs);
}

void ImGroupManager::applySetNotice(const QJsonObject& notice) {
  const QString groupid = notice.value("groupid").toString();
  ImGroupEntity* entity = entityOf(groupid);
  const bool current = isCurrent(groupid);
  // One field is applied per notice, the first found in this order: with both "topmsg" and "type"
  // only "topmsg" counts. The test is for the key alone, so a null "topmsg" empties the text and a
  // null "type" gives 0.
  if (notice.contains("topmsg")) {
    const QString topmsg = notice.value("topmsg").toString();
    if (entity) entity->setTopmsg(topmsg);
    if (current) setTopmsg(topmsg);
  } else if (notice.contains("type")) {
    const int type = notice.value("type").toInt();
    if (entity) entity->setType(type);
    if (current) setType(type);
  } else if (notice.contains("groupname")) {
    updateName(groupid, notice.value("groupname").toString());
  } else if (notice.contains("logopath")) {
    updateGroupIcon(groupid, notice.value("logopath").toString());
  } else if (notice.contains("info")) {
    const QString info = notice.value("info").toString();
    if (entity) entity->setGroupinfo(info);
    if (current) setInfo(info);
  } else if (notice.contains("groupboard")) {
    updateBoard(groupid, notice.value("groupboard").toString());
  }
}

void ImGroupManager::dropFromMuteList(const QJsonObject& notice) {
  // The mute list holds the open group's banned members, so a notice about another group must not
  // remove accounts from it.
  if (!isCurrent(notice.value("groupid").toString())) return;
  for (const QString& id : memberIds(notice)) ImGroupSingleUserBanManager::instance()->removeData(id);
}

void ImGroupManager::applyChangeOwner(const QJsonObject& notice) {
  const QString groupid = notice.value("groupid").toString();
  ImGroupEntity* entity = entityOf(groupid);
  if (!entity) return;
  const QStringList ids = memberIds(notice);
  // value(0) gives an empty text when there are no members, so a notice that names nobody leaves
  // the owner as it is.
  const QString owner = ids.value(0);
  if (owner.isEmpty()) return;
  entity->setCraccount(owner);
  if (isCurrent(groupid)) {
    setOwner(owner);
    entity->setOwnerId(owner);
  } else if (entity->ownerId() != owner) {
    entity->setOwnerId(owner);
    emit otherGroupOwnerChanged();
  }
  updateGroupIconDelay(groupid, kIconRefreshDelayMs);
}

// ---- Icons ----

void ImGroupManager::updateGroupIcon(const QString& groupid, const QString& groupicon) {
  // An empty icon never replaces one that is already shown; callers can pass on a missing "logo"
  // without a test of their own.
  if (groupid.isEmpty() || groupicon.isEmpty()) return;
  if (isCurrent(groupid)) setGroupIcon(groupicon);
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setGrouplogo(groupicon);
  ImConversationLink::installed()->setRowProperty(groupid, "icon", groupicon);
}

void ImGroupManager::updateGroupIconDelay(const QString& groupid) {
  updateGroupIconDelay(groupid, kIconRefreshDelayMs);
}

void ImGroupManager::updateGroupIconDelay(const QString& groupid, int msec) {
  // One refresh is pending per group at a time. Three notices within five seconds give one
  // refresh, timed from the first; the later calls and their delays are dropped.
  if (groupid.isEmpty() || d->m_oIconRefreshGroups.contains(groupid)) return;
  d->m_oIconRefreshGroups.insert(groupid);
  HGlobal::instance()->singleShot(msec, this, [this, groupid] {
    // The entry is removed before the refresh, so a notice that comes after it can schedule the
    // next one. If the entry is already gone when the timer fires, nothing is refreshed.
    if (d->m_oIconRefreshGroups.remove(groupid)) refreshGroupIcon(groupid);
  });
}

// The core's cached group gives the icon; without one the group is asked
// for, and its reply brings the icon.
void ImGroupManager::refreshGroupIcon(const QString& groupid) {
  const QByteArray text(ImUiInterface::instance()->GetGroupInfo(groupid.toUtf8().constData(), 1));
  const QJsonDocument document = QJsonDocument::fromJson(text);
  if (!document.isObject()) {
    getGroupInfo(groupid, false);
    return;
  }
  const QString logo = document.object().value("grouplogo").toString();
  // A cached group without a logo keeps the icon as it is and sends no request; only a missing or
  // unreadable cache entry does that.
  if (!logo.isEmpty()) updateGroupIcon(groupid, logo);
}
