// A small reader of the vCard text format, enough to take the telephone
// numbers out of a contacts file: cards, their content lines and the lines'
// parameters. It only reads; encodings and character sets are recorded,
// never applied, and folded lines are not joined.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class vCardFieldParam {
 public:
  // 0 "TYPE", 1 "ENCODING", 2 "CHARSET", 3 any other parameter text.
  enum Group { Type = 0, Encoding = 1, Charset = 2, Other = 3 };

  vCardFieldParam() = default;
  vCardFieldParam(int group, const QString& value) : m_group(group), m_value(value) {}

  // The parameters of a parameter text such as "TYPE=CELL,VOICE;CHARSET=UTF-8".
  static QList<vCardFieldParam> parseList(const QByteArray& text);

  int group() const { return m_group; }
  QString value() const { return m_value; }
  bool operator==(const vCardFieldParam& other) const { return m_group == other.m_group && m_value == other.m_value; }
  bool operator!=(const vCardFieldParam& other) const { return !(*this == other); }

 private:
  int m_group = Other;
  QString m_value;
};

using vCardFieldParamList = QList<vCardFieldParam>;

class vCardField {
 public:
  vCardField() = default;
  // The values are the value text split at ";", empty parts kept.
  vCardField(const QString& name, const QString& value, const vCardFieldParamList& params);

  // The fields of one content line (none for version and card delimiters).
  static QList<vCardField> parseLine(const QByteArray& line);

  QString name() const { return m_name; }
  QStringList values() const { return m_values; }
  vCardFieldParamList params() const { return m_params; }
  QString joinedValue() const;
  // A name, at least one value and no empty parameter.
  bool isValid() const;

 private:
  friend class vCard;
  QString m_name;
  QStringList m_values;
  vCardFieldParamList m_params;
};

class vCard {
 public:
  vCard() = default;
  vCard(const vCard&) = default;
  vCard& operator=(const vCard&) = default;
  virtual ~vCard() = default;

  // The cards of a file in file order; none when it cannot be opened.
  static QList<vCard> readFile(const QString& path);
  static QList<vCard> parseCards(const QByteArray& data);

  // Replaces the field of the same name and parameters in place, else appends.
  void addField(const vCardField& field);
  // The first field of that name whose parameters equal params (strict) or
  // include each of them; a default field when none does.
  vCardField findField(const QString& name, const vCardFieldParamList& params = {}, bool strict = false) const;
  QList<vCardField> fields() const { return m_fields; }

 private:
  QList<vCardField> m_fields;
};
