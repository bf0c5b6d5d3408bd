// The conversation list signed in to the demo service, as a person with two
// programs on one service meets it: a group another demo account makes with
// the user shows at once, named, with its create notice; a pinned group
// stays pinned when the service restarts on its state and the program signs
// in again. The real libplugin.so in this process as the first demo account;
// the second account's library in a child host.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../host/demo_harness.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "demo_service.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "support/delivery_recorder.h"
#include "support/im_harness.h"
#include "support/post_login.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::seconds;

constexpr int kLoginSuccess = 100004;
constexpr int kReloginSuccess = 100006;
constexpr int kHistoryDone = 100013;

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();

ImSessionListManager* List() { return ImSessionListManager::instance(); }

// One sign-in for the suite: the program's bridge to the library lives
// once per process.
class ConvDemoSync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PinTimeZone();
    ForgetAccount(Phone());
    dir_ = std::make_unique<TempDir>();
    options_.stateFile = dir_->File("peer.db");
    options_.showcase = false;
    if (!StartService()) return;
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    engine_ = std::make_unique<QQmlEngine>();
    factory_ = std::make_unique<ImCreateClassManager>(engine_->rootContext(), nullptr);
    factory_->initPreClass();
    CreatePostClassOnLoginSuccess(*factory_);
    recorder_ = std::make_unique<TDeliveryRecorder>();
    ImLoginManager::instance()->login(Phone(), "+86", QString::fromStdString(kAccounts[0].verifyCode));
    if (!RunEventsUntil([] { return Delivered(kLoginSuccess) > 0; }, seconds(60))) return;
    signedIn_ = RunEventsUntil([] { return Delivered(kHistoryDone) > 0; }, seconds(60));
  }

  static void TearDownTestSuite() {
    other_.reset();
    factory_.reset();
    engine_.reset();
    HSingletons::DeleteAll();
    recorder_.reset();
    CloseModelsConnection();
    demo_.reset();
    dir_.reset();
    ForgetAccount(Phone());
  }

  void SetUp() override { ASSERT_TRUE(signedIn_) << "the program did not sign in to the demo service"; }

  static QString Phone() { return QString::fromStdString(kAccounts[0].phone); }

  static bool StartService() {
    demo_ = std::make_unique<TPeerDemo>();
    if (!demo_->Start(options_)) return false;
    setenv("VORDA_SERVER", ("127.0.0.1:" + std::to_string(demo_->http.HttpPort())).c_str(), 1);
    setenv("VORDA_OSS", ("127.0.0.1:" + std::to_string(demo_->http.HttpsPort())).c_str(), 1);
    return true;
  }

  // The service stops and starts again on its state, on the same ports.
  static bool RestartService() {
    demo_->KeepPorts(options_);
    demo_.reset();
    return StartService();
  }

  static size_t Delivered(int method) { return recorder_->of(method).size(); }

  // The second demo account signed in through its own library.
  static demo_harness::TDemoChild& Other() {
    if (!other_) {
      other_ = std::make_unique<demo_harness::TDemoChild>(demo_->http.HttpPort(), dir_->File("other.db"), kAccounts[1].phone);
      EXPECT_TRUE(other_->SignedIn());
    }
    return *other_;
  }

  // A request of the second account through its library; the service's
  // answer, "" when none came.
  static std::string OtherPosts(const std::string& path, const std::string& kind, const std::string& body) {
    const int dialog = Other().CallInt("post " + path + " " + kind + " " + body);
    if (dialog <= 0) return "";
    return Other().AnswerOf(demo_harness::kPost, dialog).text;
  }

  static inline std::unique_ptr<TempDir> dir_;
  static inline TPeerDemoOptions options_;
  static inline std::unique_ptr<TPeerDemo> demo_;
  static inline std::unique_ptr<QQmlEngine> engine_;
  static inline std::unique_ptr<ImCreateClassManager> factory_;
  static inline std::unique_ptr<TDeliveryRecorder> recorder_;
  static inline std::unique_ptr<demo_harness::TDemoChild> other_;
  static inline bool signedIn_ = false;
};

