import QtQuick 2.9
import HGlobal 1.0

// An animated picture message (a ".gif" file): up to 400 wide, uncropped;
// it animates while the page is still and its row is on screen.
HMessagePicture {
    objectName: "HMessageAnimatedImage"
    bound: 400
    minimum: 0
    zeroSize: 180
    stillPicture: false
    ready: animated.status === AnimatedImage.Ready

    AnimatedImage {
        id: animated
        anchors.fill: parent
        asynchronous: true
        cache: false
        source: available && localPath !== "" ? hGlobal.localPathToUrl(localPath) : ""
        playing: !(typeof isCurrentAccountLoading !== "undefined" && isCurrentAccountLoading)
                 && (typeof rowOnScreen === "undefined" || rowOnScreen)
    }
    onLeftClicked: {
        if (available)
            globalQMLMediaPlayer.doOpenImage(hGlobal.localPathToUrl(localPath))
        else if (modelData.downloadState !== HDownloadState.Downloading)
            sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
    }
}
