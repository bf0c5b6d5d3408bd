import QtQuick 2.9
import "../commons"

HDialog {
    property var currentTabIndex: null
    property var msgid: null
    property var isMultiSelect: null
    function open(id, isMulti) {
    }
    function reset() {
    }
}
