import QtQuick 2.9
import "../translator"

// The warning at the top of the main window while the connection is lost
// and the library logs in again.
Rectangle {
    // Set while the connection is lost; its hiding is reported by the page.
    readonly property bool shown: imLoginManager.isRelogin

    width: warningRow.implicitWidth + 40
    height: 40
    radius: 5
    color: "#FFD3D6"
    visible: shown

    Row {
        id: warningRow
        anchors.centerIn: parent
        spacing: 8

        HImageBase {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: "qrc:/images/index_page/network_warning.png"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: HTr.networkDisconnect
            font.pixelSize: 14
            color: "#333333"
        }
    }
}
