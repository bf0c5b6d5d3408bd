import QtQuick 2.9
import QtQuick.Window 2.2
import HScreenImage 1.0
import HFileSaveDialog 1.0

// The capture window: a frozen grab of the screen that holds a given point,
// on which the user selects a rectangle to send (confirmed with the picture's
// file) or to save; Escape cancels. The cut also goes to the clipboard.
Window {
    id: screenshot

    property int clickedPosX: 0
    property int clickedPosY: 0
    // Set while the save dialog answers for this window.
    property bool saving: false

    signal canceled()
    signal saveAsResult(bool succeed)
    signal confirmed(string fileUrl)

    function openAndPostion(clickedPosX, clickedPosY) {
        screenshot.clickedPosX = clickedPosX
        screenshot.clickedPosY = clickedPosY
        openTimer.restart()
    }
    function cancel() {
        captureArea.visible = false
        close()
        canceled()
    }
    // Cuts the visible selection out of the grab (and onto the clipboard);
    // false when there is nothing to cut.
    function capture() {
        if (!captureArea.visible)
            return false
        return screenImage.capture(Qt.rect(captureArea.x, captureArea.y, captureArea.width, captureArea.height))
    }
    function confirmCapture() {
        var fileUrl = capture() ? screenImage.captureConfirmed() : ""
        confirmed(fileUrl)
        close()
    }
    function save() {
        saving = true
        fileSaveDialog.setAndOpenDialog(HSaveAsType.ScreenCapture,
                                        "VordaChat_" + Qt.formatDateTime(new Date(), "yyyyMMddhhmmsszzz"))
    }
    function hasSelection() {
        return captureArea.visible && captureArea.width > 0 && captureArea.height > 0
    }
    // Moves the selection by one pixel, kept wholly on the screen as the
    // mouse keeps it.
    function moveSelection(dx, dy) {
        if (!hasSelection())
            return
        captureArea.x = Math.max(0, Math.min(screenImage.width - captureArea.width, captureArea.x + dx))
        captureArea.y = Math.max(0, Math.min(screenImage.height - captureArea.height, captureArea.y + dy))
    }

    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: false
    color: "#000000"

    onVisibleChanged: {
        if (!visible) {
            captureArea.visible = false
            captureArea.x = 0
            captureArea.y = 0
            captureArea.width = 0
            captureArea.height = 0
            selectingArea.dragging = false
            saving = false
        }
    }

    Timer {
        id: openTimer
        interval: 100
        onTriggered: {
            var geometry = screenImage.positionScreenGeometry(screenshot.clickedPosX, screenshot.clickedPosY)
            screenshot.x = geometry.x
            screenshot.y = geometry.y
            screenshot.width = geometry.width
            screenshot.height = geometry.height
            screenshot.show()
            screenshot.requestActivate()
            root.forceActiveFocus()
        }
    }

    Connections {
        target: hGlobal
        function onEscapePressed() {
            if (screenshot.visible)
                screenshot.cancel()
        }
    }
    Connections {
        target: fileSaveDialog
        enabled: screenshot.saving
        function onAccepted() {
            if (screenshot.capture()) {
                fileSaveDialog.saveAsScreenCapture(fileSaveDialog.fileUrl)
            } else {
                screenshot.saving = false
                screenshot.saveAsResult(false)
            }
        }
        function onRejected() {
            screenshot.saving = false
        }
        function onSaveAsScreenCaptureResult(successed) {
            screenshot.saving = false
            screenshot.saveAsResult(successed)
            if (successed)
                screenshot.close()
        }
    }

    Item {
        id: root
        objectName: "screenshotRoot"
        anchors.fill: parent
        focus: true

        Keys.onPressed: {
            switch (event.key) {
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (screenshot.hasSelection())
                    screenshot.confirmCapture()
                break
            case Qt.Key_Left:
                screenshot.moveSelection(-1, 0)
                break
            case Qt.Key_Right:
                screenshot.moveSelection(1, 0)
                break
            case Qt.Key_Up:
                screenshot.moveSelection(0, -1)
                break
            case Qt.Key_Down:
                screenshot.moveSelection(0, 1)
                break
            case Qt.Key_Escape:
                screenshot.cancel()
                break
            default:
                return
            }
            event.accepted = true
        }

        HScreenImage {
            id: screenImage
            objectName: "screenImage"
            anchors.fill: parent

            Rectangle {
                anchors.fill: parent
                anchors.margins: -40
                color: "transparent"
                border.color: "#000000"
                border.width: 40
            }

            MouseArea {
                id: selectingArea
                objectName: "selectingArea"

                property bool dragging: false
                property real startX: 0
                property real startY: 0

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                cursorShape: captureArea.visible ? Qt.ArrowCursor : Qt.CrossCursor
                onPressed: {
                    dragging = true
                    startX = mouse.x
                    startY = mouse.y
                    captureArea.x = mouse.x
                    captureArea.y = mouse.y
                    captureArea.width = 0
                    captureArea.height = 0
                    captureArea.visible = true
                }
                onPositionChanged: {
                    if (!dragging)
                        return
                    var px = Math.max(0, Math.min(width, mouse.x))
                    var py = Math.max(0, Math.min(height, mouse.y))
                    captureArea.x = Math.min(startX, px)
                    captureArea.y = Math.min(startY, py)
                    captureArea.width = Math.abs(px - startX)
                    captureArea.height = Math.abs(py - startY)
                }
                onReleased: dragging = false
                onCanceled: dragging = false
            }

            Rectangle {
                id: captureArea
                objectName: "captureArea"
                visible: false
                color: "transparent"
                border.color: "#000000"
                border.width: 1

                MouseArea {
                    objectName: "moveArea"
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    drag.target: captureArea
                    drag.threshold: 0
                    drag.minimumX: 0
                    drag.minimumY: 0
                    drag.maximumX: screenImage.width - captureArea.width
                    drag.maximumY: screenImage.height - captureArea.height
                    onDoubleClicked: screenshot.confirmCapture()
                }
            }
        }

        HScreenshotMask {
            anchors.fill: parent
            captureItem: captureArea
        }
        HScreenshotSizeLabel {
            objectName: "sizeLabel"
            captureItem: captureArea
        }
        HScreenshotZoom {
            id: zoom
            objectName: "zoom"
            anchors.fill: parent
            captureItem: captureArea
        }
        HScreenshotSettingsBar {
            objectName: "settingsBar"
            captureItem: captureArea
            onSaveClicked: screenshot.save()
            onCancelClicked: screenshot.cancel()
            onConfirmClicked: screenshot.confirmCapture()
        }
        HScreenshotMagnifier {
            objectName: "magnifier"
            sourceItem: screenImage
            screenshotDragZoom: zoom
            operateDragArea: selectingArea
            visible: selectingArea.containsMouse && (!screenshot.hasSelection() || selectingArea.dragging)
                     || zoom.dragging
        }
    }
}
