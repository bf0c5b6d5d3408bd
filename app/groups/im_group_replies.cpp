// The group manager's replies: each group command's reply (200301) applied
// to the group it was sent for, and the mute request's reply. A reply counts
// as accepted only when the transport succeeded and the server said "code" 1
// and "msg" "OK"; a refused one changes nothing and reports the server's code.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_search_user_manager.h"
#include "core/app_log.h"
#include "core/layer_links.h"
#include "core/ui_message.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_p.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"

namespace {

constexpr int kOtherError = 9999;  // HGroupError Other: never a server code

// One reply as the server wrote it. A text that is no JSON object reads as
// empty: code 0, no message, no result.
struct TReply {
  TReply(int replyStatus, const QJsonObject& replyRoot)
      : status(replyStatus),
        root(replyRoot),
        result(root.value("result").toObject()),
        code(root.value("code").toInt()),
        message(root.value("msg").toString()) {}
  // All three are needed: code 1 with another message is still a refusal.
  bool accepted() const { return status == 0 && code == 1 && message == "OK"; }
  // 0 when accepted; else the transport status, or the server's code for a
  // refusal (9999 when that code is 0 or 1, which would read as success).
  int outcome() const {
    // Gives 0 exactly when the reply was accepted, so callers may test either. Status 28 gives 28
    // whatever the text says; status 0 with code 5 gives 5; status 0 with code 1 but a message
    // other than "OK" gives 9999.
    if (status != 0) return status;
    if (accepted()) return 0;
    return code == 0 || code == 1 ? kOtherError : code;
  }
  // The code for the signals that carry it on success too (1 = done).
  int codeOutcome() const { return accepted() ? code : outcome(); }

  int status;
  // Must stay declared before result, code and message: members are initialised in the order of
  // declaration, and those three are read out of root.
  QJsonObject root;
  QJsonObject result;
  int code;
  QString message;
};

bool hasValue(const QJsonObject& object, const char* key) {
  // Tells a field the server left out, or sent as null, from one that is 0 or empty. The reply
  // handlers rely on it to leave a shown value alone when the reply says nothing about it.
  const QJsonValue value = object.value(QLatin1String(key));
  return !value.isUndefined() && !value.isNull();
}

// The members of a reply, each with "name" the name a person sees for it.
QJsonArray withMemberNames(const QJsonArray& members) {
  ImContactsManager* contacts = ImContactsManager::instance();
  QJsonArray named;
  // Order and number of the members are kept. One without an account goes through unchanged, since
  // there is no contact to look its name up by.
  for (const QJsonValue& element : members) {
    QJsonObject member = element.toObject();
    const QString account = member.value("account").toString();
    if (!account.isEmpty())
      member.insert("name", contacts->memberName(account, member.value("nick").toString(),
                                                 member.value("name").toString()));
    named.append(member);
  }
  return named;
}

QString compactJson(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A value the server may send as a number or as a text, as text.
QString asText(const QJsonValue& value) { return value.toVariant().toString(); }

// The group a reply is about: the one its request named, else the reply's.
QString replyGroup(const ImGroupRequest& request, const QJsonObject& result) {
  return request.groupid.isEmpty() ? result.value("groupid").toString() : request.groupid;
}

}  // namespace

// ---- Mute ----

// A refused or failed mute puts the group's marks and the unread total back
// to what the core's black list says.
void ImGroupManager::onMuteReply(const UIMessage* pMsg, const ImGroupRequest& request) {
  const QJsonDocument document = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8());
  const int code = document.object().value("code").toInt();
  VLOG << request.groupid << pMsg->m_nStatus << code;
  // A text that can't be read as JSON sends no signal, but its code reads as 0, so the mute is
  // still put back below.
  if (!document.isEmpty()) emit muteResult(code);
  // Nothing to do on success: the marks are corrected only when the request did not go through.
  // Unlike TReply, this looks at the code and not at the message.
  if (pMsg->m_nStatus == 0 && code == 1) return;
  // Asks for the state that really holds instead of flipping the mark, so the result is right even
  // if several mute requests overlapped.
  const bool muted = checkMute(request.groupid);
  if (ImGroupEntity* entity = entityOf(request.groupid)) entity->setIsMute(muted);
  ImConversationLink::installed()->applyMute(request.groupid, muted);
}

