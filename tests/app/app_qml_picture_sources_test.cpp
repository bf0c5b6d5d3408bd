// Every picture our QML loads by itself (an Image, AnimatedImage or
// BorderImage, a component whose root is one, or the shaped image) reads a
// source that is local by its form, or an answer of the picture cache
// (which asks the unasked-fetch gate), or one listed below as local with
// the reason. Qt fetches any web address an image is given, from any host,
// unbounded and unasked, so an address from a message, a card or a profile
// handed to an image straight is a fetch nobody allowed. A component that
// hands a property of its own to its image is listed with that property,
// and each use of it must bind that property by the same rule.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <iterator>

#include "support/qstring_print.h"

namespace {

// Sources whose form does not show them local, each local for its reason.
// forwarded: the component's own property its image shows, whose uses are
// checked in turn (only the uses that set onlyWhen, when given).
struct TAllowed {
  const char* file;
  const char* expression;
  const char* reason;
  const char* forwarded;
  const char* onlyWhen;
};
const TAllowed kAllowed[] = {
    {"HContactsListPage.qml", "typeEntry.icon", "the page's own table of list kinds", nullptr, nullptr},
    {"HContactsListPage.qml", "subEntry.iconSource", "the page's own table of list kinds", nullptr, nullptr},
    {"HLoginPage.qml", "closeButton.mac", "our pictures for the close button", nullptr, nullptr},
    {"HLoginPage.qml", "loginPage.qrcodeSource", "the QR code drawn here", nullptr, nullptr},
    {"commons/HMacWindowButtonBar.qml", "buttonBar.minimizeIcon", "our pictures for the button's states", nullptr,
     nullptr},
    {"commons/HMessageAudio.qml", "audio.wavePicture", "our wave pictures", nullptr, nullptr},
    {"commons/HMessageAudioTextContent.qml", "stripPicture", "our strip pictures", nullptr, nullptr},
    {"commons/HMessageFile.qml", "iconSource", "our pictures of file kinds", nullptr, nullptr},
    {"commons/HMessageGif.qml", "HSettings.getQrcUrlByGifName(modelData.content)",
     "a resource named from our sticker table, never the text itself", nullptr, nullptr},
    {"commons/HMessageMoneyCard.qml", "moneyCard.icon", "each card kind names its own resource", "icon", nullptr},
    {"commons/HMessageQuotes.qml", "quotes.cachedCoin", "the picture cache's answer for the coin", nullptr,
     nullptr},
    {"commons/HMessageShareCard.qml", "shareCard.cachedPicture", "the picture cache's answer for the card", nullptr,
     nullptr},
    {"commons/HMessageShareCard.qml", "shareCard.defaultPicture", "a resource named by the card's kind", nullptr,
     nullptr},
    {"commons/HOfficialIndicatorOrganizationMember.qml", "picture[0]", "our badge pictures", nullptr, nullptr},
    // Through the picture cache, unless a use turns the cache off: then its
    // source must be local.
    {"commons/HRoundImage.qml", "root.imageSource()", "the picture cache's answer", "source",
     "callCacheVisible: false"},
    {"commons/HRoundImage.qml", "root.defaultSource", "the stand-in its users name", "defaultSource", nullptr},
    {"commons/HMenuIconItem.qml", "menuIconItem.iconSource", "the icon its users name", "iconSource", nullptr},
    {"commons/HSessionEmptyLoader.qml", "emptyLoader.iconSource", "the picture its users name", "iconSource",
     nullptr},
    {"commons/HWindowButtonBar.qml", "modelData.icon", "the bar's own table of buttons", nullptr, nullptr},
    {"component/HSessionListPageLeftContainer.qml", "row.onCross(rowArea.mouseX, rowArea.mouseY)",
     "our close-cross pictures", nullptr, nullptr},
    {"popups/HEmojiPopupWindow.qml", "emojiPopup.cellSource(cell.grid.kind.name, index, cell.row)",
     "our emoji resources", nullptr, nullptr},
    {"screenshot/HScreenshotSettingsBar.qml", "modelData.source", "the bar's own table of tools", nullptr, nullptr},
};

// The text with comments blanked out (strings kept), so positions stay.
QString withoutComments(const QString& text) {
  QString out = text;
  QChar quote;
  for (int i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (!quote.isNull()) {
      if (c == '\\') ++i;
      else if (c == quote) quote = QChar();
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      while (i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/')) {
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
    }
  }
  return out;
}

// Walks text from `from` with strings skipped and hands each character
// outside them, with the bracket depth after it, to stop; the index where
// stop first says so, or -1.
template <typename Stop>
int scanOutsideStrings(const QString& text, int from, Stop stop) {
  int depth = 0;
  QChar quote;
  for (int i = from; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!quote.isNull()) {
      if (c == '\\') ++i;
      else if (c == quote) quote = QChar();
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    const bool opens = c == '{' || c == '(' || c == '[', closes = c == '}' || c == ')' || c == ']';
    depth += opens ? 1 : closes ? -1 : 0;
    if (stop(c, closes, depth)) return i;
  }
  return -1;
}

// The index just after the bracket closing the one at open, strings skipped.
int closing(const QString& text, int open) {
  const int at = scanOutsideStrings(text, open, [](QChar, bool closes, int depth) { return closes && depth == 0; });
  return at < 0 ? text.size() : at + 1;
}

// Splits expr at the first operator op outside brackets and strings; -1
// when there is none.
int topLevel(const QString& expr, QChar op, int from = 0) {
  return scanOutsideStrings(expr, from, [op](QChar c, bool, int depth) { return depth == 0 && c == op; });
}

// The ':' of the choice whose '?' is at question, nested choices skipped;
// -1 when there is none.
int matchingColon(const QString& expr, int question) {
  int nested = 0;
  for (int i = question + 1;; ++i) {
    const int q = topLevel(expr, '?', i), c = topLevel(expr, ':', i);
    if (c < 0) return -1;
    if (q >= 0 && q < c) {
      ++nested;
      i = q;
    } else if (nested > 0) {
      --nested;
      i = c;
    } else {
      return c;
    }
  }
}

// One quoted string and nothing else: its quote does not end it before its
// last character (`"qrc:a" || "" + x` is no literal).
bool isStringLiteral(const QString& expr) {
  if (expr.size() < 2 || (expr[0] != '"' && expr[0] != '\'') || !expr.endsWith(expr[0])) return false;
  for (int i = 1; i < expr.size() - 1; ++i) {
    if (expr[i] == '\\') ++i;
    else if (expr[i] == expr[0]) return false;
  }
  return true;
}

bool listed(const QString& file, const QString& expr) {
  for (const TAllowed& allowed : kAllowed)
    if (file == allowed.file && expr == allowed.expression) return true;
  return false;
}

// Local by its form in file: "" or a resource, a choice between such, a
// text that begins with a resource, a local file's URL, the picture cache's
// answer, or a term listed for file.
bool localByForm(const QString& file, QString expr) {
  expr = expr.trimmed();
  while (expr.startsWith('(') && closing(expr, 0) == expr.size()) expr = expr.mid(1, expr.size() - 2).trimmed();
  if (expr.isEmpty()) return false;
  const int question = topLevel(expr, '?');
  if (question >= 0) {
    const int colon = matchingColon(expr, question);
    if (colon < 0) return false;
    return localByForm(file, expr.mid(question + 1, colon - question - 1)) && localByForm(file, expr.mid(colon + 1));
  }
  const int plus = topLevel(expr, '+');
  const QString first = (plus < 0 ? expr : expr.left(plus)).trimmed();
  if (isStringLiteral(first)) {
    const QString value = first.mid(1, first.size() - 2);
    return plus < 0 ? value.isEmpty() || value.startsWith("qrc:") : value.startsWith("qrc:");
  }
  if (plus >= 0) return false;
  return expr.startsWith("hIconImageCacheHelper.") || expr.startsWith("hGlobal.localPathToUrl(") ||
         listed(file, expr);
}

// The expression bound to name at the top level of the block body (between
// its braces), continued over lines while brackets are open or an operator
// joins them; "" when the block binds none.
QString binding(const QString& body, const QString& name) {
  int depth = 0;
  QChar quote;
  bool lineStart = true;
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (!quote.isNull()) {
      if (c == '\\') ++i;
      else if (c == quote) quote = QChar();
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ')' || c == ']') {
      --depth;
    } else if (c == '\n' || c == ';') {
      lineStart = true;
      continue;
    } else if (depth == 0 && lineStart && !c.isSpace()) {
      const QRegularExpression head("^" + QRegularExpression::escape(name) + "\\s*:");
      const QRegularExpressionMatch match = head.match(body.mid(i, name.size() + 8));
      if (match.hasMatch()) {
        int end = i + match.capturedLength();
        QString expr;
        while (end < body.size()) {
          int lineEnd = body.indexOf('\n', end);
          if (lineEnd < 0) lineEnd = body.size();
          expr += body.mid(end, lineEnd - end) + ' ';
          end = lineEnd + 1;
          const QString t = expr.trimmed();
          int open = 0;
          for (int k = 0; k < t.size(); ++k) open += (t[k] == '(' || t[k] == '[' || t[k] == '{') - (t[k] == ')' || t[k] == ']' || t[k] == '}');
          const QString next = body.mid(end, body.indexOf('\n', end) - end).trimmed();
          const bool joined = open > 0 || t.endsWith('?') || t.endsWith(':') || t.endsWith('+') ||
                              t.endsWith("&&") || t.endsWith("||") || next.startsWith('?') ||
                              next.startsWith(':') || next.startsWith('+') || next.startsWith("&&") ||
                              next.startsWith("||");
          if (!joined) break;
        }
        return expr.simplified();
      }
    }
    if (!c.isSpace()) lineStart = false;
  }
  return QString();
}

struct TBlock {
  QString file;  // relative to the QML folder
  QString type;
  QString body;
};

// Every object block of every QML file.
QList<TBlock> blocksOf(const QMap<QString, QString>& files) {
  QList<TBlock> blocks;
  static const QRegularExpression object("(?<![\\w.])([A-Z]\\w*)\\s*\\{");
  for (auto it = files.begin(); it != files.end(); ++it) {
    const QString& text = it.value();
    QRegularExpressionMatchIterator found = object.globalMatch(text);
    while (found.hasNext()) {
      const QRegularExpressionMatch m = found.next();
      const int open = m.capturedEnd() - 1;
      const int end = closing(text, open);
      blocks.append({it.key(), m.captured(1), text.mid(open + 1, end - open - 2)});
    }
  }
  return blocks;
}

// The image types: Qt's, the shaped image, and each component whose root
// object is an image.
QSet<QString> imageTypes(const QMap<QString, QString>& files) {
  QSet<QString> types{"Image", "AnimatedImage", "BorderImage", "HShapedImage"};
  static const QRegularExpression root("^\\s*(?:(?:import|pragma)[^\\n]*\\n|\\s)*([A-Z]\\w*)\\s*\\{");
  for (auto it = files.begin(); it != files.end(); ++it) {
    const QRegularExpressionMatch m = root.match(it.value());
    if (m.hasMatch() && types.contains(m.captured(1))) types.insert(QFileInfo(it.key()).baseName());
  }
  return types;
}

// What the rule finds in files (relative name -> text without comments):
// "file: expression" for each image source, and each bound forwarded
// property, neither local by form nor listed in kAllowed.
QStringList unlisted(const QMap<QString, QString>& files) {
  QStringList found;
  const QSet<QString> images = imageTypes(files);
  for (const TBlock& block : blocksOf(files)) {
    if (images.contains(block.type)) {
      const QString expr = binding(block.body, "source");
      if (!expr.isEmpty() && !localByForm(block.file, expr)) found << block.file + ": " + expr;
    }
    for (const TAllowed& allowed : kAllowed) {
      if (!allowed.forwarded || QFileInfo(allowed.file).baseName() != block.type) continue;
      if (allowed.onlyWhen && !block.body.contains(allowed.onlyWhen)) continue;
      const QString expr = binding(block.body, allowed.forwarded);
      if (!expr.isEmpty() && !localByForm(block.file, expr))
        found << block.file + ": " + block.type + "." + allowed.forwarded + ": " + expr;
    }
  }
  return found;
}

class QmlPictureSources : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString root = QStringLiteral(VORDA_QML_SOURCE_DIR);
    QDirIterator files(root, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      files_.insert(QDir(root).relativeFilePath(file.fileName()), withoutComments(QString::fromUtf8(file.readAll())));
    }
    ASSERT_FALSE(files_.isEmpty());
  }

  QMap<QString, QString> files_;
};

