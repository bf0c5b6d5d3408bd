import QtQuick 2.9

// The eight resize handles of the selection. A dragged handle moves its
// edges while the opposite corner or side stays; dragged past it, the
// selection flips instead of getting a negative size.
Item {
    id: zoom

    property Item captureItem: null
    property int size: 7
    property color backgroundColor: "#FFFFFF"
    property color borderColor: "#000000"
    property int borderWidth: 1
    property int radius: 4
    property bool dragging: false
    property real startMouseX: 0
    property real startMouseY: 0
    property real endPointX: 0
    property real endPointY: 0
    property real draggingMouseX: 0
    property real draggingMouseY: 0
    // Where the dragged edges were when the drag began.
    property real startEdgeX: 0
    property real startEdgeY: 0
    readonly property bool shown: captureItem !== null && captureItem.visible
                                  && captureItem.width > 0 && captureItem.height > 0

    opacity: shown ? 1 : 0
    enabled: shown

    Repeater {
        // fx, fy: where on the selection the handle sits (0 start, 0.5
        // middle, 1 end); a middle coordinate leaves that axis alone.
        model: [
            { name: "topLeft", fx: 0, fy: 0, cursor: Qt.SizeFDiagCursor },
            { name: "top", fx: 0.5, fy: 0, cursor: Qt.SizeVerCursor },
            { name: "topRight", fx: 1, fy: 0, cursor: Qt.SizeBDiagCursor },
            { name: "right", fx: 1, fy: 0.5, cursor: Qt.SizeHorCursor },
            { name: "bottomRight", fx: 1, fy: 1, cursor: Qt.SizeFDiagCursor },
            { name: "bottom", fx: 0.5, fy: 1, cursor: Qt.SizeVerCursor },
            { name: "bottomLeft", fx: 0, fy: 1, cursor: Qt.SizeBDiagCursor },
            { name: "left", fx: 0, fy: 0.5, cursor: Qt.SizeHorCursor }
        ]
        delegate: Rectangle {
            objectName: modelData.name
            width: zoom.size
            height: zoom.size
            radius: zoom.radius
            color: zoom.backgroundColor
            border.color: zoom.borderColor
            border.width: zoom.borderWidth
            x: zoom.shown ? zoom.captureItem.x + zoom.captureItem.width * modelData.fx - width / 2 : 0
            y: zoom.shown ? zoom.captureItem.y + zoom.captureItem.height * modelData.fy - height / 2 : 0

            MouseArea {
                anchors.fill: parent
                anchors.margins: -5
                cursorShape: modelData.cursor
                hoverEnabled: true
                onPressed: {
                    var selection = zoom.captureItem
                    var point = mapToItem(zoom, mouse.x, mouse.y)
                    zoom.endPointX = modelData.fx === 0 ? selection.x + selection.width : selection.x
                    zoom.endPointY = modelData.fy === 0 ? selection.y + selection.height : selection.y
                    zoom.startEdgeX = modelData.fx === 0 ? selection.x : selection.x + selection.width
                    zoom.startEdgeY = modelData.fy === 0 ? selection.y : selection.y + selection.height
                    zoom.startMouseX = point.x
                    zoom.startMouseY = point.y
                    zoom.draggingMouseX = point.x
                    zoom.draggingMouseY = point.y
                    zoom.dragging = true
                }
                onPositionChanged: {
                    if (!zoom.dragging)
                        return
                    var selection = zoom.captureItem
                    var point = mapToItem(zoom, mouse.x, mouse.y)
                    zoom.draggingMouseX = point.x
                    zoom.draggingMouseY = point.y
                    if (modelData.fx !== 0.5) {
                        var edgeX = zoom.startEdgeX + point.x - zoom.startMouseX
                        selection.x = Math.min(zoom.endPointX, edgeX)
                        selection.width = Math.abs(edgeX - zoom.endPointX)
                    }
                    if (modelData.fy !== 0.5) {
                        var edgeY = zoom.startEdgeY + point.y - zoom.startMouseY
                        selection.y = Math.min(zoom.endPointY, edgeY)
                        selection.height = Math.abs(edgeY - zoom.endPointY)
                    }
                }
                onReleased: zoom.dragging = false
                onCanceled: zoom.dragging = false
            }
        }
    }
}
