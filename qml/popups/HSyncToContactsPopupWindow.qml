import QtQuick 2.15
import "../commons"
import "../settings"
import "../translator"

// The people and groups the user's messages are synchronised to, at most
// hGlobal.maxLivingMembers of both together. Its searches show every match:
// the rows here are choices, not the preview of the global search.
HDialog {
    id: syncWindow
    objectName: "syncToContactsWindow"

    property alias currentTabIndex: picker.currentTabIndex
    readonly property int selectLivingMembersCount: markedContacts + markedGroups
    property var livingMembersAddabled: selectLivingMembersCount < hGlobal.maxLivingMembers
    property var livingMembersAddedMatchMax: selectLivingMembersCount >= hGlobal.maxLivingMembers
    property int markedContacts: 0
    property int markedGroups: 0

    function checkMatchMax() {
        return selectLivingMembersCount >= hGlobal.maxLivingMembers
    }

    // Marks or unmarks one row; a new mark past the limit is refused with
    // the limit alert.
    function toggle(row, isGroup) {
        if (!row)
            return
        if (!row.isSync && checkMatchMax()) {
            hGlobal.selectUpToMaxContactsAndGroups(hGlobal.maxLivingMembers)
            return
        }
        row.isSync = !row.isSync
        var step = row.isSync ? 1 : -1
        if (isGroup)
            markedGroups += step
        else
            markedContacts += step
    }

    function resetCounts() {
        markedContacts = contactsManager.isSyncAccounts().length
        markedGroups = groupManager.isSyncAccounts().length
    }

    width: 330
    height: 560
    windowTitle: HTr.syncToTitle + "(" + selectLivingMembersCount + "/" + hGlobal.maxLivingMembers + ")"

    onVisibleChanged: {
        if (visible) {
            resetCounts()
            contactsManagerproxy.startFilterAll("")
            groupManagerproxy.startFilterAll("")
        } else if (!hiddenForAlert && !reshowAfterAlert) {
            picker.clear()
            contactsManagerproxy.startFilter("")
            groupManagerproxy.startFilter("")
        }
    }

    HFriendsAndGroupsPicker {
        id: picker
        objectName: "syncPicker"
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        anchors.bottomMargin: containerMargins + 75
        namePrefix: "sync"
        checkedRole: "isSync"
        bound: syncWindow.visible
        onToggled: syncWindow.toggle(row, isGroup)
    }

    HButton {
        objectName: "syncOkButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: containerMargins + 15
        width: 240
        height: 45
        text: HTr.ok
        onClicked: {
            contactsManager.saveIsSyncAccounts()
            groupManager.saveIsSyncAccounts()
            syncWindow.close()
        }
    }
}
