// The settings store: the account group rule, the dedicated setters, the
// muted-account list, the version text of each build type, and the order in
// which process-wide objects are deleted.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>
#include <string>
#include <vector>

#include "core/h_config.h"
#include "core/singletons.h"
#include "support/qstring_print.h"

namespace {

// Each test signs in an account of its own, so it starts on an empty group
// whatever ran before it in the process.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = "acct-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The store takes its current group from this key, so whatever the test writes next lands in
    // the new account's group.
    config()->setValue("LastloginAccount", account_);
  }
  static HConfig* config() { return HConfig::instance(); }
  // What the store holds for the key in the account's group (invalid when
  // nothing was written).
  QVariant stored(const QString& key) { return config()->valueInGroup(key, account_, QVariant()); }

  QString account_;
};

TEST_F(ConfigTest, EveryKeyButTheLastLoginLivesInTheGroupOfTheAccountSignedInLast) {
  config()->setValue("MY_NAME", "x");
  config()->setValue("MY_LOGO", "logo-a");
  EXPECT_EQ(stored("MY_NAME").toString(), "x");
  EXPECT_EQ(config()->currentUserName(), "x");

  const QString other = account_ + "-b";
  config()->setValue("LastloginAccount", other);
  // The switch changes which group is read, not what is stored: the first account's logo is still
  // found below when that account is named.
  EXPECT_EQ(config()->currentUserName(), "") << "B never stored a name";
  EXPECT_EQ(config()->getUserLogo(account_), "logo-a");
  // The key has a fixed group of its own, so it can be found whichever account is current, and no
  // copy appears in the new account's group.
  EXPECT_EQ(config()->valueInGroup("LastloginAccount", "SETTINGS_ACCOUNTS_GROUP", QVariant()).toString(), other);
  EXPECT_EQ(config()->value("LastloginAccount").toString(), other) << "read from its own group";
  EXPECT_FALSE(config()->valueInGroup("LastloginAccount", other, QVariant()).isValid());

  // The special key is matched with its exact letter case. This spelling goes to the current
  // account's group and leaves the current account unchanged.
  config()->setValue("lastloginaccount", "not-an-account");
  EXPECT_EQ(config()->valueInGroup("lastloginaccount", other, QVariant()).toString(), "not-an-account")
      << "another letter case is an ordinary key";
  EXPECT_EQ(config()->value("LastloginAccount").toString(), other);
}

TEST_F(ConfigTest, AKeyOfTheTopLevelIsSeenOnlyWhileNoAccountIsCurrent) {
  // An empty group name addresses the top level of the store. A read under a signed-in account
  // does not fall back to it; once the current account is empty, the same read finds "top".
  config()->setValueInGroup("TOP_ONLY", "", "top");
  EXPECT_FALSE(config()->value("TOP_ONLY").isValid());
  config()->setValue("LastloginAccount", "");
  EXPECT_EQ(config()->value("TOP_ONLY").toString(), "top");
}

TEST_F(ConfigTest, OwnProfileKeysAndTheDatabaseFlagAnnounceTheirChange) {
  // Pairs each key with the signal its write must emit. The signals listed take no arguments,
  // which lets one member pointer type hold them all; a signal with an argument, such as
  // desktopNotificationVisibleChanged, would not fit here.
  const struct {
    const char* key;
    void (HConfig::*signal)();
  } rows[] = {
      {"MY_ACCOUNT", &HConfig::currentAccountChanged},
      {"MY_USERID", &HConfig::currentUserIDChanged},
      {"MY_NAME", &HConfig::currentUserNameChanged},
      {"MY_LOGO", &HConfig::currentUserLogoChanged},
      {"MY_BIGLOGO", &HConfig::currentUserBigLogoChanged},
      {"MY_SUMMARY", &HConfig::currentUserSummaryChanged},
      {"MY_CHAMPFLAG", &HConfig::currentUserChampflagChanged},
      {"MY_UNJOIN_GROUP", &HConfig::currentUserUnJoinGroupChanged},
      {"MY_LEGALIZETAG", &HConfig::currentUserLegalizetagChanged},
      {"HAS_DB", &HConfig::hasDbChanged},
      {"MY_CROWNTYPE", &HConfig::currentUserCrownTypeChanged},
      {"MY_AUTHTYPE", &HConfig::currentUserAuthTypeChanged},
  };
  for (const auto& row : rows) {
    // A new spy for each row counts that row's write alone.
    QSignalSpy spy(config(), row.signal);
    config()->setValue(row.key, 1);
    EXPECT_EQ(spy.count(), 1) << row.key;
  }
  QSignalSpy name(config(), &HConfig::currentUserNameChanged);
  // A key outside the table must not set off a profile signal, so the name spy stays at 0.
  config()->setValue("CURRENT_SESSION_ID", "s1");
  EXPECT_EQ(name.count(), 0);
  // Reads back the 1 the loop wrote under HAS_DB and MY_CHAMPFLAG, as a flag and as a number.
  EXPECT_TRUE(config()->hasDb());
  EXPECT_EQ(config()->currentUserChampflag(), 1);
}

