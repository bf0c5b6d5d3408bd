import QtQuick 2.9
import "../commons"
import "../translator"

// The pinned message of a group over its messages: a click shows it in
// full; the cross asks to unpin it (managers) or only hides it until the
// next conversation.
Rectangle {
    id: banner

    property alias text: rolling.text
    // Whether the cross unpins for everyone rather than hiding the banner.
    property bool canUnpin: false

    color: "#FCF8D6"
    clip: true

    HText {
        id: label
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#9B722D"
        text: HTr.fixedOnTopLabel + ": "
    }

    HRollingText {
        id: rolling
        objectName: "fixedOnTopText"
        anchors.left: label.right
        anchors.right: closeArea.left
        anchors.rightMargin: 10
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: "#9B722D"
        running: banner.visible
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: hGlobal.showFixedOnTopMessageDetails(groupManager.topmsg)
    }

    MouseArea {
        id: closeArea
        objectName: "fixedOnTopClose"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (banner.canUnpin)
                hGlobal.requestCanceledFixedOnTop()
            else
                banner.text = ""
        }
        HImageBase {
            anchors.centerIn: parent
            width: 12
            height: 12
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/session_page/fixed_on_top_message_close.png"
        }
    }
}
