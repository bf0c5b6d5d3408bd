import QtQuick 2.9

// The arrow at a row's right edge: the row opens a window.
HImageBase {
    width: 8
    height: 12
    anchors.right: parent ? parent.right : undefined
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    source: "qrc:/images/session_page/more_members.png"
    sourceSize: Qt.size(16, 24)
}
