/*
 * Builds the sentence of a group notification from its JSON object, and the line for a recalled
 * message. groupNotifySentence reads the "notify" kind, tries two tables of simple kinds, then
 * hands the rest to a helper or builds them in place. The helpers take names and hints from
 * TSentenceWords and mostly put them together with joined. Only programSentenceWords touches the
 * singletons. Notifications compare the actor with `reader`, while revokeSentence compares
 * accounts with `me`, so each caller must fill the field its sentence uses.
 */
#include "conversations/msg_sentences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <initializer_list>

#include "contacts/im_contacts_manager.h"
#include "core/h_translator.h"

namespace {

// Going through QVariant turns a number into its text as well, 12 into "12", where
// QJsonValue::toString would give an empty text. A missing key gives an empty text.
QString text(const QJsonObject& obj, const char* key) { return obj.value(QLatin1String(key)).toVariant().toString(); }

// The pieces of a sentence in order, empty ones left out. In a spaced
// language two pieces that do not already meet at a space are joined by
// one, unless the second opens with punctuation: "Ann" and "Join the group"
// read "Ann Join the group".
QString joined(const TSentenceWords& w, std::initializer_list<QString> pieces) {
  QString sentence;
  for (const QString& piece : pieces) {
    if (piece.isEmpty()) continue;
    // back() and front() need non-empty texts: the skip above guards the piece, and the isEmpty
    // test here must come before back().
    if (w.spaced && !sentence.isEmpty() && !sentence.back().isSpace() && !piece.front().isSpace() &&
        !QStringLiteral(",.;:!?)").contains(piece.front()))
      sentence += QLatin1Char(' ');
    sentence += piece;
  }
  return sentence;
}

// The name the reader sees for the member who acted: "userid" with its nick.
QString actorName(const QJsonObject& obj, const TSentenceWords& w) {
  return w.memberName(text(obj, "userid"), text(obj, "nick"));
}

// The names of the members concerned: the writer's names ("members", joined
// by ","), each as the reader sees its account when "recvusers" lists one
// account per name.
QString concernedNames(const QJsonObject& obj, const TSentenceWords& w) {
  const QString names = text(obj, "members");
  const QStringList accounts = text(obj, "recvusers").split(QLatin1Char(','), Qt::SkipEmptyParts);
  // Empty parts are kept here, unlike for the accounts, so a blank nick still holds its place in
  // the pairing below.
  const QStringList nicks = names.split(QLatin1Char(','));
  // Names and accounts are paired by position, so unequal counts would put names on the wrong
  // accounts. A nick with a comma does this: accounts "1,2" with members "Ann,Bob,Jr" are two
  // against three, and the writer's text is shown unchanged.
  if (accounts.isEmpty() || accounts.size() != nicks.size()) return names;
  QStringList shown;
  for (int i = 0; i < accounts.size(); ++i) shown << w.memberName(accounts.at(i), nicks.at(i));
  return shown.join(QLatin1Char(','));
}

// Reads a member that may be stored as a number or as its decimal text.
int number(const QJsonObject& obj, const char* key) { return obj.value(QLatin1String(key)).toVariant().toInt(); }

// "banuser", "allowuser" and "removeuser": the long form from three members
// on, else the short one. keys[0..4] are the five hint keys of the kind; the
// acting party is the nick, or for removals the administrator hint.
QString countedSentence(const QJsonObject& obj, const TSentenceWords& w, const char* const keys[5], bool withNick) {
  // The count is the writer's own field, not the length of the list. When it is missing it reads
  // as 0 and the short form is used.
  const int count = number(obj, "count");
  const QString actor = withNick ? actorName(obj, w) : w.hint("hint_gly");
  const QString members = concernedNames(obj, w);
  // keys[0] to keys[2] belong to the long form, keys[3] and keys[4] to the short one. A count of 3
  // gives members, keys[0], "3", keys[1], actor, keys[2].
  if (count >= 3)
    return joined(w, {members, w.hint(keys[0]), QString::number(count), w.hint(keys[1]), actor, w.hint(keys[2])});
  return joined(w, {members, w.hint(keys[3]), actor, w.hint(keys[4])});
}

// "set": the first of the changed settings present decides.
QString setSentence(const QJsonObject& obj, const TSentenceWords& w, bool actorIsReader) {
  const QString nick = actorName(obj, w);
  // Tested first, so an object that also carries "type" or "logo" reports only the new name. This
  // sentence has no separate wording for the reader.
  if (obj.contains("groupname")) return joined(w, {nick, w.hint("hint_qcsgxtz"), text(obj, "groupname")});
  if (obj.contains("topmsg")) {
    // The key with an empty text means the pinned message was taken down. A missing key means the
    // pin was not touched.
    const bool pinned = !text(obj, "topmsg").isEmpty();
    if (actorIsReader) return w.hint(pinned ? "hint_nzdlytxx" : "hint_nqxzdlytxx");
    return joined(w, {nick, w.hint(pinned ? "hint_zdlytxx" : "hint_qxzdlytxx")});
  }
  struct TChange {
    const char* key;
    const char* mine;
    const char* other;
  };
  static const TChange kChanges[] = {{"groupboard", "hint_nxglqgg", "hint_xglqgg"},
                                     {"logo", "hint_nxglqtx", "hint_xglqtx"},
                                     {"info", "hint_nxglqjj", "hint_xglqjj"}};
  for (const TChange& change : kChanges) {
    // Presence alone decides, so a setting changed to an empty text is still reported.
    if (obj.contains(change.key)) return actorIsReader ? w.hint(change.mine) : joined(w, {nick, w.hint(change.other)});
  }
  if (obj.contains("type")) {
    switch (number(obj, "type")) {
      case 0:
        return w.hint("hint_yxrhrjq");
      case 1:
        return w.hint("hint_byxrhrjq");
      default:
        return w.hint("hint_wzlxxx");
    }
  }
  return w.hint("hint_wzlxxx");
}

// "groupban": the first switch present (not null) decides; 0 is off.
QString groupBanSentence(const QJsonObject& obj, const TSentenceWords& w) {
  // The switch for everyone outranks the single ones, and its sentence names no actor. A JSON null
  // counts as absent, so a writer may list switches it did not change.
  const QJsonValue all = obj.value("banall");
  if (!all.isNull() && !all.isUndefined()) return w.hint(all.toVariant().toInt() == 0 ? "hint_qyjcjygz" : "hint_qyjygz");
  struct TSwitch {
    const char* key;
    const char* off;
    const char* on;
  };
  static const TSwitch kSwitches[] = {{"banurl", "hint_gblqyjzfslj", "hint_kqlqyjzfslj"},
                                      {"banpic", "hint_gblqyjzfstp", "hint_kqlqyjzfstp"},
                                      {"banscreenshot", "hint_gblqyjzjp", "hint_kqlqyjzjp"},
                                      {"banchat", "hint_gblqyjzdl", "hint_kqlqyjzdl"}};
  // Table order settles several switches at once: "banurl" 1 with "banpic" 0 gives only the
  // "banurl" sentence, in its on form.
  for (const TSwitch& s : kSwitches) {
    const QJsonValue value = obj.value(s.key);
    if (value.isNull() || value.isUndefined()) continue;
    return joined(w, {actorName(obj, w), w.hint(value.toVariant().toInt() == 0 ? s.off : s.on)});
  }
  return QString();
}

// "addeduser": who invited whom, the long form from four members on.
QString addedUserSentence(const QJsonObject& obj, const TSentenceWords& w, bool actorIsReader) {
  const QString actor = actorIsReader ? w.hint("hint_n") : actorName(obj, w);
  const int count = number(obj, "count");
  const QString members = concernedNames(obj, w);
  // The limit is one higher than in countedSentence: three members still get the short form here,
  // four the long one with the number.
  if (count > 3)
    return joined(w, {actor, w.hint("hint_yqrq1"), members, w.hint("hint_yqrq2"), QString::number(count),
                      w.hint("hint_yqrq3")});
  return joined(w, {actor, w.hint("hint_yqrq1"), members, w.hint("hint_yqrq4")});
}

}  // namespace

