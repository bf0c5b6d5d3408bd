#include "support/im_harness.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"

void TSteppedClock::singleShot(int msec, QObject* context, std::function<void()> action) {
  m_shots.push_back({m_nowMs + msec, m_order++, context, std::move(action)});
}

void TSteppedClock::advance(qint64 ms) {
  const qint64 end = m_nowMs + ms;
  for (;;) {
    auto next = std::min_element(m_shots.begin(), m_shots.end(), [](const Shot& a, const Shot& b) {
      return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    if (next == m_shots.end() || next->dueMs > end) break;
    Shot shot = std::move(*next);
    m_shots.erase(next);
    m_nowMs = shot.dueMs;
    if (shot.context) shot.action();
  }
  m_nowMs = end;
}

TSteppedClock* InstallSteppedClock() {
  auto clock = std::make_unique<TSteppedClock>();
  TSteppedClock* raw = clock.get();
  HGlobal::instance()->setSystemServices(std::move(clock));
  return raw;
}

namespace {

void SeedSavedValues(const std::string& infoPath, const QMap<QString, QString>& saved) {
  sqlite3* db = nullptr;
  if (sqlite3_open(infoPath.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + infoPath);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "insert into vd_saveinfo(type,key,content) values(1,?,?)", -1, &statement, nullptr);
  for (auto it = saved.begin(); it != saved.end(); ++it) {
    const QByteArray key = it.key().toUtf8();
    const QByteArray value = it.value().toUtf8();
    sqlite3_bind_text(statement, 1, key.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, value.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

}  // namespace

TOfflineAccount::TOfflineAccount(const QMap<QString, QString>& saved) : m_database(m_dir.File("account.db")) {
  ImUiInterface* core = ImUiInterface::instance();
  core->Init();
  // The core makes the schema; the saved values go in while another
  // database is open, and load when the account database opens again.
  if (core->SetDatabase(m_database.c_str()) != 2) throw std::runtime_error("cannot open " + m_database);
  if (core->SetDatabase(m_dir.File("other.db").c_str()) != 2) throw std::runtime_error("cannot open other.db");
  SeedSavedValues(m_dir.File("account_info.db"), saved);
  if (core->SetDatabase(m_database.c_str()) != 2) throw std::runtime_error("cannot reopen " + m_database);
}

TOfflineAccount::~TOfflineAccount() {
  HSingletons::DeleteAll();
  ImUiInterface::instance()->Release();
}

void InjectDelivery(int method, int status, int dialogID, const QString& text) {
  ui_CallBack(method, status, dialogID, 0, text.toUtf8().constData());
}
