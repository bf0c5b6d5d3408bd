import QtQuick 2.9

MouseArea {
    property bool hoverEntered: false
}
