// The detail of the open conversation's user, the refresh of that user's
// friend and conversation rows, and the own profile kept in the settings.
#include <QJsonDocument>
#include <QJsonObject>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_p.h"
#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/layer_links.h"
#include "core/ui_core.h"
#include "core/ui_message.h"

namespace {

// Turns the core's UTF-8 text into a QString; a null pointer gives the empty string.
QString detailText(const char* text) { return QString::fromUtf8(text ? text : ""); }

// A text holding a decimal number; anything else reads as 0.
int decimal(const QJsonValue& value) { return value.toString().toInt(); }

// One key of the friend-row refresh: when the entity's value differs from
// the answer's, the entity's setter and, for the keys the conversation row
// shows, that property of the account's row (when there is a row). True when
// the value changed.
template <class T, class EntitySetter>
bool refresh(ImUserEntity* entity, const QString& account, const T& current, const T& value, EntitySetter setEntity,
             const char* rowProperty = nullptr) {
  // An equal value ends here, so the conversation row is written only together with a change of
  // the entity.
  if (current == value) return false;
  (entity->*setEntity)(value);
  // The row's property can be named differently from the entity's: the logo goes to "icon".
  if (rowProperty) ImConversationLink::installed()->setRowProperty(account, rowProperty, QVariant::fromValue(value));
  return true;
}

// True when any key changed.
bool refreshFriend(ImUserEntity* e, const QString& a, const QJsonObject& r) {
  // Every key is refreshed because |= does not short-circuit; with || the first change would skip
  // the rest. A key the answer lacks reads as 0, false or "", and that value replaces the
  // entity's, so the answer has to be complete.
  bool changed = false;
  changed |= refresh(e, a, e->authType(), r.value("authtype").toInt(), &ImUserEntity::setAuthType, "authType");
  changed |= refresh(e, a, e->bigLogo(), r.value("biglogo").toString(), &ImUserEntity::setBigLogo);
  // This key and userid arrive as text, so "12" gives 12 while a JSON number 12 would give 0. The
  // keys read with toInt() are the reverse: they need JSON numbers, and a text gives 0.
  changed |= refresh(e, a, e->champflag(), decimal(r.value("champflag")), &ImUserEntity::setChampflag, "champflag");
  changed |= refresh(e, a, e->crownType(), r.value("crowntype").toInt(), &ImUserEntity::setCrownType, "crownType");
  changed |= refresh(e, a, e->fullspell(), r.value("fullspell").toString(), &ImUserEntity::setFullspell);
  changed |= refresh(e, a, e->initspell(), r.value("initspell").toString(), &ImUserEntity::setInitspell);
  changed |= refresh(e, a, e->isfriend(), r.value("isfriend").toInt() != 0, &ImUserEntity::setIsfriend);
  changed |= refresh(e, a, e->logo(), r.value("logo").toString(), &ImUserEntity::setLogo, "icon");
  changed |= refresh(e, a, e->mobile(), r.value("mobile").toString(), &ImUserEntity::setMobile);
  // No row property is passed here, because onDetailAnswer writes the row's name itself from
  // getName.
  changed |= refresh(e, a, e->name(), r.value("name").toString(), &ImUserEntity::setName);
  changed |= refresh(e, a, e->summary(), r.value("summary").toString(), &ImUserEntity::setSummary);
  changed |= refresh(e, a, e->userid(), decimal(r.value("userid")), &ImUserEntity::setUserid);
  return changed;
}

}  // namespace

// Resets what the detail shows to empty values, with -1 for the crown and auth types, where 0 is a
// value an answer can carry. The account and user id held in d stay as they were. The update
// counts as finished here too, so a failed request also ends the wait for it.
void ImContactsManager::clearDetail() {
  setLogo(QString());
  setName(QString());
  setLegalizetag(QString());
  setSummary(QString());
  setChampflag(0);
  setCrownType(-1);
  setAuthType(-1);
  VLOG << "NONE";
  setUpdateFinished(true);
}

