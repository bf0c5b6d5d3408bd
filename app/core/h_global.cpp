/*
 * Runs the client's process-level duties around two timers, the link to the login manager and a
 * set of process-wide flags. The sleep timer compares clock readings to notice a suspended
 * machine, then logs out or re-checks the network. kickOutToLogin starts the restarter, and the
 * second timer then leads to appQuit. Clock, commands and online state are reached through the
 * replaceable services in HGlobalPrivate, account matters through ImAccountLink. The flags and the
 * mention map are common to all HGlobal objects, while timers, dialog count and media player
 * belong to one object.
 */
#include "core/h_global.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMap>
#include <QMediaPlayer>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <array>
#include <string_view>

#include "base/deployment.h"
#include "core/app_log.h"
#include "core/build_type.h"
#include "core/h_config.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/layer_links.h"
#include "core/single_application.h"
#include "core/singletons.h"
#include "core/store_if_changed.h"

namespace {

const QString kAtAllMembers = QStringLiteral("AT_ALL_MEMBERS");
const QString kRestartProgram = QStringLiteral("VordaChatRestart");
const QString kRestartPidVariable = QStringLiteral("VORDA_RESTART_PID");
const QString kPingHostKey = QStringLiteral("PingHost");
const QString kDesktopFileName = QStringLiteral("vordachat.desktop");
const QStringList kUrlSchemes = {QStringLiteral("VordaChatClient"), QStringLiteral("VordaChatGroup")};
const QStringList kImageNameFilters = {"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.svg", "*.tif", "*.png"};
constexpr int kRestartDelayMs = 1000;
constexpr int kSleepTickMs = 5000;
constexpr qint64 kSleptLongSecs = 1800;
constexpr qint64 kNetworkRecheckSecs = 300;
constexpr int kPingWaitMs = 100;
constexpr int kPingWaitFinishedMs = 30000;

// Process-wide state, shared by every HGlobal object.
bool g_active = false;
bool g_alertMessageShowing = false;
bool g_hasNewGroupNotify = false;
bool g_windowIsMoving = false;
// The clock reading, in seconds, of the last sleep check, whichever object ran it. After a
// suspension the first check to run handles the gap and moves this forward, so the timers of other
// HGlobal objects do not handle it again.
qint64 g_lastTick = 0;
// Account to displayed name. Entries are added one at a time and leave only together, in
// clearAtSomebodyList.
QMap<QString, QString> g_atSomebodyMap;

// The system account 400000n (n 1 to 5) in the system-account domain (what
// follows "@" in the library's notice account), made once.
const QString& SystemAccount(int n) {
  static const std::array<QString, 5> accounts = [] {
    const std::string_view notice(kSystemNoticeAccount);
    // Without an "@", find gives npos and npos + 1 wraps to 0, so the whole text would serve as
    // the domain.
    const std::string_view domain = notice.substr(notice.find('@') + 1);
    std::array<QString, 5> made;
    for (int i = 0; i < 5; ++i)
      made[i] = QString("400000%1@").arg(i + 1) + QString::fromUtf8(domain.data(), static_cast<int>(domain.size()));
    return made;
  }();
  // n indexes the array directly, so it must be in range: 1 gives the account that starts with
  // "4000001@".
  return accounts[n - 1];
}

// A value of a .desktop file's Exec key: quoted, with the characters the
// format reserves escaped, then escaped again as a string value.
QString DesktopExecArgument(const QString& argument) {
  // The path /opt/a$b first becomes "/opt/a\$b" with its quotes, then the second pass doubles the
  // backslash: "/opt/a\\$b". The outer quotes are added after the loop, because the loop would
  // escape them as well.
  QString quoted;
  for (const QChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted = '"' + quoted + '"';
  return quoted.replace("\\", "\\\\");
}

}  // namespace

class HGlobalPrivate {
 public:
  // q is still under construction here: its QObject base is ready, but its pointer d is not yet
  // set.
  explicit HGlobalPrivate(HGlobal* q) : m_services(std::make_unique<HRealSystemServices>(q)) {}
  // The player is made without a parent, so it is freed here; when no tone was ever played the
  // pointer is null and delete does nothing.
  ~HGlobalPrivate() { delete m_mediaPlayer; }

