// The message worker of the open conversation: one QThread with one
// MsgWorker moved to it, started at construction and stopped (quit, then an
// unlimited wait) at destruction. It stores and queues many messages through
// the core (one text to several conversations, forwarding) so the GUI thread
// does not wait for the store.
//
// The worker never reads a GUI object: the GUI thread puts everything a job
// needs into the signal (prepared messages; the source message's map and
// each target's keys), and the worker only calls the core. Each stored
// message comes back as its row's map through buildMsgResult, in the order
// the jobs were given, and reaches the views on the GUI thread with the send
// state the store holds when it arrives.
#pragma once

#include <QObject>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class TAPIInterface;

// One outgoing message prepared on the GUI thread, as a map with the keys
// "touser", "msgtype", "content" (the text, or the file's path), "file"
// (true: sent with its file), "extension" (the remark text) and "map" (the
// row's map without its id). Stores it through the core and returns the
// row's map with its id; a message the core did not store gets a fresh
// negative id, never handed to the core, and shows as failed.
QVariantMap submitPreparedMsg(TAPIInterface* core, const QVariantMap& prepared);

// The remark the core stored for message id ("" when there is none); any
// thread.
QString storedMsgRemark(TAPIInterface* core, int id);

// A fresh id for a row the core did not store: negative, never repeated.
int nextUnstoredMsgId();

class MsgWorker : public QObject {
  Q_OBJECT
 public:
  explicit MsgWorker(TAPIInterface* core) : m_pCore(core) {}

 public slots:
  // Stores and queues every prepared text, in list order.
  void doSyncTextMsg(QVariantList messages);
  // Forwards the stored source message to every target in list order. The
  // source is the shown row's map; each target is a map with "touser",
  // "totype", "fromgroup", and the sender's "fromuser" and "fromName".
  void doTransmitMsg(QVariantMap source, QVariantList targets);

 signals:
  void buildMsgResult(QVariantMap map);

 private:
  TAPIInterface* m_pCore;
};

class ImMsgThread : public QObject {
  Q_OBJECT
 public:
  // core: the facade the worker calls. Results go to the handler set by
  // setResultHandler, on the thread that creates this object.
  explicit ImMsgThread(TAPIInterface* core, QObject* parent = nullptr);
  ~ImMsgThread() override;

  bool isRunning() const { return m_thread.isRunning(); }
  MsgWorker* worker() const { return m_pWorker; }
  void setResultHandler(std::function<void(const QVariantMap&)> onResult) { m_onResult = std::move(onResult); }

 signals:
  void syncTextMsg(QVariantList messages);
  void transmitMsg(QVariantMap source, QVariantList targets);

 public slots:
  void onBuildMsgResult(QVariantMap map);

 private:
  TAPIInterface* m_pCore;
  QThread m_thread;
  MsgWorker* m_pWorker;
  std::function<void(const QVariantMap&)> m_onResult;
};
