import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// The menu of a member's avatar in a group chat: mention everyone or the
// member, the member's chat histories, and for a manager ban and remove.
// The removal waits for the confirmation alert; the menu acts on the
// answer only for its own request, and an unanswered one never lingers.
HMenu {
    id: userLogoMenu

    property string account: ""
    property string name: ""
    property bool baning: false
    property bool requestDeleteGroupMembersFlag: false
    // Which entries show; an entry's own visible reads false while the
    // menu is closed.
    property bool atAllVisible: false
    property bool atVisible: false
    property bool banChatVisible: false
    property bool chatHistoriesVisible: false
    property bool removeThisMemberVisible: false

    function reset() {
        atAllVisible = false
        atVisible = false
        banChatVisible = false
        removeThisMemberVisible = false
    }

    // The ban entry follows the member's state; the remove entry follows it.
    function showManagerEntries(userInfo) {
        if (!HSettings.banSingleUserIsAllowed)
            return
        var parsed = null
        try {
            parsed = JSON.parse(userInfo)
        } catch (e) {
            parsed = null
        }
        if (parsed !== null && typeof parsed === "object") {
            baning = parsed.banuser === 1
            banChatVisible = parsed.role === 3
        } else {
            baning = false
            banChatVisible = true
        }
        removeThisMemberVisible = banChatVisible
        updateHeight()
    }

    onClosed: {
        reset()
        requestDeleteGroupMembersFlag = false
    }

    HMenuItem {
        id: atAllItem
        objectName: "atAllItem"
        visible: userLogoMenu.atAllVisible
        text: HTr.atAll
        onTriggered: hGlobal.atSomebody(hGlobal.atAllMembers, "")
    }

    HMenuItem {
        id: atItem
        objectName: "atItem"
        visible: userLogoMenu.atVisible
        text: "@" + userLogoMenu.name
        onTriggered: hGlobal.atSomebody(userLogoMenu.account, userLogoMenu.name)
    }

    HMenuItem {
        id: chatHistoriesItem
        objectName: "chatHistoriesItem"
        visible: userLogoMenu.chatHistoriesVisible
        text: HTr.chatHistories
        onTriggered: hGlobal.showSomeoneHistoriesPopupWindow(userLogoMenu.account)
    }

    HMenuItem {
        id: banItem
        objectName: "banItem"
        visible: userLogoMenu.banChatVisible
        text: userLogoMenu.baning ? HTr.removeBanned : HTr.bannedChat
        onTriggered: {
            if (userLogoMenu.baning)
                groupSingleUserBanManager.setUsersBan(sessionManager.currentSessionId, [userLogoMenu.account], false)
            else
                groupSingleUserBanManager.setUsersBan(sessionManager.currentSessionId, [userLogoMenu.account])
        }
    }

    // The menu closes first (which clears a stale request), then asks.
    HMenuItem {
        id: removeItem
        objectName: "removeItem"
        visible: userLogoMenu.removeThisMemberVisible
        text: HTr.removeThisMember
        onTriggered: {
            userLogoMenu.close()
            userLogoMenu.requestDeleteGroupMembersFlag = true
            hGlobal.requestDeleteGroupMembers()
        }
    }

    Connections {
        target: groupManager
        function onGetUserInfoResult(userInfo) { userLogoMenu.showManagerEntries(userInfo) }
        function onDelGroupMemResult(result) {
            if (!userLogoMenu.requestDeleteGroupMembersFlag)
                return
            userLogoMenu.requestDeleteGroupMembersFlag = false
            if (result === 0) {
                contactsManager.resetAllAddState(true)
                hGlobal.deleteGroupMembersSuccessed()
            } else {
                hGlobal.showMsg(HTr.delGroupMembersFailed)
            }
        }
    }

    Connections {
        target: hGlobal
        function onAgreedToDeleteGroupMembers(noLongerAccept) {
            if (userLogoMenu.requestDeleteGroupMembersFlag)
                groupManager.deleteGroupMember(sessionManager.currentSessionId, [userLogoMenu.account], noLongerAccept)
        }
        function onCanceledToDeleteGroupMembers() { userLogoMenu.requestDeleteGroupMembersFlag = false }
    }
}
