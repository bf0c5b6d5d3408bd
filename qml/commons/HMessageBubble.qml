import QtQuick 2.9

// The shape of a text-like bubble: rounded, with the corner next to the
// sender's avatar square.
Rectangle {
    property bool isSend: true
    radius: 8
    color: isSend ? "#7D8398" : "#FFFFFF"

    Rectangle {
        width: 8
        height: 8
        color: parent.color
        anchors.top: parent.top
        anchors.right: isSend ? parent.right : undefined
        anchors.left: isSend ? undefined : parent.left
    }
}
