import QtQuick 2.9

Item {
    readonly property var isShowing: null
    property bool jumpToNew: true
    property string messageCount: ""
    signal jumpToClicked(bool toNew, int count)
    function show(jumpToNewMessage, count) {
    }
    function hide() {
    }
}
