// The Traditional Chinese catalogue against the Simplified one: every text
// the Simplified catalogue translates has a finished Traditional translation
// that keeps its source's placeholders and markup, in the committed .ts files
// and in the compiled catalogue the program loads.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include "support/qstring_print.h"

// The compiled catalogues live in the program's library; naming their
// resource links it into this binary.
static void InitCatalogues() { Q_INIT_RESOURCE(i18n); }

namespace {

struct Message {
  QString context;
  QString source;
  QString comment;
  QString type;  // the translation's state: "", "unfinished", "obsolete" or "vanished"
  bool numerus = false;
  QStringList forms;  // the translation, or each numerus form
};

// Messages are told apart by context, source and comment, as the catalogue
// the program loads looks them up.
using Catalogue = QMap<QString, Message>;

QString keyOf(const Message& m) { return m.context + QChar(4) + m.source + QChar(4) + m.comment; }

QString describe(const Message& m) { return m.context + " \"" + m.source + "\" (" + m.comment + ")"; }

// Reads the messages of a .ts document; *error gets the reader's complaint.
Catalogue readCatalogue(const QByteArray& xml, QString* error) {
  Catalogue catalogue;
  QXmlStreamReader reader(xml);
  QString context;
  Message message;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = reader.name();
    if (name == QLatin1String("TS")) continue;
    if (name == QLatin1String("context")) {
      context.clear();
    } else if (name == QLatin1String("name")) {
      context = reader.readElementText();
    } else if (name == QLatin1String("message")) {
      message = Message{context, {}, {}, {}, reader.attributes().value("numerus") == QLatin1String("yes"), {}};
    } else if (name == QLatin1String("source")) {
      message.source = reader.readElementText();
    } else if (name == QLatin1String("comment")) {
      message.comment = reader.readElementText();
    } else if (name == QLatin1String("translation")) {
      message.type = reader.attributes().value("type").toString();
      if (message.numerus) {
        while (reader.readNextStartElement()) message.forms << reader.readElementText();
      } else {
        message.forms << reader.readElementText();
      }
      catalogue.insert(keyOf(message), message);
    } else {
      reader.skipCurrentElement();
    }
  }
  *error = reader.hasError() ? reader.errorString() : QString();
  return catalogue;
}

Catalogue readCatalogueFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  QString error;
  auto catalogue = readCatalogue(file.readAll(), &error);
  EXPECT_EQ(error, QString()) << path.toStdString();
  return catalogue;
}

bool isLive(const Message& m) { return m.type != QLatin1String("obsolete") && m.type != QLatin1String("vanished"); }

// What a translation must carry over from its source, in any order: Qt's
// placeholders (%1, %L2, %n, %Ln), tags and entities.
QStringList placeholdersAndMarkup(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("%L?(?:\\d{1,2}|n)|<[^<>]*>|&#?\\w+;"));
  QStringList found;
  for (auto it = pattern.globalMatch(text); it.hasNext();) found << it.next().captured();
  found.sort();
  return found;
}

// Every live text of the reference catalogue must have a finished, non-empty
// translation in the other one that keeps its source's placeholders and
// markup. Returns one line per fault.
QStringList translationFaults(const Catalogue& reference, const Catalogue& translated) {
  QStringList faults;
  for (const auto& wanted : reference) {
    if (!isLive(wanted)) continue;
    const auto found = translated.constFind(keyOf(wanted));
    if (found == translated.constEnd()) {
      faults << describe(wanted) + ": missing";
      continue;
    }
    const Message& m = *found;
    if (!m.type.isEmpty()) faults << describe(m) + ": " + m.type;
    const auto expected = placeholdersAndMarkup(m.source);
    for (const auto& form : m.forms) {
      if (form.isEmpty()) {
        faults << describe(m) + ": empty";
      } else if (placeholdersAndMarkup(form) != expected) {
        faults << describe(m) + ": \"" + form + "\" does not keep " + expected.join(' ');
      }
    }
  }
  return faults;
}

QString i18nFile(const char* name) { return QStringLiteral(VORDA_I18N_DIR "/") + QLatin1String(name); }

TEST(Catalogues, EveryTextOfTheSimplifiedCatalogueHasATraditionalTranslation) {
  const auto simplified = readCatalogueFile(i18nFile("VordaChat_zh_cn.ts"));
  const auto traditional = readCatalogueFile(i18nFile("VordaChat_zh_tw.ts"));
  ASSERT_GT(simplified.size(), 500) << "the Simplified catalogue was read";
  const auto faults = translationFaults(simplified, traditional);
  EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join('\n').toStdString();

  // The catalogue the program loads, compiled from the file, gives each text.
  InitCatalogues();
  QTranslator compiled;
  ASSERT_TRUE(compiled.load(QStringLiteral(":/i18n/VordaChat_zh_tw.qm")));
  int unresolved = 0;
  for (const auto& m : simplified) {
    if (!isLive(m) || !traditional.contains(keyOf(m))) continue;
    // Chinese has one numerus form, the one for every count.
    const auto wanted = traditional.value(keyOf(m)).forms.value(0);
    const auto got = compiled.translate(m.context.toUtf8(), m.source.toUtf8(), m.comment.toUtf8(), m.numerus ? 1 : -1);
    if (got != wanted && ++unresolved <= 10) ADD_FAILURE() << describe(m).toStdString() << " gives " << got.toStdString();
  }
  EXPECT_EQ(unresolved, 0);
}

