import QtQuick 2.9
import HGlobal 1.0
import "../popups"

// What the two text inputs share: the right-button area that opens the
// edit menu at the click with the entries the input's contextMenuEntries()
// gives, keeps the selection and does what the entry says (copy and paste
// are the input's own: copyTriggered, pasteTriggered); and the length check.
MouseArea {
    id: menuArea

    // The TextInput or TextEdit this area lies over.
    property Item input: parent
    // While an @-mention is being typed: the position just after its "@".
    property int needAtSomebodyPosition: 0
    readonly property var menu: menuLoader.item
    // While the length check removes characters.
    property bool trimming: false
    // How many characters the last cut removed, for owners that say so.
    property int lastCut: 0

    signal copyTriggered()
    signal pasteTriggered()
    signal middleClicked()

    // Keeps at most limit characters in the input: the excess goes from just
    // before the cursor, and from the end when the cursor is too near the
    // start. Reports enteredTooLong(true) for a cut, (false) below the limit.
    function checkTooLong(limit) {
        if (limit <= 0 || trimming)
            return
        if (input.length > limit) {
            var excess = input.length - limit
            lastCut = excess
            input.enteredTooLong(true)
            var cursor = input.cursorPosition
            var before = Math.min(excess, cursor)
            trimming = true
            if (excess > before)
                input.remove(input.length - (excess - before), input.length)
            input.remove(cursor - before, cursor)
            trimming = false
        } else if (input.length < limit) {
            input.enteredTooLong(false)
        }
    }
    function openMenu(x, y) {
        input.forceActiveFocus()
        var start = input.selectionStart
        var end = input.selectionEnd
        if (start === end)
            input.cursorPosition = input.positionAt(x, y)
        menuLoader.active = true
        var entries = input.contextMenuEntries()
        menu.undoVisible = entries.undo
        menu.redoVisible = entries.redo
        menu.cutVisible = entries.cut
        menu.copyVisible = entries.copy
        menu.pasteVisible = entries.paste
        menu.delVisible = entries.del
        menu.selectAllVisible = entries.selectAll
        menu.openBy(menuArea, Qt.rect(x, y, 0, 0), HPopupSide.Below)
        if (start !== end)
            input.select(start, end)
    }

    anchors.fill: parent
    acceptedButtons: Qt.RightButton
    cursorShape: Qt.IBeamCursor
    onClicked: {
        if (mouse.button === Qt.MiddleButton)
            middleClicked()
        else
            openMenu(mouse.x, mouse.y)
    }

    Loader {
        id: menuLoader
        active: false
        sourceComponent: HInputAreaMenu {
            onUndoTriggered: menuArea.input.undo()
            onRedoTriggered: menuArea.input.redo()
            onCutTriggered: menuArea.input.cut()
            onCopyTriggered: menuArea.copyTriggered()
            onPasteTriggered: menuArea.pasteTriggered()
            onDelTriggered: menuArea.input.remove(menuArea.input.selectionStart, menuArea.input.selectionEnd)
            onSelectAllTriggered: menuArea.input.selectAll()
        }
    }
}
