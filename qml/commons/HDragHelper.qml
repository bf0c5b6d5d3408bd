import QtQuick 2.9

// Resize borders of a frameless window: four corners and four edge strips
// that resize mainPage, each with a cursor area just outside it. A left or
// top border that reaches the minimum size moves the window only by the size
// it actually lost, so the opposite edge stays where it is.
Item {
    id: dragHelper

    property QtObject mainPage: null
    readonly property int dargAreaWidth: mainPage === null || mainPage.isFullScreen ? 0 : 5
    property bool dragAreaActive: false
    property int cornerRatios: 6
    readonly property bool piecesEnabled: mainPage !== null && !mainPage.isFullScreen
    readonly property int cornerSide: dargAreaWidth * cornerRatios

    // Resizes mainPage for a pointer at (px, py) in window coordinates; the
    // width grows to the left when dx is -1, to the right when it is 1.
    function resizeTo(dx, dy, px, py) {
        if (dx < 0) {
            var width = Math.max(mainPage.width - px, mainPage.minimumWidth)
            var lostWidth = mainPage.width - width
            mainPage.width = width
            mainPage.x = mainPage.x + lostWidth
        } else if (dx > 0) {
            mainPage.width = Math.max(px, mainPage.minimumWidth)
        }
        if (dy < 0) {
            var height = Math.max(mainPage.height - py, mainPage.minimumHeight)
            var lostHeight = mainPage.height - height
            mainPage.height = height
            mainPage.y = mainPage.y + lostHeight
        } else if (dy > 0) {
            mainPage.height = Math.max(py, mainPage.minimumHeight)
        }
    }

    anchors.fill: parent

    Repeater {
        // dx, dy: the edges a piece moves; corner pieces stand out by twice
        // the border width over both of their edges.
        model: [
            { name: "topLeft", dx: -1, dy: -1, cursor: Qt.SizeFDiagCursor },
            { name: "topRight", dx: 1, dy: -1, cursor: Qt.SizeBDiagCursor },
            { name: "bottomLeft", dx: -1, dy: 1, cursor: Qt.SizeBDiagCursor },
            { name: "bottomRight", dx: 1, dy: 1, cursor: Qt.SizeFDiagCursor },
            { name: "left", dx: -1, dy: 0, cursor: Qt.SizeHorCursor },
            { name: "right", dx: 1, dy: 0, cursor: Qt.SizeHorCursor },
            { name: "top", dx: 0, dy: -1, cursor: Qt.SizeVerCursor },
            { name: "bottom", dx: 0, dy: 1, cursor: Qt.SizeVerCursor }
        ]

        HDragMouseArea {
            readonly property bool corner: modelData.dx !== 0 && modelData.dy !== 0
            readonly property int outside: corner ? 2 * dragHelper.dargAreaWidth : 0

            objectName: modelData.name + "DragArea"
            enabled: dragHelper.piecesEnabled
            cursorShape: modelData.cursor
            width: modelData.dx === 0 ? dragHelper.width - 2 * dragHelper.cornerSide
                                      : (corner ? dragHelper.cornerSide : dragHelper.dargAreaWidth)
            height: modelData.dy === 0 ? dragHelper.height - 2 * dragHelper.cornerSide
                                       : (corner ? dragHelper.cornerSide : dragHelper.dargAreaWidth)
            x: modelData.dx < 0 ? -outside
               : (modelData.dx > 0 ? dragHelper.width - width + outside : dragHelper.cornerSide)
            y: modelData.dy < 0 ? -outside
               : (modelData.dy > 0 ? dragHelper.height - height + outside : dragHelper.cornerSide)

            onDelayTriggered: {
                var p = mapToItem(null, mouseX, mouseY)
                // Edge strips lie on the window's own border: their pointer
                // is the distance moved.
                var px = modelData.dy === 0 && modelData.dx < 0 ? mouseX : p.x
                var py = modelData.dx === 0 && modelData.dy < 0 ? mouseY : p.y
                dragHelper.resizeTo(modelData.dx, modelData.dy, px, py)
            }
        }
    }

    Repeater {
        model: [
            { dx: -1, dy: 0, cursor: Qt.SizeHorCursor },
            { dx: 1, dy: 0, cursor: Qt.SizeHorCursor },
            { dx: 0, dy: -1, cursor: Qt.SizeVerCursor },
            { dx: 0, dy: 1, cursor: Qt.SizeVerCursor }
        ]

        MouseArea {
            enabled: dragHelper.piecesEnabled
            cursorShape: modelData.cursor
            acceptedButtons: Qt.NoButton
            hoverEnabled: true
            width: modelData.dx === 0 ? dragHelper.width - 2 * dragHelper.cornerSide : dragHelper.dargAreaWidth
            height: modelData.dy === 0 ? dragHelper.height - 2 * dragHelper.cornerSide : dragHelper.dargAreaWidth
            x: modelData.dx < 0 ? -width : (modelData.dx > 0 ? dragHelper.width : dragHelper.cornerSide)
            y: modelData.dy < 0 ? -height : (modelData.dy > 0 ? dragHelper.height : dragHelper.cornerSide)
        }
    }
}
