// The one question every fetch the person did not ask for puts just before
// it starts (a message's picture, voice or video frame shown in a
// conversation, an avatar, a card's picture): may this address be fetched
// now? Only the service's own file storage is fetched unasked, each address
// once while its fetch runs and, for message media, into one file that
// every message naming it shares; an address whose unasked fetch failed is
// not fetched again unasked; and all unasked fetches together take at most a
// daily budget of bytes: what the ended ones read, and the bounds of those
// running. Whatever the answer, a click still fetches: the gate knows
// nothing of asked fetches. GUI thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "api/api_interface.h"

template <class T>
class HSingleton;

class UnaskedFetchGate : public QObject {
  Q_OBJECT

 public:
  // The bytes all unasked fetches of one calendar day (local time) may take
  // together, counted across restarts in the settings; past it, media and
  // pictures wait for a click until the next day.
  static constexpr qint64 kDailyBudgetBytes = qint64(200) << 20;
  // The message media fetches that run at once: as many as the core runs
  // downloads nobody asked for, so none waits in its queue holding a bound.
  static constexpr int kMediaFetchesAtOnce = TAPIInterface::kUnaskedDownloadsAtOnce;

  enum Verdict {
    // Fetch it: the bound was set against today's budget until end().
    Fetch,
    // Not on the service's storage: it waits for a click.
    Elsewhere,
    // An earlier unasked fetch left path, the address's one copy.
    Copied,
    // A fetch of the address runs already, into path ("" for a caller that
    // keeps its own copies).
    InFlight,
    // Its unasked fetch failed with failedState (an HGlobal::HDownloadState).
    Failed,
    // Today's budget cannot take the bound: it waits for a click.
    OverBudget,
    // What today's budget has left takes the bound, but not beside the
    // bounds the fetches running hold, or kMediaFetchesAtOnce message media
    // fetches run already: ask again once one ends (roomMade).
    Later,
  };
  struct TAnswer {
    Verdict verdict;
    QString path;
    int failedState = 0;
  };

  static UnaskedFetchGate* instance();
  ~UnaskedFetchGate() override;

  // May url be fetched unasked now, taking at most bound bytes, into path
  // ("" for a caller that keeps its own copies and takes no other's)? Ask
  // only when the fetch would start at once: a Fetch holds its bound
  // against today's budget until end(). The address counts as the
  // service's only when its text and the form Qt encodes it to both name a
  // host and port of the service's storage.
  TAnswer ask(const QString& url, qint64 bound, const QString& path);
  // The unasked fetch of url that ask allowed ended in state (an
  // HGlobal::HDownloadState) having read bytes of its body. It costs
  // today's budget what it read (at most its bound), fetched or failed,
  // and its whole bound when its body ran past it; a failure is remembered,
  // a fetch into a path is the address's copy. DownloadNone: the fetch did
  // not happen after all. Without a fetch of url running, nothing.
  void end(const QString& url, int state, qint64 bytes);

  // Forgets the copies, failures and fetches under way (whose bounds
  // today's budget no longer holds): another account's folders are in use
  // now.
  void forget();

  // The budget and the day in force, for tests (kDailyBudgetBytes and the
  // local date unless set; an empty function restores the date).
  void setDailyBudget(qint64 bytes);
  void setToday(std::function<QDate()> today);

 signals:
  // The unasked fetch of url into path (not "") ended in state (not
  // DownloadNone).
  void ended(QString url, QString path, int state);
  // A running fetch has ended (whatever its state): what was answered
  // Later may be asked again.
  void roomMade();

 private:
  friend class HSingleton<UnaskedFetchGate>;
  // Makes gates of its own, as a restart of the program would.
  friend class UnaskedFetchGateRestart;
  UnaskedFetchGate();
  // What today's ended fetches cost (read from the settings at first),
  // begun afresh when the day has changed.
  qint64 spentToday();
  // The bounds today's running fetches hold.
  qint64 heldToday() const;
  // The running fetches of message media (into a path).
  int mediaRunning() const;

  struct TFetch {
    QString path;
    qint64 bound;
    QDate day;
  };
  QHash<QString, TFetch> m_running;
  QHash<QString, QString> m_copies;
  QHash<QString, int> m_failures;
  std::function<QDate()> m_today;
  qint64 m_budget = kDailyBudgetBytes;
  QDate m_day;
  qint64 m_spent = 0;
};
