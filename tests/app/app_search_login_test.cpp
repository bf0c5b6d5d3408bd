// The message search end to end: the login manager signs the real
// libplugin.so in to the in-process test peer, whose history service gives
// the first login texts with two friends and in two demo groups (of which
// the login stores each group's newest); once the core has stored them, the search finds each conversation once with the
// number of its matching stored messages that sqlite3 counts, newest
// conversation first, on the GUI thread and through the search thread.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <string>

#include "conversations/im_msg_entity.h"
#include "conversations/im_search_msg_manager.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_manager.h"
#include "history_service.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

constexpr int kGroupNotice = 100009;
constexpr int kHistoryEnd = 100013;
const char* const kWords[] = {"hello", "world", "你好", "report", "2024"};
const char* const kFriends[] = {kPeerDemoFriend, "10003@vorda.test"};
const char* const kGroups[] = {"2@group.vorda.test", "3@group.vorda.test"};

TEST(SearchOnline, FindsTheStoredTextsWithSqliteCounts) {
  TOnlineAccount online;
  const std::string me = online.account().account;
  AddPeerDemoGroups(online.users());
  TPeerHistoryService history(online.peer().http(), me, online.account().accessToken);
  int64_t id = 7001;
  for (int i = 0; i < 40; ++i) {
    TPeerHistoryMessage m;
    m.id = id++;
    const std::string other = kFriends[i % 2];
    m.fromuser = i % 3 == 0 ? me : other;
    m.touser = i % 3 == 0 ? other : me;
    m.content = std::string(kWords[i % 5]) + " " + kWords[(i / 5) % 5];
    history.Add(m);
  }
  for (int i = 0; i < 30; ++i) {
    TPeerHistoryMessage m;
    m.id = id++;
    m.fromuser = i % 2 ? me : kPeerDemoFriend;
    m.fromgroup = kGroups[i % 2];
    m.touser = m.fromgroup;
    m.content = std::string(kWords[(i + 1) % 5]) + " " + kWords[(i / 3) % 5];
    history.Add(m);
  }
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  ASSERT_TRUE(online.WaitFor(kGroupNotice, [](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
  })) << online.Seen();
  ImGroupManager::instance()->initData();
  const TDbReader reader(online.databasePath());
  // The first login stores the one-to-one page and each group's newest
  // message; the search reads whatever is stored.
  ASSERT_TRUE(online.WaitFor(kHistoryEnd)) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] {
    return reader.Value("select count(*) from vd_message where msgid between 7001 and 7040").toInt() == 40;
  })) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] {
    return reader.Value("select count(distinct fromgroup) from vd_message where msgid > 7040").toInt() == 2;
  })) << online.Seen();

  ImSearchMsgManager* model = ImSearchMsgManager::instance();
  auto watch = WatchModel(model);
  for (const char* key : {"hello", "wor", "你好", "2024", "rt h", "RePort"}) {
    SCOPED_TRACE(key);
    // sqlite3's count of the stored matches by conversation, and their
    // conversations newest first (the keys hold no wildcard).
    const QString like = "%" + QString::fromUtf8(key) + "%";
    const std::vector<QVariantList> expected = reader.Rows(
        "select case when totype = 1 then fromgroup when fromuser = ?1 then touser else fromuser end as c, count(*), "
        "max(sendtime || printf('|%012d', id)) as newest from vd_message where msgtype = 0 and content like ?2 "
        "group by totype, c order by newest desc",
        {QString::fromStdString(me), like});
    ASSERT_FALSE(expected.empty());
    std::map<QString, int> counts;
    QStringList order;
    for (const QVariantList& row : expected) {
      counts[row[0].toString()] = row[1].toInt();
      order << row[0].toString();
    }
    model->filterMsg(QString::fromUtf8(key), 0);
    EXPECT_EQ(RowIds(*model, "account"), order);
    for (int i = 0; i < model->rowCount(); ++i) {
      auto* row = qobject_cast<ImMsgEntity*>(model->get(i));
      EXPECT_EQ(row->sendMsgCount(), counts[row->account()]) << row->account().toStdString();
    }
    QSignalSpy finished(model, &ImSearchMsgManager::grepMsgFinished);
    model->grepMsg(QString::fromUtf8(key), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(RowIds(*model, "account"), order) << "the search thread gives the same rows";
  }
}

}  // namespace
