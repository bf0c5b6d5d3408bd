import QtQuick 2.9

// Fills a bubble: the right button opens the message menu, the left one is
// the bubble's own action.
MouseArea {
    signal leftButtonClicked()

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onClicked: {
        if (mouse.button === Qt.RightButton)
            rightClicked(mouse.x, mouse.y, "")
        else
            leftButtonClicked()
    }
}
