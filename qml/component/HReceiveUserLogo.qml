import QtQuick 2.9
import "../commons"

// The sender's avatar beside a received message: a left click shows the
// sender's contact card (not in the histories window), the right button
// the avatar menu.
HRoundImage {
    id: logo
    objectName: "HReceiveUserLogo"
    width: 36
    height: 36
    source: modelData ? modelData.icon : ""
    authtype: modelData && modelData.authType !== undefined ? modelData.authType : 0
    crowntype: modelData && modelData.crownType !== undefined ? modelData.crownType : 0
    champflag: modelData && modelData.champflag !== undefined ? modelData.champflag : 0

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (mouse.button === Qt.RightButton)
                iconRightClicked(mouse.x, mouse.y, false)
            else if (!(typeof isCheckHistories !== "undefined" && isCheckHistories))
                showContactCard(logo, mouse.x, mouse.y, modelData.fromuser, modelData)
        }
    }
}
