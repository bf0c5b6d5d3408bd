// What the tests of the conversation and group objects share: a stepped
// clock in place of the program's timers, and the real core opened offline
// on an account database seeded with saved values, as after a login.
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/h_system_services.h"
#include "support/temp_dir.h"

// The program's clock, stepped by hand. Single shots run when advance()
// passes their time, in the order of their times (then of scheduling), and
// only while their context object lives.
class TSteppedClock : public HSystemServices {
 public:
  qint64 now() override { return m_nowMs / 1000; }
  int run(const QString&, const QStringList&, int) override { return -1; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return false; }
  bool isOnline() override { return true; }
  void singleShot(int msec, QObject* context, std::function<void()> action) override;

  // Moves the clock on by ms, running each shot that falls due.
  void advance(qint64 ms);
  // Shots not yet run (their context may be gone).
  int pending() const { return static_cast<int>(m_shots.size()); }
  qint64 elapsedMs() const { return m_nowMs; }

 private:
  struct Shot {
    qint64 dueMs;
    quint64 order;
    QPointer<QObject> context;
    std::function<void()> action;
  };
  qint64 m_nowMs = 0;
  quint64 m_order = 0;
  std::vector<Shot> m_shots;
};

// Puts a fresh stepped clock into the program's global helper and returns
// it; the helper owns it until the singletons are torn down.
TSteppedClock* InstallSteppedClock();

// The core started without a network: a temporary account folder whose
// account database and saved values the core made and then loaded again.
class TOfflineAccount {
 public:
  // Saved values by key (for instance "BLACK", "TOP", "NAME").
  explicit TOfflineAccount(const QMap<QString, QString>& saved);
  // Releases the core and deletes the program's singletons.
  ~TOfflineAccount();

  const std::string& databasePath() const { return m_database; }

 private:
  TempDir m_dir;
  std::string m_database;
};

// Hands one delivery to the program as the core's callback would.
void InjectDelivery(int method, int status, int dialogID, const QString& text);
