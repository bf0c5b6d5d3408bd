// The routing table of the push dispatcher: the handlers the layers above the
// IM connection install (the engine does, when it wires the managers), keyed
// by the envelope's content type and, where a content type splits further,
// by its "msgtype" parameter. The connection parses each pushed envelope and
// runs the route without naming any handler. Install everything before the
// connection starts; the processing thread only reads.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

class TIMPacket;

// Whether the account is one of the entries of a black list text (accounts
// separated by ","; blanks around an entry are ignored). Entries are compared
// whole, so "15@d" does not list "5@d". An empty account is never listed.
bool IsBlackListed(const std::string& blackList, const std::string& account);

class TPushRoutes {
 public:
  // Raises an event to the host: code, status, dialog id, text.
  using TRaise = std::function<void(int code, int status, int dialogID, const std::string& text)>;
  // Handles one parsed envelope; `text` is the envelope as received.
  using TPushHandler = std::function<void(const TIMPacket& packet, const std::string& text, const TRaise& raise)>;

  // The handler of a content type: it runs for every msgtype that has no
  // route of its own. A batched handler runs inside the receive batch
  // (TWriteBatch): its writes join the batch's transaction and its events
  // wait for the batch's commit; it announces only what the commit stores
  // (TWriteBatch::AfterCommit). Every other handler runs with the batch
  // flushed before it and standing aside, so its writes and events happen
  // as it makes them, after everything before it.
  void SetRoute(const std::string& contentType, TPushHandler handler, bool batched = false);
  // The handler of one msgtype of a content type. An empty handler makes
  // that msgtype known and its pushes ignored.
  void SetRoute(const std::string& contentType, const std::string& msgtype, TPushHandler handler);

  // Runs the route of the envelope: the one of its content type and msgtype,
  // else the one of its content type. Returns false when the content type
  // has no route at all (a msgtype without a route is ignored, and true).
  // A batched route's raise is held by the batch, in order with the rest.
  bool Dispatch(const TIMPacket& packet, const std::string& text, const TRaise& raise) const;

 private:
  struct TContentRoutes {
    TPushHandler any;
    bool anyBatched = false;
    std::map<std::string, TPushHandler> byMsgtype;
  };
  std::map<std::string, TContentRoutes> routes_;
};