  bool m_animationEnabled = true;
  // Kept per object, unlike the alert flag that dialogShowing combines it with.
  int m_dialogCount = 0;
  // Made on the first tone: the tone is muted today, and a player costs a
  // media back end at start.
  QMediaPlayer* m_mediaPlayer = nullptr;
  // The clock, commands and online state (which reaches onlineStateChanged).
  std::unique_ptr<HSystemServices> m_services;
};

HGlobal* HGlobal::instance() { return HSingleton<HGlobal>::instance(); }

HGlobal::HGlobal(QObject* parent) : QObject(parent), d(std::make_unique<HGlobalPrivate>(this)) {
  m_pRestartTimer = new QTimer(this);
  m_pRestartTimer->setInterval(kRestartDelayMs);
  m_pSleepTimer = new QTimer(this);
  m_pSleepTimer->setInterval(kSleepTickMs);
  m_pSleepTimer->setTimerType(Qt::PreciseTimer);
  VLOG << "========================timer: " << m_pSleepTimer;
  connect(m_pSleepTimer, &QTimer::timeout, this, &HGlobal::checkSleep, Qt::DirectConnection);
  // Must come before the first check, which would otherwise measure from the initial 0 and take
  // the clock's whole value for a gap.
  g_lastTick = d->m_services->now();
  m_pSleepTimer->start();
  connect(m_pRestartTimer, &QTimer::timeout, this, [] { HGlobal::instance()->appQuit(); }, Qt::DirectConnection);
  connect(this, &HGlobal::kickOutToLogin, this, &HGlobal::startRestart, Qt::DirectConnection);
  // A filter on the application object sees the events of every object in the GUI thread, so no
  // window has to register itself for windowPressed.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

// Defined here because the header only declares HGlobalPrivate, and unique_ptr needs the complete
// type to delete it.
HGlobal::~HGlobal() = default;

bool HGlobal::eventFilter(QObject* watched, QEvent* event) {
  // Only the delivery to the window itself counts; the same press passed on to items inside it
  // raises nothing more. The base class then returns false, so the event goes on to its receiver.
  if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) emit windowPressed(watched);
  return QObject::eventFilter(watched, event);
}

HSystemServices& HGlobal::systemServices() const { return *d->m_services; }

void HGlobal::setSystemServices(std::unique_ptr<HSystemServices> services) {
  d->m_services = std::move(services);
  // The new clock may read quite differently from the old one, and a difference between the two
  // must not pass for a sleep. As the clock is read at once, services must not be null.
  g_lastTick = d->m_services->now();
}

void HGlobal::singleShot(int msec, QObject* context, std::function<void()> action) {
  d->m_services->singleShot(msec, context, std::move(action));
}

QString HGlobal::urlProtocolDesktopFile() {
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/" + kDesktopFileName;
}

// The Linux form of the two URL protocols: one desktop entry that handles
// both schemes, written when it differs from the one in place.
void HGlobal::writeAppInvokeRegeditInfo() {
  VLOG << "write app invoke regidet info start ==== ";
  const QString executable = QCoreApplication::applicationFilePath();
  QStringList mimeTypes;
  // URL schemes ignore case, and the handler types are written in lower case:
  // "x-scheme-handler/vordachatclient".
  for (const QString& scheme : kUrlSchemes) mimeTypes << "x-scheme-handler/" + scheme.toLower();
  // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the executable's path is
  // not replaced. "%u" is no placeholder to arg and stays in the entry, where the desktop puts the
  // link.
  const QByteArray entry = QStringLiteral(
                               "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=VordaChat\n"
                               "Comment=Opens VordaChat links\n"
                               "Exec=%1 -path=%u\n"
                               "Icon=vordachat\n"
                               "Terminal=false\n"
                               "NoDisplay=true\n"
                               "MimeType=%2;\n")
                               .arg(DesktopExecArgument(executable), mimeTypes.join(';'))
                               .toUtf8();
  const QString path = urlProtocolDesktopFile();
  QFile current(path);
  // A missing or unreadable entry counts as different and is written too.
  if (!current.open(QIODevice::ReadOnly) || current.readAll() != entry) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes a temporary file and puts it in place on commit, so a reader finds the old
    // entry or the new one, not half of one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      file.write(entry);
      file.commit();
    }
  }
  VLOG << "write app invoke regidet info end ====== ";
}

