import QtQuick 2.9
import "../commons"

HDialog {
    property var popup: null
    property var someoneName: null
    property int lastLoadMoreMsgIndex: -1
    property var callLoadMoreMsg: null
    property var isMultiSelecting: null
    property var selectedMsgCount: null
    readonly property int myselfUserIconRightMargin: 50
    function open(account) {
    }
    function checkBan() {
    }
}
