import QtQuick 2.9

Column {
    property var label: null
    property var value: null
    property var horizontalAlignment: null
}
