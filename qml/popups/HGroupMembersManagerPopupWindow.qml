import QtQuick 2.15
import HTranslator 1.0
import "../commons"
import "../translator"

// Picks contacts to make a group with or to add to the open group, or
// members to remove from it. In "add" the contacts already in the group
// come back from the server page by page (100 friends a page): each
// answered page reveals 100 more rows and asks for the next one.
HDialog {
    id: membersWindow
    objectName: "groupMembersManagerWindow"

    readonly property int addPageSize: 100
    property string state: ""
    // The one-to-one partner a group is made from; never listed.
    property string partner: ""

    function createGroup(account) {
        state = "create"
        partner = account || ""
        windowTitle = HTr.addGroupTip
        picker.searchesMembers = false
        picker.pagesMembers = false
        picker.revealedRows = -1
        picker.placeholderShown = false
        picker.candidateModel = contactsManagerproxy
        // Every friend may join a new group: a window closed before left
        // them all marked as members already.
        contactsManager.resetAllAddState(false)
        show()
    }

    function addMembers() {
        state = "add"
        partner = ""
        windowTitle = HTr.addMembers
        picker.searchesMembers = false
        picker.pagesMembers = false
        picker.revealedRows = 1
        picker.placeholderShown = true
        picker.candidateModel = contactsManagerproxy
        show()
        contactsManager.resetAllAddState(true)
        checkTimer.restart()
    }

    function deleteMembers() {
        state = "delete"
        partner = ""
        windowTitle = HTr.delMembers
        picker.searchesMembers = true
        picker.pagesMembers = true
        picker.revealedRows = -1
        picker.placeholderShown = false
        groupMemberManager.wipeData()
        picker.candidateModel = groupMemberManager
        show()
        groupManager.loadMoreMembers(sessionManager.currentSessionId, 0)
    }

    function defaultGroupName() {
        switch (hTranslator.language) {
        case HLanguage.ZH_CN: return "群聊"
        case HLanguage.ZH_TW: return "群組"
        case HLanguage.KO_KR: return "그룹"
        default: return "Group"
        }
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    // The button back, the chosen list emptied.
    function restore() {
        picker.finishing = false
        picker.clearChosen()
    }

    function finish() {
        var accounts = picker.accounts()
        var group = sessionManager.currentSessionId
        if (state === "create") {
            var users = partner !== "" ? [partner].concat(accounts) : accounts
            groupManager.createGroup("", defaultGroupName(), "0", users)
        } else if (state === "add") {
            groupManager.addGroupMembers(group, accounts)
        } else if (state === "delete") {
            hGlobal.requestDeleteGroupMembers()
        }
    }

    width: 684
    height: 540
    firstField: picker.searchField

    // Hidden while the main window's box asks, the window keeps its choice.
    onVisibleChanged: {
        if (visible || hiddenForAlert)
            return
        picker.clear()
        picker.candidateModel = null
        partner = ""
        state = ""
        checkTimer.stop()
        revealTimer.stop()
        contactsManager.resetAllAddState(true)
    }

    Timer {
        id: checkTimer
        interval: 20
        onTriggered: contactsManager.checkMoreMembers(sessionManager.currentSessionId)
    }

    Timer {
        id: revealTimer
        interval: 500
        onTriggered: picker.placeholderShown = false
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onCheckMoreMembersResult(result) {
            if (!membersWindow.visible || membersWindow.state !== "add")
                return
            if (result !== 0) {
                picker.placeholderShown = false
                membersWindow.warn(HTr.operationFailed)
                return
            }
            picker.revealedRows = picker.revealedRows <= 1 ? membersWindow.addPageSize
                                                           : picker.revealedRows + membersWindow.addPageSize
            revealTimer.restart()
            contactsManager.checkMoreMembers(sessionManager.currentSessionId)
        }
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onCreateGroupResult(result, groupid, groupname, parentid, code, errormsg) {
            if (!membersWindow.visible || membersWindow.state !== "create")
                return
            membersWindow.restore()
            if (result === 0) {
                membersWindow.close()
                hGlobal.createGroupChatSuccessed(groupid, groupname, parentid)
            } else {
                membersWindow.warn(code !== 1 && errormsg !== "" ? errormsg : HTr.createGroupFailed)
            }
        }
        function onAddGroupMemResult(result, status, code, resultJson) {
            if (!membersWindow.visible || membersWindow.state !== "add")
                return
            membersWindow.restore()
            contactsManager.resetAllAddState(true)
            // Every contact is marked as a member again, so the window
            // closes either way; a failure is told by the main window.
            membersWindow.close()
            if (result === 0 || result === 9999)
                hGlobal.addGroupMembersResultStatus(code, status, resultJson)
            else
                hGlobal.addGroupMembersFailedMessage(HTr.operationFailed)
        }
        function onAddGroupMemResultError(errorJson) {
            if (membersWindow.visible && membersWindow.state === "add")
                membersWindow.close()
        }
        function onDelGroupMemResult(result) {
            if (!membersWindow.visible || membersWindow.state !== "delete")
                return
            membersWindow.restore()
            if (result === 0) {
                contactsManager.resetAllAddState(true)
                membersWindow.close()
                hGlobal.deleteGroupMembersSuccessed()
            } else {
                membersWindow.warn(HTr.delGroupMembersFailed)
            }
        }
    }

    Connections {
        target: hGlobal
        function onAgreedToDeleteGroupMembers(noLongerAccept) {
            if ((membersWindow.visible || membersWindow.reshowAfterAlert) && membersWindow.state === "delete")
                groupManager.deleteGroupMember(sessionManager.currentSessionId, picker.accounts(), noLongerAccept)
        }
        function onCanceledToDeleteGroupMembers() {
            if (membersWindow.visible || membersWindow.reshowAfterAlert)
                picker.finishing = false
        }
    }

    HGroupMembersPicker {
        id: picker
        objectName: "membersPicker"
        parent: backgroundObject
        anchors.fill: parent
        anchors.topMargin: windowTitleHeight
        countText: HTr.selectedMembersCount(chosenCount)
        hiddenAccounts: [hConfig.currentAccount, membersWindow.partner]
        onFinishClicked: membersWindow.finish()
        onSearchHitToggled: {
            if (membersWindow.state === "delete")
                groupMemberManager.updateSelected([account], selected)
        }
    }

    // Over the picker, which is given the same parent.
    HWarningTip {
        id: toast
        objectName: "toast"
        parent: backgroundObject
        z: 1
    }
}
