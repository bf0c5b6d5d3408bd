/*
 * Holds no typed copy of any field: the getters convert from the one map on every call, and the
 * setters share one compare, write and signal path.
 */
#include "login/im_currency_entity.h"

ImCurrencyEntity::ImCurrencyEntity(QVariantMap map, QObject* parent) : QObject(parent), m_map(std::move(map)) {}

int ImCurrencyEntity::id() const { return m_map.value("id").toInt(); }
QString ImCurrencyEntity::name() const { return m_map.value("name").toString(); }
QString ImCurrencyEntity::icon() const { return m_map.value("icon").toString(); }
QString ImCurrencyEntity::color() const { return m_map.value("color").toString(); }
QString ImCurrencyEntity::url() const { return m_map.value("url").toString(); }

// The comparison uses the converted value, so setId(0) on a map without "id" neither adds the key
// nor signals.
template <class Value, class Signal>
void ImCurrencyEntity::store(const char* key, const Value& current, const Value& value, Signal changed) {
  if (current == value) return;
  m_map.insert(key, value);
  // Emitted after the insert, so a directly connected handler that calls the getter reads the new
  // value.
  emit(this->*changed)();
}

// The parameter hides the getter of the same name, hence this->id().
void ImCurrencyEntity::setId(int id) { store("id", this->id(), id, &ImCurrencyEntity::idChanged); }
void ImCurrencyEntity::setName(const QString& name) { store("name", this->name(), name, &ImCurrencyEntity::nameChanged); }
void ImCurrencyEntity::setIcon(const QString& icon) { store("icon", this->icon(), icon, &ImCurrencyEntity::iconChanged); }
void ImCurrencyEntity::setColor(const QString& color) {
  store("color", this->color(), color, &ImCurrencyEntity::colorChanged);
}
void ImCurrencyEntity::setUrl(const QString& url) { store("url", this->url(), url, &ImCurrencyEntity::urlChanged); }
