// The global helper: its enumerations, properties and 146 signals as QML
// sees them, the sleep watchdog on a stepped clock, the restart after a
// kick-out, ping, the URL protocols' desktop entry, and the mentions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "shell/program.h"
#include "support/call_record.h"
#include "support/qstring_print.h"
#include "support/time_limits.h"

namespace {

// The system as the test sets it: a clock stepped by hand, canned exit codes
// for commands, a recorded detached start, a set online state.
class TFakeSystem : public HSystemServices {
 public:
  qint64 now() override { return clock; }
  int run(const QString& program, const QStringList& arguments, int waitMs) override {
    runs << QString("%1 %2 %3").arg(program, arguments.join(' ')).arg(waitMs);
    // The joined line above cannot tell one argument with a space in it from two arguments, so the
    // list is kept as well.
    lastArguments = arguments;
    return exitCode;
  }
  // Keeps only the program and the VORDA_RESTART_PID it would inherit, and reports success without
  // starting a process.
  bool startDetached(const QString& program, const QProcessEnvironment& environment) override {
    starts << program + " pid=" + environment.value("VORDA_RESTART_PID");
    return true;
  }
  bool isOnline() override { return online; }

  // Counted in seconds, the unit of the sleep check's limits. Tests add to it, so each step is
  // relative to the one before.
  qint64 clock = 1700000000;
  // 0 is a clean finish. -1 plays a command that did not finish by itself, the value the real
  // services give for one.
  int exitCode = 0;
  bool online = false;
  QStringList runs;
  QStringList lastArguments;
  QStringList starts;
};

// Fixture around the one shared HGlobal. Because that object outlives each test, whatever a test
// changes in it stays for the next one unless it is reset here or by the test itself.
class GlobalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<TFakeSystem>();
    // The plain pointer is taken before the move, since the moved-from unique_ptr is null
    // afterwards. It owns nothing and serves only to steer the fake and read its records.
    system_ = fake.get();
    global_ = HGlobal::instance();
    global_->setSystemServices(std::move(fake));
    // Mentions and traced calls left by an earlier test would otherwise show up in the exact
    // comparisons of this one.
    global_->clearAtSomebodyList();
    clearTracedCalls();
  }
  // The translator is shared too, so a test that switched to English or Korean must not leak that
  // language into the next.
  void TearDown() override { HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN); }

  TFakeSystem* system_ = nullptr;
  HGlobal* global_ = nullptr;
};

// Walks the limits on both sides: up to 300 s does nothing, 301 to 1800 s checks the network
// again, and from 1801 s the user is logged out and told so. The rows run in order on one clock,
// each check being the reference for the next.
TEST_F(GlobalTest, TheSleepCheckActsOnTheTimeSinceItsLastRun) {
  const struct {
    const char* what;
    // Seconds added to the clock since the previous row's check, not since the start of the test.
    qint64 elapsed;
    int pingExit;
    // Matters only when the ping fails: with exit code 1 and this set, the network still counts as
    // up. With exit code 0 it counts as up even if this is false.
    bool systemOnline;
    // The expected ImLoginManager calls in order. An empty list means the check must leave the
    // login state alone.
    QStringList calls;
    bool popup;
  } cases[] = {
      {"300 s is a normal tick", 300, 0, true, {}, false},
      {"301 s, ping answers", 301, 0, false,
       {"ImLoginManager::setNetworkState true", "ImLoginManager::setSocketStatus true"}, false},
      {"1800 s, no ping, system online", 1800, 1, true,
       {"ImLoginManager::setNetworkState true", "ImLoginManager::setSocketStatus true"}, false},
      {"301 s, offline", 301, -1, false,
       {"ImLoginManager::setNetworkState false", "ImLoginManager::setSocketStatus false"}, false},
      {"1801 s logs out", 1801, 0, true, {"ImLoginManager::logout", "ImLoginManager::wipeData"}, true},
      {"clock set back is a normal tick", -50, 0, true, {}, false},
  };
  for (const auto& c : cases) {
    // A new spy for each row starts its count at zero, so a popup from one row cannot satisfy
    // another.
    QSignalSpy popup(global_, &HGlobal::showSleptLongKickOutPopupWindow);
    clearTracedCalls();
    system_->runs.clear();
    system_->exitCode = c.pingExit;
    system_->online = c.systemOnline;
    system_->clock += c.elapsed;
    global_->checkSleep();
    // The filter drops traced calls of other classes. What remains must match in content, number
    // and order, so wiping the data before the logout would fail.
    EXPECT_EQ(tracedCalls().filter("ImLoginManager::"), c.calls) << c.what;
    EXPECT_EQ(popup.count(), c.popup ? 1 : 0) << c.what;
    // True for 301 and 1800, false for 300 and 1801. It also shows that the logout row decides by
    // time alone, without a ping.
    const bool recheck = c.elapsed > 300 && c.elapsed <= 1800;
    EXPECT_EQ(system_->runs, recheck ? QStringList{"ping -c 1 -W 2 -- 127.0.0.1 100"} : QStringList()) << c.what;
  }
  // The set-back tick is the new reference: 301 s after it re-checks.
  system_->clock += 301;
  // If the old reference had been kept, only 301 - 50 = 251 s would have passed by now, below the
  // limit, and no call would be traced.
  clearTracedCalls();
  global_->checkSleep();
  EXPECT_EQ(tracedCalls().filter("setNetworkState").size(), 1);
}

