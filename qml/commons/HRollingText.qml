import QtQuick 2.9

Item {
    property string text: ""
    property int separatorPixel: 50
    property int interval: 50
    property bool running: true
    property var color: null
    property var font: null
    property var horizontalAlignment: null
    property var verticalAlignment: null
    property var wrapMode: null
    property var paintedHeight: null
    property var paintedWidth: null
    property var textItem: null
    signal lineLaidOut(var line)
    signal linkActivated(string link)
    signal linkHovered(string link)
    function doLayout() {
    }
    function linkAt(x, y) {
    }
}
