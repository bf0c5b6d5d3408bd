import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../translator"

// The shape of every received message row: the sender's avatar at the left,
// the name beside it and the bubble under the name; download marks right of
// the bubble and, for files and videos, a progress bar under it; under a
// medium that waits for a click because today's automatic downloads are
// used up, a line that says so.
Item {
    id: receiveRow

    property Component bubble: null
    property int bubbleTopMargin: 2
    property bool nameShown: true
    // The download state the marks follow (videos follow the full file).
    property int downloadState: modelData !== null && modelData.downloadState !== undefined ? modelData.downloadState : HDownloadState.Downloaded
    property bool downloadSpinner: false
    property bool downloadRetry: false
    property bool progressShown: false
    readonly property alias bubbleItem: bubbleLoader.item
    // The bubble's own medium (a video's frame, not its full file).
    readonly property bool waitsForClick: modelData !== null
                                          && modelData.downloadState === HDownloadState.DownloadWaitsForClick

    width: parent ? parent.width : 0
    height: bubbleLoader.y + bubbleLoader.height + (progressBar.visible ? progressBar.height + 6 : 0)
            + (budgetNote.visible ? budgetNote.height + 6 : 0)

    HReceiveUserLogo {
        id: logo
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: 20
    }
    HUserName {
        id: userName
        visible: nameShown
        anchors.top: parent.top
        anchors.left: logo.right
        anchors.leftMargin: 15
    }
    Loader {
        id: bubbleLoader
        objectName: "bubble"
        anchors.left: logo.right
        anchors.leftMargin: 15
        y: nameShown ? userName.height + bubbleTopMargin : 0
        sourceComponent: receiveRow.bubble
        onLoaded: item.isSend = false
    }
    Loader {
        objectName: "downloadingMark"
        anchors.left: bubbleLoader.right
        anchors.leftMargin: 15
        anchors.verticalCenter: bubbleLoader.verticalCenter
        active: downloadSpinner && downloadState === HDownloadState.Downloading
        sourceComponent: HSendingComponent {
            waiting: true
        }
    }
    Loader {
        objectName: "retryMark"
        anchors.left: bubbleLoader.right
        anchors.leftMargin: 15
        anchors.verticalCenter: bubbleLoader.verticalCenter
        active: downloadRetry && (downloadState === HDownloadState.DownloadNone
                                  || downloadState === HDownloadState.DownloadFailed
                                  || downloadState === HDownloadState.DownloadWaitsForClick)
        sourceComponent: HImageBase {
            width: 20
            height: 20
            source: "qrc:/images/session_page/send_failed.png"
            sourceSize: Qt.size(20, 20)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
            }
        }
    }
    Loader {
        id: progressBar
        objectName: "progress"
        active: visible
        visible: progressShown && downloadState === HDownloadState.Downloading
        anchors.top: bubbleLoader.bottom
        anchors.topMargin: 6
        anchors.left: bubbleLoader.left
        width: bubbleLoader.width
        height: 4
        sourceComponent: HProgressBar {
            value: modelData !== null ? modelData.progress / 1000 : 0
        }
    }
    Text {
        id: budgetNote
        objectName: "budgetNote"
        visible: receiveRow.waitsForClick
        anchors.top: bubbleLoader.bottom
        anchors.topMargin: 6
        anchors.left: bubbleLoader.left
        width: Math.max(bubbleLoader.width, 200)
        font.pixelSize: 12
        color: "#8E8E93"
        wrapMode: Text.WordWrap
        text: HTr.downloadWaitsForClick
    }
}
