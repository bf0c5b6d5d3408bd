import QtQuick 2.9

Rectangle {
    property int textHorizontalMargins: 70
    property var text: null
    property var font: null
    property var textColor: null
    signal clicked()
}