// Runs each exit code through both forms of ping. A failing code of any sort, including -1 for a
// command that did not finish, reads as unreachable.
TEST_F(GlobalTest, PingCountsOnlyAFinishedZeroExitAsReachable) {
  const struct {
    int exitCode;
    bool reachable;
  } cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    system_->runs.clear();
    system_->exitCode = c.exitCode;
    EXPECT_EQ(global_->ping("127.0.0.1"), c.reachable) << c.exitCode;
    // The second argument changes only how long the caller waits for the command, from 100 ms to
    // 30000 ms. The command line stays the same, as the two recorded runs show.
    EXPECT_EQ(global_->ping("127.0.0.1", true), c.reachable) << c.exitCode;
    // The parentheses around the list are needed because the macro would otherwise split its
    // arguments at the commas inside the braces.
    EXPECT_EQ(system_->runs, (QStringList{"ping -c 1 -W 2 -- 127.0.0.1 100", "ping -c 1 -W 2 -- 127.0.0.1 30000"}));
  }
}

TEST_F(GlobalTest, AHostIsNeverReadAsAnOptionOfPing) {
  // Hosts come from the remote configuration (the exchange hosts, the ping
  // host): one that looks like an option stays the host.
  for (const QString host : {"-f", "-V", "-i0.01 -s65507", "--", "127.0.0.1"}) {
    global_->ping(host);
    // The "--" ends ping's options, so whatever follows is an operand, even a host that is itself
    // "--". Comparing the list, not a joined line, also proves that "-i0.01 -s65507" stays a
    // single argument.
    EXPECT_EQ(system_->lastArguments, (QStringList{"-c", "1", "-W", "2", "--", host})) << host.toStdString();
  }
}

// Uses the real services with real processes. It pins the meaning of run's result: the exit code
// if the command finished by itself in time, and -1 otherwise.
TEST(SystemServices, ACommandStillRunningIsKilledAndCountsAsFailed) {
  HRealSystemServices system(HGlobal::instance());
  EXPECT_EQ(system.run("sh", {"-c", "exit 0"}, 5000), 0);
  EXPECT_EQ(system.run("sh", {"-c", "exit 3"}, 5000), 3);
  // The shell kills itself here, $$ being its own process id. It ends by a signal and has no exit
  // code to report, hence -1.
  EXPECT_EQ(system.run("sh", {"-c", "kill -9 $$"}, 5000), -1);
  // A program that cannot be started gives the same -1, so callers cannot tell it from a crash or
  // a timeout.
  EXPECT_EQ(system.run("/nonexistent/vorda-command", {}, 5000), -1);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(system.run("sleep", {"30"}, 100), -1);
  // The command would take 30000 ms, so returning within about two seconds shows that run gave up
  // at its 100 ms limit. The factor allows for slow sanitizer builds.
  EXPECT_LT(clock.elapsed(), 2000 * SanitizerSlowdown()) << "killed, not waited for";
}

