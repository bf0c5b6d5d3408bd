#include "core/web_links.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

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

// Chinese, Japanese and Korean letters and digits: such text runs into an
// address without a blank between them. The Hangul fillers are of the
// Hangul script but draw nothing; the signs and marks of these scripts
// (radicals, strokes, tone marks drawn as dots) are no letters.
bool IsCjkLetter(uint code) {
  if (IsInvisibleChar(code) || !QChar::isLetterOrNumber(code)) return false;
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

// Latin letters and digits: every letter or digit but a CJK letter (ASCII,
// fullwidth, of any other script).
bool IsLatinLetterOrDigit(uint code) { return QChar::isLetterOrNumber(code) && !IsCjkLetter(code); }

// The CJK letters and signs that pass for a Latin letter or for a sign of an
// address ("l", "o", "-", "/", "."): single strokes, circles, bars and dots,
// with the kana and halfwidth forms drawn as one of them.
bool PassesForLatin(uint code) {
  switch (code) {
    case 0x3007:  // 〇
    case 0x3021:  // 〡
    case 0x309d:  // ゝ
    case 0x309e:  // ゞ
    case 0x30a8:  // エ
    case 0x30c8:  // ト
    case 0x30ce:  // ノ
    case 0x30ed:  // ロ
    case 0x30fb:  // ・
    case 0x30fc:  // ー
    case 0x30fd:  // ヽ
    case 0x30fe:  // ヾ
    case 0x4e00:  // 一
    case 0x4e28:  // 丨
    case 0x4e36:  // 丶
    case 0x4e3f:  // 丿
    case 0x4e40:  // 乀
    case 0x4e5a:  // 乚
    case 0x535c:  // 卜
    case 0x53e3:  // 口
    case 0x5de5:  // 工
    case 0xff65:  // ･
    case 0xff70:  // ｰ
    case 0xff74:  // ｴ
    case 0xff84:  // ﾄ
    case 0xff89:  // ﾉ
    case 0xff9b:  // ﾛ
      return true;
    default:
      return (code >= 0x1100 && code <= 0x11ff) ||  // Hangul jamo
             (code >= 0x2f00 && code <= 0x2fdf) ||  // Kangxi radicals
             (code >= 0x3100 && code <= 0x312f) ||  // Bopomofo
             (code >= 0x3131 && code <= 0x318e) ||  // Hangul compatibility jamo
             (code >= 0x31c0 && code <= 0x31ef) ||  // CJK strokes
             (code >= 0xffa0 && code <= 0xffdc);    // halfwidth Hangul jamo
  }
}

// A ".", "/", "@" or ":" in any form: ASCII, fullwidth, small, vertical, the
// one dot leader, and the ideographic full stops, which IDNA reads as dots.
bool IsAddressSign(uint code) {
  if (code == '.' || code == '/' || code == '@' || code == ':' || code == 0x3002) return true;
  if (QChar::decompositionTag(code) == QChar::NoDecomposition) return false;
  const QString plain = QChar::decomposition(code);
  return plain.size() == 1 && IsAddressSign(plain.at(0).unicode());
}

// A sign that is no part of an address, that may stand right before a
// scheme: an emoji, an arrow, "※", a CJK sign. No ASCII sign, no dash, no
// sign of an address in any form, nor a form of an ASCII character.
bool IsPlainSign(uint code) {
  if (code < 0x80 || IsAddressSign(code)) return false;
  switch (QChar::category(code)) {
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Other:
      break;
    default:
      return false;
  }
  const QString plain = QChar::decomposition(code);
  return std::none_of(plain.begin(), plain.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// An emoji's presentation selector or skin tone, which belongs to the emoji
// before it.
bool ModifiesEmoji(uint code) { return code == 0xfe0f || (code >= 0x1f3fb && code <= 0x1f3ff); }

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

// The code point that ends at index of text, index > 0 (a whole surrogate
// pair where one ends there).
uint CodePointBefore(const QString& text, int index) {
  const QChar c = text.at(index - 1);
  if (c.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
    return QChar::surrogateToUcs4(text.at(index - 2), c);
  return c.unicode();
}

// The length in UTF-16 units of a code point.
int Units(uint code) { return QChar::requiresSurrogates(code) ? 2 : 1; }

// Whether the ideographic full stop at index ends a sentence rather than
// standing for a dot: no Latin letter or digit, nor a CJK letter that passes
// for one, touches it («谢谢。请看», not «paypal。com»).
bool EndsSentence(const QString& text, int index) {
  const auto readsLatin = [](uint code) { return IsLatinLetterOrDigit(code) || PassesForLatin(code); };
  int length = 1;
  if (index > 0 && readsLatin(CodePointBefore(text, index))) return false;
  return index + 1 == text.size() || !readsLatin(CodePointAt(text, index + 1, &length));
}

// Whether the run beside an address, read from index forwards (step 1) or
// backwards (step -1) up to a blank, a CJK sentence sign or bracket, a full
// stop ending a sentence or the text's edge, reads as more of the address:
// it holds a sign of an address in any form, or, with latin, a Latin letter
// or digit. Read forwards, so do Latin letters or digits on both sides of
// one other character («看paypal丶com»); invisible characters do not count.
bool RunReadsAsAddress(const QString& text, int index, int step, bool latin) {
  int sinceLatin = -1;  // visible characters since the last Latin letter or digit, -1 before the first
  while (step > 0 ? index < text.size() : index > 0) {
    int length = 1;
    const uint code = step > 0 ? CodePointAt(text, index, &length) : CodePointBefore(text, index);
    const int at = step > 0 ? index : index - Units(code);
    if (IsBlank(code) || IsCjkSeparator(code) || (code == 0x3002 && EndsSentence(text, at))) return false;
    if (IsAddressSign(code)) return true;
    if (IsLatinLetterOrDigit(code)) {
      if (latin || (step > 0 && sinceLatin == 1)) return true;
      sinceLatin = 0;
    } else if (sinceLatin >= 0 && !IsInvisibleChar(code)) {
      ++sinceLatin;
    }
    index += step * Units(code);
  }
  return false;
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

// The length of the web scheme ("http://", "https://") that starts at index
// of text, 0 if none does.
int SchemeLength(const QString& text, int index) {
  const QStringRef rest = text.midRef(index);
  if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) return 7;
  return rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? 8 : 0;
}

// Whether an address found at from starts its word. After opening brackets
// and quotes, if any: the text's start, a blank, a CJK sentence sign or
// bracket, before a scheme also an ASCII one («a.com,https://b.com»).
// Otherwise what touches it must be a CJK letter, or, before a scheme, a
// sign that is no part of an address («👉https://», «👉🏻https://»), and the
// run before it must not read as an address (RunReadsAsAddress). A colon,
// and before a scheme an ideographic full stop, ends the run before it
// («地址：https://», «URL：https://»), not after a blank. An address
// without a scheme, and one touched by a CJK letter that passes for Latin,
// wants no Latin letter or digit in that run either: nothing else shows
// where such an address starts («paypal看evil.com»).
bool StartsWord(const QString& text, int from, bool withScheme) {
  while (from > 0 && IsOpening(text.at(from - 1))) --from;
  if (from == 0) return true;
  uint code = CodePointBefore(text, from);
  if (IsBlank(code) || IsCjkSeparator(code) || (withScheme && IsSeparator(code))) return true;
  const bool endsRun = code == 0xff1a || code == ':' || (withScheme && code == 0x3002);
  const int before = from - Units(code);
  if (before > 0 && ((endsRun && !IsBlank(CodePointBefore(text, before))) ||
                     (withScheme && ModifiesEmoji(code) && IsPlainSign(CodePointBefore(text, before))))) {
    from = before;
    code = CodePointBefore(text, from);
  } else if (!IsCjkLetter(code) && !(withScheme && IsPlainSign(code))) {
    return false;
  }
  return !RunReadsAsAddress(text, from, -1, !withScheme || PassesForLatin(code));
}

// Whether an address found up to to ends its word. After closing
// punctuation, if any: the text's end, a blank, an opening bracket or quote
// («「a」、“b”»), anything after a CJK sentence sign or bracket, a scheme
// after an ASCII one; else a CJK letter whose run does not read as more of
// the address (RunReadsAsAddress, no Latin letter or digit at all after a
// letter that passes for Latin), or after an ideographic full stop a word
// that cannot («。Thanks» after a path). An ideographic full stop after the
// host with a Latin letter or digit after it makes a longer host
// («bank.co。jp»): never an end.
bool EndsWord(const QString& text, int to, bool inHost) {
  bool afterFullStop = false;
  bool afterSeparator = false;
  for (; to < text.size() && IsClosing(text.at(to)); ++to) {
    const uint code = text.at(to).unicode();
    if (IsCjkSeparator(code)) return true;
    afterFullStop |= code == 0x3002;
    afterSeparator |= IsSeparator(code);
  }
  if (to == text.size() || IsOpening(text.at(to))) return true;
  int length = 1;
  const uint code = CodePointAt(text, to, &length);
  if (IsBlank(code) || (afterSeparator && SchemeLength(text, to) > 0)) return true;
  if (IsCjkLetter(code)) return !RunReadsAsAddress(text, to, 1, PassesForLatin(code));
  return afterFullStop && !(inHost && IsLatinLetterOrDigit(code)) && PlainWordAfterFullStop(text, to);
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
  // scheme; the tail after the top-level domain is its group. One starts
  // only where a run of its characters does, or at a scheme after a colon
  // («链接:https://», «URL:https://»; no host runs on into «:https://»):
  // one starting inside the run would not start its word, and trying there
  // at every character would cost the run's length each time.
  static const QRegularExpression addresses(
      QStringLiteral("(?:(?<![-a-zA-Z0-9@:%._+~#=/])|(?<=:)(?=https?://))(?:https?://)?"
                     "(?:(?!:https?://)[-a-zA-Z0-9@:%._+~#=/]){2,256}\\.[a-z]{2,6}\\b([-a-zA-Z0-9@:%_+.~#?&/=]*)"),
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
    while (to > match.capturedStart(1) && QStringLiteral(".:?").contains(text.at(to - 1))) --to;
    // The pattern takes the scheme of an address with a one-letter host
    // («https://b.com») for part of its body.
    const int schemeLength = SchemeLength(text, from);
    if (!StartsWord(text, from, schemeLength > 0)) continue;
    const bool inHost = std::none_of(text.begin() + from + schemeLength, text.begin() + to,
                                     [](QChar c) { return c == '/' || c == '?' || c == '#'; });
    if (!EndsWord(text, to, inHost)) {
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
