import QtQuick 2.9
import "../commons"
import "../translator"

// The version window: fixed texts and an update button without action.
HDialog {
    width: 350
    height: 314
    windowTitle: HTr.version

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 35
        anchors.topMargin: containerMargins + windowTitleHeight + 25
        spacing: 10

        Text {
            text: HTr.versionDiscovery
            font.pixelSize: 18
            font.weight: Font.Medium
            color: "#333333"
        }

        Text {
            objectName: "versionText"
            text: HTr.versionLabel + hConfig.version
            font.pixelSize: 14
            color: "#666666"
        }

        Text {
            text: HTr.size + ": " + "20M"
            font.pixelSize: 14
            color: "#666666"
        }

        Text {
            text: HTr.updateLog
            font.pixelSize: 14
            color: "#666666"
        }
    }

    Rectangle {
        objectName: "updateNowButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: containerMargins + 30
        width: 240
        height: 40
        radius: 20
        color: updateArea.containsMouse ? "#F1DA08" : "#FAE100"

        Text {
            anchors.centerIn: parent
            text: HTr.updateNow
            font.pixelSize: 16
            color: "#333333"
        }

        MouseArea {
            id: updateArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
        }
    }
}
