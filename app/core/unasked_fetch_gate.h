// The one question every fetch the person did not ask for puts before it
// starts (a message's picture, voice or video frame shown in a
// conversation, an avatar, a card's picture): may this address be fetched
// now? Only the service's own file storage is fetched unasked, each address
// once while its fetch runs and, for message media, into one file that
// every message naming it shares; an address whose unasked fetch failed is
// not fetched again unasked; and all unasked fetches together take at most a
// daily budget of bytes. Whatever the answer, a click still fetches: the
// gate knows nothing of asked fetches. GUI thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

template <class T>
class HSingleton;

class UnaskedFetchGate : public QObject {
  Q_OBJECT

 public:
  // The bytes all unasked fetches of one calendar day (local time) may take
  // together, counted across restarts in the settings; past it, media and
  // pictures wait for a click until the next day.
  static constexpr qint64 kDailyBudgetBytes = qint64(200) << 20;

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
  };
  struct TAnswer {
    Verdict verdict;
    QString path;
    int failedState = 0;
  };

  static UnaskedFetchGate* instance();
  ~UnaskedFetchGate() override;

  // May url be fetched unasked now, taking at most bound bytes, into path
  // ("" for a caller that keeps its own copies and takes no other's)? The
  // address counts as the service's only when its text and the form Qt
  // encodes it to both name a host and port of the service's storage.
  TAnswer ask(const QString& url, qint64 bound, const QString& path);
  // The unasked fetch of url that ask allowed ended in state (an
  // HGlobal::HDownloadState) having kept bytes. It costs today's budget
  // those bytes when it was fetched, its whole bound when its body ran past
  // it, nothing when it failed otherwise; a failure is remembered, a fetch
  // into a path is the address's copy. DownloadNone: the fetch did not
  // happen after all. Without a fetch of url running, nothing.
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

 private:
  friend class HSingleton<UnaskedFetchGate>;
  UnaskedFetchGate();
  // What today's ended fetches cost (read from the settings at first),
  // begun afresh when the day has changed.
  qint64 spentToday();
  // The bounds today's fetches under way hold.
  qint64 heldToday() const;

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
