import QtQuick 2.9
import QtQuick.Window 2.2

// A dark rounded box with the turning loading mark, centred in its parent.
// The mark turns only while the box and its window are shown: a dialog
// closed while it loaded keeps no timer running.
Rectangle {
    id: box

    readonly property bool windowShown: Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized

    width: 80
    height: 80
    radius: 5
    color: "#80000000"
    anchors.centerIn: parent

    HAnimatedImageBase {
        anchors.centerIn: parent
        width: parent.width * 3 / 4
        height: parent.height * 3 / 4
        source: "qrc:/images/index_page/loading.gif"
        playing: box.visible && box.windowShown
    }
}
