import QtQuick 2.9
import QtQuick.Controls 2.2

Popup {
    property point pos: Qt.point(0, 0)
    property string text: ""
    property var currentPos: null
    property var currentTheme: null
    readonly property int posTop: 0
    property int posRight: 1
    property int themeWhite: 0
    property int themeBlack: 1
    property var hoverEntered: null
}
