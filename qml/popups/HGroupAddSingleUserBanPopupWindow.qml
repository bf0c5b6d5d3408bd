import QtQuick 2.15
import "../commons"
import "../translator"

// Picks plain members of the open group to silence one by one; those
// silenced already are shown checked and cannot be chosen.
HDialog {
    id: banWindow
    objectName: "addSingleUserBanWindow"

    function markBanned() {
        groupMemberManager.updateAdded(groupSingleUserBanManager.banUsers(), true)
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    width: 684
    height: 540
    windowTitle: HTr.addBanUsers
    firstField: picker.searchField

    onVisibleChanged: {
        if (visible) {
            groupMemberManager.wipeData()
            picker.candidateModel = groupMemberManager
            groupManager.loadMoreMembers(sessionManager.currentSessionId, 0)
            return
        }
        var chosen = picker.accounts()
        groupMemberManager.updateSelected(chosen, false)
        for (var i = 0; i < chosen.length; ++i)
            atSearchUserManager.updateSelected(chosen[i], false)
        picker.clear()
        picker.candidateModel = null
        groupMemberManager.clearAdded()
        groupMemberManager.clearSelected()
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onLoadMoreMembersResult(result, fromid) {
            if (banWindow.visible && result === 0)
                banWindow.markBanned()
        }
        function onSetUsersBanResult(result) {
            if (banWindow.visible && picker.finishing && result !== 0) {
                picker.finishing = false
                banWindow.warn(HTr.operationFailed)
            }
        }
    }

    Connections {
        target: groupSingleUserBanManager
        ignoreUnknownSignals: true
        function onSetUsersBanIsOk(isAdd) {
            if (banWindow.visible)
                banWindow.close()
        }
    }

    HGroupMembersPicker {
        id: picker
        objectName: "banPicker"
        parent: backgroundObject
        anchors.fill: parent
        anchors.topMargin: windowTitleHeight
        searchesMembers: true
        pagesMembers: true
        // The mute holds plain members only: the user, the owner and the
        // managers are never offered.
        hiddenAccounts: [hConfig.currentAccount, groupManager.owner].concat(groupManager.admins.split(","))
        countText: HTr.selectedUsersCount(chosenCount)
        onAboutToSearchMembers: atSearchUserManager.needAddedInfo = true
        onSearchHitToggled: groupMemberManager.updateSelected([account], selected)
        onFinishClicked: groupSingleUserBanManager.setUsersBan(sessionManager.currentSessionId, accounts())
    }

    // Over the picker, which is given the same parent.
    HWarningTip {
        id: toast
        objectName: "toast"
        parent: backgroundObject
        z: 1
    }
}
