#include "conversations/im_msg_entity.h"

#include "core/stand_in_calls.h"

ImMsgEntity::ImMsgEntity(const QVariantMap& data, QObject* parent) : QObject(parent), m_data(data) {}

int ImMsgEntity::unReadMsgCount() {
  recordStandInCall("ImMsgEntity::unReadMsgCount");
  return 0;
}

void ImMsgEntity::setIsMute(bool isMute) { recordStandInCall(QString("ImMsgEntity::setIsMute %1").arg(isMute)); }

void ImMsgEntity::setAuthType(int authType) {
  recordStandInCall(QString("ImMsgEntity::setAuthType %1").arg(authType));
}

void ImMsgEntity::setChampflag(int champflag) {
  recordStandInCall(QString("ImMsgEntity::setChampflag %1").arg(champflag));
}

void ImMsgEntity::setCrownType(int crownType) {
  recordStandInCall(QString("ImMsgEntity::setCrownType %1").arg(crownType));
}

void ImMsgEntity::setName(const QString& name) { recordStandInCall("ImMsgEntity::setName " + name); }

void ImMsgEntity::setIcon(const QString& icon) { recordStandInCall("ImMsgEntity::setIcon " + icon); }