// Handles the answer to a detail request and emits getDetailResult once on either path: empty on
// failure, the result object as text on success. The friend's row and the open conversation's
// detail are updated independently, so an answer may touch both, one or neither.
void ImContactsManager::onDetailAnswer(const UIMessage* pMsg) {
  const QJsonObject top = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8()).object();
  VLOG << "m_nGetDetail" << QJsonDocument(top).toJson(QJsonDocument::Compact);
  const QString current = ImConversationLink::installed()->currentSessionId();
  // Text that is not a JSON object gives an empty object, whose code reads as 0, so it is handled
  // as a failure too.
  if (top.value("code").toInt() != 1 || top.value("msg").toString().toUpper() != "OK") {
    // The open conversation is the requested account itself, or that
    // number in a domain: a longer number merely starting alike is another user.
    const QString& requested = d->m_sDetailAccount;
    // With "1001" requested, an open "1001" or "1001@domain" is cleared, while "10012@domain" is
    // left alone. The failed answer's own account is not consulted, hence the remembered request.
    if (current == requested || current.startsWith(requested + "@")) clearDetail();
    emit getDetailResult(QString());
    return;
  }
  const QJsonObject result = top.value("result").toObject();
  const QString account = result.value("account").toString();
  if (ImUserEntity* entity = friendOf(account)) {
    // The friends list's row changed: a search shown through the proxy
    // shows or hides the friend under the new name at once.
    if (refreshFriend(entity, account, result)) announceRowChanged(entity);
    // The row shows the friend's display name, a remark before the own name.
    ImConversationLink::installed()->setRowProperty(account, "name", getName(account));
  }
  // Needs an exact match, so a late answer for a conversation left meanwhile does not overwrite
  // the detail now shown.
  if (account == current) {
    if (d->account != account) {
      d->account = account;
      emit accountChanged();
    }
    setLogo(result.value("logo").toString());
    const int champ = decimal(result.value("champflag"));
    VLOG << "nChampflag====" << champ;
    setChampflag(champ);
    setName(result.value("name").toString());
    // The tag is shown only when its use is enabled for this champflag; otherwise an earlier
    // user's tag is replaced by the empty string.
    setLegalizetag(getLegalizeTagEnabled(champ) ? result.value("legalizetag").toString() : QString());
    setSummary(result.value("summary").toString());
    int uid = decimal(result.value("userid"));
    // A missing, zero or non-decimal user id falls back to the account's part before '@':
    // "1001@domain" gives 1001. An account without '@' is taken whole, and one that is no number
    // leaves 0.
    if (uid == 0) uid = account.section('@', 0, 0).toInt();
    if (d->userid != uid) {
      d->userid = uid;
      emit useridChanged();
    }
    setCrownType(result.value("crowntype").toInt());
    setAuthType(result.value("authtype").toInt());
    VLOG << "sAccount == SESSIONMANAGER->currentSessionId()";
    setUpdateFinished(true);
  }
  // Listeners get the inner result object alone, without the code and msg around it.
  const QString text = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
  VLOG << "m_nGetDetail result= " << maskSecrets(text);
  emit getDetailResult(text);
}

// Serves two commands, told apart by the dialog id kept when each was sent: the profile update and
// the unjoingroup setting. On success the message only says that it worked; the new values are
// read back from the core.
void ImContactsManager::onProfileCommandAnswer(const UIMessage* pMsg) {
  const int did = pMsg->m_nDialogID;
  const bool update = did != 0 && did == d->m_nUpdateUserInfoDid;
  // An id of 0 matches neither command, even while a stored id is 0 itself.
  if (!update && !(did != 0 && did == d->m_nSetUnjoingroupDid)) return;
  if (pMsg->m_nStatus != 0) {
    // Only the profile update reports its failure; a failed unjoingroup command ends silently.
    if (update) emit updateUserInfoFailure();
    return;
  }
  HConfig* config = HConfig::instance();
  config->setValue("MY_NAME", detailText(core()->GetMyName()));
  config->setValue("MY_LOGO", detailText(core()->GetMyLogo()));
  config->setValue("MY_BIGLOGO", detailText(core()->GetMyBigLogo()));
  config->setValue("MY_SUMMARY", detailText(core()->GetMySummary()));
  config->setValue("MY_CHAMPFLAG", core()->GetChampFlag());
  config->setValue("MY_CROWNTYPE", core()->GetCrownType());
  config->setValue("MY_AUTHTYPE", core()->GetAuthType());
  config->setValue("MY_UNJOIN_GROUP", core()->GetUnJoinGroup());
  config->setValue("MY_LEGALIZETAG",
                   getLegalizeTagEnabled(core()->GetChampFlag()) ? detailText(core()->GetLegalizeTag()) : QString());
  // Emitted for both commands, after the settings are written, so a directly connected slot reads
  // the new ones. The own friend row is still the old one at this point.
  emit updateUserInfoSuccess();
  if (ImUserEntity* own = friendOf(config->currentAccount())) {
    VLOG << "onUpdateUserInfoSuccess!!!";
    own->setLogo(detailText(core()->GetMyLogo()));
    VLOG << "my logo = " << own->logo();
    own->setBigLogo(detailText(core()->GetMyBigLogo()));
    own->setName(detailText(core()->GetMyName()));
    own->setSummary(detailText(core()->GetMySummary()));
  }
}