// Runs the real event loop, with a second kick-out 300 ms after the first. Each one starts the
// restarter, but the pair leads to one logout and one quit.
TEST_F(GlobalTest, AKickOutStartsTheRestarterAndQuitsASecondAfterTheLast) {
  QElapsedTimer clock;
  // The second kick-out restarts the wait.
  QTimer::singleShot(300, global_, [this, &clock] {
    // Measured from the second kick-out. Had the first wait of a second gone on, the quit would
    // come about 700 ms after this point and miss the 900 ms checked below.
    clock.start();
    emit global_->kickOutToLogin();
  });
  emit global_->kickOutToLogin();
  // Turns a quit that does not come into a failure instead of a hang: after 20 s the loop ends
  // with 99, which the check for 0 rejects.
  QTimer failSafe;
  failSafe.setSingleShot(true);
  QObject::connect(&failSafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  failSafe.start(20000);
  // Blocks until the quit or the fail-safe. The 300 ms timer can fire only while this loop runs.
  const int result = QCoreApplication::exec();
  EXPECT_EQ(result, 0) << "the quit leaves the event loop";
  // Slightly less than the full second, which leaves room for the inaccuracy of timers.
  EXPECT_GE(clock.elapsed(), 900);
  // The restarter is expected beside the running executable, with this process's own id in its
  // environment.
  const QString restarter =
      QCoreApplication::applicationDirPath() + "/VordaChatRestart pid=" + QString::number(getpid());
  EXPECT_EQ(system_->starts, (QStringList{restarter, restarter}));
  // Two kick-outs, yet a single logout.
  EXPECT_EQ(tracedCalls().filter("ImLoginManager::logout").size(), 1);
}

// The entry's inode: a rewrite replaces the file.
ino_t EntryInode() {
  struct stat info {};
  // 0 stands for an entry that cannot be read, such as a missing file. A caller must rule it out
  // before comparing, or two missing files would look like the same one.
  return stat(QFile::encodeName(HGlobal::urlProtocolDesktopFile()).constData(), &info) == 0 ? info.st_ino : 0;
}

// Gives an empty array when the file cannot be opened, so a missing entry and an empty one look
// alike here.
QByteArray EntryText() {
  QFile entry(HGlobal::urlProtocolDesktopFile());
  return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

// Follows the entry through its states: absent, written, written again unchanged, then altered and
// put right. Each step builds on the file the step before left behind.
TEST_F(GlobalTest, TheUrlProtocolsAreWrittenByTheProgramAloneAndOnlyWhenTheyDiffer) {
  const QString path = HGlobal::urlProtocolDesktopFile();
  // An entry left by an earlier run would make the check for absence below meaningless.
  QFile::remove(path);
  { HGlobal another; }
  EXPECT_FALSE(QFile::exists(path)) << "a test or benchmark that makes the helper registers nothing";

  HGlobal::writeAppInvokeRegeditInfo();
  const QByteArray written = EntryText();
  const QStringList lines = QString::fromUtf8(written).split('\n');
  EXPECT_TRUE(lines.contains("[Desktop Entry]"));
  EXPECT_TRUE(lines.contains("Type=Application"));
  EXPECT_TRUE(lines.contains("Comment=Opens VordaChat links")) << written.toStdString();
  // Both schemes share one line, each closed by a semicolon, as lists in desktop entries are.
  EXPECT_TRUE(lines.contains("MimeType=x-scheme-handler/vordachatclient;x-scheme-handler/vordachatgroup;"));
  // The quotes keep a path with spaces together as one program name. The desktop puts the clicked
  // link in place of %u.
  EXPECT_TRUE(lines.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" -path=%u"));

  const ino_t inode = EntryInode();
  // Without this, a failed write would give 0 both times and the comparison below would pass.
  ASSERT_NE(inode, 0u);
  HGlobal::writeAppInvokeRegeditInfo();
  EXPECT_EQ(EntryInode(), inode) << "the same entry is left in place";

  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // replace changes the array it is called on, so it works on a copy. The original text is still
  // needed for the last comparison.
  stale.write(QByteArray(written).replace("-path=", "--old-path="));
  // Closing flushes the text to disk. Before that, the helper could read an incomplete file.
  stale.close();
  HGlobal::writeAppInvokeRegeditInfo();
  EXPECT_EQ(EntryText(), written) << "an entry of another executable or version is replaced";
}

TEST_F(GlobalTest, DialogCountActiveFlagAndSecondLaunchRaiseTheirSignals) {
  QSignalSpy dialog(global_, &HGlobal::dialogShowingChanged);
  // Closing a dialog when none is open leaves the count at 0. The next opening then gives 1, which
  // a count gone down to -1 would not.
  global_->setDialogShowing(false);
  EXPECT_EQ(global_->dialogShowing(), 0);
  EXPECT_EQ(dialog.count(), 1) << "raised even without a change";
  global_->setDialogShowing(true);
  EXPECT_EQ(global_->dialogShowing(), 1);
  global_->setAlertMessageShowing(true);
  EXPECT_EQ(global_->dialogShowing(), 0) << "an alert hides the dialog count";
  global_->setAlertMessageShowing(false);
  // Balances the opening above, so the shared helper goes on to the next test without an open
  // dialog.
  global_->setDialogShowing(false);

  QSignalSpy active(global_, &HGlobal::windowAcitveChanged);
  // Unlike the dialog count, setting the active flag to the value it has raises nothing.
  global_->setActive(global_->active());
  EXPECT_EQ(active.count(), 0);
  // Flipped rather than set to a fixed value, because the flag's state on entry depends on what
  // ran before.
  global_->setActive(!global_->active());
  EXPECT_EQ(active.count(), 1);
  global_->setActive(false);

  QSignalSpy reshow(global_, &HGlobal::reshowApp);
  // Plays the message of a second launch that carries a link in its -path argument. The running
  // program answers by showing itself again.
  global_->receivedMessage(1, "VordaChat -path=x");
  EXPECT_EQ(reshow.count(), 1);
  global_->onlineStateChanged(false);
  EXPECT_EQ(tracedCalls().filter("ImLoginManager::setSocketStatus"),
            QStringList{"ImLoginManager::setSocketStatus false"});
  // Still true right after the offline report above, and with the fake's own online flag false.
  EXPECT_TRUE(global_->isOnline());
  // An account without a match gives an empty text or 0, not an error.
  EXPECT_EQ(global_->getSummaryByAccount("a@x"), "");
  EXPECT_EQ(global_->getUseridByAccount("a@x"), 0);
  EXPECT_EQ(global_->getChampflagByAccount("a@x"), 0);
  EXPECT_EQ(global_->getUseridByAccount("12345@x"), 12345) << "the contacts lookup answers";
}

// A mention is stored by account and looked up both ways: atName goes from account to name,
// atSomebodyList from names back to accounts.
TEST_F(GlobalTest, MentionsMapNamesToAccountsUntilCleared) {
  QSignalSpy announced(global_, &HGlobal::atSomebodyAccount);
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  EXPECT_FALSE(global_->isAtAll());
  // An account that was not mentioned comes back unchanged, so the caller has something to
  // display.
  EXPECT_EQ(global_->atName("nobody@x"), "nobody@x");
  // The account for everyone needs no earlier mention. Its name is the word of the current
  // language.
  EXPECT_EQ(global_->atName("AT_ALL_MEMBERS"), "All");

  global_->atSomebody("b@x", "Bo");
  global_->atSomebody("b@x", "Bob");
  EXPECT_EQ(global_->atName("b@x"), "Bo") << "the first name stays";
  EXPECT_EQ(announced.takeLast(), (QVariantList{"b@x", "Bob"})) << "the call still announces the name given";
  // Two accounts now share the name "Bo", which decides the lookup of names below.
  global_->atSomebody("a@x", "Bo");
  global_->atSomebody("AT_ALL_MEMBERS", "anything");
  // For everyone, the name passed in is ignored and the translated word is announced instead.
  EXPECT_EQ(announced.takeLast(), (QVariantList{"AT_ALL_MEMBERS", "All"}));
  EXPECT_TRUE(global_->isAtAll());
  EXPECT_TRUE(global_->atNameContains("Bo"));
  // The match is case-sensitive.
  EXPECT_FALSE(global_->atNameContains("bo"));
  // Five names give three accounts: the empty and the unknown name are dropped, while the repeated
  // "Bo" is kept twice. Of the two accounts called "Bo", a@x is the one returned.
  EXPECT_EQ(global_->atSomebodyList({"Bo", "", "Zed", "All", "Bo"}), (QStringList{"a@x", "AT_ALL_MEMBERS", "a@x"}));

  global_->clearAtSomebodyList();
  EXPECT_FALSE(global_->isAtAll());
  EXPECT_EQ(global_->atSomebodyList({"Bo"}), QStringList());
  const struct {
    HTranslator::HLanguage language;
    QString word;
  } words[] = {{HTranslator::ZH_CN, "所有人"}, {HTranslator::ZH_TW, "所有人"}, {HTranslator::KO_KR, "모든"}};
  // The list has been cleared by now, so the word comes from the language at the time of each call
  // and not from a stored mention.
  for (const auto& w : words) {
    HTranslator::instance()->setCurrentLanguage(w.language);
    EXPECT_EQ(global_->atName("AT_ALL_MEMBERS"), w.word);
  }
}

// A group notice posted in one language reads with the reader's labels;
// texts of any other shape stay as they are.
TEST_F(GlobalTest, AGroupNoticeReadsWithTheLabelsOfTheReadersLanguage) {
  // The shape that is recognised: the mention of everyone, the notice label, then the body. Only
  // the first two lines are translated, and the body keeps its text and line breaks.
  const QString chinese = QString::fromUtf8("@所有人\n群公告\nMeet at 9\nbring tea");
  const QString english = "@All\nGroup notice\nMeet at 9\nbring tea";
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  EXPECT_EQ(HGlobal::localGroupNotice(chinese), english);
  // A notice already in the reader's language passes through unchanged, so translating it again
  // does no harm.
  EXPECT_EQ(HGlobal::localGroupNotice(english), english);
  HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN);
  EXPECT_EQ(HGlobal::localGroupNotice(english), chinese);
  EXPECT_EQ(HGlobal::localGroupNotice(chinese), chinese);
  // Each text breaks the shape in one way: a wrong second line, another person mentioned, no @
  // sign, no body after the label, nothing at all, or a single plain line.
  for (const QString& other : {QString("@All\nhello\nthere"), QString("@Ann\nGroup notice\nx"),
                               QString("All\nGroup notice\nx"), QString("@All\nGroup notice"), QString(),
                               QString("plain")})
    EXPECT_EQ(HGlobal::localGroupNotice(other), other);
}

