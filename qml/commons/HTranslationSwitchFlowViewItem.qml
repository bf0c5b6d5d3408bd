import QtQuick 2.9

// One language of the translation picker: its name, the cell 20 wider and
// 8 higher, marked while hovered.
MouseArea {
    id: cell

    property alias text: label.text

    width: label.textWidth + 20
    height: label.textHeight + 8
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: cell.containsMouse ? "#F4F4F4" : "#FFFFFF"
        border.width: cell.containsMouse ? 1 : 0
        border.color: "#7D8398"
    }

    HText {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 12
        color: "#333333"
    }
}
