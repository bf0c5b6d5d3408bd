import QtQuick 2.9
import "../translator"

// The warning at the top of the main window while the connection is lost
// and the library logs in again. Given less room than the warning needs,
// the warning is cut with an ellipsis.
Rectangle {
    id: statusBar

    // Set while the connection is lost; its hiding is reported by the page.
    readonly property bool shown: imLoginManager.isRelogin
    property real maximumWidth: Number.POSITIVE_INFINITY
    readonly property int iconWidth: 18

    width: Math.min(warningText.implicitWidth + iconWidth + warningRow.spacing + 40, maximumWidth)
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
            width: iconWidth
            height: iconWidth
            sourceSize: Qt.size(36, 36)
            source: "qrc:/images/index_page/network_warning.png"
        }

        Text {
            id: warningText
            objectName: "warningText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, statusBar.width - 40 - iconWidth - warningRow.spacing)
            elide: Text.ElideRight
            text: HTr.networkDisconnect
            font.pixelSize: 14
            color: "#333333"
        }
    }
}
