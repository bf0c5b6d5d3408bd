/*
 * Builds cards from vCard text in stages: readFile passes the bytes to parseCards, which finds the
 * cards and their lines, parseLine splits a line into name, value and parameter text, and
 * parseList splits that text. Fields enter a card through addField, whose merging rule decides
 * what findField can return. Lines without a colon are dropped silently.
 */
#include "contacts/vcard.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const char kBegin[] = "BEGIN:VCARD";
const char kEnd[] = "END:VCARD";

}  // namespace

vCardFieldParamList vCardFieldParam::parseList(const QByteArray& text) {
  vCardFieldParamList params;
  const QStringList pieces = QString::fromUtf8(text).simplified().split(';');
  for (const QString& piece : pieces) {
    // The prefix test is case-sensitive, and mid(5) skips "TYPE=". "TYPE=CELL,VOICE" becomes two
    // Type parameters, CELL and VOICE, while a bare "CELL" is kept as Other.
    if (piece.startsWith("TYPE")) {
      for (const QString& type : piece.mid(5).split(',')) params << vCardFieldParam(Type, type);
    } else if (piece.startsWith("ENCODING")) {
      params << vCardFieldParam(Encoding, piece.mid(9));
    } else if (piece.startsWith("CHARSET")) {
      params << vCardFieldParam(Charset, piece.mid(8));
    } else {
      params << vCardFieldParam(Other, piece);
    }
  }
  return params;
}

vCardField::vCardField(const QString& name, const QString& value, const vCardFieldParamList& params)
    : m_name(name), m_values(value.split(';')), m_params(params) {}

QList<vCardField> vCardField::parseLine(const QByteArray& line) {
  QList<vCardField> fields;
  static const QRegularExpression kScheme("ftp|http|https|data");
  for (const QString& text : QString::fromUtf8(line).split('\n')) {
    if (text == kBegin || text == kEnd) continue;
    QStringList parts = text.split(':');
    if (parts.size() < 2) continue;
    QStringList head = parts.first().split(';');
    const QString name = head.takeFirst();
    // Splitting at every colon also cuts a web address. The pieces "URL", "http" and "//host" have
    // the last two joined again, so that parts.at(1) holds the whole address.
    if (parts.size() > 2 && name == "URL" && parts.at(parts.size() - 2).contains(kScheme)) {
      const QString last = parts.takeLast();
      parts.last() += ":" + last;
    }
    if (name == "VERSION") continue;
    fields << vCardField(name, parts.at(1), vCardFieldParam::parseList(head.join(';').toUtf8()));
  }
  return fields;
}

QString vCardField::joinedValue() const { return m_values.join(';'); }

bool vCardField::isValid() const {
  if (m_name.isEmpty() || m_values.isEmpty()) return false;
  for (const vCardFieldParam& param : m_params)
    if (param.value().isEmpty()) return false;
  return true;
}

QList<vCard> vCard::readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QList<vCard> cards = parseCards(file.readAll());
  file.close();
  return cards;
}

QList<vCard> vCard::parseCards(const QByteArray& data) {
  QList<vCard> cards;
  vCard card;
  bool open = false;
  for (const QByteArray& raw : data.split('\n')) {
    const QByteArray piece = raw.simplified();
    // A second BEGIN inside an open card goes to parseLine, which drops it, so the card goes on
    // collecting. A card without its END is never added.
    if (!open && piece == kBegin) {
      card = vCard();
      open = true;
    } else if (piece == kEnd) {
      if (open) cards << card;
      open = false;
    } else if (open) {
      for (const vCardField& field : vCardField::parseLine(piece)) card.addField(field);
    }
  }
  return cards;
}

void vCard::addField(const vCardField& field) {
  for (vCardField& present : m_fields) {
    // Parameter lists compare in order, so CELL,VOICE and VOICE,CELL stay separate fields. Two TEL
    // lines with TYPE=CELL leave one field with the later value.
    if (present.m_name == field.m_name && present.m_params == field.m_params) {
      present = field;
      return;
    }
  }
  m_fields << field;
}

vCardField vCard::findField(const QString& name, const vCardFieldParamList& params, bool strict) const {
  for (const vCardField& field : m_fields) {
    if (field.m_name != name) continue;
    if (strict ? field.m_params == params
               : std::all_of(params.cbegin(), params.cend(), [&](const vCardFieldParam& p) { return field.m_params.contains(p); }))
      return field;
  }
  // The default field has an empty name, so isValid() is false for a miss.
  return vCardField();
}
