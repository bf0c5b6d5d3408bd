#include "core/im_notify_manager.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/app_log.h"

namespace {

constexpr int kMomentEvent = 100023;

// One queued delivery: owns its message until the hub has broadcast it, or
// until Qt discards the event with the hub.
class TNotifyEvent : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  TNotifyEvent(std::unique_ptr<UIMessage> message, QByteArray utf8)
      : QEvent(Kind()), message_(std::move(message)), utf8_(std::move(utf8)) {}
  // The message with its text decoded, on the hub's thread.
  const UIMessage* message() {
    if (!utf8_.isEmpty()) {
      message_->m_Arg1 = QString::fromUtf8(utf8_);
      utf8_.clear();
    }
    return message_.get();
  }

 private:
  std::unique_ptr<UIMessage> message_;
  QByteArray utf8_;
};

}  // namespace

ImNotifyManager::ImNotifyManager() : QObject(nullptr) {}

ImNotifyManager::~ImNotifyManager() = default;

void ImNotifyManager::post(std::unique_ptr<UIMessage> message, QByteArray utf8) {
  QCoreApplication::postEvent(this, new TNotifyEvent(std::move(message), std::move(utf8)));
}

void ImNotifyManager::doNotify(const UIMessage* pMsg) {
  VLOG << "pMsg->m_Method = " << pMsg->m_Method;
  if (pMsg->m_Method != kMomentEvent) emit notify(pMsg);
}

bool ImNotifyManager::event(QEvent* event) {
  if (event->type() != TNotifyEvent::Kind()) return QObject::event(event);
  doNotify(static_cast<TNotifyEvent*>(event)->message());
  return true;
}
