#include "login/im_currency_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <utility>

#include "core/app_log.h"
#include "core/singletons.h"
#include "login/im_currency_entity.h"

class ImCurrencyManagerPrivate {
 public:
  QMap<int, ImCurrencyEntity*> byId;
};

ImCurrencyManager* ImCurrencyManager::instance() { return HSingleton<ImCurrencyManager>::instance(); }

ImCurrencyManager::ImCurrencyManager(QObject* parent)
    : ImBaseListModel(parent, new QList<QObject*>), d(std::make_unique<ImCurrencyManagerPrivate>()) {
  m_rows.reset(list());
  qRegisterMetaType<ImCurrencyManager*>("ImCurrencyManager*");
  VLOG << "ImCurrencyManager";
}

ImCurrencyManager::~ImCurrencyManager() { wipeData(); }

void ImCurrencyManager::addData(QJsonArray array) {
  VLOG << "size = " << array.size() << " " << QJsonDocument(array).toJson(QJsonDocument::Compact);
  if (array.size() < 1) return;
  QList<ImCurrencyEntity*> batch;
  for (const QJsonValue& value : array) {
    const QVariantMap map = value.toObject().toVariantMap();
    VLOG << map;
    auto* entity = new ImCurrencyEntity(map, nullptr);
    d->byId.insert(entity->id(), entity);
    batch.append(entity);
  }
  VLOG << "count = " << batch.size();
  for (ImCurrencyEntity* entity : batch) append(entity);
  emit itemCountChanged();
}

void ImCurrencyManager::removeData(int id) {
  VLOG << "id = " << id;
  ImCurrencyEntity* entity = d->byId.take(id);
  if (!entity) return;
  remove(entity);
  delete entity;
}

// Deleting a row's object drops its row; rows an id no longer names (an
// older row of a repeated id) go with the model's clearing, also when no id
// is left, so no row outlives the list.
void ImCurrencyManager::wipeData() {
  VLOG << "wipeData";
  if (d->byId.isEmpty() && itemCount() == 0) return;
  const QMap<int, ImCurrencyEntity*> rows = std::exchange(d->byId, {});
  for (ImCurrencyEntity* entity : rows) delete entity;
  clearData();
  VLOG << "wipeData end";
}
