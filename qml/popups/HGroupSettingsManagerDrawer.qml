import QtQuick 2.15
import QtQuick.Controls 2.15
import "../commons"
import "../settings"
import "../translator"

// The management of the open group, opened from its settings drawer: group
// code, cross-group duplicates, inactive members, the ban list, the ban
// switches and, for the owner, transfer and disband. The switches follow
// the group's information each time it arrives.
HRightSliderOutDrawer {
    id: managerDrawer
    objectName: "groupSettingsManagerDrawer"

    // The ban list was asked for and is to be shown.
    signal openBanList()

    function whenOnline(action) {
        if (imLoginManager.isRelogin) {
            hGlobal.networkDisconnectWarning()
            return
        }
        action()
    }

    function flag(on) {
        return on ? "1" : "0"
    }

    function bindSwitches(group) {
        banAllSwitch.checked = groupManager.isBanall(group)
        banChatSwitch.checked = groupManager.isBanChat(group)
        banPicsSwitch.checked = groupManager.isBanPics(group)
        banUrlsSwitch.checked = groupManager.isBanUrls(group)
        banJoinSwitch.checked = groupManager.type > 0
        banScreenshotSwitch.checked = groupManager.isBanscreenshot(group)
    }

    width: 363
    height: parent ? parent.height : 0
    closeOnFocusLost: false

    onAboutToOpen: bindSwitches(currentAccount)

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onGetGroupInfoResult(result, groupid) {
            if (result === 0 && groupid === currentAccount)
                managerDrawer.bindSwitches(groupid)
        }
        function onDelGroupAdminsNotify() {
            if (managerDrawer.isShowing)
                managerDrawer.close()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        Item {
            id: titleBar
            width: parent.width
            height: 50
            HText {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 16
                color: "#333333"
                text: HTr.groupManager
            }
            HImageBase {
                objectName: "managerCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: "qrc:/images/close.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: managerDrawer.close()
                }
            }
        }

        Flickable {
            id: rowsFlick
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentWidth: width
            contentHeight: rows.height + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: rows
                width: rowsFlick.width

                ArrowRow {
                    objectName: "groupCodeRow"
                    text: HTr.groupCode
                    onActivated: hGlobal.showCreateGroupCodePopupWindow()
                }
                ArrowRow {
                    objectName: "duplicatesRow"
                    visible: groupManager.title === 1
                    text: HTr.crossGroupRemovalDuplicateMembers
                    onActivated: hGlobal.crossGroupRemovalDuplicateMembers()
                }
                ArrowRow {
                    objectName: "inactiveRow"
                    visible: HSettings.groupRemoveInactiveIsAllowed
                    text: HTr.removeInactiveMembers
                    onActivated: hGlobal.groupRemoveInactive()
                }
                ArrowRow {
                    objectName: "banListRow"
                    visible: HSettings.banSingleUserIsAllowed
                    text: HTr.singleBanList
                    onActivated: {
                        groupManager.getBanUsers(currentAccount)
                        managerDrawer.openBanList()
                    }
                }

                Line {}

                SwitchRow {
                    id: banAllSwitch
                    objectName: "banAllSwitch"
                    text: HTr.bannedAll
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.banuser(currentAccount, managerDrawer.flag(banAllSwitch.checked), "", "")
                    })
                }
                SwitchRow {
                    id: banChatSwitch
                    objectName: "banChatSwitch"
                    text: HTr.bannedSingleChat
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.banChat(currentAccount, managerDrawer.flag(banChatSwitch.checked))
                    })
                }
                SwitchRow {
                    id: banPicsSwitch
                    objectName: "banPicsSwitch"
                    text: HTr.bannedSendPictures
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.banuser(currentAccount, "", "", managerDrawer.flag(banPicsSwitch.checked))
                    })
                }
                SwitchRow {
                    id: banUrlsSwitch
                    objectName: "banUrlsSwitch"
                    text: HTr.bannedSendUrls
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.banuser(currentAccount, "", managerDrawer.flag(banUrlsSwitch.checked), "")
                    })
                }
                SwitchRow {
                    id: banJoinSwitch
                    objectName: "banJoinSwitch"
                    text: HTr.bannedJoin
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.setGroupInfoType(currentAccount, banJoinSwitch.checked ? 1 : 0)
                    })
                }
                SwitchRow {
                    id: banScreenshotSwitch
                    objectName: "banScreenshotSwitch"
                    text: HTr.phoneScreenShotTip
                    onDelayTriggered: managerDrawer.whenOnline(function() {
                        groupManager.banScreenshot(currentAccount, managerDrawer.flag(banScreenshotSwitch.checked))
                    })
                }

                Line {
                    visible: groupManager.isOwner || groupManager.isSuper
                }

                ArrowRow {
                    objectName: "transferRow"
                    visible: groupManager.isOwner || groupManager.isSuper
                    text: HTr.transferGroup
                    onActivated: {
                        if (groupManager.memberCount > 1)
                            hGlobal.transferGroup()
                        else
                            hGlobal.noMemberForTransferGroup()
                    }
                }
                ArrowRow {
                    objectName: "disbandRow"
                    visible: groupManager.isOwner || groupManager.isSuper
                    text: HTr.disbandGroup
                    textColor: "#EB5F48"
                    onActivated: hGlobal.requestDisbandGroup()
                }
            }
        }
    }

    component Line: Rectangle {
        x: 20
        width: (parent ? parent.width : 0) - 40
        height: visible ? 1 : 0
        color: "#F4F4F4"
    }

    // A switch row: it flips at once, the action follows a second later.
    component SwitchRow: Item {
        id: switchRow
        property alias text: label.text
        property alias checked: delaySwitch.checked
        signal delayTriggered()
        width: parent ? parent.width : 0
        height: 46
        HText {
            id: label
            anchors.left: switchRow.left
            anchors.leftMargin: 20
            anchors.right: delaySwitch.left
            anchors.rightMargin: 10
            anchors.verticalCenter: switchRow.verticalCenter
            elide: Text.ElideRight
            font.pixelSize: 14
            color: "#333333"
        }
        HDelayTriggeredSwitch {
            id: delaySwitch
            objectName: "delaySwitch"
            width: 45
            anchors.right: switchRow.right
            anchors.rightMargin: 20
            anchors.verticalCenter: switchRow.verticalCenter
            onDelayTriggered: switchRow.delayTriggered()
        }
    }

    component ArrowRow: Rectangle {
        id: arrowRow
        property string text: ""
        property color textColor: "#333333"
        signal activated()
        width: parent ? parent.width : 0
        height: visible ? 46 : 0
        color: arrowArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HText {
            x: 20
            anchors.verticalCenter: arrowRow.verticalCenter
            font.pixelSize: 14
            color: arrowRow.textColor
            text: arrowRow.text
        }
        MouseArea {
            id: arrowArea
            objectName: "rowArea"
            anchors.fill: arrowRow
            hoverEnabled: true
            onClicked: managerDrawer.whenOnline(function() { arrowRow.activated() })
        }
    }
}