// ---- Group commands ----

void ImGroupManager::onCommandReply(const UIMessage* pMsg, const ImGroupRequest& request) {
  const TReply reply(pMsg->m_nStatus, QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8()).object());
  VLOG << request.cmd << request.opKind << request.groupid << reply.status << reply.code << reply.message;
  // Requests with an operation kind share one handler, which tells them apart by that kind; the
  // rest are told apart by their command name below. The early return keeps a reply from being
  // handled twice.
  if (request.opKind != kGroupOpNone) {
    onSharedReply(reply.status, reply.root, request);
    return;
  }
  const QString& cmd = request.cmd;
  const int outcome = reply.outcome();
  const bool accepted = reply.accepted();
  const QJsonObject& result = reply.result;
  const QString groupid = replyGroup(request, result);

  // The fifth argument is the server's own code: -1 says that the transport failed and there is
  // none, while a refusal passes the code and message on beside the outcome.
  if (cmd == "create") {
    if (accepted)
      onCreateReply(reply.root);
    else if (reply.status != 0)
      emit createGroupResult(reply.status, QString(), QString(), QString(), -1, QString());
    else
      emit createGroupResult(outcome, QString(), QString(), QString(), reply.code, reply.message);
  } else if (cmd == "setcode") {
    emit setGroupPasswordResult(outcome);
  } else if (cmd == "getbycode") {
    // The order of the tests matters. A transport failure gives 9999 without text, a message other
    // than "OK" gives 9999 with that message, and "OK" with a code such as 7 gives 7. Success
    // reports the code 1, not 0, with the group id.
    if (reply.status != 0)
      emit getGroupByPasswordResult(kOtherError, QString());
    else if (reply.message != "OK")
      emit getGroupByPasswordResult(kOtherError, reply.message);
    else if (!accepted)
      emit getGroupByPasswordResult(outcome, QString());
    else
      emit getGroupByPasswordResult(reply.code, result.value("groupid").toString());
  } else if (cmd == "leave") {
    onLeaveReply(outcome, request);
  } else if (cmd == "remove") {
    // The count is taken from the server and not worked out here, so a reply without one leaves
    // the shown count. The result signal is sent in either case.
    if (accepted && hasValue(result, "membercount")) {
      const int count = result.value("membercount").toInt();
      if (isCurrent(groupid)) setMemberCount(count);
      if (ImGroupEntity* entity = entityOf(groupid)) entity->setUsercount(count);
    }
    emit delGroupMemResult(outcome);
  } else if (cmd == "deny") {
    emit noLongerAcceptGroupMemberResult(outcome);
  } else if (cmd == "adduser") {
    onAddMemberReply(outcome, reply.root);
  } else if (cmd == "banuser") {
    // Both kinds of ban go out under the same command; the request remembers which of them it was,
    // and so which signal answers it.
    if (request.usersBan)
      emit setUsersBanResult(outcome);
    else
      emit banuserResult(outcome);
  } else if (cmd == "getinfo") {
    // A refused reply may hold no group id, so the failure signal uses the one from the request.
    if (accepted)
      onInfoReply(result, request);
    else
      emit getGroupInfoResult(outcome, request.groupid);
  } else if (cmd == "getversion") {
    emit getGroupVersionResult(outcome);
  } else if (cmd == "getuser") {
    // An end id of -1 goes with a failure. On success the server's "endid" is passed on, 0 when it
    // is missing.
    if (!accepted) {
      emit loadMoreMembersResult(outcome, -1);
      return;
    }
    // The page's rows are added before the signal, so a receiver that reads the list finds them
    // there.
    if (hasValue(result, "member")) ImGroupMemberManager::instance()->addData(withMemberNames(result.value("member").toArray()));
    emit loadMoreMembersResult(0, result.value("endid").toInt());
  } else if (cmd == "search") {
    // Same pattern as "getuser", but the rows go to the user search list and not to the member
    // list.
    if (!accepted) {
      emit searchMembersResult(outcome, -1);
      return;
    }
    if (hasValue(result, "user")) ImSearchUserManager::instance()->addData(withMemberNames(result.value("user").toArray()));
    emit searchMembersResult(0, result.value("endid").toInt());
  } else if (cmd == "grantuser") {
    emit setGrantInfoResult(outcome);
  } else if (cmd == "join") {
    // The nick belongs to the manager's properties for the open group, so it is kept only if the
    // joined group is the open one.
    if (accepted && hasValue(result, "nick") && isCurrent(groupid)) setNick(result.value("nick").toString());
    emit joinGroupResult(outcome);
  } else if (cmd == "getchild") {
    onChildReply(outcome, result, request);
  } else if (cmd == "release") {
    // This signal and the one for "destroy" report 1 for success. Every transport failure becomes
    // 9999, so a status of 1 can't pass for success; a refusal with code 5 gives 5.
    emit releaseResult(reply.status != 0 ? kOtherError : reply.codeOutcome());
  } else if (cmd == "destroy") {
    emit destroyResult(reply.status != 0 ? kOtherError : reply.codeOutcome());
  } else if (cmd == "getban") {
    // The ban list shows the open group's banned members only.
    if (accepted && hasValue(result, "member") && isCurrent(groupid))
      ImGroupSingleUserBanManager::instance()->initData(withMemberNames(result.value("member").toArray()));
    VLOG << "getban endid" << result.value("endid").toInt();
  }
}

