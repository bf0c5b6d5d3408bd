/*
 * Holds one user's data behind notifying properties and answers whether a filter text matches that
 * user. A row is filled from a column map or a ready TUserRow without signals; later changes go
 * through the setters, where store covers the table's columns and storeIfChanged the marks kept
 * beside them. matchFilter and matchLowered search a joined lower-case text that matchText builds
 * on demand and store drops when one of its four sources changes. So a new searchable column has
 * to be added in matchText, in matchLowered's separate searches and in store.
 */
#include "contacts/im_user_entity.h"

#include <QStringBuilder>
#include <utility>

#include "contacts/im_contacts_manager.h"
#include "core/app_log.h"
#include "core/store_if_changed.h"

namespace {

// A missing key gives an invalid QVariant and so the empty string.
QString text(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toString(); }
// A missing key or a value that does not convert gives 0; a text such as "12" gives 12.
int number(const QVariantMap& map, const char* key) { return map.value(QLatin1String(key)).toInt(); }

// The map's keys are case-sensitive, so "biglogo", "crowntype" and "authtype" must stay in lower
// case although the fields are not. A map from either kind of row will do, since absent columns
// simply read as empty or 0.
TUserRow rowOf(const QVariantMap& map) {
  TUserRow row;
  row.userid = number(map, "userid");
  row.account = text(map, "account");
  row.mobile = text(map, "mobile");
  row.email = text(map, "email");
  row.name = text(map, "name");
  row.summary = text(map, "summary");
  row.logo = text(map, "logo");
  row.bigLogo = text(map, "biglogo");
  // Any number other than 0 counts as a friend.
  row.isfriend = number(map, "isfriend") != 0;
  row.version = number(map, "version");
  row.modifytime = text(map, "modifytime");
  row.groupid = text(map, "groupid");
  row.nick = text(map, "nick");
  row.entrytime = text(map, "entrytime");
  row.role = number(map, "role");
  row.champflag = number(map, "champflag");
  row.crownType = number(map, "crowntype");
  row.authType = number(map, "authtype");
  row.fullspell = text(map, "fullspell");
  row.initspell = text(map, "initspell");
  return row;
}

}  // namespace

// Asks the contacts manager about the mute state once per row built, which is the cost the other
// constructor spares a caller with many rows.
ImUserEntity::ImUserEntity(const QVariantMap& map, QObject* parent)
    : ImUserEntity(rowOf(map), ImContactsManager::instance()->checkMute(text(map, "account")), parent) {}

// Fills the members directly, so no change signal is emitted for the initial values. The row is
// taken by value and moved, so a caller that passes a temporary or moves its own row avoids
// copying the texts.
ImUserEntity::ImUserEntity(TUserRow row, bool muted, QObject* parent)
    : QObject(parent), m_row(std::move(row)), m_isMute(muted) {}

ImUserEntity::~ImUserEntity() { VLOG; }

// Lower-cases the filter on each call; a loop over many rows does that once and calls
// matchLowered.
bool ImUserEntity::matchFilter(const QString& filter) const { return matchLowered(filter.toLower()); }

// A filter without a line break can only occur inside one of the texts the
// joined text holds, so one search answers for all four.
bool ImUserEntity::matchLowered(const QString& lowered) const {
  // For the joined text "li lei\nlilei\nll\n1001" the filter "lei" is found in the name and "100"
  // in the user id. An empty filter is contained in every text and matches.
  if (!lowered.contains(QLatin1Char('\n'))) return matchText().contains(lowered);
  // A filter with a line break could match across a join, as "ll\n1" would in that example, so
  // here each text is searched by itself.
  return m_row.name.toLower().contains(lowered) || m_row.fullspell.toLower().contains(lowered) ||
         m_row.initspell.toLower().contains(lowered) || QString::number(m_row.userid).contains(lowered);
}

// Built in one piece and lower-cased in place, on the first match after a
// change: a list loads its rows without it, and only a filter reads it.
const QString& ImUserEntity::matchText() const {
  // Null marks the text as not built. A built one is never null, even for an empty row, because it
  // holds at least the three line breaks and the user id.
  if (m_matchJoined.isNull()) {
    QString joined = m_row.name % QLatin1Char('\n') % m_row.fullspell % QLatin1Char('\n') % m_row.initspell %
                     QLatin1Char('\n') % QString::number(m_row.userid);
    m_matchJoined = std::move(joined).toLower();
  }
  // The reference is to the cached member, so its content lasts only until the next change of a
  // source text.
  return m_matchJoined;
}

// Common path of the setters for the columns in m_row. The signal also tells which column is being
// stored, so each setter must pass the signal of its own column: with a wrong one, a changed name
// could leave the old match text in use.
template <class Value>
void ImUserEntity::store(Value& stored, const Value& value, void (ImUserEntity::*changed)()) {
  // Returning without a signal keeps two properties bound to each other from notifying in a
  // circle.
  if (stored == value) return;
  stored = value;
  // These four are the columns matchText joins; other columns leave the text valid. It is cleared
  // before the signal, so a slot that filters again at once already matches the new value.
  if (changed == &ImUserEntity::nameChanged || changed == &ImUserEntity::fullspellChanged ||
      changed == &ImUserEntity::initspellChanged || changed == &ImUserEntity::useridChanged)
    m_matchJoined.clear();
  emit(this->*changed)();
}

