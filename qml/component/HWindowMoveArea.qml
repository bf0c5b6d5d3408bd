import QtQuick 2.9
import QtQuick.Window 2.2
import "../settings"

// Drags the main window: the press point is kept, and pointer moves are
// applied at most once per moveInterval. On Windows a maximised window is
// first restored, the press point re-anchored to the same share of its new
// width (never left of the conversation column). ownDoubleClicked is a
// double click whose first click was the area's own: when that click landed
// on a row that then opened another page, the second one alone is no double
// click of the area (it would maximise the window).
MouseArea {
    id: moveArea

    property int moveInterval: 100
    property point pressPoint: Qt.point(0, 0)
    property point lastPoint: Qt.point(0, 0)
    readonly property var window: Window.window
    property double lastClickMs: 0

    signal ownDoubleClicked()

    onClicked: lastClickMs = Date.now()
    onDoubleClicked: {
        if (Date.now() - lastClickMs <= Qt.styleHints.mouseDoubleClickInterval)
            ownDoubleClicked()
        lastClickMs = 0
    }

    onPressed: {
        pressPoint = Qt.point(mouse.x, mouse.y)
        lastPoint = pressPoint
    }
    onPositionChanged: {
        if (!pressed)
            return
        lastPoint = Qt.point(mouse.x, mouse.y)
        if (!moveTimer.running)
            moveTimer.start()
    }

    Timer {
        id: moveTimer
        interval: moveArea.moveInterval
        onTriggered: {
            var window = moveArea.window
            if (!window || !moveArea.pressed)
                return
            if (Qt.platform.os === "windows" && window.visibility === Window.Maximized) {
                var share = moveArea.pressPoint.x * window.width / Screen.width
                window.showNormal()
                moveArea.pressPoint.x = Math.max(HSettings.sessionInfoMaximumWidth, share)
                return
            }
            window.x += moveArea.lastPoint.x - moveArea.pressPoint.x
            window.y += moveArea.lastPoint.y - moveArea.pressPoint.y
        }
    }
}
