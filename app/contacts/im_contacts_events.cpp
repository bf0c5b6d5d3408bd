// The contacts manager's side of the event hub: the answers to its own
// requests, recognised by their dialog ids, and the pushed friend events.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_p.h"
#include "contacts/im_search_user_manager.h"
#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/layer_links.h"
#include "core/ui_message.h"

namespace {

constexpr int kHttpGet = 200101;
constexpr int kHttpPost = 200102;
constexpr int kGroupCommand = 200301;
constexpr int kUserCommand = 200302;
constexpr int kFriendNotify = 100010;
constexpr int kUpdateMyDetail = 100021;
constexpr int kUpdateUserDetail = 100022;
constexpr int kInviteFriend = 100029;
// What the pages get for an answer that is missing or not a success.
constexpr int kFailed = -999;

QJsonObject topObject(const UIMessage* pMsg) { return QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8()).object(); }

bool present(const QJsonObject& object, const char* key) {
  return object.contains(key) && !object.value(key).isNull();
}

}  // namespace

void ImContactsManager::onNotify(const UIMessage* pMsg) {
  VLOG << pMsg->m_Method << pMsg->m_nDialogID;
  // A field still 0 was never set: no answer belongs to it.
  const auto is = [pMsg](int did) { return did != 0 && pMsg->m_nDialogID == did; };
  switch (pMsg->m_Method) {
    case kHttpGet:
    case kHttpPost:
      if (is(d->m_nBatchInviteDid))
        onResultCodeAnswer(pMsg, "m_nBatchInviteDid", &ImContactsManager::batchInviteComplete);
      else if (is(d->m_nAddBlackDid))
        onResultCodeAnswer(pMsg, "m_nAddBlackDid", &ImContactsManager::addBlackResult);
      else if (is(d->m_nRemoveBlackDid))
        onResultCodeAnswer(pMsg, "m_nRemoveBlackDid", &ImContactsManager::removeBlackResult);
      else if (is(d->m_nSetRemarkDid))
        onRemarkAnswer(pMsg);
      else if (is(d->m_nSearchAccountDid))
        onSearchAnswer(pMsg);
      else if (is(d->m_nGetDetail))
        onDetailAnswer(pMsg);
      else if (is(d->m_nFriendAddDid))
        onFriendAnswer(pMsg, "m_nFriendAddDid", &ImContactsManager::addFriendResult);
      else if (is(d->m_nFriendDelDid))
        onDelFriendAnswer(pMsg);
      else if (is(d->m_nFriendAcceptDid))
        onFriendAnswer(pMsg, "m_nFriendAcceptDid", &ImContactsManager::acceptFriendResult);
      else if (is(d->m_nFriendGetListDid))
        onFriendAnswer(pMsg, "m_nFriendGetListDid", &ImContactsManager::getFriendNotifyListResult);
      else if (is(d->m_nFriendHasNewDid))
        onHasNewAnswer(pMsg);
      else if (is(d->m_nUpdateUsersInfoDid))
        VLOG << "m_nUpdateUsersInfoDid";
      break;
    case kGroupCommand:
      onGroupCommandAnswer(pMsg);
      break;
    case kUserCommand:
      VLOG << "_REQUEST_HTTP_USERCOMMAND";
      onProfileCommandAnswer(pMsg);
      break;
    case kInviteFriend:
      VLOG << "_EVENT_REPORT_INVITEFRIEND";
      setHasNewFriendReq(true);
      break;
    case kFriendNotify:
      onFriendNotify(pMsg);
      break;
    case kUpdateMyDetail:
      onMyDetailEvent(pMsg);
      break;
    case kUpdateUserDetail:
      VLOG << "_EVENT_REPORT_UPDATEUSERDETAIL: 0";
      if (pMsg->m_nStatus == 0) VLOG << "_EVENT_REPORT_UPDATEUSERDETAIL: " << maskSecrets(pMsg->m_Arg1);
      break;
    default:
      break;
  }
  VLOG << "end";
}

// Every matched answer gets a result, also a failed transfer that left no
// text: the page waiting for it would otherwise wait for ever.
void ImContactsManager::onResultCodeAnswer(const UIMessage* pMsg, const char* field,
                                           void (ImContactsManager::*signal)(int)) {
  const QVariantMap map = ImUiInterface::convJsonToVariantMap(pMsg->m_Arg1);
  const int code = map.value("code").toInt();
  VLOG << field << "nCode = " << code;
  const int result = !map.isEmpty() && code == 1 ? 0 : kFailed;
  VLOG << "nCode = " << result;
  emit(this->*signal)(result);
}

