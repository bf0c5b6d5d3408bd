import QtQuick 2.9

Rectangle {
    property string normalColor: "#C5C5C5"
    property string checkedColor: "#03C087"
    readonly property var currentColor: null
    property bool checked: false
}
