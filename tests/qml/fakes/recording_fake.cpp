#include "fakes/recording_fake.h"

#include <QQmlContext>

#include "fakes/chat_fakes.h"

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

QString FakeLoginManager::getQRcodeString() {
  ++qrCodes_;
  // As long as the real manager's: a landing page, a 40-character id and a
  // device id.
  lastQRcodeString_ =
      QString("https://www.vorda.chat/qrlogin/landing.html?auid=%1&device=0f8fad5b-d9cb-469f-a165-70867728950e")
          .arg(qrCodes_, 40, 10, QChar('7'));
  call("getQRcodeString");
  return lastQRcodeString_;
}

FakeClassManager::FakeClassManager(QQmlContext* rootContext, QObject* parent)
    : RecordingFake(this, parent), rootContext_(rootContext) {}

void FakeClassManager::createPostClass() {
  call("createPostClass");
  for (const char* name : kPostLoginNames) {
    QObject*& fake = managers_[name];
    if (!fake) {
      const QString manager(name);
      if (manager == "sessionManager")
        fake = new FakeSessionManager(this);
      else if (manager == "sessionListManager")
        fake = new FakeSessionListManager(this);
      else if (manager == "contactsManager")
        fake = new FakeContactsManager(this);
      else if (manager == "groupManager")
        fake = new FakeGroupManager(this);
      else
        fake = new RecordingFake(this);
    }
    rootContext_->setContextProperty(name, fake);
  }
}

QObject* FakeClassManager::manager(const QString& name) const { return managers_.value(name); }
