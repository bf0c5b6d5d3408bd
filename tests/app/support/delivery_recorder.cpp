/*
 * Records what the hub announces and lets a test wait for it. The recorder appends each message to
 * a list that of and find search, while RunEventsUntil keeps the event loop turning so that queued
 * deliveries can arrive.
 */
#include "support/delivery_recorder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"
#include "support/time_limits.h"

TDeliveryRecorder::TDeliveryRecorder() {
  connect(ImUiInterface::instance()->notifyManager(), &ImNotifyManager::notify, this, &TDeliveryRecorder::onNotify);
}

void TDeliveryRecorder::onNotify(const UIMessage* pMsg) {
  // Copies the fields, so a record does not depend on the message outliving this call.
  deliveries_.push_back(TDelivery{pMsg->m_Method, pMsg->m_nStatus, pMsg->m_nDialogID, pMsg->m_nTimer, pMsg->m_Arg1,
                                  QThread::currentThread() == QCoreApplication::instance()->thread()});
}

std::vector<TDelivery> TDeliveryRecorder::of(int method) const {
  std::vector<TDelivery> found;
  for (const TDelivery& delivery : deliveries_)
    if (delivery.method == method) found.push_back(delivery);
  return found;
}

// The pointer leads into the vector, so a later delivery may invalidate it.
const TDelivery* TDeliveryRecorder::find(int method, int dialogID) const {
  for (const TDelivery& delivery : deliveries_)
    if (delivery.method == method && delivery.dialogID == dialogID) return &delivery;
  return nullptr;
}

bool RunEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  // Lets events already waiting satisfy pred without starting the timers.
  QCoreApplication::processEvents();
  if (pred()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  deadline.start(static_cast<int>(limit.count() * SanitizerSlowdown()));
  loop.exec();
  // Asked once more, so a condition met just as the deadline passes still counts.
  return pred();
}
