import QtQuick 2.9
import "../translator"

// The sender's name above a received bubble, coloured by the sender's role
// in the group, with a role tag after it.
Text {
    id: userName
    objectName: "HUserName"

    readonly property color normalColor: "#575757"
    readonly property color hoverColor: "#F7334B"
    readonly property color ownerColor: "#FF9800"
    readonly property color adminColor: "#3390FE"
    readonly property bool owner: modelData !== null && modelData.isOwner === true
    readonly property bool admin: modelData !== null && modelData.isAdmin === true
    readonly property bool inGroup: groupChat

    textFormat: Text.PlainText
    font.pixelSize: 12
    text: (modelData ? modelData.name : "") + (hover.containsMouse && inGroup ? "@" : "")
    color: hover.containsMouse ? hoverColor : owner ? ownerColor : admin ? adminColor : normalColor

    Loader {
        active: owner || admin
        anchors.left: parent.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Rectangle {
            radius: 2
            width: tag.implicitWidth + 8
            height: tag.implicitHeight + 4
            color: owner ? ownerColor : adminColor
            Text {
                id: tag
                anchors.centerIn: parent
                font.pixelSize: 10
                color: "#FFFFFF"
                text: owner ? HTr.groupOwner : HTr.managers
            }
        }
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (inGroup && !(typeof isCheckHistories !== "undefined" && isCheckHistories))
                hGlobal.atSomebody(modelData.fromuser, modelData.name)
        }
    }
}
