import QtQuick 2.9

// The rubber band of a mouse selection in a message list.
Rectangle {
    property int startMouseX: 0
    property int startMouseY: 0
    property int startIndex: 0

    visible: false
    radius: 4
    color: "#33333333"
    border.color: "#666666"
    onVisibleChanged: {
        if (!visible) {
            startMouseX = 0
            startMouseY = 0
            startIndex = 0
        }
    }
}
