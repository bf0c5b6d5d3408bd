import QtQuick 2.9

Row {
    property bool checkable: true
    property var normalColor: null
    property var checkedColor: null
    property var currentColor: null
    property var checked: null
    property var radioIndicatorWidth: null
    property var radioIndicatorHeight: null
    property var font: null
    property var color: null
    property var text: null
    signal delayTriggered()
}
