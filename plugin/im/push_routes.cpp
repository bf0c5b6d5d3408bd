/*
 * Keeps push handlers by content type and msgtype and runs the one that matches an envelope. Both
 * SetRoute forms fill the same entry for a content type, so they can be called in either order,
 * and repeating a call replaces the earlier handler.
 */
#include "im/push_routes.h"

#include <vector>

#include "base/utils.h"
#include "db/write_batch.h"
#include "im/im_packet.h"

bool IsBlackListed(const std::string& blackList, const std::string& account) {
  if (account.empty()) return false;
  std::vector<std::string> entries;
  SplitString(blackList, ',', entries);
  for (const std::string& entry : entries)
    if (TrimString(entry) == account) return true;
  return false;
}

void TPushRoutes::SetRoute(const std::string& contentType, TPushHandler handler, bool batched) {
  TContentRoutes& routes = routes_[contentType];
  routes.any = std::move(handler);
  routes.anyBatched = batched;
}

void TPushRoutes::SetRoute(const std::string& contentType, const std::string& msgtype, TPushHandler handler) {
  routes_[contentType].byMsgtype[msgtype] = std::move(handler);
}

bool TPushRoutes::Dispatch(const TIMPacket& packet, const std::string& text, const TRaise& raise) const {
  auto content = routes_.find(packet.GetContentType());
  if (content == routes_.end()) return false;
  const TContentRoutes& routes = content->second;
  auto byType = routes.byMsgtype.find(packet.GetParam("msgtype"));
  const bool own = byType != routes.byMsgtype.end();
  const TPushHandler& handler = own ? byType->second : routes.any;
  // An empty msgtype route still wins over the general one, which is how its pushes are ignored. A
  // content type with only msgtype routes also ends here for other msgtypes.
  if (!handler) return true;
  if (!own && routes.anyBatched) {
    // The batch holds the raise until its commit; the raise outlives the call.
    handler(packet, text, [raise](int code, int status, int dialogID, const std::string& eventText) {
      TWriteBatch::AfterWrites([raise, code, status, dialogID, eventText] { raise(code, status, dialogID, eventText); });
    });
    return true;
  }
  // Lives until Dispatch returns, so it covers the whole handler call.
  TWriteBatch::Suspend unbatched;
  handler(packet, text, raise);
  return true;
}
