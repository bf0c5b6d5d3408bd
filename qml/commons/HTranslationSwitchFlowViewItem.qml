import QtQuick 2.9

MouseArea {
    property var text: null
    signal clicked()
}
