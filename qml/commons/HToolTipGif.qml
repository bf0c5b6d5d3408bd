import QtQuick 2.9
import QtQuick.Controls 2.2

// A hover tip above its parent that plays an animation; without one it never
// shows.
Popup {
    id: vordaChatMenu

    readonly property point pos: parent ? parent.mapToGlobal(0, 0) : Qt.point(0, 0)
    property alias source: animation.source

    readonly property real parentWidth: parent ? parent.width : 0

    width: 310
    height: 256
    padding: 0
    x: -(width - parentWidth) / 2
    y: -height

    onVisibleChanged: {
        if (visible && source.toString() === "")
            close()
    }
    onSourceChanged: {
        if (source.toString() === "")
            close()
    }

    background: HMenuBackgroundCom {
        backgroundColor: "#ffffff"
    }

    contentItem: Item {
        HAnimatedImageBase {
            id: animation
            anchors.centerIn: parent
            width: 280
            height: 240
        }
    }
}
