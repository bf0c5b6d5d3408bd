import QtQuick 2.9
import "../commons"
import "../translator"

// The edit menu of the text inputs: the input switches entries on before
// opening it and acts on the signals; closing switches them off again.
HMenu {
    id: inputAreaMenu

    property alias undoVisible: undoItem.visible
    property alias redoVisible: redoItem.visible
    property alias cutVisible: cutItem.visible
    property alias copyVisible: copyItem.visible
    property alias pasteVisible: pasteItem.visible
    property alias delVisible: delItem.visible
    property alias selectAllVisible: selectAllItem.visible

    signal undoTriggered()
    signal redoTriggered()
    signal cutTriggered()
    signal copyTriggered()
    signal pasteTriggered()
    signal delTriggered()
    signal selectAllTriggered()

    function reset() {
        undoVisible = false
        redoVisible = false
        cutVisible = false
        copyVisible = false
        pasteVisible = false
        delVisible = false
        selectAllVisible = false
    }

    onClosed: reset()

    HMenuItem { id: undoItem; objectName: "undoItem"; text: HTr.undo; onTriggered: inputAreaMenu.undoTriggered() }
    HMenuItem { id: redoItem; objectName: "redoItem"; text: HTr.redo; onTriggered: inputAreaMenu.redoTriggered() }
    HMenuItem { id: cutItem; objectName: "cutItem"; text: HTr.cut; onTriggered: inputAreaMenu.cutTriggered() }
    HMenuItem { id: copyItem; objectName: "copyItem"; text: HTr.copy; onTriggered: inputAreaMenu.copyTriggered() }
    HMenuItem { id: pasteItem; objectName: "pasteItem"; text: HTr.paste; onTriggered: inputAreaMenu.pasteTriggered() }
    HMenuItem { id: delItem; objectName: "delItem"; text: HTr.del; onTriggered: inputAreaMenu.delTriggered() }
    HMenuItem {
        id: selectAllItem
        objectName: "selectAllItem"
        text: HTr.selectAll
        onTriggered: inputAreaMenu.selectAllTriggered()
    }
}
