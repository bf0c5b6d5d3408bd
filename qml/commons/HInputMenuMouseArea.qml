import QtQuick 2.9
import "../popups"

// The right-button area of the text inputs: opens the edit menu at the
// click with the entries the input's contextMenuEntries() gives, keeps the
// selection, and does what the entry says; copy and paste are the input's
// own (copyTriggered, pasteTriggered).
MouseArea {
    id: menuArea

    // The TextInput or TextEdit this area lies over.
    property Item input: parent
    // While an @-mention is being typed: the position just after its "@".
    property int needAtSomebodyPosition: 0
    readonly property var menu: menuLoader.item

    signal copyTriggered()
    signal pasteTriggered()
    signal middleClicked()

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
        menu.x = x
        menu.y = y
        menu.open()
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
