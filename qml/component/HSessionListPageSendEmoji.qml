import QtQuick 2.9
import "../commons"
import "../translator"

// The face button of the input's tool bar; the page opens the emoji picker
// on its click.
Item {
    id: sendEmoji

    signal clicked()

    width: 17
    height: 17
    enabled: !hGlobal.dialogShowing

    HImageBase {
        anchors.fill: parent
        sourceSize: Qt.size(34, 34)
        source: emojiArea.containsMouse ? "qrc:/images/session_page/emoji_highlight.png"
                                        : "qrc:/images/session_page/emoji.png"
    }

    MouseArea {
        id: emojiArea
        objectName: "emojiArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: sendEmoji.clicked()
    }

    HToolTip {
        text: HTr.emoticon
        visible: emojiArea.containsMouse
    }
}