void ImGroupManager::onCreateReply(const QJsonObject& reply) {
  const QJsonObject result = reply.value("result").toObject();
  const QString groupid = result.value("groupid").toString();
  const bool current = isCurrent(groupid);
  // May be null when the new group is not listed yet; the values then reach just the signal at the
  // end and what updateName sets.
  ImGroupEntity* entity = entityOf(groupid);
  if (result.contains("groupname")) updateName(groupid, result.value("groupname").toString());
  if (result.contains("logo") && current) updateGroupIcon(groupid, result.value("logo").toString());
  if (result.contains("info")) {
    if (current) setInfo(result.value("info").toString());
    if (entity) entity->setGroupinfo(result.value("info").toString());
  }
  if (result.contains("membercount")) {
    if (current) setMemberCount(result.value("membercount").toInt());
    if (entity) entity->setUsercount(result.value("membercount").toInt());
  }
  if (result.contains("maxmember")) {
    if (current) setMaxmember(result.value("maxmember").toInt());
    if (entity) entity->setMaxmember(result.value("maxmember").toInt());
  }
  // A group just made cannot be open yet: its first members are kept for
  // the page that opens it next.
  setCreateGroupUsers(result.value("user").toArray().toVariantList());
  if (result.contains("type")) {
    if (current) setType(result.value("type").toInt());
    if (entity) entity->setType(result.value("type").toInt());
  }
  if (result.contains("role")) {
    if (entity) entity->setRole(result.value("role").toInt());
    if (current) setRole(result.value("role").toInt());
  }
  // The first 0 is the outcome, while the last two arguments repeat the server's code and message,
  // here 1 and "OK".
  emit createGroupResult(0, groupid, result.value("groupname").toString(), result.value("parentid").toString(),
                         reply.value("code").toInt(), reply.value("msg").toString());
}

// Only an accepted leave tells the pages the group is gone; the queue of
// groups to leave goes on after every reply.
void ImGroupManager::onLeaveReply(int result, const ImGroupRequest& request) {
  emit leaveGroupResult(result);
  continueLeaveQueue();
  // The group id comes from the request, so the pages learn which group is gone whatever the reply
  // holds.
  if (result == 0) emit leaveGroupNotify(request.groupid);
}

