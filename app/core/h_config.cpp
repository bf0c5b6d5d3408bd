/*
 * Keeps the program's settings in one process-wide store, with a group for each account. The
 * stored last login names the current group, and value, setValue and the currentUser getters work
 * inside it, so storing another last login redirects them all. Reads and writes end in
 * valueInGroup and setValueInGroup, which open the group for a single operation. setValue also
 * emits the change signal tied to a key, while two switches are cached in memory and go through
 * storeCachedSwitch.
 */
#include "core/h_config.h"

#include <QSettings>
#include <QSysInfo>
#include <map>

#include "core/app_log.h"
#include "core/build_type.h"
#include "core/singletons.h"

namespace {

const QString kLastLoginAccount = QStringLiteral("LastloginAccount");
const QString kAccountsGroup = QStringLiteral("SETTINGS_ACCOUNTS_GROUP");
const QString kAutoMoveToTop = QStringLiteral("Auto_Move_To_Top");
const QString kDesktopNotificationVisible = QStringLiteral("DESKTOP_NOTIFICATION_VISIBLE");
const QString kMutePeoples = QStringLiteral("MUTE_PEOPLES");
const QString kMuteVoice = QStringLiteral("MuteVoice");
const QString kIsNeedRestart = QStringLiteral("IsNeedRestart");
const QString kHasDb = QStringLiteral("HAS_DB");
const QString kMessagePromptToneSwitch = QStringLiteral("MessagePromptToneSwitch");
const QString kBaseVersion = QStringLiteral("1.3.2.39");
constexpr int kMaxTopSessionSize = 20;

// The store and its process-wide state exist before main and end at exit.
QSettings g_store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorda"), QStringLiteral("Vorda Chat"));
// The account whose group is in use. It is empty until a login has been stored, and keys then land
// at the top level.
QString g_currentGroup;
bool g_muteVoice = true;
bool g_needRestart = false;

// Opens a group for one operation and closes it again; the empty group is
// the top level.
class TGroupScope {
 public:
  // QSettings nests groups, so a scope opened while another is alive would address
  // "outer/inner/key". The methods here open one at a time and must not call each other while
  // holding one.
  explicit TGroupScope(const QString& group) : open_(!group.isEmpty()) {
    if (open_) g_store.beginGroup(group);
  }
  ~TGroupScope() {
    if (open_) g_store.endGroup();
  }
  // A copy would call endGroup a second time for one beginGroup.
  TGroupScope(const TGroupScope&) = delete;
  TGroupScope& operator=(const TGroupScope&) = delete;

 private:
  bool open_;
};

// The last login sits in a fixed group because it must be readable before the current group is
// known. After storing "a1" under it, "MY_NAME" goes to "a1/MY_NAME".
const QString& GroupOf(const QString& key) { return key == kLastLoginAccount ? kAccountsGroup : g_currentGroup; }

}  // namespace

QString VersionText(int environmentType) {
  switch (environmentType) {
    case 1:
      return kBaseVersion + "-test";
    case 2:
      return kBaseVersion + "-alpha";
    case 3: {
      QStringList parts = kBaseVersion.split('.', Qt::KeepEmptyParts);
      parts.removeLast();
      return parts.join('.');
    }
    case 4:
      return kBaseVersion + "-beijing";
    case 5:
      return kBaseVersion + "-internal";
    default:
      return kBaseVersion;
  }
}

HConfig* HConfig::instance() { return HSingleton<HConfig>::instance(); }

QString HConfig::storeFile() { return g_store.fileName(); }

HConfig::HConfig() : QObject(nullptr) {
  VLOG << g_store.fileName();
  // Must come before the two reads below, which go through value and so depend on the current
  // group. A missing entry leaves the group empty.
  g_currentGroup = valueInGroup(kLastLoginAccount, kAccountsGroup, QString()).toString();
  g_muteVoice = value(kMuteVoice, g_muteVoice).toBool();
  g_needRestart = value(kIsNeedRestart, g_needRestart).toBool();
}

HConfig::~HConfig() = default;

QVariant HConfig::value(const QString& key, const QVariant& defaultValue) {
  return valueInGroup(key, GroupOf(key), defaultValue);
}

QVariant HConfig::value(const QString& key) { return value(key, QVariant()); }

