#include "core/web_links.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/invisible_chars.h"

namespace {

// A character that may hide what an address is or where it ends: blanks,
// control and layout characters (direction overrides, zero widths), and the
// backslash some handlers read as a slash.
bool HidesAddress(QChar c) {
  const ushort code = c.unicode();
  if (code <= 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f) || c == QLatin1Char('\\')) return true;
  const QChar::Category category = c.category();
  return c.isSpace() || category == QChar::Other_Format || category == QChar::Other_Control ||
         category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

QString WebLink(const QString& address, const QString& scheme) {
  if (!address.midRef(scheme.size() + 1).startsWith(QLatin1String("//"))) return {};
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return {};
  return QString::fromLatin1(url.toEncoded());
}

QString MailLink(const QString& address, int colon) {
  static const QRegularExpression plainAddress(
      QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
  const QString mailbox = address.mid(colon + 1);
  return plainAddress.match(mailbox).hasMatch() ? QStringLiteral("mailto:") + mailbox : QString();
}

// The checked link of an address, with mailto allowed or not.
QString CheckedLink(const QString& address, bool mail) {
  for (QChar c : address)
    if (HidesAddress(c)) return {};
  const int colon = address.indexOf(QLatin1Char(':'));
  if (colon <= 0) return {};
  const QString scheme = address.left(colon).toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return WebLink(address, scheme);
  if (mail && scheme == QLatin1String("mailto")) return MailLink(address, colon);
  return {};
}

// The target a found address would open, before the check: mail addresses
// and web addresses without a scheme get theirs; one with another scheme
// gets none.
QString FoundTarget(const QString& found) {
  static const QRegularExpression mailAddress(QStringLiteral("^[a-zA-Z0-9._-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,6}$"));
  static const QRegularExpression webScheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
  // A scheme is a word before ":" without a dot; "example.com:8080" is a host.
  static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+-]*:"));
  if (mailAddress.match(found).hasMatch()) return QStringLiteral("mailto:") + found;
  if (webScheme.match(found).hasMatch()) return found;
  if (otherScheme.match(found).hasMatch()) return {};
  return QStringLiteral("http://") + found;
}

// Chinese, Japanese and Korean letters: such text runs into an address
// without a blank between them.
bool IsCjkLetter(uint code) {
  switch (QChar::script(code)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
      return true;
    default:
      return code == 0x30fc || code == 0xff70;  // the long vowel marks, of no script of their own
  }
}

// Whether a character next to a found address, up to the blanks around it,
// may change what the address seems to be: an invisible one (a zero width
// splits "pay" from "pal.com", an override turns the text around), a mark
// that combines with the letter before it, a letter or digit outside ASCII
// other than Chinese, Japanese or Korean (a look-alike of an ASCII one, or
// the address is part of a word), or one that has no meaning yet.
bool DisguisesAddress(uint code) {
  if (IsInvisibleChar(code)) return true;
  if (code < 0x80) return false;
  switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
      return true;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
      return !IsCjkLetter(code);
    default:
      return false;
  }
}

// Whether the text from the blank before from to the blank after to holds a
// character that disguises an address found there.
bool DisguisedAt(const QString& text, int from, int to) {
  while (from > 0 && !text.at(from - 1).isSpace()) --from;
  while (to < text.size() && !text.at(to).isSpace()) ++to;
  for (int i = from, length = 1; i < to; i += length) {
    if (DisguisesAddress(CodePointAt(text, i, &length))) return true;
  }
  return false;
}

}  // namespace

QString SafeDesktopLink(const QString& address) { return CheckedLink(address, true); }

QString SafeWebPageLink(const QString& address) { return CheckedLink(address, false); }

bool WebViewMayLoad(const QUrl& url) { return !SafeWebPageLink(QString::fromLatin1(url.toEncoded())).isEmpty(); }

QVector<TextLinkPiece> SplitTextLinks(const QString& text) {
  // The addresses a text holds, in any letter case, with or without a scheme.
  static const QRegularExpression addresses(
      QStringLiteral("(https?://)?[-a-zA-Z0-9@:%._+~#=/]{2,256}\\.[a-z]{2,6}\\b([-a-zA-Z0-9@:%_+.~#?&/=]*)"),
      QRegularExpression::CaseInsensitiveOption);
  QVector<TextLinkPiece> pieces;
  int plainFrom = 0;
  QRegularExpressionMatchIterator found = addresses.globalMatch(text);
  while (found.hasNext()) {
    const QRegularExpressionMatch match = found.next();
    const QString link = SafeDesktopLink(FoundTarget(match.captured()));
    if (link.isEmpty() || DisguisedAt(text, match.capturedStart(), match.capturedEnd())) continue;
    if (match.capturedStart() > plainFrom) pieces.append({text.mid(plainFrom, match.capturedStart() - plainFrom), {}});
    pieces.append({match.captured(), link});
    plainFrom = match.capturedEnd();
  }
  if (plainFrom < text.size()) pieces.append({text.mid(plainFrom), {}});
  return pieces;
}
