import QtQuick 2.9

// A round button of the multi-select bar: an icon in a white circle with a
// label under it.
Item {
    id: optionItem

    property alias text: label.text
    property alias source: icon.source

    signal clicked()

    width: 52
    height: 52 + 8 + label.implicitHeight

    Rectangle {
        id: circle
        width: 52
        height: 52
        radius: 26
        anchors.horizontalCenter: parent.horizontalCenter
        color: !optionItem.enabled ? "#80FFFFFF" : area.containsMouse ? "#BBBBBB" : "#FFFFFF"

        HImageBase {
            id: icon
            anchors.centerIn: parent
            width: 30
            height: 30
            sourceSize: Qt.size(60, 60)
            opacity: optionItem.enabled ? 1 : 0.5
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: optionItem.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: optionItem.clicked()
        }
    }

    Text {
        id: label
        anchors.top: circle.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: 12
        color: optionItem.enabled ? "#333333" : "#80333333"
    }
}
