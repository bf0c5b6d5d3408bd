import QtQuick 2.9
import "../commons"
import "../translator"

// The screenshot choices of the input tool bar, centred above their button.
HMenu {
    id: screenshotMenu
    objectName: "HScreenshotMenu"

    readonly property var pos: parent ? parent.mapToGlobal(0, 0) : Qt.point(0, 0)
    property var itemHovered: shotItem.containsMouse || hideItem.containsMouse
    signal screenshot()
    signal screenshotWithoutVordaChat()

    x: parent ? (parent.width - width) / 2 : 0
    y: -height

    HMenuItem {
        id: shotItem
        objectName: "menuScreenshot"
        visible: true
        text: HTr.screenshot + (Qt.platform.os === "windows" ? "(Alt + S)" : "(Option + S)")
        height: 32
        hoverEnabled: true
        onTriggered: {
            screenshotMenu.close()
            screenshot()
        }
    }
    HMenuItem {
        id: hideItem
        objectName: "menuScreenshotHide"
        visible: true
        text: HTr.screenshotHideVordaChat
        height: 32
        hoverEnabled: true
        onTriggered: {
            screenshotMenu.close()
            screenshotWithoutVordaChat()
        }
    }
}
