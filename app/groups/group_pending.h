// The group requests still waiting for their replies. The per-kind slots
// keep the dialog id of the latest request of each kind (what the pages ask
// about); the table beside them keeps every request sent, by dialog id, so
// that a reply finds its own request even when a later one of the same kind
// has overwritten the slot.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

// What a request on the shared slot changes or asks for.
enum GroupOpKind : int {
  kGroupOpNone = 0,
  kGroupOpName = 1,
  kGroupOpLogo = 2,
  kGroupOpInfo = 3,
  kGroupOpType = 4,
  kGroupOpCoinName = 5,
  kGroupOpBoard = 8,
  kGroupOpApproval = 9,
  kGroupOpJoinCode = 10,
  kGroupOpPinnedMessage = 11,
  kGroupOpTransferOwner = 12,
  kGroupOpAddAdmins = 13,
  kGroupOpRemoveAdmins = 14,
  kGroupOpDeduplicate = 15,
  kGroupOpDeduplicateQuery = 16,
  kGroupOpMemberInfo = 17,
  kGroupOpInactiveMembers = 18,
  kGroupOpGroupByCode = 19
};

// One request sent and not yet answered.
struct ImGroupRequest {
  QString cmd;                        // the command word ("getinfo", "set", ...; "setblack" for muting)
  GroupOpKind opKind = kGroupOpNone;  // set for the shared-slot requests only
  QString groupid;
  int fromid = 0;             // the page asked for ("getuser", "getchild", "getban", ...)
  bool fromInfoPage = false;  // a "getinfo" the group's information page asked for
  QString previousOwner;      // a transfer: the owner before it, to restore when refused
  bool usersBan = false;      // a "banuser" of single members (setUsersBan)
};

class ImGroupPending {
 public:
  // The dedicated slots, one per request kind: the latest dialog id, 0 when
  // none was sent.
  int m_nCreateGroupDid = 0;
  int m_nSetCodeDid = 0;
  int m_nGetByCodeDid = 0;
  int m_nLeaveGroupDid = 0;
  int m_nRemoveMemberDid = 0;
  int m_nAddMemberDid = 0;
  int m_nBanUserDid = 0;
  int m_nGetInfoDid = 0;
  int m_nGetVersionDid = 0;
  int m_nGetUserDid = 0;
  int m_nSearchDid = 0;
  int m_nGrantUserDid = 0;
  int m_nJoinDid = 0;
  int m_nGetChildDid = 0;
  int m_nReleaseDid = 0;
  int m_nDestroyDid = 0;
  int m_nMuteDid = 0;
  int m_nDenyDid = 0;
  int m_nGetBanDid = 0;
  int m_nUsersBanDid = 0;
  // The shared slot: the latest request of the settings kinds and its kind.
  int m_nSharedDid = 0;
  GroupOpKind m_nOpKind = kGroupOpNone;
  // The latest "getinfo"'s origin and the latest group left.
  bool m_bFromInfoPage = true;
  QString m_sLeavingGroupId;

  // Keeps a request under its dialog id; id 0 (the core is not running and
  // no reply will come) is not kept.
  void add(int did, const ImGroupRequest& request) {
    if (did != 0) m_requests.insert(did, request);
  }
  // The request a reply answers, removed from the table; none when the id
  // is 0 or not pending.
  std::optional<ImGroupRequest> take(int did) {
    auto it = m_requests.find(did);
    if (it == m_requests.end()) return std::nullopt;
    ImGroupRequest request = it.value();
    m_requests.erase(it);
    return request;
  }
  // The pending request of a dialog id, or null.
  const ImGroupRequest* find(int did) const {
    auto it = m_requests.constFind(did);
    return it == m_requests.constEnd() ? nullptr : &it.value();
  }
  // Whether a "getinfo" of the group waits for its reply.
  bool infoPending(const QString& groupid) const {
    for (const ImGroupRequest& request : m_requests)
      if (request.cmd == "getinfo" && request.groupid == groupid) return true;
    return false;
  }
  int size() const { return m_requests.size(); }

 private:
  QHash<int, ImGroupRequest> m_requests;
};
