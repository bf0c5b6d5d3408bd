/*
 * Starts the IM core, creates the managers and proxies through their singleton accessors and makes
 * them visible to QML by name. The public class is a thin shell: its constructor starts the core
 * and connects two managers, and its two invokable methods forward to a private object that holds
 * the root context and a pointer to each published manager and proxy. QML first sees the factory
 * and the login manager; the rest follow after login. The core must run before the first manager
 * is created, and the managers must be gone before the private object's destructor stops it.
 */
#include "shell/im_create_class_manager.h"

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
  // Only stores the pointer, so it can run in the factory's initialiser list, before the core is
  // started.
  explicit ImCreateClassManagerPrivate(QQmlContext* rootContext) : m_pRootContext(rootContext) {}
  ~ImCreateClassManagerPrivate();

  void initClass();
  void createClass();

  // Must be valid whenever initClass or createClass runs. At the program's end the engine goes
  // before the factory, so this pointer already dangles in the destructor and must not be used
  // there.
  QQmlContext* m_pRootContext;
  // Null until initClass runs; the pointers below stay null until createClass fills them.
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
  ImUiInterface::instance()->releaseInterface();
}

void ImCreateClassManagerPrivate::initClass() {
  VLOG;
  m_pLoginManager = ImLoginManager::instance();
  m_pRootContext->setContextProperty("imLoginManager", m_pLoginManager);
}

void ImCreateClassManagerPrivate::createClass() {
  VLOG << "void __thiscall ImCreateClassManagerPrivate::createClass(void)";
  // Each object through its accessor, stored, given its source, published.
  auto publish = [this](auto*& slot, auto* object, const char* name) {
    // The slot is a reference to the member, so the member is filled at once and a later line can
    // pass it on as a proxy's source.
    slot = object;
    m_pRootContext->setContextProperty(name, object);
  };
  auto publishProxy = [&publish](auto*& slot, auto* proxy, const char* name, QAbstractItemModel* source) {
    // The source goes in before the name is published, so a page never binds to a proxy that has
    // no model behind it.
    proxy->setSourceModel(source);
    publish(slot, proxy, name);
  };
  // Pages refer to these names and QML is case-sensitive: "contactsManagerproxy" with a small p
  // and "groupChildManagerProxy" with a capital P must both stay as spelt.
  publish(m_pContactsManager, ImContactsManager::instance(), "contactsManager");
  // Reads m_pContactsManager as the source, so the manager has to be published first; in the other
  // order the proxy would get a null model on the first call. The same holds for the manager and
  // proxy pairs below.
  publishProxy(m_pContactsManagerProxy, ImContactsManagerProxy::instance(), "contactsManagerproxy", m_pContactsManager);
  publish(m_pSessionListManager, ImSessionListManager::instance(), "sessionListManager");
  publish(m_pSessionManager, ImSessionManager::instance(), "sessionManager");
  publish(m_pGroupManager, ImGroupManager::instance(), "groupManager");
  publishProxy(m_pGroupManagerProxy, ImGroupManagerProxy::instance(), "groupManagerproxy", m_pGroupManager);
  // A second proxy over the same group manager, so both filter one set of rows and neither holds
  // groups of its own.
  publishProxy(m_pGroupManagerProxyForContactsListPage, ImGroupManagerProxyForContactsListPage::instance(),
               "groupManagerproxyForContactsListPage", m_pGroupManager);
  publish(m_pGroupAdminManager, ImGroupAdminManager::instance(), "groupAdminManager");
  publish(m_pGroupMemberManager, ImGroupMemberManager::instance(), "groupMemberManager");
  publish(m_pAtSearchUserManager, ImSearchUserManager::instance(), "atSearchUserManager");
  publish(m_pGroupChildManager, ImGroupChildManager::instance(), "groupChildManager");
  publishProxy(m_pGroupChildManagerProxy, ImGroupChildManagerProxy::instance(), "groupChildManagerProxy",
               m_pGroupChildManager);
  publish(m_pHistoryManager, ImHistoryManager::instance(), "historyManager");
  publish(m_pSearchMsgManager, ImSearchMsgManager::instance(), "searchMsgManager");
  publish(m_pGroupSingleUserBanManager, ImGroupSingleUserBanManager::instance(), "groupSingleUserBanManager");
  publishProxy(m_pGroupSingleUserBanManagerProxy, ImGroupSingleUserBanManagerProxy::instance(),
               "groupSingleUserBanManagerProxy", m_pGroupSingleUserBanManager);
}

ImCreateClassManager::ImCreateClassManager(QQmlContext* rootContext, QObject* parent)
    : QObject(parent), d(std::make_unique<ImCreateClassManagerPrivate>(rootContext)) {
  ImUiInterface::instance()->initInterface();
  rootContext->setContextProperty("classManager", this);
  // Without an application object only this connection is left out; the rest of the constructor
  // still runs.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ImCreateClassManager::onQuit);
  // If neither exists yet, the group manager is created first and so outlives the conversation
  // list when the singletons are deleted newest first.
  ImGroupManager* groupManager = ImGroupManager::instance();
  ImSessionListManager* sessionListManager = ImSessionListManager::instance();
  // Connected here and not in createPostClass, which may run more than once: Qt would add another
  // connection each time and the signal would arrive repeatedly.
  connect(sessionListManager, &ImSessionListManager::dataComplete, groupManager, &ImGroupManager::memberCountChanged);
}

// The core is stopped not in this body but just after it, when d is destroyed.
ImCreateClassManager::~ImCreateClassManager() { VLOG; }

void ImCreateClassManager::initPreClass() {
  VLOG;
  d->initClass();
}

void ImCreateClassManager::createPostClass() {
  VLOG;
  d->createClass();
}

// Only logs: the managers and the core still exist at this point, and releaseProgram takes them
// down after the event loop has returned.
void ImCreateClassManager::onQuit() { VLOG; }
