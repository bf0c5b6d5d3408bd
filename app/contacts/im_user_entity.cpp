#include "contacts/im_user_entity.h"

#include "contacts/im_contacts_manager.h"
#include "core/app_log.h"
#include "core/store_if_changed.h"

ImUserEntity::ImUserEntity(const QVariantMap& map, QObject* parent)
    : ImUserEntity(map, ImContactsManager::instance()->checkMute(map.value(QStringLiteral("account")).toString()),
                   parent) {}

ImUserEntity::ImUserEntity(const QVariantMap& map, bool muted, QObject* parent)
    : QObject(parent), m_map(map), m_isMute(muted) {
  refreshMatchTexts();
}

ImUserEntity::~ImUserEntity() { VLOG; }

bool ImUserEntity::matchFilter(const QString& filter) const { return matchLowered(filter.toLower()); }

// A filter without a line break can only occur inside one of the texts the
// joined text holds, so one search answers for all four.
bool ImUserEntity::matchLowered(const QString& lowered) const {
  if (!lowered.contains(QLatin1Char('\n'))) return m_matchJoined.contains(lowered);
  return m_matchName.contains(lowered) || m_matchFullspell.contains(lowered) ||
         m_matchInitspell.contains(lowered) || m_matchUserid.contains(lowered);
}

void ImUserEntity::refreshMatchTexts() {
  m_matchName = name().toLower();
  m_matchFullspell = fullspell().toLower();
  m_matchInitspell = initspell().toLower();
  m_matchUserid = QString::number(userid());
  m_matchJoined = m_matchName + '\n' + m_matchFullspell + '\n' + m_matchInitspell + '\n' + m_matchUserid;
}

QString ImUserEntity::text(const char* key) const { return m_map.value(QLatin1String(key)).toString(); }

int ImUserEntity::number(const char* key) const { return m_map.value(QLatin1String(key)).toInt(); }

template <class Value>
void ImUserEntity::storeInMap(const char* key, const Value& current, const Value& value,
                              void (ImUserEntity::*changed)()) {
  if (current == value) return;
  m_map.insert(QLatin1String(key), value);
  if (changed == &ImUserEntity::nameChanged || changed == &ImUserEntity::fullspellChanged ||
      changed == &ImUserEntity::initspellChanged || changed == &ImUserEntity::useridChanged)
    refreshMatchTexts();
  emit(this->*changed)();
}

int ImUserEntity::userid() const { return number("userid"); }
QString ImUserEntity::account() const { return text("account"); }
QString ImUserEntity::mobile() const { return text("mobile"); }
QString ImUserEntity::email() const { return text("email"); }
QString ImUserEntity::name() const { return text("name"); }
QString ImUserEntity::summary() const { return text("summary"); }
QString ImUserEntity::logo() const { return text("logo"); }
QString ImUserEntity::bigLogo() const { return text("biglogo"); }
bool ImUserEntity::isfriend() const { return number("isfriend") != 0; }
int ImUserEntity::version() const { return number("version"); }
QString ImUserEntity::modifytime() const { return text("modifytime"); }
QString ImUserEntity::sectionKey() const { return m_sectionKey; }
bool ImUserEntity::added() const { return m_added; }
bool ImUserEntity::selected() const { return m_selected; }
QString ImUserEntity::groupid() const { return text("groupid"); }
QString ImUserEntity::nick() const { return text("nick"); }
QString ImUserEntity::entrytime() const { return text("entrytime"); }
int ImUserEntity::role() const { return number("role"); }
bool ImUserEntity::isSync() const { return m_isSync; }
int ImUserEntity::champflag() const { return number("champflag"); }
int ImUserEntity::crownType() const { return number("crowntype"); }
int ImUserEntity::authType() const { return number("authtype"); }
bool ImUserEntity::isMute() const { return m_isMute; }
QString ImUserEntity::fullspell() const { return text("fullspell"); }
QString ImUserEntity::initspell() const { return text("initspell"); }

void ImUserEntity::setUserid(int value) { storeInMap("userid", userid(), value, &ImUserEntity::useridChanged); }
void ImUserEntity::setAccount(const QString& value) {
  storeInMap("account", account(), value, &ImUserEntity::accountChanged);
}
void ImUserEntity::setMobile(const QString& value) { storeInMap("mobile", mobile(), value, &ImUserEntity::mobileChanged); }
void ImUserEntity::setEmail(const QString& value) { storeInMap("email", email(), value, &ImUserEntity::emailChanged); }
void ImUserEntity::setName(const QString& value) { storeInMap("name", name(), value, &ImUserEntity::nameChanged); }
void ImUserEntity::setSummary(const QString& value) {
  storeInMap("summary", summary(), value, &ImUserEntity::summaryChanged);
}
void ImUserEntity::setLogo(const QString& value) { storeInMap("logo", logo(), value, &ImUserEntity::logoChanged); }
void ImUserEntity::setBigLogo(const QString& value) {
  storeInMap("biglogo", bigLogo(), value, &ImUserEntity::bigLogoChanged);
}
void ImUserEntity::setIsfriend(bool value) {
  storeInMap("isfriend", isfriend(), value, &ImUserEntity::isfriendChanged);
}
void ImUserEntity::setVersion(int value) { storeInMap("version", version(), value, &ImUserEntity::versionChanged); }
void ImUserEntity::setModifytime(const QString& value) {
  storeInMap("modifytime", modifytime(), value, &ImUserEntity::modifytimeChanged);
}
void ImUserEntity::setSectionKey(const QString& value) {
  storeIfChanged(this, m_sectionKey, value, &ImUserEntity::sectionKeyChanged);
}
void ImUserEntity::setAdded(bool value) { storeIfChanged(this, m_added, value, &ImUserEntity::addedChanged); }
void ImUserEntity::setSelected(bool value) { storeIfChanged(this, m_selected, value, &ImUserEntity::selectedChanged); }
void ImUserEntity::setGroupid(const QString& value) {
  storeInMap("groupid", groupid(), value, &ImUserEntity::groupidChanged);
}
void ImUserEntity::setNick(const QString& value) { storeInMap("nick", nick(), value, &ImUserEntity::nickChanged); }
void ImUserEntity::setEntrytime(const QString& value) {
  storeInMap("entrytime", entrytime(), value, &ImUserEntity::entrytimeChanged);
}
void ImUserEntity::setRole(int value) { storeInMap("role", role(), value, &ImUserEntity::roleChanged); }
void ImUserEntity::setIsSync(bool value) { storeIfChanged(this, m_isSync, value, &ImUserEntity::isSyncChanged); }
void ImUserEntity::setChampflag(int value) {
  storeInMap("champflag", champflag(), value, &ImUserEntity::champflagChanged);
}
void ImUserEntity::setCrownType(int value) {
  storeInMap("crowntype", crownType(), value, &ImUserEntity::crownTypeChanged);
}
void ImUserEntity::setAuthType(int value) {
  storeInMap("authtype", authType(), value, &ImUserEntity::authTypeChanged);
}
void ImUserEntity::setIsMute(bool value) { storeIfChanged(this, m_isMute, value, &ImUserEntity::isMuteChanged); }
void ImUserEntity::setFullspell(const QString& value) {
  storeInMap("fullspell", fullspell(), value, &ImUserEntity::fullspellChanged);
}
void ImUserEntity::setInitspell(const QString& value) {
  storeInMap("initspell", initspell(), value, &ImUserEntity::initspellChanged);
}
