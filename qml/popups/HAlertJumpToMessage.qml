import QtQuick 2.9
import "../commons"
import "../translator"

// The pill that counts messages out of sight and jumps to them: new ones
// near the bottom, unread ones near the top. It slides in from the right
// edge of its parent.
Rectangle {
    id: jumpTo

    readonly property bool isShowing: d.count > 0
    property bool jumpToNew: true
    // Kept while the pill slides out, so its text does not change on the way.
    property string messageCount: ""

    signal jumpToClicked(bool toNew, int count)

    function show(jumpToNewMessage, count) {
        d.count = isShowing ? d.count + count : count
        jumpToNew = jumpToNewMessage
        messageCount = d.count > 99 ? "..." : String(d.count)
    }

    function hide() {
        d.count = 0
    }

    QtObject {
        id: d
        property int count: 0
    }

    height: 36
    width: row.implicitWidth + 30
    radius: 18
    color: "#333333"
    visible: isShowing || slide.running
    anchors.rightMargin: isShowing ? 0 : -(width + 5)
    y: jumpToNew ? (parent ? parent.height - height - 60 : 0) : 60

    Behavior on anchors.rightMargin {
        NumberAnimation { id: slide; duration: 100 }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        HImageBase {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(28, 28)
            source: jumpToNew ? "qrc:/images/session_page/goto_new_messages.png"
                              : "qrc:/images/session_page/goto_unread_messages.png"
        }
        Text {
            objectName: "jumpToText"
            anchors.verticalCenter: parent.verticalCenter
            text: jumpToNew ? HTr.unreadNewMessage(messageCount) : HTr.unreadMessage(messageCount)
            font.pixelSize: 13
            color: "#FAE100"
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            var toNew = jumpToNew
            var count = d.count
            jumpTo.hide()
            jumpTo.jumpToClicked(toNew, count)
        }
    }
}