// The setters follow different rules. The notification switch skips a write that equals its
// current value, default included; moving to the top writes and announces on each call; muting
// announces a repeated value only once.
TEST_F(ConfigTest, DedicatedSettersWriteAndAnnounceOnlyWhenTheyMust) {
  QSignalSpy notification(config(), &HConfig::desktopNotificationVisibleChanged);
  config()->setDesktopNotificationVisible(true);
  EXPECT_FALSE(stored("DESKTOP_NOTIFICATION_VISIBLE").isValid()) << "true is the default already";
  EXPECT_EQ(notification.count(), 0);
  config()->setDesktopNotificationVisible(false);
  EXPECT_EQ(stored("DESKTOP_NOTIFICATION_VISIBLE").toBool(), false);
  ASSERT_EQ(notification.count(), 1);
  // First emission, first argument: the signal carries the new value.
  EXPECT_EQ(notification.at(0).at(0).toBool(), false);
  EXPECT_FALSE(config()->desktopNotificationVisible());

  QSignalSpy top(config(), &HConfig::autoMoveToTopChanged);
  EXPECT_TRUE(config()->autoMoveToTop());
  config()->setAutoMoveToTop(true);
  config()->setAutoMoveToTop(true);
  EXPECT_EQ(top.count(), 2) << "written and announced every time";
  EXPECT_TRUE(stored("Auto_Move_To_Top").toBool());

  QSignalSpy mute(config(), &HConfig::muteVoiceChanged);
  config()->setMuteVoice(false);
  EXPECT_EQ(stored("MuteVoice").toBool(), false);
  EXPECT_EQ(mute.count(), 1);
  EXPECT_TRUE(config()->muteVoice()) << "the tone stays silent whatever is stored";
  // The repeat is silent although muteVoice() still answers true. The setter therefore has to
  // compare with what is stored; comparing with the getter would announce again and make the count
  // 2.
  config()->setMuteVoice(false);
  EXPECT_EQ(mute.count(), 1);
  config()->setMuteVoice(true);

  QSignalSpy restart(config(), &HConfig::isNeedRestartChanged);
  config()->setIsNeedRestart(true);
  EXPECT_TRUE(config()->isNeedRestart());
  EXPECT_TRUE(stored("IsNeedRestart").toBool());
  // Turning the flag off is announced as well, which gives 2 with the change to true.
  config()->setIsNeedRestart(false);
  EXPECT_EQ(restart.count(), 2);

  config()->setMessagePromptToneSwitch(true);
  EXPECT_TRUE(config()->messagePromptToneSwitch());
  EXPECT_TRUE(stored("MessagePromptToneSwitch").toBool());
}

TEST_F(ConfigTest, FixedAnswersDoNotDependOnTheStore) {
  // The number is stored, yet currentUserMobile() below still answers with an empty string.
  config()->setValue("MY_MOBILE", "13800138000");
  EXPECT_EQ(config()->maxTopSessionSize(), 20);
  EXPECT_EQ(config()->currentUserMobile(), "");
  EXPECT_FALSE(config()->muteVoiceFunctionVisible());
  EXPECT_FALSE(config()->languageSwitchVisible());
  EXPECT_FALSE(config()->childrenGroupShowVisible());
  // Read by name as a Qt property; the text is the one VersionText gives for build type 3.
  EXPECT_EQ(config()->property("version").toString(), "1.3.2") << "the production build";
}

