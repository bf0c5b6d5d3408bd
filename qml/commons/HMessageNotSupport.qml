import QtQuick 2.9
import "../translator"

// The bubble of a message this program cannot show.
HMessageBubble {
    objectName: "HMessageNotSupport"
    width: label.implicitWidth + 20
    height: label.implicitHeight + 22

    Text {
        id: label
        x: 10
        y: 11
        font.pixelSize: 14
        color: isSend ? "#FFFFFF" : "#333333"
        text: HTr.noSupportedMessage
    }
    HMessageContentMouseArea {}
}
