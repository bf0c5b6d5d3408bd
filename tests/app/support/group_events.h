// What the tests of the group notices and replies share: an offline account
// with a current group, a listed group that is not current and a group the
// model does not list, each with a conversation row; every signal the group
// model emits; and deliveries handed to the models at once.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace group_events {

// Every signal of an object, by signature, with the arguments of each
// emission.
class TSignalLog {
 public:
  explicit TSignalLog(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() != QMetaMethod::Signal || method.enclosingMetaObject() == &QObject::staticMetaObject)
        continue;
      spies_.push_back(std::make_unique<QSignalSpy>(object, ("2" + method.methodSignature()).constData()));
      names_ << QString::fromLatin1(method.name());
    }
  }
  // The names of the signals emitted since the last clear, each once, in
  // declaration order.
  QStringList Emitted() const {
    QStringList names;
    for (size_t i = 0; i < spies_.size(); ++i)
      if (!spies_[i]->isEmpty() && !names.contains(names_[int(i)])) names << names_[int(i)];
    return names;
  }
  // The arguments of every emission of the named signal.
  QList<QVariantList> Of(const QString& name) const {
    QList<QVariantList> all;
    for (size_t i = 0; i < spies_.size(); ++i)
      if (names_[int(i)] == name) all += *spies_[i];
    return all;
  }
  void Clear() {
    for (auto& spy : spies_) spy->clear();
  }

 private:
  std::vector<std::unique_ptr<QSignalSpy>> spies_;
  QStringList names_;
};

inline const QString kCurrent = "1@group.vorda.test";
inline const QString kListed = "2@group.vorda.test";
inline const QString kUnlisted = "9@group.vorda.test";
inline const QString kMe = kHarnessAccount;

// Hands one delivery to the models and runs it.
inline void Deliver(int method, int status, int dialogID, const QString& text) {
  InjectDelivery(method, status, dialogID, text);
  QCoreApplication::sendPostedEvents();
}

inline QString Json(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The current group (owner o1, admin a@x, 5 members) and the listed one
// (owner o2, admin a@x, 7 members) come from vd_group; all three groups
// have a conversation row. The stepped clock runs the model's timers.
class GroupEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> columns = {"groupid", "groupname", "craccount", "groupstate", "admins",
                                              "usercount", "grouplogo", "gmsg", "role"};
    account_ = std::make_unique<TOfflineAccount>(
        QMap<QString, QString>{},
        std::vector<TTableRows>{{"vd_group",
                                 columns,
                                 {{kCurrent, "One", "o1@x", 0, "a@x", 5, "one.png", "", 1},
                                  {kListed, "Two", "o2@x", 0, "a@x", 7, "two.png", "", 3}}}});
    groups()->initData();
    for (const QString& g : {kCurrent, kListed, kUnlisted})
      ImSessionListManager::instance()->updateData(
          {{"fromgroup", g}, {"fromuser", "20009@vorda.test"}, {"touser", g}, {"totype", 1}});
    // Installed once the rows are made, so that only the group model's
    // timers wait on it.
    clock_ = InstallSteppedClock();
    ImSessionManager::instance()->setMyAccount(kMe);
    ImSessionManager::instance()->setCurrentSessionId(kCurrent);
    log_ = std::make_unique<TSignalLog>(groups());
  }
  void TearDown() override {
    log_.reset();
    account_.reset();
  }

  static ImGroupManager* groups() { return ImGroupManager::instance(); }
  static const ImGroupPending& pending() { return groups()->pendingRequests(); }
  static ImGroupEntity* entity(const QString& g) { return groups()->getGroupEntity(g); }
  static ImMsgEntity* row(const QString& g) { return ImSessionListManager::instance()->getSession(g); }
  // The command of the request now pending in a slot ("" when none).
  static QString slotCommand(int did) {
    const ImGroupRequest* request = pending().find(did);
    return request ? request->cmd + " " + request->groupid : QString();
  }

  std::unique_ptr<TOfflineAccount> account_;
  TSteppedClock* clock_ = nullptr;
  std::unique_ptr<TSignalLog> log_;
};

}  // namespace group_events
