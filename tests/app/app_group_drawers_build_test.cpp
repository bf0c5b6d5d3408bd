// The raw group-command editor's request in the default build: signed in to
// the peer, the raw text never reaches the server, while a built request
// sent after it does.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/build_type.h"
#include "groups/im_group_manager.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "user_service.h"

namespace {

constexpr const char* kGroup = "2@group.vorda.test";

size_t ReceivedWith(TOnlineAccount& online, const QString& cmd, const QString& key) {
  size_t count = 0;
  for (const TPeerRequest& r : online.peer().RequestsOf(TPeerUserService::kGroupProcessPath)) {
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    if (body.value("cmd").toString() == cmd && (key.isEmpty() || body.contains(key))) ++count;
  }
  return count;
}

TEST(GroupRawCommand, TheDefaultBuildNeverSendsIt) {
  ASSERT_NE(EnvironmentType, 1) << "this binary must be built as the default type";
  TOnlineAccount online;
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  ImGroupManager* groups = ImGroupManager::instance();
  const int last = ImGroupManager::testCommandDid();
  groups->testGroupCommand(QString("{\"cmd\":\"getversion\",\"groupid\":\"%1\",\"probe\":7}").arg(kGroup));
  const size_t before = ReceivedWith(online, "getversion", "");
  groups->getGroupVersion(kGroup);
  ASSERT_TRUE(RunEventsUntil([&] { return ReceivedWith(online, "getversion", "") > before; }));
  EXPECT_EQ(ReceivedWith(online, "getversion", "probe"), 0u);
  EXPECT_EQ(ImGroupManager::testCommandDid(), last);
}

}  // namespace
