import QtQuick 2.9
import "../commons"

// The sender's avatar beside a received message.
HRoundImage {
    objectName: "HReceiveUserLogo"
    width: 36
    height: 36
    source: modelData ? modelData.icon : ""
    authtype: modelData && modelData.authType !== undefined ? modelData.authType : 0
    crowntype: modelData && modelData.crownType !== undefined ? modelData.crownType : 0
    champflag: modelData && modelData.champflag !== undefined ? modelData.champflag : 0

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: iconRightClicked(mouse.x, mouse.y, false)
    }
}
