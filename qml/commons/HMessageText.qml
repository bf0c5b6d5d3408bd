import QtQuick 2.9
import "../translator"

// A text bubble: the message and, once translated, the translation under a
// divider with its label and the switch that picks another language.
HMessageBubble {
    id: messageText
    objectName: "HMessageText"

    property string content: typeof modelData !== "undefined" && modelData ? hGlobal.localGroupNotice(modelData.content) : ""
    property string translationText: typeof modelData !== "undefined" && modelData && modelData.translation ? modelData.translation : ""
    readonly property bool translationVisible: translationText !== ""
    // Room under the message for a strip of the bubble's own (a voice
    // message's playback strip).
    property int stripHeight: 0
    readonly property alias messagePart: messagePart
    // The translation's part, made only once there is a translation.
    readonly property Item translationPart: translationLoader.item
    readonly property Item translationSwitch: translationPart ? translationPart.switchIcon : null

    // The page's translation picker for this message, below the switch; an
    // own bubble's picker ends at the switch's right edge.
    function openTranslationSwitch() {
        if (typeof showTranslationSwitchMenu !== "function" || typeof modelData === "undefined" || !modelData
                || translationSwitch === null)
            return
        var at = translationSwitch.mapToGlobal(0, translationSwitch.height)
        showTranslationSwitchMenu(isSend ? at.x - (400 - translationSwitch.width) : at.x, at.y, content, modelData.id)
    }

    width: Math.max(messagePart.width, translationPart ? translationPart.contentWidth : 0)
           + (translationVisible ? 37 : 20)
    height: messagePart.height + stripHeight + 22 + (translationPart ? translationPart.height + 11 : 0)

    HMessageTextContent {
        id: messagePart
        isSend: messageText.isSend
        text: messageText.content
        x: 10
        y: 11
    }
    // The divider, the translation, its switch and its label.
    Loader {
        id: translationLoader
        active: translationVisible
        x: 10
        anchors.top: messagePart.bottom
        anchors.topMargin: 11 + stripHeight
        width: messageText.width - 20
        sourceComponent: Item {
            readonly property real contentWidth: Math.max(label.implicitWidth + 27, translationText.width)
            readonly property alias switchIcon: switchIcon

            height: label.y + label.height
            Rectangle {
                id: divider
                width: parent.width
                height: 1
                color: isSend ? "#666C80" : "#E7E7E7"
            }
            HMessageTextContent {
                id: translationText
                isSend: messageText.isSend
                isTranslation: true
                text: messageText.translationText
                anchors.top: divider.bottom
                anchors.topMargin: 11
            }
            Image {
                id: switchIcon
                objectName: "translationSwitch"
                anchors.top: translationText.top
                anchors.right: parent.right
                width: 14
                height: 14
                sourceSize: Qt.size(14, 14)
                source: "qrc:/images/session_page/translation_switch_" + (isSend ? "send" : "receive") + ".png"
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: messageText.openTranslationSwitch()
                }
            }
            Image {
                source: "qrc:/images/session_page/translate_icon.png"
                sourceSize: Qt.size(12, 12)
                anchors.verticalCenter: label.verticalCenter
            }
            Text {
                id: label
                x: 17
                anchors.top: translationText.bottom
                anchors.topMargin: 11
                font.pixelSize: 12
                color: "#BFBFBF"
                text: HTr.vordaChatTranslate
            }
        }
    }
}
