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

    property alias currentTabIndex: picker.currentTabIndex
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
    firstField: picker.searchField

    onVisibleChanged: {
        if (!visible && !hiddenForAlert && !reshowAfterAlert) {
            pickersBound = false
            picker.clear()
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

    HFriendsAndGroupsPicker {
        id: picker
        objectName: "forwardPicker"
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        anchors.bottomMargin: containerMargins + 75
        namePrefix: "forward"
        checkedRole: "selected"
        bannedGroupsRefused: true
        bound: forwardWindow.pickersBound
        onToggled: forwardWindow.toggle(row, isGroup)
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
}
