import QtQuick 2.9
import "../commons"
import "../translator"

// One group of the contacts page: logo (with the official badge), name and
// member count. While the page edits its groups a check box leads the row
// and a click selects; otherwise a click opens the group's chat.
Rectangle {
    id: groupRow

    readonly property var group: model.modelData
    readonly property bool editing: contactsPage.groupsTabStatusOpen && contactsPage.groupEditing

    objectName: "groupRow_" + (group ? group.groupid : "")
    height: 60
    color: rowArea.containsMouse ? "#F5F6F7" : "#FFFFFF"

    HCheckBox {
        id: checkBox
        objectName: "groupCheckBox"
        visible: groupRow.editing
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        checked: group ? group.selected : false
    }

    HRoundImage {
        id: logo
        anchors.left: parent.left
        anchors.leftMargin: groupRow.editing ? 50 : 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        source: group ? group.grouplogo : ""
    }

    HOfficialIndicatorVorda {
        visible: group ? group.title === 1 : false
        anchors.right: logo.right
        anchors.bottom: logo.bottom
        width: 14
        height: 14
    }

    Column {
        anchors.left: logo.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        HText {
            objectName: "groupName"
            width: parent.width
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: group ? group.groupname : ""
        }
        HText {
            objectName: "groupMemberCount"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#8E8E93"
            text: (group ? group.usercount : 0) + " " + HTr.membersUnit
        }
    }

    MouseArea {
        id: rowArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (!group)
                return
            if (groupRow.editing) {
                group.selected = !group.selected
                contactsPage.groupsSelectedCount += group.selected ? 1 : -1
            } else {
                hGlobal.openChat(group.groupid, true)
            }
        }
    }
}
