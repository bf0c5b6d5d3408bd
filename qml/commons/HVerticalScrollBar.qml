import QtQuick 2.9
import QtQuick.Controls 2.2

// A thin vertical scroll bar shown while hovered or dragged.
ScrollBar {
    id: scrollBar

    property QtObject flickableItem: null

    orientation: Qt.Vertical
    hoverEnabled: true
    active: hovered || pressed
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 100
        radius: 3
        color: scrollBar.pressed ? "#333333" : (scrollBar.active ? "#C8C8C8" : "transparent")
    }
}
