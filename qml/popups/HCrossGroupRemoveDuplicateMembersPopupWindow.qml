import QtQuick 2.9
import "../commons"

HDialog {
    property var currentGroupid: null
    readonly property int maxBindingGroupsCount: 10
    property var initSelectedCount: null
    function open(groupid) {
    }
    function reopen(groupid) {
    }
    function clearData() {
    }
}
