import QtQuick 2.9
import HGlobal 1.0
import "../settings"
import "../translator"

// A file message: kind icon, name and size; the download state, and once
// the file is here the link that opens it (with the folder as an option) or,
// for a file that does not open directly (hGlobal.opensDirectly), only shows
// it in its folder.
Rectangle {
    id: fileBubble
    objectName: "HMessageFile"

    property bool isSend: true
    readonly property string fileName: modelData ? modelData.fileName : ""
    readonly property string localPath: modelData ? modelData.localpath : ""
    readonly property int downloadState: modelData ? modelData.downloadState : HDownloadState.DownloadNone
    readonly property int sendState: modelData && modelData.sendstate !== undefined ? modelData.sendstate : HSendstate.SendSuccessed
    readonly property string iconSource: hGlobal.fileIconQrc(fileName)
    // Whether the link opens the file or only shows its folder (scripts,
    // launchers, programs, pages, packages, Office files that may carry
    // macros, names without a suffix).
    readonly property bool opensDirectly: hGlobal.opensDirectly(fileName)
    readonly property bool fileAvailable: downloadState === HDownloadState.Downloaded
                                          && (!isSend || sendState === HSendstate.SendSuccessed)
    readonly property string stateText: {
        if (isSend && sendState === HSendstate.Sending)
            return HTr.sending
        if (isSend && sendState === HSendstate.SendFailed)
            return HTr.sendFailed
        switch (downloadState) {
        case HDownloadState.DownloadNone: return stateHover.containsMouse ? HTr.startDownload : HTr.download
        case HDownloadState.Downloading: return HTr.downloading
        case HDownloadState.DownloadFailed: return stateHover.containsMouse ? HTr.retryDownload : HTr.downloadFailed
        case HDownloadState.DownloadTooLarge: return HTr.fileNotAsAnnounced
        }
        return ""
    }

    function linkHtml(hovered) {
        return "<a href=\"" + HSettings.replacePlainCharToHtml(localPath) + "\" style=\"color:"
                + (hovered ? "#00E09C" : "#00D091") + ";text-decoration:" + (hovered ? "underline" : "none")
                + "\">" + (opensDirectly ? HTr.open : HTr.openFolder) + "</a>"
    }
    function openLink() {
        if (opensDirectly) {
            globalQMLMediaPlayer.doOpenFile(localPath)
        } else if (hGlobal.fileExists(localPath)) {
            hGlobal.showFileInFolder(localPath)
        } else {
            hGlobal.fileIsNotExists()
        }
    }

    width: 220
    height: 70
    radius: 8
    color: "#FFFFFF"

    Rectangle {
        width: 8
        height: 8
        color: parent.color
        anchors.top: parent.top
        anchors.right: isSend ? parent.right : undefined
        anchors.left: isSend ? undefined : parent.left
    }
    HMessageContentMouseArea {}
    Image {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: 50
        source: iconSource
        sourceSize: Qt.size(50, 50)
    }
    Text {
        id: nameText
        objectName: "fileName"
        anchors.left: icon.right
        anchors.leftMargin: 10
        y: 10
        width: 130
        height: Math.min(implicitHeight, 40)
        font.pixelSize: 14
        color: "#333333"
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        elide: Text.ElideMiddle
        text: fileName
    }
    Text {
        anchors.left: nameText.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        font.pixelSize: 10
        color: "#999999"
        textFormat: Text.PlainText
        text: modelData && modelData.fileSize !== undefined ? modelData.fileSize : ""
    }
    Text {
        id: stateLabel
        objectName: "fileState"
        visible: text !== "" && !fileAvailable
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        font.pixelSize: 10
        color: "#999999"
        text: stateText
        MouseArea {
            id: stateHover
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (downloadState === HDownloadState.DownloadNone || downloadState === HDownloadState.DownloadFailed)
                    sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
            }
        }
    }
    Text {
        id: openText
        objectName: "fileOpenLink"
        visible: fileAvailable
        anchors.right: optionsArrow.visible ? optionsArrow.left : parent.right
        anchors.rightMargin: optionsArrow.visible ? 4 : 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        font.pixelSize: 10
        textFormat: Text.RichText
        text: linkHtml(hoveredLink !== "")
        onLinkActivated: openLink()
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.PointingHandCursor
        }
    }
    Image {
        id: optionsArrow
        objectName: "fileOpenOptions"
        visible: fileAvailable && opensDirectly
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: openText.verticalCenter
        width: 9
        height: 6
        source: visible ? "qrc:/images/session_page/file_open_options.png" : ""
        sourceSize: Qt.size(9, 6)
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            onClicked: {
                var at = mapToGlobal(mouse.x, mouse.y)
                fileOpenOptionsClicked(at.x, at.y, localPath)
            }
        }
    }
}