// The timer cannot fire while the machine is suspended, so a gap far above the 5-second tick means
// a sleep. A gap of 2000 s logs out, 400 s re-checks the network and 5 s is a normal tick; exactly
// 1800 s still only re-checks, and exactly 300 s is still normal.
void HGlobal::checkSleep() {
  const qint64 now = d->m_services->now();
  const qint64 elapsed = now - g_lastTick;
  if (elapsed > kSleptLongSecs) {
    ImAccountLink::installed()->logout();
    ImAccountLink::installed()->wipeData();
    emit showSleptLongKickOutPopupWindow();
  } else if (elapsed > kNetworkRecheckSecs) {
    const QString host =
        HConfig::instance()->valueInGroup(kPingHostKey, QString(), QString::fromLatin1(kBuiltInServerHost)).toString();
    // The ping gets only 100 ms here, since the check runs on the GUI thread. A slow host
    // therefore fails it, and the services' online state, asked only then, decides.
    const bool online = ping(host, false) || d->m_services->isOnline();
    const char* state = online ? "true" : "false";
    VLOG << "========================LOGINMANAGER->setNetworkState " << state;
    ImAccountLink::installed()->setNetworkState(online);
    VLOG << "========================LOGINMANAGER->setSocketStatus " << state;
    ImAccountLink::installed()->setSocketStatus(online);
  } else {
    // Starting a running timer begins its interval again, so the next tick is counted from here.
    m_pSleepTimer->start();
  }
  // This is the time read at the start, so whatever the check itself took counts towards the next
  // gap.
  g_lastTick = now;
  VLOG << "========================timer: " << m_pSleepTimer;
}

void HGlobal::startRestart() {
  const QString path = QCoreApplication::applicationDirPath() + "/" + kRestartProgram;
  VLOG << path;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Set on a copy of the environment, so this process's own variables stay as they are.
  environment.insert(kRestartPidVariable, QString::number(QCoreApplication::applicationPid()));
  d->m_services->startDetached(path, environment);
  m_pRestartTimer->start();
}

void HGlobal::appQuit() {
  // The restart timer repeats, and would call appQuit again if the event loop took longer than its
  // interval to end.
  m_pRestartTimer->stop();
  // The guard is given up before the logout, so a program started meanwhile is not turned away as
  // a second instance. Under another application class the cast gives null and the step is
  // skipped.
  if (auto* app = qobject_cast<SingleApplication*>(QCoreApplication::instance())) app->releaseApp();
  ImAccountLink::installed()->logout();
  VLOG << "Will kill appself...............................";
  // Only asks the event loop to end; control returns to the caller first.
  QCoreApplication::exit(0);
}

bool HGlobal::ping(const QString& host, bool waitFinished) {
  // "-W 2" lets ping wait two seconds for a reply, so with the short limit it is the limit that
  // decides. It covers the whole command, name lookup included.
  const int exitCode =
      d->m_services->run("ping", {"-c", "1", "-W", "2", "--", host}, waitFinished ? kPingWaitFinishedMs : kPingWaitMs);
  const bool reachable = exitCode == 0;
  VLOG << "exitCode: " << exitCode;
  return reachable;
}

void HGlobal::onlineStateChanged(bool isOnline) {
  VLOG << isOnline;
  // A process that drives no managers (the QML helpers' tests) has no link.
  if (ImAccountLink* link = ImAccountLink::installed()) link->setSocketStatus(isOnline);
}

