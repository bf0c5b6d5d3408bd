import QtQuick 2.9
import HGlobal 1.0
import "../commons"

// The shape of every own message row: avatar at the top right, the bubble to
// its left, the sending and failed marks left of the bubble and, for files
// and videos, a progress bar under it.
Item {
    id: sendRow

    property Component bubble: null
    property bool stateMarks: true
    property bool sendingMarkShown: true
    property bool progressShown: false
    readonly property alias bubbleItem: bubbleLoader.item

    width: parent ? parent.width : 0
    height: bubbleLoader.height + (progressBar.visible ? progressBar.height + 6 : 0)

    HMyselfUserLogo {
        id: logo
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.rightMargin: multiSelecting ? 50 : 27
    }
    Loader {
        id: bubbleLoader
        objectName: "bubble"
        anchors.top: parent.top
        anchors.right: logo.left
        anchors.rightMargin: 15
        sourceComponent: sendRow.bubble
        onLoaded: item.isSend = true
    }
    Loader {
        objectName: "sendingMark"
        anchors.right: bubbleLoader.left
        anchors.rightMargin: 15
        anchors.verticalCenter: bubbleLoader.verticalCenter
        active: stateMarks && sendingMarkShown && modelData !== null && modelData.sendstate === HSendstate.Sending
        sourceComponent: HSendingComponent {}
    }
    Loader {
        objectName: "failedMark"
        anchors.right: bubbleLoader.left
        anchors.rightMargin: 15
        anchors.verticalCenter: bubbleLoader.verticalCenter
        active: stateMarks && modelData !== null && modelData.sendstate === HSendstate.SendFailed
        sourceComponent: HSendFailedButton {}
    }
    Loader {
        id: progressBar
        objectName: "progress"
        active: visible
        visible: progressShown
        anchors.top: bubbleLoader.bottom
        anchors.topMargin: 6
        anchors.left: bubbleLoader.left
        width: bubbleLoader.width
        height: 4
        sourceComponent: HProgressBar {
            value: modelData !== null ? modelData.progress / 1000 : 0
        }
    }
}
