#include "fakes/recording_fake.h"

#include <QQmlContext>

namespace {

const char* const kPostLoginNames[] = {
    "sessionManager",      "sessionListManager",       "historyManager",     "searchMsgManager",
    "contactsManager",     "contactsManagerproxy",     "atSearchUserManager", "groupManager",
    "groupManagerproxy",   "groupManagerproxyForContactsListPage", "groupMemberManager",
    "groupAdminManager",   "groupChildManager",        "groupChildManagerProxy",
    "groupSingleUserBanManager", "groupSingleUserBanManagerProxy"};

}  // namespace

RecordingFake::RecordingFake(QObject* parent) : QQmlPropertyMap(this, parent) {}

QVariant RecordingFake::call(const QString& name, const QVariantList& arguments) {
  QStringList texts;
  for (const QVariant& argument : arguments) texts << argument.toString();
  calls_ << name + "(" + texts.join(",") + ")";
  emit callsChanged();
  return results_.value(name);
}

void RecordingFake::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

FakeClassManager::FakeClassManager(QQmlContext* rootContext, QObject* parent)
    : RecordingFake(this, parent), rootContext_(rootContext) {}

void FakeClassManager::createPostClass() {
  call("createPostClass");
  for (const char* name : kPostLoginNames) {
    RecordingFake*& fake = managers_[name];
    if (!fake) fake = new RecordingFake(this);
    rootContext_->setContextProperty(name, fake);
  }
}

QObject* FakeClassManager::manager(const QString& name) const { return managers_.value(name); }
