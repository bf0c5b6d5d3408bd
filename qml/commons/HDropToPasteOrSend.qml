import QtQuick 2.9
import "../translator"

// Laid over the input while something is dragged over it: files are sent,
// text is pasted.
Rectangle {
    color: "#40000000"
    border.color: "white"
    border.width: 2

    Text {
        anchors.centerIn: parent
        text: HTr.dropToPasteOrSend
        font.pixelSize: 22
        color: "white"
    }
}
