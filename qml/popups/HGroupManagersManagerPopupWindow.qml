import QtQuick 2.15
import "../commons"
import "../translator"

// Picks members to make managers of the open group ("add"; owner, managers
// and chosen together at most five) or managers to demote ("delete").
HDialog {
    id: managersWindow
    objectName: "groupManagersManagerWindow"

    readonly property int maxManagersCount: 5
    property string state: ""
    property int managersCount: 0

    function addManagers(count) {
        state = "add"
        managersCount = count
        windowTitle = HTr.addGroupManagers
        picker.searchesMembers = true
        picker.searchVisible = true
        picker.pagesMembers = true
        picker.maxChosen = Math.max(0, maxManagersCount - count)
        picker.hiddenAccounts = [hConfig.currentAccount]
        groupMemberManager.wipeData()
        picker.candidateModel = groupMemberManager
        show()
        groupManager.loadMoreMembers(sessionManager.currentSessionId, 0)
    }

    function deleteManagers() {
        state = "delete"
        windowTitle = HTr.delGroupManagers
        picker.searchesMembers = false
        picker.searchVisible = false
        picker.pagesMembers = false
        picker.maxChosen = -1
        var hidden = []
        for (var i = 0; i < groupAdminManager.itemCount; ++i) {
            var row = groupAdminManager.get(i)
            if (row && groupManager.getIsOwner(String(row.account)))
                hidden.push(String(row.account))
        }
        picker.hiddenAccounts = hidden
        picker.candidateModel = groupAdminManager
        show()
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    // One reply of the request: success closes, anything else gives the
    // button back with the failure text.
    function answered(kind, result) {
        if (!visible || state !== kind)
            return
        picker.finishing = false
        if (result === 0) {
            picker.chosenModel.clearAll()
            close()
            groupManager.getGroupInfo(sessionManager.currentSessionId)
            if (kind === "add")
                hGlobal.addGroupManagersSuccessed()
            else
                hGlobal.deleteGroupManagersSuccessed()
        } else {
            warn(kind === "add" ? HTr.addGroupManagersFailed : HTr.delGroupManagersFailed)
        }
    }

    width: 684
    height: 540

    onVisibleChanged: {
        if (visible || hiddenForAlert)
            return
        picker.clear()
        picker.candidateModel = null
        groupMemberManager.clearAdded()
        state = ""
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onAddGroupAdminsResult(result) { managersWindow.answered("add", result) }
        function onDelGroupAdminsResult(result) { managersWindow.answered("delete", result) }
    }

    Connections {
        target: hGlobal
        function onReshowAddGroupManagerSelectPopupWindow() {
            if (managersWindow.hiddenForAlert) {
                managersWindow.show()
                managersWindow.hiddenForAlert = false
            }
        }
    }

    HGroupMembersPicker {
        id: picker
        objectName: "managersPicker"
        parent: backgroundObject
        anchors.fill: parent
        anchors.topMargin: windowTitleHeight
        countText: HTr.selectedMembersCount(chosenCount)
        onFinishClicked: {
            if (managersWindow.state === "add")
                groupManager.addGroupAdmins(sessionManager.currentSessionId, accounts())
            else
                groupManager.delGroupAdmins(sessionManager.currentSessionId, accounts())
        }
        onLimitReached: {
            managersWindow.hiddenForAlert = true
            managersWindow.hide()
            hGlobal.selectUpToMaxManagersCount(managersWindow.maxManagersCount - managersWindow.managersCount)
        }
        onSearchHitToggled: groupMemberManager.updateSelected([account], selected)
    }

    // Over the picker, which is given the same parent.
    HWarningTip {
        id: toast
        objectName: "toast"
        parent: backgroundObject
        z: 1
    }
}
