// The global helper's text operations: rich text to plain text, Base64 and
// MD5, pinyin for search, the animated emoji in the resources, the recall
// windows of sent messages and the states of currency transfers.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>
#include <string>

#include "core/app_log.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/im_ui_interface.h"

namespace {

const QString kEmojiFolder = QStringLiteral(":/images/emoji/vordachat_gif/");
const QString kEmojiSuffix = QStringLiteral(".gif");
const QString kSendTimeForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr qint64 kRecallWindowMs = 120000;
constexpr qint64 kReeditWindowMs = 360000;

// Process-wide, GUI thread: the emoji lists once filled, and the transfer
// states shown in the conversation.
QStringList g_emojiNames;
QStringList g_emojiBareNames;
QMap<QString, int> g_transferStates;

// The elements that start a line of their own in a rich-text document.
bool IsBlock(QStringRef name) {
  static const QStringList blocks = {"p", "li", "pre", "h1", "h2", "h3", "h4", "h5", "h6"};
  return blocks.contains(name.toString());
}

// The value of a Base64 letter, -1 for any other character.
int Base64Value(ushort c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes of the first `count` (2 to 4) values of a Base64 group.
void AppendGroup(QByteArray& out, const int (&group)[4], int count) {
  out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
  if (count > 2) out += static_cast<char>(((group[1] & 0x0F) << 4) | (group[2] >> 2));
  if (count > 3) out += static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
}

bool WithinWindow(HSystemServices& clock, const QString& sendtime, qint64 windowMs) {
  const QDateTime sent = QDateTime::fromString(sendtime, kSendTimeForm);
  return sent.isValid() && clock.nowMs() <= sent.toMSecsSinceEpoch() + windowMs;
}

}  // namespace

// The document's own HTML puts a line feed after the doctype, before every
// paragraph and inside its style sheet; none of them is text. Paragraphs are
// joined by one line feed; an empty paragraph holds a "<br />" that only
// keeps it open.
QString HGlobal::htmlTextToPlainText(const QString& htmlText) {
  QString html = htmlText;
  html.remove(QRegularExpression("<head>(.*)</head>", QRegularExpression::DotMatchesEverythingOption));
  VLOG << "htmlString: " << html;
  QXmlStreamReader reader(html);
  QString text;
  int blockDepth = 0;
  bool blockSeen = false;
  bool emptyBlock = false;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (IsBlock(reader.name())) {
          if (blockSeen) text += '\n';
          blockSeen = true;
          ++blockDepth;
          emptyBlock = reader.attributes().value("style").contains(QLatin1String("-qt-paragraph-type:empty"));
        } else if (reader.name() == QLatin1String("br") && !emptyBlock) {
          text += '\n';
        }
        break;
      case QXmlStreamReader::EndElement:
        if (IsBlock(reader.name())) {
          --blockDepth;
          emptyBlock = false;
        }
        break;
      case QXmlStreamReader::Characters:
        // Between blocks only the writer's line feeds stand.
        if (blockDepth > 0 || !reader.isWhitespace()) text += reader.text();
        break;
      default:
        break;
    }
  }
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  return text;
}

QString HGlobal::getPlainText(const QString& richText) {
  return QTextDocumentFragment::fromHtml(richText).toPlainText();
}

QString HGlobal::encode(const QString& data) {
  const int end = data.indexOf(QChar(0));
  return QString::fromLatin1(data.left(end).toUtf8().toBase64());
}

QString HGlobal::decode(const QString& base64String) {
  QByteArray bytes;
  int group[4] = {};
  int count = 0;
  for (const QChar c : base64String) {
    const ushort u = c.unicode();
    if (u == '\t' || u == ' ' || u == '\n' || u == '\r' || u == '-') continue;
    if (u == '=') {
      if (count < 2) return base64String;
      AppendGroup(bytes, group, count);
      return QString::fromUtf8(bytes);
    }
    const int value = u > 127 ? -1 : Base64Value(u);
    if (value < 0) return base64String;
    group[count++] = value;
    if (count == 4) {
      AppendGroup(bytes, group, count);
      count = 0;
    }
  }
  if (count != 0) return base64String;
  return QString::fromUtf8(bytes);
}

QString HGlobal::fromBase64(const QString& data) {
  return QString::fromUtf8(QByteArray::fromBase64(data.toUtf8()).constData());
}

QString HGlobal::stringMd5(const QString& source) {
  const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Md5).toHex();
  VLOG << source << digest;
  return QString::fromLatin1(digest);
}

// Qt writes a negative number in base 2 as its unsigned 64-bit pattern,
// which reads back as no int; the sign is written apart instead.
int HGlobal::decimalToBinary(int decimal) {
  const qint64 number = decimal;
  const QString binary = (number < 0 ? "-" : "") + QString::number(qAbs(number), 2);
  bool ok = false;
  const int value = binary.toInt(&ok, 2);
  return ok ? value : 0;
}

QString HGlobal::getPinyin(const QString& chinese) {
  std::string out;
  ImUiInterface::instance()->getPinyingLetters(chinese.toStdString(), out);
  return QString::fromStdString(out);
}

QString HGlobal::getFullspell(const QString& chinese) {
  std::string out;
  ImUiInterface::instance()->getFullFight(chinese.toStdString(), out);
  return QString::fromStdString(out);
}

// The library's initials skip the empty syllables a separator in the name
// leaves ("zhong,,wen" for "中,文" gives "zw").
QString HGlobal::getInitspell(const QString& chinese) {
  std::string out;
  ImUiInterface::instance()->getAbbreviation(chinese.toStdString(), out);
  return QString::fromStdString(out);
}

QStringList HGlobal::getEmojiVordaGifNames() {
  if (g_emojiNames.isEmpty()) {
    QDirIterator files(kEmojiFolder, QDir::Files);
    while (files.hasNext()) g_emojiNames << files.next();
  }
  VLOG << g_emojiNames;
  return g_emojiNames;
}

QStringList HGlobal::getEmojiVordaGifOnlyNames() {
  if (g_emojiBareNames.isEmpty()) {
    for (QString name : getEmojiVordaGifNames()) g_emojiBareNames << name.remove(kEmojiFolder).remove(kEmojiSuffix);
  }
  VLOG << g_emojiNames << g_emojiBareNames;
  return g_emojiBareNames;
}

bool HGlobal::isRecallable(const QString& sendtime) {
  return WithinWindow(systemServices(), sendtime, kRecallWindowMs);
}

bool HGlobal::isRecallMessageEditable(const QString& sendtime) {
  return WithinWindow(systemServices(), sendtime, kReeditWindowMs);
}

double HGlobal::nowMs() { return static_cast<double>(systemServices().nowMs()); }

int HGlobal::updateTransferState(const QString& transferId, int transferState) {
  g_transferStates.insert(transferId, transferState);
  return transferState;
}

int HGlobal::transferState(const QString& transferId) { return g_transferStates.value(transferId, 0); }

void HGlobal::clearTransferState() { g_transferStates.clear(); }
