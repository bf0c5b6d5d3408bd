import QtQuick 2.9
import "../settings"

// A sticker: the packaged animation of its name, at most 130 x 130; it
// plays while its row is on screen.
AnimatedImage {
    id: gif
    objectName: "HMessageGif"

    property bool isSend: true

    source: modelData ? HSettings.getQrcUrlByGifName(modelData.content) : ""
    width: 130
    height: 130
    fillMode: Image.PreserveAspectFit
    playing: status === AnimatedImage.Ready && (typeof rowOnScreen === "undefined" || rowOnScreen)
    onSourceChanged: {
        var size = hGlobal.imageSize(source)
        if (size.width > 0 && size.height > 0) {
            width = Math.min(size.width, 130)
            height = Math.min(size.height, 130)
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: {
            var at = mapToGlobal(mouse.x, mouse.y)
            rightClicked(at.x, at.y, "")
        }
    }
}
