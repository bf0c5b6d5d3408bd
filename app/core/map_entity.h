// Pieces shared by the QObjects whose property values live in one
// QVariantMap. A class lists its properties once as a table of rows
// X(type, name, Setter, key, extra) and expands the table with these macros
// into property declarations, getters, setters and change signals.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#define MAP_ENTITY_PROPERTY(type, name, Setter, key, extra) \
  Q_PROPERTY(type name READ name WRITE set##Setter NOTIFY name##Changed)
#define MAP_ENTITY_ACCESSORS(type, name, Setter, key, extra) \
  type name() const;                                          \
  type set##Setter(const type& value);
#define MAP_ENTITY_SIGNAL(type, name, Setter, key, extra) void name##Changed();

// The getter and setter of one map-backed row of class Class. The key is a
// literal made a QString at compile time: a read allocates nothing.
#define MAP_ENTITY_DEFINE(Class, type, name, Setter, key, extra)                              \
  type Class::name() const { return mapEntityRead<type>(m_data, QStringLiteral(key)); }         \
  type Class::set##Setter(const type& value) {                                                   \
    return mapEntityStore(this, m_data, QStringLiteral(key), name(), value, &Class::name##Changed); \
  }

// The value under key converted to T; a missing key reads T's empty value.
template <class T>
T mapEntityRead(const QVariantMap& map, const QString& key) {
  return map.value(key).value<T>();
}

// Stores value under key and emits changed, unless it equals the current
// value (read as the getter does). Floats compare as 32-bit values.
template <class Owner, class T, class Signal>
T mapEntityStore(Owner* owner, QVariantMap& map, const QString& key, const T& current, const T& value,
                 Signal changed) {
  if (current == value) return value;
  map.insert(key, QVariant::fromValue(value));
  emit(owner->*changed)();
  return value;
}
