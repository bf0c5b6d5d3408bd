import QtQuick 2.9

// A resize piece: pointer moves are collected and reported at most ten times
// a second, so the window is not resized on every move.
MouseArea {
    id: dragMouseArea

    readonly property bool dragAreaActive: false

    signal delayTriggered()

    onPositionChanged: {
        if (!delayTimer.running)
            delayTimer.start()
    }

    Timer {
        id: delayTimer
        interval: 100
        repeat: false
        onTriggered: dragMouseArea.delayTriggered()
    }
}
