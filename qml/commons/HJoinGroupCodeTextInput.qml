import QtQuick 2.9

// One box of a four-digit group code: one digit, a yellow caret while it is
// focused and empty, and an underline that turns yellow with the focus.
// Boxes chained through previousBox and nextBox pass the focus on: a typed
// digit to the next empty box, Backspace in an empty box to the one before,
// Delete past the end to the one after.
TextInput {
    id: digitInput

    property Item previousBox: null
    property Item nextBox: null

    signal enterFinished()
    signal toDelPrevious()
    signal toDelNext()
    signal returnPressed()

    width: 60
    height: 50
    color: "#4E4E4E"
    font.pixelSize: 30
    horizontalAlignment: TextInput.AlignHCenter
    verticalAlignment: TextInput.AlignVCenter
    maximumLength: 1
    cursorVisible: false
    cursorDelegate: Item {}
    validator: IntValidator { bottom: 0; top: 9 }
    selectByMouse: false

    onActiveFocusChanged: {
        if (activeFocus)
            cursorPosition = length
    }
    onTextChanged: {
        if (text.length > 0)
            enterFinished()
    }
    onEnterFinished: {
        var box = nextBox
        while (box && box.length > 0)
            box = box.nextBox
        if (box)
            box.forceActiveFocus()
    }
    onToDelPrevious: {
        if (previousBox)
            previousBox.forceActiveFocus()
    }
    onToDelNext: {
        if (nextBox) {
            nextBox.forceActiveFocus()
            nextBox.cursorPosition = 0
        }
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Backspace && digitInput.length === 0) {
            toDelPrevious()
            event.accepted = true
        } else if (event.key === Qt.Key_Delete) {
            if (digitInput.cursorPosition === 0 && digitInput.length > 0)
                digitInput.clear()
            else
                toDelNext()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            returnPressed()
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "caret"
        width: 2
        height: 30
        anchors.centerIn: parent
        color: "#FAE100"
        visible: digitInput.activeFocus && digitInput.length === 0
    }

    Rectangle {
        objectName: "underline"
        width: parent.width
        height: 2
        anchors.bottom: parent.bottom
        color: digitInput.activeFocus ? "#FAE100" : "#F4F4F4"
    }
}
