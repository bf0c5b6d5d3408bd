import QtQuick 2.9

Rectangle {
    property int startMouseX: 0
    property int startMouseY: 0
    property int startIndex: 0
}
