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
// closing punctuation that may follow one, ASCII and CJK. The fullwidth and
// halfwidth full stops, which stand for a dot rather than end a sentence,
// are no closing punctuation.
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

// Opening and closing punctuation that parts a sentence without passing for
// an address's own signs: every one but the dot, the colon, the ellipsis,
// the ideographic full stop (a dot where a host is typed in CJK) and the
// fullwidth colon.
bool IsSeparator(uint code) {
  if (code > 0xffff || code == '.' || code == ':' || code == 0x2026 || code == 0x3002 || code == 0xff1a) return false;
  return IsOpening(QChar(code)) || IsClosing(QChar(code));
}

// The CJK sentence signs and brackets among them (，、；！？「」...).
bool IsCjkSeparator(uint code) { return code >= 0x80 && IsSeparator(code); }

// The signs that pass for an address's "/", ".", "@" or ":" right before its
// scheme: the fullwidth ones and the halfwidth ideographic full stop.
bool PassesForAddressSign(uint code) {
  return code == 0xff0f || code == 0xff0e || code == 0xff20 || code == 0xff1a || code == 0xff61;
}

// The code point that ends at index of text, index > 0 (a whole surrogate
// pair where one ends there).
uint CodePointBefore(const QString& text, int index) {
  const QChar c = text.at(index - 1);
  if (c.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
    return QChar::surrogateToUcs4(text.at(index - 2), c);
  return c.unicode();
}

// Whether the text beside an address, read from index forwards (step 1) or
// backwards (step -1) up to a blank, a CJK sentence sign or bracket, or the
// text's edge, holds no letter or digit but CJK letters. A Latin one (ASCII,
// fullwidth or of another script) there makes the whole run read as one
// longer address, CJK letters that pass for "l", "o" or "-" between.
bool OnlyCjkLettersBeside(const QString& text, int index, int step) {
  while (step > 0 ? index < text.size() : index > 0) {
    int length = 1;
    const uint code = step > 0 ? CodePointAt(text, index, &length) : CodePointBefore(text, index);
    if (IsBlank(code) || IsCjkSeparator(code)) return true;
    if (QChar::isLetterOrNumber(code) && !IsCjkLetter(code)) return false;
    index += step * (QChar::requiresSurrogates(code) ? 2 : 1);
  }
  return true;
}

// Whether the rest of the word from index (up to a blank) cannot read as
// more of an address that ends before an ideographic full stop: it holds
// only ASCII letters and digits, CJK letters, hyphens and separators, none
// that passes for a dot, a slash, an at sign or a colon.
bool PlainWordAfterFullStop(const QString& text, int index) {
  for (int length = 1; index < text.size(); index += length) {
    const uint code = CodePointAt(text, index, &length);
    if (IsBlank(code)) return true;
    const bool asciiAlnum = code < 0x80 && QChar::isLetterOrNumber(code);
    if (!asciiAlnum && !IsCjkLetter(code) && code != '-' && !IsSeparator(code)) return false;
  }
  return true;
}

// Whether an address found at from starts its word: after opening brackets
// and quotes, if any, comes the text's start or a blank, or, for an address
// with its web scheme, what CJK text runs into "https://" with: a CJK
// sentence sign or bracket, or a CJK letter or other CJK sign with no Latin
// letter or digit before it in its run; a fullwidth colon counts as what
// stands before it («地址：»). The fullwidth "/", ".", "@", ":" and the
// halfwidth ideographic full stop join what is before them to the address;
// so does anything else, a letter of any script or a sign.
bool StartsWord(const QString& text, int from, bool withScheme) {
  while (from > 0 && IsOpening(text.at(from - 1))) --from;
  if (from == 0) return true;
  uint code = CodePointBefore(text, from);
  if (IsBlank(code)) return true;
  if (!withScheme) return false;
  if (IsCjkSeparator(code)) return true;
  if (code == 0xff1a && from > 1) code = CodePointBefore(text, --from);
  if (PassesForAddressSign(code) || !(IsCjkLetter(code) || IsCjkPunctuation(code))) return false;
  return OnlyCjkLettersBeside(text, from, -1);
}

// Whether an address found up to to ends its word: after closing
// punctuation, if any, comes the text's end, a blank, an opening bracket or
// quote (「a」、“b”), or a CJK letter with no Latin letter or digit after it
// in its run («https://example.com/a好吗»). After an ideographic full stop a
// word that cannot read as more of the address may follow («。Thanks»).
bool EndsWord(const QString& text, int to) {
  bool afterFullStop = false;
  for (; to < text.size() && IsClosing(text.at(to)); ++to) afterFullStop |= text.at(to) == QChar(0x3002);
  if (to == text.size() || IsOpening(text.at(to))) return true;
  int length = 1;
  const uint code = CodePointAt(text, to, &length);
  if (IsBlank(code) || (IsCjkLetter(code) && OnlyCjkLettersBeside(text, to, 1))) return true;
  return afterFullStop && PlainWordAfterFullStop(text, to);
}

// The index of the first blank at or after from, or the text's end.
int WordEnd(const QString& text, int from) {
  int length = 1;
  while (from < text.size() && !IsBlank(CodePointAt(text, from, &length))) from += length;
  return from;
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
  // A word whose address does not end it stays plain to its end: another
  // address further in would otherwise link the tail of what reads as one.
  int plainWordEnd = 0;
  QRegularExpressionMatchIterator found = addresses.globalMatch(text);
  while (found.hasNext()) {
    const QRegularExpressionMatch match = found.next();
    const int from = match.capturedStart();
    if (from < plainWordEnd) continue;
    // Sentence punctuation ending the tail ends the sentence, not the address.
    int to = match.capturedEnd();
    while (to > match.capturedStart(2) && QStringLiteral(".:?").contains(text.at(to - 1))) --to;
    if (!StartsWord(text, from, match.capturedLength(1) > 0)) continue;
    if (!EndsWord(text, to)) {
      plainWordEnd = WordEnd(text, to);
      continue;
    }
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
