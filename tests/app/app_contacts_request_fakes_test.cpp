// The pages' tests stand fakes (tests/qml/fakes) in for the managers and
// list models of contacts, groups and conversations. The fakes must go by
// the names the factory publishes the real objects under, and whatever the
// fakes carry must be a property or a method of the real class.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_proxy.h"
#include "contacts/im_search_user_manager.h"
#include "conversations/im_search_msg_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "fakes/list_fakes.h"
#include "fakes/recording_fake.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy.h"
#include "shell/im_create_class_manager.h"
#include "support/bridge_peer.h"
#include "support/qstring_print.h"

namespace {

// A property, signal, slot or invokable of that name.
bool IsMember(const QMetaObject& meta, const QString& name) {
  if (meta.indexOfProperty(name.toUtf8().constData()) >= 0) return true;
  for (int i = 0; i < meta.methodCount(); ++i)
    if (QString::fromLatin1(meta.method(i).name()) == name) return true;
  return false;
}

// What a fake carries beyond its fake base: the keys of a recording fake,
// and the properties and methods its own class declares.
QStringList FakeMembers(QObject* fake) {
  QStringList members;
  const QMetaObject* base = &RecordingListModel::staticMetaObject;
  if (auto* recording = qobject_cast<RecordingFake*>(fake)) {
    members = recording->keys();
    base = &RecordingFake::staticMetaObject;
  }
  const QMetaObject* meta = fake->metaObject();
  if (meta == base) return members;
  for (int i = base->propertyCount(); i < meta->propertyCount(); ++i) members << meta->property(i).name();
  for (int i = base->methodCount(); i < meta->methodCount(); ++i) members << QString::fromLatin1(meta->method(i).name());
  return members;
}

TEST(ContactsFakes, GoByTheRealObjectsNamesAndCarryOnlyTheirMembers) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  QQmlEngine realEngine;
  auto factory = std::make_unique<ImCreateClassManager>(realEngine.rootContext(), nullptr);
  factory->createPostClass();
  QQmlEngine fakeEngine;
  FakeClassManager fakes(fakeEngine.rootContext());
  fakes.createPostClass();
  const std::pair<const char*, const QMetaObject*> cases[] = {
      {"contactsManager", &ImContactsManager::staticMetaObject},
      {"contactsManagerproxy", &ImContactsManagerProxy::staticMetaObject},
      {"atSearchUserManager", &ImSearchUserManager::staticMetaObject},
      {"sessionManager", &ImSessionManager::staticMetaObject},
      {"sessionListManager", &ImSessionListManager::staticMetaObject},
      {"searchMsgManager", &ImSearchMsgManager::staticMetaObject},
      {"groupManager", &ImGroupManager::staticMetaObject},
      {"groupManagerproxy", &ImGroupManagerProxy::staticMetaObject}};
  for (const auto& [name, meta] : cases) {
    QObject* real = realEngine.rootContext()->contextProperty(name).value<QObject*>();
    ASSERT_NE(real, nullptr) << name;
    EXPECT_STREQ(real->metaObject()->className(), meta->className()) << name;
    QObject* fake = fakes.manager(name);
    ASSERT_NE(fake, nullptr) << name;
    EXPECT_EQ(fakeEngine.rootContext()->contextProperty(name).value<QObject*>(), fake) << name;
    for (const QString& key : FakeMembers(fake)) EXPECT_TRUE(IsMember(*meta, key)) << name << "." << key.toStdString();
  }
  factory.reset();
  peer.Stop();
}

}  // namespace
