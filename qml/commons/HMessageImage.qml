import QtQuick 2.9
import HGlobal 1.0

// A picture message: opens in the viewer once downloaded, else downloads.
HMessagePicture {
    objectName: "HMessageImage"
    zeroSize: 180
    onLeftClicked: {
        if (available)
            globalQMLMediaPlayer.doOpenImage(hGlobal.localPathToUrl(localPath))
        else if (modelData.downloadState !== HDownloadState.Downloading)
            sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
    }
}