// A remark the service took is the friend's name from now on: the
// conversation row shows it before the page hears the result.
void ImContactsManager::onRemarkAnswer(const UIMessage* pMsg) {
  d->remarks.reset();  // the library stores the remark whatever the answer
  const QVariantMap map = ImUiInterface::convJsonToVariantMap(pMsg->m_Arg1);
  if (!map.isEmpty() && map.value("code").toInt() == 1)
    ImConversationLink::installed()->setRowProperty(d->m_sRemarkAccount, "name", getName(d->m_sRemarkAccount));
  onResultCodeAnswer(pMsg, "m_nSetRemarkDid", &ImContactsManager::setRemarkResult);
}

void ImContactsManager::onSearchAnswer(const UIMessage* pMsg) {
  const QJsonObject top = topObject(pMsg);
  VLOG << maskSecrets(pMsg->m_Arg1);
  emit searchAccountResult(present(top, "code") ? top.value("code").toInt() : kFailed);
  VLOG << "m_nSearchAccountDid";
  if (!present(top, "result")) return;
  const QJsonObject user = top.value("result").toObject();
  // A found user without an account is no row.
  if (user.value("account").toString().isEmpty()) return;
  const QJsonArray members{user};
  VLOG << "oMemberArray = " << QJsonDocument(members).toJson(QJsonDocument::Compact);
  ImSearchUserManager::instance()->addData(members);
}

// The answer names no friend: the one the request named goes with it, so
// that a conversation opened meanwhile is not taken for it.
void ImContactsManager::onDelFriendAnswer(const UIMessage* pMsg) {
  QJsonObject answer = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8()).object();
  answer.insert("account", d->m_sFriendDelAccount);
  VLOG << "m_nFriendDelDid" << maskSecrets(pMsg->m_Arg1);
  emit delFriendResult(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

void ImContactsManager::onFriendAnswer(const UIMessage* pMsg, const char* field,
                                       void (ImContactsManager::*signal)(QString)) {
  const QJsonDocument document = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8());
  const QString text = document.isNull() ? QString() : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
  VLOG << field << maskSecrets(text);
  emit(this->*signal)(text);
}

void ImContactsManager::onHasNewAnswer(const UIMessage* pMsg) {
  VLOG << "m_nFriendHasNewDid";
  const int count = topObject(pMsg).value("result").toObject().value("result").toInt();
  VLOG << "nResult = " << count;
  setHasNewFriendReq(count != 0);
}

void ImContactsManager::onGroupCommandAnswer(const UIMessage* pMsg) {
  const int did = pMsg->m_nDialogID;
  if (did != 0 && did == d->m_nCheckMoreMembersDid) {
    if (pMsg->m_nStatus == 0) {
      VLOG << maskSecrets(pMsg->m_Arg1);
      const QJsonObject result = topObject(pMsg).value("result").toObject();
      if (present(result, "user")) updateAddState(result.value("user").toArray());
      ++d->m_nCheckMoreMembersPage;
    }
    emit checkMoreMembersResult(pMsg->m_nStatus);
  } else if (did != 0 && did == d->m_nGetCommonGroupsDid && pMsg->m_nStatus == 0) {
    VLOG << maskSecrets(pMsg->m_Arg1);
    const QJsonObject result = topObject(pMsg).value("result").toObject();
    if (!present(result, "group")) {
      VLOG << "no group";
      return;
    }
    const QVariantList groups = result.value("group").toArray().toVariantList();
    setCommonGroups(groups);
    emit getCommonGroupsResult(groups.size());
  }
}

void ImContactsManager::onFriendNotify(const UIMessage* pMsg) {
  VLOG << "_EVENT_REPORT_FRIENDNOTIFY" << ImUiInterface::getCurrentTime();
  if (pMsg->m_nStatus != 0) {
    VLOG << "_EVENT_REPORT_FRIENDNOTIFY false!";
    return;
  }
  initData();
  if (!d->m_bSessionListLoaded) {
    ImConversationLink::installed()->loadSessionList();
    d->m_bSessionListLoaded = true;
  }
}
