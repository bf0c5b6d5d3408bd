// The pages' tests stand fakes (tests/qml/fakes) in for the managers and
// list models of contacts, groups and conversations. The fakes must go by
// the names the factory publishes the real objects under, and whatever the
// fakes carry must be a property or a method of the real class, and each
// member of the real class the pages use must be the fake's too.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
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

// The managers the fakes stand in for, by the names the pages reach them.
const std::pair<const char*, const QMetaObject*> kManagers[] = {
    {"contactsManager", &ImContactsManager::staticMetaObject},
    {"contactsManagerproxy", &ImContactsManagerProxy::staticMetaObject},
    {"atSearchUserManager", &ImSearchUserManager::staticMetaObject},
    {"sessionManager", &ImSessionManager::staticMetaObject},
    {"sessionListManager", &ImSessionListManager::staticMetaObject},
    {"searchMsgManager", &ImSearchMsgManager::staticMetaObject},
    {"groupManager", &ImGroupManager::staticMetaObject},
    {"groupManagerproxy", &ImGroupManagerProxy::staticMetaObject}};

TEST(ContactsFakes, GoByTheRealObjectsNamesAndCarryOnlyTheirMembers) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(false));
  QQmlEngine realEngine;
  auto factory = std::make_unique<ImCreateClassManager>(realEngine.rootContext(), nullptr);
  factory->createPostClass();
  QQmlEngine fakeEngine;
  FakeClassManager fakes(fakeEngine.rootContext());
  fakes.createPostClass();
  for (const auto& [name, meta] : kManagers) {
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

// The text of every page file and script.
QStringList PageSources() {
  QStringList sources;
  QDirIterator it(VORDA_QML_SOURCE_DIR, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) sources << QString::fromUtf8(file.readAll());
  }
  return sources;
}

// Whether the pages use a member of a manager: "<name>.<member>" for a
// property or a method, a handler "on<Member>" in a file that takes the
// manager as a target for a signal.
bool PagesUse(const QStringList& sources, const QString& name, bool isSignal, const QString& member) {
  if (isSignal) {
    const QRegularExpression target("target:\\s*" + name + "\\b");
    const QRegularExpression handler("\\bon" + member.left(1).toUpper() + member.mid(1) + "\\b");
    return std::any_of(sources.begin(), sources.end(),
                       [&](const QString& text) { return text.contains(target) && text.contains(handler); });
  }
  const QRegularExpression use("\\b" + name + "\\." + member + "\\b");
  return std::any_of(sources.begin(), sources.end(), [&](const QString& text) { return text.contains(use); });
}

// Each property, invokable and signal of a real manager that the pages use
// is one the fake answers: a page's call to a member the fake lacks would
// throw in the pages' tests, or a handler of its signal never run.
TEST(ContactsFakes, AnswerEveryMemberOfTheRealObjectsThePagesUse) {
  const QStringList sources = PageSources();
  ASSERT_FALSE(sources.isEmpty());
  QQmlEngine fakeEngine;
  FakeClassManager fakes(fakeEngine.rootContext());
  fakes.createPostClass();
  for (const auto& [name, meta] : kManagers) {
    const QMetaObject* fake = fakes.manager(name)->metaObject();
    const QMetaObject* base = &QObject::staticMetaObject;
    for (int i = base->propertyCount(); i < meta->propertyCount(); ++i) {
      const QString member = meta->property(i).name();
      if (PagesUse(sources, name, false, member))
        EXPECT_GE(fake->indexOfProperty(meta->property(i).name()), 0) << name << "." << member.toStdString();
    }
    for (int i = base->methodCount(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() == QMetaMethod::Slot && method.access() != QMetaMethod::Public) continue;
      const QString member = QString::fromLatin1(method.name());
      const bool isSignal = method.methodType() == QMetaMethod::Signal;
      if (!PagesUse(sources, name, isSignal, member)) continue;
      EXPECT_TRUE(IsMember(*fake, member)) << name << "." << member.toStdString();
    }
  }
}

}  // namespace