void HGlobal::receivedMessage(quint32 instanceId, QByteArray message) {
  VLOG << instanceId << message;
  emit reshowApp();
}

void HGlobal::playSound(HSound sound) {
  VLOG << "sound = " << sound;
  if (HConfig::instance()->muteVoice() || sound != MESSAGE) return;
  VLOG << "MESSAGE";
  if (!d->m_mediaPlayer) d->m_mediaPlayer = new QMediaPlayer;
  // A tone still playing is left to finish, so a burst of messages does not keep restarting it.
  if (d->m_mediaPlayer->state() == QMediaPlayer::PlayingState) return;
  VLOG << "MESSAGE 1";
  d->m_mediaPlayer->setMedia(QUrl("qrc:/sound/message.wav"));
  d->m_mediaPlayer->play();
}

bool HGlobal::animationEnabled() const { return d->m_animationEnabled; }

// Gives 1 or 0, not the count: with two dialogs open it is 1, and while the alert message shows it
// is 0.
int HGlobal::dialogShowing() const { return d->m_dialogCount != 0 && !g_alertMessageShowing ? 1 : 0; }

void HGlobal::setDialogShowing(bool showing) {
  d->m_dialogCount += showing ? 1 : -1;
  // Without this, one close too many would leave -1, and the next dialog to open would bring the
  // count to 0 and seem closed.
  if (d->m_dialogCount < 0) d->m_dialogCount = 0;
  emit dialogShowingChanged();
}

bool HGlobal::alertMessageShowing() const { return g_alertMessageShowing; }

void HGlobal::setAlertMessageShowing(bool showing) { storeIfChanged(this, g_alertMessageShowing, showing, &HGlobal::alertMessageShowingChanged); }

bool HGlobal::isTestEnvironment() const { return ImUiInterface::instance()->isTest(); }

bool HGlobal::hasNewGroupNotify() const { return g_hasNewGroupNotify; }

void HGlobal::setHasNewGroupNotify(bool has) { storeIfChanged(this, g_hasNewGroupNotify, has, &HGlobal::hasNewGroupNotifyChanged); }

QString HGlobal::accountGroupNotify() const { return SystemAccount(1); }
QString HGlobal::accountOfficialNotify() const { return SystemAccount(2); }
QString HGlobal::accountSubscriptionNotify() const { return SystemAccount(3); }
QString HGlobal::accountVordapayNotify() const { return SystemAccount(4); }
QString HGlobal::accountVordaclubNotify() const { return SystemAccount(5); }

bool HGlobal::windowIsMoving() const { return g_windowIsMoving; }

void HGlobal::setWindowIsMoving(bool moving) { storeIfChanged(this, g_windowIsMoving, moving, &HGlobal::windowIsMovingChanged); }

bool HGlobal::isSystemWin7() const {
  return HConfig::instance()->versionType().contains("windows") && HConfig::instance()->versionNum().startsWith("7");
}

QString HGlobal::supportImageFormat() const { return kImageNameFilters.join(' '); }

bool HGlobal::isOnline() { return !ImAccountLink::installed()->isRelogin(); }

bool HGlobal::active() const { return g_active; }

void HGlobal::setActive(bool active) {
  if (g_active == active) return;
  g_active = active;
  emit windowAcitveChanged(active);
}

QString HGlobal::getSummaryByAccount(const QString& account) {
  return ImAccountLink::installed()->summary(account);
}

int HGlobal::getUseridByAccount(const QString& account) { return ImAccountLink::installed()->userid(account); }

int HGlobal::getChampflagByAccount(const QString& account) {
  return ImAccountLink::installed()->champflag(account);
}

QString HGlobal::atAllMembers() const { return kAtAllMembers; }

namespace {

// The word for everyone in a mention, by interface language.
const char* const kEveryoneWords[] = {"All", "所有人", "所有人", "모든"};
// The group notice's label as each catalogue gives it.
const char* const kNoticeLabels[] = {"Group notice", "群公告"};

bool isOneOf(const QString& text, const char* const* words, size_t count) {
  return std::any_of(words, words + count, [&](const char* word) { return text == QString::fromUtf8(word); });
}

}  // namespace