// A catalogue of one context from the messages given.
QByteArray catalogueOf(const char* language, const QString& messages) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"%1\">\n"
                        "<context>\n    <name>HTr</name>\n%2</context>\n</TS>\n")
      .arg(QLatin1String(language), messages)
      .toUtf8();
}

TEST(Catalogues, TheCheckFindsUntranslatedAndDamagedTexts) {
  const QString reference = QStringLiteral(
      "<message><source>Send %1</source><comment>发送</comment><translation>发送%1</translation></message>\n"
      "<message><source>Add</source><comment>添加</comment><translation>添加</translation></message>\n"
      "<message><source>Add</source><comment>加入</comment><translation>加入</translation></message>\n"
      "<message><source>Old</source><translation type=\"vanished\">旧</translation></message>\n"
      "<message><source>&lt;b&gt;%1&lt;/b&gt; to %2</source><translation>&lt;b&gt;%1&lt;/b&gt; 给 %2</translation></message>\n"
      "<message numerus=\"yes\"><source>%n new messages</source>"
      "<translation><numerusform>%n条新消息</numerusform></translation></message>\n");
  const QString everyText = QStringLiteral(
      "<message><source>Send %1</source><comment>发送</comment><translation>傳送%1</translation></message>\n"
      "<message><source>Add</source><comment>添加</comment><translation>新增</translation></message>\n"
      "<message><source>Add</source><comment>加入</comment><translation>加入</translation></message>\n"
      "<message><source>&lt;b&gt;%1&lt;/b&gt; to %2</source><translation>給 %2 的 &lt;b&gt;%1&lt;/b&gt;</translation></message>\n"
      "<message numerus=\"yes\"><source>%n new messages</source>"
      "<translation><numerusform>%n條新訊息</numerusform></translation></message>\n");
  const struct {
    const char* what;
    QString from;       // a text of everyText
    QString to;         // what it becomes in the translated catalogue
    const char* fault;  // the faults reported, one a line
  } rows[] = {
      {"every text translated, placeholders and tags reordered", {}, {}, ""},
      {"a message left out",
       QStringLiteral("<message><source>Add</source><comment>加入</comment><translation>加入</translation></message>"), {},
       "HTr \"Add\" (加入): missing"},
      {"translated under another comment only", QStringLiteral("<comment>加入</comment>"),
       QStringLiteral("<comment>加 入</comment>"), "HTr \"Add\" (加入): missing"},
      {"unfinished, though it has a text", QStringLiteral("<translation>新增"),
       QStringLiteral("<translation type=\"unfinished\">新增"), "HTr \"Add\" (添加): unfinished"},
      {"unfinished and empty", QStringLiteral("<translation>新增</translation>"),
       QStringLiteral("<translation type=\"unfinished\"></translation>"),
       "HTr \"Add\" (添加): unfinished\nHTr \"Add\" (添加): empty"},
      {"obsolete", QStringLiteral("<translation>新增"), QStringLiteral("<translation type=\"obsolete\">新增"),
       "HTr \"Add\" (添加): obsolete"},
      {"vanished", QStringLiteral("<translation>新增"), QStringLiteral("<translation type=\"vanished\">新增"),
       "HTr \"Add\" (添加): vanished"},
      {"a placeholder dropped", QStringLiteral("傳送%1"), QStringLiteral("傳送"),
       "HTr \"Send %1\" (发送): \"傳送\" does not keep %1"},
      {"a placeholder's number changed", QStringLiteral("傳送%1"), QStringLiteral("傳送%2"),
       "HTr \"Send %1\" (发送): \"傳送%2\" does not keep %1"},
      {"a tag dropped", QStringLiteral("&lt;b&gt;%1&lt;/b&gt;</translation>"), QStringLiteral("%1</translation>"),
       "HTr \"<b>%1</b> to %2\" (): \"給 %2 的 %1\" does not keep %1 %2 </b> <b>"},
      {"the count of a numerus form lost", QStringLiteral("%n條新訊息"), QStringLiteral("新訊息"),
       "HTr \"%n new messages\" (): \"新訊息\" does not keep %n"},
      {"a numerus form empty", QStringLiteral("%n條新訊息"), QString(), "HTr \"%n new messages\" (): empty"},
  };
  QString error;
  const auto simplified = readCatalogue(catalogueOf("zh_CN", reference), &error);
  ASSERT_EQ(error, QString());
  ASSERT_EQ(simplified.size(), 6);
  for (const auto& row : rows) {
    QString messages = everyText;
    if (!row.from.isEmpty()) {
      ASSERT_TRUE(messages.contains(row.from)) << row.what;
      messages.replace(row.from, row.to);
    }
    const auto translated = readCatalogue(catalogueOf("zh_TW", messages), &error);
    ASSERT_EQ(error, QString()) << row.what;
    EXPECT_EQ(translationFaults(simplified, translated).join('\n'), QString::fromUtf8(row.fault)) << row.what;
  }
}

}  // namespace
