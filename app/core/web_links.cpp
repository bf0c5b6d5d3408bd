#include "core/web_links.h"

#include <QRegularExpression>
#include <QUrl>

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
    if (link.isEmpty()) continue;
    if (match.capturedStart() > plainFrom) pieces.append({text.mid(plainFrom, match.capturedStart() - plainFrom), {}});
    pieces.append({match.captured(), link});
    plainFrom = match.capturedEnd();
  }
  if (plainFrom < text.size()) pieces.append({text.mid(plainFrom), {}});
  return pieces;
}
