import QtQuick 2.9

// The selection's width and height, above its top-left corner when there is
// room, else inside it.
Item {
    id: sizeLabel

    property Item captureItem: null
    readonly property bool shown: captureItem !== null && captureItem.visible
                                  && captureItem.width > 0 && captureItem.height > 0

    opacity: shown ? 1 : 0
    width: sizeText.implicitWidth + 26
    height: sizeText.implicitHeight + 7
    x: shown ? (captureItem.y > height + 15 ? captureItem.x : captureItem.x + 13) : 0
    y: shown ? (captureItem.y > height + 15 ? captureItem.y - height - 13 : captureItem.y + 13) : 0

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: "#7B000000"
    }
    Text {
        id: sizeText
        objectName: "sizeText"
        anchors.centerIn: parent
        font.pixelSize: 12
        color: "#FFFFFF"
        text: sizeLabel.shown ? Math.floor(sizeLabel.captureItem.width) + " * " + Math.floor(sizeLabel.captureItem.height)
                              : ""
    }
}
