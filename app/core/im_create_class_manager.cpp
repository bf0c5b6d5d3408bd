/*
 * Starts the IM core and hands the program's manager objects to QML as properties of the root
 * context. Constructing ImCreateClassManager runs the core's start-up and publishes the factory
 * itself as classManager; initPreClass publishes the login manager, and createPostClass the
 * contact, session, group, history and search objects. Both stages go through the private class,
 * which keeps the context and the pointers obtained from the accessors. Destroying the factory
 * also destroys that private object, whose destructor stops the core.
 */
#include "core/im_create_class_manager.h"

#include <QCoreApplication>
#include <QQmlContext>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_proxy.h"
#include "contacts/im_search_user_manager.h"
#include "conversations/im_history_manager.h"
#include "conversations/im_search_msg_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_child_manager_proxy.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy.h"
#include "groups/im_group_manager_proxy_for_contacts_list_page.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "groups/im_group_single_user_ban_manager_proxy.h"
#include "login/im_login_manager.h"

// The root context and the published objects, none of them owned.
class ImCreateClassManagerPrivate {
 public:
  explicit ImCreateClassManagerPrivate(QQmlContext* rootContext) : m_pRootContext(rootContext) {}
  ~ImCreateClassManagerPrivate();

  void initClass();
  void createClass();

  // Dereferenced without a null check in initClass and createClass, so it has to be valid whenever
  // either runs; the destructor does not touch it.
  QQmlContext* m_pRootContext;
  // Null until initClass has run; the pointers below it stay null until createClass has run.
  ImLoginManager* m_pLoginManager = nullptr;
  ImContactsManager* m_pContactsManager = nullptr;
  ImContactsManagerProxy* m_pContactsManagerProxy = nullptr;
  ImSessionListManager* m_pSessionListManager = nullptr;
  ImSessionManager* m_pSessionManager = nullptr;
  ImGroupManager* m_pGroupManager = nullptr;
  ImGroupManagerProxy* m_pGroupManagerProxy = nullptr;
  ImGroupManagerProxyForContactsListPage* m_pGroupManagerProxyForContactsListPage = nullptr;
  ImGroupAdminManager* m_pGroupAdminManager = nullptr;
  ImGroupMemberManager* m_pGroupMemberManager = nullptr;
  ImSearchUserManager* m_pAtSearchUserManager = nullptr;
  ImGroupChildManager* m_pGroupChildManager = nullptr;
  ImGroupChildManagerProxy* m_pGroupChildManagerProxy = nullptr;
  ImHistoryManager* m_pHistoryManager = nullptr;
  ImSearchMsgManager* m_pSearchMsgManager = nullptr;
  ImGroupSingleUserBanManager* m_pGroupSingleUserBanManager = nullptr;
  ImGroupSingleUserBanManagerProxy* m_pGroupSingleUserBanManagerProxy = nullptr;
};

// The root context belongs to the QML engine and every manager to its
// accessor: the factory only forgets them, so each is deleted exactly once,
// after the event loop, when deferred deletions no longer run.
ImCreateClassManagerPrivate::~ImCreateClassManagerPrivate() {
  VLOG;
  // Once this returns the hub is gone and notifyManager() gives null, so a manager that outlives
  // this object gets no further broadcasts.
  ImUiInterface::instance()->releaseInterface();
}

// Publishes the login manager alone, so QML can use imLoginManager while the names set by
// createClass are still undefined.
void ImCreateClassManagerPrivate::initClass() {
  VLOG;
  m_pLoginManager = ImLoginManager::instance();
  m_pRootContext->setContextProperty("imLoginManager", m_pLoginManager);
}

