// The ways a lower layer of the program reaches a higher one. A folder of
// app/ includes only itself and the folders below it (docs/architecture.md);
// where a model must act on one above it, it calls one of these interfaces,
// which the composition root (shell/manager_links.cpp) implements over the
// managers' accessors and installs once at start. An implementation reaches
// a manager only when called, so installing creates none. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The one installed object of an interface (not owned; null until the
// shell installs it).
template <class Link>
class HLinkSlot {
 public:
  static void install(Link* link) { s_link = link; }
  static Link* installed() { return s_link; }

 private:
  static inline Link* s_link = nullptr;
};

// What the global helper asks of the account: the login manager's session
// control (logout, wiping, the network state) and a user's display data.
class ImAccountLink : public HLinkSlot<ImAccountLink> {
 public:
  virtual ~ImAccountLink() = default;
  virtual void logout() = 0;
  virtual void wipeData() = 0;
  virtual void setNetworkState(bool connected) = 0;
  virtual void setSocketStatus(bool connected) = 0;
  virtual bool isRelogin() = 0;
  virtual QString summary(const QString& account) = 0;
  virtual int userid(const QString& account) = 0;
  virtual int champflag(const QString& account) = 0;
};

// What the contacts models ask of the group models.
class ImGroupLink : public HLinkSlot<ImGroupLink> {
 public:
  virtual ~ImGroupLink() = default;
  // Stores the groups kept in synchronisation.
  virtual void saveIsSyncAccounts(const QStringList& groups) = 0;
  // The account owns or administers the current group.
  virtual bool isOwnerOrAdmin(const QString& account) = 0;
  // The member list's marks of an account.
  virtual bool isSelectedMember(const QString& account) = 0;
  virtual bool isAddedMember(const QString& account) = 0;
};

// What the contacts and group models ask of the conversations: the open
// conversation, the own account, and the conversation rows they keep up to
// date.
class ImConversationLink : public HLinkSlot<ImConversationLink> {
 public:
  virtual ~ImConversationLink() = default;
  // The account of the open conversation.
  virtual QString currentSessionId() = 0;
  virtual QString myAccount() = 0;
  // Sets one property of the account's conversation row (as QML would);
  // nothing when the account is empty or has no row.
  virtual void setRowProperty(const QString& account, const char* property, const QVariant& value) = 0;
  // Mutes or unmutes the account's row and publishes the unread total again.
  virtual void applyMute(const QString& account, bool isMute) = 0;
  // Loads the conversation list from the account database.
  virtual void loadSessionList() = 0;
  // A message shown in the open conversation, or one applied to the
  // conversation list.
  virtual void showInOpenConversation(const QVariantMap& message) = 0;
  virtual void applyToSessionList(const QVariantMap& message) = 0;
};