QString HGlobal::atAllName() {
  const int language = HTranslator::instance()->language();
  // The language number is the index into the table, so the bound 4 must follow the table's
  // length. An unknown number gives "All".
  return QString::fromUtf8(language >= 0 && language < 4 ? kEveryoneWords[language] : kEveryoneWords[0]);
}

// In "@All", "Group notice", "Hi" on three lines, the line feeds are at 4 and 17, so the parts
// compared are the 3 characters from 1 and the 12 from 5. A text with fewer than two line feeds is
// returned at once.
QString HGlobal::localGroupNotice(const QString& text) {
  const int first = text.indexOf(QLatin1Char('\n'));
  const int second = first < 0 ? -1 : text.indexOf(QLatin1Char('\n'), first + 1);
  if (second < 0 || !text.startsWith(QLatin1Char('@'))) return text;
  // Word and label are looked up separately, so any pairing of languages is recognised; both must
  // match exactly, including case.
  if (!isOneOf(text.mid(1, first - 1), kEveryoneWords, std::size(kEveryoneWords)) ||
      !isOneOf(text.mid(first + 1, second - first - 1), kNoticeLabels, std::size(kNoticeLabels)))
    return text;
  // mid(second) starts at the second line feed, so the separator and the notice are carried over
  // untouched.
  return QLatin1Char('@') + atAllName() + QLatin1Char('\n') +
         QCoreApplication::translate("HTr", "Group notice", "群公告") + text.mid(second);
}

void HGlobal::atSomebody(const QString& account, const QString& name) {
  VLOG << "account: " << account << "name: " << name;
  QString shown = name;
  // The name passed in is ignored for everyone. A recorded word is used again, so a change of
  // language while writing does not change the mention.
  if (account == kAtAllMembers) shown = g_atSomebodyMap.contains(account) ? g_atSomebodyMap.value(account) : atAllName();
  if (!g_atSomebodyMap.contains(account)) g_atSomebodyMap.insert(account, shown);
  emit atSomebodyAccount(account, shown);
  VLOG << "AtSomebodyMap: " << g_atSomebodyMap;
}

QString HGlobal::atName(const QString& account) {
  if (g_atSomebodyMap.contains(account)) return g_atSomebodyMap.value(account);
  if (account == kAtAllMembers) return atAllName();
  return account;
}

QStringList HGlobal::atSomebodyList(const QStringList& currentAtNames) {
  VLOG << "currentAtNames: " << currentAtNames;
  QStringList somebodyList;
  for (const QString& name : currentAtNames) {
    if (name.isEmpty()) continue;
    // The map is walked in account order and left at the first match. With a1 and b2 both recorded
    // as "Bob", the names "Bob", "" and an unrecorded "Eve" give just a1; a name listed twice
    // gives its account twice.
    for (auto it = g_atSomebodyMap.cbegin(); it != g_atSomebodyMap.cend(); ++it) {
      if (it.value() == name) {
        somebodyList << it.key();
        break;
      }
    }
  }
  VLOG << "somebodyList: " << somebodyList;
  return somebodyList;
}

bool HGlobal::isAtAll() {
  VLOG << "AtSomebodyMap: " << g_atSomebodyMap;
  // Tells what was recorded, not what the text still holds: it stays true until the list is
  // cleared.
  return !g_atSomebodyMap.isEmpty() && g_atSomebodyMap.contains(kAtAllMembers);
}

bool HGlobal::atNameContains(const QString& name) {
  VLOG << name << g_atSomebodyMap.values();
  for (const QString& recorded : g_atSomebodyMap) {
    if (recorded == name) return true;
  }
  return false;
}

void HGlobal::clearAtSomebodyList() {
  g_atSomebodyMap = QMap<QString, QString>();
  VLOG << "clearAtSomebodyList" << g_atSomebodyMap.size();
}
