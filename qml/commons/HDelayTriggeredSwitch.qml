import QtQuick 2.9

Text {
    property bool switchEnabled: true
    property var checked: null
    property var hoverEntered: null
    signal clicked()
    signal delayTriggered()
    signal entered()
    signal exited()
}