TEST_F(ConfigTest, TheMutedListHoldsEachAccountOnceInTheOrderAdded) {
  config()->delMutePeople("u2");
  EXPECT_FALSE(stored("MUTE_PEOPLES").isValid()) << "nothing to remove, nothing written";
  // Removing a list writes even when nothing changes, unlike removing a single absent account. The
  // stored value becomes valid but empty.
  config()->delMutePeoples({});
  EXPECT_TRUE(stored("MUTE_PEOPLES").isValid()) << "the unchanged list is written";
  EXPECT_TRUE(config()->mutePeoples().isEmpty());

  config()->addMutePeople("u1");
  config()->addMutePeople("u1");
  // Accounts already present keep their place: u1 is there, so u3 and then u2 are appended, giving
  // u1, u3, u2.
  config()->addMutePeoples({"u3", "u1", "u2"});
  EXPECT_EQ(config()->mutePeoples(), QStringList({"u1", "u3", "u2"}));
  EXPECT_TRUE(config()->isMutePeople("u3"));
  EXPECT_FALSE(config()->isMutePeople("U3"));
  EXPECT_FALSE(config()->isMutePeople(""));

  // u9 is not in the list and is passed over. Removing u1 leaves u3, u2, and the next call leaves
  // only u3.
  config()->delMutePeoples({"u1", "u9"});
  config()->delMutePeople("u2");
  EXPECT_EQ(stored("MUTE_PEOPLES").toStringList(), QStringList({"u3"}));
}

TEST_F(ConfigTest, ANewStoreObjectStartsInTheLastAccountWithItsRestartFlag) {
  config()->setValue("MY_ACCOUNT", "me");
  config()->setIsNeedRestart(true);
  // Destroys the settings object too, so a pointer kept from before would dangle; config() asks
  // for the instance each time. The checks below then read a new object, which can know the
  // account and the flag only from the store.
  HSingletons::DeleteAll();
  EXPECT_EQ(config()->currentAccount(), "me");
  EXPECT_TRUE(config()->isNeedRestart());
  // Clears the stored flag, which would otherwise outlive the object and this test.
  config()->setIsNeedRestart(false);
}

TEST(VersionText, EachBuildTypeHasItsSuffix) {
  // Only type 3 drops the fourth number. Types 6 and 0 show it without a suffix, so 0 stands for a
  // value with no suffix of its own.
  const std::vector<std::pair<int, QString>> rows = {
      {1, "1.3.2.39-test"}, {2, "1.3.2.39-alpha"},    {3, "1.3.2"},   {4, "1.3.2.39-beijing"},
      {5, "1.3.2.39-internal"}, {6, "1.3.2.39"}, {0, "1.3.2.39"},
  };
  for (const auto& row : rows) EXPECT_EQ(VersionText(row.first), row.second) << "build type " << row.first;
}

// Two process-wide objects that note when they go.
std::vector<std::string> g_deleted;
struct FirstService {
  ~FirstService() { g_deleted.push_back("first"); }
};
struct SecondService {
  ~SecondService() { g_deleted.push_back("second"); }
};

TEST(Singletons, GoNewestFirstAndComeBackOnNextUse) {
  // Removes objects left by earlier tests, so the order checked below concerns only the two
  // services made here.
  HSingletons::DeleteAll();
  g_deleted.clear();
  FirstService* first = HSingleton<FirstService>::instance();
  EXPECT_EQ(HSingleton<FirstService>::instance(), first);
  // Made after FirstService, so it must go before it: the log reads second, first.
  HSingleton<SecondService>::instance();
  HSingletons::DeleteAll();
  EXPECT_EQ(g_deleted, (std::vector<std::string>{"second", "first"}));
  HSingletons::DeleteAll();
  EXPECT_EQ(g_deleted.size(), 2u) << "each object is deleted once";
  EXPECT_NE(HSingleton<FirstService>::instance(), nullptr);
  // Deletes the re-created service while g_deleted still exists, because its destructor appends to
  // that list.
  HSingletons::DeleteAll();
}

}  // namespace
