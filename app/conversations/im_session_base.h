// Stand-in for the base of the open-conversation, history and search
// models: a list model with the open conversation's id (set by tests),
// noting each call (core/stand_in_calls.h).
#pragma once

#include <QString>

#include "core/im_base_list_model.h"

class ImSessionBase : public ImBaseListModel {
  Q_OBJECT

 public:
  ImSessionBase(QObject* parent, QList<QObject*>* list);
  ~ImSessionBase() override;

  // The id (the peer's account) of the open conversation.
  Q_INVOKABLE QString currentSessionId();
  // Drops the open conversation's rows.
  Q_INVOKABLE void wipeData();

  // ---- Stand-in state ----
  // Tests open a conversation by setting its id.
  void setCurrentSessionId(const QString& id);

 private:
  QString m_currentSessionId;
};
