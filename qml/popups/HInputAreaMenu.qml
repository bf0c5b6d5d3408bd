import QtQuick 2.9
import "../commons"

HMenu {
    property var undoVisible: null
    property var redoVisible: null
    property var cutVisible: null
    property var copyVisible: null
    property var pasteVisible: null
    property var delVisible: null
    property var selectAllVisible: null
    signal undoTriggered()
    signal selectAllTriggered()
    function reset() {
    }
}
