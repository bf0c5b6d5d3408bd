import QtQuick 2.9
import "../commons"

// The user's own avatar beside an own message.
HRoundImage {
    objectName: "HMyselfUserLogo"
    width: 36
    height: 36
    source: hConfig.currentUserLogo
    authtype: hConfig.currentUserAuthType
    crowntype: hConfig.currentUserCrownType
    champflag: hConfig.currentUserChampflag

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: iconRightClicked(mouse.x - 3 * parent.width, mouse.y, true)
    }
}