// Pins names, order and some values of what QML can reach. A property or enumeration that is
// added, renamed or moved must be changed here as well.
TEST_F(GlobalTest, PropertiesAndEnumerationsInDeclaredOrder) {
  const QMetaObject& meta = HGlobal::staticMetaObject;
  QStringList properties;
  // Starting at the offset leaves out what is inherited from QObject, such as objectName.
  for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) properties << meta.property(i).name();
  EXPECT_EQ(properties, (QStringList{"animationEnabled", "maxForwardContacts", "maxLivingMembers", "dialogShowing",
                                     "atAllMembers", "active", "osIsWindows", "supportImageFormat",
                                     "alertMessageShowing", "isTestEnvironment", "hasNewGroupNotify",
                                     "accountGroupNotify", "accountOfficialNotify", "accountSubscriptionNotify",
                                     "accountVordapayNotify", "accountVordaclubNotify", "textInputUpperLimit",
                                     "windowIsMoving", "isSystemWin7"}));
  EXPECT_EQ(global_->property("accountGroupNotify").toString(), "4000001@system.vorda.test");
  EXPECT_EQ(global_->property("accountVordaclubNotify").toString(), "4000005@system.vorda.test");
  EXPECT_EQ(global_->property("supportImageFormat").toString(), "*.bmp *.gif *.jpeg *.jpg *.svg *.tif *.png");
  // Expected to be true although this test itself relies on POSIX calls, so the flag does not tell
  // the platform it runs on.
  EXPECT_TRUE(global_->property("osIsWindows").toBool());
  EXPECT_FALSE(global_->property("isSystemWin7").toBool());
  EXPECT_EQ(global_->property("maxForwardContacts").toInt(), 10);
  EXPECT_EQ(global_->property("textInputUpperLimit").toInt(), 500);

  QStringList enums;
  for (int i = meta.enumeratorOffset(); i < meta.enumeratorCount(); ++i) enums << meta.enumerator(i).name();
  EXPECT_EQ(enums, (QStringList{"HConnectionState", "HSound", "HEvent", "HMessageType", "HShareType", "HGroupError",
                                "HToType", "HSendflag", "HDownloadState", "HSendstate", "HAlertWaiting",
                                "HCreateGroupReturnStatus", "HSendFailedReason", "HApproveStatus", "HPageIndex",
                                "HExchangeStatus", "HRole"}));

  QQmlApplicationEngine engine;
  // The types must be registered before the component is created, or its imports would not
  // resolve.
  registerQmlTypes(engine);
  QQmlComponent component(&engine);
  // Reads one value from each of nine enumerations through QML itself. The names must be spelled
  // as registered, LoginPgae included.
  component.setData(
      "import QtQml 2.12\nimport HGlobal 1.0\nimport HTranslator 1.0\nimport HFileSaveDialog 1.0\n"
      "QtObject { property var values: [HMessageType.HLocation, HRole.Admin, HPageIndex.LoginPgae, "
      "HShareType.External, HGroupError.Deny, HEvent.SYSKICKOUT, HLanguage.KO_KR, HSaveAsType.ScreenCapture, "
      "HOpenFileType.SendFile] }",
      QUrl());
  // create hands the object to the caller, so the unique_ptr frees it. On an error in the QML it
  // is null, and the next line prints the reason.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  // In the order of the QML list: HLocation is 17, Admin 2, LoginPgae 10, and so on to SendFile
  // with 4. An unknown name would read as undefined and break the match.
  EXPECT_EQ(object->property("values").toList(), (QVariantList{17, 2, 10, 255, -20, 100019, 3, 3, 4}));
}

