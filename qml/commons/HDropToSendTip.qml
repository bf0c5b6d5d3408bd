import QtQuick 2.9
import "../translator"

// Laid over the messages while files are dragged over them.
Rectangle {
    color: "#40000000"
    border.color: "white"
    border.width: 2

    Text {
        anchors.centerIn: parent
        text: HTr.dropToSend
        font.pixelSize: 22
        color: "white"
    }
}
