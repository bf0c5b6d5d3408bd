// One currency of the service's quotation list: its map as the service sent
// it, read and written through five properties.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ImCurrencyEntity : public QObject {
  Q_OBJECT
  Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
  Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)

 public:
  explicit ImCurrencyEntity(QVariantMap map, QObject* parent = nullptr);

  // A missing key reads as 0 or "".
  int id() const;
  QString name() const;
  QString icon() const;
  QString color() const;
  QString url() const;
  // Each stores and signals only a changed value.
  void setId(int id);
  void setName(const QString& name);
  void setIcon(const QString& icon);
  void setColor(const QString& color);
  void setUrl(const QString& url);

 signals:
  void idChanged();
  void nameChanged();
  void iconChanged();
  void colorChanged();
  void urlChanged();

 private:
  template <class Value, class Signal>
  void store(const char* key, const Value& current, const Value& value, Signal changed);

  QVariantMap m_map;
};
