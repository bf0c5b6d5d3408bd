import QtQuick 2.9
import HGlobal 1.0

// A video message: its thumbnail with a play button; plays the full file
// once downloaded, else downloads it and plays when it arrives.
HMessagePicture {
    id: video
    objectName: "HMessageVideo"

    property bool needPlay: false
    readonly property int fullState: modelData ? modelData.oriDownloadState : HDownloadState.DownloadNone

    function play() {
        globalQMLMediaPlayer.doOpenVideo(hGlobal.localPathToUrl(modelData.orilocalpath))
    }
    onFullStateChanged: {
        if (fullState === HDownloadState.Downloaded && needPlay) {
            needPlay = false
            play()
        }
    }
    onLeftClicked: {
        if (fullState === HDownloadState.Downloaded) {
            play()
        } else if (fullState === HDownloadState.DownloadNone || fullState === HDownloadState.DownloadFailed) {
            needPlay = true
            sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.orilocalpath, true)
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 50
        height: 50
        radius: 25
        color: "#FFFFFF"
        opacity: 0.9
        Canvas {
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.fillStyle = "#7D8398"
                ctx.beginPath()
                ctx.moveTo(20, 15)
                ctx.lineTo(36, 25)
                ctx.lineTo(20, 35)
                ctx.closePath()
                ctx.fill()
            }
        }
    }
}
