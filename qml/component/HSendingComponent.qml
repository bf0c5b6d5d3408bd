import QtQuick 2.9
import HGlobal 1.0
import "../commons"

// The waiting spinner of a message: shown only once the wait has lasted a
// second, so a quick send or download never flickers it.
HImageBase {
    id: spinner
    objectName: "HSendingComponent"

    // True while the message waits (sending or downloading); the row's
    // loader sets it, an own row binds it to the send state.
    property bool waiting: typeof modelData !== "undefined" && modelData !== null
                           && modelData.sendstate === HSendstate.Sending
    property bool shown: false

    width: 20
    height: 20
    visible: shown
    source: "qrc:/images/session_page/loading.png"
    sourceSize: Qt.size(20, 20)

    function follow() {
        shown = false
        if (waiting)
            delay.restart()
        else
            delay.stop()
    }
    onWaitingChanged: follow()
    Component.onCompleted: follow()

    Timer {
        id: delay
        interval: 1000
        onTriggered: spinner.shown = true
    }
    RotationAnimation on rotation {
        running: spinner.shown
        from: 0
        to: 360
        duration: 4000
        loops: Animation.Infinite
    }
}
