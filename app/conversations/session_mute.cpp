#include "conversations/session_mute.h"

#include <algorithm>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"

void applySessionMute(const QString& account, bool isMute) {
  ImSessionListManager* sessions = ImSessionListManager::instance();
  if (!sessions->containsSession(account)) return;
  ImMsgEntity* row = sessions->getSession(account);
  if (!row || row->isMute() == isMute) return;
  row->setIsMute(isMute);
  const int unread = row->unReadMsgCount();
  ImSessionManager* session = ImSessionManager::instance();
  const int total = session->unReadMsgCount();
  session->setUnReadMsgCount(isMute ? std::max(0, total - unread) : total + unread);
}
