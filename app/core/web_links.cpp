#include "core/web_links.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/invisible_chars.h"

namespace {

// A character that may hide what an address is or where it ends: an
// invisible one (core/invisible_chars.h), a blank, or the backslash some
// handlers read as a slash.
bool HidesAddress(uint code) { return IsInvisibleChar(code) || QChar::isSpace(code) || code == '\\'; }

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
  for (int i = 0, length = 1; i < address.size(); i += length)
    if (HidesAddress(CodePointAt(address, i, &length))) return {};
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
// without a blank between them. The Hangul fillers are of the Hangul script
// but draw nothing.
bool IsCjkLetter(uint code) {
  if (IsInvisibleChar(code)) return false;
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

// The punctuation of the CJK symbols, vertical, compatibility, fullwidth and
// halfwidth forms.
bool IsCjkPunctuation(uint code) {
  if (!((code >= 0x3000 && code <= 0x303f) || (code >= 0xfe10 && code <= 0xfe1f) ||
        (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xffef)))
    return false;
  switch (QChar::category(code)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
      return true;
    default:
      return false;
  }
}

// Blanks that show as a gap. A narrow one (thin, hair) would let two words
// read as one address, so it is no blank here.
bool IsBlank(uint code) {
  switch (code) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0xa0:    // no-break space
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0x3000:  // ideographic space
      return true;
    default:
      return false;
  }
}

// The opening brackets and quotes that may stand before an address, and the
// closing punctuation that may follow one, ASCII and CJK. After closing
// punctuation only the text's end, a blank, a CJK letter or an opening may
// come (EndsWord), so that "。" ends a sentence but does not pass for the dot
// of a longer host. The fullwidth and halfwidth full stops, which stand for
// a dot rather than end a sentence, are no closing punctuation.
bool IsOpening(QChar c) {
  static const QString opening =
      QStringLiteral("([{<\"'\u2018\u201c\u3008\u300a\u300c\u300e\u3010\u3014\uff08\uff3b\uff5b");
  return opening.contains(c);
}

bool IsClosing(QChar c) {
  static const QString closing = QStringLiteral(
      ".,;:!?)]}>\"'\u2019\u201d\u2026\u3001\u3002\u3009\u300b\u300d\u300f\u3011\u3015\uff01\uff09\uff0c\uff1a\uff1b"
      "\uff1f\uff3d\uff5d");
  return closing.contains(c);
}

// The code point that ends at index of text, index > 0 (a whole surrogate
// pair where one ends there).
uint CodePointBefore(const QString& text, int index) {
  const QChar c = text.at(index - 1);
  if (c.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
    return QChar::surrogateToUcs4(text.at(index - 2), c);
  return c.unicode();
}

// Whether an address found at from starts its word: after opening brackets
// and quotes, if any, comes the text's start or a blank, or, for an address
// with its web scheme, a Chinese, Japanese or Korean letter or punctuation
// (such text runs into "https://" without a blank). Anything else, a letter
// of any script or a sign, may pass for part of the address.
bool StartsWord(const QString& text, int from, bool withScheme) {
  while (from > 0 && IsOpening(text.at(from - 1))) --from;
  if (from == 0) return true;
  const uint code = CodePointBefore(text, from);
  return IsBlank(code) || (withScheme && (IsCjkLetter(code) || IsCjkPunctuation(code)));
}

// Whether an address found up to to ends its word: after closing
// punctuation, if any, comes the text's end, a blank, a Chinese, Japanese
// or Korean letter, or an opening bracket or quote (「a」、“b”).
bool EndsWord(const QString& text, int to) {
  while (to < text.size() && IsClosing(text.at(to))) ++to;
  if (to == text.size() || IsOpening(text.at(to))) return true;
  int length = 1;
  const uint code = CodePointAt(text, to, &length);
  return IsBlank(code) || IsCjkLetter(code);
}

}  // namespace

QString SafeDesktopLink(const QString& address) { return CheckedLink(address, true); }

QString SafeWebPageLink(const QString& address) { return CheckedLink(address, false); }

bool WebViewMayLoad(const QUrl& url) { return !SafeWebPageLink(QString::fromLatin1(url.toEncoded())).isEmpty(); }

QVector<TextLinkPiece> SplitTextLinks(const QString& text) {
  // The addresses a text holds, in any letter case, with or without a
  // scheme; the tail after the top-level domain is the second group. One
  // starts only where a run of its characters does: one starting inside the
  // run would not start its word, and trying there at every character would
  // cost the run's length each time.
  static const QRegularExpression addresses(
      QStringLiteral("(?<![-a-zA-Z0-9@:%._+~#=/])(https?://)?[-a-zA-Z0-9@:%._+~#=/]{2,256}\\.[a-z]{2,6}\\b"
                     "([-a-zA-Z0-9@:%_+.~#?&/=]*)"),
      QRegularExpression::CaseInsensitiveOption);
  QVector<TextLinkPiece> pieces;
  int plainFrom = 0;
  QRegularExpressionMatchIterator found = addresses.globalMatch(text);
  while (found.hasNext()) {
    const QRegularExpressionMatch match = found.next();
    const int from = match.capturedStart();
    // Sentence punctuation ending the tail ends the sentence, not the address.
    int to = match.capturedEnd();
    while (to > match.capturedStart(2) && QStringLiteral(".:?").contains(text.at(to - 1))) --to;
    if (!StartsWord(text, from, match.capturedLength(1) > 0) || !EndsWord(text, to)) continue;
    const QString address = text.mid(from, to - from);
    const QString link = SafeDesktopLink(FoundTarget(address));
    if (link.isEmpty()) continue;
    if (from > plainFrom) pieces.append({text.mid(plainFrom, from - plainFrom), {}});
    pieces.append({address, link});
    plainFrom = to;
  }
  if (plainFrom < text.size()) pieces.append({text.mid(plainFrom), {}});
  return pieces;
}
