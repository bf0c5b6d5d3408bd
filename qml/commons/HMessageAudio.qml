import QtQuick 2.9
import HGlobal 1.0

// A voice message: a bubble as long as the message (up to the width of a
// minute), the play mark and the duration beside it; a left click plays or
// pauses it through the shared player.
Item {
    id: audio
    objectName: "HMessageAudio"

    property bool isSend: true
    readonly property int seconds: modelData && modelData.seconds !== undefined ? modelData.seconds : 0
    readonly property int downloadState: modelData ? modelData.downloadState : HDownloadState.DownloadNone
    readonly property bool loadedInPlayer: typeof globalQMLMediaPlayer !== "undefined" && modelData !== null
                                           && globalQMLMediaPlayer.modelId === modelData.id
    readonly property bool playing: loadedInPlayer && globalQMLMediaPlayer.playbackState === 1

    // 200 for a minute, two less per second short of it; longer messages
    // keep the width of a minute.
    function bubbleWidth(secs) {
        return 200 - (60 - Math.min(Math.max(secs, 0), 60)) * 2
    }

    function play() {
        if (downloadState !== HDownloadState.Downloaded) {
            if (downloadState !== HDownloadState.Downloading)
                sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
            return
        }
        if (!loadedInPlayer) {
            globalQMLMediaPlayer.source = hGlobal.localPathToUrl(modelData.localpath)
            globalQMLMediaPlayer.modelId = modelData.id
            globalQMLMediaPlayer.doPlay()
        } else if (playing) {
            globalQMLMediaPlayer.pause()
        } else {
            globalQMLMediaPlayer.doPlay()
        }
    }

    width: bubble.width
    height: 40

    Rectangle {
        id: bubble
        objectName: "audioBubble"
        width: bubbleWidth(seconds)
        height: 40
        radius: 8
        color: isSend ? "#7D8398" : "#FFFFFF"
        Rectangle {
            width: 8
            height: 8
            color: parent.color
            anchors.top: parent.top
            anchors.right: isSend ? parent.right : undefined
            anchors.left: isSend ? undefined : parent.left
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            x: isSend ? parent.width - width - 10 : 10
            width: 24
            height: 24
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/session_page/audio_" + (playing ? "pause" : "play") + (isSend ? "_send" : "_receive") + ".png"
        }
        Rectangle {
            objectName: "playPosition"
            visible: loadedInPlayer && globalQMLMediaPlayer.duration > 0
            width: 1
            height: parent.height
            color: "#03C087"
            x: visible ? 14 + globalQMLMediaPlayer.position / globalQMLMediaPlayer.duration * (parent.width - 28) : 0
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: {
                if (mouse.button === Qt.RightButton)
                    rightClicked(mouse.x, mouse.y, "")
                else
                    audio.play()
            }
        }
    }
    Text {
        objectName: "audioSeconds"
        anchors.verticalCenter: bubble.verticalCenter
        x: isSend ? -implicitWidth - 10 : bubble.width + 10
        font.pixelSize: 14
        color: "#333333"
        text: seconds + "\""
    }
}
