import QtQuick 2.9
import "../commons"

HDialog {
    property var currentTabIndex: null
    readonly property var selectLivingMembersCount: null
    property var livingMembersAddabled: null
    property var livingMembersAddedMatchMax: null
    function checkMatchMax() {
    }
}
