import QtQuick 2.9

// The pull-to-load mark at the top of a list: grows in while loading and
// turns through its 19 frames.
HImageBase {
    id: loadingHistories

    property alias loading: frameTimer.running
    property alias interval: frameTimer.interval
    property int frameIndex: 0

    width: 120
    height: loading ? width : 0
    opacity: loading ? 1 : 0
    anchors.top: parent ? parent.top : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    source: "qrc:/images/loading_histories/loading_pull_" + ((frameIndex + 1) % 19) + ".png"
    sourceSize: Qt.size(120, 120)

    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.OutBack } }

    Timer {
        id: frameTimer
        interval: 50
        repeat: true
        running: false
        onTriggered: loadingHistories.frameIndex = (loadingHistories.frameIndex + 1) % 19
    }
}
