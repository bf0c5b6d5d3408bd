#include "im/push_routes.h"

#include <vector>

#include "base/utils.h"
#include "im/im_packet.h"

bool IsBlackListed(const std::string& blackList, const std::string& account) {
  if (account.empty()) return false;
  std::vector<std::string> entries;
  SplitString(blackList, ',', entries);
  for (const std::string& entry : entries)
    if (TrimString(entry) == account) return true;
  return false;
}

void TPushRoutes::SetRoute(const std::string& contentType, TPushHandler handler) {
  routes_[contentType].any = std::move(handler);
}

void TPushRoutes::SetRoute(const std::string& contentType, const std::string& msgtype, TPushHandler handler) {
  routes_[contentType].byMsgtype[msgtype] = std::move(handler);
}

bool TPushRoutes::Dispatch(const TIMPacket& packet, const std::string& text, const TRaise& raise) const {
  auto content = routes_.find(packet.GetContentType());
  if (content == routes_.end()) return false;
  const TContentRoutes& routes = content->second;
  auto byType = routes.byMsgtype.find(packet.GetParam("msgtype"));
  const TPushHandler& handler = byType != routes.byMsgtype.end() ? byType->second : routes.any;
  if (handler) handler(packet, text, raise);
  return true;
}
