import QtQuick 2.9

HHoveredMouseArea {
    property int textPaintedWidth: -1
    property var text: null
    signal triggered()
}