// The 146 signals the pages know, in their order, then the window press
// that closes popups where no window manager moves the activation.
TEST(GlobalSignals, All146InDeclaredOrderThenTheWindowPress) {
  // Signatures in Qt's normalized form, without const and references. A signal with default
  // arguments is listed once for each shorter form too, so showDesktopMessage takes three entries,
  // with four, three and two arguments.
  const QStringList expected = {
      "currentOsIsWindowsChanged()",
      "messageInputTooLong()",
      "summaryInputTooLong()",
      "userInfoUpdateSuccessed()",
      "animationEnabledChanged()",
      "atAllMembersChanged()",
      "supportImageFormatChanged()",
      "alertMessageShowingChanged()",
      "isTestEnvironmentChanged()",
      "hasNewGroupNotifyChanged()",
      "accountGroupNotifyChanged()",
      "accountOfficialNotifyChanged()",
      "accountSubscriptionNotifyChanged()",
      "accountVordapayNotifyChanged()",
      "accountVordaclubNotifyChanged()",
      "textInputUpperLimitChanged()",
      "windowIsMovingChanged()",
      "isSystemWin7Changed()",
      "createGroupChat()",
      "createGroupChatSuccessed(QString,QString,QString)",
      "createGroupChatResultAlert(QString)",
      "messagesReceivedAlert()",
      "openGroupSettingsDrawerFaild()",
      "windowAcitveChanged(bool)",
      "addGroupMembers()",
      "addGroupMembersFailedMessage(QString)",
      "addGroupMembersResultStatus(int,int,QString)",
      "deleteGroupMembers()",
      "deleteGroupMembersSuccessed()",
      "requestDeleteGroupMembers()",
      "agreedToDeleteGroupMembers(bool)",
      "canceledToDeleteGroupMembers()",
      "requestLeaveGroup()",
      "agreedToLeaveGroup()",
      "leaveGroupFaild()",
      "leaveGroupSuccessed()",
      "addGroupManagers(int)",
      "addGroupManagersSuccessed()",
      "selectUpToMaxManagersCount(int)",
      "reshowAddGroupManagerSelectPopupWindow()",
      "deleteGroupManagers()",
      "deleteGroupManagersSuccessed()",
      "transferGroup()",
      "transferGroupSuccessed()",
      "noMemberForTransferGroup()",
      "requestDisbandGroup()",
      "agreedToDisbandGroup()",
      "disbandGroupFaild()",
      "disbandGroupSuccessed()",
      "disbandGroupNotifyMember()",
      "notGroupMember()",
      "notGroupMemberKnown()",
      "releaseChildGroupFaild()",
      "releaseChildGroupSuccessed()",
      "banSingleChat()",
      "functionIsDeveloping()",
      "emojiClicked(QString)",
      "emojiGifClicked(QString)",
      "openChat(QString,bool)",
      "openChatWithNameAndIcon(QString,bool,QString,QString)",
      "openSyncToContactsWindow()",
      "noSyncToContactsPermission()",
      "openSyncToContactsCheckedConfirmWindow()",
      "syncToContactsCheckedConfirmOKClicked()",
      "maxLivingMembersChanged()",
      "forwardMessage(int,bool)",
      "forwardFinished()",
      "macOSDockClicked()",
      "macProgramDockQuitClicked()",
      "maxForwardContactsChanged()",
      "selectUpToMaxContactsAndGroups(int)",
      "reshowForwardSelectPopupWindow()",
      "addMembersForSingleChat()",
      "dialogShowingChanged()",
      "dialogOutsideClicked()",
      "captureResult(bool)",
      "positionToUnReadSession()",
      "sendPicture(QString)",
      "sendFileOnly(QString)",
      "reeditRecallMessage(QString)",
      "showDesktopMessage(QString,QString,int,int)",
      "showDesktopMessage(QString,QString,int)",
      "showDesktopMessage(QString,QString)",
      "showDesktopAtMessage(QString,QString,QString,int,int)",
      "showDesktopAtMessage(QString,QString,QString,int)",
      "showDesktopAtMessage(QString,QString,QString)",
      "messageAtMeClicked(QString)",
      "showCodeEnterGroupPopupWindow()",
      "showCreateGroupCodePopupWindow()",
      "alertWaitingShow(int)",
      "alertWaitingClose()",
      "escapePressed()",
      "fileIsNotExists()",
      "atSomebodyAccount(QString,QString)",
      "showSearchAddFriendPopupWindow()",
      "showRequestBecomeFriendPopupWindow(QString,QString,QString,QString,QString,int,int,int)",
      "showRequestRemoveBlacklistBeforeAddFriendPopupWindow(QString,QString)",
      "canceledRemoveBlacklistBeforeAddFriend(QString)",
      "acceptRemoveBlacklistBeforeAddFriend(QString)",
      "requestDelFriend()",
      "agreedToOneDelFriend()",
      "showQuotesPopupWindow(QString)",
      "showGroupsInCommon()",
      "showDownloadVordaChatAppPopupWindow()",
      "showIndexPage()",
      "showLoginPage()",
      "requestPublishOrNo()",
      "agreedToPublishGroupNotice()",
      "requestExitEditGroupNoticeOrNo()",
      "agreedToExitEditGroupNotice()",
      "requestClearGroupNoticeOrNo()",
      "agreedToClearGroupNotice()",
      "showShareNewsPopupWindow(QString,int)",
      "requestCanceledFixedOnTop()",
      "agreedToCanceledFixedOnTop()",
      "showFixedOnTopMessageDetails(QString)",
      "requestClearHistory()",
      "agreedToClearHistory()",
      "showPrivacySettingPopupWindow()",
      "showSomeoneHistoriesPopupWindow(QString)",
      "openScreenshot(bool)",
      "openReportPopupWindow(QString,QString,int,QString)",
      "crossGroupRemovalDuplicateMembers()",
      "selectUpToMaxBindingGroupsCount(int)",
      "reshowCrossGroupRemovalDuplicateMembersPopupWindow()",
      "addMemberDuplicateAlert(QString,QString,int)",
      "addMemberDuplicateAlert(QString,QString)",
      "showGroupAddSingleUserBanPopupWindow()",
      "showGroupInfoListPopupWindow(QString)",
      "groupRemoveInactive()",
      "requestRemoveInactive(int)",
      "agreedToRemoveInactive()",
      "showSearchResultMessage(QString,QString)",
      "showMsg(QString)",
      "reshowApp()",
      "requestOneClickedExitGroup()",
      "agreedToOneClickedExitGroup()",
      "oneClickedExitGroupOkCountChanged(int)",
      "oneClickedExitGroupFinished(int,int)",
      "sleepTimeout()",
      "kickOutToLogin()",
      "showSleptLongKickOutPopupWindow()",
      "currentPageIndexChanged(int)",
      "networkDisconnectWarning()",
      "fileFormatError()",
      "transferReceivedSignal(QString,QString)",
      "windowPressed(QObject*)",
  };
  const QMetaObject& meta = HGlobal::staticMetaObject;
  QStringList signalList;
  // The method table also holds slots and invokable methods, hence the check of the type. The
  // offset skips QObject's own signals.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    if (meta.method(i).methodType() == QMetaMethod::Signal) signalList << meta.method(i).methodSignature();
  // Guards the list above against a lost or doubled entry: 146 signals and the window press make
  // 147. It stops here, before the longer comparison.
  ASSERT_EQ(expected.size(), 147);
  EXPECT_EQ(signalList, expected);
}

}  // namespace
