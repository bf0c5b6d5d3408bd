import QtQuick 2.9
import QtQuick.Window 2.2

// A 3x magnifier that follows the pointer, with its position and the colour
// of the pixel under it. It stays on the screen: left of the pointer near
// the right edge, above it near the bottom.
ShaderEffectSource {
    id: magnifier

    // The resize handles while one is dragged, else the selecting area.
    property Item screenshotDragZoom: null
    property Item operateDragArea: null
    readonly property bool zoomDragging: screenshotDragZoom !== null && screenshotDragZoom.dragging
    readonly property real magnifyX: zoomDragging ? screenshotDragZoom.draggingMouseX - 1
                                                  : (operateDragArea ? operateDragArea.mouseX - 1 : 0)
    readonly property real magnifyY: zoomDragging ? screenshotDragZoom.draggingMouseY - 1
                                                  : (operateDragArea ? operateDragArea.mouseY - 1 : 0)
    property int magnification: 3
    readonly property real originalSize: width / magnification
    readonly property real xAdjust: originalSize / 2
    readonly property real yAdjust: originalSize / 2
    readonly property real screenWidth: sourceItem ? sourceItem.width : 0
    readonly property real screenHeight: sourceItem ? sourceItem.height : 0
    // The grab is in device pixels, the pointer in logical ones.
    property real devicePixelRatio: Screen.devicePixelRatio
    readonly property var rgb: sourceItem && visible
                               ? sourceItem.pixelRgb(Math.round(Math.max(0, magnifyX) * devicePixelRatio),
                                                     Math.round(Math.max(0, magnifyY) * devicePixelRatio))
                               : [0, 0, 0]
    readonly property string positionText: "POS: (" + Math.round(magnifyX) + ", " + Math.round(magnifyY) + ")"
    readonly property string rgbText: "RGB: (" + rgb[0] + ", " + rgb[1] + ", " + rgb[2] + ")"

    width: 181
    height: 181
    smooth: false
    live: true
    sourceRect: Qt.rect(magnifyX - xAdjust, magnifyY - yAdjust, originalSize, originalSize)
    x: magnifyX + 10 + width > screenWidth ? magnifyX - 191 : magnifyX + 10
    y: magnifyY + 10 + height + labels.height > screenHeight ? magnifyY - 10 - height - labels.height
                                                             : magnifyY + 10

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "#FFE100"
        border.width: 1
    }
    Rectangle {
        objectName: "crossHorizontal"
        width: parent.width
        height: 3
        anchors.centerIn: parent
        color: "#FAE100"
        visible: !magnifier.zoomDragging
    }
    Rectangle {
        objectName: "crossVertical"
        width: 3
        height: parent.height
        anchors.centerIn: parent
        color: "#FAE100"
        visible: !magnifier.zoomDragging
    }

    Column {
        id: labels
        anchors.top: parent.bottom
        width: parent.width

        Repeater {
            model: [magnifier.positionText, magnifier.rgbText]
            delegate: Rectangle {
                width: labels.width
                height: 40
                color: "#7B000000"

                Text {
                    objectName: index === 0 ? "positionText" : "rgbText"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 12
                    color: "#FFFFFF"
                    text: modelData
                }
            }
        }
    }
}
