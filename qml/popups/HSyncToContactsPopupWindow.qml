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

    property var currentTabIndex: 0
    readonly property int selectLivingMembersCount: markedContacts + markedGroups
    property var livingMembersAddabled: selectLivingMembersCount < hGlobal.maxLivingMembers
    property var livingMembersAddedMatchMax: selectLivingMembersCount >= hGlobal.maxLivingMembers
    property int markedContacts: 0
    property int markedGroups: 0
    // The pages and the indicator slide only when the user switches tabs,
    // not while the window lays itself out.
    property bool tabSwitched: false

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
            contactsPickerPage.clear()
            groupsPickerPage.clear()
            contactsManagerproxy.startFilter("")
            groupManagerproxy.startFilter("")
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        anchors.bottomMargin: containerMargins + 75

        Row {
            id: tabs
            anchors.horizontalCenter: parent.horizontalCenter
            height: 40
            spacing: 60
            Repeater {
                model: [HTr.contacts, HTr.group]
                delegate: Text {
                    objectName: "syncTab" + index
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: syncWindow.currentTabIndex === index ? "#333333" : "#8E8E93"
                    text: modelData
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            syncWindow.tabSwitched = true
                            syncWindow.currentTabIndex = index
                        }
                    }
                }
            }
        }

        Rectangle {
            id: indicator
            y: tabs.height - 2
            height: 2
            width: 28
            color: HSettings.indicatorColor
            x: tabs.x + (syncWindow.currentTabIndex === 0 ? 0 : tabs.width - width)
            Behavior on x {
                enabled: syncWindow.tabSwitched
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }
        }

        Item {
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true

            PickerPage {
                id: contactsPickerPage
                objectName: "syncContactsPage"
                x: syncWindow.currentTabIndex === 0 ? 0 : -width
                proxy: contactsManagerproxy
                isGroup: false
            }

            PickerPage {
                id: groupsPickerPage
                objectName: "syncGroupsPage"
                x: syncWindow.currentTabIndex === 1 ? 0 : width
                proxy: groupManagerproxy
                isGroup: true
            }
        }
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

    // One page of the picker: its search bar above its list, the
    // no-result view when a search finds nothing.
    component PickerPage: Item {
        id: pickerPage
        property var proxy: null
        property bool isGroup: false
        function clear() { searchBar.clear() }
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        Behavior on x {
            enabled: syncWindow.tabSwitched
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }
        HSearchBar {
            id: searchBar
            objectName: "syncSearchBar"
            functionIsDeveloping: false
            x: 15
            y: 10
            width: pickerPage.width - 30
            height: 33
            onTextChanged: {
                if (pickerPage.proxy)
                    pickerPage.proxy.startFilterAll(text === null || text === undefined ? "" : String(text))
            }
        }
        ListView {
            id: pickerList
            objectName: "syncList"
            y: 53
            width: pickerPage.width
            height: pickerPage.height - 53
            clip: true
            model: syncWindow.visible ? pickerPage.proxy : null
            delegate: PickerRow {
                width: pickerList.width
                row: model.modelData
                name: row ? (pickerPage.isGroup ? row.groupname : row.name) : ""
                logo: row ? (pickerPage.isGroup ? row.grouplogo : row.logo) : ""
                onToggled: syncWindow.toggle(row, pickerPage.isGroup)
            }
        }
        HNoSearchResultComponent {
            anchors.centerIn: parent
            active: pickerList.count === 0 && String(searchBar.text || "") !== ""
            tips: HTr.noSearchResult
        }
    }

    // A row of the picker: 55 high, avatar, name and the check box.
    component PickerRow: Rectangle {
        id: pickerRow
        property var row: null
        property string name: ""
        property string logo: ""
        signal toggled()
        objectName: "syncRow_" + name
        height: 55
        color: rowArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HRoundImage {
            id: avatar
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            height: 45
            source: pickerRow.logo
        }
        HText {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: checkBox.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: pickerRow.name
        }
        HCheckBox {
            id: checkBox
            objectName: "syncCheckBox"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            checked: pickerRow.row ? pickerRow.row.isSync : false
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: pickerRow.toggled()
        }
    }
}
