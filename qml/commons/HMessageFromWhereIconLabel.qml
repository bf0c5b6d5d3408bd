import QtQuick 2.9

// The small source label at the bottom left of a card, after its icon.
Text {
    property alias source: icon.source

    leftPadding: 10 + (icon.status === Image.Ready ? icon.width + 4 : 0)
    font.pixelSize: 10
    color: "#8E8E93"
    textFormat: Text.PlainText

    Image {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        sourceSize: Qt.size(12, 12)
    }
}
