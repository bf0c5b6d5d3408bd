import QtQuick 2.15
import "../commons"
import "../translator"

// Binds other groups the user owns or manages to the open one, so that a
// member is kept in only one of them. The groups bound already come first
// from the server; emptying them all turns the button into "Unbind".
HDialog {
    id: duplicatesWindow
    objectName: "crossGroupDuplicatesWindow"

    property string currentGroupid: ""
    readonly property int maxBindingGroupsCount: 10
    property int initSelectedCount: 0
    property bool loading: false

    function open(groupid) {
        currentGroupid = groupid
        loading = true
        picker.candidateModel = groupManagerproxy
        groupManager.getDeduplicate(groupid)
        groupManagerproxy.startFilter("", true)
        show()
    }

    function reopen(groupid) {
        clearData()
        open(groupid)
    }

    function clearData() {
        picker.clear()
        picker.candidateModel = null
        initSelectedCount = 0
        loading = false
        groupManager.resetAllGroupsAdded()
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    width: 684
    height: 540
    windowTitle: HTr.crossGroupRemovalDuplicateMembers

    onVisibleChanged: {
        if (!visible && !hiddenForAlert)
            clearData()
    }

    Timer {
        id: filterTimer
        interval: 500
        onTriggered: groupManagerproxy.startFilter(picker.searchText, true)
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onGetDeduplicateResult(result) {
            if (!duplicatesWindow.visible)
                return
            duplicatesWindow.loading = false
            var groups = []
            try {
                groups = JSON.parse(result) || []
            } catch (e) {
                groups = []
            }
            for (var i = 0; i < groups.length; ++i) {
                var id = String(groups[i].id)
                groupManager.setGroupAdded(id, true)
                picker.chosenModel.push_back(id, String(groups[i].name || ""), String(groups[i].logo || ""),
                                             Number(groups[i].title) || 0)
            }
            duplicatesWindow.initSelectedCount = groups.length
        }
        function onDeduplicateResult(result) {
            if (!duplicatesWindow.visible || !picker.finishing)
                return
            duplicatesWindow.reopen(duplicatesWindow.currentGroupid)
            duplicatesWindow.warn(result === 1 ? HTr.successfulOperation
                                               : result === 3 ? HTr.permissionDenied : HTr.operationFailed)
        }
        // The query and the binding share the settings slot: a failure
        // answers with the error only.
        function onSetGroupInfoError(errorMsg, errorCode) {
            if (!duplicatesWindow.visible || (!picker.finishing && !duplicatesWindow.loading))
                return
            picker.finishing = false
            duplicatesWindow.loading = false
            duplicatesWindow.warn(errorMsg !== "" ? errorMsg : HTr.operationFailed)
        }
    }

    Connections {
        target: hGlobal
        function onReshowCrossGroupRemovalDuplicateMembersPopupWindow() {
            if (duplicatesWindow.hiddenForAlert) {
                duplicatesWindow.show()
                duplicatesWindow.hiddenForAlert = false
            }
        }
    }

    HGroupMembersPicker {
        id: picker
        objectName: "duplicatesPicker"
        parent: backgroundObject
        anchors.fill: parent
        anchors.topMargin: windowTitleHeight
        keyRole: "groupid"
        filtersContacts: false
        nameRole: "groupname"
        logoRole: "grouplogo"
        maxChosen: duplicatesWindow.maxBindingGroupsCount
        countText: HTr.selectedGroupsCount(chosenCount)
        chosenEmptyText: HTr.noGroup
        finishText: duplicatesWindow.initSelectedCount > 0 && chosenCount === 0 ? HTr.unbind : HTr.deduplicate
        finishAlwaysEnabled: duplicatesWindow.initSelectedCount > 0
        placeholderShown: duplicatesWindow.loading
        onSearchTextChanged: filterTimer.restart()
        onFinishClicked: groupManager.deduplicate(duplicatesWindow.currentGroupid, accounts())
        onSearchHitToggled: groupManager.updateSelected(account, selected)
        onLimitReached: {
            duplicatesWindow.hiddenForAlert = true
            duplicatesWindow.hide()
            hGlobal.selectUpToMaxBindingGroupsCount(duplicatesWindow.maxBindingGroupsCount)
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