void ImGroupManager::onAddMemberReply(int result, const QJsonObject& reply) {
  // Without any readable object there is no member status and no text to show: the page gets the
  // outcome, 9999 as the member status and 0 as the server's code.
  if (result != 0 && reply.isEmpty()) {
    emit addGroupMemResult(result, kOtherError, 0, QString());
    return;
  }
  int memberStatus = kOtherError;
  const QJsonArray users = reply.value("result").toObject().value("user").toArray();
  // A status is singled out only when exactly one user was added; with several there is no one
  // value that speaks for all of them.
  if (users.size() == 1 && users.first().toObject().contains("status"))
    memberStatus = users.first().toObject().value("status").toInt();
  // One user with status 0 in an accepted reply gives 0, 0, 1 and the text. Two users give 9999,
  // 9999, 1 and the text, so the receiver has to read each user's status from the text.
  const int outcome = memberStatus == kOtherError ? kOtherError : result;
  emit addGroupMemResult(outcome, memberStatus, reply.value("code").toInt(), compactJson(reply));
}

void ImGroupManager::onInfoReply(const QJsonObject& result, const ImGroupRequest& request) {
  const QString groupid = replyGroup(request, result);
  const bool current = isCurrent(groupid);
  ImGroupEntity* entity = entityOf(groupid);
  // Admins, owner and first members are handled only for a request from the information page.
  // Another request must not touch them, because a missing "admin" is read here as no admins at
  // all.
  if (request.fromInfoPage) {
    // Only the open group's information page shows child groups, so only
    // its request asks for their first page.
    if (current) getChildGroups(groupid, 0);
    QJsonArray adminArray;
    QStringList accounts;
    if (hasValue(result, "admin")) {
      adminArray = result.value("admin").toArray();
      for (const QJsonValue& admin : adminArray) {
        const QJsonObject object = admin.toObject();
        if (object.contains("account")) accounts << object.value("account").toString();
      }
    }
    // The text is joined before the owner is put in front of adminArray below. With owner a and
    // admins b and c the text is "b,c", while the admin list shows a, b, c.
    const QString admins = accounts.join(',');
    if (current) {
      setAdmins(admins);
      if (entity) entity->setAdmins(admins);
    } else {
      // A group that is not open gets its signal there, and only if the text changed; the
      // manager's own admins stay those of the open group.
      updateOtherAdmins(groupid, admins);
    }
    const QJsonArray owners = result.value("owner").toArray();
    if (!owners.isEmpty()) {
      // Only the first owner counts. Without one the owner stays as it was and the admin list
      // starts with the first admin.
      adminArray.prepend(owners.first());
      const QString owner = owners.first().toObject().value("account").toString();
      if (current) setOwner(owner);
      if (entity) entity->setOwnerId(owner);
    }
    if (current) {
      ImGroupAdminManager* adminList = ImGroupAdminManager::instance();
      // The list is emptied first, so admins of the group opened before, or ones removed since,
      // don't stay in it.
      adminList->wipeData();
      adminList->initData(withMemberNames(adminArray));
      const QByteArray members =
          hasValue(result, "member") ? QJsonDocument(withMemberNames(result.value("member").toArray())).toJson(QJsonDocument::Compact)
                                : QByteArray();
      // Sent even without a "member" field, then with an empty text.
      emit currentGroupMembersChanged(QString::fromUtf8(members));
    }
  }
  // From here on a field the reply leaves out keeps its present value. The entity is updated
  // whether or not the group is open, the manager's own property only when it is.
  if (hasValue(result, "groupname")) updateName(groupid, result.value("groupname").toString());
  if (hasValue(result, "info")) {
    if (current) setInfo(result.value("info").toString());
    if (entity) entity->setGroupinfo(result.value("info").toString());
  }
  if (hasValue(result, "membercount")) {
    if (current) setMemberCount(result.value("membercount").toInt());
    if (entity) entity->setUsercount(result.value("membercount").toInt());
  }
  if (hasValue(result, "maxmember")) {
    if (current) setMaxmember(result.value("maxmember").toInt());
    if (entity) entity->setMaxmember(result.value("maxmember").toInt());
  }
  if (hasValue(result, "logo")) updateGroupIcon(groupid, result.value("logo").toString());
  if (hasValue(result, "nick") && current) setNick(result.value("nick").toString());
  if (current) {
    // Join code and countdown are the exception: a reply without them resets them to empty and 0,
    // so that those of an earlier group don't stay on the page. Both may come as number or text;
    // 300 and "300" give the same countdown.
    setCode(hasValue(result, "code") ? asText(result.value("code")) : QString());
    setCountdown(hasValue(result, "countdown") ? asText(result.value("countdown")).toInt() : 0);
  }
  if (hasValue(result, "parentname") && current) setParentName(result.value("parentname").toString());
  if (hasValue(result, "groupboard")) updateBoard(groupid, result.value("groupboard").toString());
  if (hasValue(result, "topmsg")) {
    // The server sends the pinned message percent-encoded.
    const QString topmsg = QUrl::fromPercentEncoding(result.value("topmsg").toString().toUtf8());
    if (entity) entity->setTopmsg(topmsg);
    if (current) setTopmsg(topmsg);
  }
  if (hasValue(result, "title")) {
    const int title = result.value("title").toInt();
    if (current) setTitle(title);
    // The row is updated for a group that is not open as well; the entity is given no title here.
    ImConversationLink::installed()->setRowProperty(groupid, "title", title);
  }
  if (hasValue(result, "role")) {
    const int role = result.value("role").toInt();
    if (entity) entity->setRole(role);
    if (current) {
      setRole(role);
      // Derived from the role on every reply that has one: role 1 sets it, any other role clears
      // it.
      setIsSuper(role == 1);
    }
  }
  if (hasValue(result, "type")) {
    if (entity) entity->setType(result.value("type").toInt());
    if (current) setType(result.value("type").toInt());
  }
  // Comes last, so that a page reading the properties on this signal finds all of the reply's
  // values in place.
  emit getGroupInfoResult(0, groupid);
}

