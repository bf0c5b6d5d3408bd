import QtQuick 2.9

HVerticalScrollBar {
    property int lastPosition: 0
    property bool isToDown: true
    readonly property var contentY: null
    function updateVisible() {
    }
    function updateIsToDown() {
    }
}
