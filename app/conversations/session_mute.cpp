#include "conversations/session_mute.h"

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"

void applySessionMute(const QString& account, bool isMute) {
  ImSessionListManager* sessions = ImSessionListManager::instance();
  if (!sessions->containsSession(account)) return;
  ImMsgEntity* row = sessions->getSession(account);
  if (!row || row->isMute() == isMute) return;
  row->setIsMute(isMute);
  // The total is the sum over the rows that are not muted.
  sessions->doUpdateUnReadMsgCount();
}
