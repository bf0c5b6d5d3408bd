import QtQuick 2.9
import "../translator"

// A text bubble: the message and, once translated, the translation under a
// divider with its label and the switch that picks another language.
HMessageBubble {
    id: messageText
    objectName: "HMessageText"

    property string content: typeof modelData !== "undefined" && modelData ? modelData.content : ""
    property string translationText: typeof modelData !== "undefined" && modelData && modelData.translation ? modelData.translation : ""
    readonly property bool translationVisible: translationText !== ""
    // Room under the message for a strip of the bubble's own (a voice
    // message's playback strip).
    property int stripHeight: 0
    readonly property alias messagePart: messagePart
    readonly property alias translationSwitch: translationSwitch

    // The page's translation picker for this message, below the switch; an
    // own bubble's picker ends at the switch's right edge.
    function openTranslationSwitch() {
        if (typeof showTranslationSwitchMenu !== "function" || typeof modelData === "undefined" || !modelData)
            return
        var at = translationSwitch.mapToGlobal(0, translationSwitch.height)
        showTranslationSwitchMenu(isSend ? at.x - (400 - translationSwitch.width) : at.x, at.y, content, modelData.id)
    }

    width: Math.max(messagePart.width, translationVisible ? Math.max(label.implicitWidth + 27, translationPart.width) : 0)
           + (translationVisible ? 37 : 20)
    height: messagePart.height + stripHeight + 22
            + (translationVisible ? divider.height + translationPart.height + label.height + 11 + 22 : 0)

    HMessageTextContent {
        id: messagePart
        isSend: messageText.isSend
        text: messageText.content
        x: 10
        y: 11
    }
    Rectangle {
        id: divider
        visible: translationVisible
        x: 10
        anchors.top: messagePart.bottom
        anchors.topMargin: 11 + stripHeight
        width: parent.width - 20
        height: 1
        color: isSend ? "#666C80" : "#E7E7E7"
    }
    HMessageTextContent {
        id: translationPart
        visible: translationVisible
        isSend: messageText.isSend
        isTranslation: true
        text: messageText.translationText
        x: 10
        anchors.top: divider.bottom
        anchors.topMargin: 11
    }
    Image {
        id: translationSwitch
        objectName: "translationSwitch"
        visible: translationVisible
        anchors.top: translationPart.top
        anchors.right: parent.right
        anchors.rightMargin: 10
        width: 14
        height: 14
        sourceSize: Qt.size(14, 14)
        source: translationVisible ? "qrc:/images/session_page/translation_switch_" + (isSend ? "send" : "receive") + ".png" : ""
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: messageText.openTranslationSwitch()
        }
    }
    Image {
        visible: translationVisible
        source: translationVisible ? "qrc:/images/session_page/translate_icon.png" : ""
        sourceSize: Qt.size(12, 12)
        x: 10
        anchors.verticalCenter: label.verticalCenter
    }
    Text {
        id: label
        visible: translationVisible
        x: 27
        anchors.top: translationPart.bottom
        anchors.topMargin: 11
        font.pixelSize: 12
        color: "#BFBFBF"
        text: HTr.vordaChatTranslate
    }
}
