import QtQuick 2.9

// A clickable area with hover feedback. Clicks are reported once they settle
// (300 ms), so a double click gives one delayTriggered().
MouseArea {
    id: hoveredMouseArea

    property bool hoverEntered: false
    property bool opacityChangedEnabled: true

    signal delayTriggered()

    function setOpacity(value) {
        if (opacityChangedEnabled)
            hoveredMouseArea.opacity = value
    }

    hoverEnabled: true
    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    Component.onCompleted: setOpacity(0.9)
    onEntered: {
        hoverEntered = hoverEnabled
        setOpacity(1)
    }
    onExited: {
        hoverEntered = false
        setOpacity(0.9)
    }
    onCanceled: {
        hoverEntered = false
        setOpacity(0.9)
    }
    onReleased: setOpacity(0.9)
    onPressed: setOpacity(0.5)
    onClicked: delayTimer.restart()
    onDoubleClicked: delayTimer.restart()

    Timer {
        id: delayTimer
        interval: 300
        repeat: false
        onTriggered: hoveredMouseArea.delayTriggered()
    }
}
