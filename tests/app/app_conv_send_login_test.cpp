// Sending end to end: the login manager signs the real libplugin.so in to
// the in-process test peer, whose message service takes the sends and whose
// file storage takes the uploads. A text to a friend and one to a group go
// from the sending row to sent with the server's ids in the store; a refused
// send fails and is sent again; a picture and a file are uploaded first and
// stored with their download address.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QUrl>
#include <string>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "file_storage.h"
#include "groups/im_group_manager.h"
#include "im_server.h"
#include "message_service.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

constexpr int kHistoryDone = 100013;
constexpr int kSendAnswer = 200201;
constexpr int kFileSendAnswer = 200202;
const char* const kGroup = "3@group.vorda.test";

QString Decoded(const std::string& text) { return QUrl::fromPercentEncoding(QByteArray::fromStdString(text)); }

ImMsgEntity* Row(ImSessionManager* model, int index) { return qobject_cast<ImMsgEntity*>(model->get(index)); }

TEST(SendOnline, TextsPicturesAndFilesReachThePeerAndTheirRowsFollow) {
  TOnlineAccount online;
  const std::string me = online.account().account;
  AddPeerDemoGroups(online.users());
  TPeerMessageService messages(online.peer().http(), online.account().accessToken);
  messages.SetNextMsgid(9001);
  // Uploads go to the peer's file storage.
  online.account().upServer = "127.0.0.1:" + std::to_string(online.peer().storage().TrackerPort());
  online.account().storagePort = online.peer().storage().TrackerPort();
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  // The list reloads itself at the history's end: only then are its rows
  // the test's to watch.
  ASSERT_TRUE(online.WaitFor(kHistoryDone)) << online.Seen();
  ImGroupManager::instance()->initData();

  ImSessionManager* model = ImSessionManager::instance();
  ImSessionListManager* list = ImSessionListManager::instance();
  auto watch = WatchModel(model);
  auto watchList = WatchModel(list);
  const QString friendAccount = kPeerDemoFriend;
  model->entrySession(friendAccount, 0);
  const int shown = model->rowCount();
  const TDbReader reader(online.databasePath());
  const auto answered = [&](int method, int id) {
    return online.WaitFor(method, [id](const TDelivery& d) { return d.dialogID == id; });
  };

  // A text to the open chat: sending at once, sent with the server's ids.
  model->sendTextMsg(friendAccount, "hi 😀");
  ASSERT_EQ(model->rowCount(), shown + 1);
  ImMsgEntity* text = Row(model, 0);
  const int textId = text->id();
  EXPECT_EQ(text->sendstate(), 2);
  EXPECT_EQ(list->get(0), list->getSession(friendAccount)) << "the conversation moves to the top";
  const std::optional<TDelivery> textAnswer = answered(kSendAnswer, textId);
  ASSERT_TRUE(textAnswer) << online.Seen();
  EXPECT_EQ(textAnswer->status, 0);
  ASSERT_TRUE(RunEventsUntil([&] { return text->sendstate() == 1; }));
  std::vector<TPeerSentMessage> sent = messages.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, TPeerMessageService::kUserSend);
  EXPECT_EQ(sent[0].touser, kPeerDemoFriend);
  // The message travels percent-encoded.
  EXPECT_EQ(Decoded(sent[0].content), "hi 😀");
  ASSERT_TRUE(RunEventsUntil([&] { return reader.Value("select sendstate from vd_message where id=?", {textId}).toInt() == 1; }));
  EXPECT_EQ(reader.Value("select msgid from vd_message where id=?", {textId}).toString().toStdString(), sent[0].msgid);
  EXPECT_EQ(reader.Value("select serialid from vd_message where id=?", {textId}).toLongLong(), sent[0].serialid);

  // A group text: the group's path, a group row of the list.
  model->sendTextMsg(kGroup, "to the group", 1);
  ImMsgEntity* groupRow = list->getSession(kGroup);
  ASSERT_NE(groupRow, nullptr);
  EXPECT_EQ(groupRow->totype(), 1);
  const int groupId = groupRow->id();
  ASSERT_TRUE(answered(kSendAnswer, groupId)) << online.Seen();
  sent = messages.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].path, TPeerMessageService::kGroupSend);
  EXPECT_EQ(sent[1].touser, kGroup);
  EXPECT_EQ(model->rowCount(), shown + 1) << "not the open conversation";

  // Refused, then sent again.
  messages.ScriptNextSend(TPeerMessageService::Refusal(0, "refused"));
  model->sendTextMsg(friendAccount, "again");
  ImMsgEntity* retried = Row(model, 0);
  const int retriedId = retried->id();
  ASSERT_TRUE(RunEventsUntil([&] { return retried->sendstate() == 0; })) << online.Seen();
  const size_t answersBefore = online.deliveries().of(kSendAnswer).size();
  model->repeatSendMsg(retriedId);
  EXPECT_EQ(retried->sendstate(), 2);
  ASSERT_TRUE(RunEventsUntil([&] { return online.deliveries().of(kSendAnswer).size() > answersBefore; }));
  ASSERT_TRUE(RunEventsUntil([&] { return retried->sendstate() == 1; })) << online.Seen();
  EXPECT_EQ(Decoded(messages.Sent().back().content), "again");
  EXPECT_TRUE(messages.Sent().back().accepted);

  // A picture and a file: uploaded, then sent with their address.
  TempDir dir;
  const QString picture = QString::fromStdString(dir.File("a picture.png"));
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(picture, "PNG"));
  const QString file = QString::fromStdString(dir.File("notes.txt"));
  ASSERT_TRUE(WriteWholeFile(file.toStdString(), "some notes"));
  model->sendPicMsg(friendAccount, "file://" + picture);
  const int pictureId = Row(model, 0)->id();
  model->sendFileMsg(friendAccount, file);
  ImMsgEntity* fileRow = Row(model, 0);
  ImMsgEntity* pictureRow = Row(model, 1);
  ASSERT_EQ(pictureRow->id(), pictureId);
  for (ImMsgEntity* row : {pictureRow, fileRow}) {
    SCOPED_TRACE(row->id());
    const std::optional<TDelivery> answer = answered(kFileSendAnswer, row->id());
    ASSERT_TRUE(answer) << online.Seen();
    EXPECT_EQ(answer->status, 0);
    ASSERT_TRUE(RunEventsUntil([&] { return row->sendstate() == 1; }));
    const QString content = reader.Value("select content from vd_message where id=?", {row->id()}).toString();
    EXPECT_TRUE(content.startsWith("http")) << content.toStdString();
  }
  const std::vector<TPeerFileStorage::Upload> uploads = online.peer().storage().Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].data, "some notes");
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(uploads[0].data)).size(), QSize(12, 8));
  sent = messages.Sent();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(reader.Value("select content from vd_message where id=?", {fileRow->id()}).toString(),
            Decoded(sent[5].content));
  EXPECT_NE(sent[5].content.find(uploads[1].remotePath.substr(uploads[1].remotePath.find('/', 1))), std::string::npos);
}

}  // namespace
