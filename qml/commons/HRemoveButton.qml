import QtQuick 2.9

// A small remove mark at its parent's right edge; the owner handles onClicked.
MouseArea {
    width: 25
    height: 25
    anchors.right: parent ? parent.right : undefined
    anchors.rightMargin: 15
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    cursorShape: Qt.PointingHandCursor

    HImageBase {
        anchors.centerIn: parent
        width: 15
        height: 15
        source: "qrc:/images/index_page/remove.png"
        sourceSize: Qt.size(30, 30)
    }
}
