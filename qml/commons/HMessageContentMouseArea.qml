import QtQuick 2.9

// Fills a bubble: the right button opens the message menu, the left one is
// the bubble's own action (and, being outside any text, clears the list's
// text selection).
MouseArea {
    id: contentArea

    signal leftButtonClicked()

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onPressed: {
        if (mouse.button === Qt.LeftButton && typeof pressedOutsideText === "function")
            pressedOutsideText(contentArea, mouse.x, mouse.y)
    }
    onClicked: {
        var at = mapToGlobal(mouse.x, mouse.y)
        if (mouse.button === Qt.RightButton)
            rightClicked(at.x, at.y, "")
        else
            leftButtonClicked()
    }
    // A double click is one gesture: its first click has acted, and taking
    // the double click keeps its second from acting again (a picture would
    // open in a second viewer).
    onDoubleClicked: {}
}