// The getters of texts return a QString by value, so a caller's copy stays as it was when the row
// changes later.
int ImUserEntity::userid() const { return m_row.userid; }
QString ImUserEntity::account() const { return m_row.account; }
QString ImUserEntity::mobile() const { return m_row.mobile; }
QString ImUserEntity::email() const { return m_row.email; }
QString ImUserEntity::name() const { return m_row.name; }
QString ImUserEntity::summary() const { return m_row.summary; }
QString ImUserEntity::logo() const { return m_row.logo; }
QString ImUserEntity::bigLogo() const { return m_row.bigLogo; }
bool ImUserEntity::isfriend() const { return m_row.isfriend; }
int ImUserEntity::version() const { return m_row.version; }
QString ImUserEntity::modifytime() const { return m_row.modifytime; }
// Reads "#" until a section key is set.
QString ImUserEntity::sectionKey() const { return m_sectionKey; }
bool ImUserEntity::added() const { return m_added; }
bool ImUserEntity::selected() const { return m_selected; }
QString ImUserEntity::groupid() const { return m_row.groupid; }
QString ImUserEntity::nick() const { return m_row.nick; }
QString ImUserEntity::entrytime() const { return m_row.entrytime; }
int ImUserEntity::role() const { return m_row.role; }
bool ImUserEntity::isSync() const { return m_isSync; }
int ImUserEntity::champflag() const { return m_row.champflag; }
int ImUserEntity::crownType() const { return m_row.crownType; }
int ImUserEntity::authType() const { return m_row.authType; }
bool ImUserEntity::isMute() const { return m_isMute; }
QString ImUserEntity::fullspell() const { return m_row.fullspell; }
QString ImUserEntity::initspell() const { return m_row.initspell; }

// The id is searched as decimal text, so this setter drops the match text too.
void ImUserEntity::setUserid(int value) { store(m_row.userid, value, &ImUserEntity::useridChanged); }
void ImUserEntity::setAccount(const QString& value) { store(m_row.account, value, &ImUserEntity::accountChanged); }
void ImUserEntity::setMobile(const QString& value) { store(m_row.mobile, value, &ImUserEntity::mobileChanged); }
void ImUserEntity::setEmail(const QString& value) { store(m_row.email, value, &ImUserEntity::emailChanged); }
void ImUserEntity::setName(const QString& value) { store(m_row.name, value, &ImUserEntity::nameChanged); }
void ImUserEntity::setSummary(const QString& value) { store(m_row.summary, value, &ImUserEntity::summaryChanged); }
void ImUserEntity::setLogo(const QString& value) { store(m_row.logo, value, &ImUserEntity::logoChanged); }
void ImUserEntity::setBigLogo(const QString& value) { store(m_row.bigLogo, value, &ImUserEntity::bigLogoChanged); }
void ImUserEntity::setIsfriend(bool value) { store(m_row.isfriend, value, &ImUserEntity::isfriendChanged); }
void ImUserEntity::setVersion(int value) { store(m_row.version, value, &ImUserEntity::versionChanged); }
void ImUserEntity::setModifytime(const QString& value) {
  store(m_row.modifytime, value, &ImUserEntity::modifytimeChanged);
}
// The section key is no column and not searched, so it bypasses store and leaves the match text
// alone, as the other marks do.
void ImUserEntity::setSectionKey(const QString& value) {
  storeIfChanged(this, m_sectionKey, value, &ImUserEntity::sectionKeyChanged);
}
void ImUserEntity::setAdded(bool value) { storeIfChanged(this, m_added, value, &ImUserEntity::addedChanged); }
void ImUserEntity::setSelected(bool value) { storeIfChanged(this, m_selected, value, &ImUserEntity::selectedChanged); }
void ImUserEntity::setGroupid(const QString& value) { store(m_row.groupid, value, &ImUserEntity::groupidChanged); }
void ImUserEntity::setNick(const QString& value) { store(m_row.nick, value, &ImUserEntity::nickChanged); }
void ImUserEntity::setEntrytime(const QString& value) {
  store(m_row.entrytime, value, &ImUserEntity::entrytimeChanged);
}
void ImUserEntity::setRole(int value) { store(m_row.role, value, &ImUserEntity::roleChanged); }
void ImUserEntity::setIsSync(bool value) { storeIfChanged(this, m_isSync, value, &ImUserEntity::isSyncChanged); }
void ImUserEntity::setChampflag(int value) { store(m_row.champflag, value, &ImUserEntity::champflagChanged); }
void ImUserEntity::setCrownType(int value) { store(m_row.crownType, value, &ImUserEntity::crownTypeChanged); }
void ImUserEntity::setAuthType(int value) { store(m_row.authType, value, &ImUserEntity::authTypeChanged); }
// Changes only this row's cached mark; the contacts manager is not told.
void ImUserEntity::setIsMute(bool value) { storeIfChanged(this, m_isMute, value, &ImUserEntity::isMuteChanged); }
// Like the name, both spellings are searched, so a change here or in setInitspell has the match
// text rebuilt at the next filter.
void ImUserEntity::setFullspell(const QString& value) {
  store(m_row.fullspell, value, &ImUserEntity::fullspellChanged);
}
void ImUserEntity::setInitspell(const QString& value) {
  store(m_row.initspell, value, &ImUserEntity::initspellChanged);
}
