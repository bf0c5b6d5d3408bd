import QtQuick 2.15
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// Where a message (or the selected messages, one by one) is forwarded: up
// to hGlobal.maxForwardContacts friends and groups together, a group that
// bans the user not among them. Its searches show every match, with a
// filter state of their own.
HDialog {
    id: forwardWindow
    objectName: "forwardPopupWindow"

    property var currentTabIndex: 0
    property var msgid: 0
    property var isMultiSelect: false
    property int selectedCount: 0
    property bool pickersBound: false
    property bool hiddenForLimit: false

    function open(id, isMulti) {
        msgid = id
        reset()
        isMultiSelect = isMulti
        contactsManagerproxy.startFilterAll("")
        groupManagerproxy.startFilterAll("")
        pickersBound = true
        show()
    }

    function reset() {
        contactsManager.setAllSelected(false)
        groupManager.setAllSelected(false)
        currentTabIndex = 0
        selectedCount = 0
        isMultiSelect = false
    }

    // Chooses or drops one row; a new choice past the limit raises the
    // limit alert instead, and a group that bans the user is no choice.
    function toggle(row, isGroup) {
        if (!row || (isGroup && row.banuser !== 0))
            return
        if (!row.selected && selectedCount >= hGlobal.maxForwardContacts) {
            hGlobal.selectUpToMaxContactsAndGroups(hGlobal.maxForwardContacts)
            return
        }
        row.selected = !row.selected
        selectedCount += row.selected ? 1 : -1
    }

    function forward() {
        var accounts = contactsManager.selectedAccounts()
        if (accounts.length > 0) {
            if (isMultiSelect)
                sessionManager.forwardOneByOne(accounts, HToType.SingleChat)
            else
                sessionManager.transmitMsg(accounts, msgid, HToType.SingleChat)
        }
        var groups = groupManager.selectedAccounts()
        if (groups.length > 0) {
            if (isMultiSelect)
                sessionManager.forwardOneByOne(groups, HToType.GroupChat, true)
            else
                sessionManager.transmitMsg(groups, msgid, HToType.GroupChat)
        }
        reset()
        okButton.state = "normal"
        okButton.enabled = true
        hGlobal.forwardFinished()
        close()
    }

    width: 330
    height: 560
    windowTitle: HTr.forwardTo + "(" + selectedCount + ")"

    onVisibleChanged: {
        if (!visible && !hiddenForAlert && !reshowAfterAlert) {
            pickersBound = false
            contactsPage.clear()
            groupsPage.clear()
            contactsManagerproxy.startFilter("")
            groupManagerproxy.startFilter("")
        }
    }

    Connections {
        target: hGlobal
        // Steps aside for the limit alert without closing, and comes back
        // when the alert asks.
        function onSelectUpToMaxContactsAndGroups(maxValue) {
            if (!forwardWindow.visible)
                return
            forwardWindow.hiddenForLimit = true
            forwardWindow.hiddenForAlert = true
            forwardWindow.hide()
            forwardWindow.hiddenForAlert = false
        }
        function onReshowForwardSelectPopupWindow() {
            if (!forwardWindow.hiddenForLimit)
                return
            forwardWindow.hiddenForLimit = false
            forwardWindow.hiddenForAlert = true
            forwardWindow.show()
            forwardWindow.hiddenForAlert = false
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
                id: tabTexts
                model: [HTr.contacts, HTr.group]
                delegate: HText {
                    objectName: "forwardTab" + index
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    color: forwardWindow.currentTabIndex === index ? "#333333" : "#8E8E93"
                    text: modelData
                    MouseArea {
                        anchors.fill: parent
                        onClicked: forwardWindow.currentTabIndex = index
                    }
                }
            }
        }

        Rectangle {
            y: tabs.height - 2
            height: 2
            width: 28
            color: HSettings.indicatorColor
            x: tabs.x + (forwardWindow.currentTabIndex === 0 ? 0 : tabs.width - width)
            Behavior on x {
                NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
            }
        }

        Item {
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true

            PickerPage {
                id: contactsPage
                objectName: "forwardContactsPage"
                x: forwardWindow.currentTabIndex === 0 ? 0 : -width
                // Only the shown page takes clicks: the other one may still
                // be sliding over it.
                enabled: forwardWindow.currentTabIndex === 0
                proxy: contactsManagerproxy
                isGroup: false
            }

            PickerPage {
                id: groupsPage
                objectName: "forwardGroupsPage"
                x: forwardWindow.currentTabIndex === 1 ? 0 : width
                enabled: forwardWindow.currentTabIndex === 1
                proxy: groupManagerproxy
                isGroup: true
            }
        }
    }

    Rectangle {
        id: okButton
        objectName: "forwardOkButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: containerMargins + 15
        width: 240
        height: 45
        radius: 3
        state: "normal"
        color: okArea.containsMouse ? "#F1DA08" : "#FAE100"
        opacity: okArea.pressed || !enabled ? 0.5 : 1
        clip: true

        states: [
            State { name: "normal" },
            State {
                name: "finishing"
                PropertyChanges { target: okButton; width: 45; radius: 22.5 }
                PropertyChanges { target: okLabel; opacity: 0; scale: 0.5 }
                PropertyChanges { target: spinner; opacity: 1 }
            }
        ]
        transitions: [
            Transition {
                to: "finishing"
                NumberAnimation { properties: "width,radius,opacity,scale"; duration: 1000 }
            },
            Transition {
                to: "normal"
                NumberAnimation { properties: "width,radius,opacity,scale"; duration: 500 }
            }
        ]

        HText {
            id: okLabel
            anchors.centerIn: parent
            font.pixelSize: 16
            color: "#333333"
            text: HTr.ok
        }

        HImageBase {
            id: spinner
            anchors.centerIn: parent
            width: 20
            height: 20
            opacity: 0
            sourceSize: Qt.size(36, 36)
            source: "qrc:/images/loading.png"
            RotationAnimation on rotation {
                running: okButton.state === "finishing"
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 3200
            }
        }

        MouseArea {
            id: okArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                if (okButton.state === "finishing") {
                    okButton.state = "normal"
                    return
                }
                okButton.enabled = false
                okButton.state = "finishing"
                forwardWindow.forward()
            }
        }
    }

    // One page of the picker: its search bar above its list, the no-result
    // view when a search finds nothing.
    component PickerPage: Item {
        id: pickerPage
        property var proxy: null
        property bool isGroup: false
        function clear() { searchBar.clear() }
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        Behavior on x {
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }
        HSearchBar {
            id: searchBar
            objectName: "forwardSearchBar"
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
            objectName: "forwardList"
            y: 53
            width: pickerPage.width
            height: pickerPage.height - 53
            clip: true
            model: forwardWindow.pickersBound ? pickerPage.proxy : null
            delegate: PickerRow {
                width: pickerList.width
                row: model.modelData
                isGroup: pickerPage.isGroup
            }
        }
        HNoSearchResultComponent {
            anchors.centerIn: parent
            active: pickerList.count === 0 && String(searchBar.text || "") !== ""
            tips: HTr.noSearchResult
        }
    }

    // A row: avatar, name and the check box; a group that bans the user
    // shows the ban mark instead and takes no clicks.
    component PickerRow: Rectangle {
        id: pickerRow
        property var row: null
        property bool isGroup: false
        readonly property bool banned: isGroup && row !== null && row.banuser !== 0
        readonly property string name: row ? (isGroup ? row.groupname : row.name) : ""
        objectName: "forwardRow_" + (row ? (isGroup ? row.groupid : row.account) : "")
        height: 55
        color: rowArea.containsMouse && !banned ? "#F5F6F7" : "#FFFFFF"
        HRoundImage {
            id: avatar
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            height: 45
            source: pickerRow.row ? (pickerRow.isGroup ? pickerRow.row.grouplogo : pickerRow.row.logo) : ""
            HOfficialIndicatorVorda {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: pickerRow.isGroup && pickerRow.row !== null && pickerRow.row.title === 1
            }
        }
        HText {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 52
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: pickerRow.name
        }
        HCheckBox {
            objectName: "forwardCheckBox"
            visible: !pickerRow.banned
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            checked: pickerRow.row ? pickerRow.row.selected : false
        }
        HImageBase {
            objectName: "forwardBanMark"
            visible: pickerRow.banned
            anchors.right: parent.right
            anchors.rightMargin: 17
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/session_page/had_ban.png"
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: forwardWindow.toggle(pickerRow.row, pickerRow.isGroup)
        }
    }
}
