import QtQuick 2.9

Text {
    property var textWidth: null
    property var textHeight: null
}
