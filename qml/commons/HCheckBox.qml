import QtQuick 2.9

// A round check box; "added" marks a member that is already in.
Rectangle {
    property bool checked: false
    property bool added: false

    width: 20
    height: width
    radius: width / 2
    color: "transparent"
    border.color: "#979797"

    HImageBase {
        anchors.fill: parent
        source: parent.added ? "qrc:/images/index_page/group_member_added.png" : "qrc:/images/index_page/selected.png"
        sourceSize: Qt.size(45, 45)
        scale: parent.checked || parent.added ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 100 } }
    }
}
