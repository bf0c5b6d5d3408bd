#include "conversations/im_session_base.h"

#include "core/stand_in_calls.h"

ImSessionBase::ImSessionBase(QObject* parent, QList<QObject*>* list) : ImBaseListModel(parent, list) {}

ImSessionBase::~ImSessionBase() = default;

QString ImSessionBase::currentSessionId() {
  recordStandInCall("ImSessionBase::currentSessionId");
  return m_currentSessionId;
}

void ImSessionBase::setCurrentSessionId(const QString& id) { m_currentSessionId = id; }

void ImSessionBase::wipeData() { recordStandInCall("ImSessionBase::wipeData"); }
