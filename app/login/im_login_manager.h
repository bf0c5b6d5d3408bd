// Stand-in for the login manager: login flow, logout and the connection state: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QObject>

template <class T>
class HSingleton;
struct UIMessage;

class ImLoginManager : public QObject {
  Q_OBJECT
 public:
  static ImLoginManager* instance();
  ~ImLoginManager() override;

  // Logs out of the IM core.
  Q_INVOKABLE void logout();
  // Forgets the account's rows in every model.
  Q_INVOKABLE void wipeData();
  void setNetworkState(bool state);
  void setSocketStatus(bool status);
  // Whether a re-login is under way (never, here).
  bool isRelogin();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImLoginManager>;
  ImLoginManager();
};
