import QtQuick 2.15
import "../commons"
import "../translator"

// The groups the user shares with the person of the open chat; a row's
// button or Return opens that group's chat.
HDialog {
    id: commonGroupsWindow
    objectName: "groupsInCommonWindow"

    readonly property var groups: contactsManager.commonGroups || []

    function openGroup(index) {
        if (index < 0 || index >= groups.length)
            return
        hGlobal.openChat(String(groups[index].groupid), true)
        close()
    }

    width: 410
    height: 360
    windowTitle: HTr.groupsInCommon + "(" + groups.length + ")"

    onVisibleChanged: {
        if (visible) {
            groupsView.currentIndex = 0
            groupsView.forceActiveFocus()
        }
    }

    ListView {
        id: groupsView
        objectName: "groupsInCommonList"
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        clip: true
        focus: true
        model: commonGroupsWindow.groups
        Keys.onReturnPressed: commonGroupsWindow.openGroup(currentIndex)
        Keys.onEnterPressed: commonGroupsWindow.openGroup(currentIndex)
        delegate: Rectangle {
            id: groupRow
            readonly property bool lit: rowHover.hovered || ListView.isCurrentItem
            objectName: "commonGroup_" + modelData.groupid
            width: groupsView.width
            height: 50
            color: lit ? "#F5F6F7" : "#FFFFFF"
            HoverHandler {
                id: rowHover
            }
            HRoundImage {
                id: logo
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                source: String(modelData.logo || "")
            }
            HOfficialIndicatorVorda {
                visible: Number(modelData.title) === 1
                anchors.right: logo.right
                anchors.bottom: logo.bottom
                width: 12
                height: 12
            }
            Column {
                anchors.left: logo.right
                anchors.leftMargin: 12
                anchors.right: sendButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                HText {
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: "#333333"
                    text: String(modelData.groupname || "")
                }
                HText {
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#8E8E93"
                    text: String(modelData.membercount || 0) + HTr.membersUnit
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: groupsView.currentIndex = index
                onDoubleClicked: commonGroupsWindow.openGroup(index)
            }
            HButton {
                id: sendButton
                objectName: "commonGroupSendButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                visible: groupRow.lit
                height: 28
                textHorizontalMargins: 16
                text: HTr.sendMessage
                onClicked: {
                    groupsView.currentIndex = index
                    commonGroupsWindow.openGroup(index)
                }
            }
        }
    }
}
