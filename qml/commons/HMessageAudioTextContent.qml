import QtQuick 2.9

// The recognised text of a voice message, laid out as a text bubble (with
// its translation below, as for texts); while the message is in the player
// (showing) a strip of sound under the text carries the playback line.
HMessageText {
    id: audioText
    objectName: "HMessageAudioTextContent"

    property string text: typeof modelData !== "undefined" && modelData && modelData.audioText ? modelData.audioText : ""
    property bool isTranslation: false
    property alias showing: strip.visible
    readonly property real contentWidth: messagePart.width
    readonly property real contentHeight: messagePart.height
    readonly property alias strip: strip
    // The picture of sound tiled along the strip.
    property string stripPicture: ""

    content: text
    stripHeight: showing ? 20 : 0

    Image {
        id: strip
        objectName: "playStrip"
        visible: false
        x: 10
        y: audioText.messagePart.y + audioText.messagePart.height + 5
        width: audioText.width - 20
        height: 15
        fillMode: Image.TileHorizontally
        sourceSize: Qt.size(40, 15)
        source: visible ? stripPicture : ""
    }
}