TEST_F(QmlPictureSources, EveryPictureIsLocalOrComesThroughThePictureCache) {
  const QStringList found = unlisted(files_);
  EXPECT_TRUE(found.isEmpty()) << "pictures loaded by Qt from what may be remote:\n"
                               << found.join("\n").toStdString();
}

// Each entry of the list names a source that is there: a listed source that
// went away would leave room for another of the same text.
TEST_F(QmlPictureSources, EveryListedSourceIsInUse) {
  for (const TAllowed& allowed : kAllowed) {
    ASSERT_TRUE(files_.contains(allowed.file)) << allowed.file;
    EXPECT_TRUE(files_.value(allowed.file).contains(allowed.expression)) << allowed.file << ": " << allowed.expression;
  }
}

// The rule itself on the forms a page may write: each row a QML snippet
// and whether the rule lets it through.
TEST_F(QmlPictureSources, TheRuleTellsLocalAndGatedSourcesFromRemoteOnes) {
  const struct {
    const char* qml;
    bool passes;
  } cases[] = {
      {"Image { source: \"qrc:/images/a.png\" }", true},
      {"Image { source: \"\" }", true},
      {"Image { source: on ? \"qrc:/images/a.png\" : \"\" }", true},
      {"Image { source: \"qrc:/images/\" + name + \".png\" }", true},
      {"Image { source: a ? \"qrc:/a.png\"\n            : b ? \"qrc:/b.png\" : \"qrc:/c.png\" }", true},
      {"Image { source: hIconImageCacheHelper.cachedPicture(address) }", true},
      {"AnimatedImage { source: ready ? hGlobal.localPathToUrl(localPath) : \"\" }", true},
      {"Image { source: modelData && modelData.coinImg ? modelData.coinImg : \"\" }", false},
      {"AnimatedImage { source: modelData.fileurl }", false},
      {"BorderImage { source: card.imageUrl }", false},
      {"Image { source: \"http://\" + host + \"/a.png\" }", false},
      {"Image { source: on ? \"qrc:/a.png\" : model.icon }", false},
      {"Image { source: (model.icon) }", false},
      {"Image { source: \"qrc:/a.png\" || \"\" + model.icon }", false},
      {"Image { source: \"qrc:/a\\\".png\" }", true},
      {"Item { Image { width: 2; source: model.icon } }", false},
      {"Item { HRoundImage { callCacheVisible: false; source: model.icon } }", false},
      {"Item { HRoundImage { source: model.icon } }", true},
      {"Item { HMenuIconItem { iconSource: model.icon } }", false},
  };
  for (const auto& c : cases) {
    QMap<QString, QString> files = files_;
    files.insert("probe/Probe.qml", withoutComments(QString("import QtQuick 2.9\n") + c.qml));
    const QStringList found = unlisted(files).filter(QRegularExpression("^probe/"));
    EXPECT_EQ(found.isEmpty(), c.passes) << c.qml << "\n" << found.join("\n").toStdString();
  }
}

}  // namespace