// The second account makes a group with the user as the program does: a
// group account from the login server, then "create" at the group server.
// The user's list has the group's row at once, named, with the notice that
// the second account started it, and the group list has the group.
TEST_F(ConvDemoSync, AGroupAnotherAccountMakesShowsAtOnceNamedWithItsNotice) {
  const std::string made = OtherPosts("/navigation/user/creategroup.do", "LOGIN",
                                      "{\"transid\":\"$transid\",\"account\":\"" + kAccounts[1].account + "\"}");
  const QString group =
      QJsonDocument::fromJson(QByteArray::fromStdString(made)).object()["result"].toObject()["groupaccount"].toString();
  ASSERT_FALSE(group.isEmpty()) << made;
  const std::string created = OtherPosts(
      "/group/info/process.do", "GROUPSERVER",
      "{\"cmd\":\"create\",\"transid\":\"$transid\",\"groupaccount\":\"" + group.toStdString() +
          "\",\"groupname\":\"Weekend hike\",\"type\":\"0\",\"nick\":\"Demo Two\",\"parentid\":\"\","
          "\"user\":[{\"id\":\"" + kAccounts[0].account + "\"}]}");
  ASSERT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(created)).object()["code"].toInt(), 1) << created;

  // Nothing else happens in the group: the create notice alone brings it.
  ASSERT_TRUE(RunEventsUntil([&] { return List()->containsSession(group); })) << "no row for the new group";
  ImMsgEntity* row = List()->getSession(group);
  EXPECT_EQ(row->name(), "Weekend hike");
  EXPECT_EQ(row->content(), "Demo Two Start a group chat");
  ImGroupManager* groups = ImGroupManager::instance();
  ASSERT_TRUE(RunEventsUntil([&] { return groups->getGroupEntity(group) != nullptr; }));
  EXPECT_EQ(groups->getGroupEntity(group)->groupname(), "Weekend hike");
  EXPECT_EQ(groups->getGroupEntity(group)->role(), 3);
}

// A group pinned before the service stops is still pinned after the
// service starts again on its state and the program has signed in again
// and reloaded its list: its row in the pinned block, the other pins kept.
TEST_F(ConvDemoSync, APinnedGroupStaysPinnedThroughARestartOfTheService) {
  const QString group = TPeerDemo::kDemoGroup;
  ASSERT_EQ(demo_->relay->Send(kAccounts[1].account, TPeerDemo::kDemoGroup, "msg", "Who is in?", "").code, 1);
  ASSERT_TRUE(RunEventsUntil([&] { return List()->containsSession(group); }));
  const int pinnedBefore = List()->toppedSessionCount();
  List()->setTop(group);
  ASSERT_TRUE(RunEventsUntil([&] { return QString(ImUiInterface::instance()->GetMyTop()).contains(group); }));
  ASSERT_TRUE(List()->getSession(group)->topFlag());

  const size_t historiesBefore = Delivered(kHistoryDone);
  ASSERT_TRUE(RestartService());
  ASSERT_TRUE(RunEventsUntil([] { return Delivered(kReloginSuccess) > 0; }, seconds(60))) << "not signed in again";
  ASSERT_TRUE(RunEventsUntil([&] { return Delivered(kHistoryDone) > historiesBefore; }, seconds(60)));

  EXPECT_TRUE(QString(ImUiInterface::instance()->GetMyTop()).contains(group)) << ImUiInterface::instance()->GetMyTop();
  ASSERT_TRUE(List()->containsSession(group));
  EXPECT_TRUE(List()->getSession(group)->topFlag());
  EXPECT_EQ(List()->toppedSessionCount(), pinnedBefore + 1);
  EXPECT_LT(List()->getSessionIndex(group), pinnedBefore + 1);
}

}  // namespace
