// The record of calls made to the stand-ins of the managers that later
// subsystems build (login, contacts, conversations, groups). A stand-in does
// nothing but subscribe to the hub as the real manager will and note each
// call, its construction and its destruction here, so the code that calls
// it can be checked. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"

// Appends one call ("ImLoginManager::logout", "~ImGroupManager", ...).
void recordStandInCall(const QString& call);
// Every call since the start or the last clear, oldest first.
QStringList standInCalls();
void clearStandInCalls();

// Connects the hub's notify to the manager's onNotify (automatic mode), as
// every manager does in its constructor; nothing once the hub is gone.
template <class T>
void subscribeToNotify(T* manager) {
  if (ImNotifyManager* hub = ImUiInterface::instance()->notifyManager())
    QObject::connect(hub, &ImNotifyManager::notify, manager, &T::onNotify);
}
