import QtQuick 2.9
import "../commons"

// The retry mark of a message that failed to send.
HImageBase {
    objectName: "HSendFailedButton"
    width: 20
    height: 20
    source: "qrc:/images/session_page/send_failed.png"
    sourceSize: Qt.size(20, 20)

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: sessionManager.repeatSendMsg(modelData.id)
    }
}
