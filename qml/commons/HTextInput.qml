import QtQuick 2.9

// Every one-line input: clipped, with a placeholder, Enter/Up/Down as
// signals, the edit menu on a right click and a length check.
TextInput {
    id: hTextInput

    property alias placeholderText: placeholder.text

    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal enteredTooLong(bool isTooLong)

    function checkTooLong() {
        menuArea.checkTooLong(maximumLength)
    }
    // Which entries the edit menu shows.
    function contextMenuEntries() {
        var selected = selectedText !== ""
        return { undo: canUndo, redo: canRedo, cut: selected, copy: selected, paste: hClipboard.hasText(),
                 del: selected, selectAll: length > 0 }
    }
    function pasteFromClipboard() {
        if (selectedText !== "")
            remove(selectionStart, selectionEnd)
        insert(cursorPosition, hClipboard.text())
        forceActiveFocus()
        checkTooLong()
    }

    maximumLength: 10
    clip: true
    selectByMouse: true
    selectionColor: "#3385FF"
    selectedTextColor: "#FFFFFF"
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: activeFocus ? 17 : 16
    onLengthChanged: checkTooLong()
    Keys.onPressed: {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (!readOnly)
                returnPressed()
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            upPressed()
        } else if (event.key === Qt.Key_Down) {
            downPressed()
        } else if (!readOnly && maximumLength > 0 && length >= maximumLength && selectedText === ""
                   && event.text !== "" && event.text >= " ") {
            // The input refuses the character itself; tell the owner why.
            enteredTooLong(true)
        }
    }

    HText {
        id: placeholder
        anchors.fill: parent
        font: hTextInput.font
        horizontalAlignment: hTextInput.horizontalAlignment
        verticalAlignment: hTextInput.verticalAlignment
        color: "#D0D0D0"
        // Shrunk to fit before it is cut: the hint is read whole.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
        elide: Text.ElideRight
        // Gone at once under the first character, faded in and out by the cursor.
        visible: hTextInput.length === 0
        opacity: hTextInput.length === 0 && hTextInput.cursorRectangle.x <= 2 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    HInputMenuMouseArea {
        id: menuArea
        objectName: "inputMenuArea"
        onCopyTriggered: hTextInput.copy()
        onPasteTriggered: hTextInput.pasteFromClipboard()
    }
}
