import QtQuick 2.9

// Asks to copy a text on a right click or a left double click.
MouseArea {
    signal wantToCopyText()

    anchors.fill: parent
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onClicked: {
        if (mouse.button === Qt.RightButton)
            wantToCopyText()
    }
    onDoubleClicked: {
        if (mouse.button === Qt.LeftButton)
            wantToCopyText()
    }
}
