// The chat page end to end with news the service pushes while a group is
// open: in a group that the second demo account owns and the user
// administers, a third account joins, is made an admin and is removed, the
// owner pins a message, and another group of his is disbanded; a mention of
// the user arrives in a third group among many texts. Real window under
// Xvfb, the real library signed in to the demo service in this process, the
// owner acting through his own library in a child host. Screenshots go to
// build/screenshots/chat/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "groups/im_group_manager.h"
#include "support/chat_program.h"
#include "support/qstring_print.h"

namespace {

using demo_harness::TEvent;

ChatProgram* g_program = nullptr;

// The second demo account owns both groups; the user administers the first
// and is a member of the second.
constexpr char kOpenGroup[] = "3@group.vorda.test";
constexpr char kOtherGroup[] = "4@group.vorda.test";
// The second account is a member of this one, which the user owns.
constexpr char kMentionGroup[] = "2@group.vorda.test";

const TPeerAccount& Account(int n) { return ChatProgram::Accounts()[static_cast<size_t>(n)]; }
ImSessionManager* Model() { return ImSessionManager::instance(); }
ImSessionListManager* Sessions() { return ImSessionListManager::instance(); }
ImMsgEntity* Row(int index) { return qobject_cast<ImMsgEntity*>(Model()->get(index)); }

QSet<QString> ListedAccounts() {
  QSet<QString> accounts;
  for (int i = 0; i < Sessions()->rowCount(); ++i)
    accounts << Sessions()->get(i)->property("account").toString();
  return accounts;
}

// A group command of the owner's, sent by his own library; true when the
// service answered it.
bool OwnerPosts(const std::string& body) {
  const int dialog = g_program->other->CallInt("post /group/info/process.do GROUPSERVER " + body);
  if (dialog <= 0) return false;
  const TEvent answer = g_program->other->AnswerOf(demo_harness::kPost, dialog);
  return answer.status == 0;
}

// The shown item of the open conversation's row that holds this entity.
QQuickItem* ShownRow(ImMsgEntity* entity) {
  for (int i = 0; i < Model()->rowCount(); ++i) {
    if (Row(i) != entity) continue;
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(g_program->Part("sessionListView"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                              Q_ARG(int, i));
    return row;
  }
  return nullptr;
}

// Waits until the open conversation has a notice row with this text and
// its row in the list shows it.
bool NoticeShown(const QString& text) {
  ImMsgEntity* notice = nullptr;
  const bool arrived = RunEventsUntil([&] {
    for (int i = 0; i < Model()->rowCount() && !notice; ++i)
      if (Row(i)->msgtype() == HGlobal::GroupNotify && Row(i)->content() == text) notice = Row(i);
    return notice != nullptr;
  }, std::chrono::seconds(30));
  if (!arrived) return false;
  // The list lays out its new rows at its next polish.
  return RunEventsUntil([&] {
    QQuickItem* row = ShownRow(notice);
    QQuickItem* shown = row ? FindItem(row, "HGroupNotifyMsgCom") : nullptr;
    return shown && shown->property("noticeText").toString() == text;
  });
}

// The service pushes a join, an admin change and a removal into the open
// group, and the disband of another group: the notice rows say each, the
// list loses exactly the disbanded group's row and the open group stays
// open. The owner's pinned message shows over the messages.
TEST(ChatGroupNews, AnOpenGroupHearsItsNewsAndAnotherGroupsDisband) {
  const std::string owner = Account(1).account;
  const std::string third = Account(2).account;
  // The other group gets a conversation row from a text of its owner.
  ASSERT_EQ(g_program->demo.relay->Send(owner, kOtherGroup, "msg", "Lunch at noon?", "").code, 1);
  ASSERT_TRUE(RunEventsUntil([] { return Sessions()->containsSession(kOtherGroup); }));
  g_program->Open(kOpenGroup, true);
  const int rows = Model()->rowCount();
  const QSet<QString> listed = ListedAccounts();

  ASSERT_TRUE(g_program->demo.users->Groups().MemberJoins(kOpenGroup, third));
  EXPECT_TRUE(NoticeShown("Demo Three Join the group")) << "named as the service names the account";
  ASSERT_TRUE(OwnerPosts(std::string("{\"cmd\":\"grantuser\",\"transid\":\"$transid\",\"groupid\":\"") + kOpenGroup +
                         "\",\"admin\":[{\"id\":\"" + third + "\"}]}"));
  EXPECT_TRUE(NoticeShown("Administrator has changed"));
  ASSERT_TRUE(OwnerPosts(std::string("{\"cmd\":\"remove\",\"transid\":\"$transid\",\"groupid\":\"") + kOpenGroup +
                         "\",\"user\":[{\"id\":\"" + third + "\"}]}"));
  EXPECT_TRUE(NoticeShown("Demo Three has been administrator removed from the group"));

  ASSERT_TRUE(OwnerPosts(std::string("{\"cmd\":\"destroy\",\"transid\":\"$transid\",\"groupid\":\"") + kOtherGroup +
                         "\"}"));
  ASSERT_TRUE(RunEventsUntil([] { return !Sessions()->containsSession(kOtherGroup); }, std::chrono::seconds(30)));
  QSet<QString> expected = listed;
  expected.remove(kOtherGroup);
  EXPECT_EQ(ListedAccounts(), expected);
  EXPECT_EQ(g_program->Page()->property("currentAccount").toString(), kOpenGroup);
  EXPECT_EQ(Model()->currentSessionId(), kOpenGroup);
  EXPECT_EQ(Model()->rowCount(), rows + 3);
  EXPECT_TRUE(g_program->Part("titleContainer")->isVisible());

  // The owner pins a message: the banner shows it over the messages.
  ASSERT_TRUE(OwnerPosts(std::string("{\"cmd\":\"set\",\"transid\":\"$transid\",\"groupid\":\"") + kOpenGroup +
                         "\",\"topmsg\":\"Demo%20day%20on%20Friday%2C%20bring%20slides\"}"));
  QQuickItem* banner = g_program->Part("fixedOnTopMessage");
  ASSERT_TRUE(RunEventsUntil([banner] { return banner->isVisible(); }, std::chrono::seconds(30)));
  EXPECT_EQ(banner->property("text").toString(), "Demo day on Friday, bring slides");
  // The title follows the member count: three with the one who joined, two
  // again after the removal.
  ASSERT_TRUE(RunEventsUntil([] {
    return g_program->Page()->property("currentName").toString() == QString::fromUtf8("产品设计组(2)");
  }));
  g_program->SaveScreenshot("group_news_and_pinned_banner");
}

// A mention of the user arrives in another group and twenty texts after
// it: opening that group brings the @-me pill, and its click shows the
// mention.
TEST(ChatGroupNews, AMentionOutOfViewBringsThePill) {
  const std::string sender = Account(1).account;
  const std::string remark = "{\"atUsers\":[{\"id\":\"" + Account(0).account + "\"}]}";
  ASSERT_EQ(g_program->demo.relay->Send(sender, kMentionGroup, "msg", "@Demo One the plan is ready", remark).code, 1);
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(g_program->demo.relay->Send(sender, kMentionGroup, "msg", "Detail " + std::to_string(i), "").code, 1);
  ASSERT_TRUE(RunEventsUntil([] {
    ImMsgEntity* row = Sessions()->getSession(kMentionGroup);
    return row && row->content() == "Detail 20";
  }, std::chrono::seconds(30)));

  g_program->Open(kMentionGroup, true);
  QQuickItem* pill = g_program->Part("someoneAtMe");
  ASSERT_TRUE(RunEventsUntil([pill] { return pill->property("hasAtMe").toBool(); }));
  ASSERT_TRUE(RunEventsUntil([pill] { return pill->property("x").toReal() + pill->width() <= pill->parentItem()->width(); }));
  g_program->SaveScreenshot("at_me_pill");
  Click(pill);
  EXPECT_FALSE(pill->property("hasAtMe").toBool());
  QQuickItem* list = g_program->Part("sessionListView");
  ASSERT_TRUE(RunEventsUntil([list] {
    for (int i = 0; i < Model()->rowCount(); ++i) {
      if (Row(i)->content() != "@Demo One the plan is ready") continue;
      QQuickItem* row = ShownRow(Row(i));
      if (!row) return false;
      const qreal top = row->mapToItem(list, QPointF(0, 0)).y();
      return top + row->height() > 0 && top < list->height();
    }
    return false;
  }));
  // Seen once, the mention brings no pill when the group opens again.
  g_program->Open(kOpenGroup, true);
  g_program->Open(kMentionGroup, true);
  EXPECT_FALSE(pill->property("hasAtMe").toBool());
}

}  // namespace

int main(int argc, char** argv) {
  return RunChatProgramTests(argc, argv, &g_program, TPeerDemoOptions(), "chat_group_news_test");
}
