/*
 * Connects the lower layers to the managers without making them depend on the managers' headers.
 * Three adapters implement the link interfaces of core/layer_links.h and forward each call to a
 * singleton, looked up at the time of the call, so installing them creates no manager.
 * installManagerLinks registers the adapters and gives the login manager the list of wipes, which
 * find their managers in the same late way.
 */
#include "shell/manager_links.h"

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "conversations/session_mute.h"
#include "core/layer_links.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "login/im_login_manager.h"

namespace {

// Serves two managers: session and connection matters go to the login manager, while the lookups
// by account go to the contacts manager.
class AccountLink : public ImAccountLink {
 public:
  void logout() override { ImLoginManager::instance()->logout(); }
  void wipeData() override { ImLoginManager::instance()->wipeData(); }
  void setNetworkState(bool connected) override { ImLoginManager::instance()->setNetworkState(connected); }
  void setSocketStatus(bool connected) override { ImLoginManager::instance()->setSocketStatus(connected); }
  bool isRelogin() override { return ImLoginManager::instance()->isRelogin(); }
  QString summary(const QString& account) override { return ImContactsManager::instance()->getSummary(account); }
  int userid(const QString& account) override { return ImContactsManager::instance()->getUserid(account); }
  int champflag(const QString& account) override { return ImContactsManager::instance()->getChampflag(account); }
};

class GroupLink : public ImGroupLink {
 public:
  void saveIsSyncAccounts(const QStringList& groups) override {
    ImGroupManager::instance()->saveIsSyncAccounts(groups);
  }
  bool isOwnerOrAdmin(const QString& account) override {
    // Either role is enough; the owner is asked about only when the admin check says no.
    ImGroupManager* groups = ImGroupManager::instance();
    return groups->getIsAdmin(account) || groups->getIsOwner(account);
  }
  bool isSelectedMember(const QString& account) override {
    return ImGroupMemberManager::instance()->isSelected(account);
  }
  bool isAddedMember(const QString& account) override { return ImGroupMemberManager::instance()->isAdded(account); }
};

class ConversationLink : public ImConversationLink {
 public:
  QString currentSessionId() override { return ImSessionManager::instance()->currentSessionId(); }
  QString myAccount() override { return ImSessionManager::instance()->myAccount(); }
  void setRowProperty(const QString& account, const char* property, const QVariant& value) override {
    // An empty account, one without a row and a null row are all passed over silently, so callers
    // need not check whether the conversation is listed.
    if (account.isEmpty()) return;
    ImSessionListManager* sessions = ImSessionListManager::instance();
    if (!sessions->containsSession(account)) return;
    if (ImMsgEntity* row = sessions->getSession(account)) row->setProperty(property, value);
  }
  void applyMute(const QString& account, bool isMute) override { applySessionMute(account, isMute); }
  void loadSessionList() override { ImSessionListManager::instance()->initData(); }
  // Reaches only the session manager; the conversation list gets the same message only if the
  // caller also uses applyToSessionList.
  void showInOpenConversation(const QVariantMap& message) override {
    ImSessionManager::instance()->updateDataToView(message);
  }
  void applyToSessionList(const QVariantMap& message) override {
    ImSessionListManager::instance()->updateData(message);
  }
};

}  // namespace

void installManagerLinks() {
  // Static because install receives their addresses: they must outlive every call made through the
  // links. They last until the process exits, after main has deleted the singletons, and a
  // repeated call installs the same three objects.
  static AccountLink account;
  static GroupLink groups;
  static ConversationLink conversations;
  ImAccountLink::install(&account);
  ImGroupLink::install(&groups);
  ImConversationLink::install(&conversations);
  // The account's models, cleared in this order at logout and after a long
  // sleep.
  ImLoginManager::setWipes({
      [] { ImSessionManager::instance()->wipeData(); },
      [] { ImSessionListManager::instance()->wipeData(); },
      [] { ImContactsManager::instance()->wipeData(); },
      [] { ImGroupManager::instance()->wipeData(); },
  });
}
