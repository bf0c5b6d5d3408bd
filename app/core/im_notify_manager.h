// The program's event hub. It lives on the GUI thread; every manager connects
// its slot onNotify to the signal notify. Messages are handed over by post
// (from any thread): each is one queued event that the hub broadcasts on the
// GUI thread and then frees; an event still queued when the hub is deleted
// frees its message unseen. Receivers must live on the GUI thread and may
// use the message only during their call.
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

#include "core/ui_message.h"

class ImNotifyManager : public QObject {
  Q_OBJECT

 public:
  ImNotifyManager();
  ~ImNotifyManager() override;

  // Thread-safe: queues the message to the hub's thread, which takes it over.
  // A non-empty utf8 becomes the message's m_Arg1 there, before the
  // broadcast: decoding a large text (the friend list's is megabytes) would
  // otherwise hold up the core's thread that delivers it.
  void post(std::unique_ptr<UIMessage> message, QByteArray utf8 = QByteArray());
  // On the hub's thread: logs the code and emits notify unless the code is
  // 100023 (the pushed "moment" event nobody handles).
  void doNotify(const UIMessage* pMsg);

 signals:
  void notify(const UIMessage* pMsg);

 protected:
  bool event(QEvent* event) override;
};