// Needs only the root context and reads nothing that initClass has set. A name published here
// replaces an earlier value of the same name in the context.
void ImCreateClassManagerPrivate::createClass() {
  VLOG << "void __thiscall ImCreateClassManagerPrivate::createClass(void)";
  m_pContactsManager = ImContactsManager::instance();
  m_pRootContext->setContextProperty("contactsManager", m_pContactsManager);
  m_pContactsManagerProxy = ImContactsManagerProxy::instance();
  // The source model is attached before the proxy is published, so QML never meets this proxy
  // without its source.
  m_pContactsManagerProxy->setSourceModel(m_pContactsManager);
  // QML looks names up with their case: here and in the two group manager proxies "proxy" is
  // lower-case, while groupChildManagerProxy and groupSingleUserBanManagerProxy have a capital P.
  // Changing a spelling breaks the QML that uses it.
  m_pRootContext->setContextProperty("contactsManagerproxy", m_pContactsManagerProxy);
  m_pSessionListManager = ImSessionListManager::instance();
  m_pRootContext->setContextProperty("sessionListManager", m_pSessionListManager);
  m_pSessionManager = ImSessionManager::instance();
  m_pRootContext->setContextProperty("sessionManager", m_pSessionManager);
  m_pGroupManager = ImGroupManager::instance();
  m_pRootContext->setContextProperty("groupManager", m_pGroupManager);
  m_pGroupManagerProxy = ImGroupManagerProxy::instance();
  m_pGroupManagerProxy->setSourceModel(m_pGroupManager);
  m_pRootContext->setContextProperty("groupManagerproxy", m_pGroupManagerProxy);
  m_pGroupManagerProxyForContactsListPage = ImGroupManagerProxyForContactsListPage::instance();
  // Both group proxies sit on the same ImGroupManager, so a change in that one model reaches both.
  m_pGroupManagerProxyForContactsListPage->setSourceModel(m_pGroupManager);
  m_pRootContext->setContextProperty("groupManagerproxyForContactsListPage", m_pGroupManagerProxyForContactsListPage);
  m_pGroupAdminManager = ImGroupAdminManager::instance();
  m_pRootContext->setContextProperty("groupAdminManager", m_pGroupAdminManager);
  m_pGroupMemberManager = ImGroupMemberManager::instance();
  m_pRootContext->setContextProperty("groupMemberManager", m_pGroupMemberManager);
  m_pAtSearchUserManager = ImSearchUserManager::instance();
  m_pRootContext->setContextProperty("atSearchUserManager", m_pAtSearchUserManager);
  m_pGroupChildManager = ImGroupChildManager::instance();
  m_pRootContext->setContextProperty("groupChildManager", m_pGroupChildManager);
  m_pGroupChildManagerProxy = ImGroupChildManagerProxy::instance();
  m_pGroupChildManagerProxy->setSourceModel(m_pGroupChildManager);
  m_pRootContext->setContextProperty("groupChildManagerProxy", m_pGroupChildManagerProxy);
  m_pHistoryManager = ImHistoryManager::instance();
  m_pRootContext->setContextProperty("historyManager", m_pHistoryManager);
  m_pSearchMsgManager = ImSearchMsgManager::instance();
  m_pRootContext->setContextProperty("searchMsgManager", m_pSearchMsgManager);
  m_pGroupSingleUserBanManager = ImGroupSingleUserBanManager::instance();
  m_pRootContext->setContextProperty("groupSingleUserBanManager", m_pGroupSingleUserBanManager);
  m_pGroupSingleUserBanManagerProxy = ImGroupSingleUserBanManagerProxy::instance();
  m_pRootContext->setContextProperty("groupSingleUserBanManagerProxy", m_pGroupSingleUserBanManagerProxy);
}

ImCreateClassManager::ImCreateClassManager(QQmlContext* rootContext, QObject* parent)
    : QObject(parent), d(std::make_unique<ImCreateClassManagerPrivate>(rootContext)) {
  // Comes before this constructor asks for a manager. Deliveries arriving meanwhile are only
  // posted to the hub and wait until its thread processes events.
  ImUiInterface::instance()->initInterface();
  rootContext->setContextProperty("classManager", this);
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ImCreateClassManager::onQuit);
  ImGroupManager* groupManager = ImGroupManager::instance();
  ImSessionListManager* sessionListManager = ImSessionListManager::instance();
  // Neither end is this object, so the connection lasts as long as the two managers do, even after
  // the factory is gone. Constructing a second factory would connect them again, and each
  // dataComplete would then trigger memberCountChanged twice.
  connect(sessionListManager, &ImSessionListManager::dataComplete, groupManager, &ImGroupManager::memberCountChanged);
}

// The body only logs; the core is stopped afterwards, when the member d is destroyed.
ImCreateClassManager::~ImCreateClassManager() { VLOG; }

void ImCreateClassManager::initPreClass() {
  VLOG;
  d->initClass();
}

void ImCreateClassManager::createPostClass() {
  VLOG;
  d->createClass();
}

// Called on aboutToQuit and releases nothing: the core keeps running until the factory is
// destroyed.
void ImCreateClassManager::onQuit() { VLOG; }