TSentenceWords programSentenceWords(const QString& reader) {
  TSentenceWords words;
  // These functions capture nothing and ask the singletons at each call, so the singletons must be
  // usable wherever the words are used.
  words.hint = [](const QString& key) { return HTranslator::instance()->getString(key); };
  words.nameOf = [](const QString& account) { return ImContactsManager::instance()->getName(account); };
  words.memberName = [](const QString& account, const QString& nick) {
    return ImContactsManager::instance()->memberName(account, nick);
  };
  words.revokerMsg = [](const QString& revoker, const QString& owner) {
    return HTranslator::instance()->revokerMsg(revoker, owner);
  };
  words.reader = reader;
  const HTranslator::HLanguage language = HTranslator::instance()->language();
  // Read once, unlike the hints, so words built before a change of language keep the old spacing
  // and have to be built again.
  words.spaced = language == HTranslator::EN_US || language == HTranslator::KO_KR;
  return words;
}

QJsonObject parseGroupNotify(const QString& content) { return QJsonDocument::fromJson(content.toUtf8()).object(); }

QString groupNotifySentence(const QJsonObject& obj, const TSentenceWords& w) {
  const QString kind = text(obj, "notify");
  const QString nick = actorName(obj, w);
  const bool actorIsReader = text(obj, "userid") == w.reader;
  // Kinds whose sentence is the actor's nick and one hint.
  struct TNickHint {
    const char* kind;
    const char* hint;
  };
  static const TNickHint kNickHints[] = {{"create", "hint_cjqtz"}, {"nick", "hint_ncxgtz"},   {"leave", "hint_lqtz"},
                                         {"destroy", "hint_qjstz"}, {"add", "hint_bjrq"},      {"screenshot", "hint_syljp"}};
  // Exact, case-sensitive matches; a kind found in either table returns before the tests further
  // down.
  for (const TNickHint& row : kNickHints)
    if (kind == QLatin1String(row.kind)) return joined(w, {nick, w.hint(row.hint)});
  // Kinds whose sentence is one hint.
  static const TNickHint kHints[] = {{"grantowner", "hint_bfyqz"},   {"grantadmin", "hint_bfygly"},
                                     {"changeadmin", "hint_glygg"},  {"grantmember", "hint_bfycy"},
                                     {"changemember", "hint_cybg"},  {"banall", "hint_qyjygz"},
                                     {"allowall", "hint_qyjcjygz"}};
  for (const TNickHint& row : kHints)
    if (kind == QLatin1String(row.kind)) return w.hint(row.hint);
  static const char* const kBanUser[5] = {"hint_ygbjygz1", "hint_ygbjygz2", "hint_ygbjygz3", "hint_ygbjygz4",
                                          "hint_ygbjygz5"};
  static const char* const kAllowUser[5] = {"hint_yhjcjytz1", "hint_yhjcjytz2", "hint_yhjcjytz3", "hint_yhjcjytz4",
                                            "hint_yhjcjytz5"};
  static const char* const kRemoveUser[5] = {"hint_cybsctz1", "hint_cybsctz2", "hint_cybsctz3", "hint_cybsctz4",
                                             "hint_cybsctz5"};
  if (kind == "set") return setSentence(obj, w, actorIsReader);
  // The reader who joined sees the group's name; the others see who joined.
  if (kind == "join")
    return actorIsReader ? joined(w, {w.hint("hint_rqtz1"), text(obj, "groupname"), w.hint("hint_rqtz2")})
                         : joined(w, {nick, w.hint("hint_rqtz3")});
  if (kind == "code") return joined(w, {nick, w.hint("hint_klbg1"), text(obj, "code"), w.hint("hint_klbg2")});
  if (kind == "changeowner") {
    // For this kind "members" is an array of objects, not the comma-joined text concernedNames
    // reads. Only the first entry is used, and without one the sentence is the hint alone.
    const QJsonArray members = obj.value("members").toArray();
    const QJsonObject owner = members.isEmpty() ? QJsonObject() : members.first().toObject();
    const QString name = owner.isEmpty() ? QString() : w.memberName(text(owner, "id"), text(owner, "nick"));
    return joined(w, {name, w.hint("hint_qzbg")});
  }
  if (kind == "ban") return joined(w, {w.hint("hint_bjygz1"), nick, w.hint("hint_bjygz2")});
  if (kind == "allow") return joined(w, {w.hint("hint_jcjygz1"), nick, w.hint("hint_jcjygz2")});
  if (kind == "banuser") return countedSentence(obj, w, kBanUser, true);
  if (kind == "allowuser") return countedSentence(obj, w, kAllowUser, true);
  if (kind == "addeduser") return addedUserSentence(obj, w, actorIsReader);
  if (kind == "removeuser") return countedSentence(obj, w, kRemoveUser, false);
  // An invitation deliberately yields an empty text, unlike an unknown kind, which gets the
  // general hint at the end.
  if (kind == "invite") return QString();
  if (kind == "remove") return joined(w, {w.hint("hint_cybsc1"), w.hint("hint_gly"), w.hint("hint_cybsc2")});
  if (kind == "addchild") return joined(w, {w.hint("hint_czzqtz1"), text(obj, "childname"), w.hint("hint_czzqtz2")});
  if (kind == "groupban") return groupBanSentence(obj, w);
  // Also reached for the empty object of an unparsable content, whose kind is empty.
  return w.hint("hint_bzcglx");
}

QString revokeSentence(const QString& revoker, const QString& from, int sendFlag, const TSentenceWords& w) {
  const QString name = w.nameOf(from);
  // With no revoker recorded, the send flag alone tells whether the reader recalled it. Name and
  // hint are concatenated without joined, so a space between them has to come from the hint.
  if (revoker.isEmpty()) return sendFlag == 1 ? w.hint("hint_nchlytxx") : name + w.hint("hint_chlytxx");
  // Tested before the two `me` cases, so recalling one's own message gives the plain sentence and
  // not one naming both parties.
  if (revoker == from) return revoker == w.me ? w.hint("hint_nchlytxx") : name + w.hint("hint_chlytxx");
  // With me "7", revoker "7" and sender "9" put hint_n first and the name of "9" second. The
  // reverse recall puts the name of "9" first and hint_n second.
  if (revoker == w.me) return w.revokerMsg(w.hint("hint_n"), name);
  if (from == w.me) return w.revokerMsg(w.nameOf(revoker), w.hint("hint_n"));
  return w.revokerMsg(w.nameOf(revoker), name);
}
