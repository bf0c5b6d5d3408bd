// The pages' tests stand fakes (tests/qml/fakes) in for the contacts
// manager, its filter proxy and the user search list. The fakes must go by
// the names the factory publishes the real objects under, and whatever the
// fakes carry beyond the recording base must be a property or a method of
// the real class.
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <memory>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_proxy.h"
#include "contacts/im_search_user_manager.h"
#include "fakes/recording_fake.h"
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
      {"atSearchUserManager", &ImSearchUserManager::staticMetaObject}};
  for (const auto& [name, meta] : cases) {
    QObject* real = realEngine.rootContext()->contextProperty(name).value<QObject*>();
    ASSERT_NE(real, nullptr) << name;
    EXPECT_STREQ(real->metaObject()->className(), meta->className()) << name;
    auto* fake = qobject_cast<RecordingListModel*>(fakes.manager(name));
    ASSERT_NE(fake, nullptr) << name;
    EXPECT_EQ(fakeEngine.rootContext()->contextProperty(name).value<QObject*>(), fake) << name;
    const QMetaObject* fakeMeta = fake->metaObject();
    const QMetaObject& base = RecordingListModel::staticMetaObject;
    for (int i = base.propertyCount(); i < fakeMeta->propertyCount(); ++i)
      EXPECT_TRUE(IsMember(*meta, fakeMeta->property(i).name())) << name << "." << fakeMeta->property(i).name();
    for (int i = base.methodCount(); i < fakeMeta->methodCount(); ++i) {
      const QString method = QString::fromLatin1(fakeMeta->method(i).name());
      EXPECT_TRUE(IsMember(*meta, method)) << name << "." << method.toStdString();
    }
  }
  factory.reset();
  peer.Stop();
}

}  // namespace
