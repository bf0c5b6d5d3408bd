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
  explicit TNotifyEvent(std::unique_ptr<UIMessage> message) : QEvent(Kind()), message_(std::move(message)) {}
  const UIMessage* message() const { return message_.get(); }

 private:
  std::unique_ptr<UIMessage> message_;
};

}  // namespace

ImNotifyManager::ImNotifyManager() : QObject(nullptr) {}

ImNotifyManager::~ImNotifyManager() = default;

void ImNotifyManager::post(std::unique_ptr<UIMessage> message) {
  QCoreApplication::postEvent(this, new TNotifyEvent(std::move(message)));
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
