import QtQuick 2.9

// An entry of an HMenu with an icon before its text.
HHoveredMouseArea {
    id: menuIconItem

    // The menu this entry belongs to (set by HMenu).
    property var hostMenu: null
    property url iconSource: ""
    // A binding, not a handler of the text and visibility: those change
    // while a destroyed menu takes its entries down too.
    readonly property int textPaintedWidth: label.textWidth + 62
    property alias text: label.text

    signal triggered()

    visible: false
    opacityChangedEnabled: false
    width: hostMenu ? hostMenu.width : 56
    height: visible ? 40 : 0
    onDelayTriggered: {
        // No entry is taken while the menu's double-click guard runs: the
        // clicks that opened the menu must not also choose from it.
        if (hostMenu && !hostMenu.avoidDoubleClickTimerNotRunning)
            return
        triggered()
        if (hostMenu)
            hostMenu.close()
    }

    Rectangle {
        anchors.fill: parent
        color: menuIconItem.hoverEntered ? "#ECECEC" : "transparent"
    }

    HImageBase {
        id: icon
        anchors.left: menuIconItem.left
        anchors.leftMargin: 15
        anchors.verticalCenter: menuIconItem.verticalCenter
        width: 18
        height: 18
        source: menuIconItem.iconSource
        sourceSize: Qt.size(36, 36)
    }

    HText {
        id: label
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.verticalCenter: menuIconItem.verticalCenter
        color: "#333333"
        font.pixelSize: 14
    }
}