// The child list shows the open group's children: its first page replaces
// the list, later pages extend it.
void ImGroupManager::onChildReply(int result, const QJsonObject& reply, const ImGroupRequest& request) {
  const QString groupid = replyGroup(request, reply);
  const bool current = isCurrent(groupid);
  ImGroupChildManager* children = ImGroupChildManager::instance();
  // Done before the outcome is looked at: a refused first page leaves the list empty instead of
  // showing the children of another group. Later pages have a "fromid" other than 0 and keep what
  // is there.
  if (current && request.fromid == 0) children->wipeData();
  if (result != 0) {
    emit getChildGroupsResult(result, -1);
    return;
  }
  // When the user has moved to another group meanwhile, the children are dropped but the signal
  // still goes out, so the request does not stay unanswered.
  if (current && hasValue(reply, "child")) children->addData(reply.value("child").toArray());
  emit getChildGroupsResult(0, reply.value("endid").toInt());
}

void ImGroupManager::onSharedReply(int status, const QJsonObject& root, const ImGroupRequest& request) {
  const TReply reply(status, root);
  const QJsonObject& result = reply.result;
  const int code = reply.code;
  const QString& message = reply.message;
  const bool accepted = reply.accepted();
  const int outcome = reply.outcome();
  const QString groupid = replyGroup(request, result);
  const bool current = isCurrent(groupid);
  ImGroupEntity* entity = entityOf(groupid);

  // The kinds whose pages wait for a result of their own hear the outcome
  // whatever it is; a refused transfer gives the owner back.
  switch (request.opKind) {
    case kGroupOpTransferOwner:
      // The owner is given back only while the group is still open, because by then the property
      // may describe another group. An empty previous owner is not written.
      if (!accepted && current && !request.previousOwner.isEmpty()) setOwner(request.previousOwner);
      emit transferGroupResult(outcome);
      break;
    case kGroupOpAddAdmins:
      emit addGroupAdminsResult(outcome);
      break;
    case kGroupOpRemoveAdmins:
      emit delGroupAdminsResult(outcome);
      break;
    case kGroupOpBoard:
      // This kind, the join code and the deduplication signal only a refusal here; their success
      // is signalled in the second switch, once the values are applied. Each reply thus gives one
      // such result, not two.
      if (!accepted) emit setGroupInfoBoardResult(false);
      break;
    case kGroupOpJoinCode:
      if (!accepted) emit setGroupInfoCodeResult(outcome);
      break;
    case kGroupOpDeduplicate:
      if (!accepted) emit deduplicateResult(outcome);
      break;
    default:
      break;
  }
  // Every refused kind also sends the common error, including those that have signalled already.
  // It carries the transport status without text, or the server's message with its raw code, not
  // the 9999 of outcome(). The return keeps the second switch for accepted replies.
  if (!accepted) {
    if (status != 0)
      emit setGroupInfoError(QString(), status);
    else
      emit setGroupInfoError(message, code);
    return;
  }

  switch (request.opKind) {
    case kGroupOpName:
      // The value the server sends back is applied, not the one that was asked for; a reply
      // without it changes nothing.
      if (hasValue(result, "groupname")) updateName(groupid, result.value("groupname").toString());
      break;
    case kGroupOpLogo:
      if (hasValue(result, "logo")) updateGroupIcon(groupid, result.value("logo").toString());
      break;
    case kGroupOpInfo:
      if (hasValue(result, "info")) {
        if (entity) entity->setGroupinfo(result.value("info").toString());
        if (current) setInfo(result.value("info").toString());
      }
      break;
    case kGroupOpType:
      if (hasValue(result, "type")) {
        if (entity) entity->setType(result.value("type").toInt());
        if (current) setType(result.value("type").toInt());
      }
      break;
    case kGroupOpCoinName:
      VLOG << "coinname" << result.value("coinname").toString();
      break;
    case kGroupOpBoard:
      if (hasValue(result, "groupboard")) updateBoard(groupid, result.value("groupboard").toString());
      // An accepted reply that lacks the board still reports false, since no board was applied.
      emit setGroupInfoBoardResult(hasValue(result, "groupboard"));
      break;
    case kGroupOpApproval:
      if (hasValue(result, "status")) {
        // Only the first entry is reported. An empty list gives an undefined value, which reads as
        // id 0 and status 0.
        const QJsonObject first = result.value("status").toArray().first().toObject();
        emit approveResult(first.value("id").toInt(), first.value("status").toInt());
      }
      break;
    case kGroupOpJoinCode:
      // The code belongs to the group it was asked for: shown only while
      // that group is open.
      if (current) {
        setCode(hasValue(result, "code") ? asText(result.value("code")) : QString());
        // Depends on "code", not on "countdown": without a code both are reset, so no countdown
        // runs beside an empty code.
        setCountdown(hasValue(result, "code") ? asText(result.value("countdown")).toInt() : 0);
      }
      // Sent also when the group is no longer open. The code is 1 here, while a refusal has sent
      // its outcome in the first switch.
      emit setGroupInfoCodeResult(code);
      break;
    case kGroupOpPinnedMessage:
      if (hasValue(result, "topmsg")) {
        if (entity) entity->setTopmsg(result.value("topmsg").toString());
        if (current) setTopmsg(result.value("topmsg").toString());
      }
      break;
    case kGroupOpDeduplicate:
      emit deduplicateResult(code);
      break;
    case kGroupOpDeduplicateQuery:
      // A missing field gives an empty text, while a field that is no array gives the text of an
      // empty array, so a receiver can tell the two apart.
      emit getDeduplicateResult(result.contains("deduplicate")
                                    ? QString::fromUtf8(QJsonDocument(result.value("deduplicate").toArray()).toJson())
                                    : QString());
      break;
    case kGroupOpMemberInfo:
      // This kind and the two after it keep nothing in the manager or the entity: the whole result
      // goes to the page as text.
      emit getUserInfoResult(compactJson(result));
      break;
    case kGroupOpInactiveMembers:
      emit getInactiveMembersResult(compactJson(result), result.value("endid").toInt());
      break;
    case kGroupOpGroupByCode:
      emit getInfoByCodeResult(compactJson(result));
      break;
    // An accepted ownership transfer or admin change ends here, as its result was signalled in the
    // first switch and its reply brings no field to apply.
    default:
      break;
  }
}
