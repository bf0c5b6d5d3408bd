import QtQuick 2.9
import "../commons"
import "../translator"

// System settings: the desktop notification switch. The message tone and
// the interface language cannot be switched here.
HDialog {
    objectName: "systemSettingsWindow"
    width: 360
    height: 320
    windowTitle: HTr.systemSettings

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: 350
        height: 190

        Text {
            id: heading
            anchors.left: parent.left
            anchors.leftMargin: 30
            anchors.top: parent.top
            anchors.topMargin: 70
            text: HTr.notification
            font.pixelSize: 20
            color: "#333333"
        }

        HDelayTriggeredSwitch {
            objectName: "desktopNotificationSwitch"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: heading.bottom
            anchors.topMargin: 20
            leftPadding: 30
            rightPadding: 30
            font.pixelSize: 14
            text: HTr.desktopNotification
            checked: hConfig.desktopNotificationVisible
            onDelayTriggered: hConfig.desktopNotificationVisible = checked
        }
    }
}
