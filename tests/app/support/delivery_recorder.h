// A receiver of the hub as the program's managers are: lives on the GUI
// thread, connects notify to onNotify in the automatic mode, and keeps a copy
// of every message it hears together with the thread it heard it on.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

struct UIMessage;

struct TDelivery {
  int method = 0;
  int status = 0;
  int dialogID = 0;
  int timer = 0;
  QString text;
  bool onGuiThread = false;
};

class TDeliveryRecorder : public QObject {
  Q_OBJECT

 public:
  // Subscribes to the bridge's hub.
  TDeliveryRecorder();

  const std::vector<TDelivery>& deliveries() const { return deliveries_; }
  // Deliveries of one code.
  std::vector<TDelivery> of(int method) const;
  // The first delivery of code and dialog id, or null.
  const TDelivery* find(int method, int dialogID) const;

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  std::vector<TDelivery> deliveries_;
};

// Runs the GUI thread's event loop until pred holds (checked after events and
// every few milliseconds) or the limit passes; returns pred's last value.
bool RunEventsUntil(const std::function<bool()>& pred,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