void HConfig::setValue(const QString& key, const QVariant& value) {
  // The value may be the account's phone number.
  VLOG << key;
  // The write below is unaffected, as GroupOf sends this key to its fixed group; the keys set
  // after it go to the new account.
  if (key == kLastLoginAccount) g_currentGroup = value.toString();
  setValueInGroup(key, GroupOf(key), value);

  // Maps keys to signals and is built on the first call. The signal goes out after the write, so a
  // slot that calls the matching getter reads the new value. It is emitted even when the stored
  // value was the same.
  static const std::map<QString, void (HConfig::*)()> kSignals = {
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
  const auto signal = kSignals.find(key);
  if (signal != kSignals.end()) {
    VLOG << "emit change of " << key;
    (this->*(signal->second))();
  }
}

// The bare write: it emits no signal and never changes the current group, even for the last-login
// key.
void HConfig::setValueInGroup(const QString& key, const QString& group, const QVariant& value) {
  TGroupScope scope(group);
  g_store.setValue(key, value);
}

QVariant HConfig::valueInGroup(const QString& key, const QString& group, const QVariant& defaultValue) {
  TGroupScope scope(group);
  return g_store.value(key, defaultValue);
}

// A missing key gives an invalid QVariant, which the getters below turn into an empty string, 0 or
// false.
QVariant HConfig::currentValue(const QString& key) { return valueInGroup(key, g_currentGroup, QVariant()); }

QString HConfig::currentAccount() { return currentValue("MY_ACCOUNT").toString(); }
QString HConfig::currentUserID() { return currentValue("MY_USERID").toString(); }
QString HConfig::currentUserName() { return currentValue("MY_NAME").toString(); }
QString HConfig::currentUserLogo() { return currentValue("MY_LOGO").toString(); }
QString HConfig::currentUserBigLogo() { return currentValue("MY_BIGLOGO").toString(); }
QString HConfig::currentUserSummary() { return currentValue("MY_SUMMARY").toString(); }
int HConfig::currentUserChampflag() { return currentValue("MY_CHAMPFLAG").toInt(); }
int HConfig::currentUserCrownType() { return currentValue("MY_CROWNTYPE").toInt(); }
int HConfig::currentUserAuthType() { return currentValue("MY_AUTHTYPE").toInt(); }
int HConfig::currentUserUnJoinGroup() { return currentValue("MY_UNJOIN_GROUP").toInt(); }
QString HConfig::currentUserLegalizetag() { return currentValue("MY_LEGALIZETAG").toString(); }
QString HConfig::currentUserMobile() { return QString(); }

bool HConfig::messagePromptToneSwitch() { return currentValue(kMessagePromptToneSwitch).toBool(); }

void HConfig::setMessagePromptToneSwitch(bool value) { setValueInGroup(kMessagePromptToneSwitch, g_currentGroup, value); }

// Reads the named account's group without making it current, so it works for accounts other than
// the one logged in.
QString HConfig::getUserLogo(const QString& account) { return valueInGroup("MY_LOGO", account, QString()).toString(); }

bool HConfig::hasDb() {
  const bool has = currentValue(kHasDb).toBool();
  VLOG << has;
  return has;
}

QStringList HConfig::mutePeoples() { return valueInGroup(kMutePeoples, g_currentGroup, QStringList()).toStringList(); }

// Rewrites the whole list. Keeping each account in it once is what lets the delete methods remove
// a single occurrence.
void HConfig::addMutePeople(const QString& account) {
  QStringList list = mutePeoples();
  if (list.contains(account)) return;
  list.append(account);
  setValue(kMutePeoples, list);
}

void HConfig::addMutePeoples(const QStringList& accounts) {
  QStringList list = mutePeoples();
  for (const QString& account : accounts) {
    // Checks against the growing list, so an account repeated in the argument is also added once.
    if (!list.contains(account)) list.append(account);
  }
  setValue(kMutePeoples, list);
}

void HConfig::delMutePeople(const QString& account) {
  QStringList list = mutePeoples();
  // An account that is not in the list causes no write.
  if (!list.removeOne(account)) return;
  setValue(kMutePeoples, list);
}

void HConfig::delMutePeoples(const QStringList& accounts) {
  QStringList list = mutePeoples();
  for (const QString& account : accounts) list.removeOne(account);
  setValue(kMutePeoples, list);
}

bool HConfig::isMutePeople(const QString& account) {
  if (account.isEmpty()) return false;
  const QStringList list = mutePeoples();
  return !list.isEmpty() && list.contains(account);
}

// The switch is hidden and the tone stays silent: the answer is always true.
bool HConfig::muteVoice() { return true; }

void HConfig::setMuteVoice(bool value) { storeCachedSwitch(g_muteVoice, kMuteVoice, value, &HConfig::muteVoiceChanged); }

bool HConfig::muteVoiceFunctionVisible() { return false; }

bool HConfig::isNeedRestart() { return g_needRestart; }

void HConfig::setIsNeedRestart(bool value) {
  storeCachedSwitch(g_needRestart, kIsNeedRestart, value, &HConfig::isNeedRestartChanged);
}

// Does nothing for an unchanged value. The cache is set first, so that slots of the signal already
// read the new state, and the signal comes last, after the store has it.
void HConfig::storeCachedSwitch(bool& cache, const QString& key, bool value, void (HConfig::*changed)()) {
  if (value == cache) return;
  cache = value;
  setValue(key, value);
  emit(this->*changed)();
}

bool HConfig::desktopNotificationVisible() { return value(kDesktopNotificationVisible, true).toBool(); }

void HConfig::setDesktopNotificationVisible(bool value) {
  // Compares with the effective value, whose default is true: turning it on with nothing stored
  // writes nothing and emits nothing.
  if (desktopNotificationVisible() == value) return;
  setValue(kDesktopNotificationVisible, value);
  emit desktopNotificationVisibleChanged(value);
}

bool HConfig::autoMoveToTop() { return value(kAutoMoveToTop, true).toBool(); }

// Unlike the notification switch, this stores and emits on every call, changed or not.
void HConfig::setAutoMoveToTop(bool value) {
  setValue(kAutoMoveToTop, value);
  emit autoMoveToTopChanged();
}

QString HConfig::version() const { return VersionText(EnvironmentType); }
int HConfig::maxTopSessionSize() const { return kMaxTopSessionSize; }
QString HConfig::versionType() const { return QSysInfo::productType(); }
QString HConfig::versionNum() const { return QSysInfo::productVersion(); }
bool HConfig::languageSwitchVisible() const { return false; }
bool HConfig::childrenGroupShowVisible() const { return false; }
