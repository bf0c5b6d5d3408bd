import QtQuick 2.9

HHoveredMouseArea {
    property url iconSource: ""
    property int textPaintedWidth: -1
    property var text: null
    signal triggered()
}