// Takes over a pushed change of the own profile into the settings, key by key. A failed status,
// text that is no JSON object, or a push without the signed-in account leaves the settings
// untouched.
void ImContactsManager::onMyDetailEvent(const UIMessage* pMsg) {
  if (pMsg->m_nStatus != 0) return;
  const QJsonDocument document = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8());
  VLOG << "_EVENT_REPORT_UPDATEMYDETAIL: " << maskSecrets(pMsg->m_Arg1);
  if (!document.isObject()) return;
  const QJsonObject pushed = document.object();
  HConfig* config = HConfig::instance();
  if (!pushed.contains("account") || pushed.value("account").toString() != config->currentAccount()) return;
  // The pushed key, the setting, its value as pushed and as stored, and the
  // change signal QML follows.
  struct TSetting {
    const char* key;
    const char* setting;
    QVariant value;
    QVariant current;
    // Used here for the log line; the loop below does not emit it itself.
    const char* signal;
  };
  // Filled before the first write, so each comparison is with the setting as it stood when the
  // push arrived.
  const TSetting settings[] = {
      {"userid", "MY_USERID", pushed.value("userid").toString(), config->currentUserID(), "currentUserIDChanged"},
      {"name", "MY_NAME", pushed.value("name").toString(), config->currentUserName(), "currentUserNameChanged"},
      {"logo", "MY_LOGO", pushed.value("logo").toString(), config->currentUserLogo(), "currentUserLogoChanged"},
      {"biglogo", "MY_BIGLOGO", pushed.value("biglogo").toString(), config->currentUserBigLogo(),
       "currentUserBigLogoChanged"},
      {"summary", "MY_SUMMARY", pushed.value("summary").toString(), config->currentUserSummary(),
       "currentUserSummaryChanged"},
      {"champflag", "MY_CHAMPFLAG", decimal(pushed.value("champflag")), config->currentUserChampflag(),
       "currentUserChampflagChanged"},
      {"authtype", "MY_AUTHTYPE", pushed.value("authtype").toInt(), config->currentUserAuthType(),
       "currentUserAuthTypeChanged"},
      {"crowntype", "MY_CROWNTYPE", pushed.value("crowntype").toInt(), config->currentUserCrownType(),
       "currentUserCrownTypeChanged"},
      {"legalizetag", "MY_LEGALIZETAG", pushed.value("legalizetag").toString(), config->currentUserLegalizetag(),
       "currentUserLegalizetagChanged"},
      {"unjoingroup", "MY_UNJOIN_GROUP", pushed.value("unjoingroup").toInt(), config->currentUserUnJoinGroup(),
       "currentUserUnJoinGroupChanged"},
  };
  for (const TSetting& s : settings) {
    // The contains test keeps a partial push from erasing settings: an absent key would otherwise
    // count as "" or 0 and differ from the stored value.
    if (!pushed.contains(s.key) || s.value == s.current) continue;
    VLOG << "_EVENT_REPORT_UPDATEMYDETAIL: " << s.signal;
    QVariant stored = s.value;
    // The comparison above used the pushed tag, but an empty one is stored when the core's own
    // champflag does not enable tags.
    if (QLatin1String(s.key) == QLatin1String("legalizetag") && !getLegalizeTagEnabled(core()->GetChampFlag()))
      stored = QString();
    config->setValue(s.setting, stored);
  }
}
