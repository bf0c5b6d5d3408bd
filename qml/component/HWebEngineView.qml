import QtQuick 2.9
import QtWebEngine 1.5
import "../commons"

// The web tab: a white placeholder covers the view until a second after the
// last stopLoading(); the top strip drags the main window.
HWebEngineViewBase {
    id: webView

    function stopLoading() {
        placeholderTimer.restart()
    }

    Component.onCompleted: placeholderTimer.start()

    Rectangle {
        objectName: "webPlaceholder"
        anchors.fill: parent
        color: "#FFFFFF"
        visible: placeholderTimer.running

        HLoadingGif {
            anchors.centerIn: parent
            width: 40
            height: 40
        }
    }

    HWindowMoveArea {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 20
        moveInterval: 100
    }

    Timer {
        id: placeholderTimer
        objectName: "webPlaceholderTimer"
        interval: 1000
    }
}
